// The property degradation of a failing ply point: SuddenDegradation with
// fibre and inter-fibre failure on a fresh copy of the point's properties,
// against a bare 6 x 6 matrix-vector product measured side by side (thread
// CPU time, interleaved rounds).  Target: ratio <= 4.  GradualDegradation
// at a cycle jump (dmgflag 2, tension side, no trace) is reported beside it.
// No heap allocation on either path (operator new is counted).
//
// Build and run by hand: bash bench/run-cxx bench_property_degradation
#include <algorithm>
#include <array>
#include <cstdio>

#include "bench_counting.hpp"
#include "bench_kernels.hpp"

#include "core/debugdata.hpp"
#include "failure/damage/degradation.hpp"

using namespace zk;
using bench::keep;

int main() {
    double a[36], x[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 36; ++i) a[i] = 0.1 * i;
    const std::array<double, 9> pe{140e3, 9e3, 9.5e3, 4.6e3, 4.7e3, 3.1e3, 0.3, 0.31, 0.45};
    const std::array<double, 9> ps{2000, -1200, 50, -200, 55, -210, 80, 81, 60};
    const std::array<double, 2> ttol{1.0, 1.0};
    const std::array<double, 6> nm{0.2, 0.1, 0.0, 0.3, 0.0, 0.0};
    const degradation::FatigueLaw law{1.5, 1.0, -0.1, 1.0, 1.0, 2.0, 1.5, 1.2, 0.8, 1.7, 0.9};
    debugdata::edebug = 1;

    auto reference = bench::matrix_vector6_kernel(a, x);
    auto sudden = [&](int i) {
        std::array<double, 9> dpe = pe, dps = ps, df;
        std::array<double, 6> de;
        de.fill(1.0);
        df.fill(1.0);
        double g_f = 1.0, g_m = 0.9 + 1e-12 * i;
        keep(dpe.data());
        degradation::sudden_degradation({dpe, dps, de, df, g_f, g_m}, pe, ps, ttol, 0.1, nm.data());
        keep(dpe.data());
        keep(dps.data());
        keep(de.data());
        keep(df.data());
    };
    auto gradual = [&](int i) {
        double speak_t = 0.6 + 1e-12 * i, sbottom_t = 0.06, speak_c = -0.05, sbottom_c = -0.01;
        double nm_ = 0.0, de = 1.0, df_t = 0.95, df_c = 0.97, jump = 0.0;
        keep(speak_t);
        degradation::gradual_degradation({speak_t, sbottom_t, speak_c, sbottom_c, nm_, de, df_t, df_c, jump}, law,
                                         {1000.0, 100.0, 0.01, 2, false, 2, 0.1});
        keep(jump);
        keep(de);
        keep(df_t);
    };
    const long before = bench::allocations.load();
    const auto [best_ref, best_sudden, best_gradual] = bench::best_of_rounds(reference, sudden, gradual);
    const long news = bench::allocations.load() - before;
    std::printf("bare 6x6 matrix-vector product        %8.2f ns\n", 1e9 * best_ref);
    std::printf("SuddenDegradation (both failures)     %8.2f ns, ratio %.2f (target <= 4): %s\n", 1e9 * best_sudden,
                best_sudden / best_ref, best_sudden / best_ref <= 4.0 ? "met" : "NOT met");
    std::printf("GradualDegradation (dmgflag 2)        %8.2f ns, ratio %.2f (reported)\n", 1e9 * best_gradual,
                best_gradual / best_ref);
    std::printf("heap allocations during the timed calls: %ld (target 0)\n", news);
    return news == 0 ? 0 : 1;
}
