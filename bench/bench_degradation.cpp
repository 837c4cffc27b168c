// The ply-discount path of a DIC material point (rule-5 reduction factors,
// then the Nye degradation matrix for ntens 6 applied entry by entry to the
// stiffness: degrade_stiffness, equal entry for entry to HadamardProduct with
// the matrix of GetNyeDegradationMatrix) and the Matzenmiller stiffness, each
// against a bare 6 x 6 matrix-vector product measured side by side (thread
// CPU time, so that the machine's other load does not count).  Target: ratio <= 4 for both,
// and no heap allocation on either path (operator new is counted).
//
// Build and run by hand: bash bench/run-cxx bench_degradation
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <new>

#include "bench_counting.hpp"
#include "bench_kernels.hpp"

#include "core/views.hpp"
#include "failure/damage/degradation.hpp"
#include "mechanics/laminates/lamina.hpp"


using namespace zk;
using namespace bench;


int main() {
    const double props[9] = {140000, 9000, 9000, 0.3, 0.3, 0.45, 4500, 4500, 3100};
    zk::Props9 p{};
    lamina::get_nye_properties(p, CVec(props, 9));
    Mat6 c{};
    lamina::nye_stiffness(c, p, 6);
    Vec6 strain{{1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4}};
    degradation::Flags dds{};
    dds[0] = 1.0;  // fibre failure, residual factor switched on
    dds[3] = 1.0;  // delamination
    dds[7] = 1.0;
    const degradation::Matzenmiller mp{{140000, 9000, 9000, 3100, 4500, 4500, 0.45, 0.3, 0.3}};

    auto bare_kernel = matrix_vector6_kernel(c.data(), strain.data());
    auto discount_kernel = [&](int i) {
        const double rdisc = 0.9 + 1e-12 * i;
        keep(dds.data());
        const degradation::Factors f = degradation::falcom(dds, rdisc, 5, true);
        Mat6 cd;  // the point's own stiffness, as the material routine builds it
        for (int k = 0; k < 36; ++k) cd[k] = c[k];
        degradation::degrade_stiffness(cd, f, 6);
        keep(cd.data());  // the pointer: the memory clobber keeps the stores
    };
    auto matzenmiller_kernel = [&](int i) {
        const Vec3 dn{{0.1 + 1e-9 * i, 0.2, 0.0}};
        keep(dn.data());
        const Mat6 cd = degradation::matzenmiller(mp, dn, 0.1, 0.2, 0.3);
        keep(cd.data());  // the pointer: the memory clobber keeps the stores
    };
    const long before = bench::allocations.load();
    const auto [bare, discount, matz] = best_of_rounds(bare_kernel, discount_kernel, matzenmiller_kernel);
    const long allocated = bench::allocations.load() - before;
    std::printf("bare 6x6 matrix-vector product        %8.2f ns\n", 1e9 * bare);
    std::printf("rule 5 + Nye matrix + entrywise prod. %8.2f ns\n", 1e9 * discount);
    std::printf("Matzenmiller stiffness                %8.2f ns\n", 1e9 * matz);
    std::printf("ratio discount/bare = %.2f (target <= 4): %s\n", discount / bare,
                discount / bare <= 4.0 ? "met" : "NOT met");
    std::printf("ratio Matzenmiller/bare = %.2f (target <= 4): %s\n", matz / bare, matz / bare <= 4.0 ? "met" : "NOT met");
    std::printf("heap allocations during the timed calls: %ld\n", allocated);
    return 0;
}
