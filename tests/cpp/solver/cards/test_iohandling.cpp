/*
 * Tests the numbered-unit file layer used for input cards and reports. A fixture makes a fresh
 * temporary directory for each test and writes files into it; tests open them on units, then read
 * records, search for keys, count keywords and parse numeric data blocks. Each test checks both
 * the results and the error record (errstat and its message). TearDown disconnects every unit in
 * the fixed range before removing the directory, so units connected without an owning Unit are
 * released too. The error record is reset before and after each test, so errstat expectations
 * start from zero.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/errorhandling.hpp"
#include "solver/cards/iohandling.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/iohandling.hpp"

namespace io = zk::iohandling;
namespace eh = zk::errorhandling;
namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so pattern ends up naming the created directory;
        // the ASSERT ends SetUp if creation fails.
        std::string pattern = (fs::temp_directory_path() / "zk_io_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        eh::reset_error_record(true);
    }
    void TearDown() override {
        for (int u = io::first_unit; u <= io::last_unit; ++u) io::disconnect(u);
        fs::remove_all(dir_);
        eh::reset_error_record(true);
    }
    std::string write(const std::string& name, const std::string& content) {
        const std::string path = (dir_ / name).string();
        // Binary mode writes carriage returns unchanged for the CR LF tests; the temporary stream
        // closes at the end of the statement, so the file is complete when the path is returned.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    // The text on a unit of its own.
    io::Unit open(const std::string& content) {
        // The counter gives each call a new name (f1.txt, f2.txt, ...), so a file still open in
        // the same test is never rewritten.
        std::string name = "f";
        name.append(std::to_string(++count_)).append(".txt");
        io::Unit u = io::Unit::open(write(name, content));
        // EXPECT rather than ASSERT, so the unit is returned to the caller even when opening
        // failed.
        EXPECT_TRUE(u);
        return u;
    }
    static std::string next(int unit) {
        std::string_view r;
        const io::Read s = io::read_record(unit, r);
        // Flattens the three outcomes of read_record into one string: the record text, "<eof>", or
        // "<error>" for anything else.
        return s == io::Read::record ? std::string(r) : s == io::Read::end_of_file ? "<eof>" : "<error>";
    }
    static std::string message() { return std::string(eh::errstring, eh::message_length).substr(0, 80); }
    static std::string trimmed_message() { return recorded_message(); }

    fs::path dir_;
    int count_ = 0;
};

}  // namespace

// Units are handed out lowest first. get_free_unit_number(lo, hi) clips the range to the unit
// numbers 1 to 120, for example (119, 5000) gives 119, and returns -1 for an empty range such as
// (5, 4) or one outside the units. Leaving the block destroys a and b, which frees unit 1 again.
TEST_F(Files, UnitsAreTakenLowestFirstAndCloseThemselves) {
    const std::string path = write("a.txt", "x\n");
    EXPECT_EQ(io::get_free_unit_number(1, 120), 1);
    {
        io::Unit a = io::Unit::open(path);
        io::Unit b = io::Unit::open(path);
        EXPECT_EQ(a.id(), 1);
        EXPECT_EQ(b.id(), 2);
        EXPECT_EQ(io::get_free_unit_number(1, 120), 3);
        EXPECT_EQ(io::get_free_unit_number(2, 2), -1);
        EXPECT_EQ(io::get_free_unit_number(5, 4), -1);
        // the unit range holds the only numbers that can be connected
        EXPECT_EQ(io::get_free_unit_number(-1000, 0), -1);
        EXPECT_EQ(io::get_free_unit_number(119, 5000), 119);
    }
    EXPECT_EQ(io::get_free_unit_number(1, 120), 1);
    // every unit busy: no free unit, and neither a card nor the deck opens
    for (int u = 1; u <= 120; ++u) ASSERT_TRUE(io::connect(u, path));
    EXPECT_EQ(io::get_free_unit_number(1, 120), -1);
    EXPECT_FALSE(io::Unit::open(path));
    // With no free unit, open_card opens nothing and sets no error.
    EXPECT_FALSE(io::open_card(dir_.string(), "StepCard", path));
    EXPECT_FALSE(io::connect(121, path));
    EXPECT_EQ(eh::errstat, 0);
}

// connect accepts only an existing regular file on a free unit. A missing path, a directory, an
// empty name, a name with an embedded NUL and a FIFO are all refused.
TEST_F(Files, OnlyExistingRegularFilesConnect) {
    EXPECT_FALSE(io::connect(1, (dir_ / "missing").string()));
    EXPECT_FALSE(io::connect(1, dir_.string()));
    EXPECT_FALSE(io::connect(1, ""));
    const std::string path = write("b.txt", "x\n");
    // Cut at the NUL, this name would be b.txt, yet it is still refused.
    EXPECT_FALSE(io::connect(1, path + std::string(1, '\0') + "tail"));
    const std::string fifo = (dir_ / "fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(io::connect(1, fifo));  // refused, and the open does not block
    EXPECT_TRUE(io::connect(1, path));
    EXPECT_FALSE(io::connect(1, path));  // busy
}

// get_unit_number finds a unit by the file it names: trailing blanks, a "." component and a
// symlink all lead to the same unit. An all-blank name, a file not connected, and a file after
// close all give -1.
TEST_F(Files, UnitNumberFollowsFileIdentity) {
    const std::string path = write("c.txt", "x\n");
    fs::create_symlink(path, dir_ / "link");
    EXPECT_EQ(io::get_unit_number(path), -1);
    io::Unit u = io::Unit::open(path);
    EXPECT_EQ(io::get_unit_number(path + "   "), u.id());
    EXPECT_EQ(io::get_unit_number((dir_ / "." / "c.txt").string()), u.id());
    EXPECT_EQ(io::get_unit_number((dir_ / "link").string()), u.id());
    EXPECT_EQ(io::get_unit_number((dir_ / "other").string()), -1);
    EXPECT_EQ(io::get_unit_number("   "), -1);
    u.close();
    EXPECT_EQ(io::get_unit_number(path), -1);
}

// A line feed ends a record, and a CR just before it is dropped. An empty line is a record, a last
// line without a line feed is one too, and end of file repeats on each further read. Here there
// are 4 records, and the CR LF and LF files both have 2.
TEST_F(Files, RecordsEndAtLineFeedsAndCrLfReadsAsLf) {
    io::Unit u = open("a\r\nb\n\nlast");
    EXPECT_EQ(next(u.id()), "a");
    EXPECT_EQ(next(u.id()), "b");
    EXPECT_EQ(next(u.id()), "");
    EXPECT_EQ(next(u.id()), "last");
    EXPECT_EQ(next(u.id()), "<eof>");
    EXPECT_EQ(next(u.id()), "<eof>");
    io::rewind(u.id());
    EXPECT_EQ(io::get_file_length(u.id()), 4);
    // Shows that the position is at the start once rewind and get_file_length have both run.
    EXPECT_EQ(next(u.id()), "a");  // rewound
    io::Unit e = open("");
    EXPECT_EQ(io::get_file_length(e.id()), 0);
    io::Unit crlf = open("a\r\nb\r\n");
    io::Unit lf = open("a\nb\n");
    EXPECT_EQ(io::get_file_length(crlf.id()), io::get_file_length(lf.id()));
}

// Both texts have 3 records, with or without a final line feed. rewind_file(n) steps back n
// records. From after the end, 1 step lands before a record 4 that does not exist and 2 land
// before r3. A count of 0 or below does nothing, and any count stops at the start.
TEST_F(Files, StepsBackOutOfTheEndAndStopsAtTheStart) {
    for (const char* text : {"r1\nr2\nr3\n", "r1\nr2\nr3"}) {
        io::Unit u = open(text);
        // With false, the unit is left after its last record, as the next read shows.
        EXPECT_EQ(io::get_file_length(u.id(), false), 3);
        EXPECT_EQ(next(u.id()), "<eof>");       // left after the end
        io::rewind_file(u.id(), 1);              // out of the end: before record 4
        EXPECT_EQ(next(u.id()), "<eof>");
        io::rewind_file(u.id(), 2);
        EXPECT_EQ(next(u.id()), "r3");
        io::rewind_file(u.id(), 0);              // nothing
        io::rewind_file(u.id(), -5);
        EXPECT_EQ(next(u.id()), "<eof>");
        io::rewind_file(u.id(), 2147483647);     // stops at the start, promptly
        EXPECT_EQ(next(u.id()), "r1");
        io::rewind(u.id());
        io::rewind_file(u.id(), 1);              // at the start: stays
        EXPECT_EQ(next(u.id()), "r1");
    }
}

// get2nextkey(unit, direction, key, key length, limit, returnkey) looks at no more than `limit`
// records. Within 3, a key on the third record is missed but one on the second is found, leaving
// the position after the match. Matching ignores case, direction 0 also finds the key after a
// rewind, and a limit of 0 finds nothing. Reaching end of file is no error.
TEST_F(Files, ForwardSearchReportsHitsBeforeItsLimit) {
    io::Unit third = open("A\nB\nKEY\n");
    EXPECT_FALSE(io::get2nextkey(third.id(), 1, "KEY", 3, 3));
    io::Unit second = open("A\nKEY\nB\n");
    EXPECT_TRUE(io::get2nextkey(second.id(), 1, "KEY", 3, 3));
    EXPECT_EQ(next(second.id()), "B");
    io::rewind(second.id());
    EXPECT_TRUE(io::get2nextkey(second.id(), 0, "key", 3, 3, true));
    EXPECT_EQ(next(second.id()), "KEY");  // returnkey: the match is read next
    io::rewind(second.id());
    EXPECT_FALSE(io::get2nextkey(second.id(), 1, "none", 4, 2147483647));  // end of file
    EXPECT_FALSE(io::get2nextkey(second.id(), 1, "A", 1, 0));
    EXPECT_EQ(eh::errstat, 0);
}

// Direction -1 searches backward from the position past the end. The last matching record is
// found, even with leading blanks and lower case. With returnkey set, that whole record is read
// next.
TEST_F(Files, BackwardSearchFromTheEnd) {
    io::Unit u = open("CYCLE 1\ntext\n  cycle 7 more\ntail\n");
    const int n = io::get_file_length(u.id(), false);
    ASSERT_EQ(n, 4);
    EXPECT_TRUE(io::get2nextkey(u.id(), -1, "CYCLE", 5, n, true));
    EXPECT_EQ(next(u.id()), "  cycle 7 more");

    // the last record comes first
    io::seek_end(u.id());
    EXPECT_TRUE(io::get2nextkey(u.id(), -1, "tail", 4, 2));
    // a key on record 1 is found only with a limit one larger than the count
    io::Unit first = open("KEY\nb\nc\n");
    const int m = io::get_file_length(first.id(), false);
    // From after the end, a limit equal to the record count stops short of record 1; the limit
    // must be m + 1 = 4 to reach it.
    EXPECT_FALSE(io::get2nextkey(first.id(), -1, "KEY", 3, m));
    io::seek_end(first.id());
    EXPECT_TRUE(io::get2nextkey(first.id(), -1, "KEY", 3, m + 1, true));
    EXPECT_EQ(next(first.id()), "KEY");
    // pinned at record 1 without a hit: ends at once, before record 2
    io::seek_end(first.id());
    // The huge limit does not make the search run on: it ends at record 1 and leaves the position
    // before record 2.
    EXPECT_FALSE(io::get2nextkey(first.id(), -1, "none", 4, 2147483647));
    EXPECT_EQ(next(first.id()), "b");
    // an empty file meets its end
    io::Unit empty = open("");
    io::seek_end(empty.id());
    EXPECT_FALSE(io::get2nextkey(empty.id(), -1, "x", 1, 10));
}

// get_number_of_keywords compares the first `length` characters, ignoring case and leading blanks;
// past the end of the key or the record, a blank stands in. For the 15th character, the key's
// blank meets "," in record 1, a blank past the end of record 2, and "X" in record 3, so the count
// is 1. "+El" matches only record 5, and an empty key counts all five records.
TEST_F(Files, PrefixCaseAndBlankRules) {
    io::Unit u = open("++Begin Damage, id=1\n  ++begin damage\n ++BEGIN DAMAGEX\n++Begin\n+Elastic\n");
    EXPECT_EQ(io::get_number_of_keywords(u.id(), "++BEGIN DAMAGE", 14), 3);
    // the 15th character: the keyword's blank against "," and "X"
    EXPECT_EQ(io::get_number_of_keywords(u.id(), "++Begin Damage", 15), 1);
    EXPECT_EQ(io::get_number_of_keywords(u.id(), "+Elastic", 3), 1);
    EXPECT_EQ(io::get_number_of_keywords(u.id(), "", 0), 5);
    // The key "++begin  " with two padding blanks matches only the bare "++Begin" record; the
    // others have " D" there.
    EXPECT_EQ(io::get_number_of_keywords(u.id(), "++begin", 9), 1);  // "++Begin" padded with blanks
    EXPECT_EQ(io::get_number_of_keywords(u.id(), "x", 2147483647), 0);
    // not rewound: counts from the end
    EXPECT_EQ(io::get_number_of_keywords(u.id(), "", 0, false), 5);
    EXPECT_EQ(io::get_number_of_keywords(u.id(), "", 0), 0);
}

// get_size_of_data counts values from the current position up to a record starting with one of the
// given characters, and keeps the position. Blank lines are skipped, and blanks, commas and tabs
// separate items. The first block is "1 2", "", "3,4,5", giving 5 values. get_data_points writes
// them and leaves the keyword to be read next.
TEST_F(Files, DataBlocksAndTheirPositions) {
    io::Unit u = open("+Key\n1 2\n\n3,4,5\n+Next\n 1.5e3, -2.5D-1\t7\n +8\n");
    ASSERT_EQ(next(u.id()), "+Key");
    EXPECT_EQ(io::get_size_of_data(u.id(), "*+"), 5);
    EXPECT_EQ(io::get_size_of_data(u.id(), "*+"), 5);  // the position is kept
    std::array<double, 6> v{-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(io::get_data_points(u.id(), zk::Vec(v.data(), 6)), 5);
    // Only the 5 block values are written; v[5] keeps its -1.
    EXPECT_EQ(v, (std::array<double, 6>{1, 2, 3, 4, 5, -1}));
    EXPECT_EQ(next(u.id()), "+Next");
    // a blank then "+" is data; the block at the end of the file is read whole
    EXPECT_EQ(io::get_size_of_data(u.id(), "*+"), 4);
    EXPECT_EQ(io::get_data_points(u.id(), zk::Vec(v.data(), 6)), 4);
    EXPECT_DOUBLE_EQ(v[0], 1500.0);
    // A D exponent reads like an E exponent: -2.5D-1 is -0.25.
    EXPECT_DOUBLE_EQ(v[1], -0.25);
    EXPECT_DOUBLE_EQ(v[2], 7.0);
    EXPECT_DOUBLE_EQ(v[3], 8.0);
    EXPECT_EQ(next(u.id()), "<eof>");
    // a keyword right after a keyword: nothing written, the next read returns it
    io::Unit k = open("+A\n+B\n");
    next(k.id());
    std::array<int, 2> iv{9, 9};
    EXPECT_EQ(io::get_data_points(k.id(), zk::VecView<int>(iv.data(), 2)), 0);
    EXPECT_EQ(iv, (std::array<int, 2>{9, 9}));
    EXPECT_EQ(next(k.id()), "+B");
    // an empty set of end characters: the block runs to the end
    io::rewind(k.id());
    // With no end characters, the whole rewound file counts as the block, which gives 2 here.
    EXPECT_EQ(io::get_size_of_data(k.id(), ""), 2);
    EXPECT_EQ(eh::errstat, 0);
}

// Each malformed item (a non-number, a fraction given for an integer, an empty item, a value out
// of range, a bare exponent, "inf") makes get_data_points return -1 and sets errstat -2 and the
// read-error message. The destination keeps all its values, and the block is still consumed. A
// value that is too small reads as 0 with no error.
TEST_F(Files, MalformedItemsAreReadErrors) {
    const std::string expected = "Error: Error in GetDataPointsRead operation exited with an error.";
    struct Case {
        const char* block;
        bool integer;
    };
    for (const Case c : {Case{"1 x 3\n", false}, Case{"1 1.5\n", true}, Case{"1,2,\n", false},
                         Case{"1 ,2\n", true}, Case{"1e999\n", false}, Case{"2147483648\n", true},
                         Case{"1.5e\n", false}, Case{"inf\n", false}}) {
        eh::reset_error_record(true);
        // A valid record and an "*End" record follow the bad one, so the test can check that the
        // reader went through the whole block.
        io::Unit u = open(std::string("+K\n") + c.block + "2\n*End\n");
        next(u.id());
        std::array<double, 8> v{};
        v.fill(-7.0);
        std::array<int, 8> iv{};
        iv.fill(-7);
        const int r = c.integer ? io::get_data_points(u.id(), zk::VecView<int>(iv.data(), 8))
                                : io::get_data_points(u.id(), zk::Vec(v.data(), 8));
        EXPECT_EQ(r, -1) << c.block;
        EXPECT_EQ(eh::errstat, -2) << c.block;
        EXPECT_EQ(trimmed_message(), expected) << c.block;
        for (double x : v) EXPECT_EQ(x, -7.0);
        for (int x : iv) EXPECT_EQ(x, -7);
        EXPECT_EQ(next(u.id()), "*End") << c.block;  // the block is consumed
    }
    // tiny values underflow to zero
    eh::reset_error_record(true);
    io::Unit u = open("1e-999\n");
    double x = 5.0;
    EXPECT_EQ(io::get_data_points(u.id(), zk::Vec(&x, 1)), 1);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(eh::errstat, 0);
}

// A block longer than its destination keeps its leading values and is still consumed. The note it
// records sets errstat -2. get_dds_from_file reads groups of four values. In storage order, each
// kept group's second and third values fill the first two of three entries, and the third entry is
// left untouched. Three groups meet two slots, so two are kept.
TEST_F(Files, BlocksAreClippedToTheirDestination) {
    io::Unit u = open("1 2 3\n4 5\n+End\n");
    std::array<int, 3> iv{};
    EXPECT_EQ(io::get_data_points(u.id(), zk::VecView<int>(iv.data(), 3)), 3);
    EXPECT_EQ(iv, (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(next(u.id()), "+End");
    EXPECT_EQ(eh::errstat, -2);
    EXPECT_EQ(trimmed_message(), "Note: GetDataPoints kept 3 of a block of 5 values");

    eh::reset_error_record(true);
    io::Unit d = open("1 2.0 3.0 0\n2 4.0 5.0 0\n3 6.0 7.0 0\n+End\n");
    std::array<double, 6> xdds{};
    xdds.fill(-1.0);
    io::get_dds_from_file(d.id(), zk::Mat(xdds.data(), 3, 2));
    EXPECT_EQ(xdds, (std::array<double, 6>{2, 3, -1, 4, 5, -1}));
    EXPECT_EQ(trimmed_message(), "Note: GetDDSFromFile kept 2 of a block of 3 groups");
    EXPECT_EQ(next(d.id()), "+End");
}

TEST_F(Files, DamageExtentGroups) {
    io::Unit u = open("1 2.0 3.0 0\n2 4.0 5.0 0\n");
    std::array<double, 9> xdds{};
    io::get_dds_from_file(u.id(), zk::Mat(xdds.data(), 3, 3));
    // Slots without a group keep the zeros already there.
    EXPECT_EQ(xdds, (std::array<double, 9>{2, 3, 0, 4, 5, 0, 0, 0, 0}));
    io::Unit seven = open("9 2 3 0 1 4 5\n");
    xdds.fill(0.0);
    io::get_dds_from_file(seven.id(), zk::Mat(xdds.data(), 3, 3));
    // Seven values make one group of four; the three values left over are dropped without an
    // error.
    EXPECT_EQ(xdds, (std::array<double, 9>{2, 3, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(eh::errstat, 0);
}

// get_xy_data_points takes the values in pairs, one pair per point, across records: 1,2 / 3,4 /
// 5,6.
TEST_F(Files, PointTables) {
    io::Unit u = open("1 2 3\n4 5 6 7\n");
    std::array<double, 6> xy{};
    io::get_xy_data_points(u.id(), zk::Mat(xy.data(), 3, 2));
    // point p in row p, its values across the columns
    EXPECT_EQ(xy, (std::array<double, 6>{1, 3, 5, 2, 4, 6}));
    EXPECT_EQ(next(u.id()), "<eof>");
    EXPECT_EQ(eh::errstat, 0);

    // Five values for three points of two: nothing is written, the record is not consumed, and the
    // read-error message is recorded.
    io::Unit five = open("1 2 3 4 5\n");
    xy.fill(-1.0);
    io::get_xy_data_points(five.id(), zk::Mat(xy.data(), 3, 2));
    EXPECT_EQ(trimmed_message(), "Error: Error in GetXYDataPointsRead operation exited with an error.");
    for (double x : xy) EXPECT_EQ(x, -1.0);
    EXPECT_EQ(next(five.id()), "1 2 3 4 5");  // not consumed
    eh::reset_error_record(true);
    io::get_xy_data_points(five.id(), zk::Mat(xy.data(), 0, 2));  // no points: an error, not a division
    EXPECT_EQ(eh::errstat, -2);
}

// On an unconnected or out-of-range unit, each reader records its read-error message with errstat
// -2 and returns 0, false or -1. No destination is written. get_dds_from_file reports under
// GetDataPoints' name.
TEST_F(Files, UnconnectedUnitsRecordAndReturnNeutralValues) {
    struct Case {
        std::function<void()> call;
        const char* message;
    };
    std::array<double, 3> v{7, 7, 7};
    const std::vector<Case> cases = {
        {[] { EXPECT_EQ(io::get_file_length(5), 0); }, "Error: Error in GetFileLengthRead operation exited with an error."},
        {[] { EXPECT_EQ(io::get_number_of_keywords(5, "+", 1), 0); },
         "Error: Error in GetNumberOfKeywordsRead operation exited with an error."},
        {[] { EXPECT_FALSE(io::get2nextkey(5, -1, "+", 1, 2147483647, true)); },
         "Error: Error in Get2NextKeyRead operation exited with an error."},
        {[&] { EXPECT_EQ(io::get_data_points(5, zk::Vec(v.data(), 3)), -1); },
         "Error: Error in GetDataPointsRead operation exited with an error."},
        {[&] { io::get_dds_from_file(5, zk::Mat(v.data(), 3, 1)); },
         "Error: Error in GetDataPointsRead operation exited with an error."},
        {[&] { io::get_xy_data_points(-3, zk::Mat(v.data(), 3, 1)); },
         "Error: Error in GetXYDataPointsRead operation exited with an error."},
    };
    for (const auto& c : cases) {
        eh::reset_error_record(true);
        c.call();
        EXPECT_EQ(eh::errstat, -2);
        EXPECT_EQ(trimmed_message(), c.message);
    }
    EXPECT_EQ(v, (std::array<double, 3>{7, 7, 7}));
    eh::reset_error_record(true);
    // get_size_of_data and rewind_file on units that are not connected record nothing.
    EXPECT_EQ(io::get_size_of_data(5, "*+"), 0);
    io::rewind_file(5, 2147483647);
    io::rewind_file(1000000, 3);
    EXPECT_EQ(eh::errstat, 0);
}

// open_card trims trailing blanks from the workspace and deck paths. It opens
// `<workspace>/<card>.zlk` when that file exists, otherwise the deck. When neither exists it
// returns no unit and leaves errstat 0. A card path too long for 256 characters falls back to the
// deck with errstat -3.
TEST_F(Files, CardOpenSequence) {
    const std::string deck = write("job.inp", "*Heading\n");
    write("StepCard.zlk", "++Begin Step\n");
    // the card first; the workspace's trailing blanks are not part of it
    io::Unit card = io::open_card(dir_.string() + "    ", "StepCard", deck);
    ASSERT_TRUE(card);
    EXPECT_EQ(next(card.id()), "++Begin Step");
    card.close();
    // no card: the deck
    io::Unit fallback = io::open_card(dir_.string(), "SectionCard", deck + "  ");
    ASSERT_TRUE(fallback);
    EXPECT_EQ(next(fallback.id()), "*Heading");
    fallback.close();
    // neither: nothing, and no error
    EXPECT_FALSE(io::open_card(dir_.string(), "SectionCard", (dir_ / "none.inp").string()));
    EXPECT_EQ(eh::errstat, 0);
    // a card path that would not fit 256 characters is never cut: the deck
    const std::string longdir = dir_.string() + "/" + std::string(256, 'd');
    io::Unit deckonly = io::open_card(longdir, "StepCard", deck);
    ASSERT_TRUE(deckonly);
    EXPECT_EQ(next(deckonly.id()), "*Heading");
    EXPECT_EQ(eh::errstat, -3);
}

// get_xid_from_string finds the last `<letter>@<integer>@` tag, with the letter in either case. An
// unclosed or missing tag gives the not-found value, -1 by default, and so does a tag whose
// content is not an integer. Blanks around the number are allowed.
TEST(MaterialNameTags, LastOccurrenceAnyCase) {
    EXPECT_EQ(io::get_xid_from_string("CFRP_l@3@_s@12@", 'l'), 3);
    EXPECT_EQ(io::get_xid_from_string("CFRP_l@3@_s@12@", 'S'), 12);
    EXPECT_EQ(io::get_xid_from_string("_l@2@_L@5@", 'l'), 5);
    EXPECT_EQ(io::get_xid_from_string("_l@3", 'l'), -1);
    EXPECT_EQ(io::get_xid_from_string("_l@x@", 'l', 0), 0);
    EXPECT_EQ(io::get_xid_from_string("_x@3@", 'x'), -1);
    EXPECT_EQ(io::get_xid_from_string("MAT_L@ -7 @", 'l'), -7);
    EXPECT_EQ(io::get_xid_from_string("", 'l', 9), 9);
    // the entry reads at most the text it is given
    const char name[] = "AB_L@3@";
    const int ls = 1000, notfound = -4;
    // The entry reads the smaller of the given length and the name's own length: 1000 against 7
    // reads the whole name, while 4 sees only "AB_L". A null not-found pointer gives -1.
    EXPECT_EQ(getxidfromstring_(name, &ls, "l", &notfound, 7, 1), 3);
    const int four = 4;
    EXPECT_EQ(getxidfromstring_(name, &four, "l", nullptr, 7, 1), -1);
}

// The report is a header plus one record: NOEL and NPT in 8-character fields, and each coordinate
// in a 25-character field with 8 decimals.
TEST_F(Files, ReportPathForms) {
    const double xyz[3] = {0.5, -1.25, 100.0};
    const int noel = 12, npt = 3;
    const std::string record = "      12       3               0.50000000              -1.25000000             100.00000000\n";
    const std::string header = "    NOEL     NPT" + std::string(24, ' ') + "x" + std::string(24, ' ') + "y" +
                               std::string(24, ' ') + "z\n";
    const auto read = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // a trailing NUL (as a solver hands it over) and trailing blanks are not part of the path
    const std::string solver_path = (dir_ / "a.rst").string() + std::string("\0  ", 3);
    getgausspointreport_(solver_path.data(), xyz, &noel, &npt, solver_path.size());
    EXPECT_EQ(read(dir_ / "a.rst"), header + record);
    // a NUL inside the path: nothing is written
    const std::string inner = (dir_ / "b").string() + std::string("\0c.rst", 6);
    getgausspointreport_(inner.data(), xyz, &noel, &npt, inner.size());
    // longer than any path the system opens
    const std::string huge = (dir_ / std::string(5000, 'x')).string();
    getgausspointreport_(huge.data(), xyz, &noel, &npt, huge.size());
    // Only a.rst was created: neither the inner-NUL path nor the oversized one produced a file,
    // and none of the three calls set an error.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    EXPECT_EQ(eh::errstat, 0);
}

TEST_F(Files, ReportWithoutFreeUnitWritesNothing) {
    const std::string path = write("busy.txt", "x\n");
    std::vector<io::Unit> held;
    // Holds every unit in the range through Unit owners, so no unit is free for the report.
    for (int u = io::first_unit; u <= io::last_unit; ++u) held.push_back(io::Unit::open(path));
    const double xyz[3] = {1, 2, 3};
    io::get_gauss_point_report((dir_ / "r.rst").string(), {1, 2, 3}, 1, 1);
    EXPECT_FALSE(fs::exists(dir_ / "r.rst"));
    // Destroying the owners closes every unit, so the second report can open one.
    held.clear();
    io::get_gauss_point_report((dir_ / "r.rst").string(), {xyz[0], xyz[1], xyz[2]}, 1, 1);
    EXPECT_TRUE(fs::exists(dir_ / "r.rst"));
}
