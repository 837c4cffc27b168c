/*
 * Calls the library's solver entry points through their C-linkage argument lists: the material
 * points, the explicit blocks, the elements, the small hooks and the resin and woven-ply fatigue
 * materials. Each test fills fixed arrays with sentinel values beyond what the counts cover and
 * makes one call with chosen counts. It then checks the shared error record, read through an
 * ErrorRecord created beforehand, for status -3 and its text. It also checks that outputs inside
 * the counts are zeroed or carried over while the sentinels stay. Some tests also set or reset
 * library-wide state (hail cut-off, materialdata::modelid, jobdata::stepid, the error record) and
 * restore it before they end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "core/jobdata.hpp"
#include "core/materialdata.hpp"
#include "solver/points/toplevel.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace {

// A UMAT call of the elastic lamina with caller-chosen counts; arrays sized
// generously, with a sentinel beyond what the counts cover.
struct Umat {
    // Twelve stress and 144 tangent slots leave room for counts up to 12. The fills (7.0, -1.0,
    // 9.0) mark whatever the call must not reach.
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
    // The counts go in by address as the solver passes them; the final 3 is the length of "PLY".
    void call(int ndi, int nshr, int ntens, int nstatv) {
        umat_lamina_(stress, statev, ddsdde, &sse, &spd, &scd, &x, v12, v12, &x, stran, dstran, time, &x, &x, &x,
                     predef, predef, "PLY", &ndi, &nshr, &ntens, &nstatv, props, &nprops, c3, m9, &pnewdt, &x, m9, m9,
                     &one, &one, &one, &one, jstep, &one, 3);
    }
};

// A 3 + 5 split gives eight components, which the stiffness routine does not support. The point
// still zeroes stress[0..7] and the 8×8 tangent, and sse, but nothing past them. pnewdt stays at
// its 0.5.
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

// Each case is refused before any array is read with the bad counts.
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
        // Only the first ntens stress entries are zeroed; the state variables keep their -1.0.
        for (int k = 0; k < c.ntens; ++k) EXPECT_EQ(u.stress[k], 0.0);
        for (int k = 0; k < c.nstatv; ++k) EXPECT_EQ(u.statev[k], -1.0);
    }
}

// The point update into a tangent that is a block of a larger matrix equals
// the one into a tangent of its own, with and without the ply discount; the
// stiffness is nye_stiffness's (degraded entry by entry), the stress its
// product with the strain.
TEST(Toplevel, LaminaPointOnABlockOfALargerTangent) {
    // Elastic constants of a transversely loaded ply, turned into the property set p below.
    const double props[9] = {140000, 9000, 8500, 0.3, 0.28, 0.45, 4700, 4500, 3100};
    zk::Props9 p{};
    zk::lamina::get_nye_properties(p, zk::CVec(props, 9));
    zk::degradation::Flags dds{};
    // Three of the flags are set; falcom then gives the discount factors used in the second pass
    // of each n.
    dds[0] = dds[4] = dds[7] = 1.0;
    const zk::degradation::Factors f = zk::degradation::falcom(dds, 0.5, 5, true);
    // Each n is run twice: once with no discount (nullptr) and once with f.
    for (const int n : {3, 4, 6})
        for (const zk::degradation::Factors* discount : {static_cast<const zk::degradation::Factors*>(nullptr), &f}) {
            double stran[6] = {1e-3, -2e-4, 3e-4, 5e-4, -1e-4, 2e-4}, dstran[6] = {1e-5, 2e-5, 0, -3e-5, 0, 4e-5};
            double s1[6], s2[6], own[36], big[64], sse1 = 0, sse2 = 0;
            std::fill_n(big, 64, 5.0);
            // An n×n view into the 8×8 array big, with a leading dimension of 8, so that entry (i,
            // j) is big[i + 8*j].
            const zk::Mat block(big, n, n, 8);
            ASSERT_TRUE(zk::toplevel::lamina_point(zk::Vec(s1, n), zk::Mat(own, n, n), sse1, zk::CVec(stran, n),
                                                   zk::CVec(dstran, n), p, discount));
            // The same update, written through the strided view instead of a tight n×n tangent.
            ASSERT_TRUE(zk::toplevel::lamina_point(zk::Vec(s2, n), block, sse2, zk::CVec(stran, n),
                                                   zk::CVec(dstran, n), p, discount));
            double c[36];
            // Reference tangent built directly, then degraded entry by entry when a discount
            // applies.
            zk::lamina::nye_stiffness(zk::Mat(c, n, n), p, n);
            if (discount) zk::degradation::degrade_stiffness(zk::Mat(c, n, n), *discount, n);
            double energy = 0;
            for (int i = 0; i < n; ++i) {
                double s = 0;
                for (int j = 0; j < n; ++j) {
                    // Both tangents are compared exactly, column-major; the block view addresses
                    // the same element through its stride.
                    EXPECT_EQ(own[i + n * j], c[i + n * j]);
                    EXPECT_EQ(block(i, j), c[i + n * j]);
                    // The stress is taken on the total strain stran + dstran, not on the increment
                    // alone.
                    s += c[i + n * j] * (stran[j] + dstran[j]);
                }
                EXPECT_NEAR(s1[i], s, 1e-12 * std::abs(s) + 1e-12);
                EXPECT_EQ(s2[i], s1[i]);
                energy += s * (stran[i] + dstran[i]);
            }
            // The stored energy is half of σ·(ε + Δε).
            EXPECT_NEAR(sse1, 0.5 * energy, 1e-12 * std::abs(energy));
            EXPECT_EQ(sse2, sse1);
            // Every entry of big outside the leading n×n block must keep its 5.0, so the update
            // writes only through the view.
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i)
                    if (i >= n || j >= n) {
                        EXPECT_EQ(big[i + 8 * j], 5.0);
                    }
        }
}

TEST(Toplevel, VumatUnsupportedCountAndHypelaEmpty) {
    ErrorRecord rec;
    // A 3 + 2 split gives five components, which the stiffness routine does not support for an
    // explicit block.
    const int nblock = 1, ndir = 3, nshr = 2, nstatev = 2, nfield = 1, nprops = 9, zero = 0;
    const double props[9] = {140000, 9000, 9000, 0.3, 0.3, 0.45, 4500, 4500, 3100}, d1[1] = {1.0};
    double strain[5] = {1, 1, 1, 1, 1}, any[20] = {}, snew[5], state[2], enew[1], einel[1];
    std::fill_n(snew, 5, 9.0);
    vumat_lamina_(&nblock, &ndir, &nshr, &nstatev, &nfield, &nprops, &zero, any, any, any, "M", any, any, props, d1,
                  strain, any, any, any, any, any, any, any, any, any, any, any, any, any, snew, state, enew, einel, 1);
    EXPECT_EQ(rec.text(), "Unsupported dimension in GetNyeStiffnessMatrix");
    // The five stress entries of the single point are zeroed; strain, an input, is left as given.
    for (double v : snew) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(strain[2], 1.0);

    // With no generalised strains the hypela entry returns code 0 and leaves d and g as they were.
    const int ngens = 0;
    int code = 5;
    double d[1] = {4.0}, g[1] = {4.0}, s[1] = {4.0};
    // One zero int and one zeroed double array stand in for every argument the empty call does not
    // use.
    const int* ip = &zero;
    const double* dp = any;
    hypela_lamina_(d, g, dp, dp, s, dp, dp, &ngens, ip, ip, ip, ip, ip, ip, dp, dp, dp, dp, dp, dp, dp, dp, dp, dp,
                   dp, ip, ip, ip, ip, ip, ip, ip, ip, ip, ip, ip, ip, dp, "", ip, ip, ip, &code, 0);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(d[0], 4.0);
    EXPECT_EQ(g[0], 4.0);
}


// ---- fibre, plasticity, hyperelastic, porosity and endochronic points ----------

using UmatEntry = decltype(&umat_lamina_);

// A UMAT point for the other members: arrays sized generously with a
// sentinel beyond the counts.
struct Point {
    // statev has 60 slots, so every state count used below has sentinels behind it; props start at
    // zero and each test fills what it needs.
    double stress[12], statev[60], ddsdde[144], sse = 3, spd = 3, scd = 3, x = 0, v12[12] = {};
    double stran[12] = {}, dstran[12] = {}, time[2] = {}, predef[1] = {}, m9[9] = {}, c3[3] = {}, pnewdt = 0.5;
    double props[30] = {};
    // kinc is a field so that a test can change the increment number seen by the entry.
    int one = 1, kinc = 1, jstep[4] = {1, 0, 0, 0};
    Point() {
        std::fill_n(stress, 12, 7.0);
        std::fill_n(statev, 60, -1.0);
        std::fill_n(ddsdde, 144, 9.0);
    }
    // Generic UMAT call for any entry with the lamina signature, passing kinc where the lamina
    // test passes a fixed one.
    void call(UmatEntry f, int ndi, int nshr, int ntens, int nstatv, int nprops) {
        f(stress, statev, ddsdde, &sse, &spd, &scd, &x, v12, v12, &x, stran, dstran, time, &x, &x, &x, predef,
          predef, "PLY", &ndi, &nshr, &ntens, &nstatv, props, &nprops, c3, m9, &pnewdt, &x, m9, m9, &one, &one,
          &one, &one, jstep, &kinc, 3);
    }
    // The porosity entry takes no jstep argument and always uses ndi = 3, so nshr follows from
    // ntens.
    void porosity(int ntens, int nstatv, int nprops) {
        int ndi = 3, nshr = ntens - 3;
        umat_porosity_(stress, statev, ddsdde, &sse, &spd, &scd, &x, v12, v12, &x, stran, dstran, time, &x, &x, &x,
                       predef, predef, "PLY", &ndi, &nshr, &ntens, &nstatv, props, &nprops, c3, m9, &pnewdt, &x, m9,
                       m9, &one, &one, &one, &one, &kinc, 3);
    }
    // Checks only the first ntens*ntens tangent entries, which are the ones the counts cover.
    bool tangent_zero(int ntens) const {
        return std::all_of(ddsdde, ddsdde + ntens * ntens, [](double v) { return v == 0.0; });
    }
};

// Shared constants for the fibre, usermat and compliance checks: three moduli, three Poisson
// ratios and three shear moduli.
constexpr double ply[9] = {140000, 9000, 8500, 0.3, 0.28, 0.45, 4700, 4500, 3100};

// With 11 state variables the fibre point is refused for every increment. The warning line is
// printed only on increment 1.
TEST(Toplevel, FiberWarnsOfTooFewStateVariablesAndRefusesThem) {
    for (int kinc : {1, 2}) {
        ErrorRecord rec;
        Point p;
        std::copy_n(ply, 9, p.props);
        p.kinc = kinc;
        testing::internal::CaptureStdout();
        p.call(umat_fiber_, 3, 3, 6, 11, 9);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, kinc == 1 ? " ****WARNING: To less nstatev allocated for material PLY\n" : "");
        EXPECT_EQ(rec.status(), -3);
        EXPECT_EQ(rec.text(), "Too few state variables in umat_fiber: nstatv = 11");
        EXPECT_TRUE(p.tangent_zero(6));
        for (int k = 0; k < 6; ++k) EXPECT_EQ(p.stress[k], 0.0);
        // The state is not touched, either inside the eleven variables or past them.
        EXPECT_EQ(p.statev[2], -1.0);
        EXPECT_EQ(p.statev[11], -1.0);  // beyond the 11 state variables
    }
}

TEST(Toplevel, FiberRefusesTooFewProperties) {
    ErrorRecord rec;
    Point p;
    // Nine properties are needed; with eight the call is refused before statev is written.
    p.call(umat_fiber_, 3, 3, 6, 12, 8);
    EXPECT_EQ(rec.text(), "Too few properties in umat_fiber: nprops = 8");
    EXPECT_EQ(p.statev[11], -1.0);
}

TEST(Toplevel, FiberPropertiesAtTemperature) {
    // Two sets of 12 properties. Entries 0..10 and 12..22 carry values; entries 11 and 23 carry
    // each set's temperature, filled in by at().
    double props[24];
    for (int i = 0; i < 11; ++i) {
        props[i] = i + 1.0;
        props[12 + i] = 10.0 * (i + 1);
    }
    // Sets the two temperatures and returns property 5 (index 4), which is 5 in the first set and
    // 50 in the second.
    auto at = [&](double ta, double tb, double t) {
        props[11] = ta;
        props[23] = tb;
        return zk::toplevel::fiber_properties(zk::CVec(props, 24), t)[4];  // entry 5: 5 and 50
    };
    // Halfway between 400 (value 5) and 300 (value 50), at 350, the interpolation gives 5 + 45 ×
    // 0.5 = 27.5.
    EXPECT_EQ(at(400, 300, 350), 27.5);
    EXPECT_EQ(at(300, 400, 300), 5.0);
    // Above both temperatures the value is clamped to that of the hotter set.
    EXPECT_EQ(at(300, 400, 500), 50.0);
    EXPECT_EQ(at(300, 300, 300), 50.0);  // equal: the set given second at or below
    EXPECT_EQ(at(300, 300, 301), 5.0);
    EXPECT_EQ(at(300, 400, std::nan("")), 5.0);  // no number: the lower set
    EXPECT_EQ(zk::toplevel::fiber_properties(zk::CVec(props, 10), 0.0)[10], 0.0);  // only what is given
}

// umat_hail with E 200000, nu 0.3, plasticity on, a flat table at 250.
Point hail_point() {
    Point p;
    const double props[5] = {200000, 0.3, 1.0, 250.0, 0.0};
    std::copy_n(props, 5, p.props);
    std::fill_n(p.stress, 6, 0.0);
    std::fill_n(p.statev, 13, 0.0);
    return p;
}

// The cut-off is library-wide state. Once triggered by one point, it changes the result of every
// later call, on any point, until reset_hail_cutoff.
TEST(Toplevel, HailCutoffSwitchesEveryLaterCallUntilAJobStart) {
    ErrorRecord rec;
    zk::toplevel::reset_hail_cutoff();
    Point p = hail_point();
    // Each normal strain of 300 × 0.4 / 200000 = 6e-4 times E/(1−2ν) = 500000 gives 300, which is
    // above the 250 of the table.
    for (int k = 0; k < 3; ++k) p.dstran[k] = 300.0 * (1 - 2 * 0.3) / 200000;  // mean stress 300
    p.call(umat_hail_, 3, 3, 6, 13, 5);
    EXPECT_TRUE(zk::toplevel::hail_cutoff_active());
    // With the cut-off active, each normal stress is set to 250 and each shear to 0.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(p.stress[k], k < 3 ? 250.0 : 0.0);
    Point q = hail_point();  // another point, no strain: cut off all the same
    // Plane split 2 + 1: three components and seven state variables.
    q.call(umat_hail_, 2, 1, 3, 7, 5);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(q.stress[k], 250.0);  // 11, 22 and the 12 shear
    EXPECT_EQ(q.stress[3], 0.0);
    zk::toplevel::reset_hail_cutoff();  // what the job start does
    Point r = hail_point();
    r.call(umat_hail_, 3, 3, 6, 13, 5);
    // After the reset, a point with no strain gives zero stress again.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(r.stress[k], 0.0);
    EXPECT_FALSE(zk::toplevel::hail_cutoff_active());
    EXPECT_EQ(rec.status(), 0);
}

TEST(Toplevel, HailRefusesCountsOutsideItsArrays) {
    struct Case {
        int ndi, ntens, nstatv, nprops;
        std::string text;
    };
    // nshr is taken as ntens − max(ndi, 0), so only ndi, nstatv or nprops is out of range in each
    // case.
    for (const Case& c : {Case{-1, 6, 13, 5, "ndi outside 0 .. ntens in umat_hail: ndi = -1"},
                          Case{7, 6, 13, 5, "ndi outside 0 .. ntens in umat_hail: ndi = 7"},
                          Case{3, 6, 12, 5, "Too few state variables in umat_hail: nstatv = 12"},
                          Case{3, 6, 13, 1, "Too few properties in umat_hail: nprops = 1"}}) {
        ErrorRecord rec;
        zk::toplevel::reset_hail_cutoff();
        Point p = hail_point();
        p.dstran[0] = 1.0;
        p.call(umat_hail_, c.ndi, c.ntens - std::max(c.ndi, 0), c.ntens, c.nstatv, c.nprops);
        EXPECT_EQ(rec.status(), -3);
        EXPECT_EQ(rec.text(), c.text);
        EXPECT_TRUE(p.tangent_zero(6));
        for (int k = 0; k < 6; ++k) EXPECT_EQ(p.stress[k], 0.0);
        // The thirteen state variables stay at the zeros hail_point set, and spd keeps its 3.
        for (int k = 0; k < 13; ++k) EXPECT_EQ(p.statev[k], 0.0);
        EXPECT_EQ(p.spd, 3.0);
    }
}

TEST(Toplevel, HailWithoutHardeningRowStaysElastic) {
    // With three or four properties there is no hardening row. The call records that and still
    // returns the elastic answer.
    for (int nprops : {3, 4}) {
        ErrorRecord rec;
        zk::toplevel::reset_hail_cutoff();
        Point p = hail_point();
        p.props[3] = 1.0;  // a cut-off below the mean stress does not act either
        p.dstran[0] = 0.1;
        p.call(umat_hail_, 3, 3, 6, 13, nprops);
        EXPECT_EQ(rec.text(), "No hardening table in umat_hail: nprops = " + std::to_string(nprops));
        // The uniaxial strain 0.1 gives σ11 = 0.1 × E(1−ν)/((1+ν)(1−2ν)) = 20000 × 0.7 / 0.52 ≈
        // 26923.08.
        EXPECT_DOUBLE_EQ(p.stress[0], 0.1 * 200000 * 0.7 / (1.3 * 0.4));
        // The first state variable holds the strain 0.1; statev[12] stays 0.
        EXPECT_EQ(p.statev[0], 0.1);
        EXPECT_EQ(p.statev[12], 0.0);
        EXPECT_FALSE(zk::toplevel::hail_cutoff_active());
    }
}

TEST(Toplevel, HyperPorosityKrauseRefuseCountsOutsideTheirArrays) {
    struct Case {
        UmatEntry f;
        int ndi, nshr, ntens, nstatv, nprops;
        std::string text;
    };
    // Hyper cases: a short state, one property, 20 or 0 properties, and a split of 7 larger than
    // ntens 6. Krause cases: a four-component point, and one state variable or property short.
    for (const Case& c : {Case{umat_hyper_, 3, 3, 6, 5, 9, "Too few state variables for the stress in umat_hyper: nstatv = 5"},
                          Case{umat_hyper_, 3, 3, 6, 22, 1, "No elastic table for umat_hyper: nprops = 1"},
                          Case{umat_hyper_, 3, 3, 6, 6, 20, "Unsupported number of properties in umat_hyper: nprops = 20"},
                          Case{umat_hyper_, 3, 3, 6, 6, 0, "Unsupported number of properties in umat_hyper: nprops = 0"},
                          Case{umat_hyper_, 3, 4, 6, 8, 9, "ndi + nshr larger than ntens in umat_hyper: 7"},
                          Case{umat_krause_, 3, 1, 4, 42, 11, "Unsupported ntens in umat_krause: ntens = 4"},
                          Case{umat_krause_, 3, 3, 6, 41, 11, "Too few state variables in umat_krause: nstatv = 41"},
                          Case{umat_krause_, 3, 3, 6, 42, 10, "Too few properties in umat_krause: nprops = 10"}}) {
        ErrorRecord rec;
        Point p;
        // Every property is 1.0, so no refusal depends on a zero property.
        std::fill_n(p.props, 30, 1.0);
        p.call(c.f, c.ndi, c.nshr, c.ntens, c.nstatv, c.nprops);
        EXPECT_EQ(rec.status(), -3);
        EXPECT_EQ(rec.text(), c.text);
        EXPECT_TRUE(p.tangent_zero(c.ntens));
        for (int k = 0; k < c.ntens; ++k) EXPECT_EQ(p.stress[k], 0.0);
        // Only the first ntens stress entries are zeroed; the entry right after them keeps its 7.
        EXPECT_EQ(p.stress[c.ntens], 7.0);
        for (int k = 0; k < 60; ++k) EXPECT_EQ(p.statev[k], -1.0);
    }
    ErrorRecord rec;
    Point p;
    std::copy_n(ply, 9, p.props);
    p.dstran[0] = 1.0;
    // With no state variables the porosity point is refused. Unlike the cases above, it leaves
    // stress[0] at 7 while it still zeroes the tangent.
    p.porosity(6, 0, 9);
    EXPECT_EQ(rec.text(), "Too few state variables in umat_porosity: nstatv = 0");
    EXPECT_EQ(p.stress[0], 7.0);
    EXPECT_TRUE(p.tangent_zero(6));
}

// usermat_fiber with caller-chosen counts.
struct Usermat {
    // The initial stresses 10..60 and the -1 tangent-shear pair show which outputs the call
    // writes. keycut, sedel, sedpl, epseq and epszz start at 5 to show their reset.
    double stress[6] = {10, 20, 30, 40, 50, 60}, ustatev[1] = {}, dsdepl[36], sedel = 5, sedpl = 5, epseq = 5;
    double strain[6] = {1, 1, 1, 1, 1, 1}, dstrain[6] = {}, epspl[6] = {}, c3[3] = {}, var = 0, m9[9] = {};
    double tsstif[2] = {-1, -1}, epszz = 5, t = 0;
    double prop[9];
    int keycut = 5, i1 = 1, nstatev = 1;
    Usermat() {
        std::copy_n(ply, 9, prop);
        std::fill_n(dsdepl, 36, 9.0);
    }
    // Eight fibre properties are one short, as the default of nine shows.
    void call(int ndirect, int nshear, int ncomp, int nprop = 9) {
        usermat_fiber_(&i1, &i1, &i1, &i1, &i1, &i1, &i1, &keycut, &ndirect, &nshear, &ncomp, &nstatev, &nprop, &t,
                       &t, &t, &t, stress, ustatev, dsdepl, &sedel, &sedpl, &epseq, strain, dstrain, epspl, prop, c3,
                       &var, m9, m9, tsstif, &epszz, &var, &var, &var, &var, &var, &var, &var, &var);
    }
};

// The compliance of the ply in the order of `slots` (tensor components
// 0 11, 1 22, 2 33, 3 12, 4 13, 5 23).
void compliance(double* s, const int* slots, int n) {
    // Orthotropic compliance in the tensor order 11, 22, 33, 12, 13, 23: E1, E2, E3, ν12, ν13,
    // ν23, then the three shear moduli.
    const double e1 = ply[0], e2 = ply[1], e3 = ply[2], nu12 = ply[3], nu13 = ply[4], nu23 = ply[5];
    const double full[6][6] = {{1 / e1, -nu12 / e1, -nu13 / e1, 0, 0, 0},
                               {-nu12 / e1, 1 / e2, -nu23 / e2, 0, 0, 0},
                               {-nu13 / e1, -nu23 / e2, 1 / e3, 0, 0, 0},
                               {0, 0, 0, 1 / ply[6], 0, 0},
                               {0, 0, 0, 0, 1 / ply[7], 0},
                               {0, 0, 0, 0, 0, 1 / ply[8]}};
    // Column-major n×n matrix, with entry (i, j) taken from full[slots[i]][slots[j]], so s is the
    // compliance in the order the caller uses.
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) s[i + n * j] = full[slots[i]][slots[j]];
}

TEST(Toplevel, UsermatFiberTangentIsTheInverseComplianceInItsOrder) {
    // cyclic puts 23 before 13 (order 11, 22, 33, 12, 23, 13); plane keeps 11, 22 and 12.
    const int cyclic[6] = {0, 1, 2, 3, 5, 4}, plane[3] = {0, 1, 3};
    for (int ncomp : {6, 3}) {
        ErrorRecord rec;
        Usermat u;
        const double de[6] = {1e-3, -2e-4, 3e-4, 5e-4, -1e-4, 2e-4};
        std::copy_n(de, ncomp, u.dstrain);
        double s0[6];
        std::copy_n(u.stress, 6, s0);
        // ncomp 6 is a 3 + 3 split and ncomp 3 a 2 + 1 plane split.
        u.call(ncomp == 6 ? 3 : 2, ncomp == 6 ? 3 : 1, ncomp);
        double s[36];
        compliance(s, ncomp == 6 ? cyclic : plane, ncomp);
        for (int i = 0; i < ncomp; ++i)
            for (int j = 0; j < ncomp; ++j) {
                double dij = 0;
                // The tangent times the compliance in the same order must give the identity to
                // within 1e-12.
                for (int k = 0; k < ncomp; ++k) dij += u.dsdepl[i + ncomp * k] * s[k + ncomp * j];
                EXPECT_NEAR(dij, i == j ? 1.0 : 0.0, 1e-12);
            }
        double work = 0;
        for (int i = 0; i < ncomp; ++i) {
            double ds = 0;
            for (int k = 0; k < ncomp; ++k) ds += u.dsdepl[i + ncomp * k] * de[k];
            // The new stress is the old one plus the tangent times the increment.
            EXPECT_NEAR(u.stress[i], s0[i] + ds, 1e-9);
            // Trapezoidal work, (σ_old + σ_new)·Δε; its half must equal sedel.
            work += (u.stress[i] + s0[i]) * de[i];
        }
        EXPECT_NEAR(u.sedel, 0.5 * work, 1e-12);
        EXPECT_EQ(u.keycut, 0);
        EXPECT_EQ(u.sedpl, 0.0);
        EXPECT_EQ(u.epseq, 0.0);
        // tsstif[0] is the 13 shear modulus, ply[7]. The plane case also gives the 23 modulus and
        // the out-of-plane strain −ν13/E1·σ11 − ν23/E2·σ22.
        EXPECT_EQ(u.tsstif[0], ply[7]);
        if (ncomp == 6) {
            EXPECT_EQ(u.epszz, 0.0);
            EXPECT_EQ(u.tsstif[1], -1.0);
        } else {
            EXPECT_DOUBLE_EQ(u.epszz, -ply[4] / ply[0] * u.stress[0] - ply[5] / ply[1] * u.stress[1]);
            EXPECT_EQ(u.tsstif[1], ply[8]);
        }
        EXPECT_EQ(rec.status(), 0);
    }
}

TEST(Toplevel, UsermatFiberZeroIncrementAndUnsupportedInput) {
    Usermat u;
    // A zero strain increment leaves the stress exactly as it was and the elastic energy at 0.
    u.call(3, 3, 6);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(u.stress[k], 10.0 * (k + 1));
    EXPECT_EQ(u.sedel, 0.0);
    // Seven properties fail in the property routine, and five components fail in the stiffness
    // routine.
    for (auto [ncomp, nprop, text] : {std::tuple{6, 7, "Unsupported input in GetNyeProperties"},
                                      std::tuple{5, 9, "Unsupported dimension in GetNyeStiffnessMatrix"}}) {
        ErrorRecord rec;
        Usermat v;
        v.dstrain[0] = 1.0;
        v.call(3, ncomp - 3, ncomp, nprop);
        EXPECT_EQ(rec.text(), text);
        // The refused call keeps the old stress; only the ncomp × ncomp tangent and sedel are
        // zeroed.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(v.stress[k], 10.0 * (k + 1));
        for (int k = 0; k < ncomp * ncomp; ++k) EXPECT_EQ(v.dsdepl[k], 0.0);
        EXPECT_EQ(v.sedel, 0.0);
        // G13 once the constants are known, as for any count; no G23 beyond four components
        EXPECT_EQ(v.tsstif[0], nprop == 9 ? ply[7] : -1.0);
        EXPECT_EQ(v.tsstif[1], -1.0);
    }
}

// ---- the small solver hooks

// A VUCHARLENGTH call on a block of two elements of the given node and
// coordinate counts (nodes of the unit cube where they exist).
struct CharLength {
    // tdirect holds a 3×3 direction matrix for each of the two elements; charlength gets its size
    // in the constructor.
    std::vector<double> coordnode, tdirect = std::vector<double>(18, 0.0), charlength;
    int nblock = 2, nnode, ndim, ncomp, jeltype[3] = {0, 0, 0}, zero = 0;
    double x = 0;
    CharLength(int type, int nn, int nd, int nc) : nnode(nn), ndim(nd), ncomp(nc) {
        jeltype[0] = type;
        static constexpr double cube[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                              {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        // Coordinates are stored with the element index fastest, then the node, then the
        // coordinate: entry k + nblock*(j + nnode*r). Nodes past the eighth, or coordinates past
        // the third, stay 0.
        coordnode.assign(static_cast<std::size_t>(nblock * nnode * ndim), 0.0);
        for (int k = 0; k < nblock; ++k)
            for (int j = 0; j < std::min(nnode, 8); ++j)
                for (int r = 0; r < ndim && r < 3; ++r) coordnode[k + nblock * (j + nnode * r)] = cube[j][r];
        for (int k = 0; k < nblock; ++k)
            for (int r = 0; r < 3; ++r) tdirect[k + nblock * (r + 3 * r)] = 1.0;
        // nblock × ncomp entries plus one sentinel, with a negative ncomp treated as zero, so a
        // count of -1 leaves a single entry.
        charlength.assign(static_cast<std::size_t>(nblock * std::max(ncomp, 0)) + 1, 9.0);
        vucharlength_cel_(&nblock, &zero, &zero, &ncomp, &ndim, &nnode, &zero, &zero, &zero, &zero, jeltype,
                          jeltype, &x, &x, &x, "MAT", &x, coordnode.data(), tdirect.data(), tdirect.data(), &x, &x,
                          &x, charlength.data(), 3);
    }
};

TEST(ToplevelHooks, CharLengthRefusesTooSmallElements) {
    struct Case {
        int type, nnode, ndim;
        std::string text;
    };
    // Type 3 with three nodes and type 6 with seven are short of nodes; eight nodes with two
    // coordinates are short of coordinates.
    for (const Case& c : {Case{3, 3, 3, "Too few nodes for the element type in vucharlength_cel: 3"},
                          Case{6, 7, 3, "Too few nodes for the element type in vucharlength_cel: 7"},
                          Case{6, 8, 2, "Fewer than 3 coordinates per node in vucharlength_cel: 2"}}) {
        ErrorRecord rec;
        const CharLength cl(c.type, c.nnode, c.ndim, 3);
        EXPECT_EQ(rec.status(), -3);
        EXPECT_EQ(rec.text(), c.text);
        // Two elements × three components are zeroed; the seventh entry keeps its 9.
        for (int k = 0; k < 6; ++k) EXPECT_EQ(cl.charlength[k], 0.0);
        EXPECT_EQ(cl.charlength[6], 9.0);
    }
}

TEST(ToplevelHooks, CharLengthFillsTheColumnsThatExist) {
    ErrorRecord rec;
    const CharLength two(6, 8, 3, 2), none(6, 8, 3, -1);
    // Two components for each of two elements: each length is 1.0, the unit cube's edge, and the
    // sentinel after them stays.
    for (int k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(two.charlength[k], 1.0);
    EXPECT_EQ(two.charlength[4], 9.0);
    // With ncomp −1 nothing is written.
    EXPECT_EQ(none.charlength[0], 9.0);
    EXPECT_EQ(rec.status(), 0);
}

TEST(ToplevelHooks, UvarmReadsCoordOnlyToWriteIt) {
    ErrorRecord rec;
    double uvar[1] = {4.0}, m9[9] = {}, t2[2] = {};
    const int one = 1, two = 2, idx[1] = {0};
    // no step table, then a later increment: coord is not read (null here)
    for (const int* kinc : {&one, &two}) {
        uvarm_report_(uvar, m9, m9, t2, t2, "M", "O", &one, &one, &one, &one, &one, &one, kinc, &one, &one, nullptr,
                      idx, idx, &one, &one, 1, 1);
        zk::jobdata::stepid.allocate(1);
    }
    EXPECT_EQ(uvar[0], 4.0);
    EXPECT_EQ(rec.status(), 0);
    const double c2[2] = {1.0, 2.0};
    zk::toplevel::uvarm_report(1, 1, 1, 1, zk::CVec(c2, 2));
    // The direct call with two coordinates is refused.
    EXPECT_EQ(rec.text(), "Fewer than 3 coordinates in uvarm_report: 2");
    // Releases the step table so that later tests start without one.
    zk::jobdata::stepid.release();
}

TEST(ToplevelHooks, MpcZerosExactlyItsArrays) {
    std::vector<double> a(13, 9.0), ue{1.0, 2.0};
    std::vector<int> jdof(7, 9);
    int mdof = 2, n = 3, lmpc = 5, z = 0;
    double x = 0;
    // mdof 2 and n 3; everything else is zero except lmpc 5, which the call sets to 0.
    mpc_nullify_(ue.data(), a.data(), jdof.data(), &mdof, &n, &z, &x, &x, &x, &z, &lmpc, &z, &z, &x, &z, &z, &x, &x,
                 &z, &x);
    // Exactly 12 entries of a and 6 of jdof are zeroed; the entry after each keeps its 9, and the
    // displacement ue is not changed.
    for (int k = 0; k < 12; ++k) EXPECT_EQ(a[k], 0.0);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(jdof[k], 0);
    EXPECT_EQ(a[12], 9.0);
    EXPECT_EQ(jdof[6], 9);
    EXPECT_EQ(lmpc, 0);
    EXPECT_EQ(ue[1], 2.0);
}

// The counts of a solver's element call that the elements cannot serve are
// recorded (-3) and leave zero outputs; state and record stay untouched.
TEST(Toplevel, UserElementCallsOutsideTheElementShape) {
    struct Case {
        int mcrd, nnode, ndofel, mlvarx, nrhs, nsvars, ndload;
        const char* text;
    };
    // Each case has one count off from the element's shape: ndofel 5, mcrd 2, nrhs 0, nsvars 17 or
    // ndload 2.
    const Case cases[] = {
        {3, 2, 5, 6, 1, 20, 0, "Unsupported element call in uel_impact: ndofel = 5"},
        {2, 2, 6, 6, 1, 20, 0, "Unsupported element call in uel_impact: mcrd = 2"},
        {3, 2, 6, 6, 0, 20, 0, "Unsupported element call in uel_impact: nrhs = 0"},
        {3, 2, 6, 6, 1, 17, 0, "Unsupported element call in uel_impact: nsvars = 17"},
        {3, 2, 6, 6, 1, 20, 2, "Unsupported element call in uel_impact: ndload = 2"},
    };
    for (const auto& c : cases) {
        ErrorRecord rec;
        double rhs[12], amatrx[36], svars[20], energy[8], cprops[20], z[64] = {}, pnewdt = 1.0;
        std::fill_n(rhs, 12, 9.0);
        std::fill_n(amatrx, 36, 9.0);
        std::fill_n(svars, 20, 4.0);
        std::fill_n(cprops, 20, 4.0);
        const int nprops = 12, njprop = 3, mdload = 1, one = 1, lflags[4] = {11, 1, 1, 0}, jint[4] = {1, 0, 0, 0};
        uel_impact_(rhs, amatrx, svars, energy, &c.ndofel, &c.nrhs, &c.nsvars, z, &nprops, z, &c.mcrd, &c.nnode, z,
                    z, z, z, &one, z, z, &one, &one, &one, z, &c.ndload, jint, z, z, &one, lflags, &c.mlvarx, z,
                    &mdload, &pnewdt, jint, &njprop, z, cprops);
        EXPECT_EQ(rec.status(), -3);
        EXPECT_EQ(rec.text(), c.text);
        // With nrhs 0 no right-hand side entry is checked. amatrx is checked over ndofel², so 25
        // entries for ndofel 5.
        const int nr = std::max(c.nrhs, 0);
        for (int k = 0; k < 6 * nr; ++k) EXPECT_EQ(rhs[k], 0.0);
        for (int k = 0; k < c.ndofel * c.ndofel; ++k) EXPECT_EQ(amatrx[k], 0.0);
        // State and cprops keep their 4.0, so a refused call does not advance the element.
        for (double v : svars) EXPECT_EQ(v, 4.0);
        for (double v : cprops) EXPECT_EQ(v, 4.0);
    }
}

TEST(Toplevel, ExplicitElementAndSensorCountsOutsideTheirShape) {
    ErrorRecord rec;
    const int nblock = 1, nsvars = 18, nnode = 2, ndofel = 6, nprops = 12, njprops = 1, ncrd = 3, one = 1;
    const int lflags[3] = {17, 1, 2};
    double rhs[6], amass[36], dt[1] = {5.0}, svars[18], energy[12], cprops[20], z[64] = {};
    std::fill_n(rhs, 6, 9.0);
    std::fill_n(cprops, 20, 4.0);
    // lflags serves both as the flags and as a later int argument; njprops 1 is what gets refused.
    vuel_impact_(&nblock, rhs, amass, dt, svars, &nsvars, energy, &nnode, &ndofel, z, &nprops, lflags, &njprops, z,
                 &ncrd, z, z, z, z, &one, &one, z, z, z, z, &one, &one, lflags, z, z, &one, &one, z, cprops);
    EXPECT_EQ(rec.text(), "Unsupported element call in vuel_impact: njprops = 1");
    for (double v : rhs) EXPECT_EQ(v, 0.0);
    // The stable time increment dt is set to 0 along with the right-hand side.
    EXPECT_EQ(dt[0], 0.0);
    for (double v : cprops) EXPECT_EQ(v, 4.0);

    // Clears the record so that the sensor refusal below can be read on its own.
    zk::errorhandling::reset_error_record(true);
    const int ndi = 3, nshr = 3, ntens = 6, nstatv = 2, np2 = 2, stepid = 3;
    double stress[6], statev[2] = {7.0, 7.0}, ddsdde[36], sse = 1, spd = 1, scd = 1, pnewdt = 1, dprops[12];
    std::fill_n(stress, 6, 9.0);
    std::fill_n(dprops, 12, 1.0);
    umat_sensor_(stress, statev, ddsdde, &sse, &spd, &scd, z, z, z, z, z, z, z, z, z, z, z, z, "S", &ndi, &nshr,
                 &ntens, &nstatv, z, &np2, z, z, &pnewdt, z, z, z, &one, &one, &one, &one, &one, &stepid, z, dprops,
                 1);
    // Two state variables are too few for the sensor point. The stress and sse are zeroed, while
    // statev and dprops are kept.
    EXPECT_EQ(rec.text(), "Unsupported sensor point in umat_sensor: too few state variables, nstatv = 2");
    for (double v : stress) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(statev[0], 7.0);
    EXPECT_EQ(dprops[0], 1.0);
    EXPECT_EQ(sse, 0.0);
}

// A solver call the damage laminae cannot serve is recorded (-3) and carries
// the old stress, state and energies into the new ones.
TEST(Toplevel, DamageLaminaeCarryTheOldValuesOfRefusedCalls) {
    struct Case {
        bool cartesian;
        int ndir, nshr, nstatev, nprops;
        const char* text;
    };
    // Each case has one count off: a four- or five-component split, one state variable short, or a
    // wrong number of properties.
    const Case cases[] = {
        {true, 3, 1, 82, 39, "Unsupported call of vumat_cartesian: ndir + nshr = 4"},
        {true, 3, 3, 81, 39, "Unsupported call of vumat_cartesian: nstatev = 81"},
        {true, 3, 3, 82, 30, "Unsupported call of vumat_cartesian: nprops = 30"},
        {false, 3, 3, 46, 29, "Unsupported call of vumat_bogenfeld: nstatev = 46"},
        {false, 2, 3, 47, 29, "Unsupported call of vumat_bogenfeld: ndir + nshr = 5"},
    };
    for (const auto& c : cases) {
        ErrorRecord rec;
        const int nblock = 2, nfield = 1, zero = 0;
        double props[40] = {}, any[400] = {}, density[2] = {1, 1}, strain[12] = {}, sold[12], state[200];
        double eold[2] = {3, 4}, einold[2] = {5, 6}, snew[12], statenew[200], enew[2], einel[2];
        // Distinct old stresses and states, so that an exact equality shows that each value was
        // carried to the same slot.
        for (int i = 0; i < 12; ++i) sold[i] = i;
        for (int i = 0; i < 200; ++i) state[i] = 0.5 * i;
        auto entry = c.cartesian ? vumat_cartesian_ : vumat_bogenfeld_;
        entry(&nblock, &c.ndir, &c.nshr, &c.nstatev, &nfield, &c.nprops, &zero, any, any, any, "PLY", any, any, props,
              density, strain, any, any, any, any, any, sold, state, eold, einold, any, any, any, any, snew, statenew,
              enew, einel, 3);
        EXPECT_EQ(rec.status(), -3);
        EXPECT_EQ(rec.text(), c.text);
        // Both points of the block carry their ndir + nshr old stresses and nstatev old states
        // into the new arrays.
        for (int i = 0; i < 2 * (c.ndir + c.nshr); ++i) EXPECT_EQ(snew[i], sold[i]);
        for (int i = 0; i < 2 * c.nstatev; ++i) EXPECT_EQ(statenew[i], state[i]);
        // Point 2's internal energy 4 and point 1's inelastic energy 5 come from eold and einold.
        EXPECT_EQ(enew[1], 4.0);
        EXPECT_EQ(einel[0], 5.0);
    }
}

// A UMAT call of the resin routine: six components of sentinel stress and
// state beyond the counts the call gives.
struct Resin {
    // Eight stress slots and 64 tangent slots cover ntens up to 6 with room after them; the fills
    // 5.0, 0.25 and 9.0 mark any write.
    double stress[8], statev[32], tangent[64], x = 0, z6[6] = {}, time[2] = {0.5, 0.5}, one1[1] = {}, m9[9] = {};
    double stran[6] = {1e-3, -2e-4, 3e-4, 1e-4, 0, 2e-4}, c3[3] = {}, pnewdt = 1, sse = 2;
    // Two sets of ten properties, each ending in a temperature (293, then 393), and a final 0.2.
    double props[21] = {3000, 0.35, 0, 80, 2.5, 10, 1.3, 1, -0.1, 293, 3000, 0.35, 0, 80, 2.5, 10, 1.3, 1, -0.1, 393, 0.2};
    int nprops = 21, noel = 7, one = 1, jstep[4] = {1, 0, 0, 0};
    Resin() {
        std::fill_n(stress, 8, 5.0);
        std::fill_n(statev, 32, 0.25);
        std::fill_n(tangent, 64, 9.0);
    }
    // ndi and nshr are both passed as 1 whatever ntens is; the last argument is the length of
    // name.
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
    // The warning line is padded with 75 spaces before its newline, and it must match exactly.
    const std::string warning = " WARNING: Too less nstatev allocated for material RESIN" + std::string(75, ' ') + "\n";
    // Too few state variables warn on increments 0 and 1 but not 2, and also with ntens 4. Three
    // components, and a modelid of 8 or −1, are refused without a warning.
    for (const Case& c : {Case{6, 21, 1, 1, true, "Too few state variables for umat_resin: nstatv = 21"},
                          Case{6, 21, 0, 1, true, "Too few state variables for umat_resin: nstatv = 21"},
                          Case{6, 21, 2, 1, false, "Too few state variables for umat_resin: nstatv = 21"},
                          Case{4, 3, 1, 1, true, "Too few state variables for umat_resin: nstatv = 3"},
                          Case{3, 22, 1, 1, false, "Unsupported component count in umat_resin: nstresscomp = 3"},
                          Case{6, 22, 1, 8, false, "Unknown resin model in umat_resin: modelid = 8"},
                          Case{6, 22, 1, -1, false, "Unknown resin model in umat_resin: modelid = -1"}}) {
        ErrorRecord rec;
        // modelid is library-wide; it is set for the call and put back to 0 before any expectation
        // can stop the test.
        zk::materialdata::modelid = c.model;
        Resin r;
        testing::internal::CaptureStdout();
        r.call(c.ntens, c.nstatv, c.kinc);
        const std::string out = testing::internal::GetCapturedStdout();
        zk::materialdata::modelid = 0;
        EXPECT_EQ(out, c.warning ? warning : "");
        EXPECT_EQ(rec.status(), -3);
        EXPECT_EQ(rec.text(), c.text);
        // Stress, state, sse and pnewdt all stay as given; only the first ntens² tangent entries
        // are zeroed.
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
    // The first 22 state variables start at zero for the accepted call; from 22 on they keep 0.25.
    std::fill_n(r.statev, 22, 0.0);
    r.call(4, 22, 1);
    zk::materialdata::modelid = 0;
    EXPECT_EQ(rec.status(), 0) << rec.text();
    // Exactly four stress components are written; stress[4] keeps its 5.
    for (int k = 0; k < 4; ++k) EXPECT_NE(r.stress[k], 5.0);
    EXPECT_EQ(r.stress[4], 5.0);
    // Tangent entries past the 4×4 block keep their 9.
    for (int k = 16; k < 64; ++k) EXPECT_EQ(r.tangent[k], 9.0);
    EXPECT_GT(r.tangent[0], 0.0);
    for (int k = 22; k < 32; ++k) EXPECT_EQ(r.statev[k], 0.25);
}

}  // namespace

// ---- the woven-ply fatigue material

namespace {

// A UMAT call of umat_shokrieh with caller-chosen counts; arrays sized beyond
// what the counts cover, with sentinels.
struct ShokriehUmat {
    // 320 state slots, of which the first 312 are zeroed in the constructor and the last eight
    // stay at the -1 sentinel.
    double stress[8], statev[320], ddsdde[64], sse = 3, spd = 3, scd = 3, x = 0, v8[8] = {};
    double stran[8] = {}, dstran[8] = {}, time[2] = {0.2, 0.2}, predef[1] = {}, m9[9] = {}, c3[3] = {}, pnewdt = 1;
    // 170 properties of 1.0. Calls pass 150 or 159 of them, and the rest, past the count, act as
    // filler.
    std::vector<double> props = std::vector<double>(170, 1.0);
    int one = 1, jstep[4] = {1, 0, 0, 0};
    explicit ShokriehUmat(double angle) {
        std::fill_n(stress, 8, 7.0);
        std::fill_n(statev, 320, -1.0);
        std::fill_n(statev, 312, 0.0);
        std::fill_n(ddsdde, 64, 9.0);
        std::fill_n(stran, 8, 1e-4);
        // Two property sets 74 apart, each with the same 18 values at its start and its
        // temperature at offset 73: 293, then 353.
        for (int set = 0; set < 2; ++set) {
            const double v[18] = {140e3, 9e3, 9e3, 4.6e3, 4.6e3, 3.1e3, 0.3, 0.3, 0.45,
                                  2000, 50, 50, 1200, 200, 200, 80, 80, 60};
            std::copy_n(v, 18, props.begin() + 74 * set);
            props[74 * set + 73] = set == 0 ? 293.0 : 353.0;
        }
        // Entry 148 holds the angle, which the accepted call stores in statev[0]; entry 149 is
        // 0.01.
        props[148] = angle;
        props[149] = 0.01;
    }
    void call(int ntens, int nallstatv, int nprops) {
        // ndi is fixed at 3, so ntens 3 gives nshr 0 and ntens −2 gives nshr −5.
        const int ndi = 3, nshr = ntens - 3;
        umat_shokrieh_(stress, statev, ddsdde, &sse, &spd, &scd, &x, v8, v8, &x, stran, dstran, time, &x, &x, &x,
                       predef, predef, "PLY", &ndi, &nshr, &ntens, &nallstatv, props.data(), &nprops, c3, m9,
                       &pnewdt, &x, m9, m9, &one, &one, &one, &one, jstep, &one, 3);
    }
};

}  // namespace

TEST(ToplevelShokrieh, RefusedCountsLeaveThePoint) {
    struct Case {
        int ntens, nallstatv, nprops;
        std::string text;
    };
    // Five and −2 components are refused, as are 311 state variables and 149 or 158 properties.
    for (const Case& c : {Case{5, 312, 150, "Unsupported number of stress components in umat_shokrieh: 5"},
                          Case{-2, 312, 150, "Unsupported number of stress components in umat_shokrieh: -2"},
                          Case{6, 311, 150, "Too few state variables in umat_shokrieh: 311"},
                          Case{6, 312, 149, "Unusable number of properties in umat_shokrieh: 149"},
                          Case{6, 312, 158, "Unusable number of properties in umat_shokrieh: 158"}}) {
        ErrorRecord rec;
        ShokriehUmat u(30.0);
        u.call(c.ntens, c.nallstatv, c.nprops);
        EXPECT_EQ(rec.status(), -3);
        EXPECT_EQ(rec.text(), c.text);
        for (double v : u.stress) EXPECT_EQ(v, 7.0);
        for (int k = 0; k < 312; ++k) EXPECT_EQ(u.statev[k], 0.0);
        // A negative ntens is clamped to 0, so no tangent entry is expected zeroed for it.
        const int nn = std::max(c.ntens, 0) * std::max(c.ntens, 0);
        for (int k = 0; k < 64; ++k) EXPECT_EQ(u.ddsdde[k], k < nn ? 0.0 : 9.0);
        EXPECT_EQ(u.sse, 3.0);
    }
}

TEST(ToplevelShokrieh, StaysWithinItsArrays) {
    for (const double angle : {0.0, 30.0})
        for (const int ntens : {3, 4, 6})
            for (const int nprops : {150, 159}) {
                ErrorRecord rec;
                ShokriehUmat u(angle);
                u.call(ntens, 312, nprops);
                EXPECT_EQ(rec.status(), 0);
                // The first state variable receives the angle taken from props[148].
                EXPECT_EQ(u.statev[0], angle);
                for (int k = 312; k < 320; ++k) EXPECT_EQ(u.statev[k], -1.0);
                // Stress past ntens, tangent past ntens², and the eight state slots past 312 keep
                // their sentinels, with spd and pnewdt unchanged.
                for (int k = ntens; k < 8; ++k) EXPECT_EQ(u.stress[k], 7.0);
                for (int k = ntens * ntens; k < 64; ++k) EXPECT_EQ(u.ddsdde[k], 9.0);
                EXPECT_GT(u.stress[0], 0.0);
                EXPECT_EQ(u.spd, 3.0);
                EXPECT_EQ(u.pnewdt, 1.0);
            }
}
