#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "../mechanics/error_record.hpp"
#include "solver/toplevel.hpp"

namespace {

// A UMAT call of the elastic lamina with caller-chosen counts; arrays sized
// generously, with a sentinel beyond what the counts cover.
struct Umat {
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
    void call(int ndi, int nshr, int ntens, int nstatv) {
        umat_lamina_(stress, statev, ddsdde, &sse, &spd, &scd, &x, v12, v12, &x, stran, dstran, time, &x, &x, &x,
                     predef, predef, "PLY", &ndi, &nshr, &ntens, &nstatv, props, &nprops, c3, m9, &pnewdt, &x, m9, m9,
                     &one, &one, &one, &one, jstep, &one, 3);
    }
};

TEST(Toplevel, UmatUnsupportedCountGivesZerosWithinItsArrays) {
    ErrorRecord rec;
    Umat u;
    u.call(3, 5, 8, 10);
    EXPECT_EQ(rec.text(), "Unsupported dimension in GetNyeStiffnessMatrix");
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
        for (int k = 0; k < c.ntens; ++k) EXPECT_EQ(u.stress[k], 0.0);
        for (int k = 0; k < c.nstatv; ++k) EXPECT_EQ(u.statev[k], -1.0);
    }
}

// The point update into a tangent that is a block of a larger matrix equals
// the one into a tangent of its own, with and without the ply discount; the
// stiffness is nye_stiffness's (degraded entry by entry), the stress its
// product with the strain.
TEST(Toplevel, LaminaPointOnABlockOfALargerTangent) {
    const double props[9] = {140000, 9000, 8500, 0.3, 0.28, 0.45, 4700, 4500, 3100};
    zk::lamina::Props9 p{};
    zk::lamina::get_nye_properties(p, zk::CVec(props, 9));
    zk::degradation::Flags dds{};
    dds[0] = dds[4] = dds[7] = 1.0;
    const zk::degradation::Factors f = zk::degradation::falcom(dds, 0.5, 5, true);
    for (const int n : {3, 4, 6})
        for (const zk::degradation::Factors* discount : {static_cast<const zk::degradation::Factors*>(nullptr), &f}) {
            double stran[6] = {1e-3, -2e-4, 3e-4, 5e-4, -1e-4, 2e-4}, dstran[6] = {1e-5, 2e-5, 0, -3e-5, 0, 4e-5};
            double s1[6], s2[6], own[36], big[64], sse1 = 0, sse2 = 0;
            std::fill_n(big, 64, 5.0);
            const zk::Mat block(big, n, n, 8);
            ASSERT_TRUE(zk::toplevel::lamina_point(zk::Vec(s1, n), zk::Mat(own, n, n), sse1, zk::CVec(stran, n),
                                                   zk::CVec(dstran, n), p, discount));
            ASSERT_TRUE(zk::toplevel::lamina_point(zk::Vec(s2, n), block, sse2, zk::CVec(stran, n),
                                                   zk::CVec(dstran, n), p, discount));
            double c[36];
            zk::lamina::nye_stiffness(zk::Mat(c, n, n), p, n);
            if (discount) zk::degradation::degrade_stiffness(zk::Mat(c, n, n), *discount, n);
            double energy = 0;
            for (int i = 0; i < n; ++i) {
                double s = 0;
                for (int j = 0; j < n; ++j) {
                    EXPECT_EQ(own[i + n * j], c[i + n * j]);
                    EXPECT_EQ(block(i, j), c[i + n * j]);
                    s += c[i + n * j] * (stran[j] + dstran[j]);
                }
                EXPECT_NEAR(s1[i], s, 1e-12 * std::abs(s) + 1e-12);
                EXPECT_EQ(s2[i], s1[i]);
                energy += s * (stran[i] + dstran[i]);
            }
            EXPECT_NEAR(sse1, 0.5 * energy, 1e-12 * std::abs(energy));
            EXPECT_EQ(sse2, sse1);
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i)
                    if (i >= n || j >= n) EXPECT_EQ(big[i + 8 * j], 5.0);
        }
}

TEST(Toplevel, VumatUnsupportedCountAndHypelaEmpty) {
    ErrorRecord rec;
    const int nblock = 1, ndir = 3, nshr = 2, nstatev = 2, nfield = 1, nprops = 9, zero = 0;
    const double props[9] = {140000, 9000, 9000, 0.3, 0.3, 0.45, 4500, 4500, 3100}, d1[1] = {1.0};
    double strain[5] = {1, 1, 1, 1, 1}, any[20] = {}, snew[5], state[2], enew[1], einel[1];
    std::fill_n(snew, 5, 9.0);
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
    hypela_lamina_(d, g, dp, dp, s, dp, dp, &ngens, ip, ip, ip, ip, ip, ip, dp, dp, dp, dp, dp, dp, dp, dp, dp, dp,
                   dp, ip, ip, ip, ip, ip, ip, ip, ip, ip, ip, ip, ip, dp, "", ip, ip, ip, &code, 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(d[0], 4.0);
    EXPECT_EQ(g[0], 4.0);
}

}  // namespace
