// The LaRC quantities shared by the fibre-kinking and matrix criteria:
// friction coefficients, the transverse shear strength of the fracture plane
// and the misaligned frame of a kink band.
#pragma once

#include <cmath>

#include "core/views.hpp"
#include "failure/criteria/gpcollection.hpp"

namespace zk::failure {

using gpcollection::PlyStress;

// Friction and misalignment data of the kink band.
struct KinkBand {
    double eta_t, eta_l, phi0;
};

inline double transverse_shear_strength(double xc22, double a0) noexcept {
    return xc22 * std::cos(a0) * (std::cos(a0) / std::tan(2.0 * a0) + std::sin(a0));
}

// eta_T from a0, eta_L = x12 eta_T / st, phi_c from (x12, xc11_c), phi_0 with xc11_0.
inline KinkBand kink_band(double a0, double st, double x12, double xc11_c, double xc11_0, double g12) noexcept {
    const double eta_t = -1.0 / std::tan(2.0 * a0);
    const double eta_l = x12 * eta_t / st;
    const double r = x12 / xc11_c;
    const double phic = std::atan((1.0 - std::sqrt(1.0 - 4.0 * (r + eta_l) * r)) / (2.0 * (r + eta_l)));
    return {eta_t, eta_l, phic - xc11_0 * phic / g12};
}

// Magnitude of the total misalignment; its sign is that of the shear of the
// state turned about the fibre axis.
inline double misalignment(const KinkBand& k, const PlyStress& s, double g12) noexcept {
    return ((k.phi0 * g12 + std::abs(s.s12)) / (g12 + s.s11 - s.s22) - k.phi0) + k.phi0;
}

// The stress of the kink band for one plane angle: the ply stress turned by
// psi about the fibre axis (S' = R^T S R), then by the misalignment phi about
// axis 3 (the stress transformation of the Nye notation), written out.
struct KinkFrame {
    const PlyStress& s;
    double cos_phi, sin_phi;  // of the misalignment magnitude

    KinkFrame(const KinkBand& k, const PlyStress& stress, double g12) noexcept : s(stress) {
        const double m = misalignment(k, stress, g12);
        cos_phi = std::cos(m);
        sin_phi = std::sin(m);
    }

    // Nye components (11, 22, 33, 12, 13, 23) of the misaligned state and sin(phi).
    struct State {
        Vec6 m;
        double sin_phi;
    };
    State at(double psi) const noexcept {
        const double c = std::cos(psi), sn = std::sin(psi), cs = c * sn;
        const double r11 = s.s11;
        const double r22 = c * c * s.s22 + sn * sn * s.s33 + 2.0 * cs * s.s23;
        const double r33 = sn * sn * s.s22 + c * c * s.s33 - 2.0 * cs * s.s23;
        const double r12 = c * s.s12 + sn * s.s13;
        const double r13 = c * s.s13 - sn * s.s12;
        const double r23 = (c * c - sn * sn) * s.s23 + cs * (s.s33 - s.s22);
        const double cp = cos_phi, sp = r12 >= 0.0 ? sin_phi : -sin_phi;
        return {{{cp * cp * r11 + sp * sp * r22 + 2.0 * cp * sp * r12,
                  sp * sp * r11 + cp * cp * r22 - 2.0 * cp * sp * r12, r33,
                  cp * sp * (r22 - r11) + (cp * cp - sp * sp) * r12, cp * r13 + sp * r23, cp * r23 - sp * r13}},
                sp};
    }
};

}  // namespace zk::failure
