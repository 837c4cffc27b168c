// The fibre and plasticity material points called through their entries
// (ntens 6) against a bare 6 x 6 matrix-vector product measured side by side
// in interleaved rounds (thread CPU time):
//   umat_hail, a plastic increment (radial return on a five-row hardening
//   table, consistent tangent)         target <= 20 products;
//   umat_fiber, 11 properties          target <= 5 products.
// umat_fiber with two temperature sets, umat_hyper (complex-step tangent) and
// umat_krause (twelve law evaluations for its tangent) are shown alongside.
// Heap allocations on the timed paths are counted (target 0).
//
// Build and run by hand: bash bench/run-cxx bench_umat_ply_points
#include <algorithm>
#include <cstdio>

#include "bench_counting.hpp"
#include "bench_kernels.hpp"
#include "zelkor_entries/toplevel.hpp"

#include "solver/points/toplevel_fiber.hpp"
#include "solver/points/toplevel_hyper.hpp"
#include "solver/points/toplevel_plasticity.hpp"

namespace {

using bench::calls;
using bench::rounds;

using Entry = decltype(&umat_fiber_);

// One material point with all of the UMAT arguments; start values restored
// before every call, so that each call does the same work.
struct Point {
    double stress[6] = {}, statev[42] = {}, ddsdde[36] = {}, sse = 0, spd = 0, scd = 0, rpl = 0;
    double stress0[6] = {}, statev0[42] = {};
    double ddsddt[6] = {}, drplde[6] = {}, drpldt = 0;
    double stran[6] = {1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4}, dstran[6] = {1e-5, 0, 0, 0, 0, 0};
    double time[2] = {}, dtime = 0.1, temp = 293, dtemp = 0, predef[1] = {}, dpred[1] = {};
    char materl[80] = {};
    int ndi = 3, nshr = 3, ntens = 6, nstatv = 12, nprops = 11;
    double props[30] = {140000, 9000, 9000, 0.3, 0.3, 0.45, 4500, 4500, 3100, 1500, 1000};
    double coords[3] = {}, drot[9] = {}, pnewdt = 1, celent = 1, dfgrd0[9] = {}, dfgrd1[9] = {};
    int noel = 1, npt = 1, kslay = 1, kspt = 1, jstep[4] = {1, 0, 0, 0}, kinc = 2;
    Entry entry = umat_fiber_;

    void call() noexcept {
        std::copy_n(stress0, 6, stress);
        std::copy_n(statev0, nstatv, statev);
        entry(stress, statev, ddsdde, &sse, &spd, &scd, &rpl, ddsddt, drplde, &drpldt, stran, dstran, time, &dtime,
              &temp, &dtemp, predef, dpred, materl, &ndi, &nshr, &ntens, &nstatv, props, &nprops, coords, drot,
              &pnewdt, &celent, dfgrd0, dfgrd1, &noel, &npt, &kslay, &kspt, jstep, &kinc, 80);
    }
};

Point hail_point() {
    Point p;
    p.entry = umat_hail_;
    p.nstatv = 13;
    // E, nu, plasticity on, five rows (yield stress, equivalent plastic strain)
    const double props[13] = {200000, 0.3, 1, 250, 0, 300, 0.01, 340, 0.03, 370, 0.1, 380, 1.0};
    std::copy_n(props, 13, p.props);
    p.nprops = 13;
    // a point already on the curve, loaded on by an isochoric increment (the
    // mean stress stays below the cut-off)
    const double s0[6] = {260, 0, 0, 30, 0, 0};
    std::copy_n(s0, 6, p.stress0);
    p.statev0[12] = 0.002;
    const double de[6] = {2e-3, -1e-3, -1e-3, 1e-3, 0, 5e-4};
    std::copy_n(de, 6, p.dstran);
    return p;
}

Point fiber_two_sets() {
    Point p;
    p.nprops = 24;
    std::copy_n(p.props, 11, p.props + 12);
    p.props[11] = 400;
    p.props[23] = 300;
    p.props[12] *= 0.9;
    p.temp = 350;
    return p;
}

Point hyper_point() {
    Point p;
    p.entry = umat_hyper_;
    p.nprops = 21;
    for (int j = 0, k = 0; j < 6; ++j)
        for (int i = 0; i <= j; ++i, ++k) p.props[k] = i == j ? 10000.0 + j : 100.0 * (i + 1);
    return p;
}

Point krause_point() {
    Point p;
    p.entry = umat_krause_;
    p.nstatv = 42;
    p.nprops = 11;
    const double props[11] = {2000, 1, 0.35, 500, 50, 100, 80, 60, 40, 20, 10};
    std::copy_n(props, 11, p.props);
    return p;
}

}  // namespace

int main() {
    zk::toplevel::reset_hail_cutoff();
    Point fiber, hail = hail_point(), fiber2 = fiber_two_sets(), hyper = hyper_point(), krause = krause_point();
    hail.call();
    if (hail.statev[12] <= hail.statev0[12] || zk::toplevel::hail_cutoff_active()) {
        std::printf("the umat_hail increment is not plastic: nothing to measure\n");
        return 1;
    }
    double a[36], strain[6] = {1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4};
    fiber.call();
    std::copy_n(fiber.ddsdde, 36, a);
    auto bare_kernel = bench::matrix_vector6_kernel(a, strain);
    auto point_kernel = [](Point& p) {
        return [&p](int i) {
            p.dstran[1] = -1e-3 + 1e-12 * i;
            bench::keep(p.dstran);
            p.call();
            bench::keep(p.stress);
        };
    };
    auto k_hail = point_kernel(hail), k_fiber = point_kernel(fiber), k_fiber2 = point_kernel(fiber2);
    auto k_hyper = point_kernel(hyper), k_krause = point_kernel(krause);
    const long before = bench::allocations.load();
    double bare = 1e300, t_hail = 1e300, t_fiber = 1e300, t_fiber2 = 1e300, t_hyper = 1e300, t_krause = 1e300;
    for (int round = 0; round < rounds; ++round) {
        bare = std::min(bare, bench::cpu_seconds_per_call(calls, bare_kernel));
        t_hail = std::min(t_hail, bench::cpu_seconds_per_call(calls, k_hail));
        t_fiber = std::min(t_fiber, bench::cpu_seconds_per_call(calls, k_fiber));
        t_fiber2 = std::min(t_fiber2, bench::cpu_seconds_per_call(calls, k_fiber2));
        t_hyper = std::min(t_hyper, bench::cpu_seconds_per_call(calls / 4, k_hyper));
        t_krause = std::min(t_krause, bench::cpu_seconds_per_call(calls / 4, k_krause));
    }
    const long allocated = bench::allocations.load() - before;
    auto line = [&](const char* name, double t, double target) {
        std::printf("%-44s %9.2f ns  %6.2f products", name, 1e9 * t, t / bare);
        if (target > 0)
            std::printf("  (target <= %g): %s", target, t / bare <= target ? "met" : "NOT met");
        std::printf("\n");
    };
    std::printf("%-44s %9.2f ns\n", "bare 6x6 matrix-vector product", 1e9 * bare);
    line("umat_hail, plastic increment (5-row table)", t_hail, 20);
    line("umat_fiber, 11 properties", t_fiber, 5);
    line("umat_fiber, two temperature sets", t_fiber2, 0);
    line("umat_hyper, 21 packed values", t_hyper, 0);
    line("umat_krause", t_krause, 0);
    std::printf("heap allocations during the timed calls: %ld\n", allocated);
    return zk::toplevel::hail_cutoff_active() ? 1 : 0;
}
