/*
 * Tests the DIC delamination routines: compressive failure on a strain profile with two peaks, its
 * refusal of an empty profile, and the damage influence factor passing over ply ranges that fall
 * outside the stack.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "failure/delamination/dic.hpp"
#include "support/error_record.hpp"

namespace {

using namespace zk;

TEST(DicComprFailure, TwoBumpsFailAtTheHigherValley) {
    ErrorRecord rec;
    // The profile peaks at 60 (x = 3) and 50 (x = 7); the valleys between them are 15 (x = 5) and
    // 12 (x = 9).
    const std::array<double, 11> s{10, 20, 30, 60, 30, 15, 25, 50, 25, 12, 18};
    std::array<double, 11> x{};
    for (int k = 0; k < 11; ++k) x[k] = k;
    const std::array<double, 1> t{2.0};
    std::array<double, 4> res{};
    std::array<double, 22> dist{};
    dic::compr_failure(Vec(res.data(), 4), Mat(dist.data(), 11, 2), CVec(s.data(), 11), CVec(x.data(), 11),
                       CVec(t.data(), 1), 0.0, 600.0, -1000.0, 0.5, 10.0, 4.0);
    // res[3] = 9 puts failure at the point whose value is 12, so f = 600 / 12 = 50 scales the
    // results and the distribution.
    const double f = 600.0 / 12.0;
    EXPECT_DOUBLE_EQ(res[0], 1000.0 * f);
    EXPECT_DOUBLE_EQ(res[1], 0.5 * f / 10.0);
    EXPECT_DOUBLE_EQ(res[2], 1000.0 * f / 8.0);
    EXPECT_EQ(res[3], 9.0);
    // Row 3 of the first distribution column is the profile value 60 scaled by f.
    EXPECT_DOUBLE_EQ(dist[3], 60.0 * f);
    EXPECT_EQ(rec.status(), 0);
}

TEST(DicComprFailure, NoPointsRecordAndLeaveZeros) {
    ErrorRecord rec;
    std::array<double, 4> res{1, 1, 1, 1};
    const std::array<double, 1> t{1.0};
    // With no points, res is zeroed and status -3 is recorded.
    dic::compr_failure(Vec(res.data(), 4), Mat(nullptr, 0, 2), CVec(nullptr, 0), CVec(nullptr, 0),
                       CVec(t.data(), 1), 0.0, 1.0, 1.0, 1.0, 1.0, 1.0);
    EXPECT_EQ(res, (std::array<double, 4>{}));
    EXPECT_EQ(rec.status(), -3);
}

TEST(DicDamageInfluence, PlyRangesOutsideTheStackArePassedOver) {
    ErrorRecord rec;
    const std::array<double, 4> t{0.25, 0.25, 0.25, 0.25};
    std::array<double, 36> real{};
    std::array<int, 12> ints{};
    // The ints form 3 columns of 4 rows, one per interface. Entries 1 and 2 give interface 1's ply
    // range, and entries 5 and 6 give interface 2's range. real[13] is row 1 of real's second
    // column.
    ints[1] = 0, ints[2] = 7;               // interface 1: plies 0..7
    ints[5] = 1, ints[6] = 1, real[13] = 0.5;  // interface 2: ply 1
    const double f = dic::dmg_influence_factor(CVec(t.data(), 4), CMat(real.data(), 12, 3),
                                               MatView<const int>(ints.data(), 4, 3));
    // Only interface 2 contributes: 0.5 raised to its single ply's thickness of 0.25.
    EXPECT_DOUBLE_EQ(f, std::pow(0.5, 0.25));  // a zero first ply is no record
    EXPECT_EQ(rec.status(), 0);
    ints[1] = 2, ints[2] = 7;
    const double g = dic::dmg_influence_factor(CVec(t.data(), 4), CMat(real.data(), 12, 3),
                                               MatView<const int>(ints.data(), 4, 3));
    // The range 2..7 runs past ply 4, so it is recorded as -3 and skipped, leaving the same
    // factor.
    EXPECT_DOUBLE_EQ(g, std::pow(0.5, 0.25));
    EXPECT_EQ(rec.status(), -3);
}

}  // namespace
