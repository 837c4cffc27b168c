/*
 * Checks the guards of the laminate routines. Each call with a ply index, height count or
 * sub-range outside a three-ply stack must return zeros and leave an error record with status -3.
 * The record's text must start with the routine's name and end with the refused value. ThreePlies
 * builds that stack from the cfrp constants, and expect_record and all_zero hold the shared
 * checks. The last test multiplies a 6x6 matrix by its inverse and expects an all-zero 3x3 to be
 * recorded as singular with status -2.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "mechanics/laminates/laminate.hpp"
#include "support/error_record.hpp"

namespace {

using namespace zk;

// Nine constants for one ply; ThreePlies copies the same nine into every ply.
constexpr std::array<double, 9> cfrp{140e3, 10e3, 10e3, 0.3, 0.3, 0.45, 5e3, 5e3, 3.5e3};

// Three plies with equal constants, at orientations 0, 45 and 90, with thicknesses 0.1, 0.2 and
// 0.3, so the stack is 0.6 thick in all.
struct ThreePlies {
    // Ply k holds entries 9k to 9k+8, so ply 2 ends at entry 26.
    std::array<double, 27> elastic{};
    std::array<double, 3> orientation{0, 45, 90};
    std::array<double, 3> thickness{0.1, 0.2, 0.3};
    ThreePlies() {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 9; ++i) elastic[9 * k + i] = cfrp[i];
    }
    // Hands the three arrays over by pointer with a ply count of 3.
    laminate::Stack stack() const { return {elastic.data(), orientation.data(), thickness.data(), 3}; }
};

// Checks a refusal: status -3, text that begins with the routine name (rfind at position 0 only
// matches a prefix), and text that ends with the refused value.
void expect_record(const ErrorRecord& r, const std::string& routine, const std::string& value) {
    EXPECT_EQ(r.status(), -3);
    EXPECT_EQ(r.text().rfind(routine, 0), 0u) << r.text();
    // Compares the last value.size() characters, so the text must be at least as long as the
    // value.
    EXPECT_EQ(r.text().substr(r.text().size() - value.size()), value) << r.text();
}

// True only if every entry is exactly zero, which is how a refused matrix comes back.
bool all_zero(const Mat3& m) {
    for (double x : m)
        if (x != 0.0) return false;
    return true;
}

}  // namespace

TEST(LaminateGuards, PlyHeightOutsideTheStack) {
    const ThreePlies s;
    // Ply indices 4 and -1 lie outside the three plies, and (0, 1) is refused as well. In every
    // case the text must end with the ply index.
    for (auto [iply, zpos] : {std::pair{4, 0}, {-1, 2}, {0, 1}}) {
        ErrorRecord r;
        EXPECT_EQ(laminate::ply_z(CVec(s.thickness.data(), 3), iply, zpos), 0.0);
        expect_record(r, "GetPlyZCoord", std::to_string(iply));
    }
    ErrorRecord r;
    // Ply 0 with zpos 2 is accepted and gives -0.3, half of the 0.6 stack thickness below the
    // mid-plane.
    EXPECT_DOUBLE_EQ(laminate::ply_z(CVec(s.thickness.data(), 3), 0, 2), -0.3);
    EXPECT_EQ(r.status(), 0);
}

TEST(LaminateGuards, PartialMatricesAndJumpsOutsideTheStack) {
    const ThreePlies s;
    {
        ErrorRecord r;
        // Index 4 lies beyond the three plies, and the matrix must come back all zeros.
        EXPECT_TRUE(all_zero(laminate::partial_a_matrix(s.stack(), 0.0, 4)));
        expect_record(r, "GetPartialAMatrix", "4");
    }
    {
        ErrorRecord r;
        EXPECT_TRUE(all_zero(laminate::partial_b_matrix(s.stack(), 0.0, 0)));
        expect_record(r, "GetPartialBMatrix", "0");
    }
    {
        ErrorRecord r;
        // Index 5 is refused against three orientations.
        EXPECT_EQ(laminate::d_angle(CVec(s.orientation.data(), 3), 1, 5), 0.0);
        expect_record(r, "GetdAngle", "5");
    }
    {
        ErrorRecord r;
        // The stack from sub(0, 0) is refused, and the value reported is 0.
        EXPECT_EQ(laminate::decoup_angle(s.stack().sub(0, 0)), 0.0);
        expect_record(r, "GetDecoupAngle", "0");
    }
}

TEST(LaminateGuards, SubLaminatesOutsideTheStack) {
    const ThreePlies s;
    {
        ErrorRecord r;
        // Sub-laminate 7 of a three-ply stack gives the pair {0, 0}.
        EXPECT_EQ(laminate::sub_laminate_stack(CVec(s.thickness.data(), 3), 7), (std::array<int, 2>{0, 0}));
        expect_record(r, "GetSubLaminateStack", "7");
    }
    {
        ErrorRecord r;
        // The range {2, 4} reaches past the three plies and is refused with its upper bound, 4.
        EXPECT_TRUE(all_zero(laminate::sub_laminate_matrix('A', s.stack(), {2, 4})));
        expect_record(r, "GetSubLaminateXMatrix", "4");
    }
    ErrorRecord r;
    EXPECT_TRUE(all_zero(laminate::sub_laminate_matrix('A', s.stack(), {3, 2})));  // empty: no record
    EXPECT_EQ(r.status(), 0);
}

// Counts {0, 4} contain a zero, and {1, 2} sum to 3 while sestress has 4 columns. Both must be
// refused, and every output entry must be zeroed.
TEST(LaminateGuards, BottomTopStressCounts) {
    std::array<double, 6 * 4> sestress{};
    for (int i = 0; i < 24; ++i) sestress[i] = i + 1;
    std::array<double, 6 * 4> sbt{};
    const std::array<int, 2> zero_count{0, 4}, short_sum{1, 2};
    for (const auto& counts : {zero_count, short_sum}) {
        ErrorRecord r;
        // Refilled each pass, so any zero can only come from the routine.
        sbt.fill(5.0);
        laminate::ply_bottom_top_stress(Mat(sbt.data(), 6, 4), CMat(sestress.data(), 6, 4),
                                        VecView<const int>(counts.data(), 2));
        EXPECT_EQ(r.status(), -3) << r.text();
        EXPECT_EQ(r.text().rfind("GetPlyBottomTopStress", 0), 0u);
        for (double x : sbt) EXPECT_EQ(x, 0.0);
    }
}

TEST(LaminateGuards, ShearAndRecoveryOutsideTheStack) {
    const ThreePlies s;
    {
        ErrorRecord r;
        // Ply index 4 again lies past the last ply, and all four entries of the 2x2 result must be
        // zero.
        const SMat<2> f = laminate::small_f_matrix(s.stack(), 0.0, Mat3::identity(), Mat3::identity(), 4);
        EXPECT_EQ(f[0] + f[1] + f[2] + f[3], 0.0);
        expect_record(r, "GetSmallFMatrix", "4");
    }
    // Seven heights through the 0.6 thickness, from -0.3 to 0.3, and a table of four values per
    // height.
    std::array<double, 7> z{-0.3, -0.25, -0.2, -0.1, 0.0, 0.15, 0.3};
    std::array<double, 28> table{};
    table.fill(1.0);
    {
        ErrorRecord r;
        const SMat<2> f = laminate::arbitrary_small_f(4, 0.0, CVec(z.data(), 7), CMat(table.data(), 7, 4));
        EXPECT_EQ(f[0], 0.0);
        expect_record(r, "GetArbitrarySmallF", "4");
    }
    std::array<double, 9 * 7> xint{};
    xint.fill(3.0);
    const std::array<int, 3> counts{2, 2, 3};  // 8 heights for 7
    {
        ErrorRecord r;
        // xint is prefilled with 3.0, and all 3 by 21 entries must be zero after the refusal.
        laminate::laminate_integral(Mat(xint.data(), 3, 21), 1.0, CMat(s.elastic.data(), 9, 3),
                                    CVec(s.orientation.data(), 3), CVec(z.data(), 7),
                                    VecView<const int>(counts.data(), 3), false);
        EXPECT_EQ(r.status(), -3);
        EXPECT_EQ(r.text().rfind("GetArbitraryLaminateIntegral", 0), 0u);
        for (double x : xint) EXPECT_EQ(x, 0.0);
    }
    {
        ErrorRecord r;
        std::array<double, 6 * 7> pij{};
        // Refilled because the previous case zeroed it. Only the first 42 entries (3 by 14) are in
        // this view and checked.
        xint.fill(3.0);
        laminate::partial_cd_with_curvature(Mat(xint.data(), 3, 14), CMat(pij.data(), 3, 14),
                                            CMat(s.elastic.data(), 9, 3), CVec(s.orientation.data(), 3),
                                            CVec(z.data(), 7), VecView<const int>(counts.data(), 2), 0, 0, 2, 1);
        expect_record(r, "GetPartialCDwithCurvature", "2");
        for (int i = 0; i < 42; ++i) EXPECT_EQ(xint[i], 0.0);
    }
    {
        ErrorRecord r;
        std::array<double, 6> sbt{1, 1, 1, 1, 1, 1};
        std::array<double, 5> sint{};
        // z is viewed with five heights against six values in sbt, and the text must end with 5.
        laminate::integral_of_membrane_normal_stress(Vec(sint.data(), 5), CVec(sbt.data(), 6), CVec(z.data(), 5),
                                                     0.5, 0.0);
        expect_record(r, "GetIntegralOfMembraneNormalStress", "5");
    }
}

TEST(LaminateAlgebra, InverseOfFixedSizeMatrices) {
    Mat6 a{};
    // A diagonal of 10 plus sine terms of size at most 1 keeps each diagonal entry large against
    // its row.
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) a(i, j) = (i == j ? 10.0 : 0.0) + std::sin(1.0 + i + 7 * j);
    a(0, 0) = 0.0;  // the first pivot comes from another row
    const Mat6 p = laminate::mul(a, laminate::inverse(a));
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(p(i, j), i == j ? 1.0 : 0.0, 1e-13);
    ErrorRecord r;
    // An all-zero 3x3 has no inverse. The result is discarded, and only the status -2 and the
    // fixed message are checked.
    laminate::inverse(Mat3{});
    EXPECT_EQ(r.status(), -2);
    EXPECT_EQ(r.text(), "Matrix inverse becomes numerically singular!");
}
