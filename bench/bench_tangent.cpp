// The numerical tangent (ntens 6) by the complex step of the compiled complex
// anisotropic law and by central differences of the real one, against a bare
// 6 x 6 matrix-vector product, measured side by side (thread CPU time).
// Target: each <= 20.
//
// Build and run by hand: bash bench/run-cxx bench_tangent
#include <algorithm>
#include <cstdio>

#include "bench_kernels.hpp"
#include "zelkor_entries/elasticity.hpp"

#include "mechanics/laws/elasticity.hpp"

using namespace bench;

int main() {
    double c[36];
    for (int k = 0; k < 36; ++k) c[k] = 1.0 + 0.01 * k;
    double strain[6] = {1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4};
    const double zero[6] = {}, h = 1e-6;
    const int ntens = 6, ndi = 3, n36 = 36, one = 1, central = 0;
    const zk::lgl no = 0;
    auto complex_law = reinterpret_cast<StressRoutine>(&cgetstressfromanisotropichyperelasticity_);
    auto real_law = reinterpret_cast<StressRoutine>(&fgetstressfromanisotropichyperelasticity_);

    auto bare_kernel = on_varying_strain<36>(strain, [&](double* t) { matrix_vector6(c, strain, t); });
    auto complex_kernel = on_varying_strain<36>(strain, [&](double* t) {
        getnumericaltangent_(t, complex_law, c, zero, zero, strain, &ntens, &ndi, &n36, &no, nullptr, &h, &one);
    });
    auto central_kernel = on_varying_strain<36>(strain, [&](double* t) {
        getnumericaltangent_(t, real_law, c, zero, zero, strain, &ntens, &ndi, &n36, &no, nullptr, &h, &central);
    });
    const auto [bare, cs, cd] = best_of_rounds(bare_kernel, complex_kernel, central_kernel);
    std::printf("bare 6x6 matrix-vector product     %8.2f ns\n", 1e9 * bare);
    std::printf("complex-step tangent, ntens 6      %8.2f ns\n", 1e9 * cs);
    std::printf("central-difference tangent         %8.2f ns\n", 1e9 * cd);
    std::printf("ratio complex step/bare = %.2f (target <= 20): %s\n", cs / bare, cs / bare <= 20.0 ? "met" : "NOT met");
    std::printf("ratio central/bare = %.2f (target <= 20): %s\n", cd / bare, cd / bare <= 20.0 ? "met" : "NOT met");
    return 0;
}
