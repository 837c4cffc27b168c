// Cost of the shell strain-displacement matrix and of the x-derivative of the
// shear forces of an 8-node element, against a bare 6 x 6 matrix-vector
// product measured in the same run.  Targets: at most 30x and 80x of it.
//
// Build and run:  bash bench/run-cxx bench_shell
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "bench_kernels.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "zelkor_entries/elementhandling.hpp"

using bench::ns_per_call;
using bench::sink;

int main() {
    // curved 8-node element, one column (x, y, z) per node
    std::array<double, 24> x{0.0, 0.0, 0.0, 2.2, 0.3, 0.0, 2.6, 1.9, 0.0, -0.2, 1.5, 0.0,
                             1.15, 0.03, 0.0, 2.55, 1.15, 0.0, 1.1, 1.9, 0.0, -0.2, 0.7, 0.0};
    std::array<double, 40> u{};
    for (int i = 0; i < 40; ++i) u[i] = 0.01 * (i % 7) - 0.02;
    const std::array<double, 4> hmat{3.0, 0.4, 0.4, 2.0};
    const int inodes = 8;
    std::array<double, 320> b{};
    std::array<double, 2> r{};

    // the kernels take turns, the best round of each counts (a loaded machine
    // slows single rounds)
    const int reps = 20000;
    double t_mv = 1e300, t_b = 1e300, t_sf = 1e300;
    for (int round = 0; round < 200; ++round) {
    t_mv = std::min(t_mv, bench::matrix_vector6_round(reps));
    t_b = std::min(t_b, ns_per_call(
        [&](int i) {
            const double xi = 0.1 + 1e-9 * i, eta = -0.2;
            shellbmatrix_(b.data(), x.data(), &inodes, &xi, &eta);
            sink = b[0] + b[319];
        },
        reps));
    t_sf = std::min(t_sf, ns_per_call(
        [&](int i) {
            const double xi = 0.1 + 1e-9 * i, eta = -0.2;
            shellxderivshearforces_(r.data(), u.data(), hmat.data(), x.data(), &inodes, &xi, &eta);
            sink = r[0] + r[1];
        },
        reps));
    }
    std::printf("6x6 matrix-vector product   %8.1f ns\n", t_mv);
    std::printf("ShellBMatrix                %8.1f ns  ratio %5.1f (target <= 30)\n", t_b, t_b / t_mv);
    std::printf("ShellxDerivShearForces      %8.1f ns  ratio %5.1f (target <= 80)\n", t_sf, t_sf / t_mv);
    return 0;
}
