/*
 * Checks that resin entries called from a solver refuse short inputs. equivalentstrain_,
 * getresinproperties_ and endochroneviscoplasticity_ must zero their outputs and record status -3,
 * and the last two must name the count held and the count needed. trace_line is tested for
 * list-directed output: a leading blank, items that read back in order, and a long item cut to a
 * single line.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/trace.hpp"
#include "mechanics/laws/resin.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/resin.hpp"

// What the Python face refuses before the call, the entries refuse from a solver.
TEST(ResinEntries, ShortInputsFromSolversAreRecorded) {
    ErrorRecord record;
    const std::array<double, 5> strain{0.01, 0, 0, 0, 0};
    double eq = 7.0;
    const int ndi = 3, ntens = 5;
    // ntens 5 is refused here, and eq must be zeroed.
    equivalentstrain_(strain.data(), &eq, &ndi, &ntens);
    EXPECT_EQ(eq, 0.0);
    EXPECT_EQ(record.status(), -3);
    // Cleared so the next entry's status and text are checked on their own.
    zk::errorhandling::reset_error_record(true);

    std::array<double, 20> props{};
    props.fill(1.0);
    std::array<double, 10> out;
    out.fill(7.0);
    const int nprops = 20, noel = 0;
    const double temp = 300.0;
    // All ten outputs, prefilled with 7.0, must be zeroed when props is one value short of 21.
    getresinproperties_(props.data(), &nprops, &temp, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &out[6],
                        &out[7], &out[8], &out[9], &noel);
    for (double v : out) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(record.status(), -3);
    EXPECT_EQ(record.text(), "GetResinProperties: props holds 20 values, needs 21");
}

TEST(ResinEntries, EndochronicLawRefusesAShortState) {
    ErrorRecord record;
    std::array<double, 11> props{3000, 20, 0.3, 800, 150, 100, 200, 300, 150, 50, 25};
    std::array<double, 6> stran{}, dstrain{0.01, 0, 0, 0, 0, 0}, stress{};
    stress.fill(9.0);
    std::array<double, 41> statev{};
    statev.fill(0.5);
    const double dtime = 1.0;
    const int nprops = 11, nstatev = 41;
    const zk::lgl yes = 1;
    endochroneviscoplasticity_(stran.data(), dstrain.data(), props.data(), stress.data(), statev.data(), &dtime,
                               &nprops, &nstatev, &yes, &yes);
    // The refused call zeroes stress but leaves statev at its 0.5 fill.
    for (double v : stress) EXPECT_EQ(v, 0.0);
    for (double v : statev) EXPECT_EQ(v, 0.5);
    EXPECT_EQ(record.status(), -3);
    EXPECT_EQ(record.text(), "EndochroneViscoPlasticity: statev holds 41 values, needs 42");
}

TEST(TraceLine, ListDirectedItems) {
    ::testing::internal::CaptureStdout();
    zk::trace_line("endstran(i)", 2, -0.25);
    zk::trace_line(std::string(1100, 'x'));  // cut, still one line
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::istringstream lines(out);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    EXPECT_EQ(first.rfind(" endstran(i)", 0), 0u);
    // Skips 12 characters: the leading blank and the 11-character name.
    std::istringstream values(first.substr(12));
    int i = 0;
    double v = 0.0;
    values >> i >> v;
    EXPECT_EQ(i, 2);
    EXPECT_EQ(v, -0.25);
    // The 1100-character item is cut to a 1023-character line, and nothing follows it.
    EXPECT_EQ(second.size(), 1023u);
    EXPECT_TRUE(lines.peek() == std::char_traits<char>::eof());
}
