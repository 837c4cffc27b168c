// The plane-search matrix criteria against a plain loop that evaluates the
// same plane index at the same angles, measured side by side: MCrckPuck with
// the golden-section search (as the matrix-cracking dispatcher calls it) and
// MCrckLaRC05 with the 5 degree sweep.  Target: ratio <= 1.5 each.
//
// Build and run by hand: bash bench/run-cxx bench_matrix_planes
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench_kernels.hpp"
#include "failure/criteria/criteria.hpp"
#include "failure/criteria/mccollection.hpp"
#include "mechanics/laminates/lamina.hpp"

namespace {

using namespace zk;

constexpr int calls = 100'000;
constexpr int rounds = 9;
constexpr double xt22 = 50, xc22 = 200, x12 = 80;

// The angles a search visits, recorded once.
std::vector<double> visited(const gpcollection::PlyStress& s, int gsflag) {
    std::vector<double> angles;
    math::search_maximum<failure::plane_buffer>(
        [&](double th) {
            angles.push_back(th);
            const Vec3 t = lamina::traction_on_rotated_xy_plane(th, s.s22, s.s33, s.s12, s.s13, s.s23);
            return failure::puck_action_plane(t[0], t[1], t[2], xt22, xc22, x12, mccollection::puck_inclinations);
        },
        0.0, failure::pi, 5.0 * failure::deg, gsflag);
    return angles;
}

template <class Plane>
double plain_loop(const gpcollection::PlyStress& s, const std::vector<double>& angles, Plane&& plane) {
    double best = 0.0;
    for (double th : angles) {
        const Vec3 t = lamina::traction_on_rotated_xy_plane(th, s.s22, s.s33, s.s12, s.s13, s.s23);
        best = std::max(best, plane(t));
    }
    return best;
}

}  // namespace

int main() {
    gpcollection::PlyStress s{0, -120, -30, 35, -20, 15};
    const auto golden = visited(s, 1), sweep = visited(s, 0);
    auto puck_plane = [](const Vec3& t) {
        return failure::puck_action_plane(t[0], t[1], t[2], xt22, xc22, x12, mccollection::puck_inclinations);
    };
    // the friction terms computed once, as the criterion does
    const double a0 = 53.0 * failure::deg, eta_t = -1.0 / std::tan(2.0 * a0);
    const double st = xc22 * std::cos(a0) * (std::cos(a0) / std::tan(2.0 * a0) + std::sin(a0));
    const double eta_l = x12 * eta_t / st;
    auto larc_plane = [&](const Vec3& t) {
        const double sn = t[0], tl = t[1], tt = t[2];
        return failure::sq(tt / (st - eta_t * sn)) + failure::sq(tl / (x12 - eta_l * sn)) +
               failure::sq(std::max(sn, 0.0) / xt22);
    };
    double puck = 1e300, puck_ref = 1e300, larc = 1e300, larc_ref = 1e300;
    for (int r = 0; r < rounds; ++r) {
        puck_ref = std::min(puck_ref, bench::seconds_per_call(calls, [&](int i) {
            s.s22 = -120 - 1e-9 * i;
            bench::keep(plain_loop(s, golden, puck_plane));
        }));
        puck = std::min(puck, bench::seconds_per_call(calls, [&](int i) {
            s.s22 = -120 - 1e-9 * i;
            bench::keep(mccollection::puck(s, xt22, xc22, x12, mccollection::puck_inclinations, {5.0, 1}).index);
        }));
        larc_ref = std::min(larc_ref, bench::seconds_per_call(calls, [&](int i) {
            s.s22 = -120 - 1e-9 * i;
            bench::keep(plain_loop(s, sweep, larc_plane));
        }));
        larc = std::min(larc, bench::seconds_per_call(calls, [&](int i) {
            s.s22 = -120 - 1e-9 * i;
            bench::keep(mccollection::larc05(s, xt22, xc22, x12).index);
        }));
    }
    std::printf("MCrckPuck golden (%zu planes): %.1f ns, plain loop %.1f ns, ratio %.2f (target <= 1.5)\n",
                golden.size(), puck * 1e9, puck_ref * 1e9, puck / puck_ref);
    std::printf("MCrckLaRC05 sweep (%zu planes): %.1f ns, plain loop %.1f ns, ratio %.2f (target <= 1.5)\n",
                sweep.size(), larc * 1e9, larc_ref * 1e9, larc / larc_ref);
}
