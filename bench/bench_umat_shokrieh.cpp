// The woven-ply fatigue material routine: one call of a woven ply (two
// crossed plies at +-30 degrees, the central-difference tangent) against one
// call of the single unidirectional ply (weave angle 0) from the same state,
// strain and step (a fatigue step, an increment that ends no cycle, traces
// off), both through umat_shokrieh and measured side by side in interleaved
// rounds.  Target: ratio <= 2.5, and no heap allocation (operator new is
// counted).
//
// Build and run by hand: bash bench/run-cxx bench_umat_shokrieh
#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "bench_counting.hpp"
#include "bench_kernels.hpp"
#include "bench_shokrieh_props.hpp"
#include "zelkor_entries/toplevel.hpp"

#include "core/debugdata.hpp"
#include "core/jobdata.hpp"
#include "core/shokriehdata.hpp"
#include "solver/points/toplevel_shokrieh.hpp"

using bench::keep;

namespace {

// The arguments of one UMAT call of six components on a fresh point.
struct Call {
    std::vector<double> props = bench::shokrieh_props();
    std::array<double, 312> fresh{}, statev{};
    std::array<double, 6> stress{}, stran{2e-3, 1.5e-3, 0.0, 4e-3, 0.0, 0.0}, dstran{1e-5, 1e-5, 0, 0, 0, 0};
    std::array<double, 36> ddsdde{};
    double sse = 0, spd = 0, scd = 0, x = 0, v6[6] = {}, time[2] = {0.3, 0.3}, dtime = 0.1, temp = 293.0;
    double predef[1] = {}, m9[9] = {}, c3[3] = {}, pnewdt = 1;
    int ndi = 3, nshr = 3, ntens = 6, nall = 312, nprops = 150, noel = -2, one = 1, kinc = 2;
    int jstep[4] = {1, 0, 0, 0};

    explicit Call(double angle) {
        props[148] = angle;
        props[149] = 0.01;
        // the state of an initialised point: cycle 1, last jump 1, factors 1
        for (const int ply : {1, 78}) {
            fresh[ply] = fresh[ply + 43] = 1.0;
            std::fill_n(fresh.begin() + ply + 58, 15, 1.0);
        }
        std::copy_n(fresh.begin(), 156, fresh.begin() + 156);
    }

    void operator()(int i) {
        statev = fresh;
        stran[0] = 2e-3 + 1e-12 * i;
        keep(stran.data());
        umat_shokrieh_(stress.data(), statev.data(), ddsdde.data(), &sse, &spd, &scd, &x, v6, v6, &x, stran.data(),
                       dstran.data(), time, &dtime, &temp, &x, predef, predef, "BENCH", &ndi, &nshr, &ntens, &nall,
                       props.data(), &nprops, c3, m9, &pnewdt, &x, m9, m9, &noel, &one, &one, &one, jstep, &kinc,
                       5);
        keep(stress.data());
        keep(ddsdde.data());
        keep(statev.data());
    }
};

}  // namespace

int main() {
    using namespace zk;
    // a fatigue step: algorithm 1, period 1
    shokriehdata::cycleprops.allocate(10, 1);
    const double column[10] = {0, 1, 1, 1, 10, 1e6, 10, 1000, 0, 1e6};
    for (int r = 0; r < 10; ++r) shokriehdata::cycleprops(r + 1, 1) = column[r];
    jobdata::nsteps = 1;
    debugdata::edebug = -1;

    Call single(0.0), woven(30.0);
    const long before = bench::allocations.load();
    const auto [best_single, best_woven] = bench::best_of_rounds_n(10'000, single, woven);
    const long news = bench::allocations.load() - before;
    const double ratio = best_woven / best_single;
    std::printf("umat_shokrieh, single ply            %9.1f ns\n", 1e9 * best_single);
    std::printf("umat_shokrieh, woven ply (+-30 deg)  %9.1f ns, ratio %.2f (target <= 2.5): %s\n", 1e9 * best_woven,
                ratio, ratio <= 2.5 ? "met" : "NOT met");
    std::printf("heap allocations during the timed calls: %ld (target 0)\n", news);
    shokriehdata::cycleprops.release();
    return news == 0 ? 0 : 1;
}
