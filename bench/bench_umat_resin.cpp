// umat_resin at one point (six components, 22 state variables, no traces, no
// fatigue step) against a bare 6 x 6 matrix-vector product measured side by
// side (thread CPU time, interleaved rounds).  Targets: model 5 (dev/vol law,
// its own tangent) within 40 products, model 1 (Kaestner law, numerical
// tangent: twelve further law evaluations) within 150.  Heap allocations on
// the path are counted (target 0).
//
// Build and run by hand: bash bench/run-cxx bench_umat_resin
#include <algorithm>
#include <cstdio>

#include "bench_counting.hpp"
#include "bench_kernels.hpp"
#include "zelkor_entries/toplevel.hpp"

#include "core/materialdata.hpp"
#include "solver/points/toplevel_resin.hpp"

namespace {

// One material point with all of the UMAT arguments.
struct Point {
    double stress[6] = {}, statev[22] = {}, ddsdde[36] = {}, sse = 0, spd = 0, scd = 0, rpl = 0;
    double ddsddt[6] = {}, drplde[6] = {}, drpldt = 0;
    double stran[6] = {2e-3, -1e-3, 5e-4, 1e-3, -4e-4, 6e-4}, dstran[6] = {1e-4, 2e-5, -3e-5, 5e-5, 1e-5, -2e-5};
    double time[2] = {0.5, 0.5}, dtime = 0.1, temp = 293.15, dtemp = 0, predef[1] = {}, dpred[1] = {};
    char materl[80];
    int ndi = 3, nshr = 3, ntens = 6, nstatv = 22, nprops = 21;
    // E, nu, num, Xt, np, gamma, Xc/Xt, a_woehler, exp_woehler, T; again at T + 100; degr
    double props[21] = {3000, 0.35, 1e-4, 80, 2.5, 20, 1.5, 0.9, -0.1, 293.15,
                        3000, 0.35, 1e-4, 80, 2.5, 20, 1.5, 0.9, -0.1, 393.15, 0.2};
    double coords[3] = {}, drot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, pnewdt = 1, celent = 1;
    double dfgrd0[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, dfgrd1[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    int noel = 1, npt = 1, kslay = 1, kspt = 1, jstep[4] = {1, 0, 0, 0}, kinc = 2;

    Point() {
        std::fill_n(materl, 80, ' ');
        std::copy_n("RESIN", 5, materl);
        statev[0] = statev[19] = 1.0;  // a point past its first increment
        statev[7] = -1e308;
        statev[18] = 1e308;
    }
    void call() noexcept {
        umat_resin_(stress, statev, ddsdde, &sse, &spd, &scd, &rpl, ddsddt, drplde, &drpldt, stran, dstran, time,
                    &dtime, &temp, &dtemp, predef, dpred, materl, &ndi, &nshr, &ntens, &nstatv, props, &nprops,
                    coords, drot, &pnewdt, &celent, dfgrd0, dfgrd1, &noel, &npt, &kslay, &kspt, jstep, &kinc, 80);
    }
};

}  // namespace

int main() {
    constexpr int calls = 100'000;
    Point p5, p1;
    double c[36];
    for (int i = 0; i < 36; ++i) c[i] = 1.0 + 0.01 * i;
    double strain[6] = {1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4};
    auto bare_kernel = bench::matrix_vector6_kernel(c, strain);
    auto resin_kernel = [](Point& p, int model) {
        return [&p, model](int i) {
            zk::materialdata::modelid = model;
            p.stran[0] = 2e-3 + 1e-12 * i;
            bench::keep(p.stran);
            p.call();
            bench::keep(p.stress);
        };
    };
    auto model5 = resin_kernel(p5, 5);
    auto model1 = resin_kernel(p1, 1);
    const long before = bench::allocations.load();
    const auto [bare, t5, t1] = bench::best_of_rounds_n(calls, bare_kernel, model5, model1);
    const long allocated = bench::allocations.load() - before;
    std::printf("bare 6x6 matrix-vector product              %9.2f ns\n", 1e9 * bare);
    std::printf("umat_resin model 5 (dev/vol law)            %9.2f ns\n", 1e9 * t5);
    std::printf("umat_resin model 1 (numerical tangent)      %9.2f ns\n", 1e9 * t1);
    std::printf("ratio model 5 / bare = %.1f (target <= 40): %s\n", t5 / bare, t5 / bare <= 40.0 ? "met" : "NOT met");
    std::printf("ratio model 1 / bare = %.1f (target <= 150): %s\n", t1 / bare,
                t1 / bare <= 150.0 ? "met" : "NOT met");
    std::printf("heap allocations during the timed calls: %ld\n", allocated);
    return 0;
}
