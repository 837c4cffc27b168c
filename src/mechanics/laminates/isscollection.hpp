// Module isscollection: in-situ transverse and shear strengths of embedded
// plies, and the compressive strength of a ply loaded off-axis.
//
// Strength pairs ys are (transverse tensile, in-plane shear).  Non-physical
// inputs (t or tratio <= 0) give non-finite results without a message.
#pragma once

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::isscollection {

inline constexpr double larc04_thin_limit = 7e-4;  // ply thickness up to which a ply is thin
// Chang-Lessard coefficients (A1 .. A4) of a library caller that gives none.
inline constexpr SVec<4> chang_lessard_coefficients{1.3, 0.7, 0.0, 1.0};
// Puck inclination parameters (p+, p- parallel, p+, p- transverse).
inline constexpr SVec<4> puck_inclinations{0.3, 0.2, 0.15, 0.15};

// LaRC04: elastic = (E11, E22, nu21, G12), gxc = (GIc, GIIc), t the ply
// thickness.  Thin (t <= tlim): sqrt(8 G/(pi t Lambda)) with Lambda22 =
// 2 (1/E22 - nu21^2/E11), Lambda44 = 1/G12; thick: (1.12 sqrt(2) xt22,
// sqrt(2) x12).
SVec<2> larc04(const SVec<4>& elastic, const SVec<2>& gxc, double xt22, double x12, double t,
               double tlim = larc04_thin_limit) noexcept;

// Compressive strength under uniaxial compression at theta degrees to the
// fibres (Puck's plane-stress criterion; gp(2) and gp(4) are read): the
// smaller of the fibre limit and the inter-fibre limit of mode B or C.
double puck_ps(double xc11, double xc22, double x12, double theta, const SVec<4>& gp = puck_inclinations) noexcept;

// Chang-Lessard: (xt22 (1 + A1 s/tratio^A2), ilss (1 + A3 s/tratio^A4)),
// s = sin(dtmin_d degrees).
SVec<2> chang_lessard(double xt22, double ilss, double tratio, double dtmin_d,
                      const SVec<4>& atod = chang_lessard_coefficients) noexcept;

}  // namespace zk::isscollection

// The entries (extern "C") are declared from python/isscollection.pyf in the
// generated header "zelkor_entries/isscollection.hpp". tlim, gp and atod may be
// absent (null): larc04_thin_limit, puck_inclinations,
// chang_lessard_coefficients.
