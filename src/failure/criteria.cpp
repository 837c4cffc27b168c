// Shared helpers of the failure criteria.
#include "failure/criteria.hpp"

#include <cstdio>

#include "core/errorhandling.hpp"

namespace zk::failure {

// Passes status -1 to the error handler, the status the header gives to notes of a criterion.
void note(std::string_view message) noexcept { errorhandling::report_error(-1, message); }

double stress_exposure(double q, double l, std::string_view negative_root) noexcept {
    const double d = l * l + 4.0 * q;
    if (d < 0.0) {
        note(negative_root);
        return 0.0;
    }
    // With q = 0 and l < 0 the general formula already gives 0, e.g. l = -2: d = 4 and 0 / (2 +
    // 2); only l >= 0 makes the denominator zero.
    if (q == 0.0 && l >= 0.0) return l;  // the limit of the root at Q -> 0
    return 2.0 * q / (std::sqrt(d) - l);
}

bool sweep_step_usable(std::string_view routine, double xlow, double xup, double dx) noexcept {
    // A NaN bound or step fails every comparison and is refused; e.g. [0, pi] with dx = 1e-7 rad
    // needs about 3.1e7 samples and is refused too.
    if (std::isfinite(dx) && dx > 0.0 && (xup - xlow) / dx <= max_sweep_samples) return true;
    char text[errorhandling::message_length + 1];
    // %.*s prints the routine by its length, since a string_view need not end in a null character.
    std::snprintf(text, sizeof text, "%.*s: plane sweep step %.6g rad not usable", static_cast<int>(routine.size()),
                  routine.data(), dx);
    note(text);
    return false;
}

}  // namespace zk::failure
