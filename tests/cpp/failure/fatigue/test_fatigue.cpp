#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/shokriehdata.hpp"
#include "failure/fatigue/fatigue.hpp"
#include "support/error_record.hpp"

namespace {

namespace ft = zk::fatigue;

// Two data sets (at 293 K and 353 K) of plausible values, the degradation
// factor in entry 150; n values in all.
std::vector<double> shokrieh_props(std::size_t n) {
    std::vector<double> p(std::max<std::size_t>(n, 148), 1.0);
    for (int set = 0; set < 2; ++set) {
        double* s = p.data() + 74 * set;
        const double e[9] = {140e3, 9e3, 9e3, 4.6e3, 4.6e3, 3.1e3, 0.3, 0.3, 0.45};
        for (int k = 0; k < 9; ++k) s[k] = e[k] * (set == 0 ? 1.0 : 0.9);
        s[9] = 2000, s[10] = 50, s[11] = 50, s[12] = 1200, s[13] = 200, s[14] = 200, s[15] = 80, s[16] = 80,
        s[17] = 60;
        for (int k = 49; k <= 60; k += 2) s[k] = -0.1;  // b
        s[73] = set == 0 ? 293.0 : 353.0;
    }
    if (n > 149) p[149] = 0.01;
    p.resize(n);
    return p;
}

TEST(ShokriehProperties, ReadsNothingBeyondTheGivenCount) {
    std::vector<double> p = shokrieh_props(151);
    p[150] = std::numeric_limits<double>::quiet_NaN();
    ft::ShokriehProps s;
    ASSERT_TRUE(ft::shokrieh_properties(s, zk::CVec(p.data(), 150), 320.0));
    for (double x : s.eprops) EXPECT_TRUE(std::isfinite(x));
    for (double x : s.epsfprops) EXPECT_TRUE(std::isfinite(x));
    EXPECT_EQ(s.degr_fac, 0.01);
    EXPECT_NEAR(s.eprops[0], 140e3 * (1.0 - 0.1 * 27.0 / 60.0), 1e-8);
}

TEST(ShokriehProperties, ShortVectorsGiveZeros) {
    for (std::size_t n : {149u, 151u, 158u}) {
        const std::vector<double> p = shokrieh_props(n);
        ft::ShokriehProps s;
        s.eta = 5.0;
        EXPECT_FALSE(ft::shokrieh_properties(s, zk::CVec(p.data(), static_cast<std::ptrdiff_t>(n)), 300.0));
        EXPECT_EQ(s.eta, 0.0);
        for (double x : s.eprops) EXPECT_EQ(x, 0.0);
    }
}

TEST(Shokrieh, ShortPropertiesGiveZeroStressAndKeepTheState) {
    ErrorRecord rec;
    const std::vector<double> p = shokrieh_props(120);
    std::array<double, 6> stress{1, 2, 3, 4, 5, 6};
    std::array<double, 36> ddsdde;
    ddsdde.fill(7.0);
    std::array<double, 77> sv, backup{};
    sv.fill(0.5);
    const std::array<double, 6> stran{}, dstran{1e-3, 0, 0, 0, 0, 0};
    const std::array<double, 2> time{0.0, 0.0};
    const std::array<int, 4> kstep{1, 0, 0, 0};
    ft::shokrieh({stress, ddsdde, sv, backup}, zk::CVec(p.data(), 120),
                 {stran, dstran, time, 0.1, 293.0, 0.0, 1, kstep, 1, 1, 0});
    for (double x : stress) EXPECT_EQ(x, 0.0);
    for (double x : ddsdde) EXPECT_EQ(x, 0.0);
    for (double x : sv) EXPECT_EQ(x, 0.5);
    EXPECT_EQ(rec.status(), 0);
}

TEST(CycleCount, AlgorithmThreeGuardsTheTable) {
    zk::shokriehdata::cycles.allocate(3, 1);
    for (int i = 1; i <= 3; ++i) zk::shokriehdata::cycles(i, 1) = 10.0 * i;
    ft::CycleStep p;
    p.jumpalgo = 3;
    p.time_period = 1.0;
    p.ncycles = 5;  // more than the table holds
    p.nstep = 1;
    for (double t : {1.0, 3.0, 4.0}) {
        ErrorRecord rec;
        double njimp = 9.0, n = 5.0;
        p.time = t;
        ft::cycle_count(njimp, n, p);
        if (t == 1.0) {
            EXPECT_EQ(njimp, 15.0);
            EXPECT_EQ(rec.status(), 0);
        } else {
            EXPECT_EQ(njimp, 0.0);
            EXPECT_EQ(n, 5.0);
            EXPECT_EQ(rec.status(), -3);
        }
    }
    zk::shokriehdata::cycles.release();
}

}  // namespace
