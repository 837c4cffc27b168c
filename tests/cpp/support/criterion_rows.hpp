// The rows of the failure-mode criterion tables as data: mode, code, name
// and, for a matrix row, the name of the layout of its parameter list, in
// table order.  They are read through the row lookups the dispatchers select
// with (src/failure/damage/damage.hpp), code by code up to the first code without a
// row, so they are the tables themselves.  The Python tests that run every
// row read them from tests/failure/criterion_tables.json (the text of
// criterion_tables_json), which the GoogleTest CriterionTables compares with
// these rows and writes again on request.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "failure/damage/damage.hpp"
#include "support/json_text.hpp"

namespace testsupport {

struct CriterionRow {
    std::string_view mode;  // "general", "fibre", "matrix", "delamination", "core"
    int code;
    std::string_view name;
    std::string_view layout;  // a matrix row's; "" for the other modes
};

inline constexpr std::string_view criterion_modes[] = {"general", "fibre", "matrix", "delamination", "core"};

// More codes than any table of a mode may hold.
inline constexpr int max_criterion_code = 1000;

// The name of a layout of the matrix parameter lists (every layout has one:
// a new layout without its case here is a warning of the switch).
constexpr std::string_view layout_name(zk::damage::MatrixLayout layout) {
    using zk::damage::MatrixLayout;
    switch (layout) {
        case MatrixLayout::angle: return "angle";
        case MatrixLayout::inclinations: return "inclinations";
        case MatrixLayout::spc3d: return "spc3d";
        case MatrixLayout::vdi2014: return "vdi2014";
        case MatrixLayout::a0: return "a0";
        case MatrixLayout::none: return "none";
    }
    return "";
}

namespace detail {

// Appends the rows of one mode, row_of(1), row_of(2), ... up to the first
// null; a mode with max_criterion_code rows or more is refused.
template <class Lookup>
void append_criterion_rows(std::vector<CriterionRow>& out, std::string_view mode, Lookup row_of) {
    for (int code = 1; code <= max_criterion_code; ++code) {
        const auto* row = row_of(code);
        if (row == nullptr) return;
        std::string_view layout;
        if constexpr (requires { row->layout; }) layout = layout_name(row->layout);
        out.push_back({mode, code, row->name, layout});
    }
    throw std::length_error("criterion table " + std::string(mode) + ": a row at every code up to " +
                            std::to_string(max_criterion_code));
}

}  // namespace detail

// Every row of every mode, the modes in the order of criterion_modes.
inline std::vector<CriterionRow> criterion_rows() {
    namespace d = zk::damage;
    std::vector<CriterionRow> rows;
    detail::append_criterion_rows(rows, criterion_modes[0], d::general_row);
    detail::append_criterion_rows(rows, criterion_modes[1], d::fibre_row);
    detail::append_criterion_rows(rows, criterion_modes[2], d::matrix_row);
    detail::append_criterion_rows(rows, criterion_modes[3], d::delamination_row);
    detail::append_criterion_rows(rows, criterion_modes[4], d::core_row);
    return rows;
}

// One row as the line of its JSON object: {"mode", "code", "name", "layout"}.
inline std::string criterion_row_json(const CriterionRow& row) {
    return "{\"mode\": " + json_string(row.mode) + ", \"code\": " + std::to_string(row.code) +
           ", \"name\": " + json_string(row.name) + ", \"layout\": " + json_string(row.layout) + "}";
}

// The text of tests/failure/criterion_tables.json: a JSON array of the rows,
// one object a line, in table order.
inline std::string criterion_tables_json(const std::vector<CriterionRow>& rows) {
    std::string s = "[\n";
    for (std::size_t k = 0; k < rows.size(); ++k) s += (k == 0 ? " " : ",\n ") + criterion_row_json(rows[k]);
    return s + "\n]\n";
}

}  // namespace testsupport
