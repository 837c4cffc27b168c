// The criterion tables as the Python tests read them, the committed file
// tests/failure/criterion_tables.json, are the library's rows
// (support/criterion_rows.hpp), text for text.  Both texts hold one row a
// line, so a row added, changed or removed in the library and not in the
// file (or the other way round) fails with GoogleTest's line diff of the
// two: the file's line of each row that differs marked "-", the library's
// "+".  The file is written from the library's rows by the build data
// program of a tree with the extension and the C++ tests, from the checkout:
//
//   build/wheel/zelkor_build_data --criterion-tables tests/failure/criterion_tables.json
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "source_paths.hpp"
#include "support/criterion_rows.hpp"

namespace {

TEST(CriterionTables, CommittedFileIsTheLibrarysRows) {
    const char* path = testsupport::source_paths::criterion_tables;
    const std::string again = "write it again from the library's rows with `<build tree>/zelkor_build_data "
                              "--criterion-tables tests/failure/criterion_tables.json` from the checkout "
                              "(after `bash tools/install`: build/wheel) and review the difference";
    std::ifstream in(path, std::ios::binary);
    std::ostringstream file;
    file << in.rdbuf();
    ASSERT_TRUE(in) << "cannot read " << path << "; " << again;
    EXPECT_EQ(file.str(), testsupport::criterion_tables_json(testsupport::criterion_rows()))
        << path << " (-) is not the library's criterion tables (+); " << again;
}

}  // namespace
