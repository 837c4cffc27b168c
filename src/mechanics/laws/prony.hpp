// Module prony: cure kinetics of a thermoset resin and the update of one
// Prony branch of a visco-elastic resin.
//
// Cure-rate coefficients come as a vector of nb = floor(nc/8) blocks of eight
// values (A1, E1, A2, E2, l, m, n, Tlimit), ordered by increasing Tlimit; a
// block applies to temperatures below its Tlimit.  Temperatures are absolute
// (kelvin), activation energies in J/mol.
#pragma once

#include <cstddef>

#include "core/views.hpp"

namespace zk::prony {

inline constexpr double gas_constant = 8.314462618;  // J/(mol K)
inline constexpr int block_length = 8;
inline constexpr int max_degree_passes = 1000;

// d alpha / d time of the two-term autocatalytic law
//   A1 exp(-E1/(R t)) (degmax - a)^l + A2 exp(-E2/(R t)) a^m (degmax - a)^n,
// a = min(degree, degmax), with the first block whose Tlimit exceeds t; a
// temperature at or above the last Tlimit uses the last block (the fitted law
// extended).  Values after the last whole block are ignored.  Fewer than
// eight coefficients: reports -3 and returns 0.  t = 0 gives non-finite
// exponentials.
double cure_rate(CVec curvefit, double t, double degree, double degmax) noexcept;

// Degree of cure at the end of a step of length timestep at temperature t1:
// the implicit Euler step degree = degree0 + timestep CureRate(min(degree,
// degmax)) solved by fixed-point iteration, stopping when the previous rate
// is exactly 0, the rates differ by less than 1e-6, or relatively by at most
// 1e-10.  After max_degree_passes passes without that it reports -1 and
// returns the last degree (a NaN rate ends there too).  The result is not
// clipped to degmax.  Fewer than eight coefficients: reports -3, returns 0.
double func_degree(CVec curvefit, double t1, double degree0, double timestep, double degmax) noexcept;

// Backward-Euler update of a Prony branch over a step:
//   (tau' dold + timestep pprony stiffness strain) / (tau' + timestep),
// tau' = tau shift.  tau' + timestep = 0 gives non-finite values.
double relaxation(double dold, double tau, double shift, double timestep, double stiffness, double pprony,
                  double strain) noexcept;

}  // namespace zk::prony

// The entries (extern "C") are declared from python/prony.pyf in the generated
// header "zelkor_entries/prony.hpp".
