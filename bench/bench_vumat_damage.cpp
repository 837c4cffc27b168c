// The explicit damage laminae on a block of 1000 points, called through their
// entries, per point against the bare 6 x 6 matrix-vector product measured
// side by side: vumat_cartesian (criterion family 1, no point failing) within
// 40 products and vumat_bogenfeld (intact points) within 30 (thread CPU time).
//
// Build and run by hand: bash bench/run-cxx bench_vumat_damage
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_counting.hpp"
#include "bench_kernels.hpp"
#include "zelkor_entries/toplevel.hpp"

#include "solver/points/toplevel_damage_laminae.hpp"

namespace {

constexpr int nblock = 1000;

// One explicit call on a block: arrays of the VUMAT list, every point with a
// small strain increment and the state of an intact point (slot 19 = 1).
struct Block {
    int nb = nblock, ndir = 3, nshr = 3, nstatev, nfieldv = 1, nprops, lanneal = 0;
    double steptime = 1.0, totaltime = 1.0, dt = 1e-7;
    std::vector<double> props, coordmp, charlength, density, straininc, relspininc, tempold, stretchold;
    std::vector<double> defgradold, fieldold, stressold, stateold, enerold, tempnew, stressnew, statenew;
    std::vector<double> enerinternnew, enerinelasnew;

    Block(std::vector<double> p, int nstate) : nstatev(nstate), nprops(static_cast<int>(p.size())), props(p) {
        auto sized = [](std::vector<double>& v, std::size_t n, double value = 0.0) { v.assign(n, value); };
        sized(coordmp, 3 * nb);
        sized(charlength, 3 * nb, 0.5);
        sized(density, nb, 1.5e-9);
        sized(straininc, 6 * nb);
        sized(relspininc, 3 * nb);
        sized(tempold, nb);
        sized(stretchold, 6 * nb);
        sized(defgradold, 9 * nb);
        sized(fieldold, nb);
        sized(stressold, 6 * nb);
        sized(stateold, static_cast<std::size_t>(nstatev) * nb);
        sized(enerold, nb);
        sized(tempnew, nb);
        sized(stressnew, 6 * nb);
        sized(statenew, static_cast<std::size_t>(nstatev) * nb);
        sized(enerinternnew, nb);
        sized(enerinelasnew, nb);
        for (int k = 0; k < nb; ++k) {
            const double e[6] = {1e-5, -2e-6, 1e-6, 3e-6, -1e-6, 2e-6};
            for (int i = 0; i < 6; ++i) straininc[k + nb * i] = e[i] * (1.0 + 1e-3 * k);
            stateold[k + nb * 18] = 1.0;
            for (int i = 0; i < 6; ++i) stateold[k + nb * (20 + i)] = 100.0 * e[i];
        }
    }

    template <class Entry>
    void call(Entry entry) {
        entry(&nb, &ndir, &nshr, &nstatev, &nfieldv, &nprops, &lanneal, &steptime, &totaltime, &dt, "PLY",
              coordmp.data(), charlength.data(), props.data(), density.data(), straininc.data(), relspininc.data(),
              tempold.data(), stretchold.data(), defgradold.data(), fieldold.data(), stressold.data(),
              stateold.data(), enerold.data(), enerold.data(), tempnew.data(), stretchold.data(),
              defgradold.data(), fieldold.data(), stressnew.data(), statenew.data(), enerinternnew.data(),
              enerinelasnew.data(), 3);
    }
};

}  // namespace

int main() {
    // E11t E22t E33 G12 G13 G23 v12 v13 v23 strengths (9) E11c E22c alpha g_ini nls - gc(5) damp(3)
    // es criterion perm comp dmgacc stiff_deg strength_deg
    Block cart({140000, 9000, 8500, 4600, 4400, 3100, 0.3, 0.28, 0.45, 2000, 60, 55, 1200, 200, 190, 90, 85, 70,
                120000, 9500, 0, 4600, 0, 0, 90, 80, 0.3, 1, 0.3, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0},
               82);
    Block bog({140000, 9000, 8500, 4600, 4400, 3100, 0.3, 0.28, 0.45, 2000, 60, 0, 1200, 200, 0, 90, 85, 0, 0, 0,
               0, 0, 0, 0, 90, 80, 0.3, 1.0, 0.8},
              47);
    double a[36], x[6];
    for (int i = 0; i < 36; ++i) a[i] = 1.0 + 0.01 * i;
    for (int i = 0; i < 6; ++i) x[i] = 0.5 - 0.1 * i;
    auto bare = bench::matrix_vector6_kernel(a, x);
    auto cartesian = [&](int) {
        cart.call(vumat_cartesian_);
        bench::keep(cart.stressnew[0]);
    };
    auto bogenfeld = [&](int) {
        bog.call(vumat_bogenfeld_);
        bench::keep(bog.stressnew[0]);
    };
    // thread CPU time, rounds of equal numbers of points
    Block elastic = bog;  // the same block in the solver's initial call: the elastic branch alone
    elastic.totaltime = 0.0;
    auto bogenfeld_elastic = [&](int) {
        elastic.call(vumat_bogenfeld_);
        bench::keep(elastic.stressnew[0]);
    };
    double t_bare = 1e300, t_cart = 1e300, t_bog = 1e300, t_el = 1e300;
    const long before = bench::allocations.load();
    for (int round = 0; round < bench::rounds; ++round) {
        t_bare = std::min(t_bare, bench::cpu_seconds_per_call(20 * nblock, bare));
        t_cart = std::min(t_cart, bench::cpu_seconds_per_call(20, cartesian) / nblock);
        t_bog = std::min(t_bog, bench::cpu_seconds_per_call(20, bogenfeld) / nblock);
        t_el = std::min(t_el, bench::cpu_seconds_per_call(20, bogenfeld_elastic) / nblock);
    }
    const long allocated = bench::allocations.load() - before;
    bool damaged = false;
    for (int k = 0; k < nblock; ++k) damaged = damaged || cart.statenew[k + nblock * 9] != 0.0;
    std::printf("bare 6x6 matrix-vector product          %8.2f ns\n", 1e9 * t_bare);
    std::printf("vumat_cartesian per point (family 1)     %8.2f ns: %.1f products (target <= 40): %s%s\n",
                1e9 * t_cart, t_cart / t_bare, t_cart / t_bare <= 40 ? "met" : "NOT met",
                damaged ? " (points failed!)" : "");
    std::printf("vumat_bogenfeld per point (intact)       %8.2f ns: %.1f products (target <= 30): %s\n",
                1e9 * t_bog, t_bog / t_bare, t_bog / t_bare <= 30 ? "met" : "NOT met");
    std::printf("vumat_bogenfeld per point (elastic call) %8.2f ns: %.1f products\n", 1e9 * t_el, t_el / t_bare);
    std::printf("heap allocations during the timed calls: %ld\n", allocated);
    return 0;
}
