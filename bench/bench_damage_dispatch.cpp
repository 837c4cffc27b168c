// The dispatchers at one ply point against a bare 6 x 6 matrix-vector
// product, measured side by side: general failure code 8 (the orthotropic
// polynomial) and matrix cracking code 1 (Hashin, plane stress) with an empty
// parameter list, reading the ply's columns of tables with two temperature
// blocks.  Target: ratio <= 5 each, and no allocation (operator new counted).
//
// Build and run by hand: bash bench/run-cxx bench_damage_dispatch
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "bench_counting.hpp"
#include "bench_kernels.hpp"
#include "failure/damage/damage.hpp"

using bench::allocations;

using bench::keep;

int main() {
    double a[36], x[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 36; ++i) a[i] = 0.1 * i;
    // columns of ply 2 in tables of 2 temperature blocks per column (rows 1-9, 1-10 used)
    double peprops[18 * 3], psprops[20 * 3], pdprops[4 * 3];
    for (int p = 0; p < 3; ++p) {
        const double e[9] = {140000, 9000, 9100, 0.3, 0.31, 0.45, 4600, 4500, 3100};
        const double s[10] = {1500, 50, 55, 1200, 200, 210, 80, 75, 60, 90};
        std::copy_n(e, 9, peprops + 18 * p);
        std::copy_n(s, 10, psprops + 20 * p);
        std::fill_n(pdprops + 4 * p, 4, zk::largest_double);
    }
    const double* pe = peprops + 18;
    const double* ps = psprops + 20;
    const zk::CVec pd(pdprops + 4, 4);
    const long before = allocations;
    auto reference = bench::matrix_vector6_kernel(a, x);
    auto general = [&](int i) {
        const zk::Vec6 s{300.0 + i * 1e-6, 20, -10, 30, 5, 8};
        const auto o = zk::damage::general_failure(s, zk::damage::strengths_of(ps), 8);
        keep(o);
    };
    auto matrix = [&](int i) {
        const zk::Vec6 s{300.0, -120.0 + i * 1e-6, 0, 40, 0, 0};
        const auto o =
            zk::damage::matrix_cracking(s, zk::damage::elastic_of(pe), zk::damage::strengths_of(ps), pd, 1);
        keep(o);
    };
    const auto [best_ref, best_gp, best_mc] = bench::best_of_rounds(reference, general, matrix);
    const long news = allocations - before;
    std::printf("6x6 matrix-vector %.2f ns\n", best_ref * 1e9);
    std::printf("generalfailure code 8 %.2f ns, ratio %.2f (target <= 5)\n", best_gp * 1e9, best_gp / best_ref);
    std::printf("MatrixCracking code 1 %.2f ns, ratio %.2f (target <= 5)\n", best_mc * 1e9, best_mc / best_ref);
    std::printf("allocations during the calls: %ld (target 0)\n", news);
    return news == 0 ? 0 : 1;
}
