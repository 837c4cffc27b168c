#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "math_norms.hpp"

namespace {

constexpr double pi = 3.141592653589793;
constexpr double eps = 2.220446049250313e-16;

TEST(MathNorms, SingularValueNormsOfADiagonal) {
    const std::array<double, 4> d{3.0, 0.0, 0.0, -4.0};
    EXPECT_NEAR(zk::spectral_norm(d, 2, 2), 4.0, 1e-14);
    EXPECT_NEAR(zk::nuclear_norm(d, 2, 2), 7.0, 1e-14);
    EXPECT_NEAR(zk::schatten_norm(d, 2.0, 2, 2), 5.0, 1e-14);
    // a rectangular matrix: its singular values are those of the block
    const std::array<double, 6> r{0.0, 2.0, 0.0, 0.0, 0.0, 0.0};  // 2 x 3
    EXPECT_NEAR(zk::spectral_norm(r, 2, 3), 2.0, 1e-14);
}

TEST(MathNorms, EntryWiseNormsAndTheExponentFloor) {
    const std::array<double, 3> x{1.0, -2.0, 3.0};
    EXPECT_DOUBLE_EQ(zk::lp_norm(x, 1.0), 6.0);
    EXPECT_DOUBLE_EQ(zk::euclidean_norm(x), std::sqrt(14.0));
    const std::array<double, 2> zero{0.0, 0.0}, one{0.0, 5.0}, two{1.0, 5.0};
    EXPECT_EQ(zk::lp_norm(zero, -1.0), 0.0);
    EXPECT_EQ(zk::lp_norm(one, 0.0), 1.0);
    EXPECT_TRUE(std::isinf(zk::lp_norm(two, 0.0)));
    EXPECT_EQ(zk::euclidean_norm(std::span<const double>()), 0.0);
}

TEST(MathNorms, AngleDistanceAndTrace) {
    const std::array<double, 2> e1{1.0, 0.0}, zero{0.0, 0.0}, m1{-1.0, 0.0};
    EXPECT_DOUBLE_EQ(zk::euclidean_angle(e1, zero), pi);
    EXPECT_DOUBLE_EQ(zk::euclidean_angle(e1, m1), pi);
    EXPECT_DOUBLE_EQ(zk::euclidean_angle(e1, e1), 0.0);
    EXPECT_DOUBLE_EQ(zk::euclidean_distance(e1, m1), 2.0);
    const std::array<double, 4> a{1.0, 2.0, 3.0, 4.0};
    EXPECT_DOUBLE_EQ(zk::trace(a, 2), 5.0);
    EXPECT_EQ(zk::trace(a, 0), 0.0);
}

TEST(MathNorms, MinorsAndCofactor) {
    // column-major 3 x 3
    const std::array<double, 9> a{2.0, 1.0, 7.0, 3.0, 5.0, 8.0, 4.0, 6.0, 10.0};
    EXPECT_NEAR(zk::principal_minor(a, 2, 3), 2.0 * 5.0 - 3.0 * 1.0, 1e-12);
    EXPECT_EQ(zk::principal_minor(a, 1, 3), 2.0);
    // without row 1 and column 2: [[1, 6], [7, 10]]
    EXPECT_NEAR(zk::first_minor(a, 1, 2, 3), 1.0 * 10.0 - 6.0 * 7.0, 1e-12);
    const std::array<double, 9> id{1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(zk::first_minor(id, 2, 2, 3), 1.0);
    EXPECT_EQ(zk::cofactor(5.0, 1, 2), -5.0);
    EXPECT_EQ(zk::cofactor(5.0, 2, 2), 5.0);
    EXPECT_EQ(zk::cofactor(5.0, std::numeric_limits<int>::max(), 1), 5.0);
}

TEST(MathNorms, PositiveDefinitenessAndMonotonicity) {
    const std::array<double, 4> d{1.0, 0.0, 0.0, 1e-9};
    EXPECT_FALSE(zk::is_positive_definite(d, 2));
    EXPECT_TRUE(zk::is_positive_definite(d, 2, 1e-10));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<std::vector<double>, int>> cases{
        {{1, 2, 2}, 1}, {{3, 2, 1}, -2}, {{1, 3, 2}, 0}, {{5}, -2}, {{}, -2},
        {{4, 4}, -1},   {{1, 2, 3}, 2},  {{1, nan}, 0}};
    for (const auto& [x, expected] : cases) EXPECT_EQ(zk::monotonicity(x), expected);
}

TEST(MathNearest, ProjectedAndNearestSpd) {
    const std::array<double, 4> a{2.0, 0.0, 0.0, -1.0};
    std::array<double, 4> p{};
    zk::projected_spd(p, a, 2);
    EXPECT_NEAR(p[0], 2.0, 1e-14);
    EXPECT_NEAR(p[3], 0.0, 1e-14);
    const std::array<double, 4> b{1.0, 0.0, 0.0, -1.0};
    zk::nearest_spd(p, b, 2);
    EXPECT_EQ(p[0], 1.0 + eps);
    EXPECT_EQ(p[3], eps);
    EXPECT_EQ(p[1], 0.0);
    EXPECT_EQ(zk::nearest_pd_norm(std::array<double, 4>{2.0, 1.0, 1.0, 2.0}, 2), 0.0);
}

TEST(MathNearest, NonFiniteInputEnds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::array<double, 4> a{1.0, nan, nan, 1.0};
    std::array<double, 4> p{};
    zk::nearest_spd(p, a, 2);
    EXPECT_TRUE(std::isnan(p[0]));
    zk::nearest_correlation_matrix(p, a, 2);
    EXPECT_TRUE(std::isnan(p[0]) || p[0] == 0.0);
}

TEST(MathNearest, CorrelationMatrixOfTheTextbookExample) {
    const std::array<double, 9> a{1, 1, 0, 1, 1, 1, 0, 1, 1};
    std::array<double, 9> c{};
    zk::nearest_correlation_matrix(c, a, 3);
    EXPECT_NEAR(c[1], 0.7607, 1e-4);
    EXPECT_NEAR(c[2], 0.1573, 1e-4);
    EXPECT_NEAR(c[0], 1.0, 1e-12);
    zk::CorrelationOptions one;
    one.maxiter = 1;
    zk::nearest_correlation_matrix(c, a, 3, one);
    for (double v : c) EXPECT_EQ(v, 0.0);
}

TEST(MathIterations, PowerIterationAndConjugateGradient) {
    const std::array<double, 4> d{2.0, 0.0, 0.0, -5.0};
    std::array<double, 2> v{};
    EXPECT_NEAR(zk::power_iteration(v, d, 2), -5.0, 1e-12);
    EXPECT_NEAR(std::abs(v[1]), 1.0, 1e-12);
    EXPECT_NEAR(v[0], 0.0, 1e-9);

    const std::array<double, 4> a{4.0, 1.0, 1.0, 3.0};
    const std::array<double, 2> b{1.0, 2.0};
    std::array<double, 2> x{};
    zk::conjugate_gradient(x, a, b, std::array<double, 2>{0.0, 0.0}, 2);
    EXPECT_NEAR(x[0], 1.0 / 11.0, 1e-14);
    EXPECT_NEAR(x[1], 7.0 / 11.0, 1e-14);
    zk::conjugate_gradient(x, a, b, std::array<double, 2>{1.0, 0.0}, 2);
    EXPECT_NEAR(x[0], -10.0 / 11.0, 1e-14);
    EXPECT_NEAR(x[1], 7.0 / 11.0, 1e-14);
    // a start vector that already solves the system needs no correction
    zk::conjugate_gradient(x, a, b, std::array<double, 2>{1.0 / 11.0, 7.0 / 11.0}, 2);
    EXPECT_TRUE(std::isfinite(x[0]) && std::isfinite(x[1]));
}

TEST(MathPolynomials, CubicRoots) {
    const auto r = zk::cubic_roots(1.0, -6.0, 11.0, -6.0);
    EXPECT_NEAR(r.x1, 1.0, 1e-12);
    EXPECT_NEAR(r.x2, 2.0, 1e-12);
    EXPECT_NEAR(r.x3, 3.0, 1e-12);
    const auto s = zk::reduced_cubic_roots(-3.0, 0.0);
    EXPECT_NEAR(s.x1, -std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(s.x2, 0.0, 1e-14);
    EXPECT_NEAR(s.x3, std::sqrt(3.0), 1e-14);
    const auto one = zk::reduced_cubic_roots(3.0, -4.0);
    EXPECT_NEAR(one.x1, 1.0, 1e-14);
    EXPECT_EQ(one.x1, one.x3);
    const auto zero = zk::reduced_cubic_roots(0.0, 0.0);
    EXPECT_EQ(zero.x1, 0.0);
    EXPECT_EQ(zk::cuberoot(0.0), 0.0);
    EXPECT_NEAR(zk::cuberoot(-8.0), -2.0, 1e-14);
}

TEST(MathPolynomials, Fitting) {
    const std::array<double, 4> x{0, 1, 2, 3}, y{1, 3, 7, 13};
    std::array<double, 3> c{};
    zk::polynomial_fit(c, x, y, 2);
    for (double v : c) EXPECT_NEAR(v, 1.0, 1e-10);
    const std::array<double, 3> same{1, 1, 1};
    std::array<double, 2> flat{9.0, 9.0};
    zk::polynomial_fit(flat, same, same, 1);
    EXPECT_EQ(flat[0], 0.0);
    EXPECT_EQ(flat[1], 0.0);
}

}  // namespace
