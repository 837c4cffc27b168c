// The lamina through the bridges between solver conventions, measured side by
// side with what the bridge wraps (thread CPU time, best of interleaved rounds):
//   usermat_lamina (ncomp 6) against umat_lamina plus one 6 x 6 MatrixInverse
//     (the inversion the USERMAT bridge adds for the transverse stiffness):
//     target ratio <= 1.5;
//   upermat_lamina per point (ncomp 6, nstatev 6, blocks of 64 points) against
//     one umat_lamina call: target ratio <= 1.3.
// Heap allocations on both paths are counted (target 0).
//
// Build and run by hand: bash bench/run-cxx bench_bridges
#include <algorithm>
#include <cstdio>

#include "bench_counting.hpp"
#include "bench_kernels.hpp"
#include "zelkor_entries/toplevel.hpp"

#include "numerics/math.hpp"
#include "solver/points/toplevel_lamina.hpp"

namespace {

using bench::rounds;

// Calls per round for the single-point kernels; the block kernel runs calls / block = 100000 / 64
// = 1562 calls per round instead, so all paths touch about the same number of points.
constexpr int calls = 100'000;
constexpr int block = 64;

// Nine lamina constants shared by all three entries, matching nprops and nprop of 9.
const double props9[9] = {140000, 9000, 8500, 0.3, 0.28, 0.45, 4700, 4500, 3100};

// One UMAT point (ntens 6, nine constants, eight state variables).
struct Umat {
    double stress[6] = {}, statev[8] = {}, ddsdde[36] = {}, sse = 0, spd = 0, scd = 0, rpl = 0;
    double ddsddt[6] = {}, drplde[6] = {}, drpldt = 0;
    // The kernels vary only stran[0] before each call; dstran is an increment in the first
    // direction alone.
    double stran[6] = {1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4}, dstran[6] = {1e-5, 0, 0, 0, 0, 0};
    double time[2] = {}, dtime = 0.1, temp = 293, dtemp = 0, predef[1] = {}, dpred[1] = {};
    char materl[80] = {};
    int ndi = 3, nshr = 3, ntens = 6, nstatv = 8, nprops = 9;
    double coords[3] = {}, drot[9] = {}, pnewdt = 1, celent = 1, dfgrd0[9] = {}, dfgrd1[9] = {};
    int noel = 1, npt = 1, kslay = 1, kspt = 1, jstep[4] = {1, 0, 0, 0}, kinc = 1;

    void call() noexcept {
        // The trailing 80 is the length of materl, passed after the pointer arguments as the
        // character length.
        umat_lamina_(stress, statev, ddsdde, &sse, &spd, &scd, &rpl, ddsddt, drplde, &drpldt, stran, dstran, time,
                     &dtime, &temp, &dtemp, predef, dpred, materl, &ndi, &nshr, &ntens, &nstatv, props9, &nprops,
                     coords, drot, &pnewdt, &celent, dfgrd0, dfgrd1, &noel, &npt, &kslay, &kspt, jstep, &kinc, 80);
    }
};

// One USERMAT point (ncomp 6, cyclic order).
struct Usermat {
    int matid = 1, elemid = 1, kdomintpt = 1, klayer = 1, ksectpt = 1, ldstep = 1, isubst = 1, keycut = 0;
    int ndirect = 3, nshear = 3, ncomp = 6, nstatev = 8, nprop = 9;
    double time = 0, dtime = 0.1, temp = 293, dtemp = 0;
    double stress[6] = {}, ustatev[8] = {}, dsdepl[36] = {}, sedel = 0, sedpl = 0, epseq = 0;
    double strain[6] = {1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4}, dstrain[6] = {1e-5, 0, 0, 0, 0, 0}, epspl[6] = {};
    // var supplies storage for the nine trailing scalar arguments, var[0] in the middle of the
    // list and var[1] to var[8] at its end; tsstif receives the transverse stiffness the kernel
    // keeps.
    double coords[3] = {}, var[9] = {}, defgrad_t[9] = {}, defgrad[9] = {}, tsstif[2] = {}, epszz = 0;

    void call() noexcept {
        usermat_lamina_(&matid, &elemid, &kdomintpt, &klayer, &ksectpt, &ldstep, &isubst, &keycut, &ndirect,
                        &nshear, &ncomp, &nstatev, &nprop, &time, &dtime, &temp, &dtemp, stress, ustatev, dsdepl,
                        &sedel, &sedpl, &epseq, strain, dstrain, epspl, props9, coords, &var[0], defgrad_t, defgrad,
                        tsstif, &epszz, &var[1], &var[2], &var[3], &var[4], &var[5], &var[6], &var[7], &var[8]);
    }
};

// A Peridigm block of `block` points, column-major (point index first).
struct Upermat {
    // Column-major with the point index first: component c of point i sits at i + 64 * c, so each
    // array holds 64 * 6 = 384 values; nstatev 6 fits statenew and stateold into the same shape.
    double stressnew[block * 6], statenew[block * 6], stressold[block * 6] = {}, stateold[block * 6] = {};
    double straininc[block * 6];
    double steptime = 0, totaltime = 0, dt = 0.1;
    int matid = 1, npoint = block, ndir = 3, nshr = 3, nstatev = 6, nprops = 9;

    Upermat() {
        // The increments cycle through seven sizes, e.g. index 8 gives 8 % 7 = 1 and thus 2e-5.
        for (int i = 0; i < block * 6; ++i) straininc[i] = 1e-5 * (1 + i % 7);
    }
    void call() noexcept {
        upermat_lamina_(stressnew, statenew, stressold, stateold, straininc, props9, &steptime, &totaltime, &dt,
                        &matid, &npoint, &ndir, &nshr, &nstatev, &nprops);
    }
};

}  // namespace

int main() {
    Umat umat;
    Usermat usermat;
    Upermat upermat;
    double inverse[36];
    // An untimed call before the rounds, and before the allocation count is read, so first-call
    // work is neither timed nor counted.
    umat.call();

    auto umat_kernel = [&](int i) {
        // A new strain per call, 1e-3 plus 1e-12 per index, routed through keep so that each call
        // sees a different input.
        umat.stran[0] = 1e-3 + 1e-12 * i;
        bench::keep(umat.stran);
        umat.call();
        bench::keep(umat.stress);
    };
    auto umat_inverse_kernel = [&](int i) {
        umat.stran[0] = 1e-3 + 1e-12 * i;
        bench::keep(umat.stran);
        umat.call();
        // The 6 x 6 inversion of the tangent that the USERMAT bridge adds, applied to the tangent
        // that the same UMAT call just produced.
        zk::math::matrix_inverse(zk::CMat(umat.ddsdde, 6, 6), zk::Mat(inverse, 6, 6));
        bench::keep(umat.stress);
        bench::keep(inverse);
    };
    auto usermat_kernel = [&](int i) {
        usermat.strain[0] = 1e-3 + 1e-12 * i;
        bench::keep(usermat.strain);
        usermat.call();
        bench::keep(usermat.stress);
        bench::keep(usermat.tsstif);
    };
    auto upermat_kernel = [&](int i) {
        // Only the first increment of the first point changes per block call; the other 383 stay
        // as the constructor set them.
        upermat.straininc[0] = 1e-5 + 1e-15 * i;
        bench::keep(upermat.straininc);
        upermat.call();
        bench::keep(upermat.stressnew);
    };

    // Read after the warm-up call, so the difference below covers only the four kernels over all
    // rounds.
    const long before = bench::allocations.load();
    double t_umat = 1e300, t_inv = 1e300, t_user = 1e300, t_uper = 1e300;
    // Each round runs all four kernels in turn and keeps each minimum, so a burst of outside load
    // spoils one round of one kernel rather than a whole measure.
    for (int round = 0; round < rounds; ++round) {
        t_umat = std::min(t_umat, bench::cpu_seconds_per_call(calls, umat_kernel));
        t_inv = std::min(t_inv, bench::cpu_seconds_per_call(calls, umat_inverse_kernel));
        t_user = std::min(t_user, bench::cpu_seconds_per_call(calls, usermat_kernel));
        // Time per block call divided by 64 gives time per point; e.g. 6.4 us per block is 100 ns
        // per point.
        t_uper = std::min(t_uper, bench::cpu_seconds_per_call(calls / block, upermat_kernel) / block);
    }
    const long allocated = bench::allocations.load() - before;
    std::printf("umat_lamina (ntens 6)                     %8.1f ns\n", 1e9 * t_umat);
    std::printf("umat_lamina + 6x6 MatrixInverse           %8.1f ns\n", 1e9 * t_inv);
    std::printf("usermat_lamina (ncomp 6)                  %8.1f ns\n", 1e9 * t_user);
    std::printf("upermat_lamina per point (ncomp 6, nsv 6) %8.1f ns\n", 1e9 * t_uper);
    // The USERMAT path is compared with UMAT plus the inversion, not with UMAT alone.
    std::printf("ratio usermat / (umat + inverse) = %.2f (target <= 1.5): %s\n", t_user / t_inv,
                t_user / t_inv <= 1.5 ? "met" : "NOT met");
    // The block path is compared per point with a single UMAT call.
    std::printf("ratio upermat per point / umat   = %.2f (target <= 1.3): %s\n", t_uper / t_umat,
                t_uper / t_umat <= 1.3 ? "met" : "NOT met");
    std::printf("heap allocations during the timed calls: %ld\n", allocated);
    return 0;
}
