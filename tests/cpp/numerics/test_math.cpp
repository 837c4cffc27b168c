#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <vector>

#include "core/errorhandling.hpp"
#include "numerics/math.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/math.hpp"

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
    ASSERT_TRUE(zk::math::matrix_inverse(zk::CMat{a.data(), 6, 6}, zk::Mat{ainv.data(), 6, 6}));
    zk::math::matrix_product(zk::CMat{a.data(), 6, 6}, zk::CMat{ainv.data(), 6, 6},
                       zk::Mat{prod.data(), 6, 6});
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
    namespace eh = zk::errorhandling;
    std::vector<double> a(23 * 23, 1.0);
    eh::reset_error_record(true);
    EXPECT_EQ(zk::math::determinant(zk::CMat{a.data(), 23, 23}, 1), 0.0);
    EXPECT_EQ(eh::errstat, -1);
    eh::reset_error_record(true);
    for (int i = 0; i < 23; ++i) a[static_cast<std::size_t>(i) * 24] = 2.0;
    EXPECT_GT(zk::math::determinant(zk::CMat{a.data(), 23, 23}, -1), 0.0);
    EXPECT_EQ(eh::errstat, 0);
}

TEST(MathNumerics, ProductOfEveryRowCountSkipsZeroEntriesOfB) {
    for (int l : {1, 3, 5, 6, 7}) {
        const int n = 4, m = 5;
        std::vector<double> a(static_cast<std::size_t>(l * n)), b(static_cast<std::size_t>(n * m));
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = std::sin(1.0 + static_cast<double>(i)) * 1e3;
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = i % 3 == 0 ? 0.0 : std::cos(static_cast<double>(i));
        a[1] = INFINITY;  // met only by zero entries of b in its column of a
        b[4] = -0.0;
        std::vector<double> c(static_cast<std::size_t>(l * m), 7.0), expected(c.size(), 0.0);
        for (int j = 0; j < m; ++j)
            for (int k = 0; k < n; ++k)
                if (b[static_cast<std::size_t>(k + n * j)] != 0.0)
                    for (int i = 0; i < l; ++i)
                        expected[static_cast<std::size_t>(i + l * j)] =
                            a[static_cast<std::size_t>(i + l * k)] * b[static_cast<std::size_t>(k + n * j)] +
                            expected[static_cast<std::size_t>(i + l * j)];
        matrixproduct_(a.data(), b.data(), c.data(), &l, &n, &m);
        for (std::size_t i = 0; i < c.size(); ++i) {
            if (std::isnan(expected[i])) {
                EXPECT_TRUE(std::isnan(c[i])) << "l=" << l << " i=" << i;
            } else {
                EXPECT_EQ(c[i], expected[i]) << "l=" << l << " i=" << i;
            }
        }
    }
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
    EXPECT_FALSE(zk::math::cholesky_factorization(zk::CMat{indef, 2, 2}, zk::Mat{c, 2, 2}));
    for (double v : c) EXPECT_EQ(v, -std::numeric_limits<double>::max());
    const double a[4] = {1.0, 2.0, 3.0, 4.0}, b[4] = {1.0, 0.0, 0.0, 1.0}, cc[4] = {1.0, 1.0, 1.0, 1.0};
    double d[4];
    zk::math::general_matrix_product(zk::Mat{d, 2, 2}, 2.0, zk::CMat{a, 2, 2}, zk::CMat{b, 2, 2}, 1.0,
                                     zk::CMat{cc, 2, 2}, 'T', 'N');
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
    EXPECT_EXIT(zk::math::general_matrix_product(zk::Mat{out, 0, 2}, 1.0, zk::CMat{a, 0, 2}, zk::CMat{a, 2, 2}, 0.0,
                                                 zk::CMat{a, 0, 2}, 'N', 'N'),
                ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(singularvaluedecomposition_(a, out, out, out, &two, &zero), ::testing::ExitedWithCode(1), "");
}

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>


namespace {

constexpr double pi = 3.141592653589793;
constexpr double eps = 2.220446049250313e-16;

TEST(MathNorms, SingularValueNormsOfADiagonal) {
    const std::array<double, 4> d{3.0, 0.0, 0.0, -4.0};
    EXPECT_NEAR(zk::math::spectral_norm(zk::mat(d.data(), 2, 2)), 4.0, 1e-14);
    EXPECT_NEAR(zk::math::nuclear_norm(zk::mat(d.data(), 2, 2)), 7.0, 1e-14);
    EXPECT_NEAR(zk::math::schatten_norm(zk::mat(d.data(), 2, 2), 2.0), 5.0, 1e-14);
    // a rectangular matrix: its singular values are those of the block
    const std::array<double, 6> r{0.0, 2.0, 0.0, 0.0, 0.0, 0.0};  // 2 x 3
    EXPECT_NEAR(zk::math::spectral_norm(zk::mat(r.data(), 2, 3)), 2.0, 1e-14);
}

TEST(MathNorms, EntryWiseNormsAndTheExponentFloor) {
    const std::array<double, 3> x{1.0, -2.0, 3.0};
    EXPECT_DOUBLE_EQ(zk::math::lp_norm(x, 1.0), 6.0);
    EXPECT_DOUBLE_EQ(zk::math::euclidean_norm(x), std::sqrt(14.0));
    const std::array<double, 2> zero{0.0, 0.0}, one{0.0, 5.0}, two{1.0, 5.0};
    EXPECT_EQ(zk::math::lp_norm(zero, -1.0), 0.0);
    EXPECT_EQ(zk::math::lp_norm(one, 0.0), 1.0);
    EXPECT_TRUE(std::isinf(zk::math::lp_norm(two, 0.0)));
    EXPECT_EQ(zk::math::euclidean_norm(zk::CVec()), 0.0);
}

TEST(MathNorms, AngleDistanceAndTrace) {
    const std::array<double, 2> e1{1.0, 0.0}, zero{0.0, 0.0}, m1{-1.0, 0.0};
    EXPECT_DOUBLE_EQ(zk::math::euclidean_angle(e1, zero), pi);
    EXPECT_DOUBLE_EQ(zk::math::euclidean_angle(e1, m1), pi);
    EXPECT_DOUBLE_EQ(zk::math::euclidean_angle(e1, e1), 0.0);
    EXPECT_DOUBLE_EQ(zk::math::euclidean_distance(e1, m1), 2.0);
    const std::array<double, 4> a{1.0, 2.0, 3.0, 4.0};
    EXPECT_DOUBLE_EQ(zk::math::trace(zk::mat(a.data(), 2, 2)), 5.0);
    EXPECT_EQ(zk::math::trace(zk::mat(a.data(), 0, 0)), 0.0);
}

TEST(MathNorms, MinorsAndCofactor) {
    // column-major 3 x 3
    const std::array<double, 9> a{2.0, 1.0, 7.0, 3.0, 5.0, 8.0, 4.0, 6.0, 10.0};
    EXPECT_NEAR(zk::math::principal_minor(zk::mat(a.data(), 3, 3), 2), 2.0 * 5.0 - 3.0 * 1.0, 1e-12);
    EXPECT_EQ(zk::math::principal_minor(zk::mat(a.data(), 3, 3), 1), 2.0);
    // without row 1 and column 2: [[1, 6], [7, 10]]
    EXPECT_NEAR(zk::math::first_minor(zk::mat(a.data(), 3, 3), 1, 2), 1.0 * 10.0 - 6.0 * 7.0, 1e-12);
    const std::array<double, 9> id{1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(zk::math::first_minor(zk::mat(id.data(), 3, 3), 2, 2), 1.0);
    EXPECT_EQ(zk::math::cofactor(5.0, 1, 2), -5.0);
    EXPECT_EQ(zk::math::cofactor(5.0, 2, 2), 5.0);
    EXPECT_EQ(zk::math::cofactor(5.0, std::numeric_limits<int>::max(), 1), 5.0);
}

TEST(MathNorms, PositiveDefinitenessAndMonotonicity) {
    const std::array<double, 4> d{1.0, 0.0, 0.0, 1e-9};
    EXPECT_FALSE(zk::math::is_positive_definite(zk::mat(d.data(), 2, 2)));
    EXPECT_TRUE(zk::math::is_positive_definite(zk::mat(d.data(), 2, 2), 1e-10));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::pair<std::vector<double>, int>> cases{
        {{1, 2, 2}, 1}, {{3, 2, 1}, -2}, {{1, 3, 2}, 0}, {{5}, -2}, {{}, -2},
        {{4, 4}, -1},   {{1, 2, 3}, 2},  {{1, nan}, 0}};
    for (const auto& [x, expected] : cases) EXPECT_EQ(zk::math::monotonicity(x), expected);
}

TEST(MathNearest, ProjectedAndNearestSpd) {
    const std::array<double, 4> a{2.0, 0.0, 0.0, -1.0};
    std::array<double, 4> p{};
    zk::math::projected_spd(zk::mat(p.data(), 2, 2), zk::mat(a.data(), 2, 2));
    EXPECT_NEAR(p[0], 2.0, 1e-14);
    EXPECT_NEAR(p[3], 0.0, 1e-14);
    const std::array<double, 4> b{1.0, 0.0, 0.0, -1.0};
    zk::math::nearest_spd(zk::mat(p.data(), 2, 2), zk::mat(b.data(), 2, 2));
    EXPECT_EQ(p[0], 1.0 + eps);
    EXPECT_EQ(p[3], eps);
    EXPECT_EQ(p[1], 0.0);
    EXPECT_EQ(zk::math::nearest_pd_norm(zk::mat(std::array<double, 4>{2.0, 1.0, 1.0, 2.0}.data(), 2, 2)), 0.0);
}

TEST(MathNearest, NonFiniteInputEnds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::array<double, 4> a{1.0, nan, nan, 1.0};
    std::array<double, 4> p{};
    zk::math::nearest_spd(zk::mat(p.data(), 2, 2), zk::mat(a.data(), 2, 2));
    EXPECT_TRUE(std::isnan(p[0]));
    zk::math::nearest_correlation_matrix(zk::mat(p.data(), 2, 2), zk::mat(a.data(), 2, 2));
    EXPECT_TRUE(std::isnan(p[0]) || p[0] == 0.0);
}

// LAPACK's bidiagonal QR iteration does not end on these (column-major
// 3 x 3 matrices with one infinite or NaN entry, or the overflowed symmetric
// part of a finite matrix); they are not decomposed.
TEST(MathNumerics, SingularValueDecompositionOfNonFiniteMatricesIsNaN) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<std::array<double, 9>> cases{
        {inf, 0, 0, 0, 1, 0, 0, 0, 1},
        {1, 0, 0, nan, 1, 0, 0, 0, 1},
        {1, -inf, 0, -inf, 1, 0, 0, 0, 1},
        {-inf, 5e307, 0.20085, 5e307, inf, 0.5293, 0.20085, 0.5293, -1.337}};
    for (const auto& a : cases) {
        std::array<double, 9> u{}, s{}, v{};
        zk::math::singular_value_decomposition(zk::mat(a.data(), 3, 3), zk::mat(u.data(), 3, 3),
                                               zk::mat(s.data(), 3, 3), zk::mat(v.data(), 3, 3));
        for (int i = 0; i < 9; ++i) {
            EXPECT_TRUE(std::isnan(u[i]) && std::isnan(v[i]));
            EXPECT_TRUE(i % 4 == 0 ? std::isnan(s[i]) : s[i] == 0.0);
        }
    }
}

// A finite matrix whose symmetric part (a + a^T)/2 overflows: its repair
// cannot be computed and is NaN in every entry, recorded.
TEST(MathNearest, RepairOfAnOverflowingSymmetricPartIsNaN) {
    const std::array<double, 9> a{-1e308, -0.4627, -0.0653, 1e308, 1e308, 0.0956, 0.467, 0.963, -1.337};
    std::array<double, 9> p{};
    ErrorRecord record;
    zk::math::nearest_spd(zk::mat(p.data(), 3, 3), zk::mat(a.data(), 3, 3));
    for (double x : p) EXPECT_TRUE(std::isnan(x));
    EXPECT_EQ(record.status(), -2);
    EXPECT_EQ(record.text(), "No convergence in nearest SPD matrix computation");
    EXPECT_TRUE(std::isnan(zk::math::nearest_pd_norm(zk::mat(a.data(), 3, 3))));
}

// An infinite diagonal entry, or a NaN below the diagonal, passes LAPACK's
// Cholesky test; such a matrix is still no positive-definite matrix.
TEST(MathNearest, NonFiniteMatricesThatPassTheCholeskyTest) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& a : {std::array<double, 4>{inf, 0.0, 0.0, 1.0}, std::array<double, 4>{1.0, nan, 0.0, 1.0}}) {
        ASSERT_TRUE(zk::math::cholesky_succeeds(zk::mat(a.data(), 2, 2)));
        ErrorRecord record;
        EXPECT_TRUE(std::isnan(zk::math::nearest_pd_norm(zk::mat(a.data(), 2, 2))));
        EXPECT_EQ(record.status(), -2);
    }
}

TEST(MathNearest, CorrelationMatrixOfTheTextbookExample) {
    const std::array<double, 9> a{1, 1, 0, 1, 1, 1, 0, 1, 1};
    std::array<double, 9> c{};
    zk::math::nearest_correlation_matrix(zk::mat(c.data(), 3, 3), zk::mat(a.data(), 3, 3));
    EXPECT_NEAR(c[1], 0.7607, 1e-4);
    EXPECT_NEAR(c[2], 0.1573, 1e-4);
    EXPECT_NEAR(c[0], 1.0, 1e-12);
    zk::math::CorrelationOptions one;
    one.maxiter = 1;
    zk::math::nearest_correlation_matrix(zk::mat(c.data(), 3, 3), zk::mat(a.data(), 3, 3), one);
    for (double v : c) EXPECT_EQ(v, 0.0);
}

TEST(MathIterations, PowerIterationAndConjugateGradient) {
    const std::array<double, 4> d{2.0, 0.0, 0.0, -5.0};
    std::array<double, 2> v{};
    EXPECT_NEAR(zk::math::power_iteration(v, zk::mat(d.data(), 2, 2)), -5.0, 1e-12);
    EXPECT_NEAR(std::abs(v[1]), 1.0, 1e-12);
    EXPECT_NEAR(v[0], 0.0, 1e-9);

    const std::array<double, 4> a{4.0, 1.0, 1.0, 3.0};
    const std::array<double, 2> b{1.0, 2.0};
    std::array<double, 2> x{};
    zk::math::conjugate_gradient(x, zk::mat(a.data(), 2, 2), b, zk::vec(std::array<double, 2>{0.0, 0.0}.data(), 2));
    EXPECT_NEAR(x[0], 1.0 / 11.0, 1e-14);
    EXPECT_NEAR(x[1], 7.0 / 11.0, 1e-14);
    zk::math::conjugate_gradient(x, zk::mat(a.data(), 2, 2), b, zk::vec(std::array<double, 2>{1.0, 0.0}.data(), 2));
    EXPECT_NEAR(x[0], -10.0 / 11.0, 1e-14);
    EXPECT_NEAR(x[1], 7.0 / 11.0, 1e-14);
    // a start vector that already solves the system needs no correction
    zk::math::conjugate_gradient(x, zk::mat(a.data(), 2, 2), b, zk::vec(std::array<double, 2>{1.0 / 11.0, 7.0 / 11.0}.data(), 2));
    EXPECT_TRUE(std::isfinite(x[0]) && std::isfinite(x[1]));
}

TEST(MathPolynomials, CubicRoots) {
    const auto r = zk::math::cubic_roots(1.0, -6.0, 11.0, -6.0);
    EXPECT_NEAR(r.x1, 1.0, 1e-12);
    EXPECT_NEAR(r.x2, 2.0, 1e-12);
    EXPECT_NEAR(r.x3, 3.0, 1e-12);
    const auto s = zk::math::reduced_cubic_roots(-3.0, 0.0);
    EXPECT_NEAR(s.x1, -std::sqrt(3.0), 1e-14);
    EXPECT_NEAR(s.x2, 0.0, 1e-14);
    EXPECT_NEAR(s.x3, std::sqrt(3.0), 1e-14);
    const auto one = zk::math::reduced_cubic_roots(3.0, -4.0);
    EXPECT_NEAR(one.x1, 1.0, 1e-14);
    EXPECT_EQ(one.x1, one.x3);
    const auto zero = zk::math::reduced_cubic_roots(0.0, 0.0);
    EXPECT_EQ(zero.x1, 0.0);
    EXPECT_EQ(zk::math::cuberoot(0.0), 0.0);
    EXPECT_NEAR(zk::math::cuberoot(-8.0), -2.0, 1e-14);
}

TEST(MathPolynomials, Fitting) {
    const std::array<double, 4> x{0, 1, 2, 3}, y{1, 3, 7, 13};
    std::array<double, 3> c{};
    zk::math::polynomial_fit(c, x, y, 2);
    for (double v : c) EXPECT_NEAR(v, 1.0, 1e-10);
    const std::array<double, 3> same{1, 1, 1};
    std::array<double, 2> flat{9.0, 9.0};
    zk::math::polynomial_fit(flat, same, same, 1);
    EXPECT_EQ(flat[0], 0.0);
    EXPECT_EQ(flat[1], 0.0);
}

}  // namespace

// Root finders through their extern "C" entries with compiled callbacks, and
// the golden-section search through its C++ interface.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/errorhandling.hpp"

namespace {

std::vector<double> seen;  // abscissae (or iterates) the callback was called with
int abandon_at = 0;        // call number at which the callback asks to abandon

extern "C" void shifted_line(double* f, double* df, double* x, double* args, int*, int*) {
    seen.push_back(*x);
    *f = *x - args[0];
    *df = 1.0;
}

extern "C" void square_minus_two(double* f, double* df, double* x, double*, int*, int*) {
    seen.push_back(*x);
    *f = *x * *x - 2.0;
    *df = 2.0 * *x;
}

extern "C" void cos_minus_x(double* f, double* df, double* x, double*, int*, int*) {
    seen.push_back(*x);
    *f = std::cos(*x) - *x;
    *df = -std::sin(*x) - 1.0;
    if (static_cast<int>(seen.size()) == abandon_at) zk_callback_abandon();
}

extern "C" void cos_map(double* xnew, double* fargs, int*, int*) {
    seen.push_back(fargs[0]);
    *xnew = std::cos(fargs[0]);
    if (static_cast<int>(seen.size()) == abandon_at) zk_callback_abandon();
}

// g(x) = args(2) + x / 2; scribbles over the iterate slot of its copy
extern "C" void half_map(double* xnew, double* fargs, int* na, int*) {
    seen.push_back(fargs[0]);
    *xnew = (*na > 1 ? fargs[1] : 0.0) + 0.5 * fargs[0];
    fargs[0] = -1.0;
}

struct Roots : ::testing::Test {
    void SetUp() override {
        seen.clear();
        abandon_at = 0;
        zk::errorhandling::reset_error_record(true);
    }
    void TearDown() override { zk::errorhandling::reset_error_record(true); }
    static std::string message() { return recorded_message(); }
};

struct Bracket {
    double root = -99.0;
    int istat = -99;
};

Bracket bdsafe(zk_bracket_callback f, double x1, double x2, double xacc, int maxit, std::vector<double> args) {
    Bracket b;
    const int na = static_cast<int>(args.size()), nfun = 0;
    bdsafe_(f, &x1, &x2, &b.root, args.data(), &xacc, &maxit, &na, &nfun, &b.istat);
    return b;
}

Bracket nrsafe(zk_bracket_callback f, double x1, double x2, double xacc, int maxit, std::vector<double> args) {
    Bracket b;
    const int na = static_cast<int>(args.size()), nfun = 0;
    nrsafe_(f, &x1, &x2, &b.root, args.data(), &xacc, &maxit, &na, &nfun, &b.istat);
    return b;
}

Bracket fpsafe(zk_fixpoint_callback g, double xs, double xacc, int maxit, std::vector<double> args) {
    Bracket b;
    b.root = xs;
    const int na = static_cast<int>(args.size()), nfun = 0;
    fpsafe_(g, &b.root, args.data(), &xacc, &maxit, &na, &nfun, &b.istat);
    return b;
}

TEST_F(Roots, BrentLandsOnLineRootWithSecantStep) {
    const Bracket b = bdsafe(shifted_line, 0.0, 3.0, 1e-10, 100, {1.0});
    EXPECT_EQ(b.root, 1.0);
    EXPECT_EQ(b.istat, 0);
    EXPECT_EQ(seen, (std::vector<double>{0.0, 3.0, 1.0}));
    EXPECT_EQ(zk::errorhandling::errstat, 0);
}

TEST_F(Roots, BrentConvergesOnTranscendentalRoot) {
    const Bracket b = bdsafe(cos_minus_x, 0.0, 1.0, 1e-12, 100, {});
    EXPECT_NEAR(b.root, 0.7390851332151607, 1e-11);
    EXPECT_EQ(b.istat, 0);
}

TEST_F(Roots, BrentWarnsWhenTheLastPassConverges) {
    // x - 1 on [0, 3] converges in pass 2
    const Bracket b = bdsafe(shifted_line, 0.0, 3.0, 1e-10, 2, {1.0});
    EXPECT_EQ(b.root, 1.0);
    EXPECT_EQ(b.istat, 1);
    EXPECT_EQ(zk::errorhandling::errstat, -1);
    EXPECT_EQ(message(), "Warning in BrentsMethod: Max iterations exceeded.");
}

TEST_F(Roots, BrentIterationLimitsOfZeroAndBelow) {
    Bracket b = bdsafe(shifted_line, 0.0, 3.0, 1e-10, 0, {1.0});
    EXPECT_EQ(b.root, 3.0);
    EXPECT_EQ(b.istat, 1);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(zk::errorhandling::errstat, -1);
    zk::errorhandling::reset_error_record(true);
    b = bdsafe(shifted_line, 0.0, 3.0, 1e-10, -1, {1.0});
    EXPECT_EQ(b.root, 3.0);
    EXPECT_EQ(b.istat, 0);
    EXPECT_EQ(zk::errorhandling::errstat, 0);
}

TEST_F(Roots, BracketEnds) {
    // f(x1) = 0 returns x1 at once, even when f(x2) = 0 too
    for (auto finder : {bdsafe, nrsafe}) {
        seen.clear();
        const Bracket b = finder(shifted_line, 1.0, 1.0, 1e-10, 100, {1.0});
        EXPECT_EQ(b.root, 1.0);
        EXPECT_EQ(seen.size(), 2u);
        seen.clear();
        EXPECT_EQ(finder(shifted_line, 0.0, 1.0, 1e-10, 100, {1.0}).root, 1.0);
        EXPECT_EQ(seen.size(), 2u);
    }
    EXPECT_EQ(zk::errorhandling::errstat, 0);
}

TEST_F(Roots, UnbracketedRoot) {
    const Bracket b = bdsafe(shifted_line, 2.0, 3.0, 1e-10, 100, {1.0});
    EXPECT_EQ(b.root, 0.0);
    EXPECT_EQ(b.istat, 0);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(zk::errorhandling::errstat, -2);
    EXPECT_EQ(message(), "Error in BISECTION: Root must be bracketed.");
    // nrsafe reports and goes on
    zk::errorhandling::reset_error_record(true);
    seen.clear();
    const Bracket n = nrsafe(shifted_line, 2.0, 3.0, 1e-10, 100, {1.0});
    EXPECT_EQ(zk::errorhandling::errstat, -2);
    EXPECT_GT(seen.size(), 2u);
    EXPECT_TRUE(n.istat == 0 || n.istat == 1);
}

TEST_F(Roots, NewtonConverges) {
    const Bracket b = nrsafe(square_minus_two, 0.0, 2.0, 1e-12, 100, {});
    EXPECT_NEAR(b.root, std::numbers::sqrt2, 1e-12);
    EXPECT_EQ(b.istat, 0);
    EXPECT_EQ(zk::errorhandling::errstat, 0);
}

TEST_F(Roots, NewtonWithoutPassesReturnsTheMidpoint) {
    for (int maxit : {0, -5}) {
        seen.clear();
        zk::errorhandling::reset_error_record(true);
        const Bracket b = nrsafe(square_minus_two, 0.0, 3.0, 1e-12, maxit, {});
        EXPECT_EQ(b.root, 1.5);
        EXPECT_EQ(b.istat, 1);
        EXPECT_EQ(seen.size(), 3u);
        EXPECT_EQ(message(), "Warning in subroutine RTSAFE: Max iterations exceeded.");
        EXPECT_EQ(zk::errorhandling::errstat, -1);
    }
}

TEST_F(Roots, FixedPoint) {
    const Bracket b = fpsafe(cos_map, 1.0, 1e-12, 200, {0.0, 5.0});
    EXPECT_NEAR(b.root, 0.7390851332151607, 1e-11);
    EXPECT_EQ(b.istat, 0);
    EXPECT_EQ(seen.front(), 1.0);
}

TEST_F(Roots, FixedPointIterationLimits) {
    // negative limit: one call, its value, and always the warning
    Bracket b = fpsafe(cos_map, 0.0, 1e-12, -1, {0.0});
    EXPECT_EQ(b.root, 1.0);
    EXPECT_EQ(b.istat, 1);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(message(), "Warning in FixPointIteration:Max iterations exceeded.");
    // limit 0: at most two calls
    zk::errorhandling::reset_error_record(true);
    seen.clear();
    b = fpsafe(cos_map, 0.0, 1e-12, 0, {0.0});
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(b.root, std::cos(1.0));
    EXPECT_EQ(b.istat, 1);
    // limit n: at most n + 2 calls
    seen.clear();
    fpsafe(cos_map, 0.0, 0.0, 7, {0.0});
    EXPECT_EQ(seen.size(), 9u);
}

TEST_F(Roots, FixedPointWorksOnAPrivateCopyOfItsArguments) {
    std::vector<double> args{123.0, 2.0};
    const int na = 2, nfun = 0, maxit = 200;
    const double xacc = 1e-13;
    double xs = 0.0;
    int istat = -1;
    fpsafe_(half_map, &xs, args.data(), &xacc, &maxit, &na, &nfun, &istat);
    EXPECT_NEAR(xs, 4.0, 1e-12);  // x = 2 + x/2
    EXPECT_EQ(args, (std::vector<double>{123.0, 2.0}));
    // a long argument list (kept on the heap) alike
    std::vector<double> many(12, 7.0);
    many[1] = 3.0;
    const Bracket l = fpsafe(half_map, 0.0, 1e-13, 200, many);
    EXPECT_NEAR(l.root, 6.0, 1e-12);
    // an empty argument array still carries the iterate
    seen.clear();
    const Bracket b = fpsafe(half_map, 8.0, 1e-13, 200, {});
    EXPECT_NEAR(b.root, 0.0, 1e-12);
    EXPECT_EQ(seen.front(), 8.0);
}

TEST_F(Roots, AbandonedSearchStopsAtThatCall) {
    abandon_at = 3;
    Bracket b = bdsafe(cos_minus_x, 0.0, 1.0, 1e-12, 100, {});
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(b.root, -99.0);  // nothing of the search is returned
    seen.clear();
    b = nrsafe(cos_minus_x, 0.0, 1.0, 1e-12, 100, {});
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(b.root, -99.0);
    seen.clear();
    b = fpsafe(cos_map, 1.0, 1e-12, 100, {0.0});
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(b.root, 1.0);
    EXPECT_EQ(zk::errorhandling::errstat, 0);
    // the request was taken: the next search runs to its end
    abandon_at = 0;
    seen.clear();
    EXPECT_NEAR(bdsafe(cos_minus_x, 0.0, 1.0, 1e-12, 100, {}).root, 0.7390851332151607, 1e-11);
}

TEST(GoldenSearch, FindsTheMaximumInBothModes) {
    auto f = [](double x) { return 1.0 - (x - 1.0) * (x - 1.0); };
    const double step = 5.0 * std::numbers::pi / 180.0;
    auto [xg, yg] = zk::math::search_maximum<100>(f, 0.0, std::numbers::pi, step, 1);
    EXPECT_NEAR(xg, 1.0, 1e-12);  // the parabola is exact for a quadratic
    EXPECT_EQ(yg, f(xg));
    int samples = 0;
    auto counted = [&](double x) {
        ++samples;
        return f(x);
    };
    auto [xs, ys] = zk::math::search_maximum<100>(counted, 0.0, std::numbers::pi, step, 0);
    EXPECT_EQ(samples, 37);
    EXPECT_NEAR(xs, 11 * step, 1e-12);
    EXPECT_EQ(ys, f(xs));
}

// The search run step by step through the record routines.
template <std::size_t N, class F>
std::pair<double, double> record_search(F&& f, double xlow, double xup, double step, int gsflag,
                                        std::ptrdiff_t npoints) {
    zk::math::GoldenSearch<N> s;
    const zk::Vec x(s.x.data(), npoints), y(s.y.data(), npoints);
    zk::math::ini_golden_search(x, y, s.xmove, s.lplimits, s.increment, s.proc, s.isgolden, s.finish, xlow, xup,
                                step, gsflag);
    const zk::math::GoldenSearchRecord r{x, y, s.xmove, s.ymove, s.lplimits, s.xdir, s.increment, s.proc,
                                         s.isgolden, s.update, s.finish, s.xi, s.yi};
    for (int guard = 0; !s.finish && guard < 100000; ++guard) {
        zk::math::gssafe(r, step, xup);
        if (s.update) s.yi = f(s.xi);
    }
    return {s.xi, s.yi};
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(GoldenSearch, TypedSearchesFollowTheRecordBitForBit) {
    // smooth, many maxima, flat, values that do not compare, a sampled kink
    const std::function<double(double)> fs[] = {
        [](double x) { return std::sin(7.0 * x) * std::cos(2.0 * x) + 0.1 * x; },
        [](double) { return 0.25; },
        [](double x) { return x > 1.0 && x < 2.0 ? std::nan("") : std::cos(3.0 * x); },
        [](double x) { return std::nan("") * x; },
        [](double x) { return -std::abs(x - 0.3); },
    };
    for (const auto& f : fs) {
        for (double step : {5.0 * std::numbers::pi / 180.0, 1e-3, 0.0, -1.0, 2.0, 4.0}) {
            for (std::ptrdiff_t npoints : {1, 3, 4, 9, 16, 100}) {
                std::vector<double> typed, recorded;
                auto log = [&f](std::vector<double>& seen) {
                    return [&f, &seen](double x) {
                        seen.push_back(x);
                        return f(x);
                    };
                };
                const auto g = zk::math::golden_maximum(log(typed), -0.5, 3.0, step, 3.0, npoints);
                const auto rg = record_search<100>(log(recorded), -0.5, 3.0, step, 1, npoints);
                EXPECT_EQ(std::memcmp(&g, &rg, sizeof g), 0) << step << " " << npoints;
                EXPECT_TRUE(same_bits(typed, recorded)) << step << " " << npoints;
                if (step <= 0.0 || npoints != 4) continue;
                typed.clear();
                recorded.clear();
                const auto sw = zk::math::sweep_maximum(log(typed), -0.5, 3.0, step, 1000000);
                const auto rs = record_search<100>(log(recorded), -0.5, 3.0, step, 0, npoints);
                EXPECT_EQ(std::memcmp(&sw, &rs, sizeof sw), 0) << step;
                EXPECT_TRUE(same_bits(typed, recorded)) << step;
            }
        }
    }
}

TEST(GoldenSearch, RoutinesStayInsideShortRecords) {
    std::array<double, 2> x{7.0, 7.0}, y{};
    std::array<double, 4> xmove{}, ymove{};
    std::array<double, 2> lplimits{};
    int incr = 5, subcall = 5, xdir = 0;
    zk::lgl golden = 0, finish = 1;
    zk::math::ini_golden_search(x, y, xmove, lplimits, incr, subcall, golden, finish, 0.0, 1.0, 0.1, 1);
    EXPECT_EQ(x[1], 1.0);
    EXPECT_NEAR(xmove[3], 0.6180339887498949, 1e-15);
    double xnext = -1.0, dx = -1.0;
    int increment = 2;  // x(3) does not exist: nothing happens
    zk::math::next_from_golden_search(xnext, dx, x, y, xmove, ymove, xdir, increment);
    EXPECT_EQ(increment, 2);
    EXPECT_EQ(xnext, -1.0);
}

}  // namespace

// Rotations, binomial coefficients and integer edge cases of the numerical
// toolkit through the C++ interface.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "numerics/imageprocessing.hpp"
#include "numerics/math.hpp"
#include "numerics/signalprocessing.hpp"

namespace {

// The 81-term sum per component, written out.
void naive_rotation_4th(const double* in, double* out, const zk::Mat3& r) {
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
                    out[i + 3 * j + 9 * k + 27 * l] = sum;
                }
}

}  // namespace

TEST(TensorRotation, FourthOrderMatchesFullSum) {
    zk::Tensor4 in{};
    for (std::size_t q = 0; q < in.size(); ++q) in[q] = std::sin(1.0 + 0.37 * static_cast<double>(q));
    const zk::Vec3 axis{0.48, 0.6, 0.64};
    zk::Tensor4 full{};
    const zk::Tensor4 fast = zk::math::tensor_rotation_4th(in, -1.3, axis);
    naive_rotation_4th(in.data(), full.data(), zk::math::rotation_matrix(axis, -1.3));
    for (std::size_t q = 0; q < in.size(); ++q) EXPECT_NEAR(fast[q], full[q], 1e-13);
}

TEST(TensorRotation, AbsentAxisIsX) {
    double in[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, a[9], b[9];
    const double x[3] = {1, 0, 0};
    const double angle = 0.4;
    tensorrotation2nd_(in, a, &angle, nullptr);
    tensorrotation2nd_(in, b, &angle, x);
    for (int q = 0; q < 9; ++q) EXPECT_EQ(a[q], b[q]);
}

TEST(PascalTriangle, ExactAndDefinedBeyondFourBytes) {
    EXPECT_EQ(zk::math::pascal_triangle(5, 2), 10.0);
    EXPECT_EQ(zk::math::pascal_triangle(3, 5), 0.0);
    EXPECT_EQ(zk::math::pascal_triangle(-4, 3), -20.0);
    EXPECT_EQ(zk::math::pascal_triangle(34, 17), 2333606220.0);
    EXPECT_EQ(zk::math::pascal_triangle(INT_MAX, INT_MAX - 1), static_cast<double>(INT_MAX));
    EXPECT_EQ(zk::math::pascal_triangle(INT_MIN, 2), 2305843010287435776.0);
    EXPECT_TRUE(std::isinf(zk::math::pascal_triangle(INT_MAX, INT_MAX / 2)));
}


namespace {

TEST(MathInterp, CppInterface) {
    const std::vector<double> x = {0, 1, 2, 3}, y = {0, 1, 2, 3};
    const std::vector<double> p = {-1, 0.25, 2.5};
    std::vector<double> out(3);
    zk::math::cubic_hermitian_interpolation(x, y, p, out);
    EXPECT_NEAR(out[0], -1.0, 1e-15);
    EXPECT_NEAR(out[1], 0.25, 1e-15);
    EXPECT_NEAR(zk::math::cubic_hermitian_integration(x, y, 0, 3), 4.5, 1e-14);
    double der[3];
    const double yc[] = {0, 1, 9}, xc[] = {0, 1, 3};
    zk::math::central_step_derivative(der, yc, xc);
    EXPECT_EQ(der[0], 1.0);
    EXPECT_EQ(der[1], 3.0);
    EXPECT_EQ(der[2], 4.0);
}

}  // namespace
