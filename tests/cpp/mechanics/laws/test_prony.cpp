/*
 * Checks that the cure-rate entries refuse coefficient blocks shorter than eight. A refused call
 * returns 0, records status -3 and puts the count in the text. The typed cure_rate and func_degree
 * must give exactly the entry points' results for the same eight coefficients.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "core/errorhandling.hpp"
#include "mechanics/laws/prony.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/prony.hpp"

namespace {

constexpr std::array<double, 8> block{2.1e5, 6.5e4, 1.5e6, 6.0e4, 1.2, 0.6, 1.4, 400.0};

}  // namespace

TEST(CureRate, FewerThanEightCoefficientsReportTheCount) {
    // 7, 0 and a negative count are all too short, and the text reports the nc passed.
    for (int nc : {7, 0, -3}) {
        ErrorRecord r;
        const double t = 380, degree = 0.2, degmax = 1;
        EXPECT_EQ(curerate_(block.data(), &t, &degree, &degmax, &nc), 0.0);
        EXPECT_EQ(r.status(), -3);
        EXPECT_EQ(r.text(), "CureRate: fewer than 8 cure-rate coefficients, nc = " + std::to_string(nc));
    }
    ErrorRecord r;
    // The typed form takes its count from the view's length, which is 5 here.
    EXPECT_EQ(zk::prony::func_degree(zk::CVec{block.data(), 5}, 380, 0.3, 10, 1), 0.0);
    EXPECT_EQ(r.text(), "FuncDegree: fewer than 8 cure-rate coefficients, nc = 5");
}

TEST(CureRate, TypedInterfaceEqualsTheEntry) {
    ErrorRecord r;
    const double t = 380, degree = 0.2, degmax = 0.9, dt = 30;
    const int nc = 8;
    EXPECT_EQ(zk::prony::cure_rate(zk::CVec{block.data(), 8}, t, degree, degmax),
              curerate_(block.data(), &t, &degree, &degmax, &nc));
    EXPECT_EQ(zk::prony::func_degree(zk::CVec{block.data(), 8}, t, degree, dt, degmax),
              funcdegree_(block.data(), &t, &degree, &dt, &degmax, &nc));
    EXPECT_EQ(r.status(), 0);
}
