// Shared helpers of the failure criteria.
#include "failure/criteria/criteria.hpp"

#include <algorithm>

#include "core/errorhandling.hpp"

namespace zk::failure {

// Every note of the criteria goes through this one call with status -1, so a note reaches the same
// record as an error would.
void note(std::string_view message) noexcept { errorhandling::report_error(-1, message); }

double stress_exposure(double q, double l, std::string_view negative_root, bool zero_when_flat) noexcept {
    // Worked case: q = 2, l = 1 gives d = 9 and e = 3 - 1 = 2, so the exposure is 2 * 2 / 2 = 2.
    const double d = l * l + 4.0 * q;
    if (d < 0.0) {
        if (!negative_root.empty()) note(negative_root);
        return 0.0;
    }
    const double e = std::sqrt(d) - l;
    // e is 0 only for q == 0 with l >= 0, since for l < 0 it is |l| - l = 2|l|; as q tends to 0,
    // 2q / e tends to l.
    if (e == 0.0) return zero_when_flat ? 0.0 : l;
    return 2.0 * q / e;
}

Vec6 nye_from_vector(CVec v) noexcept {
    // A 3-vector (11, 22, 12) sends its third value to Nye slot 3 (12); a 4-vector fills slots 0
    // to 3; other lengths map one to one.
    static constexpr int plane_stress[3] = {0, 1, 3}, plane_strain[4] = {0, 1, 2, 3};
    Vec6 s{};
    const std::ptrdiff_t n = v.size();
    // The bound min(n, 6) keeps the 3- and 4-entry maps inside their size, and a 5-vector takes
    // the identity map.
    for (std::ptrdiff_t i = 0; i < std::min<std::ptrdiff_t>(n, 6); ++i)
        s[n == 3 ? plane_stress[i] : n == 4 ? plane_strain[i] : i] = v[i];
    return s;
}

bool sweep_step_usable(std::string_view routine, double xlow, double xup, double dx) noexcept {
    // NaN in any argument fails isfinite, and the ratio test bounds how many sweep samples the
    // step would give.
    if (std::isfinite(xlow) && std::isfinite(xup) && std::isfinite(dx) && dx > 0.0 &&
        (xup - xlow) / dx <= max_sweep_samples)
        return true;
    note_unusable_step(routine, dx);
    return false;
}

void note_unusable_step(std::string_view routine, double dx) noexcept {
    // %.*s takes the length explicitly because a string_view need not end in a null character.
    note(errorhandling::ErrorText("%.*s: plane sweep step %.6g rad not usable", static_cast<int>(routine.size()),
                                  routine.data(), dx));
}

std::ptrdiff_t history_needed(std::size_t n, double xlow, double xup, double dx, int gsflag) noexcept {
    const auto all = static_cast<std::ptrdiff_t>(n);
    if (gsflag != 1) return std::min<std::ptrdiff_t>(all, 4);
    const double ratio = (xup - xlow) / dx;
    // !(dx > 0.0) also catches a NaN step; an unusable step or ratio keeps the full history.
    if (!(dx > 0.0) || !std::isfinite(ratio)) return all;
    // max(ratio, 1.0) keeps the logarithm non-negative: an interval shorter than dx gives 0 steps
    // and thus 8 entries. The comparison is made in double before the cast.
    const double steps = std::ceil(std::log(std::max(ratio, 1.0)) / std::log(math::golden_b));
    return steps + 8.0 >= static_cast<double>(n) ? all : static_cast<std::ptrdiff_t>(steps) + 8;
}

double puck_action_plane(double sn, double tl, double tt, double xt, double xc, double x_par,
                         const Vec4& gp) noexcept {
    // Example: xc = 200 with gp[3] = 0.25 gives ra = 200 / 2.5 = 80.
    const double ra = xc / (2.0 * (1.0 + gp[3]));
    const double t2 = tt * tt + tl * tl;
    if (sn >= 0.0) {
        // Under tension the "+" inclinations gp[0] and gp[2] are weighted by the share of each
        // shear in the total.
        const double pr = t2 != 0.0 ? (gp[2] * tt * tt / ra + gp[0] * tl * tl / x_par) / t2 : 0.0;
        return pr * sn + std::sqrt(sq((1.0 / xt - pr) * sn) + sq(tt / ra) + sq(tl / x_par));
    }
    // Under compression the "-" inclinations gp[1] and gp[3] are used, and pr * sn is then
    // negative, so compression lowers the index.
    const double pr = t2 != 0.0 ? (gp[3] * tt * tt / ra + gp[1] * tl * tl / x_par) / t2 : 0.0;
    return pr * sn + std::sqrt(sq(tt / ra) + sq(pr * sn) + sq(tl / x_par));
}

}  // namespace zk::failure
