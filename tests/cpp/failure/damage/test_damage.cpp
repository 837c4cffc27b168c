/*
 * Tests the damage dispatch: strength columns read out of tables with stacked temperature blocks,
 * the tail of a matrix parameter list, agreement of the dispatchers' row lookups with the rows
 * written for the Python tests, distinct names for the matrix layouts, and the error path when the
 * damage-plane table is absent. The last test changes the global error record, damagedata::ndmg
 * and sectiondata::plyorientation, and restores each of them so that later tests start from the
 * same state.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "core/damagedata.hpp"
#include "core/errorhandling.hpp"
#include "core/sectiondata.hpp"
#include "failure/criteria/gpcollection.hpp"
#include "failure/criteria/mccollection.hpp"
#include "failure/damage/damage.hpp"
#include "support/criterion_rows.hpp"

namespace {

using namespace zk;

// Ten strengths of one table column. The polynomial in the first test takes the first nine in the
// order 0, 3, 1, 4, 2, 5, 6, 7, 8, and the tenth is not among them.
const double strengths[10] = {1500, 50, 55, 1200, 200, 210, 80, 75, 60, 90};

TEST(DamageDispatch, ColumnsOfTablesWithTemperatureBlocks) {
    // column 2 of a strength table of two blocks of 10 rows: rows 1-10 are read
    std::array<double, 40> table{};
    // Column 2 starts at offset 20 because each column holds two blocks of 10 rows. Its second
    // block is set to -1, so any read beyond row 10 would change the index.
    for (int r = 0; r < 10; ++r) table[20 + r] = strengths[r];
    for (int r = 10; r < 20; ++r) table[20 + r] = -1.0;
    const Vec6 s{300, 20, -10, 30, 5, 8};
    // 8 is the code passed to the general dispatcher; the result must equal a direct call of the
    // polynomial.
    const auto o = damage::general_failure(s, damage::strengths_of(table.data() + 20), 8);
    const double direct =
        gpcollection::polynomial({300, 20, -10, 30, 5, 8}, {1500, 1200, 50, 200, 55, 210, 80, 75, 60});
    EXPECT_EQ(o.index, direct);
    // The flag is 1 exactly when the index reaches 1, so an index of exactly 1.0 counts as
    // failure.
    EXPECT_EQ(o.flag, direct >= 1.0 ? 1.0 : 0.0);
}

TEST(DamageDispatch, ParameterListTail) {
    const damage::Strengths x = damage::strengths_of(strengths);
    const double list[4] = {0.5, 7.9, std::numeric_limits<double>::max(), 3.0};
    // The list's first entry becomes sainc_deg and its second becomes gsflag; the later entries of
    // this list are not checked.
    const damage::MatrixSettings m = damage::matrix_settings(CVec(list, 4), 9, x);
    EXPECT_EQ(m.sainc_deg, 0.5);
    EXPECT_EQ(m.gsflag, 7);  // truncated towards zero
    const double huge[2] = {2.0, 1e300};
    // A second entry beyond the int range gives gsflag 0 rather than an out-of-range conversion,
    // and NaN on the next line does the same.
    EXPECT_EQ(damage::matrix_settings(CVec(huge, 2), 9, x).gsflag, 0);
    const double nan_list[2] = {2.0, std::nan("")};
    EXPECT_EQ(damage::matrix_settings(CVec(nan_list, 2), 9, x).gsflag, 0);
    // With an empty list and code 12, xcs takes entries 7, 8 and 9 of the strengths (80, 75, 60).
    EXPECT_EQ(damage::matrix_settings(CVec(), 12, x).xcs, (std::array<double, 3>{80, 75, 60}));
}

// The rows written for the Python tests (support/criterion_rows.hpp) are
// the rows the dispatchers select: the five modes in order, each with the
// codes 1, 2, ... of its rows (the code of a row is the code that selects
// it; no row at 0, below or after the last), a layout for every matrix row
// and none for the rows of the other modes.
TEST(DamageDispatch, CriterionRowsAreTheTables) {
    // Maps a mode and code to the code of the row its dispatcher returns. It gives -1 for a null
    // row and -2 for a mode none of the five names match, so an unknown mode fails the equality
    // below.
    const auto code_of = [](std::string_view mode, int code) -> int {
        const auto of = [](const auto* row) { return row ? row->code : -1; };
        if (mode == "general") return of(damage::general_row(code));
        if (mode == "fibre") return of(damage::fibre_row(code));
        if (mode == "matrix") return of(damage::matrix_row(code));
        if (mode == "delamination") return of(damage::delamination_row(code));
        if (mode == "core") return of(damage::core_row(code));
        return -2;
    };
    std::vector<std::string_view> modes;
    // last holds the highest code seen per mode. operator[] starts a new mode at 0, so its first
    // row must have code 1.
    std::map<std::string_view, int> last;
    for (const testsupport::CriterionRow& row : testsupport::criterion_rows()) {
        // A mode is appended only when it differs from the previous row's, so a mode split across
        // two groups appears twice and fails the comparison with criterion_modes.
        if (modes.empty() || modes.back() != row.mode) modes.push_back(row.mode);
        EXPECT_EQ(row.code, last[row.mode] + 1) << row.mode;
        last[row.mode] = row.code;
        EXPECT_EQ(code_of(row.mode, row.code), row.code) << row.mode << " " << row.code;
        EXPECT_FALSE(row.name.empty()) << row.mode << " " << row.code;
        if (row.mode == "matrix") {
            EXPECT_EQ(row.layout, testsupport::layout_name(damage::matrix_row(row.code)->layout)) << row.code;
            EXPECT_NE(row.layout, "") << row.code;
        } else {
            EXPECT_EQ(row.layout, "") << row.mode << " " << row.code;
        }
    }
    EXPECT_TRUE(std::ranges::equal(modes, testsupport::criterion_modes));
    for (const std::string_view mode : testsupport::criterion_modes) {
        EXPECT_GE(last[mode], 1) << mode;
        // One past the last code, zero, -1 and INT_MIN must each give a null row.
        for (const int code : {last[mode] + 1, 0, -1, std::numeric_limits<int>::min()})
            EXPECT_EQ(code_of(mode, code), -1) << mode << " " << code;
    }
}

TEST(DamageDispatch, EveryMatrixLayoutHasANameOfItsOwn) {
    using damage::MatrixLayout;
    const MatrixLayout layouts[] = {MatrixLayout::angle, MatrixLayout::inclinations, MatrixLayout::spc3d,
                                    MatrixLayout::vdi2014, MatrixLayout::a0, MatrixLayout::none};
    std::set<std::string_view> names;
    for (const MatrixLayout layout : layouts) {
        EXPECT_NE(testsupport::layout_name(layout), "");
        names.insert(testsupport::layout_name(layout));
    }
    // A repeated name would collapse in the set, so an equal size shows that the six names are
    // distinct.
    EXPECT_EQ(names.size(), std::size(layouts));
}

TEST(DamageDataSets, AbsentTablesRecordAndLeaveTheState) {
    // Clears any status left by an earlier test before errstat is read.
    errorhandling::reset_error_record(true);
    damagedata::ndmg = 2;
    sectiondata::plyorientation.allocate(3, 1);
    double sdv[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5};
    // With ndmg 2 and no damage-plane table, the call must record -3 and leave sdv untouched,
    // which the unchanged 0.5 in sdv[11] checks.
    damage::damage_from_dds(Vec(sdv, 12), Vec3{}, Mat3::identity(), 1, 1);  // dmgplane absent
    EXPECT_EQ(errorhandling::errstat, -3);
    EXPECT_EQ(sdv[11], 0.5);
    // Releasing the allocation and zeroing ndmg put the globals back for the following tests.
    sectiondata::plyorientation.release();
    damagedata::ndmg = 0;
    errorhandling::reset_error_record(true);
}

}  // namespace
