/*
 * Tests the elastic lamina UMAT, VUMAT and HYPELA entry points and the resin UMAT on counts they
 * cannot serve. Each fixture fills its arrays with sentinels beyond what the counts cover. The
 * tests then check that only the expected part was zeroed and nothing else was written, and read
 * the status and text of the error from an ErrorRecord. The resin tests set the global modelid
 * before each call and reset it to 0 afterwards, so no later test sees it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../mechanics/error_record.hpp"
#include "core/materialdata.hpp"
#include "solver/toplevel.hpp"

namespace {

// A UMAT call of the elastic lamina with caller-chosen counts; arrays sized
// generously, with a sentinel beyond what the counts cover.
struct Umat {
    // The sentinels are 7.0 for stress, -1.0 for statev and 9.0 for ddsdde, with sse starting at
    // 3. props holds the nine lamina constants.
    double stress[12], statev[30], ddsdde[144], sse = 3, spd = 3, scd = 3, x = 0, v12[12] = {};
    double stran[12] = {}, dstran[12] = {}, time[2] = {}, predef[1] = {}, m9[9] = {}, c3[3] = {}, pnewdt = 0.5;
    double props[9] = {140000, 9000, 9000, 0.3, 0.3, 0.45, 4500, 4500, 3100};
    int nprops = 9, one = 1, jstep[4] = {1, 0, 0, 0};
    Umat() {
        std::fill_n(stress, 12, 7.0);
        std::fill_n(statev, 30, -1.0);
        std::fill_n(ddsdde, 144, 9.0);
        std::fill_n(stran, 12, 1e-3);
    }
    // The trailing 3 is the hidden length of "PLY".
    void call(int ndi, int nshr, int ntens, int nstatv) {
        umat_lamina_(stress, statev, ddsdde, &sse, &spd, &scd, &x, v12, v12, &x, stran, dstran, time, &x, &x, &x,
                     predef, predef, "PLY", &ndi, &nshr, &ntens, &nstatv, props, &nprops, c3, m9, &pnewdt, &x, m9, m9,
                     &one, &one, &one, &one, jstep, &one, 3);
    }
};

TEST(Toplevel, UmatUnsupportedCountGivesZerosWithinItsArrays) {
    ErrorRecord rec;
    Umat u;
    // ndi 3 with nshr 5 makes 8 components, for which there is no stiffness matrix.
    u.call(3, 5, 8, 10);
    EXPECT_EQ(rec.text(), "Unsupported dimension in GetNyeStiffnessMatrix");
    // Only the first 8 stresses and the first 8 x 8 = 64 tangent entries are zeroed. Entry 64 and
    // stress[8] keep their sentinels, sse is reset, and pnewdt stays at 0.5.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(u.stress[k], 0.0);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(u.ddsdde[k], 0.0);
    EXPECT_EQ(u.ddsdde[64], 9.0);
    EXPECT_EQ(u.stress[8], 7.0);
    EXPECT_EQ(u.sse, 0.0);
    EXPECT_EQ(u.statev[8], -1.0);  // the copy covers 1..3 and 4..8 only
    EXPECT_EQ(u.pnewdt, 0.5);
}

TEST(Toplevel, UmatRefusesSplitsOutsideTheArrays) {
    struct Case {
        int ndi, nshr, ntens, nstatv;
        std::string text;
    };
    // The splits that are refused: a negative ndi or nshr, ndi + nshr = 6 with ntens 4, and nstatv
    // 6 or 7, which these cases take as too few for the stress.
    for (const Case& c : {Case{-1, 3, 6, 8, "Negative ndi in umat_lamina: -1"},
                          Case{3, -2, 6, 8, "Negative nshr in umat_lamina: -2"},
                          Case{3, 3, 4, 8, "ndi + nshr larger than ntens in umat_lamina: 6"},
                          Case{7, 0, 8, 6, "Too few state variables for the stress in umat_lamina: 6"},
                          Case{1, 5, 6, 7, "Too few state variables for the stress in umat_lamina: 7"}}) {
        ErrorRecord rec;
        Umat u;
        u.call(c.ndi, c.nshr, c.ntens, c.nstatv);
        EXPECT_EQ(rec.status(), -3);
        EXPECT_EQ(rec.text(), c.text);
        // On each refusal the stress up to ntens is zeroed, while statev up to nstatv keeps its
        // sentinel.
        for (int k = 0; k < c.ntens; ++k) EXPECT_EQ(u.stress[k], 0.0);
        for (int k = 0; k < c.nstatv; ++k) EXPECT_EQ(u.statev[k], -1.0);
    }
}

TEST(Toplevel, VumatUnsupportedCountAndHypelaEmpty) {
    ErrorRecord rec;
    const int nblock = 1, ndir = 3, nshr = 2, nstatev = 2, nfield = 1, nprops = 9, zero = 0;
    const double props[9] = {140000, 9000, 9000, 0.3, 0.3, 0.45, 4500, 4500, 3100}, d1[1] = {1.0};
    double strain[5] = {1, 1, 1, 1, 1}, any[20] = {}, snew[5], state[2], enew[1], einel[1];
    std::fill_n(snew, 5, 9.0);
    // ndir 3 plus nshr 2 gives 5 components, which is unsupported. All five new stresses are
    // zeroed and the input strain is left alone.
    vumat_lamina_(&nblock, &ndir, &nshr, &nstatev, &nfield, &nprops, &zero, any, any, any, "M", any, any, props, d1,
                  strain, any, any, any, any, any, any, any, any, any, any, any, any, any, snew, state, enew, einel, 1);
    EXPECT_EQ(rec.text(), "Unsupported dimension in GetNyeStiffnessMatrix");
    for (double v : snew) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(strain[2], 1.0);

    const int ngens = 0;
    int code = 5;
    double d[1] = {4.0}, g[1] = {4.0}, s[1] = {4.0};
    const int* ip = &zero;
    const double* dp = any;
    // With ngens 0, hypela_lamina_ resets the return code to 0 and leaves d and g unchanged.
    hypela_lamina_(d, g, dp, dp, s, dp, dp, &ngens, ip, ip, ip, ip, ip, ip, dp, dp, dp, dp, dp, dp, dp, dp, dp, dp,
                   dp, ip, ip, ip, ip, ip, ip, ip, ip, ip, ip, ip, ip, dp, "", ip, ip, ip, &code, 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(d[0], 4.0);
    EXPECT_EQ(g[0], 4.0);
}


// A UMAT call of the resin routine: six components of sentinel stress and
// state beyond the counts the call gives.
struct Resin {
    // The sentinels are 5.0 for stress, 0.25 for statev and 9.0 for the tangent. props holds two
    // sets of ten values and a 21st.
    double stress[8], statev[32], tangent[64], x = 0, z6[6] = {}, time[2] = {0.5, 0.5}, one1[1] = {}, m9[9] = {};
    double stran[6] = {1e-3, -2e-4, 3e-4, 1e-4, 0, 2e-4}, c3[3] = {}, pnewdt = 1, sse = 2;
    double props[21] = {3000, 0.35, 0, 80, 2.5, 10, 1.3, 1, -0.1, 293, 3000, 0.35, 0, 80, 2.5, 10, 1.3, 1, -0.1, 393, 0.2};
    int nprops = 21, noel = 7, one = 1, jstep[4] = {1, 0, 0, 0};
    Resin() {
        std::fill_n(stress, 8, 5.0);
        std::fill_n(statev, 32, 0.25);
        std::fill_n(tangent, 64, 9.0);
    }
    // The hidden length is taken from name, so tests may pass names of other lengths.
    void call(int ntens, int nstatv, int kinc, const char* name = "RESIN") {
        umat_resin_(stress, statev, tangent, &sse, &x, &x, &x, z6, z6, &x, stran, z6, time, &x, &x, &x, one1, one1,
                    name, &one, &one, &ntens, &nstatv, props, &nprops, c3, m9, &pnewdt, &x, m9, m9, &noel, &one, &one,
                    &one, jstep, &kinc, std::char_traits<char>::length(name));
    }
};

TEST(Toplevel, ResinNeutralResultOutsideItsDataModel) {
    struct Case {
        int ntens, nstatv, kinc, model;
        bool warning;
        std::string text;
    };
    // The warning is padded with 75 spaces and ends in a newline.
    const std::string warning = " WARNING: Too less nstatev allocated for material RESIN" + std::string(75, ' ') + "\n";
    // The warning is printed only for too few state variables and only on kinc 0 or 1; kinc 2
    // prints nothing. A component count of 3 and an unknown modelid print nothing either.
    for (const Case& c : {Case{6, 21, 1, 1, true, "Too few state variables for umat_resin: nstatv = 21"},
                          Case{6, 21, 0, 1, true, "Too few state variables for umat_resin: nstatv = 21"},
                          Case{6, 21, 2, 1, false, "Too few state variables for umat_resin: nstatv = 21"},
                          Case{4, 3, 1, 1, true, "Too few state variables for umat_resin: nstatv = 3"},
                          Case{3, 22, 1, 1, false, "Unsupported component count in umat_resin: nstresscomp = 3"},
                          Case{6, 22, 1, 8, false, "Unknown resin model in umat_resin: modelid = 8"},
                          Case{6, 22, 1, -1, false, "Unknown resin model in umat_resin: modelid = -1"}}) {
        ErrorRecord rec;
        // modelid is global state and is reset right after the call, before any assert can stop
        // the test.
        zk::materialdata::modelid = c.model;
        Resin r;
        testing::internal::CaptureStdout();
        r.call(c.ntens, c.nstatv, c.kinc);
        const std::string out = testing::internal::GetCapturedStdout();
        zk::materialdata::modelid = 0;
        EXPECT_EQ(out, c.warning ? warning : "");
        EXPECT_EQ(rec.status(), -3);
        EXPECT_EQ(rec.text(), c.text);
        // In every case stress, statev, sse and pnewdt keep their sentinels, and only the first
        // ntens squared tangent entries are zeroed.
        for (double v : r.stress) EXPECT_EQ(v, 5.0);
        for (double v : r.statev) EXPECT_EQ(v, 0.25);
        for (int k = 0; k < 64; ++k) EXPECT_EQ(r.tangent[k], k < c.ntens * c.ntens ? 0.0 : 9.0);
        EXPECT_EQ(r.sse, 2.0);
        EXPECT_EQ(r.pnewdt, 1.0);
    }
}

TEST(Toplevel, ResinPlaneStrainKeepsToItsFourComponents) {
    ErrorRecord rec;
    zk::materialdata::modelid = 1;
    Resin r;
    // The 22 state slots start at zero, and slots 22 to 31 keep their 0.25 sentinel.
    std::fill_n(r.statev, 22, 0.0);
    r.call(4, 22, 1);
    zk::materialdata::modelid = 0;
    EXPECT_EQ(rec.status(), 0) << rec.text();
    // Plane strain writes just 4 stresses and a 4 x 4 = 16 tangent. stress[4] and tangent entries
    // 16 onward stay untouched, and the first tangent entry comes out positive.
    for (int k = 0; k < 4; ++k) EXPECT_NE(r.stress[k], 5.0);
    EXPECT_EQ(r.stress[4], 5.0);
    for (int k = 16; k < 64; ++k) EXPECT_EQ(r.tangent[k], 9.0);
    EXPECT_GT(r.tangent[0], 0.0);
    for (int k = 22; k < 32; ++k) EXPECT_EQ(r.statev[k], 0.25);
}

}  // namespace
