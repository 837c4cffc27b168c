// The platform the box-beam digests keep (support/platform.hpp): what it
// records of this build and how a recording platform is set beside the
// running one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "support/platform.hpp"

namespace {

// The report of a recording platform beside the running one: a difference
// in a field that decides bits is starred and makes another platform; one
// in a field that only names (the processor model, the shared BLAS and
// LAPACK) shows both values unstarred and leaves it the recording platform.
TEST(RecordingPlatform, ReportStarsWhatDecidesBits) {
    const struct {
        const char* field;
        bool decides;
    } fields[] = {{"machine", true},          {"processor", false}, {"processor features", true},
                  {"C library", true},        {"compiler", true},   {"compile flags", true},
                  {"shared BLAS/LAPACK", false}};
    const testsupport::Platform running = testsupport::running_platform();
    ASSERT_EQ(running.size(), std::size(fields));
    EXPECT_TRUE(testsupport::same_platform(running, running));
    const std::string same = testsupport::platform_report(running, running);
    EXPECT_EQ(std::count(same.begin(), same.end(), '*'), 1) << "a star besides the heading's:\n" << same;
    constexpr std::size_t width = 18;  // "processor features", "shared BLAS/LAPACK"
    for (std::size_t k = 0; k < std::size(fields); ++k) {
        const auto& [field, decides] = fields[k];
        ASSERT_EQ(running[k].first, field);
        testsupport::Platform recorded = running;
        recorded[k].second = "another " + running[k].second;
        EXPECT_EQ(testsupport::same_platform(recorded, running), !decides) << field;
        const std::string report = testsupport::platform_report(recorded, running);
        const std::string mark = decides ? "  * " : "    ";
        const std::string pad(width - std::string(field).size(), ' ');
        EXPECT_NE(report.find("\n" + mark + field + pad + "  recorded on: another " + running[k].second + "\n" +
                              std::string(4 + width, ' ') + "  running on:  " + running[k].second + "\n"),
                  std::string::npos)
            << report;
        EXPECT_EQ(std::count(report.begin(), report.end(), '*'), decides ? 2 : 1) << report;
    }
}

// The compile flags are the library's in this build: its own options among them.
TEST(RecordingPlatform, KeepsTheLibraryFlags) {
    const std::string flags = testsupport::value_of(testsupport::running_platform(), "compile flags", "");
    EXPECT_NE((" " + flags + " ").find(" -ffp-contract=off "), std::string::npos) << flags;
    EXPECT_EQ((" " + flags + " ").find(" -Wall "), std::string::npos) << flags;
}

}  // namespace
