// The real anisotropic law with a full 6 x 6 matrix (36 props) and the
// visco-elastic law (model 2) against a bare 6 x 6 matrix-vector product,
// measured side by side.  Targets: anisotropic <= 1.5, visco-elastic <= 5.
//
// Build and run by hand: bash bench/run-cxx bench_elasticity
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "mechanics/elasticity.hpp"

namespace {

using Clock = std::chrono::steady_clock;

template <class T>
void keep(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

constexpr int calls = 200'000;
constexpr int rounds = 25;

[[gnu::noinline]] void matrix_vector6(const double* a, const double* x, double* y) noexcept {
    for (int i = 0; i < 6; ++i) y[i] = 0.0;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) y[i] += a[i + 6 * j] * x[j];
}

double seconds_per_call(auto&& body) {
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) body(i);
    return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

}  // namespace

int main() {
    double c[36];
    for (int k = 0; k < 36; ++k) c[k] = 1.0 + 0.01 * k;
    const double visco[5] = {3000.0, 5.0, 0.35, 0.0, 2.0};
    double strain[6] = {1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4};
    const int ntens = 6, ndi = 3, n36 = 36, n5 = 5;

    auto bare_kernel = [&](int i) {
        strain[0] = 1e-3 + 1e-12 * i;
        keep(strain);
        double s[6];
        matrix_vector6(c, strain, s);
        keep(s);
    };
    auto anisotropic_kernel = [&](int i) {
        strain[0] = 1e-3 + 1e-12 * i;
        keep(strain);
        double s[6];
        fgetstressfromanisotropichyperelasticity_(s, strain, c, &ntens, &ndi, &n36);
        keep(s);
    };
    auto visco_kernel = [&](int i) {
        strain[0] = 1e-3 + 1e-12 * i;
        keep(strain);
        double s[6];
        getstressfromisotropicviscoelasticity_(s, strain, visco, &ntens, &ndi, &n5);
        keep(s);
    };
    double bare = 1e300, aniso = 1e300, ve = 1e300;
    for (int round = 0; round < rounds; ++round) {
        bare = std::min(bare, seconds_per_call(bare_kernel));
        aniso = std::min(aniso, seconds_per_call(anisotropic_kernel));
        ve = std::min(ve, seconds_per_call(visco_kernel));
    }
    std::printf("bare 6x6 matrix-vector product     %8.2f ns\n", 1e9 * bare);
    std::printf("real anisotropic law, 36 props     %8.2f ns\n", 1e9 * aniso);
    std::printf("visco-elastic law, model 2         %8.2f ns\n", 1e9 * ve);
    std::printf("ratio anisotropic/bare = %.2f (target <= 1.5): %s\n", aniso / bare,
                aniso / bare <= 1.5 ? "met" : "NOT met");
    std::printf("ratio visco-elastic/bare = %.2f (target <= 5): %s\n", ve / bare, ve / bare <= 5.0 ? "met" : "NOT met");
    return 0;
}
