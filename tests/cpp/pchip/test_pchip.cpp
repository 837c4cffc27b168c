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

struct SlopeCase {
    std::vector<double> x, f, d;
    int ierr;
};

class Dpchim : public ::testing::TestWithParam<SlopeCase> {};

// Slopes start at -99 and ierr at -7, so any slope or flag the call fails to write breaks the
// comparison.
TEST_P(Dpchim, Slopes) {
    const SlopeCase& c = GetParam();
    std::vector<double> d(c.x.size(), -99.0);
    int ierr = -7;
    pc::dpchim(static_cast<int>(c.x.size()), c.x.data(), c.f.data(), d.data(), 1, ierr);
    EXPECT_EQ(ierr, c.ierr);
    for (std::size_t i = 0; i < d.size(); ++i) EXPECT_NEAR(d[i], c.d[i], 1e-14) << "slope " << i;
}

// ierr counts the changes of direction, with flat stretches not counted: {0,1,0,1,0} gives 3 and
// {0,0,1,1} gives 0. For x^2 the interior slope at x = 1 is the harmonic mean of the secants 1 and
// 3, 2·1·3/4 = 1.5, and the end slope is (3·1 − 3)/2 = 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Dpchim,
    ::testing::Values(SlopeCase{{0, 1}, {1, 3}, {2, 2}, 0},
                      SlopeCase{{0, 1, 2, 3}, {0, 1, 2, 3}, {1, 1, 1, 1}, 0},
                      SlopeCase{{0, 1, 2, 3}, {0, 1, 1, 2}, {1.5, 0, 0, 1.5}, 0},
                      SlopeCase{{0, 1, 2}, {0, 1, 0}, {2, 0, -2}, 1},
                      SlopeCase{{0, 1, 2, 3, 4}, {0, 1, 4, 9, 16}, {0, 1.5, 3.75, 35.0 / 6, 8}, 0},
                      SlopeCase{{0, 1, 2, 3, 4}, {0, 1, 0, 1, 0}, {2, 0, 0, 0, -2}, 3},
                      SlopeCase{{0, 1, 2, 3}, {0, 0, 1, 1}, {0, 0, 0, 0}, 0},
                      SlopeCase{{0, 1, 2, 3}, {0, 1, 1, 0}, {1.5, 0, 0, -1.5}, 1},
                      SlopeCase{{0, 1, 2, 3, 4, 5}, {0, 1, 1, 1, 0, 0}, {1.5, 0, 0, 0, 0, 0}, 1}),
    [](const ::testing::TestParamInfo<SlopeCase>& info) { return "case" + std::to_string(info.index); });

// The end formula gives ((2·1 + 0.1)·1 − 1·(−10))/1.1 = 11. The secants 1 and −10 differ in sign,
// so 11 is cut to 3·1. At the right end, −11 stays, because it is under 3·10.
TEST(Dpchim, LimitsFirstSlopeAtThreeSecants) {
    const double x[] = {0, 1, 1.1}, f[] = {0, 1, 0};
    double d[3];
    int ierr = 0;
    pc::dpchim(3, x, f, d, 1, ierr);
    EXPECT_EQ(d[0], 3.0);
    EXPECT_EQ(d[1], 0.0);
    EXPECT_NEAR(d[2], -11.0, 0.1);
    EXPECT_EQ(ierr, 1);
}

// Stride 2 reads f and writes d only at even positions, so the 7s in f are ignored and the odd
// slots of d keep 5; the slopes equal those of the {0,1,0} case.
TEST(Dpchim, StrideLeavesOtherRows) {
    const double x[] = {0, 1, 2};
    const double f[] = {0, 7, 1, 7, 0, 7};
    double d[] = {5, 5, 5, 5, 5, 5};
    int ierr = 0;
    pc::dpchim(3, x, f, d, 2, ierr);
    EXPECT_EQ(d[0], 2.0);
    EXPECT_EQ(d[2], 0.0);
    EXPECT_EQ(d[4], -2.0);
    EXPECT_EQ(d[1], 5.0);
    EXPECT_EQ(d[3], 5.0);
}

TEST(Helpers, SignTestAndKernels) {
    // The sign test gives 0 when either argument is zero, including −0.0, −1 for opposite signs
    // and +1 for equal ones.
    EXPECT_EQ(pc::dpchst(-0.0, 5.0), 0.0);
    EXPECT_EQ(pc::dpchst(-2.0, 5.0), -1.0);
    EXPECT_EQ(pc::dpchst(-2.0, -5.0), 1.0);
    // integral over the whole cubic: (h/2)(f1 + f2) + (h^2/12)(d1 - d2)
    EXPECT_NEAR(pc::dchfie(1, 3, 2, 5, 0.5, -1, 1, 3), 7.0 + 4.0 / 12 * 1.5, 1e-14);
    // With equal interval ends x1 = x2 = 1 the integral is 0.
    EXPECT_EQ(pc::dchfie(1, 1, 2, 5, 0.5, -1, 0, 3), 0.0);
    double fe[2];
    int next[2], ierr = 0;
    const double xe[] = {1.0, 3.0};
    // Evaluating at the two interval ends returns f1 = 2 and f2 = 5.
    pc::dchfev(1, 3, 2, 5, 0.5, -1, 2, xe, fe, next, ierr);
    EXPECT_EQ(fe[0], 2.0);
    EXPECT_NEAR(fe[1], 5.0, 1e-14);
    double s[] = {1, 3};
    const double xs[] = {0, 1, 2};
    // The secants 1 and 3 over 0, 1, 2 are those of x^2, whose derivative at x = 2 is 4.
    EXPECT_EQ(pc::dpchdf(3, xs, s, ierr), 4.0);
    EXPECT_EQ(ierr, 0);
}

TEST(Dpchia, LineAndParabolaCases) {
    const double x[] = {0, 1, 2, 3}, f[] = {0, 1, 2, 3}, d[] = {1, 1, 1, 1};
    bool skip = false;
    int ierr = -9;
    // On f(x) = x the integral from 0.5 to 2.5 is (6.25 − 0.25)/2 = 3; skip comes back true after
    // the first call.
    EXPECT_NEAR(pc::dpchia(4, x, f, d, 1, skip, 0.5, 2.5, ierr), 3.0, 1e-14);
    EXPECT_TRUE(skip);
    EXPECT_EQ(ierr, 0);
    EXPECT_NEAR(pc::dpchia(4, x, f, d, 1, skip, 2.5, 0.5, ierr), -3.0, 1e-14);
    EXPECT_NEAR(pc::dpchia(4, x, f, d, 1, skip, 1.2, 1.7, ierr), 0.725, 1e-14);
    // Bounds outside [0, 3] still integrate the extended line; ierr 1 flags one bound outside and
    // 3 flags both.
    EXPECT_NEAR(pc::dpchia(4, x, f, d, 1, skip, -1, 1, ierr), 0.0, 1e-14);
    EXPECT_EQ(ierr, 1);
    EXPECT_NEAR(pc::dpchia(4, x, f, d, 1, skip, -1, 4, ierr), 7.5, 1e-14);
    EXPECT_EQ(ierr, 3);
    EXPECT_EQ(pc::dpchia(4, x, f, d, 1, skip, 5, 5, ierr), 0.0);
    EXPECT_EQ(ierr, 3);

    const double x2[] = {0, 1, 2, 3, 4}, f2[] = {0, 1, 4, 9, 16}, d2[] = {0, 1.5, 3.75, 35.0 / 6, 8};
    // On [0, 1]: (1/2)(0 + 1) + (1/12)(0 − 1.5) = 0.375. Over [0, 4] the trapezoids sum to 22, and
    // the slope terms telescope to (0 − 8)/12, which gives 64/3.
    EXPECT_NEAR(pc::dpchqa(5, x2, f2, d2, 0, 1, ierr), 0.375, 1e-14);
    EXPECT_NEAR(pc::dpchqa(5, x2, f2, d2, 0, 4, ierr), 64.0 / 3, 1e-13);
    EXPECT_NEAR(pc::dpchqa(5, x2, f2, d2, 0.5, 3.5, ierr), 14.2413, 1e-4);
    EXPECT_NEAR(pc::dpchqa(5, x2, f2, d2, 3.5, 5, ierr), 27.2734, 1e-4);
    // ierr 2 flags the upper bound 5 beyond the last node 4.
    EXPECT_EQ(ierr, 2);
    EXPECT_EQ(pc::dpchid(5, x2, f2, d2, 1, skip, 3, 3, ierr), 0.0);
    // dpchid takes 1-based node indices, so 5 and 1 are x = 4 and x = 0, and the reversed order
    // negates 64/3.
    EXPECT_NEAR(pc::dpchid(5, x2, f2, d2, 1, skip, 5, 1, ierr), -64.0 / 3, 1e-13);
}

TEST(Dpchfe, UnsortedPointsAndExtrapolationCount) {
    const double x[] = {0, 1, 2, 4}, f[] = {1, 3, 2, 6};
    double d[4];
    int ierr = 0;
    pc::dpchim(4, x, f, d, 1, ierr);
    const std::vector<double> sorted = {-2, -0.5, 0, 0.3, 1, 1.5, 2, 3.9, 4, 6};
    const std::vector<double> shuffled = {3.9, -0.5, 6, 0.3, 2, -2, 1.5, 4, 0, 1};
    std::vector<double> fs(sorted.size()), fu(shuffled.size());
    bool skip = false;
    // Three of the ten points (−2, −0.5 and 6) lie outside [0, 4], hence ierr 3; shuffling the
    // points must give the same value for each one.
    pc::dpchfe(4, x, f, d, 1, skip, 10, sorted.data(), fs.data(), ierr);
    EXPECT_EQ(ierr, 3);
    pc::dpchfe(4, x, f, d, 1, skip, 10, shuffled.data(), fu.data(), ierr);
    EXPECT_EQ(ierr, 3);
    for (std::size_t i = 0; i < shuffled.size(); ++i) {
        const auto k = std::find(sorted.begin(), sorted.end(), shuffled[i]) - sorted.begin();
        EXPECT_EQ(fu[i], fs[k]) << shuffled[i];
    }
    // At the nodes x = 0 and x = 1 the data values 1 and 3 come back exactly.
    EXPECT_EQ(fs[2], 1.0);
    EXPECT_EQ(fs[4], 3.0);
}

TEST(Dpchsp, NotAKnotSplineReproducesCubics) {
    const double x[] = {0, 0.5, 1.5, 2, 3.5, 4};
    double f[6], d[6], wk[12];
    for (int i = 0; i < 6; ++i) f[i] = x[i] * x[i] * x[i] - 2 * x[i];
    int ierr = 0;
    // The data are the cubic x^3 − 2x, so the not-a-knot spline reproduces it and its slopes 3x^2
    // − 2; wk holds 2n entries.
    pc::dpchez(6, x, f, d, true, wk, 12, ierr);
    EXPECT_EQ(ierr, 0);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(d[i], 3 * x[i] * x[i] - 2, 1e-12);
}

TEST(MessagePackage, TablesAndPrinting) {
    auto& t = pc::MessageTables::instance();
    // Reading with false leaves the value unchanged, so a second read returns the same value.
    EXPECT_EQ(t.j4save(2, 0, false), 2);
    EXPECT_EQ(t.j4save(2, 0, false), 2);
    EXPECT_EQ(t.j4save(4, 0, false), 10);
    EXPECT_EQ(t.j4save(12, 5, true), 0);
    EXPECT_EQ(pc::i1mach(4), 6);
    EXPECT_EQ(pc::i1mach(9), 2147483647);

    // A repeated message raises its count from 1 to 2. Nine more routines fill ten rows, so the
    // eleventh distinct message returns 0 and is counted among the other errors.
    EXPECT_EQ(t.xersve("SLATEC", "DPCHIM", "SAME", 1, -1, 1), 1);
    EXPECT_EQ(t.xersve("SLATEC", "DPCHIM", "SAME", 1, -1, 1), 2);
    for (int k = 0; k < 9; ++k) {
        std::string routine(1, 'R');
        routine += std::to_string(k);
        t.xersve("SLATEC", routine, "M", 1, -1, 1);
    }
    EXPECT_EQ(t.xersve("SLATEC", "ELEVENTH", "M", 1, -1, 1), 0);
    ::testing::internal::CaptureStdout();
    // The all-blank call prints the table, with DPCHIM at count 2 and one other error.
    t.xersve(" ", " ", " ", 0, 0, 0);
    const std::string table = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(table.find(" SLATEC     DPCHIM     SAME                        -1         1         2\n"),
              std::string::npos);
    EXPECT_NE(table.find("0OTHER ERRORS NOT INDIVIDUALLY TABULATED =          1\n"), std::string::npos);
    EXPECT_EQ(t.xersve("SLATEC", "DPCHIM", "SAME", 1, -1, 1), 1);  // the table was cleared
    // Clears the table again so that later tests start from an empty one.
    t.xersve(" ", " ", " ", 0, 0, 0);

    ::testing::internal::CaptureStdout();
    // "$$" starts a new line, and a leading "$$" adds no empty line. An all-blank message prints a
    // single space. Long text wraps at word boundaries so that prefix plus text fits in 72
    // columns.
    pc::xerprn(" ***", -1, "A$$B", 72);
    pc::xerprn(" ***", -1, "$$A", 72);
    pc::xerprn("    ", 0, "   ", 72);
    const std::string words(
        "ALPHA BETA GAMMA DELTA EPSILON ZETA ETA THETA IOTA KAPPA LAMBDA MU NU XI OMICRON PI RHO SIGMA");
    pc::xerprn(" *  ", -1, words, 72);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              " ***A\n ***B\n ***A\n \n"
              " *  ALPHA BETA GAMMA DELTA EPSILON ZETA ETA THETA IOTA KAPPA LAMBDA MU NU XI\n"
              " *  OMICRON PI RHO SIGMA\n");
}

TEST(MessagePackageDeathTest, ReportEndsTheProcess) {
    const double x[] = {0, 1, 1}, f[] = {0, 1, 2};
    double d[3];
    int ierr = 0;
    // Repeated abscissas, a fatal xermsg and an out-of-range i1mach index each end the process
    // with code 1 and "STOP 1".
    EXPECT_EXIT(pc::dpchim(3, x, f, d, 1, ierr), ::testing::ExitedWithCode(1), "^STOP 1\n$");
    EXPECT_EXIT(pc::xermsg("SLATEC", "DPCHFE", "ERROR RETURN FROM DCHFEV -- FATAL", -5, 2),
                ::testing::ExitedWithCode(1), "STOP 1");
    EXPECT_EXIT(pc::i1mach(17), ::testing::ExitedWithCode(1), "STOP 1");
}

}  // namespace
