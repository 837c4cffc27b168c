#include <limits>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string_view>

#include "core/damagedata.hpp"
#include "core/errorhandling.hpp"
#include "core/sectiondata.hpp"
#include "failure/criteria/gpcollection.hpp"
#include "failure/criteria/mccollection.hpp"
#include "failure/damage/damage.hpp"

namespace {

using namespace zk;

const double strengths[10] = {1500, 50, 55, 1200, 200, 210, 80, 75, 60, 90};

TEST(DamageDispatch, ColumnsOfTablesWithTemperatureBlocks) {
    // column 2 of a strength table of two blocks of 10 rows: rows 1-10 are read
    std::array<double, 40> table{};
    for (int r = 0; r < 10; ++r) table[20 + r] = strengths[r];
    for (int r = 10; r < 20; ++r) table[20 + r] = -1.0;
    const Vec6 s{300, 20, -10, 30, 5, 8};
    const auto o = damage::general_failure(s, damage::strengths_of(table.data() + 20), 8);
    const double direct =
        gpcollection::polynomial({300, 20, -10, 30, 5, 8}, {1500, 1200, 50, 200, 55, 210, 80, 75, 60});
    EXPECT_EQ(o.index, direct);
    EXPECT_EQ(o.flag, direct >= 1.0 ? 1.0 : 0.0);
}

TEST(DamageDispatch, ParameterListTail) {
    const damage::Strengths x = damage::strengths_of(strengths);
    const double list[4] = {0.5, 7.9, std::numeric_limits<double>::max(), 3.0};
    const damage::MatrixSettings m = damage::matrix_settings(CVec(list, 4), 9, x);
    EXPECT_EQ(m.sainc_deg, 0.5);
    EXPECT_EQ(m.gsflag, 7);  // truncated towards zero
    const double huge[2] = {2.0, 1e300};
    EXPECT_EQ(damage::matrix_settings(CVec(huge, 2), 9, x).gsflag, 0);
    const double nan_list[2] = {2.0, std::nan("")};
    EXPECT_EQ(damage::matrix_settings(CVec(nan_list, 2), 9, x).gsflag, 0);
    EXPECT_EQ(damage::matrix_settings(CVec(), 12, x).xcs, (std::array<double, 3>{80, 75, 60}));
}

// The exported rows are the rows the dispatchers select, mode by mode in
// code order, and no mode has a row beyond them.
TEST(DamageDispatch, ExportedRowsAreTheTables) {
    const damage::ExportedRows& t = damage::zk_criterion_tables;
    ASSERT_EQ(t.row_size, sizeof(damage::ExportedRow));
    const auto name_of = [](std::string_view mode, int code) -> const char* {
        const auto name = [](const auto* row) { return row ? row->name.data() : nullptr; };
        if (mode == "general") return name(damage::general_row(code));
        if (mode == "fibre") return name(damage::fibre_row(code));
        if (mode == "matrix") return name(damage::matrix_row(code));
        if (mode == "delamination") return name(damage::delamination_row(code));
        if (mode == "core") return name(damage::core_row(code));
        return nullptr;
    };
    std::map<std::string_view, int> last;
    for (std::size_t k = 0; k < t.count; ++k) {
        const damage::ExportedRow& row = t.rows[k];
        EXPECT_EQ(row.code, last[row.mode] + 1) << row.mode;
        last[row.mode] = row.code;
        EXPECT_EQ(row.name, name_of(row.mode, row.code)) << row.mode << " " << row.code;
        if (std::string_view(row.mode) == "matrix") {
            EXPECT_NE(std::string_view(row.layout), "");
        } else {
            EXPECT_EQ(std::string_view(row.layout), "");
        }
    }
    ASSERT_EQ(last.size(), 5u);
    for (const auto& [mode, code] : last) {
        EXPECT_EQ(name_of(mode, code + 1), nullptr) << mode;
    }
}

TEST(DamageDataSets, AbsentTablesRecordAndLeaveTheState) {
    errorhandling::reset_error_record(true);
    damagedata::ndmg = 2;
    sectiondata::plyorientation.allocate(3, 1);
    double sdv[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5};
    damage::damage_from_dds(Vec(sdv, 12), Vec3{}, Mat3::identity(), 1, 1);  // dmgplane absent
    EXPECT_EQ(errorhandling::errstat, -3);
    EXPECT_EQ(sdv[11], 0.5);
    sectiondata::plyorientation.release();
    damagedata::ndmg = 0;
    errorhandling::reset_error_record(true);
}

}  // namespace
