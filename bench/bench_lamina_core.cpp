// The lamina material point's core (nine constants expanded, ntens 6
// stiffness, secant stress, specific strain energy) against a bare 6 x 6
// matrix-vector product, measured side by side.  Target: ratio <= 6.
//
// Build and run by hand: bash bench/run-cxx bench_lamina_core
#include <algorithm>
#include <cstdio>

#include "bench_kernels.hpp"
#include "core/views.hpp"
#include "mechanics/laminates/lamina.hpp"

using namespace zk;
using namespace bench;

int main() {
    const double props[9] = {140000, 9000, 9000, 0.3, 0.3, 0.45, 4500, 4500, 3100};
    Vec6 strain{{1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4}};
    const Vec6 dstrain{{1e-5, 0, 0, 0, 0, 0}};
    Mat6 c{};
    zk::Props9 p{};
    lamina::get_nye_properties(p, CVec(props, 9));
    lamina::nye_stiffness(c, p, 6);

    auto bare_kernel = matrix_vector6_kernel(c.data(), strain.data());
    auto core_kernel = [&](int i) {
        strain[0] = 1e-3 + 1e-12 * i;
        keep(strain);
        zk::Props9 q;
        lamina::get_nye_properties(q, CVec(props, 9));
        Mat6 stiffness;
        lamina::nye_stiffness(stiffness, q, 6);
        Vec6 stress;
        lamina::stress_vector(stress, stiffness, strain, dstrain, 3, true, false);
        const double sse = lamina::specific_strain_energy(0.0, stress, stress, strain, dstrain, 3, true, false);
        keep(stress);
        keep(sse);
    };
    // interleaved rounds, the best of each: both see the same machine load
    double bare = 1e300, core = 1e300;
    for (int round = 0; round < rounds; ++round) {
        bare = std::min(bare, seconds_per_call(bare_kernel));
        core = std::min(core, seconds_per_call(core_kernel));
    }
    std::printf("bare 6x6 matrix-vector product  %8.2f ns\n", 1e9 * bare);
    std::printf("lamina material-point core      %8.2f ns\n", 1e9 * core);
    std::printf("ratio core/bare = %.2f (target <= 6): %s\n", core / bare, core / bare <= 6.0 ? "met" : "NOT met");
    return 0;
}
