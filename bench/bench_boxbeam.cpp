// The box-beam section analysis of one small section (a closed rectangle of
// four booms and four walls under a shear force and a torque, no report) with
// the tables at capacity 6 and at capacity 1,100 (walls, booms and cells),
// side by side (thread CPU time, best of interleaved rounds; the tables are
// released and allocated anew at the other capacity between the measures).
// The work belongs to the section, not to the tables: target ratio
// (capacity 1,100) / (capacity 6) <= 1.3.
//
// Build and run by hand: bash bench/run-cxx bench_boxbeam
#include <algorithm>
#include <cstdio>

#include "bench_kernels.hpp"
#include "zelkor_entries/boxbeamio.hpp"

#include "boxbeam/boxbeam.hpp"
#include "boxbeam/boxbeamio.hpp"

namespace {

namespace bb = zk::boxbeam;

constexpr int calls = 20'000;
constexpr int rounds = 15;

void release_tables() noexcept {
    for (auto* t : {&bb::gurt::yi, &bb::gurt::zi, &bb::gurt::bi, &bb::gurt::myi, &bb::wand::yk0, &bb::wand::zk0,
                    &bb::wand::yklk, &bb::wand::zklk, &bb::wand::bk, &bb::wand::gk, &bb::wand::rhok, &bb::wand::e,
                    &bb::wand::th, &bb::kraft::nx0, &bb::kraft::nxl2, &bb::kraft::nxl, &bb::kraft::t0,
                    &bb::kraft::tl2, &bb::kraft::tl, &bb::epigam::epigu})
        t->release();
    for (auto* t : {&bb::wand::ig1, &bb::wand::ig2, &bb::wand::it, &bb::zelle::iak}) t->release();
    bb::zelle::ia.release();
    bb::epigam::epi.release();
    bb::epigam::gam.release();
}

// The tables at `capacity`, holding the section and its load case.
void prepare(int capacity) noexcept {
    release_tables();
    bb::initialize(capacity, capacity, capacity);
    bb::Section s;
    s.booms = {{0.0, 0.0, 1e5, 1.0}, {3.0, 0.0, 1e5, 1.0}, {3.0, 2.0, 1e5, 1.0}, {0.0, 2.0, 1e5, 1.0}};
    s.walls = {{1, 2, 2e5, 8e4, 1.0}, {2, 3, 3e5, 7e4, 1.0}, {3, 4, 2e5, 8e4, 1.0}, {4, 1, 3e5, 7e4, 1.0}};
    s.cells = {{1, 2, 3, 4}};
    bb::place_section(s);
    bb::place_load({0.0, 100.0, 50.0, 20.0, 0.0, 0.0});
    bb::place_report({});
}

}  // namespace

int main() {
    constexpr int capacities[2] = {6, 1100};
    double best[2] = {1e300, 1e300}, twist[2] = {0, 0};
    for (int round = 0; round < rounds; ++round)
        for (int c = 0; c < 2; ++c) {
            prepare(capacities[c]);
            best[c] = std::min(best[c], bench::cpu_seconds_per_call(calls, [](int) {
                box_getxsection_();
                bench::keep(bb::quer.dt);
            }));
            twist[c] = bb::quer.dt;
        }
    std::printf("4-wall section, tables at capacity %4d: %8.2f us\n", capacities[0], 1e6 * best[0]);
    std::printf("4-wall section, tables at capacity %4d: %8.2f us\n", capacities[1], 1e6 * best[1]);
    std::printf("torsional stiffness the same at both: %s\n", twist[0] == twist[1] ? "yes" : "NO");
    std::printf("ratio capacity %d / capacity %d = %.2f (target <= 1.3): %s\n", capacities[1], capacities[0],
                best[1] / best[0], best[1] / best[0] <= 1.3 ? "met" : "NOT met");
    return 0;
}
