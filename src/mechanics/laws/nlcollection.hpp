// Module nlcollection: nonlinear ply laws.
//
// Stiffness-reduction laws over strain (exponential, hyperbolic, Hahn-Tsai in
// closed and iterated form), a residual-stiffness law over load cycles, and
// two temperature laws for a property that changes in steps at transition
// temperatures.  A reduction dnl is dimensionless: 0 means none, a reduced
// property is P (1 - dnl).  Strains enter the reduction laws by magnitude,
// except the Hahn-Tsai forms, which take signed values.
//
// Non-physical inputs (n, nf <= 0 in the cycle law) give non-finite results
// without a message.
#pragma once

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::nlcollection {

// Hahn-Tsai argument vector (sig, eps, tg, beta): current stress, current
// strain, initial modulus, nonlinearity coefficient.
inline constexpr int hahn_tsai_nargs = 4;
// The stress iteration of the recursive form: change of the stress that ends
// it, and the iteration limit of the fixed-point search.
inline constexpr double hahn_tsai_tolerance = 1e-3;
inline constexpr int hahn_tsai_maxit = 100;

// Selectors of the recursive Hahn-Tsai form (any other value: the closed form).
inline constexpr int hahn_tsai_solve = 1;   // solve the stress, reduction there
inline constexpr int hahn_tsai_secant = 2;  // secant stress tg eps (1 - dnl)

// 1 - exp(-beta |eps|).
double krause(double beta, double eps) noexcept;
// 1 - 1/(1 + beta |eps|).
double kaestner(double beta, double eps) noexcept;
// (q - 2 beta sig^3/eps)/(q + 1), q = 3 beta tg sig^2; 0 when eps is 0.
double hahn_tsai(double tg, double beta, double sig, double eps) noexcept;
// tg eps (1 - dnl(sig)): the stress the secant modulus of sig gives at eps
// (0 when eps is 0); its fixed point solves eps = sig/tg + beta sig^3.
double hahn_tsai_secant_stress(double sig, double eps, double tg, double beta) noexcept;
// The stress solving sig = tg eps (1 - dnl(sig)) by fixed-point iteration
// from sig0 (tolerance hahn_tsai_tolerance, at most hahn_tsai_maxit + 1
// passes; at the limit the warning of the search is recorded and the last
// iterate kept).
double hahn_tsai_stress(double sig0, double eps, double tg, double beta) noexcept;
// The recursive form on args = (sig, eps, tg, beta, ...): ns 1 the reduction
// at the solved stress, ns 2 the secant stress, any other ns the closed form.
// Fewer than four arguments: records -3 naming the count, reads nothing and
// returns 0.
double fp_hahn_tsai(CVec args, int ns) noexcept;

// Residual stiffness after n of nf cycles (l initial, x final property):
// e = ((log10 n - log10 lg1)/(log10 nf - log10 lg2))^beta,
// dnl = 1 - ((l - x)(1 - e)^(1/alpha) + x)/l.
double adam(double l, double x, double n, double nf, double alpha, double beta,
            const Vec2& lg = {0.25, 0.25}) noexcept;

// Temperature laws on props = (P1, T1, ..., Pn, Tn, Pn+1), one shape value per
// transition (m: Mahieux, xi: Gibson), ntrans = shape.size().  A props shorter
// than 2 ntrans + 1 records -3 and returns 0.
//   Mahieux: sum (P_i - P_i+1) exp(-(t/T_i)^m_i) + P_n+1 (no transition: P1).
//   Gibson: sum (P_i + P_i+1)/2 - (P_i - P_i+1)/2 tanh(xi_i t/T_i) (none: 0).
double mahieux(double t, CVec props, CVec m) noexcept;
double gibson(double t, CVec props, CVec xi) noexcept;

}  // namespace zk::nlcollection

// The entries (extern "C") are declared from python/nlcollection.pyf in the
// generated header "zelkor_entries/nlcollection.hpp". ns of fphahntsai_ may be
// absent (null): the closed form; lg of nladam_, nlmahieux_, nlgibson_ may be
// absent (null): (0.25, 0.25).
