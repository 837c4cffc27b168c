// Rotations, binomial coefficients and integer edge cases of the numerical
// toolkit through the C++ interface.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "imageprocessing.hpp"
#include "math.hpp"
#include "signalprocessing.hpp"

namespace {

// The 81-term sum per component, written out.
void naive_rotation_4th(const double* in, double* out, const zk::Mat3& r) {
    // Both lambdas index column-major: R(p, i) is row p, column i, and T advances fastest in its
    // first index, as out does below.
    auto R = [&](int p, int i) { return r[static_cast<std::size_t>(p + 3 * i)]; };
    auto T = [&](int p, int q, int s, int t) { return in[p + 3 * q + 9 * s + 27 * t]; };
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) {
                    double sum = 0.0;
                    for (int p = 0; p < 3; ++p)
                        for (int q = 0; q < 3; ++q)
                            for (int s = 0; s < 3; ++s)
                                for (int t = 0; t < 3; ++t)
                                    sum += R(p, i) * R(q, j) * R(s, k) * R(t, l) * T(p, q, s, t);
                    // Each component is T'(ijkl) = sum of R(p,i) R(q,j) R(s,k) R(t,l) T(pqst) over
                    // 81 terms, the reference the fast routine must match.
                    out[i + 3 * j + 9 * k + 27 * l] = sum;
                }
}

}  // namespace

TEST(TensorRotation, FourthOrderMatchesFullSum) {
    zk::Tensor4 in{};
    // Sine samples make all 81 components distinct, so a transposed index would show.
    for (std::size_t q = 0; q < in.size(); ++q) in[q] = std::sin(1.0 + 0.37 * static_cast<double>(q));
    // 0.48² + 0.6² + 0.64² = 0.2304 + 0.36 + 0.4096 = 1, a unit axis.
    const double axis[3] = {0.48, 0.6, 0.64};
    zk::Tensor4 fast{}, full{};
    zk::tensor_rotation_4th(in.data(), fast.data(), -1.3, axis);
    naive_rotation_4th(in.data(), full.data(), zk::rotation_matrix(axis, -1.3));
    for (std::size_t q = 0; q < in.size(); ++q) EXPECT_NEAR(fast[q], full[q], 1e-13);
}

TEST(TensorRotation, AbsentAxisIsX) {
    double in[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, a[9], b[9];
    const double x[3] = {1, 0, 0};
    const double angle = 0.4;
    // A null axis must give results bit-identical to an explicit x axis.
    tensorrotation2nd_(in, a, &angle, nullptr);
    tensorrotation2nd_(in, b, &angle, x);
    for (int q = 0; q < 9; ++q) EXPECT_EQ(a[q], b[q]);
}

TEST(PascalTriangle, ExactAndDefinedBeyondFourBytes) {
    EXPECT_EQ(zk::pascal_triangle(5, 2), 10.0);
    // k > n gives 0; for negative n the general product applies, e.g. (-4)(-5)(-6)/3! = -20.
    EXPECT_EQ(zk::pascal_triangle(3, 5), 0.0);
    EXPECT_EQ(zk::pascal_triangle(-4, 3), -20.0);
    EXPECT_EQ(zk::pascal_triangle(34, 17), 2333606220.0);
    EXPECT_EQ(zk::pascal_triangle(INT_MAX, INT_MAX - 1), static_cast<double>(INT_MAX));
    // INT_MIN·(INT_MIN - 1)/2 = 2^30·(2^31 + 1) = 2^61 + 2^30, exact in a double though far beyond
    // int.
    EXPECT_EQ(zk::pascal_triangle(INT_MIN, 2), 2305843010287435776.0);
    EXPECT_TRUE(std::isinf(zk::pascal_triangle(INT_MAX, INT_MAX / 2)));
}

TEST(Limits, ModLimitWithoutOverflow) {
    // The int extremes and a zero limit must each give the listed value without trapping.
    EXPECT_EQ(zk::mod_limit(INT_MIN, -1), -1);
    EXPECT_EQ(zk::mod_limit(INT_MIN, INT_MIN), INT_MIN);
    EXPECT_EQ(zk::mod_limit(-1, INT_MIN), -1);
    EXPECT_EQ(zk::mod_limit(1, INT_MIN), INT_MIN + 1);
    EXPECT_EQ(zk::mod_limit(INT_MAX, 0), 0);
}

TEST(MovingAverage, WindowBoundsHold) {
    double a[3] = {1, 2, 3};
    int denom = 99;
    EXPECT_DOUBLE_EQ(zk::weighted_moving_average(4.0, a, denom, 3, nullptr), 3.0);
    // denom is an output: 99 is overwritten with 3, and a window of 0 returns 0 and sets denom to
    // 0.
    EXPECT_EQ(denom, 3);
    int d0 = 0;
    EXPECT_EQ(zk::weighted_moving_average(4.0, a, d0, 0, nullptr), 0.0);
    EXPECT_EQ(d0, 0);
}

TEST(SmoothStep, LargeOrdersStayInRange) {
    for (int n : {15, 100, 100000, INT_MAX}) {
        const double lo = zk::general_smooth_step(0.3, n);
        const double hi = zk::general_smooth_step(0.7, n);
        EXPECT_GE(lo, 0.0);
        EXPECT_LE(hi, 1.0);
        // lo + hi = 1 checks the symmetry S(x) + S(1 - x) = 1, which must hold even at INT_MAX; a
        // NaN input comes back NaN.
        EXPECT_NEAR(lo + hi, 1.0, 1e-12);
    }
    EXPECT_TRUE(std::isnan(zk::general_smooth_step(std::numeric_limits<double>::quiet_NaN(), 20)));
}

TEST(PlanarShapes, LineNearness) {
    const double a[2] = {0, 0}, b[2] = {10, 0};
    EXPECT_NEAR(zk::line(5, 1e-6, a, b, 1e-5), 2e-7, 1e-15);
    // A point 1e-6 off the segment, inside the 1e-5 width, gives the small value 2e-7; one unit
    // off gives 2.
    EXPECT_EQ(zk::line(5, 1, a, b, 1e-5), 2.0);
}
