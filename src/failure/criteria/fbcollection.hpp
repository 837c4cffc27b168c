// Module fbcollection: fibre-failure criteria of a ply (LaRC05 with a search
// of the kink plane, its in-situ form, LaRC04, Chang-Chang, Hashin,
// Christensen and a Bahei-El-Din type criterion).
//
// C++ callers use namespace zk::fbcollection; no heap work per call.  Angles
// a0 and sainc are in degrees; the extern "C" entries take a null pointer for
// an absent optional argument.
#pragma once

#include <optional>

#include "core/views.hpp"
#include "failure/criteria/gpcollection.hpp"

namespace zk::fbcollection {

using gpcollection::PlyStress;

// Search settings of the kink-plane criteria (library defaults).
struct PlaneSearch {
    double a0_deg = 53.0;
    double sainc_deg = 5.0;
    int gsflag = 0;
    int fcl = 0;  // non-zero: no compressive (kinking) index
};

// The kink-plane criteria give failure::undefined_index (NaN), not 0, for a
// stress component that is not finite and for a kink search in which no
// plane gives an index that is a number (an undefined misalignment, say).
double larc05(const PlyStress& s, double xt11, double xc11, double xt22, double xc22, double x12, double g12,
              const PlaneSearch& p = {}) noexcept;
// x_is: in-situ strengths, an entry 0 keeps the standard strength.
double larc05_is(const PlyStress& s, double xt11_std, double xc11_std, double xt22_std, double x23_std,
                 double x12_std, double g12, const PlaneSearch& p = {},
                 const Vec9& x_is = {}) noexcept;
// gc: two toughnesses whose ratio enters; absent (or an entry 0) takes 0.35
// in single precision.
double larc04(const PlyStress& s, double xt11, double xc11, double xt22, double xc22, double x12, double e11,
              double e22, double g12, double nu12, std::optional<Vec2> gc = std::nullopt,
              double a0_deg = 53.0, int fcl = 0) noexcept;
double chang_chang(double s11, double s12, double xt11, double xc11, double x12) noexcept;
double hashin(double s11, double s12, double s13, double xt11, double xc11, double x12, double x13,
              double alpha = 1.0) noexcept;
double christensen(double s11, double s22, double s33, double xt11, double xc11) noexcept;

// Bahei-El-Din type criterion on a stress vector of 3 (11, 22, 12), 4
// (11, 22, 33, 12) or six components (Nye); no more than the view's
// components are read, missing ones are 0.  mode: the first mode (1 to 4)
// holding the largest index.
struct Bahei {
    double index;
    int mode;
};
Bahei bahei(CVec stress, double xlnorm, double xtnorm, double xlshear, double xtshear, double mu) noexcept;

}  // namespace zk::fbcollection

// The entries (extern "C") are declared from python/fbcollection.pyf in the
// generated header "zelkor_entries/fbcollection.hpp".
