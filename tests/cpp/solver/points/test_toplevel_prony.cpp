/*
 * Tests the curing and Prony helpers on their edge cases. Cure builds the curing data of one ply
 * and section as 8 groups of n values stored one group after another. Every value starts at the
 * largest double, which the readers treat as not given. The tests cover reading shift columns from
 * group 8, reading values that were not given, a zero DiBenedetto denominator, and a negative time
 * step on a Prony point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "solver/points/toplevel_prony.hpp"
#include "support/error_record.hpp"

namespace zt = zk::toplevel;

namespace {

// Marker for a value that was not given; the readers return 0 for it.
constexpr double mark = std::numeric_limits<double>::max();

// Curing data of one ply and section over n values per group.
struct Cure {
    std::vector<double> v;
    explicit Cure(std::ptrdiff_t n) : v(static_cast<std::size_t>(8 * n), mark) {}
    zt::CureData data() const { return {v.data(), static_cast<std::ptrdiff_t>(v.size() / 8)}; }
    // g is 1-based, so group g starts at index n*(g - 1), and the values fill it in order from its
    // first entry.
    void set(int g, std::initializer_list<double> values) {
        const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(v.size() / 8);
        int i = 0;
        for (double x : values) v[static_cast<std::size_t>(i++ + n * (g - 1))] = x;
    }
};

}  // namespace

TEST(CuringResin, ShiftColumnsFromTheMasterGroup) {
    Cure c(10);
    // The asserts show the first four values of group 8 going to col[0] and the next ones to
    // col[1]. Here 5 and 6 reach col[1] and the rest of col[1] stays 0.
    c.set(8, {1, 2, 3, 4, 5, 6});
    zt::ShiftParams s = zt::shift_params(c.data());
    EXPECT_TRUE(s.given);
    EXPECT_EQ(s.col[1][0], 5.0);
    EXPECT_EQ(s.col[1][1], 6.0);
    EXPECT_EQ(s.col[1][2], 0.0);  // missing rows stay 0
    c.set(8, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});  // only eight are read
    s = zt::shift_params(c.data());
    // With ten values, col[1] holds 5 to 8, and 9 and 10 are never read.
    EXPECT_EQ(s.col[1][3], 8.0);
    Cure four(4);
    four.set(8, {1, 2, 3, 4});
    s = zt::shift_params(four.data());
    // With only four values in the group, col[1] repeats col[0].
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.col[1][i], s.col[0][i]);
    // A group 8 with no values, or default curing data, means no shift parameters are given.
    EXPECT_FALSE(zt::shift_params(Cure(6).data()).given);
    EXPECT_FALSE(zt::shift_params(zt::CureData{}).given);
}

TEST(CuringResin, ValuesNotGivenReadAsZero) {
    Cure c(3);
    c.set(3, {1e-5, 2e-5});
    const zt::CureData d = c.data();
    // The index in value is 1-based: (3, 2) is the second value set in group 3.
    EXPECT_EQ(d.value(3, 2), 2e-5);
    EXPECT_EQ(d.value(3, 3), 0.0);  // the marker
    EXPECT_EQ(d.value(3, 4), 0.0);  // beyond the first extent
    // group counts the values before the first marker: two in group 3, none in group 4.
    EXPECT_EQ(d.group(3).size(), 2);
    EXPECT_EQ(d.group(4).size(), 0);
}

TEST(CuringResin, ZeroDibenedettoDenominatorKeepsTg) {
    ErrorRecord rec;
    Cure c(8);
    c.set(6, {20.0, 200.0, 2.0});  // 1 - (1 - 2) alpha = 0 at alpha = -1
    double sv[4] = {-1.0, 0.0, 350.0, 1.0};
    // The zero denominator is recorded as error -3, and Tg in sv[2] keeps its old 350.
    zt::cure_update(zk::Vec(sv, 4), c.data(), 400.0, 1.0, "hetval_prony");
    EXPECT_EQ(rec.status(), -3);
    EXPECT_EQ(sv[2], 350.0);
}

TEST(CuringResin, NegativeStepMeetingTheShiftedTimeKeepsTheBranch) {
    ErrorRecord rec;
    // one C11 term (p 0.5, tau 2) with a = 1: tau a + dtime = 0 for dtime -2
    const double props[12] = {1, 0, 0, 0, 0, 4000, 2000, 4200, 2100, 1100, 0.5, 2.0};
    zt::PronyProps p;
    ASSERT_TRUE(zt::prony_props(p, zk::CVec(props, 12), "umat_prony"));
    std::vector<double> sv(510, 0.0);
    sv[8] = 0.25;
    double stress[6] = {}, ddsdde[36] = {}, e[6] = {1e-3, 0, 0, 0, 0, 0}, de[6] = {};
    // dtime -2 makes tau a + dtime exactly 0. The branch state sv[8] must keep 0.25, every tangent
    // entry must stay finite, and no error is recorded.
    zt::prony_point(zk::Vec(stress, 6), zk::Mat(ddsdde, 6, 6), zk::Vec(sv.data(), 510), zk::CVec(e, 6),
                    zk::CVec(de, 6), -2.0, 400.0, p, zt::ShiftParams{}, "umat_prony");
    EXPECT_EQ(sv[8], 0.25);
    for (double x : ddsdde) EXPECT_TRUE(std::isfinite(x));
    EXPECT_EQ(rec.status(), 0);
}
