// gen_damage at a ply point in a fatigue step after the first (failure
// evaluation with the criterion codes general 1, fibre 1, matrix 6, which
// searches no plane), against a bare 6 x 6 matrix-vector product measured side
// by side.  The point's element is one of 1000 in the element table, its ply
// stress read from the per-element storage.  Target: ratio <= 40, and no
// allocation (operator new counted).
//
// Build and run by hand: bash bench/run-cxx bench_damage_framework
#include <cstdio>

#include "bench_counting.hpp"
#include "bench_kernels.hpp"
#include "core/elementdata.hpp"
#include "core/jobdata.hpp"
#include "core/materialdata.hpp"
#include "core/sectiondata.hpp"
#include "solver/points/toplevel_damage.hpp"

using bench::allocations;
using bench::keep;

namespace {

void set_up_job() {
    using namespace zk;
    constexpr int nelem = 1000, nplies = 2, nsec = 1;
    jobdata::stepid.allocate(2);
    jobdata::stepid.fill(jobdata::step_fatigue);
    sectiondata::nplies = nplies;
    sectiondata::nsec = nsec;
    sectiondata::secidlist.allocate(nsec);
    sectiondata::secidlist(1) = 3;
    sectiondata::plyorientation.allocate(nplies, nsec);
    sectiondata::plythickness.allocate(nplies, nsec);
    sectiondata::plythickness.fill(0.25);
    const double e[9] = {140000, 9000, 9100, 0.3, 0.31, 0.45, 4600, 4500, 3100};
    const double x[10] = {1500, 50, 55, 1200, 200, 210, 80, 75, 60, 90};
    auto& md = materialdata::peprops;
    md.allocate(9, nplies, nsec);
    materialdata::psprops.allocate(10, nplies, nsec);
    materialdata::pfflags.allocate(5, nplies, nsec);
    materialdata::peflags.allocate(5, nplies, nsec);
    materialdata::pelimits.allocate(12, nplies, nsec);
    materialdata::pdprops.allocate(4, nplies, nsec);
    materialdata::pelimits.fill(-1.0);
    materialdata::pdprops.fill(zk::largest_double);
    materialdata::peflags.fill(1);
    for (int p = 1; p <= nplies; ++p) {
        for (int r = 0; r < 9; ++r) md(r + 1, p, 1) = e[r];
        for (int r = 0; r < 10; ++r) materialdata::psprops(r + 1, p, 1) = x[r];
        materialdata::pfflags(1, p, 1) = 1;
        materialdata::pfflags(2, p, 1) = 1;
        materialdata::pfflags(3, p, 1) = 6;
    }
    elementdata::nelem = nelem;
    elementdata::elemlist.allocate(nelem);
    elementdata::elemkind.allocate(nelem);
    sectiondata::nsectionpoints.allocate(nelem);
    for (int k = 1; k <= nelem; ++k) elementdata::elemlist(k) = 100 + k;
    elementdata::elemkind.fill(elementdata::kind_s4r);
    sectiondata::nsectionpoints.fill(1);
    sectiondata::sestress.allocate(6, nplies, 4, nelem);
}

}  // namespace

int main() {
    set_up_job();
    double a[36], xv[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 36; ++i) a[i] = 0.1 * i;

    zk::toplevel::DamagePoint p;
    p.tdirect = zk::Mat3::identity();
    p.t = p.tdirect;
    p.celent = 2.0;
    p.cmname = "PLY";
    p.noel = 600, p.npt = 2, p.layer = 1, p.kspt = 1, p.kstep = 2, p.kinc = 3;
    p.coord = {1.0, 2.0, 0.0};
    zk::toplevel::DamageBlock block{};
    double field[5] = {};
    auto& ses = zk::sectiondata::sestress;
    const double s0[6] = {400.0, 30.0, 5.0, 40.0, 10.0, 8.0};
    for (int r = 0; r < 6; ++r) ses(r + 1, 1, 2, 500) = s0[r];
    zk::toplevel::damage_point(block, zk::Mat(field, 1, 5), p);  // first call: ply, section, element slot

    const long before = allocations;
    auto reference = bench::matrix_vector6_kernel(a, xv);
    auto framework = [&](int i) {
        ses(1, 1, 2, 500) = 400.0 + 1e-6 * i;
        zk::toplevel::damage_point(block, zk::Mat(field, 1, 5), p);
        keep(block);
        keep(field);
    };
    const auto [best_ref, best_dmg] = bench::best_of_rounds(reference, framework);
    const long news = allocations - before;
    std::printf("6x6 matrix-vector %.2f ns\n", best_ref * 1e9);
    std::printf("gen_damage, fatigue step (codes 1, 1, 6) %.2f ns, ratio %.2f (target <= 40)\n", best_dmg * 1e9,
                best_dmg / best_ref);
    std::printf("slots 13-15 after the runs: %.4f %.4f %.4f, element slot %.0f\n", block[12], block[13], block[14],
                block[22]);
    std::printf("allocations during the calls: %ld (target 0)\n", news);
    return news == 0 ? 0 : 1;
}
