// Cost of the plane-stress output from a 3-D stress and tangent (solve of
// the 6 x 6 tangent and static condensation), against a bare fixed-size 6 x 6
// Gauss-Jordan inversion and a 6 x 6 matrix-vector product measured in the
// same run.  Target: at most 2x the inversion.
//
// Build and run:  bash bench/run-cxx bench_conversions
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "bench_kernels.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "zelkor_entries/elementhandling.hpp"

namespace {

// Gauss-Jordan inversion with partial pivoting, in place on a copy.
__attribute__((noinline)) bool invert6(const double* in, double* inv) {
    double a[6][12];
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            a[i][j] = in[i + 6 * j];
            a[i][6 + j] = i == j ? 1.0 : 0.0;
        }
    for (int k = 0; k < 6; ++k) {
        int p = k;
        for (int i = k + 1; i < 6; ++i)
            if (std::abs(a[i][k]) > std::abs(a[p][k])) p = i;
        if (a[p][k] == 0.0) return false;
        if (p != k)
            for (int j = 0; j < 12; ++j) std::swap(a[k][j], a[p][j]);
        const double r = 1.0 / a[k][k];
        for (int j = 0; j < 12; ++j) a[k][j] *= r;
        for (int i = 0; i < 6; ++i) {
            if (i == k) continue;
            const double f = a[i][k];
            for (int j = 0; j < 12; ++j) a[i][j] -= f * a[k][j];
        }
    }
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) inv[i + 6 * j] = a[i][6 + j];
    return true;
}

}  // namespace

using bench::matrix_vector6;
using bench::ns_per_call;
using bench::sink;

int main() {
    zk::Mat6 c{};
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) c(i, j) = (i == j ? 10.0 : 0.0) + 1.0 / (1.0 + i + j);
    zk::Vec6 s{};
    for (int i = 0; i < 6; ++i) s[i] = 0.5 - 0.1 * i;
    zk::Mat6 inv{};
    std::array<double, 3> sps{};
    std::array<double, 9> tps{};

    const int reps = 20000;
    double t_mv = 1e300, t_inv = 1e300, t_ps = 1e300;
    for (int round = 0; round < 200; ++round) {
        t_mv = std::min(t_mv, ns_per_call(
            [&](int i) {
                s[0] = 1e-9 * i;
                zk::Vec6 y;
                matrix_vector6(c.data(), s.data(), y.data());
                sink = y[0] + y[5];
            },
            reps));
        t_inv = std::min(t_inv, ns_per_call(
            [&](int i) {
                c(0, 0) = 10.0 + 1e-9 * i;
                invert6(c.data(), inv.data());
                sink = inv[0] + inv[35];
            },
            reps));
        t_ps = std::min(t_ps, ns_per_call(
            [&](int i) {
                c(0, 0) = 10.0 + 1e-9 * i;
                getplanestressoutputfrom3d_(sps.data(), tps.data(), s.data(), c.data());
                sink = sps[0] + tps[8];
            },
            reps));
    }
    std::printf("6x6 matrix-vector product      %8.1f ns\n", t_mv);
    std::printf("6x6 Gauss-Jordan inversion     %8.1f ns\n", t_inv);
    std::printf("GetPlaneStressOutputFrom3D     %8.1f ns  ratio to inversion %5.2f (target <= 2), "
                "to matrix-vector product %5.1f\n",
                t_ps, t_ps / t_inv, t_ps / t_mv);
    return 0;
}
