// Surface-pressure shapes of a load centred at (r0, s0).
#include <cmath>
#include <numbers>

#include "core/entry.hpp"
#include "mechanics/loads/sldcollection.hpp"

namespace zk::sldcollection {

// The value is the same at every point of the patch. Example: f = 8, lr = 2, ls = 1 gives 0.25 * 8
// / 2 = 1.
double uniform_surface_load(double f, double lr, double ls) noexcept { return 0.25 * f / (lr * ls); }

double pyramidal_surface_load(double f, double rcorr, double scorr, double r0, double s0, double lr,
                              double ls) noexcept {
    const double dr = rcorr - r0, ds = scorr - s0;
    // The peak f / (lr * ls) is at the centre, and the load falls linearly in each direction to
    // zero at |dr| = lr or |ds| = ls. A factor turns negative where |dr| > lr or |ds| > ls.
    // Example: f = 4, lr = ls = 1, dr = 0.5, ds = 0 gives 2.
    return f / (lr * ls) * (lr - std::abs(dr)) / lr * (ls - std::abs(ds)) / ls;
}

double sine_surface_load(double f, double rcorr, double scorr, double r0, double s0, double lr,
                         double ls) noexcept {
    using std::numbers::pi;
    return f / (lr * ls) * std::sin(pi * (rcorr - r0) / lr) * std::sin(pi * (scorr - s0) / ls);
}

double cosine_surface_load(double f, double rcorr, double scorr, double r0, double s0, double lr,
                           double ls) noexcept {
    using std::numbers::pi;
    // The peak f / (lr * ls) is at the centre, and the load is zero where |dr| = lr / 2 or |ds| =
    // ls / 2.
    return f / (lr * ls) * std::cos(pi * (rcorr - r0) / lr) * std::cos(pi * (scorr - s0) / ls);
}

double parabolic_surface_load(double f, double rcorr, double scorr, double r0, double s0, double lr,
                              double ls) noexcept {
    const double dr = rcorr - r0, ds = scorr - s0;
    return 3.0 * f / (8.0 * lr * ls) * (1.0 - dr * dr / (lr * lr + lr * ls) - ds * ds / (ls * ls + lr * ls));
}

double hertzian_surface_load(double f, double rcorr, double scorr, double r0, double s0, double a,
                             double b) noexcept {
    using std::numbers::pi;
    const double dr = rcorr - r0, ds = scorr - s0;
    // The pressure is ellipsoidal, with peak 3 f / (2 pi a b) at the centre, and over the ellipse
    // of half-axes a, b it integrates to f. Outside that ellipse the radicand is negative.
    return 3.0 * f / (2.0 * pi * a * b) * std::sqrt(1.0 - dr * dr / (a * a) - ds * ds / (b * b));
}

}  // namespace zk::sldcollection

namespace sl = zk::sldcollection;

