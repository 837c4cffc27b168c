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
inline std::string error_message() {
    std::string s(zk::errorhandling::errstring, zk::errorhandling::message_length);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}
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
