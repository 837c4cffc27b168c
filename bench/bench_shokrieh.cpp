// The Shokrieh ply fatigue law within a load cycle (a fatigue step, an
// increment that ends no cycle, traces off) against MCrckPuck alone with the
// arguments GetShokrieh passes it (the degraded strengths, the previous
// fracture angle, the default inclinations, search step 1 degree) on the same
// stress, measured side by side in interleaved rounds.  Target: ratio <= 1.5,
// and no heap allocation (operator new is counted).
//
// Build and run by hand: bash bench/run-cxx bench_shokrieh
#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "bench_counting.hpp"
#include "bench_kernels.hpp"
#include "bench_shokrieh_props.hpp"

#include "core/debugdata.hpp"
#include "core/jobdata.hpp"
#include "core/shokriehdata.hpp"
#include "failure/criteria/criteria.hpp"
#include "failure/criteria/mccollection.hpp"
#include "failure/fatigue/fatigue.hpp"

using namespace zk;
using bench::keep;

int main() {
    // two data sets (293 K, 353 K) and the degradation factor
    std::vector<double> props = bench::shokrieh_props();
    props[149] = 0.01;
    // a fatigue step: algorithm 1, period 1
    shokriehdata::cycleprops.allocate(10, 1);
    const double column[10] = {0, 1, 1, 1, 10, 1e6, 10, 1000, 0, 1e6};
    for (int r = 0; r < 10; ++r) shokriehdata::cycleprops(r + 1, 1) = column[r];
    jobdata::nsteps = 1;
    debugdata::edebug = -1;

    std::array<double, 77> fresh{};
    std::fill(fresh.begin() + 58, fresh.begin() + 73, 1.0);
    fresh[0] = 1.0;
    const std::array<double, 6> stran{2e-3, 1.5e-3, 0.0, 4e-3, 0.0, 0.0}, dstran{1e-5, 1e-5, 0, 0, 0, 0};
    const std::array<double, 2> time{0.3, 0.3};
    const std::array<int, 4> kstep{1, 0, 0, 0};

    // the stress GetShokrieh evaluates, for the criterion alone
    std::array<double, 77> sv = fresh, backup{};
    std::array<double, 6> stress{};
    std::array<double, 36> ddsdde{};
    const fatigue::ShokriehIncrement inc{stran, dstran, time, 0.1, 293.0, 0.0, -2, kstep, 2, 1, 0};
    fatigue::shokrieh({stress, ddsdde, sv, backup}, CVec(props.data(), 150), inc);
    const gpcollection::PlyStress s{0.0, sv[53], sv[54], sv[55], sv[56], sv[57]};

    auto law = [&](int i) {
        sv = fresh;
        sv[19] = 1e-12 * i;
        keep(sv.data());
        fatigue::shokrieh({stress, ddsdde, sv, backup}, CVec(props.data(), 150), inc);
        keep(stress.data());
        keep(sv.data());
    };
    auto puck = [&](int i) {
        double angle = 1e-12 * i;  // the previous angle, as the state holds it
        keep(angle);
        const auto r = mccollection::puck(s, 50.0, 200.0, 80.0, mccollection::puck_inclinations, {1.0, 0});
        failure::report_angle(&angle, r.index, r.angle);
        keep(r);
        keep(angle);
    };
    const long before = bench::allocations.load();
    const auto [best_law, best_puck] = bench::best_of_rounds_n(20'000, law, puck);
    const long news = bench::allocations.load() - before;
    std::printf("MCrckPuck alone (step 1 degree)      %9.1f ns\n", 1e9 * best_puck);
    std::printf("GetShokrieh within a cycle           %9.1f ns, ratio %.2f (target <= 1.5): %s\n", 1e9 * best_law,
                best_law / best_puck, best_law / best_puck <= 1.5 ? "met" : "NOT met");
    std::printf("heap allocations during the timed calls: %ld (target 0)\n", news);
    shokriehdata::cycleprops.release();
    return news == 0 ? 0 : 1;
}
