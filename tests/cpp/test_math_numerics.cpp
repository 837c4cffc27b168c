#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "errorhandling.hpp"

#include "math.hpp"

namespace {

// A well-conditioned 6 x 6 matrix as the material routines use them.
std::array<double, 36> sample6() {
    std::array<double, 36> a{};
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) a[i + 6 * j] = (i == j ? 10.0 : 0.0) + 1.0 / (1 + i + 2 * j);
    return a;
}

}  // namespace

TEST(MathNumerics, InverseTimesMatrixIsIdentity) {
    auto a = sample6();
    std::array<double, 36> ainv{}, prod{};
    ASSERT_TRUE(zk::matrix_inverse(zk::CMatRef{a.data(), 6, 6}, zk::MatRef{ainv.data(), 6, 6}));
    zk::matrix_product(zk::CMatRef{a.data(), 6, 6}, zk::CMatRef{ainv.data(), 6, 6},
                       zk::MatRef{prod.data(), 6, 6});
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(prod[i + 6 * j], i == j ? 1.0 : 0.0, 1e-14);
}

TEST(MathNumerics, EigenvaluesAgreeAndEntriesWithoutEigvals) {
    const double a[4] = {2.0, 1.0, 1.0, 2.0};
    double z[4], w[2] = {-1.0, -1.0}, d[2];
    int n = 2;
    matrixeigenvectors_(a, z, &n, nullptr);  // absent: only z
    matrixeigenvectors_(a, z, &n, w);
    matrixeigenvalues_(a, d, &n);
    EXPECT_NEAR(w[0], 1.0, 1e-15);
    EXPECT_NEAR(w[1], 3.0, 1e-15);
    EXPECT_NEAR(d[0], 1.0, 1e-15);
    EXPECT_NEAR(d[1], 3.0, 1e-15);
}

TEST(MathNumerics, AbsentOptionalArguments) {
    const double a[3] = {1.0, 2.0, 3.0};
    double c[3];
    int n = 3;
    cumulativeproduct_(c, a, &n, nullptr);
    EXPECT_EQ(c[2], 0.0);
    cumulativesum_(c, a, &n, nullptr);
    EXPECT_EQ(c[2], 6.0);
    const double x = 0.129;
    EXPECT_DOUBLE_EQ(droundsf_(&x, nullptr), 0.129);
    const double half = 0.5;
    EXPECT_DOUBLE_EQ(fishertransformation_(&half, nullptr), std::atanh(0.5));
    const double m2[4] = {1.0, 3.0, 2.0, 4.0};
    double pd = 0.0;
    int two = 2;
    determinant_(&pd, m2, &two, nullptr);
    EXPECT_EQ(pd, -2.0);
}

TEST(MathNumerics, DeterminantOtherSumsBeyondOrder22AreRecordedAsZero) {
    std::vector<double> a(23 * 23, 1.0);
    zk::reset_error_record(true);
    EXPECT_EQ(zk::determinant(zk::CMatRef{a.data(), 23, 23}, 1), 0.0);
    EXPECT_EQ(zk::errorhandling::errstat, -1);
    zk::reset_error_record(true);
    for (int i = 0; i < 23; ++i) a[static_cast<std::size_t>(i) * 24] = 2.0;
    EXPECT_GT(zk::determinant(zk::CMatRef{a.data(), 23, 23}, -1), 0.0);
    EXPECT_EQ(zk::errorhandling::errstat, 0);
}

TEST(MathNumerics, NonPositiveExtentsWriteNothing) {
    double a[2] = {1.0, 2.0}, c[2] = {7.0, 7.0};
    int zero = 0, minus = -4, two = 2;
    matrixproduct_(a, a, c, &zero, &two, &two);
    matrixvectorproduct_(a, a, c, &two, &minus);
    vectornormalize_(a, c, &minus);
    hadamardproduct_(a, a, c, &minus, &two);
    matrixdiagonal_(c, a, &minus, &two);  // |k| >= n
    EXPECT_EQ(c[0], 7.0);
    EXPECT_EQ(c[1], 7.0);
    double dot = 5.0;
    dotproduct_(a, a, &dot, &minus);
    EXPECT_EQ(dot, 0.0);
    EXPECT_TRUE(std::isnan(vectormodalassurancecriterion_(a, a, &zero)));
}

TEST(MathNumerics, CholeskyMarkerAndGeneralProduct) {
    const double indef[4] = {1.0, 2.0, 2.0, 1.0};
    double c[4];
    EXPECT_FALSE(zk::cholesky_factorization(zk::CMatRef{indef, 2, 2}, zk::MatRef{c, 2, 2}));
    for (double v : c) EXPECT_EQ(v, zk::cholesky_failure_marker);
    const double a[4] = {1.0, 2.0, 3.0, 4.0}, b[4] = {1.0, 0.0, 0.0, 1.0}, cc[4] = {1.0, 1.0, 1.0, 1.0};
    double d[4];
    zk::general_matrix_product(d, 2.0, a, b, 1.0, cc, 2, 2, 2, 'T', 'N');
    EXPECT_EQ(d[0], 3.0);  // 2 * a^T + 1
    EXPECT_EQ(d[1], 7.0);
    EXPECT_EQ(d[2], 5.0);
    EXPECT_EQ(d[3], 9.0);
}

TEST(MathNumericsDeathTest, IllegalLapackArgumentEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const double a[4] = {1.0, 0.0, 0.0, 1.0};
    double out[4];
    int minus = -1, zero = 0, two = 2;
    EXPECT_EXIT(matrixinverse_(a, out, &minus), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(choleskyfactorization_(a, out, &minus), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(zk::general_matrix_product(out, 1.0, a, a, 0.0, a, 0, 2, 2, 'N', 'N'),
                ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(singularvaluedecomposition_(a, out, out, out, &two, &zero), ::testing::ExitedWithCode(1), "");
}
