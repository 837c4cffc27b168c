// Rotations, binomial coefficients and integer edge cases of the numerical
// toolkit through the C++ interface.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "numerics/imageprocessing.hpp"
#include "numerics/math.hpp"
#include "numerics/signalprocessing.hpp"

TEST(PlanarShapes, LineNearness) {
    const zk::SVec<2> a{0, 0}, b{10, 0};
    EXPECT_NEAR(zk::imageprocessing::line(5, 1e-6, a, b, 1e-5), 2e-7, 1e-15);
    EXPECT_EQ(zk::imageprocessing::line(5, 1, a, b, 1e-5), 2.0);
}
