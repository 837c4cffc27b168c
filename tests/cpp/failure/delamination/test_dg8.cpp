/*
 * Tests the guards of the dg8 delamination code. A Newton-Raphson step with a non-finite
 * correction must leave the solution unchanged. The growth analysis must refuse a ply index
 * outside the stack, a zero count and a delamination without a size, each with success -1 and a
 * recorded status.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "failure/delamination/dg8.hpp"
#include "support/error_record.hpp"

namespace {

using namespace zk;

constexpr std::array<double, 9> cfrp{140e3, 9e3, 9e3, 0.3, 0.3, 0.45, 4.5e3, 4.5e3, 3.1e3};

struct FourPlies {
    std::array<double, 36> elastic{};
    std::array<double, 4> orientation{0, 90, 90, 0};
    std::array<double, 4> thickness{0.125, 0.125, 0.125, 0.125};
    // Copies the nine elastic constants into each of the four plies.
    FourPlies() {
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 9; ++i) elastic[9 * k + i] = cfrp[i];
    }
    // The stack points into this object's arrays, so the FourPlies must outlive it.
    laminate::Stack stack() const { return {elastic.data(), orientation.data(), thickness.data(), 4}; }
};

TEST(Dg8, NonFiniteCorrectionIsNotApplied) {
    ErrorRecord r;
    Mat6 c = Mat6::identity();
    // A NaN stiffness entry makes the Newton correction non-finite.
    c(0, 0) = std::numeric_limits<double>::quiet_NaN();
    zk::Vec8 sol{0, 0, 0, 0, 0.1, 0, 0, 0};
    const zk::Vec8 start = sol;
    const double err = dg8::newton_raphson(sol, 2.0, 1.0, 10.0, 1.0, 0.01, 0.001, Vec3{-1, 0, 0}, c, 1e-15, 50, 4, true);
    EXPECT_FALSE(dg8::converged(err, 1e-15));
    EXPECT_EQ(sol, start);
}

TEST(Dg8, GrowthAnalysisRefusesBadPliesAndIncrements) {
    FourPlies p;
    const Vec3 rel{-1, 0, 0}, delam{10, 8, 0};
    {
        ErrorRecord r;
        // Ply 5 lies outside the four plies, so the analysis records -3 and names the ply.
        const dg8::Growth g = dg8::delamination_growth_analysis({0.0, 0.002}, rel, p.stack(), delam, {3, 5}, 1e3,
                                                               1.0, 100.0, 30.0, 10, 6);
        EXPECT_EQ(g.success, -1.0);
        EXPECT_EQ(r.status(), -3);
        EXPECT_EQ(r.text(), "DelaminationGrowthAnalysis: ply of sublamstack outside 1..nplies: 5");
    }
    {
        ErrorRecord r;
        const dg8::Growth g = dg8::delamination_growth_analysis({0.0, 0.002}, rel, p.stack(), delam, {3, 4}, 1e3,
                                                               1.0, 100.0, 30.0, 0, 6);
        EXPECT_EQ(g.success, -1.0);
        EXPECT_EQ(r.status(), -2);
    }
    {
        // A delamination of no size gives no buckling mode to start from.
        ErrorRecord r;
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const dg8::Growth g = dg8::delamination_growth_analysis({0.0, 0.002}, rel, p.stack(), Vec3{nan, nan, 0},
                                                               {3, 4}, 1e3, 1.0, 100.0, 30.0, 10, 6);
        EXPECT_EQ(g.success, -1.0);
        EXPECT_EQ(r.status(), -2);  // the first record is the power iteration's
        // With no buckling mode, the strains at 1 and 2 stay zero.
        EXPECT_EQ(g.strains[1], 0.0);
        EXPECT_EQ(g.strains[2], 0.0);
    }
}

}  // namespace
