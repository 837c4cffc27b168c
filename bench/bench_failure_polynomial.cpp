// One GPPolynomial evaluation against a bare 6 x 6 matrix-vector product,
// measured side by side.  Target: ratio <= 4.
//
// Build and run by hand: bash bench/run-cxx bench_failure_polynomial
#include <algorithm>
#include <cstdio>

#include "bench_kernels.hpp"
#include "failure/criteria/gpcollection.hpp"

using bench::keep;

constexpr int calls = 1'000'000;
constexpr int rounds = 15;

int main() {
    double a[36], x[6] = {1, 2, 3, 4, 5, 6}, y[6];
    for (int i = 0; i < 36; ++i) a[i] = 0.1 * i;
    const zk::gpcollection::OrthotropicStrengths st{1500, 1200, 50, 200, 45, 180, 80, 75, 60};
    double best_lib = 1e9, best_ref = 1e9;
    for (int r = 0; r < rounds; ++r) {
        best_ref = std::min(best_ref, bench::seconds_per_call(calls, [&](int i) {
            x[0] = i;
            bench::matrix_vector6(a, x, y);
            keep(y);
        }));
        best_lib = std::min(best_lib, bench::seconds_per_call(calls, [&](int i) {
            const zk::gpcollection::PlyStress s{300.0 + i * 1e-6, 20, -10, 30, 5, 8};
            double v = zk::gpcollection::polynomial(s, st, 0.2, 0);
            keep(v);
        }));
    }
    std::printf("GPPolynomial %.2f ns, 6x6 matrix-vector %.2f ns, ratio %.2f (target <= 4)\n", best_lib * 1e9,
                best_ref * 1e9, best_lib / best_ref);
}
