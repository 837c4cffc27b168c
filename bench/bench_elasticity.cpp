// The real anisotropic law with a full 6 x 6 matrix (36 props) and the
// visco-elastic law (model 2) against a bare 6 x 6 matrix-vector product,
// measured side by side.  Targets: anisotropic <= 1.5, visco-elastic <= 5.
//
// Build and run by hand: bash bench/run-cxx bench_elasticity
#include <algorithm>
#include <cstdio>

#include "bench_kernels.hpp"
#include "zelkor_entries/elasticity.hpp"

#include "mechanics/laws/elasticity.hpp"

using namespace bench;

int main() {
    double c[36];
    for (int k = 0; k < 36; ++k) c[k] = 1.0 + 0.01 * k;
    const double visco[5] = {3000.0, 5.0, 0.35, 0.0, 2.0};
    double strain[6] = {1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4};
    const int ntens = 6, ndi = 3, n36 = 36, n5 = 5;

    auto bare_kernel = matrix_vector6_kernel(c, strain);
    auto anisotropic_kernel = on_varying_strain<6>(
        strain, [&](double* s) { fgetstressfromanisotropichyperelasticity_(s, strain, c, &ntens, &ndi, &n36); });
    auto visco_kernel = on_varying_strain<6>(
        strain, [&](double* s) { getstressfromisotropicviscoelasticity_(s, strain, visco, &ntens, &ndi, &n5); });
    const auto [bare, aniso, ve] = best_of_rounds(bare_kernel, anisotropic_kernel, visco_kernel);
    std::printf("bare 6x6 matrix-vector product     %8.2f ns\n", 1e9 * bare);
    std::printf("real anisotropic law, 36 props     %8.2f ns\n", 1e9 * aniso);
    std::printf("visco-elastic law, model 2         %8.2f ns\n", 1e9 * ve);
    std::printf("ratio anisotropic/bare = %.2f (target <= 1.5): %s\n", aniso / bare,
                aniso / bare <= 1.5 ? "met" : "NOT met");
    std::printf("ratio visco-elastic/bare = %.2f (target <= 5): %s\n", ve / bare, ve / bare <= 5.0 ? "met" : "NOT met");
    return 0;
}
