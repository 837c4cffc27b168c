// Material points on many threads at once, as a solver runs them: valid
// points give the results they give alone, points that report race for the
// first-error record and exactly one report is latched, whole.  Run under
// ThreadSanitizer by CI (ZK_SANITIZE=thread bash tools/run-tests).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "solver/points/toplevel_damage_laminae.hpp"
#include "solver/points/toplevel_lamina.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace {

constexpr int threads = 8;

// A block of vumat_cartesian points: the ply of the explicit laminae tests,
// every point with its own strain increment (some beyond the strengths, so
// the damage paths run too).
struct CartesianBlock {
    static constexpr int nblock = 4, ndir = 3, nshr = 3, nstatev = 82, nprops = 39, nfield = 1, lanneal = 0;
    std::array<double, nprops> props{140000.0, 9000.0, 8500.0, 4600.0, 4400.0, 3100.0, 0.3, 0.28, 0.45, 2000.0,
                                     60.0, 55.0, 1200.0, 200.0, 190.0, 90.0, 85.0, 70.0, 120000.0, 9500.0,
                                     0.0, 4600.0, 0.0, 0.0, 90.0, 80.0, 0.3, 1.0, 0.3, 0.0, 0.0, 0.0, 1.0, 1.0,
                                     0.0, 0.0, 1.0, 1.0, 0.0};
    double steptime = 0.0, totaltime = 1.0, dt = 1e-6;
    double coord[nblock * 3] = {}, length[nblock * 3], density[nblock], strain[nblock * 6], spin[nblock * 3] = {};
    double any[nblock * 9] = {}, sold[nblock * 6] = {}, state[nblock * nstatev] = {}, eold[nblock], einold[nblock];
    double snew[nblock * 6] = {}, statenew[nblock * nstatev] = {}, enew[nblock] = {}, einel[nblock] = {};

    explicit CartesianBlock(double scale) {
        std::fill_n(length, nblock * 3, 1.0);
        std::fill_n(density, nblock, 1.5e-9);
        std::fill_n(eold, nblock, 2.0);
        std::fill_n(einold, nblock, 0.5);
        for (int p = 0; p < nblock; ++p) {
            state[18 * nblock + p] = 1.0;  // slot 19: the point is active
            for (int c = 0; c < 6; ++c) strain[c * nblock + p] = scale * (p + 1) * (c % 2 == 0 ? 1e-4 : -0.7e-4);
        }
    }
    void call() {
        vumat_cartesian_(&nblock, &ndir, &nshr, &nstatev, &nfield, &nprops, &lanneal, &steptime, &totaltime, &dt,
                         "PLY", coord, length, props.data(), density, strain, spin, any, any, any, any, sold, state,
                         eold, einold, any, any, any, any, snew, statenew, enew, einel, 3);
    }
    // Every result as its bits (a NaN state slot compares equal to itself).
    std::vector<std::uint64_t> results() const {
        std::vector<std::uint64_t> r;
        for (std::span<const double> part : {std::span<const double>(snew), std::span<const double>(statenew),
                                             std::span<const double>(enew), std::span<const double>(einel)})
            for (double v : part) r.push_back(std::bit_cast<std::uint64_t>(v));
        return r;
    }
};

// An elastic lamina point whose direct component count is refused: it
// reports "Negative ndi in umat_lamina: <ndi>" and writes nothing else.
void refused_lamina_point(int ndi) {
    double stress[6] = {}, statev[12] = {}, ddsdde[36] = {}, sse = 0, spd = 0, scd = 0, x = 0, v6[6] = {};
    double stran[6] = {}, dstran[6] = {}, time[2] = {}, predef[1] = {}, m9[9] = {}, c3[3] = {}, pnewdt = 1;
    double props[9] = {140000, 9000, 9000, 0.3, 0.3, 0.45, 4500, 4500, 3100};
    const int nshr = 3, ntens = 6, nstatv = 12, nprops = 9, one = 1, jstep[4] = {1, 0, 0, 0};
    umat_lamina_(stress, statev, ddsdde, &sse, &spd, &scd, &x, v6, v6, &x, stran, dstran, time, &x, &x, &x, predef,
                 predef, "PLY", &ndi, &nshr, &ntens, &nstatv, props, &nprops, c3, m9, &pnewdt, &x, m9, m9, &one, &one,
                 &one, &one, jstep, &one, 3);
}

std::string padded(const std::string& s) { return s + std::string(zk::errorhandling::message_length - s.size(), ' '); }

}  // namespace

TEST(ConcurrentPoints, ValidPointsKeepTheirResultsAndWriteNoRecord) {
    ErrorRecord rec;
    std::vector<std::vector<std::uint64_t>> expected;
    for (int t = 0; t < threads; ++t) {
        CartesianBlock b(1.0 + 40.0 * t);
        b.call();
        expected.push_back(b.results());
    }
    ASSERT_EQ(rec.status(), 0);
    std::vector<std::vector<std::uint64_t>> got(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([t, &got] {
            for (int round = 0; round < 50; ++round) {
                CartesianBlock b(1.0 + 40.0 * t);
                b.call();
                got[t] = b.results();
            }
        });
    for (auto& th : pool) th.join();
    EXPECT_EQ(rec.status(), 0);
    for (int t = 0; t < threads; ++t) EXPECT_EQ(got[t], expected[t]) << "thread " << t;
}

TEST(ConcurrentPoints, OneOfTheRacingReportsIsLatchedWhole) {
    namespace eh = zk::errorhandling;
    std::vector<std::string> candidates;
    for (int t = 0; t < threads; ++t) candidates.push_back(padded("Negative ndi in umat_lamina: " + std::to_string(-1 - t)));
    for (int round = 0; round < 40; ++round) {
        ErrorRecord rec;
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
            pool.emplace_back([t] {
                // valid points around the report, as in a block of a solver
                CartesianBlock b(1.0);
                b.call();
                refused_lamina_point(-1 - t);
                b.call();
            });
        for (auto& th : pool) th.join();
        ASSERT_EQ(rec.status(), -3);
        const std::string text(eh::errstring, eh::message_length);
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), text), candidates.end()) << text;
        ASSERT_EQ(eh::errintv.extent(0), 2);
        ASSERT_EQ(eh::errasciim.extent(1), 2);
        EXPECT_EQ(eh::errintv(1), 0);
    }
}
