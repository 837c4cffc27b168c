// Sections and helpers shared by the box-beam tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "boxbeam/boxbeam.hpp"
#include "boxbeam/boxbeamio.hpp"
#include "core/errorhandling.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/boxbeamio.hpp"

namespace boxtest {

namespace bb = zk::boxbeam;

// Failures of a scenario run in a child process, reported on its standard
// error; the child exits 0 when there were none.
struct Failures {
    std::string text;
    void check(bool ok, const std::string& what) {
        if (!ok) text += what + "\n";
    }
    [[noreturn]] void finish() const {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
        std::_Exit(text.empty() ? 0 : 1);
    }
};

// The tables are allocated once per process: scenarios about their first
// allocation run in a fresh process.
template <class Scenario>
void in_fresh_process(Scenario scenario) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Failures f;
            scenario(f);
            f.finish();
        },
        ::testing::ExitedWithCode(0), "");
}

inline void initialize_default() { box_initialize_(nullptr, nullptr, nullptr); }

inline int error_status() { return zk::errorhandling::errstat; }
inline std::string error_message() { return recorded_message(); }
inline void reset_errors() { zk::errorhandling::reset_error_record(true); }

// Thin-walled rectangle b x h with its lower left corner at (y0, z0): booms
// (without stiffness and mass unless given) at the corners counter-clockwise,
// walls 1-2, 2-3, 3-4, 4-1 of uniform bk, gk and rho, one cell.
inline bb::Section rectangle(double b, double h, double bk, double gk = 1.0, double y0 = 0.0, double z0 = 0.0,
                             double rho = 0.0) {
    bb::Section s;
    s.booms = {{y0, z0}, {y0 + b, z0}, {y0 + b, z0 + h}, {y0, z0 + h}};
    s.walls = {{1, 2, bk, gk, rho}, {2, 3, bk, gk, rho}, {3, 4, bk, gk, rho}, {4, 1, bk, gk, rho}};
    s.cells = {{1, 2, 3, 4}};
    return s;
}

// Unequal-leg angle: a leg of length a along y and one of length b along z,
// meeting at the origin, uniform bk; open.
inline bb::Section angle(double a, double b, double bk, double gk = 1.0) {
    bb::Section s;
    s.booms = {{a, 0}, {0, 0}, {0, b}};
    s.walls = {{1, 2, bk, gk}, {2, 3, bk, gk}};
    return s;
}

inline bb::TableContents analyse(const bb::Section& s, const bb::Load& load = {}) {
    EXPECT_EQ(bb::place_section(s), 0);
    bb::place_load(load);
    box_getxsection_();
    return bb::read_results();
}

}  // namespace boxtest

#include <fstream>
#include <sstream>

namespace boxtest {

// A report file of this test (removed first), in the working directory: the
// build tree of this checkout.
inline std::string report_path(const std::string& tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" + tag;
    for (char& ch : name)
        if (ch == '/') ch = '_';
    const std::string path = "zk_boxbeam_" + name + ".txt";
    std::remove(path.c_str());
    return path;
}

inline std::vector<std::string> read_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The value printed in columns from .. to (counted from 1) in an E or D form.
inline double value_at(const std::string& line, int from, int to) {
    std::string s = line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
    for (char& ch : s)
        if (ch == 'D') ch = 'E';
    return std::stod(s);
}

// Index of the first line at or after `from` that contains `text`, or -1.
inline long find_line(const std::vector<std::string>& lines, const std::string& text, long from = 0) {
    for (long i = from; i < static_cast<long>(lines.size()); ++i)
        if (lines[static_cast<std::size_t>(i)].find(text) != std::string::npos) return i;
    return -1;
}

// Runs the analysis with both outputs switched on (the extra print when asked).
struct Reported {
    bb::TableContents results;
    std::vector<std::string> report, extra;
};
inline Reported analyse_reported(const bb::Section& s, const bb::Load& load, bool exdru = true,
                                 const std::string& tag = "run") {
    bb::ReportSettings r;
    r.druck = true;
    r.exdru = exdru;
    r.klog = 1;
    r.section_file = report_path(tag + "_report");
    r.extra_file = report_path(tag + "_extra");
    EXPECT_EQ(bb::place_report(r), 0);
    Reported out;
    out.results = analyse(s, load);
    out.report = read_lines(r.section_file);
    out.extra = read_lines(r.extra_file);
    bb::place_report({});
    return out;
}

// Specific twist of the load case, as the report prints it.
inline double reported_twist(const Reported& r) {
    const long i = find_line(r.report, "SPEZIFISCHE VERDREHUNG THETA =");
    EXPECT_GE(i, 0);
    return i < 0 ? NAN : value_at(r.report[static_cast<std::size_t>(i)], 52, 67);
}

}  // namespace boxtest
