/*
 * Checks the extern "C" increment and list helpers at their edges: a null step adds 1 and INT_MAX
 * wraps to INT_MIN, a count of zero or below makes every list empty, and with a null notfound a
 * missing value gives -1.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "utility.hpp"

TEST(UtilityLogical, IncrementWithOmittedStepAndOverflow) {
    int i = 5;
    iinc_(&i, nullptr);
    EXPECT_EQ(i, 6);
    int big = std::numeric_limits<int>::max();
    int one = 1;
    iinc_(&big, &one);
    EXPECT_EQ(big, std::numeric_limits<int>::min());
    double f = 0.5;
    finc_(&f, nullptr);
    EXPECT_EQ(f, 1.5);
}

TEST(UtilityLogical, ListTestsWithNonPositiveCount) {
    const int list[1] = {7};
    const int zero = 0, minus = -3, seven = 7;
    EXPECT_EQ(iinlist_(&seven, list, &zero), 0);
    EXPECT_EQ(iexlist_(&seven, list, &zero), 1);
    EXPECT_EQ(iinlist_(&seven, list, &minus), 0);
    EXPECT_EQ(iexlist_(&seven, list, &minus), 1);
}

TEST(UtilityLogical, FindLocationWithOmittedNotfound) {
    const int a[3] = {4, 5, 5};
    const int five = 5, nine = 9, n = 3;
    // 5 occurs at positions 2 and 3; the first is returned, counted from 1.
    EXPECT_EQ(ifindlocation_(&five, a, &n, nullptr), 2);
    EXPECT_EQ(ifindlocation_(&nine, a, &n, nullptr), -1);
    // -0.0 is found in a list holding 0.0, as the two compare equal.
    EXPECT_TRUE(zk::in_list(-0.0, zk::first_n<double>(std::array<double, 1>{0.0}.data(), 1)));
}
