// umat_prony in the relaxing range with five Prony terms in every series and
// shift parameters from the curing table (two columns), called through its
// entry, against the bare 6 x 6 matrix-vector product measured side by side
// in interleaved rounds (thread CPU time).  Target: ratio <= 15.
//
// Build and run by hand: bash bench/run-cxx bench_umat_prony
#include <cstdio>
#include <limits>

#include "bench_kernels.hpp"
#include "zelkor_entries/toplevel.hpp"

#include "core/materialdata.hpp"
#include "solver/points/toplevel_prony.hpp"

namespace {

// Number of Prony terms in each of the five series; it sizes the props array and the loops below.
constexpr int terms = 5;

struct Point {
    double stress[6] = {}, svar[510] = {}, ddsdde[36] = {}, sse = 0, spd = 0, scd = 0, rpl = 0;
    double ddsddt[6] = {}, drplde[6] = {}, drpldt = 0;
    double stran[6] = {1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4}, dstran[6] = {1e-5, 2e-6, -1e-6, 3e-6, 1e-6, -2e-6};
    double time[2] = {}, dtime = 0.1, temp = 400, dtemp = 0, predef[1] = {}, dpred[1] = {};
    char cmname[80];
    // With five terms, nprops is 10 + 2 * 5 * 5 = 60: five term counts, five constants, then one
    // pair of values per term of each series.
    int ndi = 3, nshr = 3, ntens = 6, nstatv = 510, nprops = 10 + 2 * 5 * terms;
    double props[10 + 2 * 5 * terms] = {};
    double coords[3] = {}, drot[9] = {}, pnewdt = 1, celent = 1, dfgrd0[9] = {}, dfgrd1[9] = {};
    int noel = 1, npt = 1, kslay = 1, kspt = 1, jstep[4] = {1, 0, 0, 0}, kinc = 1;

    Point() {
        const double c[5] = {4000, 2000, 4200, 2100, 1100};
        for (int t = 0; t < 5; ++t) {
            props[t] = terms;
            props[5 + t] = c[t];
            for (int j = 0; j < terms; ++j) {
                // Pair of series t, term j starts at 10 + 2 * (t * terms + j); for t = 1, j = 2
                // that is index 24, set to 0.07, and index 25, set to 0.5 * 3 * 2 = 3.0.
                props[10 + 2 * (t * terms + j)] = 0.05 + 0.01 * j;
                props[11 + 2 * (t * terms + j)] = 0.5 * (j + 1) * (t + 1);
            }
        }
        svar[2] = 395.0;
        const char name[] = "RESIN";
        // The name is padded with blanks to all 80 characters and gets no terminating null, since
        // its length 80 is passed to the entry.
        for (int i = 0; i < 80; ++i) cmname[i] = i < 5 ? name[i] : ' ';
    }

    void call() noexcept {
        umat_prony_(stress, svar, ddsdde, &sse, &spd, &scd, &rpl, ddsddt, drplde, &drpldt, stran, dstran, time,
                    &dtime, &temp, &dtemp, predef, dpred, cmname, &ndi, &nshr, &ntens, &nstatv, props, &nprops,
                    coords, drot, &pnewdt, &celent, dfgrd0, dfgrd1, &noel, &npt, &kslay, &kspt, jstep, &kinc, 80);
    }
};

}  // namespace

int main() {
    auto& cu = zk::materialdata::cuprops;
    cu.allocate(16, 8, 1, 1);
    // Every cuprops entry not set in the loop below keeps the largest double.
    cu.fill(std::numeric_limits<double>::max());
    const double master[8] = {12.0, 60.0, 3000.0, 5.0, 8.0, 45.0, 1500.0, 8.0};
    // Indices are 1-based: rows 1 to 8 of column 8 get the master values.
    for (int i = 0; i < 8; ++i) cu(i + 1, 8, 1, 1) = master[i];

    Point p;
    auto point = [&](int i) {
        // The strain shifts by 1e-12 each call, so each call gets a slightly different input.
        p.stran[0] = 1e-3 + 1e-12 * i;
        bench::keep(p.stran[0]);
        p.call();
        bench::keep(p.stress[0]);
    };
    double a[36], v[6];
    for (int i = 0; i < 36; ++i) a[i] = 1.0 + 0.01 * i;
    for (int i = 0; i < 6; ++i) v[i] = 0.5 - 0.1 * i;
    auto product = [&](int i) {
        // The product's input also changes with i, so both kernels do comparable fresh work.
        v[0] = 1e-9 * i;
        double y[6];
        bench::matrix_vector6(a, v, y);
        bench::sink = y[0] + y[5];
    };
    const auto best = bench::best_of_rounds(point, product);
    // best keeps the order of the arguments: best[0] is the point and best[1] the product, so 600
    // ns against 40 ns gives ratio 15, still within the limit.
    const double ratio = best[0] / best[1];
    std::printf("umat_prony, 5 terms per series, relaxing   %8.1f ns\n", best[0] * 1e9);
    std::printf("bare 6x6 matrix-vector product             %8.1f ns\n", best[1] * 1e9);
    std::printf("ratio %.1f (needs <= 15) %s\n", ratio, ratio <= 15.0 ? "ok" : "SLOW");
    return 0;
}
