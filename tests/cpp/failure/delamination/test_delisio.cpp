/*
 * Tests the Delisio delamination routines: list-directed formatting of reals, and the columns
 * written into the 13-row result matrices of the tension and compression growth analyses. It also
 * covers the defaults of their absent options, and the static fallback and console output of the
 * no-growth allowable search. Each strip is built from the same four-ply 0/90/90/0 stack.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "failure/delamination/delisio.hpp"
#include "support/error_record.hpp"

namespace {

using namespace zk;

const std::array<double, 12> props{140e3, 9e3, 9e3, 0.3, 0.3, 0.45, 4.6e3, 4.6e3, 3.1e3, 0.3, 5.0, 1e-3};
const std::array<double, 4> cross{0.0, 90.0, 90.0, 0.0};

// The strip is built from views of the namespace-level arrays cross and props.
delisio::Strip make_strip() { return {CVec(cross.data(), 4), 0.125, CVec(props.data(), 12), 100.0, 50.0, 2.0}; }

TEST(DelisioFormat, ListDirectedReals) {
    // Each real takes 25 characters: 17 significant digits padded with blanks, or an E-exponent
    // field when the value is small or large.
    EXPECT_EQ(delisio::list_directed(1.0), "  1.0000000000000000     ");
    EXPECT_EQ(delisio::list_directed(0.2), " 0.20000000000000001     ");
    EXPECT_EQ(delisio::list_directed(0.0), "  0.0000000000000000     ");
    EXPECT_EQ(delisio::list_directed(-1e-3), " -1.0000000000000000E-003");
    EXPECT_EQ(delisio::list_directed(1e4), "  10000.000000000000     ");
    EXPECT_EQ(delisio::list_directed(2.5e20), "  2.5000000000000000E+020");
}

TEST(DelisioTension, AbsentJumpIsATenthOfTheCycles) {
    ErrorRecord rec;
    std::vector<double> res(13 * 1000, 7.0);
    const Vec6 dof{0.005, 0.002, 0, 0, 0, 0};
    delisio::dela_tension(Mat(res.data(), 13, 1000), make_strip(), dof, 2, 4.0, 6.0, 2.0, 25);
    // Row 0 of column k must be 2k for k = 1 to 12, and column 13 stays zero.
    for (int k = 1; k <= 12; ++k) EXPECT_EQ(res[13 * k], 2.0 * k);
    EXPECT_EQ(res[13 * 13], 0.0);
    EXPECT_EQ(res[9], 1.0);  // absent onset constants (1, 0)
    delisio::dela_tension(Mat(res.data(), 13, 1000), make_strip(), dof, 2, 4.0, 6.0, 2.0, 5);
    EXPECT_EQ(res[13 * 5], 5.0);
    EXPECT_EQ(rec.status(), 0);
    // An explicit 0 for the last argument records -3, yet column 0 is still written and column 1
    // is zeroed.
    delisio::dela_tension(Mat(res.data(), 13, 1000), make_strip(), dof, 2, 4.0, 6.0, 2.0, 5, 0);
    EXPECT_EQ(rec.status(), -3);
    EXPECT_NE(res[1], 0.0);  // column 0 written
    EXPECT_EQ(res[13], 0.0);
}

TEST(DelisioCompression, GuardsWriteColumnZeroOrNothing) {
    ErrorRecord rec;
    std::vector<double> res(13 * 6, 7.0);
    const Vec6 dof{-0.004, 0.0012, 0, 0, 0, 0};
    delisio::dela_comp_growth(Mat(res.data(), 13, 6), make_strip(), dof, 1, 8.0, 20.0, 5, 0);
    EXPECT_EQ(rec.status(), -3);
    // Under this guard, column 0 still carries 20 in row 3 while every later column is zeroed.
    EXPECT_EQ(res[3], 20.0);
    for (int i = 13; i < 78; ++i) EXPECT_EQ(res[i], 0.0);
    std::fill(res.begin(), res.end(), 7.0);
    // With 4 in the fifth argument, the whole matrix is zeroed and no column is written.
    delisio::dela_comp_growth(Mat(res.data(), 13, 6), make_strip(), dof, 4, 8.0, 20.0, 5);
    for (double x : res) EXPECT_EQ(x, 0.0);
}

TEST(DelisioCompression, AbsentOptionsTakeTheLibraryDefaults) {
    ErrorRecord rec;
    const Vec6 dof{-0.004, 0.0012, 0, 0, 0, 0};
    std::vector<double> a(13 * 3), b(13 * 3);
    delisio::dela_comp_growth(Mat(a.data(), 13, 3), make_strip(), dof, 1, 8.0, 20.0, 2);
    // Passing 1 and 0.1 explicitly must give the same matrix as leaving them out, so these are the
    // defaults.
    delisio::dela_comp_growth(Mat(b.data(), 13, 3), make_strip(), dof, 1, 8.0, 20.0, 2, 1, 0.1);
    EXPECT_EQ(a, b);
    EXPECT_EQ(rec.status(), 0);
}

TEST(DelisioAllowables, AbsentCyclesAreStaticAndSilent) {
    const std::array<double, 4> cracks{1.0, 0.0, 0.0, 0.0};
    std::array<double, 4> allow{}, force{};
    const std::array<double, 2> sizes{6.0, 4.0};
    testing::internal::CaptureStdout();
    // Without a cycle argument, the search returns the static allowable, also stored in allow[0],
    // and prints nothing.
    const auto s = delisio::find_allowable_nogrowth_tension(Vec(allow.data(), 4), Vec(force.data(), 4), make_strip(),
                                                            CVec(cracks.data(), 4), CMat(sizes.data(), 1, 2));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(*s, allow[0]);
    testing::internal::CaptureStdout();
    delisio::find_allowable_nogrowth_tension(Vec(allow.data(), 4), Vec(force.data(), 4), make_strip(),
                                             CVec(cracks.data(), 4), CMat(sizes.data(), 1, 2), {{}, {}, 0.0});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " Invalid number of cycles was given\n Static limit is calculated\n");
}

}  // namespace
