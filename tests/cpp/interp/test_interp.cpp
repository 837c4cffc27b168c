// Cubic Hermite package, its message package and the interpolation package.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "interp/interp.hpp"
#include "numerics/math.hpp"
#include "pchip/pchip.hpp"
#include "pchip/pchip_xerror.hpp"

namespace pc = zk::pchip;
namespace ip = zk::interp;

namespace {

TEST(Interp, SortedNearest) {
    const double up[] = {1, 2, 3, 4}, down[] = {4, 3, 2, 1};
    EXPECT_EQ(ip::r8vec_sorted_nearest(4, up, 2.4), 2);
    EXPECT_EQ(ip::r8vec_sorted_nearest(4, up, 2.5), 3);
    EXPECT_EQ(ip::r8vec_sorted_nearest(4, up, -7), 1);
    EXPECT_EQ(ip::r8vec_sorted_nearest(4, up, 9), 4);
    EXPECT_EQ(ip::r8vec_sorted_nearest(4, down, 2.4), 3);
    EXPECT_EQ(ip::r8vec_sorted_nearest(4, down, 2.5), 2);
    EXPECT_EQ(ip::r8vec_sorted_nearest(4, down, -7), 4);
    EXPECT_EQ(ip::r8vec_sorted_nearest(4, down, 9), 1);
    EXPECT_EQ(ip::r8vec_sorted_nearest(0, up, 9), -1);
}

TEST(Interp, BracketMatchesItsDefiningScan) {
    const double x[] = {0, 1, 2, 5, 9, 10};
    const int n = 6;
    int hint = 0;
    for (double v : {-3.0, 0.0, 0.5, 1.0, 1.5, 2.0, 4.0, 5.0, 9.0, 9.5, 10.0, 12.0, 1.0, -1.0, std::nan(""), 7.0}) {
        int want = n;
        for (int i = 2; i <= n - 1; ++i)
            if (v < x[i - 1]) {
                want = i;
                break;
            }
        int left = 0, right = 0;
        ip::r8vec_bracket(n, x, v, left, right, hint);
        EXPECT_EQ(left, want - 1) << v;
        EXPECT_EQ(right, want) << v;
        hint = left;
    }
}

TEST(Interp, LinearAndNearestColumns) {
    const double t[] = {0, 1, 2}, p[] = {0, 10, 40};
    const double ti[] = {0.5, 1, 3, -1};
    double out[4];
    ip::interp_linear(1, 3, t, p, 4, ti, out);
    EXPECT_EQ(out[0], 5.0);
    EXPECT_EQ(out[1], 10.0);
    EXPECT_EQ(out[2], 70.0);
    EXPECT_EQ(out[3], -10.0);
    const double p2[] = {1, -1, 2, -2, 3, -3};
    const double tn[] = {1.6, -4};
    double o2[4];
    ip::interp_nearest(2, 3, t, p2, 2, tn, o2);
    EXPECT_EQ(o2[0], 3.0);
    EXPECT_EQ(o2[1], -3.0);
    EXPECT_EQ(o2[2], 1.0);
    EXPECT_EQ(o2[3], -1.0);
}

TEST(InterpDeathTest, LinearEndsOnRepeatedAbscissa) {
    const double t[] = {0, 1, 1}, p[] = {0, 1, 2};
    double out[1];
    EXPECT_EXIT(ip::interp_linear(1, 3, t, p, 0, nullptr, out), ::testing::ExitedWithCode(1), "^STOP 1\n$");
}
}  // namespace
