// Counts whose sums or differences leave the range of int, as a caller that
// wraps them (or a solver with corrupt counts) passes them: the library's
// own guards refuse them with their record and neutral result, never reading
// or writing past the arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "failure/damage/degradation.hpp"
#include "failure/delamination/dic.hpp"
#include "solver/points/toplevel_hyper.hpp"
#include "solver/points/toplevel_lamina.hpp"
#include "solver/points/toplevel_sensor.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/dic.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace {

// Adding INT_MAX to any positive count leaves the range of int. For example, 6 + 2147483647 is
// 2147483653, which is the value the expected messages print.
constexpr int big = INT_MAX;

// A UMAT point whose arrays hold six components and 12 state variables,
// with sentinels behind them.
struct Point {
    // With ntens = 6, stress[6] and stress[7] lie past the counted components and keep their fill
    // of 7.0. All 16 statev entries start at -1.0, and each case checks that every one of them is
    // left untouched.
    double stress[8], statev[16], ddsdde[64], sse = 3, spd = 3, scd = 3, x = 0, v8[8] = {};
    double stran[8] = {}, dstran[8] = {}, time[2] = {}, predef[1] = {}, m9[9] = {}, c3[3] = {}, pnewdt = 1;
    double props[9] = {140000, 9000, 8500, 0.3, 0.28, 0.45, 4700, 4500, 3100}, cprops[20] = {}, dprops[12];
    int nprops = 9, one = 1, jstep[4] = {1, 0, 0, 0}, stepid = 3, ntens = 6, nstatv = 12;
    Point() {
        std::fill_n(stress, 8, 7.0);
        std::fill_n(statev, 16, -1.0);
        std::fill_n(dprops, 12, 1.0);
    }
    // The fields go in UMAT argument order. The final 3 is the length of the material name "PLY",
    // passed by value after the pointers.
    void umat(decltype(&umat_lamina_) f, int ndi, int nshr) {
        f(stress, statev, ddsdde, &sse, &spd, &scd, &x, v8, v8, &x, stran, dstran, time, &x, &x, &x, predef, predef,
          "PLY", &ndi, &nshr, &ntens, &nstatv, props, &nprops, c3, m9, &pnewdt, &x, m9, m9, &one, &one, &one, &one,
          jstep, &one, 3);
    }
    // Same layout as umat, with the sensor's extra step id, cprops and dprops after the pointers;
    // the final 1 is the length of "S".
    void sensor(int ndi, int nshr) {
        umat_sensor_(stress, statev, ddsdde, &sse, &spd, &scd, &x, v8, v8, &x, stran, dstran, time, &x, &x, &x,
                     predef, predef, "S", &ndi, &nshr, &ntens, &nstatv, props, &nprops, c3, m9, &pnewdt, &x, m9, m9,
                     &one, &one, &one, &one, &one, &stepid, cprops, dprops, 1);
    }
};

}  // namespace

// Each split sums past INT_MAX. The library must record -3 and zero only the six stress
// components. It must leave the stress behind them, the state and dprops as they were, instead of
// indexing with a wrapped sum.
TEST(CountOverflow, ComponentSplitsBeyondIntAreRefused) {
    struct Case {
        const char* routine;
        int ndi, nshr;
        std::string text;
    };
    // The texts show each sum taken without wrapping: 3 + 2147483647 = 2147483650 and 2147483647 +
    // 2147483647 = 4294967294, where int arithmetic would go negative.
    const Case cases[] = {
        {"umat_hyper", 6, big, "ndi + nshr larger than ntens in umat_hyper: 2147483653"},
        {"umat_hyper", big, big, "ndi + nshr larger than ntens in umat_hyper: 4294967294"},
        {"umat_lamina", 3, big, "ndi + nshr larger than ntens in umat_lamina: 2147483650"},
        {"umat_lamina", big, 1, "ndi + nshr larger than ntens in umat_lamina: 2147483648"},
        {"umat_sensor", 3, big, "Unsupported sensor point in umat_sensor: component counts ndi + nshr = 2147483650"},
        {"umat_sensor", big, big, "Unsupported sensor point in umat_sensor: component counts ndi + nshr = 4294967294"},
    };
    for (const Case& c : cases) {
        ErrorRecord rec;
        Point p;
        const std::string routine = c.routine;
        // The hyper and lamina entries share the UMAT signature, so one helper serves both; the
        // sensor needs its own argument list.
        if (routine == "umat_sensor")
            p.sensor(c.ndi, c.nshr);
        else
            p.umat(routine == "umat_hyper" ? umat_hyper_ : umat_lamina_, c.ndi, c.nshr);
        EXPECT_EQ(rec.status(), -3) << c.text;
        EXPECT_EQ(rec.text(), c.text.substr(0, zk::errorhandling::message_length));  // the record keeps 80
        // The neutral result covers exactly ntens = 6 components; stress[6] below must keep its
        // 7.0.
        EXPECT_TRUE(std::all_of(p.stress, p.stress + 6, [](double v) { return v == 0.0; })) << c.text;
        EXPECT_EQ(p.stress[6], 7.0) << c.text;
        EXPECT_TRUE(std::all_of(p.statev, p.statev + 16, [](double v) { return v == -1.0; })) << c.text;
        EXPECT_EQ(p.dprops[0], 1.0) << c.text;
    }
}

// Here the lamina entry rejects the split in the stiffness routine, while the sensor entry reports
// the unwrapped sum, for example 2147483647 + 1 = 2147483648.
TEST(CountOverflow, ExplicitBlocksWhoseComponentSumLeavesIntAreRefused) {
    struct Case {
        bool sensor;
        int ndir, nshr;
        std::string text;
    };
    const Case cases[] = {
        {false, big, 1, "Unsupported dimension in GetNyeStiffnessMatrix"},
        {false, big, big, "Unsupported dimension in GetNyeStiffnessMatrix"},
        {true, big, 1, "Unsupported sensor point in vumat_sensor: component counts ndi + nshr = 2147483648"},
        {true, 3, big, "Unsupported sensor point in vumat_sensor: component counts ndi + nshr = 2147483650"},
    };
    for (const Case& c : cases) {
        ErrorRecord rec;
        // One point per block, so every per-point array holds a single row of components.
        const int nblock = 1, nstatev = 3, nfield = 1, nprops = 9, zero = 0, stepid = 3;
        double props[9] = {140000, 9000, 8500, 0.3, 0.28, 0.45, 4700, 4500, 3100}, any[64] = {}, density[1] = {1};
        double strain[8] = {}, sold[8] = {}, state[4] = {}, eold[1] = {2}, einold[1] = {1}, cprops[20] = {};
        double snew[8], statenew[4], enew[1] = {5}, einel[1] = {5}, dprops[12];
        // snew is pre-filled so that any write into it shows; enew starts at 5 so that its zeroing
        // shows.
        std::fill_n(snew, 8, 7.0);
        std::fill_n(statenew, 4, 7.0);
        std::fill_n(dprops, 12, 1.0);
        if (c.sensor)
            vumat_sensor_(&nblock, &c.ndir, &c.nshr, &nstatev, &nfield, &nprops, &zero, any, any, any, "S", any, any,
                          props, density, strain, any, any, any, any, any, sold, state, eold, einold, any, any, any,
                          any, snew, statenew, enew, einel, &stepid, cprops, dprops, 1);
        else
            vumat_lamina_(&nblock, &c.ndir, &c.nshr, &nstatev, &nfield, &nprops, &zero, any, any, any, "PLY", any,
                          any, props, density, strain, any, any, any, any, any, sold, state, eold, einold, any, any,
                          any, any, snew, statenew, enew, einel, 3);
        EXPECT_EQ(rec.text(), c.text.substr(0, zk::errorhandling::message_length));  // the record keeps 80
        EXPECT_TRUE(std::all_of(snew, snew + 8, [](double v) { return v == 7.0; })) << c.text;  // no extent fits
        // Even though no stress is written, the internal energy of the single point is still set
        // to 0.
        EXPECT_EQ(enew[0], 0.0) << c.text;
        EXPECT_EQ(dprops[0], 1.0) << c.text;
    }
}

// INT_MIN and INT_MAX are values whose difference from a small index cannot be formed in int. The
// checks show that the degradation and ply routines neither index with such a difference nor fail
// on it.
TEST(CountOverflow, DifferencesOfTheLowestIntAreRefused) {
    ErrorRecord rec;
    // a base face that no index equals leaves the stiffness as it is, bit for bit
    zk::Mat6 c{};
    // Distinct entries, so that any swapped or scaled entry would break the exact comparison
    // below.
    for (int i = 0; i < 36; ++i) c[i] = 1.0 + i / 7.0;
    // Each base id, from the extremes of int down to 0 and 4, must give back c unchanged.
    for (int baseid : {INT_MIN, INT_MAX, 0, 4}) {
        const zk::Mat6 r = zk::degradation::tensor_degradation(c, 0.7, 0.5, baseid, 1);
        EXPECT_EQ(r, c) << baseid;
    }
    // None of the four degradation calls records an error.
    EXPECT_EQ(rec.status(), 0);

    const double thickness[2] = {0.1, 0.2}, bukreal[24] = {};
    // Although nplies is INT_MIN, the record reports it as 0. The influence factor falls back to
    // the neutral 1.0.
    const int bukint[8] = {}, nplies = INT_MIN;
    EXPECT_EQ(getdmginfluencefactor_(thickness, bukreal, bukint, &nplies), 1.0);
    EXPECT_EQ(rec.text(), "GetDmgInfluenceFactor: no plies, nplies = 0");
}
