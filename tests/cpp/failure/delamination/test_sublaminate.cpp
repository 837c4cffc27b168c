/*
 * Tests the sublaminate buckling code: the coefficient tables of rectangular shapes, including two
 * codes that give the same table and an unknown combination that is refused. It also tests the
 * buckling analysis of a chain of equal plies with every interface delaminated: how many result
 * columns it writes, the case of a single ply, and an interface without a shape.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "failure/delamination/sublaminate.hpp"
#include "support/error_record.hpp"

namespace {

using namespace zk;

constexpr std::array<double, 9> cfrp{140e3, 9e3, 9e3, 0.3, 0.3, 0.45, 4.5e3, 4.5e3, 3.1e3};

// n plies of 0.2 with every interface delaminated (30 x 30 ellipse).
template <int N>
struct Chain {
    std::array<double, 9 * N> elastic{};
    std::array<double, N> orientation{};
    std::array<double, N> thickness{};
    // Column i of delam holds interface i's sizes, 30 by 30 with a zero third entry.
    std::array<double, 3 * (N - 1)> delam{};
    std::array<int, N - 1> shape{};
    Chain() {
        for (int k = 0; k < N; ++k) {
            for (int i = 0; i < 9; ++i) elastic[9 * k + i] = cfrp[i];
            thickness[k] = 0.2;
        }
        for (int i = 0; i < N - 1; ++i) {
            delam[3 * i] = delam[3 * i + 1] = 30.0;
            shape[i] = sublaminate::ellipse;
        }
    }
    laminate::Stack stack() const { return {elastic.data(), orientation.data(), thickness.data(), N}; }
};

TEST(Sublaminate, TablesAliasAndRefuseUnknownCodes) {
    ErrorRecord r;
    Mat6 a, b;
    EXPECT_TRUE(sublaminate::coefficient_table(a, sublaminate::rectangle, sublaminate::Table::bending, 4));
    // Codes 4 and 16 must give the same bending table.
    EXPECT_TRUE(sublaminate::coefficient_table(b, sublaminate::rectangle, sublaminate::Table::bending, 16));
    EXPECT_EQ(a, b);
    EXPECT_DOUBLE_EQ(a(0, 3), -32768.0 / 11025.0);
    EXPECT_EQ(r.status(), 0);
    // The tangential rectangle has no geometric table: the call returns false, zeroes the matrix
    // and records the message.
    EXPECT_FALSE(sublaminate::coefficient_table(a, sublaminate::tangential_rectangle, sublaminate::Table::geometric, 4));
    EXPECT_EQ(a, Mat6{});
    EXPECT_EQ(r.text(), "Error: Default case in subroutine GetKGRectTang. Please check your input paramet");
}

TEST(Sublaminate, ChainBucklesPlyByPlyWithinTheColumnsGiven) {
    ErrorRecord r;
    Chain<4> c;
    // One column fewer than the records of a full chain, plus a guard column
    // that must stay untouched.
    std::array<double, 12 * 4> real;
    std::array<int, 4 * 4> ints;
    real.fill(-7.0);
    ints.fill(-7);
    const double epsbuck = sublaminate::delaminated_buckling_analysis(
        Mat(real.data(), 12, 3), MatView<int>(ints.data(), 4, 3), 1200.0, c.stack(), CMat(c.delam.data(), 3, 3),
        VecView<const int>(c.shape.data(), 3));
    // Each written ints column is (k, k, k, 0) for k = 1 to 3, one per pass. The fourth column
    // stays -7 because only 3 columns are passed.
    const std::array<int, 12> expected{1, 1, 1, 0, 2, 2, 2, 0, 3, 3, 3, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(ints[i], expected[i]) << i;
    for (int i = 12; i < 16; ++i) EXPECT_EQ(ints[i], -7);
    // Real column 3 (entries 36 to 47) is the guard column.
    for (int i = 36; i < 48; ++i) EXPECT_EQ(real[i], -7.0);
    // The returned strain is row 0 of the first real column.
    EXPECT_EQ(epsbuck, real[0]);
    EXPECT_GT(epsbuck, 0.0);
    EXPECT_EQ(r.status(), 0);
}

TEST(Sublaminate, SinglePlyWritesNothing) {
    Chain<2> c;
    std::array<double, 12> real;
    std::array<int, 4> ints;
    real.fill(-7.0);
    ints.fill(-7);
    // sub(0, 1) leaves one ply and zero columns are passed, so nothing may be written and the
    // strain is 0.
    const double epsbuck = sublaminate::delaminated_buckling_analysis(
        Mat(real.data(), 12, 0), MatView<int>(ints.data(), 4, 0), 1200.0, c.stack().sub(0, 1),
        CMat(c.delam.data(), 3, 0), VecView<const int>(c.shape.data(), 0));
    EXPECT_EQ(epsbuck, 0.0);
    for (int v : ints) EXPECT_EQ(v, -7);
    for (double v : real) EXPECT_EQ(v, -7.0);
}

TEST(Sublaminate, UnshapedDelaminationNeverBuckles) {
    // A delaminated interface with shape 0: zero matrices, the toolkit's
    // inversion message, a strain that is not finite and no pass record.
    ErrorRecord r;
    Chain<2> c;
    // The only interface has shape none.
    c.shape[0] = sublaminate::none;
    std::array<double, 12> real{};
    std::array<int, 4> ints{};
    const double epsbuck = sublaminate::delaminated_buckling_analysis(
        Mat(real.data(), 12, 1), MatView<int>(ints.data(), 4, 1), 1200.0, c.stack(), CMat(c.delam.data(), 3, 1),
        VecView<const int>(c.shape.data(), 1));
    EXPECT_EQ(epsbuck, 0.0);
    // The ints record (1, 1, 2, 0), real row 2 holds the input 1200, and the status is -2.
    EXPECT_EQ((std::array<int, 4>{ints[0], ints[1], ints[2], ints[3]}), (std::array<int, 4>{1, 1, 2, 0}));
    EXPECT_EQ(real[2], 1200.0);
    EXPECT_EQ(r.status(), -2);
}

}  // namespace
