/*
 * Implements the damage-evolution laws declared in the module header, together with C entries for
 * the time regularisation and the bilinear law. The regularisation blends arrays of old and new
 * damage element by element. The bilinear entry first rewrites eps1 in place with the crack-band
 * failure strain and then evaluates the damage with that value, so every damage value uses a
 * freshly derived failure strain. The traction norm and Rhead's threshold strain are standalone
 * evaluations.
 */
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "failure/damage/evocollection.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "zelkor_entries/evocollection.hpp"

namespace zk::evocollection {

void time_regularization(CVec d_old, CVec d_new, Vec d_reg, double dt_inc, double reg_factor) noexcept {
    const double dt = dt_inc;
    const double eta = reg_factor * dt;
    // The loop runs over the shortest of the three views, so any extra elements of the longer
    // views are neither read nor written.
    const std::ptrdiff_t n = std::min({d_old.size(), d_new.size(), d_reg.size()});
    // For example, reg_factor 1 gives eta = dt, and each result is (d_old + d_new) / 2.
    for (std::ptrdiff_t i = 0; i < n; ++i) d_reg[i] = (eta * d_old[i] + dt * d_new[i]) / (dt + eta);
}

double bilinear_failure_strain(double eps0, double sig_f, double gc, double lc, double eps1) noexcept {
    // For example, gc 0.5, lc 1 and sig_f 50 give 2*0.5/50 = 0.02; with eps0 0.02 the lower bound
    // 0.024 wins.
    if (std::abs(lc) >= min_char_length) return std::max(2.0 * gc / (lc * sig_f), min_failure_ratio * eps0);
    // A band shorter than the minimum length keeps the caller's eps1 unchanged.
    return eps1;
}

double equivalent_quad_stress_strain(const Vec6& tens, int nn) noexcept {
    if (nn < 1 || nn > 3) {
        errorhandling::report_error_value(-3, "Unsupported plane normal in EquivalentQuadStressStrain:", nn);
        return 0.0;
    }
    // The Voigt vector is expanded to the full symmetric 3x3 tensor, so column j is the traction
    // on the plane with normal e_nn.
    const Mat3 t = lamina::cauchy_notation(tens);
    const int j = nn - 1;
    // For example, nn 1 gives the length of (t11, t21, t31).
    return std::sqrt(t(0, j) * t(0, j) + t(1, j) * t(1, j) + t(2, j) * t(2, j));
}

double dg_strain_rhead(double eps_c, double gic, double a11, double r) noexcept {
    // The early return keeps eps_c from reaching the division by eps_c squared below.
    if (eps_c == 0.0) return 0.0;
    return (eps_c / (1.0 - r)) *
           (std::sqrt((1.0 - r) * (2.0 * gic / (eps_c * eps_c * a11) + 3.0 + r) + (1.0 + r) * (1.0 + r)) - (1.0 + r));
}

}  // namespace zk::evocollection

using namespace zk;

extern "C" {

void timeregularization_(const double* d_old, const double* d_new, double* d_reg, const double* dt_inc,
                         const double* reg_factor, const int* num) noexcept {
    guarded_entry([&] {
        // *num sets the length of all three views.
        evocollection::time_regularization(CVec(d_old, *num), CVec(d_new, *num), Vec(d_reg, *num), *dt_inc,
                                           *reg_factor);
    });
}

void bilinearevolution_(const double* eps, const double* eps0, const double* sig_f, const double* gc,
                        const double* lc, double* d, double* eps1) noexcept {
    guarded_entry([&] {
        *eps1 = evocollection::bilinear_failure_strain(*eps0, *sig_f, *gc, *lc, *eps1);
        *d = evocollection::bilinear_damage(*eps, *eps0, *eps1);
    });
}

}  // extern "C"
