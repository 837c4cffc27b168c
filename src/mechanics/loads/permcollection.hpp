// Module permcollection: the permanent indentation depth left after an
// impact, from the maximum indentation amax and the critical indentation acr
// below which no permanent dent remains (lengths in the caller's units).
#pragma once

#include "core/fortran.hpp"

namespace zk::permcollection {

inline constexpr double suresh_factor = 0.333;

struct SureshDepth {
    double a0 = 0.0;  // permanent indentation
    double a1 = 0.0;  // its bound (-1 without bounds)
};

// 9e-4 delarea tges^-0.81 (tges the total thickness).
double airbus(double tges, double delarea) noexcept;
// ksc (amax - acr) when amax > acr, else 0.
double tan_sun_linear(double amax, double acr, double ksc) noexcept;
// amax (1 - (acr/amax)^0.4) when amax > acr, else 0.
double tan_sun_nonlinear(double amax, double acr) noexcept;
// With bounds: (0.333 (amax - acr), amax - acr) when llesscrit and amax > acr,
// else (0, 0); without: ((1 - kcce)(amax - acr) when llesscrit and amax > acr
// else 0, -1).
SureshDepth suresh(double amax, double acr, double kcce, bool lbnds, bool llesscrit) noexcept;

}  // namespace zk::permcollection

// The entries (extern "C") are declared from python/permcollection.pyf in the
// generated header "zelkor_entries/permcollection.hpp".
