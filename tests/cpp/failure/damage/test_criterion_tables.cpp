// The criterion tables as the Python tests read them, the committed file
// tests/failure/criterion_tables.json, are the library's rows
// (support/criterion_rows.hpp), text for text: a row added, changed or
// removed in the library and not in the file (or the other way round) fails
// with the mode, code and both values of every row that differs.  The file
// is written from the library's rows by the build data program of a tree
// with the extension and the C++ tests, from the checkout:
//
//   build/wheel/zelkor_build_data --criterion-tables tests/failure/criterion_tables.json
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "source_paths.hpp"
#include "support/criterion_rows.hpp"

namespace {

using testsupport::CriterionRow;

// A row as the file holds it: its name and layout as JSON strings.
struct TextRow {
    std::string name, layout;
};

using Key = std::pair<std::string, int>;  // mode, code

// The rows of a file's text by mode and code, in the file's order; a line
// that is no row (besides the brackets) or a row twice is a difference.
std::vector<std::pair<Key, TextRow>> rows_of_text(const std::string& text, std::vector<std::string>& differences) {
    static const std::regex row_line(
        R"re(\s*\{"mode": "((?:[^"\\]|\\.)*)", "code": (-?[0-9]{1,9}), "name": ("(?:[^"\\]|\\.)*"), )re"
        R"re("layout": ("(?:[^"\\]|\\.)*")\},?\s*)re");
    std::vector<std::pair<Key, TextRow>> rows;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (std::regex_match(line, m, row_line)) {
            rows.push_back({{m[1].str(), std::stoi(m[2].str())}, {m[3].str(), m[4].str()}});
        } else if (line != "[" && line != "]") {
            differences.push_back("line " + std::to_string(number) + " of the file is no row: " + line);
        }
    }
    return rows;
}

std::string key_text(const Key& key) { return key.first + " " + std::to_string(key.second); }

// The differences between the text of the file and the library's rows, one
// line each: mode and code, then the file's and the library's value.
std::vector<std::string> differences(const std::string& text, const std::vector<CriterionRow>& rows) {
    std::vector<std::string> out;
    if (text == testsupport::criterion_tables_json(rows)) return out;
    std::map<Key, TextRow> file;
    std::vector<Key> file_order;
    for (auto& [key, row] : rows_of_text(text, out)) {
        if (!file.emplace(key, row).second) out.push_back(key_text(key) + ": twice in the file");
        else file_order.push_back(key);
    }
    std::map<Key, TextRow> library;
    for (const CriterionRow& r : rows) {
        const Key key{std::string(r.mode), r.code};
        const TextRow row{testsupport::json_string(r.name), testsupport::json_string(r.layout)};
        library.emplace(key, row);
        const auto f = file.find(key);
        if (f == file.end()) {
            out.push_back(key_text(key) + ": not in the file; the library's row: name " + row.name + ", layout " +
                          row.layout);
            continue;
        }
        if (f->second.name != row.name)
            out.push_back(key_text(key) + ": name " + f->second.name + " in the file, " + row.name + " in the library");
        if (f->second.layout != row.layout)
            out.push_back(key_text(key) + ": layout " + f->second.layout + " in the file, " + row.layout +
                          " in the library");
    }
    for (const Key& key : file_order)
        if (!library.contains(key))
            out.push_back(key_text(key) + ": not in the library; the file's row: name " + file[key].name +
                          ", layout " + file[key].layout);
    if (out.empty())  // the same rows in another order or form
        out.push_back("the rows are the library's, but not in its order or not in the form written");
    return out;
}

std::string read(const char* path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ok = static_cast<bool>(in);
    return text.str();
}

TEST(CriterionTables, CommittedFileIsTheLibrarysRows) {
    const std::vector<CriterionRow> rows = testsupport::criterion_rows();
    const char* path = testsupport::source_paths::criterion_tables;
    const std::string again = "write it again from the library's rows with `<build tree>/zelkor_build_data "
                              "--criterion-tables tests/failure/criterion_tables.json` from the checkout "
                              "(after `bash tools/install`: build/wheel) and review the difference";
    bool ok = false;
    const std::string text = read(path, ok);
    ASSERT_TRUE(ok) << "cannot read " << path << "; " << again;
    std::string message;
    for (const std::string& d : differences(text, rows)) message += "\n  " + d;
    EXPECT_TRUE(message.empty()) << path << " is not the library's criterion tables:" << message << "\n" << again;
}

// The differences name mode, code and both values of every row that
// differs: a name and a layout changed, a row only in the library, a row
// only in the file, a row twice, a line that is no row; the same rows in
// another order are a difference too.
TEST(CriterionTables, DifferencesNameModeCodeAndBothValues) {
    const std::vector<CriterionRow> rows = testsupport::criterion_rows();
    const std::string written = testsupport::criterion_tables_json(rows);
    EXPECT_TRUE(differences(written, rows).empty());

    const auto matrix = [&](int code) {
        for (const CriterionRow& r : rows)
            if (r.mode == "matrix" && r.code == code) return r;
        ADD_FAILURE() << "no matrix row " << code;
        return CriterionRow{};
    };
    const auto line_of = [&](const CriterionRow& r) { return testsupport::criterion_row_json(r); };
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const CriterionRow first = matrix(1), second = matrix(2);

    CriterionRow renamed = first;
    renamed.name = "another name";
    renamed.layout = "none";
    const std::vector<std::string> changed = differences(replaced(written, line_of(first), line_of(renamed)), rows);
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[0], "matrix 1: name \"another name\" in the file, " + testsupport::json_string(first.name) +
                              " in the library");
    EXPECT_EQ(changed[1], "matrix 1: layout \"none\" in the file, " + testsupport::json_string(first.layout) +
                              " in the library");

    CriterionRow extra = first;
    extra.code = 1000;
    const std::vector<std::string> swapped =
        differences(replaced(written, line_of(second) + ",\n", line_of(extra) + ",\n"), rows);
    ASSERT_EQ(swapped.size(), 2u);
    EXPECT_EQ(swapped[0], "matrix 2: not in the file; the library's row: name " +
                              testsupport::json_string(second.name) + ", layout " +
                              testsupport::json_string(second.layout));
    EXPECT_EQ(swapped[1], "matrix 1000: not in the library; the file's row: name " +
                              testsupport::json_string(first.name) + ", layout " +
                              testsupport::json_string(first.layout));

    const std::vector<std::string> twice =
        differences(replaced(written, line_of(second) + ",\n", line_of(first) + ",\n"), rows);
    EXPECT_EQ(twice.front(), "matrix 1: twice in the file");

    const std::vector<std::string> garbled = differences(replaced(written, line_of(second), "{\"mode\": 7}"), rows);
    EXPECT_NE(garbled.front().find("of the file is no row:"), std::string::npos) << garbled.front();
    EXPECT_NE(garbled.front().find("{\"mode\": 7}"), std::string::npos) << garbled.front();

    const std::vector<std::string> order = differences(
        replaced(written, line_of(first) + ",\n " + line_of(second), line_of(second) + ",\n " + line_of(first)),
        rows);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_TRUE(order.front().starts_with("the rows are the library's")) << order.front();
}

}  // namespace
