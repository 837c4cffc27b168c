#include <gtest/gtest.h>

#include <array>
#include <string>

#include "mechanics/laminate.hpp"
#include "error_record.hpp"

namespace {

using namespace zk;

constexpr std::array<double, 9> cfrp{140e3, 10e3, 10e3, 0.3, 0.3, 0.45, 5e3, 5e3, 3.5e3};

struct ThreePlies {
    std::array<double, 27> elastic{};
    std::array<double, 3> orientation{0, 45, 90};
    std::array<double, 3> thickness{0.1, 0.2, 0.3};
    ThreePlies() {
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 9; ++i) elastic[9 * k + i] = cfrp[i];
    }
    laminate::Stack stack() const { return {elastic.data(), orientation.data(), thickness.data(), 3}; }
};

void expect_record(const ErrorRecord& r, const std::string& routine, const std::string& value) {
    EXPECT_EQ(r.status(), -3);
    EXPECT_EQ(r.text().rfind(routine, 0), 0u) << r.text();
    EXPECT_EQ(r.text().substr(r.text().size() - value.size()), value) << r.text();
}

bool all_zero(const Mat3& m) {
    for (double x : m)
        if (x != 0.0) return false;
    return true;
}

}  // namespace

TEST(LaminateGuards, PlyHeightOutsideTheStack) {
    const ThreePlies s;
    for (auto [iply, zpos] : {std::pair{4, 0}, {-1, 2}, {0, 1}}) {
        ErrorRecord r;
        EXPECT_EQ(laminate::ply_z(CVec(s.thickness.data(), 3), iply, zpos), 0.0);
        expect_record(r, "GetPlyZCoord", std::to_string(iply));
    }
    ErrorRecord r;
    EXPECT_DOUBLE_EQ(laminate::ply_z(CVec(s.thickness.data(), 3), 0, 2), -0.3);
    EXPECT_EQ(r.status(), 0);
}

TEST(LaminateGuards, PartialMatricesAndJumpsOutsideTheStack) {
    const ThreePlies s;
    {
        ErrorRecord r;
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
        EXPECT_EQ(laminate::d_angle(CVec(s.orientation.data(), 3), 1, 5), 0.0);
        expect_record(r, "GetdAngle", "5");
    }
    {
        ErrorRecord r;
        EXPECT_EQ(laminate::decoup_angle(s.stack().sub(0, 0)), 0.0);
        expect_record(r, "GetDecoupAngle", "0");
    }
}

TEST(LaminateGuards, SubLaminatesOutsideTheStack) {
    const ThreePlies s;
    {
        ErrorRecord r;
        EXPECT_EQ(laminate::sub_laminate_stack(CVec(s.thickness.data(), 3), 7), (std::array<int, 2>{0, 0}));
        expect_record(r, "GetSubLaminateStack", "7");
    }
    {
        ErrorRecord r;
        EXPECT_TRUE(all_zero(laminate::sub_laminate_matrix('A', s.stack(), {2, 4})));
        expect_record(r, "GetSubLaminateXMatrix", "4");
    }
    ErrorRecord r;
    EXPECT_TRUE(all_zero(laminate::sub_laminate_matrix('A', s.stack(), {3, 2})));  // empty: no record
    EXPECT_EQ(r.status(), 0);
}

TEST(LaminateGuards, BottomTopStressCounts) {
    std::array<double, 6 * 4> sestress{};
    for (int i = 0; i < 24; ++i) sestress[i] = i + 1;
    std::array<double, 6 * 4> sbt{};
    const std::array<int, 2> zero_count{0, 4}, short_sum{1, 2};
    for (const auto& counts : {zero_count, short_sum}) {
        ErrorRecord r;
        sbt.fill(5.0);
        laminate::ply_bottom_top_stress(Mat(sbt.data(), 6, 4), CMat(sestress.data(), 6, 4),
                                        VecView<const int>(counts.data(), 2));
        EXPECT_EQ(r.status(), -3) << r.text();
        EXPECT_EQ(r.text().rfind("GetPlyBottomTopStress", 0), 0u);
        for (double x : sbt) EXPECT_EQ(x, 0.0);
    }
}
