/*
 * Tests the failure-criteria collections and the plane search they share. Evaluating every
 * criterion many times must perform no heap allocation. failure::plane_search picks the first
 * largest positive sample, gives NaN when no plane is defined and 0 when no value is positive, and
 * must equal math::search_maximum for both the sweep (gs 0) and the golden-section mode (gs 1).
 * Unusable steps are reported rather than searched, and each test that checks reports makes an
 * ErrorRecord first and reads status() and text() from it. The C entry points must treat null
 * optional arguments like the defaults they name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/errorhandling.hpp"
#include "failure/criteria/cccollection.hpp"
#include "failure/criteria/criteria.hpp"
#include "failure/criteria/delcollection.hpp"
#include "failure/criteria/fbcollection.hpp"
#include "failure/criteria/gpcollection.hpp"
#include "failure/criteria/mccollection.hpp"
#include "zelkor_entries/delcollection.hpp"
#include "zelkor_entries/fbcollection.hpp"
#include "zelkor_entries/gpcollection.hpp"
// counts the allocations of the whole test binary; the criteria tests read it
#include "support/allocation_count.hpp"
#include "support/error_record.hpp"

namespace {

using namespace zk;

// Nine strengths shared by the polynomial criterion in the allocation test.
const gpcollection::OrthotropicStrengths strengths{1500, 1200, 50, 200, 45, 180, 80, 75, 60};

TEST(FailureCriteria, NoAllocationInRepeatedCalls) {
    const gpcollection::PlyStress s{-800, -30, 10, 40, 5, 12};
    double sink = 0.0;
    // The global allocation counter is read before and after 50 rounds of every criterion; an
    // unchanged count means no heap allocation. sink keeps each result in use and must end finite.
    const long before = counting::allocations.load();
    for (int i = 0; i < 50; ++i) {
        sink += gpcollection::polynomial(s, strengths, 0.2, 0);
        sink += fbcollection::larc05(s, 2000, 1200, 50, 200, 80, 5000);
        sink += fbcollection::larc05(s, 2000, 1200, 50, 200, 80, 5000, {53.0, 5.0, 1, 0});
        sink += fbcollection::larc05_is(s, 2000, 1200, 50, 70, 80, 5000);
        sink += fbcollection::larc04(s, 2000, 1200, 50, 200, 80, 140000, 9000, 5000, 0.3);
        sink += delcollection::puck(30, 10, -5, 50, 200, 70);
        sink += cccollection::besant({-5, {1, 2}}, {-6, {3, 4}}, {2, {0, 0}}, 100, 20, 30, 2.0);
        sink += mccollection::puck(s, 50, 200, 80, mccollection::puck_inclinations, {5.0, 1}).index;
        sink += mccollection::larc05(s, 50, 200, 80).index;
        sink += mccollection::larc04(s, 2000, 1200, 50, 200, 80, 140000, 9000, 5000, 0.3).index;
        sink += mccollection::vdi2014(s, 2000, 1200, 50, 200, 80).index;
        sink += mccollection::spc3d(s, {50, 200, 45, 180, 70, 65, 55, {70, 65, 55}}).index;
        sink += mccollection::camanho(s, 50, 80, 60).index + mccollection::wiegand(s, 50, 200, 80).index;
        sink += mccollection::cuntze2004(s, 50, 200, 80, 75) + mccollection::cuntze2012(s, 50, 200, 80);
    }
    EXPECT_EQ(counting::allocations.load(), before);
    EXPECT_TRUE(std::isfinite(sink));
}

TEST(FailureCriteria, SweepKeepsTheFirstLargestPositiveValue) {
    // plateau from 1.0 on: the first sample of it is kept
    auto f = [](double x) { return std::min(x, 1.0); };
    // min(x, 1) is flat at 1 from x = 1 on. The 0.25 sweep first reaches it at 1.0, and the later
    // equal samples do not replace it.
    const auto r = failure::plane_search<failure::plane_buffer>("T", f, 0.0, failure::pi, 0.25, 0);
    EXPECT_DOUBLE_EQ(r.angle, 1.0);
    EXPECT_DOUBLE_EQ(r.index, 1.0);
    // no positive value: index 0 at angle 0
    const auto none = failure::plane_search<failure::plane_buffer>("T", [](double) { return -1.0; }, 0.0,
                                                                   failure::pi, 0.1, 0);
    EXPECT_EQ(none.angle, 0.0);
    EXPECT_EQ(none.index, 0.0);
}

TEST(FailureCriteria, SearchWithoutADefinedPlaneHasNoIndex) {
    const double nan = std::nan("");
    // Both modes must give NaN for the index and the angle when every plane returns NaN.
    for (int gs : {0, 1}) {
        const auto none = failure::plane_search<failure::plane_buffer>("T", [&](double) { return nan; }, 0.0,
                                                                       failure::pi, 5.0 * failure::deg, gs);
        EXPECT_TRUE(std::isnan(none.index)) << gs;
        EXPECT_TRUE(std::isnan(none.angle)) << gs;
    }
    // the sweep passes over planes that are not defined where others are
    auto partly = [&](double x) { return x < 1.0 ? nan : 2.0 - std::abs(x - 1.5); };
    // NaN below x = 1 and a peak of 2 at x = 1.5: the NaN planes are passed over and the peak is
    // found to within the 0.01 step.
    const auto some = failure::plane_search<failure::plane_buffer>("T", partly, 0.0, failure::pi, 0.01, 0);
    EXPECT_NEAR(some.index, 2.0, 0.01);
    EXPECT_NEAR(some.angle, 1.5, 0.01);
    // defined but never positive: index 0 ("no failure") at angle 0, as before
    auto below = [&](double x) { return x < 1.0 ? nan : -1.0; };
    // Defined planes that are all negative still give index 0 and angle 0, as in the all-negative
    // case above.
    const auto zero = failure::plane_search<failure::plane_buffer>("T", below, 0.0, failure::pi, 0.1, 0);
    EXPECT_EQ(zero.index, 0.0);
    EXPECT_EQ(zero.angle, 0.0);
}

TEST(FailureCriteria, GoldenSearchLandsWithinOneStepOfTheSweep) {
    auto f = [](double x) { return 1.0 - (x - 1.234) * (x - 1.234); };
    const double dx = 5.0 * failure::deg;
    // The parabola peaks at 1.234. The golden-section result must lie within one sweep step of the
    // sweep result and within 1e-6 of the peak.
    const auto sweep = failure::plane_search<failure::plane_buffer>("T", f, 0.0, failure::pi, dx, 0);
    const auto golden = failure::plane_search<failure::plane_buffer>("T", f, 0.0, failure::pi, dx, 1);
    EXPECT_LE(std::abs(golden.angle - sweep.angle), dx);
    EXPECT_NEAR(golden.angle, 1.234, 1e-6);  // the closing parabola is exact here
}

TEST(FailureCriteria, ShortHistoryGivesTheFullHistoryResult) {
    // several maxima, so the bracket path matters
    auto f = [](double x) { return std::sin(7.0 * x) * std::cos(2.0 * x) + 0.1 * x; };
    // The steps range from ordinary values down to 1e-300 and up to 10, which exceeds the whole
    // range up to pi.
    for (double dx : {5.0 * failure::deg, 0.5 * failure::deg, 1e-3, 1e-9, 1e-300, 3.0, 10.0}) {
        for (int gs : {0, 1}) {
            // The sweep is skipped for steps below 1e-4, while the golden-section mode runs at
            // every step.
            if (gs == 0 && dx < 1e-4) continue;
            // plane_search must reproduce search_maximum bit for bit, angle and index alike.
            const auto full = math::search_maximum<failure::larc_buffer>(f, 0.0, failure::pi, dx, gs);
            const auto r = failure::plane_search<failure::larc_buffer>("T", f, 0.0, failure::pi, dx, gs);
            EXPECT_EQ(r.angle, full.first) << dx << " " << gs;
            EXPECT_EQ(r.index, full.second) << dx << " " << gs;
        }
    }
}

TEST(FailureCriteria, UnusableSweepStepIsRecordedAndNotSearched) {
    // Zero, negative, NaN and 1e-300 steps must not evaluate the function at all; they return
    // index 0 and record status -1.
    for (double dx : {0.0, -1.0, std::nan(""), 1e-300}) {
        ErrorRecord rec;
        int calls = 0;
        const auto r = failure::plane_search<failure::larc_buffer>(
            "MyCrit", [&](double) { return ++calls, 1.0; }, 0.0, failure::pi, dx, 0);
        EXPECT_EQ(r.index, 0.0);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(rec.status(), -1);
        // rfind with start 0 returning 0 means the text begins with the criterion name and "plane
        // sweep step".
        EXPECT_EQ(rec.text().rfind("MyCrit: plane sweep step", 0), 0u) << rec.text();
    }
}

TEST(FailureCriteria, SweepThatCannotMoveEndsWithTheNote) {
    // far from zero the step is below the spacing of doubles: the abscissa stays
    ErrorRecord rec;
    // Near 1e20 the spacing of doubles is 16384, so adding a 2-degree step leaves the abscissa
    // unchanged and the sweep cannot advance.
    const double x0 = 1e20;
    const auto r = failure::plane_search<failure::plane_buffer>(
        "MyCrit", [](double) { return 1.0; }, x0, x0, 2.0 * failure::deg, 0);
    EXPECT_EQ(r.index, 0.0);
    EXPECT_EQ(r.angle, 0.0);
    EXPECT_EQ(rec.text().rfind("MyCrit: plane sweep step", 0), 0u) << rec.text();
}

TEST(FailureCriteria, PolynomialExposureLimits) {
    ErrorRecord rec;
    // Expected cases: (0, 0) gives 0, (0, 0.5) gives 0.5, (0, -0.5) gives 0 and (4, 0) gives 2,
    // all without an error status.
    EXPECT_EQ(failure::stress_exposure(0.0, 0.0, "x"), 0.0);
    EXPECT_EQ(failure::stress_exposure(0.0, 0.5, "x"), 0.5);
    EXPECT_EQ(failure::stress_exposure(0.0, -0.5, "x"), 0.0);
    EXPECT_DOUBLE_EQ(failure::stress_exposure(4.0, 0.0, "x"), 2.0);
    EXPECT_EQ(rec.status(), 0);
    // A negative first argument gives 0 and records the passed text as the error text.
    EXPECT_EQ(failure::stress_exposure(-1.0, 0.0, "neg"), 0.0);
    EXPECT_EQ(rec.text(), "neg");
}

TEST(FailureCriteria, EntriesTakeNullForAbsentOptionals) {
    const double s11 = -800, s22 = -30, s33 = 10, s12 = 40, s13 = 5, s23 = 12;
    const double xt11 = 2000, xc11 = 1200, xt22 = 50, xc22 = 200, x12 = 80, g12 = 5000;
    double absent = 0, given = 0;
    const double a0 = 53.0, sainc = 5.0;
    const int gs = 0, fcl = 0;
    // Null optionals must give the same index as passing 53, 5, 0 and 0 explicitly. The polynomial
    // and Puck calls below compare null against 0, 0 and the collection's inclinations in the same
    // way.
    fblarc05_(&absent, &s11, &s22, &s33, &s12, &s13, &s23, &xt11, &xc11, &xt22, &xc22, &x12, &g12, nullptr, nullptr,
              nullptr, nullptr);
    fblarc05_(&given, &s11, &s22, &s33, &s12, &s13, &s23, &xt11, &xc11, &xt22, &xc22, &x12, &g12, &a0, &sainc, &gs,
              &fcl);
    EXPECT_EQ(absent, given);
    const double x13 = 75, x23 = 60, xt33 = 45, xc33 = 180, xint = 0.0;
    const int ptype = 0;
    gppolynomial_(&absent, &s11, &s22, &s33, &s12, &s13, &s23, &xt11, &xc11, &xt22, &xc22, &xt33, &xc33, &x12, &x13,
                  &x23, nullptr, nullptr);
    gppolynomial_(&given, &s11, &s22, &s33, &s12, &s13, &s23, &xt11, &xc11, &xt22, &xc22, &xt33, &xc33, &x12, &x13,
                  &x23, &xint, &ptype);
    EXPECT_EQ(absent, given);
    const double ilss = 70;
    delpuck_(&absent, &s33, &s13, &s23, &xt22, &xc22, &ilss, nullptr);
    delpuck_(&given, &s33, &s13, &s23, &xt22, &xc22, &ilss, delcollection::puck_inclinations.data());
    EXPECT_EQ(absent, given);
}

TEST(MatrixCriteria, CuntzeEffortsUnderUniaxialTransverseStress) {
    // sigma22 equal to the transverse tensile strength, 50, gives a tension effort of exactly 1
    // and no shear effort.
    const auto t = mccollection::cuntze2004_efforts({0, 50, 0, 0, 0, 0}, 50, 200, 80, 75);
    EXPECT_DOUBLE_EQ(t.tension, 1.0);
    EXPECT_EQ(t.shear, 0.0);
    // sigma22 = -200, equal to the compressive strength, gives a compression effort of 1 to within
    // 1e-15.
    const auto c = mccollection::cuntze2004_efforts({0, -200, 0, 0, 0, 0}, 50, 200, 80, 75);
    EXPECT_EQ(c.tension, 0.0);  // zero stays zero
    EXPECT_NEAR(c.compression, 1.0, 1e-15);
    // the larger principal stress is 0 here: the effort is 0, not 0/0
    EXPECT_EQ(mccollection::cuntze2004_efforts({0, 0, -30, 0, 0, 0}, 50, 200, 80, 75).tension, 0.0);
}

TEST(MatrixCriteria, PlaneIndexHelpersMatchTheSearch) {
    const gpcollection::PlyStress s{0, 60, 0, 0, 0, 0};
    // Under pure sigma22 = 60, the searched LaRC05 index must match larc05_plane evaluated with
    // 53.0 as the last argument.
    const auto r = mccollection::larc05(s, 50, 200, 80);
    EXPECT_NEAR(r.index, mccollection::larc05_plane(60, 0, 0, 50, 200, 80, 53.0), 1e-12);
    const auto p = mccollection::puck(s, 50, 200, 80);
    // The Puck index must match puck_action_plane, and the searched plane angle must be pi/2.
    EXPECT_NEAR(p.index, failure::puck_action_plane(60, 0, 0, 50, 200, 80, mccollection::puck_inclinations), 1e-12);
    EXPECT_NEAR(p.angle, failure::pi / 2, 1e-12);
}

}  // namespace
