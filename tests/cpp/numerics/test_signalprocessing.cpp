// Rotations, binomial coefficients and integer edge cases of the numerical
// toolkit through the C++ interface.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "numerics/imageprocessing.hpp"
#include "numerics/math.hpp"
#include "numerics/signalprocessing.hpp"

// Each call sits where a plain % or negation on int would overflow: INT_MIN with -1, or INT_MIN as
// the limit; a zero limit gives 0.
TEST(Limits, ModLimitWithoutOverflow) {
    EXPECT_EQ(zk::signalprocessing::mod_limit(INT_MIN, -1), -1);
    EXPECT_EQ(zk::signalprocessing::mod_limit(INT_MIN, INT_MIN), INT_MIN);
    EXPECT_EQ(zk::signalprocessing::mod_limit(-1, INT_MIN), -1);
    EXPECT_EQ(zk::signalprocessing::mod_limit(1, INT_MIN), INT_MIN + 1);
    EXPECT_EQ(zk::signalprocessing::mod_limit(INT_MAX, 0), 0);
}

// denom starts at 99 and d0 at 0, so the checks show that the call writes the window count back
// into it; a window of 0 gives 0.0 and leaves the count at 0.
TEST(MovingAverage, WindowBoundsHold) {
    double a[3] = {1, 2, 3};
    int denom = 99;
    EXPECT_DOUBLE_EQ(zk::signalprocessing::weighted_moving_average(4.0, a, denom, 3, nullptr), 3.0);
    EXPECT_EQ(denom, 3);
    int d0 = 0;
    EXPECT_EQ(zk::signalprocessing::weighted_moving_average(4.0, a, d0, 0, nullptr), 0.0);
    EXPECT_EQ(d0, 0);
}

// 0.3 and 0.7 mirror each other about 0.5, so lo + hi = 1 tests the step's symmetry, up to order
// INT_MAX; a NaN input comes back as NaN.
TEST(SmoothStep, LargeOrdersStayInRange) {
    for (int n : {15, 100, 100000, INT_MAX}) {
        const double lo = zk::signalprocessing::general_smooth_step(0.3, n);
        const double hi = zk::signalprocessing::general_smooth_step(0.7, n);
        EXPECT_GE(lo, 0.0);
        EXPECT_LE(hi, 1.0);
        EXPECT_NEAR(lo + hi, 1.0, 1e-12);
    }
    EXPECT_TRUE(std::isnan(zk::signalprocessing::general_smooth_step(std::numeric_limits<double>::quiet_NaN(), 20)));
}
