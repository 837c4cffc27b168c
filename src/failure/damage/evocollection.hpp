// Module evocollection: damage-evolution laws shared by the damage models:
// viscous time regularisation, the bilinear softening law of a crack band,
// the traction norm of a symmetric tensor on a coordinate plane and Rhead's
// threshold strain of delamination growth.
//
// Tensors of six components are in Voigt order (11, 22, 33, 23, 13, 12)
// here, without factors.  None of these laws allocates.
#pragma once

#include "core/views.hpp"

namespace zk::evocollection {

// d_reg = (eta d_old + dt d_new) / (dt + eta), eta = reg_factor dt, for the
// common length of the three views.
void time_regularization(CVec d_old, CVec d_new, Vec d_reg, double dt_inc, double reg_factor) noexcept;

// Smallest characteristic length for which the failure strain follows from
// the toughness, and the lower bound of the failure strain over the onset
// strain.
inline constexpr double min_char_length = 0.001;
inline constexpr double min_failure_ratio = 1.2;

// The failure strain of the crack band: max(2 gc / (lc sig_f), 1.2 eps0)
// when |lc| >= 0.001, else eps1 as given.
double bilinear_failure_strain(double eps0, double sig_f, double gc, double lc, double eps1) noexcept;
// d = (1 - eps0 / eps) eps1 / (eps1 - eps0); neither clamped nor kept from
// decreasing.
constexpr double bilinear_damage(double eps, double eps0, double eps1) noexcept {
    return (1.0 - eps0 / eps) * eps1 / (eps1 - eps0);
}

// |T e_nn|, T the symmetric tensor of the Voigt vector, nn 1 to 3.  Another
// nn records -3 naming the value and returns 0.
double equivalent_quad_stress_strain(const Vec6& tens, int nn) noexcept;

// Rhead's threshold strain; 0 when eps_c is 0.
double dg_strain_rhead(double eps_c, double gic, double a11, double r_stiff = 0.0) noexcept;

}  // namespace zk::evocollection

// The entries (extern "C") are declared from python/evocollection.pyf in the
// generated header "zelkor_entries/evocollection.hpp".
