// Module gpcollection: the general (mode-independent) ply criteria and the
// pressure-dependent indices of a polymer.
//
// C++ callers use namespace zk::gpcollection: scalars in, the index out, no
// heap work, so the criteria can run at every ply point.  An absent optional
// argument is std::nullopt (the extern "C" entries: a null pointer).
#pragma once

#include <optional>

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::gpcollection {

double max_nominal(double s11, double xt11, double xc11) noexcept;
double quad_nominal(double s11, double s12, double s13, double xt11, double x12, double x13) noexcept;
double lin_interaction(double s11, double s22, double s12, double xt11, double xc11, double xt22, double xc22,
                       double x12) noexcept;
double quad_interaction(double s11, double s22, double s12, double xt11, double xc11, double xt22, double xc22,
                        double x12) noexcept;
double norris_interaction(double s11, double s22, double s12, double xt11, double xc11, double xt22, double xc22,
                          double x12) noexcept;
double yamada_sun_interaction(double s11, double s12, double s13, double xt11, double xc11, double x12,
                              double x13) noexcept;

// The six stresses of a ply point (tensor shear components).
struct PlyStress {
    double s11 = 0, s22 = 0, s33 = 0, s12 = 0, s13 = 0, s23 = 0;
};

// Orthotropic quadratic polynomial (Tsai-Wu and two variants by ptype); the
// stress exposure.  Strengths in the order xt11, xc11, xt22, xc22, xt33, xc33,
// x12, x13, x23.
struct OrthotropicStrengths {
    double xt11, xc11, xt22, xc22, xt33, xc33, x12, x13, x23;
};
double polynomial(const PlyStress& s, const OrthotropicStrengths& x, std::optional<double> xint = std::nullopt,
                  int ptype = 0) noexcept;

// Transversely isotropic polynomial (xt22, xc22 also stand for direction 3).
struct TransverseStrengths {
    double xt11, xc11, xt22, xc22, x12, x13, x23;
};
double poly_camanho(const PlyStress& s, const TransverseStrengths& x, std::optional<double> xint = std::nullopt,
                    int ptype = 0) noexcept;

// Polymer indices on a Nye six-vector.
struct DruckerPrager {
    double d, di1;
};
DruckerPrager drucker_prager(const Vec6& stress, double xt, double xc, double d) noexcept;
// bauwens and raghava give d = min(1, max(index, d)) (raghava with d not
// below 0); the *_index forms the index itself.
double bauwens(const Vec6& stress, double xt, double xc, double d) noexcept;
double bauwens_index(const Vec6& stress, double xt, double xc) noexcept;
double raghava(const Vec6& stress, double xt, double xc, double d) noexcept;
double raghava_index(const Vec6& stress, double xt, double xc) noexcept;
struct HaIndex {
    double d, di1, dmises, i1cr, misescr;
};
HaIndex ha(const Vec6& stress, double xt, double xc, double np) noexcept;

}  // namespace zk::gpcollection

// The entries (extern "C") are declared from python/gpcollection.pyf in the
// generated header "zelkor_entries/gpcollection.hpp".
