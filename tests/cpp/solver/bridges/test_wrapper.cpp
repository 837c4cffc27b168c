/*
 * Tests the bridges that pass material-routine calls from other solvers' conventions to a
 * UMAT-style law. A recording law copies what it is handed into the thread-local `seen` and
 * answers with a fixed linear response. Each test then compares what the law saw with what the
 * bridge wrote back to its caller. Usermat holds one USERMAT argument set with distinct defaults,
 * and plane_stress_call reuses it for the two-dimensional cases. Tests reset `seen` before each
 * call because the law only counts calls up and overwrites the other fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/callback.hpp"
#include "solver/bridges/wrapper.hpp"
#include "solver/points/toplevel_lamina.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/toplevel.hpp"
#include "zelkor_entries/wrapper.hpp"

namespace {

// What a UMAT routine of the tests saw at its last call, and what it does.
struct Seen {
    // matid is never written by recording_umat; only the wrapping lambda of the muesli test sets
    // it.
    int calls = 0, matid = 0, ndi = 0, nshr = 0, ntens = 0, nstatv = 0, nprops = 0, noel = 0, kinc = 0;
    int jstep[4] = {};
    // sse starts at -1, so a test can tell that the bridge handed over 0 rather than leaving the
    // value alone.
    double stress[6] = {}, stran[6] = {}, dstran[6] = {}, time[2] = {}, ddsdde[36] = {}, sse = -1.0;
    std::string materl;
    std::size_t materl_len = 0;
    int abandon_at = 0;     // call number that asks to abandon (0: none)
    bool tangent = true;    // write a diagonal tangent
    bool singular = false;  // ... with a zero in place of its 11 entry
};
// Each thread has its own record, so tests on the same thread must clear it with `seen = {}`
// before a call.
thread_local Seen seen;

// Passed wherever a zk_umat_routine is expected; unnamed parameters are ignored. It records its
// inputs first, then overwrites stress, ddsdde, statev and sse, so every test sees both what the
// bridge passed in and what the bridge did with the answer.
void recording_umat(zk::Fixed<double, 6> stress, double* statev, zk::Fixed<double, 6, 6> ddsdde, double* sse, double*,
                    double*, double*, zk::Fixed<double, 6>, zk::Fixed<double, 6>, double*, zk::Fixed<double, 6> stran,
                    zk::Fixed<double, 6> dstran, zk::Fixed<double, 2> time, double*, double*, double*,
                    zk::Fixed<double, 1>, zk::Fixed<double, 1>, char* materl, int* ndi, int* nshr, int* ntens,
                    int* nstatv, double*, int* nprops, zk::Fixed<double, 3>, zk::Fixed<double, 3, 3>, double*, double*,
                    zk::Fixed<double, 3, 3>, zk::Fixed<double, 3, 3>, int* noel, int*, int*, int*,
                    zk::Fixed<int, 4> jstep, int* kinc, std::size_t materl_len) {
    Seen& s = seen;
    ++s.calls;
    // Chained comma expressions, one assignment per integer argument the tests check.
    s.ndi = *ndi, s.nshr = *nshr, s.ntens = *ntens, s.nstatv = *nstatv, s.nprops = *nprops, s.noel = *noel;
    s.kinc = *kinc;
    std::copy_n(jstep.data(), 4, s.jstep);
    std::copy_n(stress.data(), 6, s.stress);
    std::copy_n(stran.data(), 6, s.stran);
    std::copy_n(dstran.data(), 6, s.dstran);
    std::copy_n(time.data(), 2, s.time);
    // Copied before the tangent is overwritten below, so the tests see the tangent the bridge
    // supplied, which they expect to be all zero.
    std::copy_n(ddsdde.data(), 36, s.ddsdde);
    s.sse = *sse;
    // materl carries no terminating NUL; the explicit length keeps the trailing blanks that the
    // tests compare against an 80-character padded name.
    s.materl.assign(materl, materl_len);
    s.materl_len = materl_len;
    // stress = 2 x (stran + dstran), tangent 2 I, state variables counted up
    for (int i = 0; i < 6; ++i) stress[i] = 2.0 * (stran[i] + dstran[i]);
    std::fill_n(ddsdde.data(), 36, 0.0);
    if (s.tangent)
        for (int i = 0; i < 6; ++i) ddsdde[i * 7] = s.singular && i == 0 ? 0.0 : 2.0;
    // Touches only as many state variables as the bridge declares, so a block with nstatv 0 may
    // hand over no storage.
    for (int i = 0; i < *nstatv; ++i) statev[i] += 1.0;
    *sse = 5.0;
    // Abandons after all outputs are written. calls is at least 1 here, so the default abandon_at
    // of 0 never matches.
    if (s.calls == s.abandon_at) zk_callback_abandon();
}

// One USERMAT call through abq_umat_to_ansys_usermat with the recording law.
struct Usermat {
    // The tests expect elemid to arrive as noel (17), isubst as kinc (4) and ldstep as jstep[0]
    // (3), and keycut to come back as 0.
    int matid = 1, elemid = 17, kdomintpt = 2, klayer = 1, ksectpt = 1, ldstep = 3, isubst = 4, keycut = 9;
    int ndirect = 3, nshear = 3, ncomp = 6, nstatev = 2, nprop = 9;
    double time = 0.5, dtime = 0.1, temp = 0, dtemp = 0;
    // The 99 stresses show whether outputs are left untouched; sedpl and epseq start at 7 so the
    // test can see the bridge set them to 0.
    double stress[6] = {99, 99, 99, 99, 99, 99}, ustatev[2] = {}, dsdepl[36] = {}, sedel = 0, sedpl = 7, epseq = 7;
    // Distinct strains make the component reordering visible.
    double strain[6] = {1, 2, 3, 4, 5, 6}, dstrain[6] = {}, epspl[6] = {};
    double prop[9] = {140000, 9000, 8500, 0.3, 0.28, 0.45, 4700, 4500, 3100}, coords[3] = {};
    double var[9] = {}, defgrad_t[9] = {}, defgrad[9] = {}, tsstif[2] = {}, epszz = 0;

    // var supplies nine trailing scalars: var[0] goes after coords, and var[1] to var[8] go after
    // epszz.
    void call(zk_umat_routine law) {
        abq_umat_to_ansys_usermat_(law, &matid, &elemid, &kdomintpt, &klayer, &ksectpt, &ldstep, &isubst, &keycut,
                                   &ndirect, &nshear, &ncomp, &nstatev, &nprop, &time, &dtime, &temp, &dtemp, stress,
                                   ustatev, dsdepl, &sedel, &sedpl, &epseq, strain, dstrain, epspl, prop, coords,
                                   &var[0], defgrad_t, defgrad, tsstif, &epszz, &var[1], &var[2], &var[3], &var[4],
                                   &var[5], &var[6], &var[7], &var[8]);
    }
};

}  // namespace

// Worked example: the strains 1..6 arrive as 1,2,3,4,6,5, and the law returns twice that
// (2,4,6,8,12,10). Mapped back, these give 2,4,6,8,10,12. jstep is {ldstep, 2147483647, 1, 0}, and
// time[1] is the largest double.
TEST(Wrapper, UsermatBridgeHandsThreeDimensionalNyeVectors) {
    ErrorRecord rec;
    seen = {};
    Usermat u;
    u.call(&recording_umat);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.ndi, 3);
    EXPECT_EQ(seen.nshr, 3);
    EXPECT_EQ(seen.ntens, 6);
    EXPECT_EQ(seen.nstatv, 2);
    EXPECT_EQ(seen.nprops, 9);
    EXPECT_EQ(seen.noel, 17);
    EXPECT_EQ(seen.kinc, 4);
    EXPECT_EQ(seen.materl, "ABQ_WRAPPER" + std::string(69, ' '));
    EXPECT_EQ(seen.materl_len, 80u);
    EXPECT_EQ(std::vector<int>(seen.jstep, seen.jstep + 4), (std::vector<int>{3, 2147483647, 1, 0}));
    EXPECT_EQ(seen.time[1], std::numeric_limits<double>::max());
    // cyclic (11, 22, 33, 12, 23, 13) in, Nye (11, 22, 33, 12, 13, 23) seen
    EXPECT_EQ(std::vector<double>(seen.stran, seen.stran + 6), (std::vector<double>{1, 2, 3, 4, 6, 5}));
    // The incoming stress is the caller's 99s, reordered like the strain.
    EXPECT_EQ(seen.stress[4], 99.0);
    for (double d : seen.ddsdde) EXPECT_EQ(d, 0.0);  // the bridge's tangent starts at zero
    EXPECT_EQ(seen.sse, 0.0);
    // and back in cyclic order; state variables and energy are the caller's
    EXPECT_EQ(std::vector<double>(u.stress, u.stress + 6), (std::vector<double>{2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(u.ustatev[0], 1.0);
    EXPECT_EQ(u.sedel, 5.0);
    // keycut, sedpl and epseq are outputs that the bridge sets to 0, whatever the law does.
    EXPECT_EQ(u.keycut, 0);
    EXPECT_EQ(u.sedpl, 0.0);
    EXPECT_EQ(u.epseq, 0.0);
    EXPECT_DOUBLE_EQ(u.tsstif[0], 2.0);  // G13 and G23 of the tangent 2 I
    EXPECT_DOUBLE_EQ(u.tsstif[1], 2.0);
    EXPECT_EQ(rec.status(), 0);
}

// With 5 components, the law is still called once, but on zero stress and strain, and none of the
// caller's stress or tangent entries are written.
TEST(Wrapper, UnsupportedComponentCountSeesZerosAndKeepsTheOutputs) {
    ErrorRecord rec;
    seen = {};
    Usermat u;
    u.ncomp = 5;
    u.dsdepl[0] = 8.0;
    u.call(&recording_umat);
    EXPECT_EQ(seen.calls, 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(seen.stress[i], 0.0);
        EXPECT_EQ(seen.stran[i], 0.0);
    }
    for (int i = 0; i < 5; ++i) EXPECT_EQ(u.stress[i], 99.0);
    EXPECT_EQ(u.dsdepl[0], 8.0);
    EXPECT_EQ(u.stress[5], 99.0);
}

// A plane-stress call of the recording law, its tangent as `seen` asks; the
// transverse outputs start at 7.
Usermat plane_stress_call() {
    Usermat u;
    // Three components with two direct ones: the plane-stress (11, 22, 12) layout.
    u.ncomp = 3;
    u.ndirect = 2;
    // The 7s show whether the bridge overwrote the transverse outputs.
    u.tsstif[0] = u.tsstif[1] = u.epszz = 7.0;
    u.call(&recording_umat);
    return u;
}

// The tangent's zero 11 entry makes an inversion in the bridge report status -2 with this text,
// and tsstif is still written from that inversion's result.
TEST(Wrapper, SingularTangentIsRecordedAndUsed) {
    ErrorRecord rec;
    seen = {};
    seen.singular = true;
    const Usermat u = plane_stress_call();
    EXPECT_EQ(rec.status(), -2);
    EXPECT_EQ(rec.text(), "Matrix inverse becomes numerically singular!");
    EXPECT_NE(u.tsstif[0], 0.0);  // from the inversion's result, used all the same
    EXPECT_NE(u.tsstif[0], 7.0);
}

// With no tangent written, ddsdde stays all zero; status 0 shows nothing was inverted, and all
// three transverse outputs come back as 0.
TEST(Wrapper, ZeroTangentHasNoTransverseStiffness) {
    ErrorRecord rec;
    seen = {};
    seen.tangent = false;
    const Usermat u = plane_stress_call();
    EXPECT_EQ(rec.status(), 0);  // nothing inverted
    EXPECT_EQ(u.tsstif[0], 0.0);
    EXPECT_EQ(u.tsstif[1], 0.0);
    EXPECT_EQ(u.epszz, 0.0);
}

// Three points of six components each and one state variable. The law's second call (point 2)
// abandons it. Point 1 gets stress 2 x 1 = 2 and state 10 + 1 = 11. Points 2 and 3 keep the old
// state, point 3 is never called, and the abandon leaves status 0.
TEST(Wrapper, AbandonStopsThePeridigmBlock) {
    ErrorRecord rec;
    seen = {};
    seen.abandon_at = 2;
    const int npoint = 3, ndir = 3, nshr = 3, nstatev = 1, nprops = 1, matid = 0;
    const double t = 0.0;
    double stressnew[18], statenew[3];
    const double stressold[18] = {}, stateold[3] = {10, 20, 30}, props[1] = {};
    double straininc[18] = {};
    // The -1 fill shows which outputs the bridge copied or wrote.
    std::fill_n(stressnew, 18, -1.0);
    std::fill_n(statenew, 3, -1.0);
    straininc[0] = 1.0;  // point 1, component 11
    abq_umat_to_peridigm_upermat_(&recording_umat, stressnew, statenew, stressold, stateold, straininc, props, &t,
                                  &t, &t, &matid, &npoint, &ndir, &nshr, &nstatev, &nprops);
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(stressnew[0], 2.0);   // point 1 done
    EXPECT_EQ(statenew[0], 11.0);
    EXPECT_EQ(statenew[1], 20.0);   // point 2 abandoned at its call: the copy of the old block
    EXPECT_EQ(statenew[2], 30.0);
    EXPECT_EQ(rec.status(), 0);
}

// Plane stress (11, 22, 12) is expanded with zeros for 33, 23 and 13, and only the increment is
// passed as strain. Null state and property pointers go with counts of zero. The law ignores the
// stress it is handed, so the old stress reappears in stressnew only because the bridge adds it: 1
// + 2 x 4 = 9.
TEST(Wrapper, PeridigmBridgeSeesZeroTotalStrainAndFixedValues) {
    seen = {};
    const int npoint = 1, ndir = 2, nshr = 1, nstatev = 0, nprops = 0, matid = 0;
    const double steptime = 0.25, totaltime = 1.25, dt = 0.5;
    double stressnew[3], statenew[1] = {};
    const double stressold[3] = {1, 2, 3}, straininc[3] = {4, 5, 6};
    abq_umat_to_peridigm_upermat_(&recording_umat, stressnew, statenew, stressold, nullptr, straininc, nullptr,
                                  &steptime, &totaltime, &dt, &matid, &npoint, &ndir, &nshr, &nstatev, &nprops);
    // plane stress (11, 22, 12) expanded, the old stress handed over
    EXPECT_EQ(std::vector<double>(seen.stress, seen.stress + 6), (std::vector<double>{1, 2, 0, 3, 0, 0}));
    EXPECT_EQ(std::vector<double>(seen.dstran, seen.dstran + 6), (std::vector<double>{4, 5, 0, 6, 0, 0}));
    for (double e : seen.stran) EXPECT_EQ(e, 0.0);
    // jstep[0] is 1 here, and noel is 1 for the first point of the block.
    EXPECT_EQ(std::vector<int>(seen.jstep, seen.jstep + 4), (std::vector<int>{1, 2147483647, 1, 0}));
    EXPECT_EQ(seen.time[0], 0.25);
    EXPECT_EQ(seen.time[1], 1.25);
    EXPECT_EQ(seen.noel, 1);
    EXPECT_EQ(seen.ntens, 6);
    // the law's stress 2 x increment (tangent 2 I condensed for s33 = 0) added to the old one
    EXPECT_DOUBLE_EQ(stressnew[0], 1.0 + 8.0);
    EXPECT_DOUBLE_EQ(stressnew[1], 2.0 + 10.0);
    EXPECT_DOUBLE_EQ(stressnew[2], 3.0 + 12.0);
}

// Two points of six components with increments from -5e-4 to 6e-4. upermat_lamina_ and the generic
// bridge around umat_lamina_ must agree exactly on stress and state. a[0] differing from
// stressold[0] shows that the law responded.
TEST(Wrapper, UpermatLaminaIsTheBridgeAroundUmatLamina) {
    const int npoint = 2, ndir = 3, nshr = 3, nstatev = 6, nprops = 9, matid = 0;
    const double t = 0.0;
    const double props[9] = {140000, 9000, 8500, 0.3, 0.28, 0.45, 4700, 4500, 3100};
    double stressold[12], stateold[12] = {}, straininc[12], a[12], b[12], sa[12], sb[12];
    for (int i = 0; i < 12; ++i) {
        stressold[i] = 1.0 + i;
        straininc[i] = 1e-4 * (i - 5);
    }
    upermat_lamina_(a, sa, stressold, stateold, straininc, props, &t, &t, &t, &matid, &npoint, &ndir, &nshr,
                    &nstatev, &nprops);
    abq_umat_to_peridigm_upermat_(zk::wrapper::as_routine<&umat_lamina_, zk_umat_routine>, b, sb, stressold,
                                  stateold, straininc, props, &t, &t, &t, &matid, &npoint, &ndir, &nshr, &nstatev,
                                  &nprops);
    EXPECT_EQ(std::vector<double>(a, a + 12), std::vector<double>(b, b + 12));
    EXPECT_EQ(std::vector<double>(sa, sa + 12), std::vector<double>(sb, sb + 12));
    EXPECT_NE(a[0], stressold[0]);
}

// The muesli bridge calls its law with the material id first, followed by the UMAT arguments. The
// name "ABC" (length 3) arrives padded with blanks to 80 characters.
TEST(Wrapper, MuesliBridgeHandsTheNameAsEightyCharacters) {
    seen = {};
    double stress[4] = {}, statev[1] = {}, ddsdde[16] = {}, sse = 0, spd = 0, scd = 0, pnewdt = 1, x = 0;
    double v4[4] = {}, time[2] = {}, one[1] = {}, c3[3] = {}, m9[9] = {}, stran[4] = {1, 2, 3, 4};
    const int ndi = 3, nshr = 1, ntens = 4, nstatv = 1, nprops = 0, i1 = 1, jstep[4] = {2, 0, 0, 0}, matid = 6;
    // A generic lambda, so its parameter pack after `id` takes exactly recording_umat's parameter
    // list.
    auto law = [](int* id, auto... umat_arguments) {
        seen.matid = *id;
        recording_umat(umat_arguments...);
    };
    muesli_to_abq_umat_(law, stress, statev, ddsdde, &sse, &spd, &scd, &x, v4, v4, &x, stran, v4, time, &x, &x, &x,
                        one, one, "ABC", &ndi, &nshr, &ntens, &nstatv, nullptr, &nprops, c3, m9, &pnewdt, &x, m9, m9,
                        &i1, &i1, &i1, &i1, jstep, &i1, &matid, 3);
    EXPECT_EQ(seen.matid, 6);
    EXPECT_EQ(seen.materl, "ABC" + std::string(77, ' '));
    EXPECT_EQ(seen.ntens, 6);
    EXPECT_EQ(seen.jstep[0], 2);
    // axisymmetric (11, 22, 33, 12) is the 3-D (11, 33, 22, 13)
    EXPECT_EQ(std::vector<double>(seen.stran, seen.stran + 6), (std::vector<double>{1, 3, 2, 0, 4, 0}));
    EXPECT_EQ(std::vector<double>(stress, stress + 4), (std::vector<double>{2, 4, 6, 8}));
    EXPECT_EQ(sse, 5.0);
    EXPECT_EQ(statev[0], 1.0);
}
