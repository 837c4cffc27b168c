/*
 * Exercises the error record in zk::errorhandling: the status errstat, the
 * message_length-character errstring, and the arrays errintv, errrealv and errasciim that a report
 * allocates. The first report is latched and later ones leave it alone. reset_error_record clears
 * the status and releases the arrays. Reports come either from a printf-style format or from a
 * label followed by a value, and every message is cut or blank-padded to 80 characters.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "core/errorhandling.hpp"
#include "core/table.hpp"

TEST(ErrorRecord, LatchJoinAndReset) {
    namespace eh = zk::errorhandling;
    zk::errorhandling::reset_error_record(true);
    // join_message drops the first part's trailing blanks and inserts no separator, which gives
    // the 24 characters read back below.
    const auto msg = zk::errorhandling::join_message("Unsupported input in   ", "GetX");
    EXPECT_EQ(std::string_view(msg), "Unsupported input inGetX");
    zk::errorhandling::report_error(-2, msg);
    zk::errorhandling::report_error(-3, "second");
    // The report with -3 came second, so the status stays at the first report's -2.
    EXPECT_EQ(eh::errstat, -2);
    EXPECT_EQ(std::string(eh::errstring, 24), "Unsupported input inGetX");
    EXPECT_EQ(eh::errintv.extent(0), 2);
    EXPECT_EQ(eh::errrealv.extent(0), 2);
    EXPECT_EQ(eh::errasciim.extent(0), 8);
    EXPECT_EQ(eh::errasciim.extent(1), 2);
    EXPECT_TRUE(zk::errorhandling::reset_error_record(true));
    EXPECT_EQ(eh::errstat, 0);
    EXPECT_FALSE(eh::errintv.allocated());
    // The reset clears the status and arrays but leaves the message text in place.
    EXPECT_EQ(eh::errstring[0], 'U');
    // Nothing has been reported since the last reset, and this call returns false.
    EXPECT_FALSE(zk::errorhandling::reset_error_record(false));
}

// The record's message as a string of its 80 characters.
static std::string recorded() { return {zk::errorhandling::errstring, zk::errorhandling::message_length}; }

// Text padded with blanks to the record's 80 characters; n copies of c first.
static std::string padded(std::string_view text, std::size_t n = 0, char c = ' ') {
    std::string s(n, c);
    s.append(text);
    s.resize(zk::errorhandling::message_length, ' ');
    return s;
}

TEST(ErrorRecord, MessagesCutAtEightyCharacters) {
    namespace eh = zk::errorhandling;
    // 100 characters, so anything built from this name must be cut at 80.
    const std::string long_name(100, 'x');
    struct Case {
        void (*make)(const std::string&);
        std::string expected;  // the first 80 characters, blank-padded
    };
    // report_error_value trims the label's trailing blanks and adds one blank before the value.
    // With 79 'y' characters, only that blank still fits at column 80. In the join case, 78 'z'
    // characters lose their trailing blanks, leaving two columns for "xx" from the name.
    const Case cases[] = {
        {[](const std::string& s) { eh::report(-2, "%s: %d", s.c_str(), 7); }, std::string(80, 'x')},
        {[](const std::string&) { eh::report(-1, "n=%d of %.3f", 12, 2.5); }, padded("n=12 of 2.500")},
        {[](const std::string&) { eh::report_error_value(-3, "count   ", 2147483648LL); }, padded("count 2147483648")},
        {[](const std::string&) { eh::report_error_value(-3, "count =", -4); }, padded("count = -4")},
        {[](const std::string&) { eh::report_error_value(-3, "value", 0.1); }, padded("value 0.1")},
        {[](const std::string&) { eh::report_error_value(-3, std::string(79, 'y'), 123L); }, padded("", 79, 'y')},
        {[](const std::string& s) { eh::report_error(-2, eh::join_message(padded("  ", 78, 'z'), s)); },
         padded("xx", 78, 'z')},
    };
    for (const Case& c : cases) {
        // Each case starts from a cleared record; otherwise the first report would stay latched
        // and later cases would read its text.
        eh::reset_error_record(true);
        c.make(long_name);
        EXPECT_NE(eh::errstat, 0);
        EXPECT_EQ(recorded(), c.expected);
    }
    // An ErrorText built directly is also cut to message_length.
    const eh::ErrorText cut("%s", long_name.c_str());
    EXPECT_EQ(std::string_view(cut).size(), eh::message_length);
    eh::reset_error_record(true);
}
