// The analysis of random sections (open chains, single cells and two cells
// with a shared web, walls in either direction, random stiffnesses and
// loads) does not depend on the capacities of the tables: the results and
// reports of every section at every capacity are those at the first
// capacity, bit for bit, on any machine.
//
// As a regression on the platform they were recorded on, the digests of the
// results at the default capacity are also kept (boxbeam_sections.inc, with
// that platform).  The library's results depend on the C library's sin, cos
// and atan, whose variants the processor picks, and on the compiler and its
// flags, so on another platform (one of these differs) a difference of the
// digests skips that test with both platforms named; on the recording
// platform (only the processor model, say, differs) it fails.  With
// ZK_BOXBEAM_RECORD set to a file name that test writes the digests of this
// build and platform there instead of comparing, e.g. from the checkout:
//
//   ZK_BOXBEAM_RECORD=$PWD/tests/cpp/boxbeam/boxbeam_sections.inc build/wheel/zelkor_cxx_tests
//       --gtest_filter='SectionSizes.DigestsAsRecordedOnTheRecordingPlatform'
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "boxbeam_support.hpp"
#include "support/platform.hpp"

namespace {

using namespace boxtest;
using testsupport::PlatformField;

constexpr int sections = 36;

// Digests of section k: its result values, then its report and extra print.
struct Digest {
    std::uint64_t values, texts;
};

#include "boxbeam_sections.inc"

static_assert(sizeof recorded / sizeof recorded[0] == sections);

struct Rng {
    std::mt19937_64 g;
    double uniform(double a, double b) { return a + (b - a) * static_cast<double>(g() >> 11) * 0x1p-53; }
    int integer(int a, int b) { return a + static_cast<int>(g() % static_cast<std::uint64_t>(b - a + 1)); }
};

// The point of the unit circle at the fraction s of a turn, to 1/4096 of a
// turn: a rational point (N^2 - m^2, 2 m N) / (N^2 + m^2) of the quarter
// circle (m = 0 .. N - 1, exact integers, each coordinate one rounded
// quotient) turned by whole quarters.  No sin or cos: the same bits on every
// machine.
std::array<double, 2> circle_point(double s) {
    constexpr std::int64_t n = 1024, turn = 4 * n;
    std::int64_t steps = std::llround(s * turn) % turn;
    if (steps < 0) steps += turn;
    const std::int64_t quarter = steps / n, m = steps % n;
    const auto d = static_cast<double>(n * n + m * m);
    const double c = static_cast<double>(n * n - m * m) / d, t = static_cast<double>(2 * m * n) / d;
    switch (quarter) {
        case 0: return {c, t};
        case 1: return {-t, c};
        case 2: return {-c, -t};
        default: return {t, -c};
    }
}

struct Case {
    bb::Section section;
    bb::Load load;
};

// Section k: k % 3 is 0 for an open chain, 1 for a single cell and 2 for two
// cells whose contours share the web from boom 1 to boom m.  The booms lie
// on an ellipse, about evenly spaced.
Case random_case(int k) {
    Rng r{std::mt19937_64(static_cast<std::uint64_t>(1000 + k))};
    const int kind = k % 3, n = r.integer(kind == 2 ? 4 : 3, 9);
    Case c;
    const double a = r.uniform(1.0, 5.0), b = r.uniform(0.5, 3.0), y0 = r.uniform(-2, 2), z0 = r.uniform(-2, 2);
    for (int i = 0; i < n; ++i) {
        const auto [cosine, sine] = circle_point((i + r.uniform(-0.2, 0.2)) / n);
        c.section.booms.push_back({y0 + a * cosine, z0 + b * sine, r.uniform(1e3, 1e6), r.uniform(0.1, 2.0)});
    }
    auto wall = [&](int from, int to) {
        bb::Wall w{from, to, r.uniform(1e4, 1e6), r.uniform(1e3, 1e5), r.uniform(0.1, 2.0), r.integer(0, 3)};
        if (r.integer(0, 1) == 1) std::swap(w.from, w.to);  // runs against the contour
        c.section.walls.push_back(w);
    };
    for (int i = 1; i <= (kind == 0 ? n - 1 : n); ++i) wall(i, i % n + 1);
    if (kind == 1) {
        c.section.cells.push_back({});
        for (int i = 1; i <= n; ++i) c.section.cells.back().push_back(i);
    } else if (kind == 2) {
        const int m = n / 2 + 1;
        wall(1, m);
        std::vector<int> first, second;
        for (int i = 1; i <= m; ++i) first.push_back(i);
        for (int i = m; i <= n; ++i) second.push_back(i);
        second.push_back(1);
        c.section.cells = {first, second};
    }
    c.load = {r.uniform(-100, 100), r.uniform(-100, 100), r.uniform(-100, 100),
              r.uniform(-100, 100), r.uniform(-100, 100), r.uniform(-100, 100)};
    return c;
}

// FNV-1a over bytes.
struct Hash {
    std::uint64_t h = 0xcbf29ce484222325u;
    void bytes(const void* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 0x100000001b3u;
    }
};

// The section results and the section's own rows of every result table.
std::vector<double> result_values(const bb::TableContents& t) {
    static_assert(sizeof(bb::SectionResults) == 21 * sizeof(double), "a section result this list misses");
    const bb::SectionResults& q = t.quer;
    std::vector<double> v{q.ys,  q.zs,  q.yt,     q.zt,     q.ymst, q.zmst, q.ymstac, q.zmstac, q.bx,   q.alpha, q.dyyste,
                          q.dzzste, q.dyy, q.dzy, q.dzz, q.dt, q.m, q.iyys, q.izzs, q.izys, q.itt};
    const auto kw = static_cast<std::size_t>(t.kw), ig = static_cast<std::size_t>(t.ig);
    auto rows = [&v](const std::vector<double>& table, std::size_t n) {
        for (std::size_t i = 0; i < n && i < table.size(); ++i) v.push_back(table[i]);
    };
    for (const auto* table : {&t.nx0, &t.nxl2, &t.nxl, &t.tl2, &t.tl}) rows(*table, kw);
    rows(t.t0, kw + 1);
    for (const auto* table : {&t.epi, &t.gam})
        for (std::size_t i = 0; i < kw && i < table->size(); ++i) v.insert(v.end(), (*table)[i].begin(), (*table)[i].end());
    rows(t.epigu, ig);
    return v;
}

// What a child process reports of one section: the digests, then every
// value in hexadecimal (exact).
struct SectionResult {
    Digest digest{};
    std::string values;
};

SectionResult section_result(const Reported& out) {
    const std::vector<double> values = result_values(out.results);
    Hash v, x;
    v.bytes(values.data(), values.size() * sizeof(double));
    for (const auto* lines : {&out.report, &out.extra}) {
        for (const std::string& l : *lines) x.bytes(l.data(), l.size() + 1);
        x.bytes("|", 1);
    }
    std::string text;
    char number[40];
    for (double d : values) {
        std::snprintf(number, sizeof number, " %a", d);
        text += number;
    }
    return {{v.h, x.h}, text};
}

// Analyses every section in a fresh process whose tables have the given
// capacity; returns what it found, one result a section.  The child writes
// them to a file of this test; a failure of the child fails the test.
std::vector<SectionResult> analyse_all(int capacity) {
    const std::string path = report_path("c" + std::to_string(capacity) + "_results");
    in_fresh_process([capacity, &path](Failures& f) {
        bb::initialize(capacity, capacity, capacity);
        reset_errors();
        std::ofstream out(path);
        for (int k = 0; k < sections; ++k) {
            const Case c = random_case(k);
            const SectionResult r = section_result(analyse_reported(
                c.section, c.load, true, "c" + std::to_string(capacity) + "_" + std::to_string(k)));
            f.check(error_status() == 0, "section " + std::to_string(k) + ": " + error_message());
            char digests[64];
            std::snprintf(digests, sizeof digests, "%016" PRIx64 " %016" PRIx64, r.digest.values, r.digest.texts);
            out << digests << r.values << "\n";
        }
        f.check(static_cast<bool>(out.flush()), "results not written to " + path);
    });
    std::vector<SectionResult> results;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string values, texts;
        fields >> values >> texts;
        SectionResult r;
        r.digest = {std::strtoull(values.c_str(), nullptr, 16), std::strtoull(texts.c_str(), nullptr, 16)};
        std::getline(fields, r.values);
        results.push_back(r);
    }
    return results;
}

// "" when the values (hexadecimal, blank-separated) are the same, else the
// first that differs.
std::string first_difference(const std::string& now, const std::string& then) {
    std::istringstream a(now), b(then);
    std::string x, y;
    for (int i = 0;; ++i) {
        const bool more_a = static_cast<bool>(a >> x), more_b = static_cast<bool>(b >> y);
        if (!more_a && !more_b) return "";
        if (!more_a || !more_b || x != y)
            return "value " + std::to_string(i) + ": " + (more_a ? x : "(none)") + " instead of " +
                   (more_b ? y : "(none)");
    }
}

// Capacities 12 (the largest section fills them), the default and 1,100.
constexpr std::array<int, 3> capacities{12, bb::default_capacity, 1100};

TEST(SectionSizes, ResultsDoNotDependOnTheCapacity) {
    // Every child process first (a child runs this body up to its own
    // analysis: nothing that may stop it early stands before the last one).
    std::vector<std::vector<SectionResult>> found;
    for (int capacity : capacities) found.push_back(analyse_all(capacity));
    const std::vector<SectionResult>& first = found[0];
    ASSERT_EQ(first.size(), static_cast<std::size_t>(sections)) << "capacity " << capacities[0];
    for (std::size_t i = 1; i < capacities.size(); ++i) {
        const int capacity = capacities[i];
        const std::vector<SectionResult>& now = found[i];
        ASSERT_EQ(now.size(), first.size()) << "capacity " << capacity;
        for (int k = 0; k < sections; ++k) {
            const auto& a = first[static_cast<std::size_t>(k)];
            const auto& b = now[static_cast<std::size_t>(k)];
            EXPECT_EQ(first_difference(b.values, a.values), "")
                << "section " << k << ": other results at capacity " << capacity << " than at capacity "
                << capacities[0];
            EXPECT_EQ(b.digest.texts, a.digest.texts) << "section " << k << ": other report lines at capacity "
                                                      << capacity << " than at capacity " << capacities[0];
        }
    }
}

std::string escaped(const std::string& s) {
    std::string out;
    for (char ch : s) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out;
}

void write_recording(const char* file, const std::vector<SectionResult>& results) {
    std::ofstream out(file);
    out << "// Digests (result values, report lines) of the random sections of\n"
           "// test_boxbeam_sizes.cpp at the default capacity, and the platform they were\n"
           "// recorded on (written by that test with ZK_BOXBEAM_RECORD set).\n"
           "const PlatformField recorded_platform[] = {\n";
    for (const auto& [name, value] : testsupport::running_platform())
        out << "    {\"" << escaped(name) << "\", \"" << escaped(value) << "\"},\n";
    out << "};\n\nconst Digest recorded[] = {\n";
    for (const SectionResult& r : results) {
        char line[64];
        std::snprintf(line, sizeof line, "    {0x%016" PRIx64 "u, 0x%016" PRIx64 "u},\n", r.digest.values,
                      r.digest.texts);
        out << line;
    }
    out << "};\n";
    ASSERT_TRUE(out.flush()) << "cannot write " << file;
}

TEST(SectionSizes, DigestsAsRecordedOnTheRecordingPlatform) {
    const std::vector<SectionResult> now = analyse_all(bb::default_capacity);
    ASSERT_EQ(now.size(), static_cast<std::size_t>(sections));
    if (const char* file = std::getenv("ZK_BOXBEAM_RECORD"); file != nullptr) {
        write_recording(file, now);
        GTEST_SKIP() << "recorded the digests to " << file;
    }
    std::string results, texts;
    for (int k = 0; k < sections; ++k) {
        const Digest& d = now[static_cast<std::size_t>(k)].digest;
        if (d.values != recorded[k].values) results += " " + std::to_string(k);
        if (d.texts != recorded[k].texts) texts += " " + std::to_string(k);
    }
    if (results.empty() && texts.empty()) return;
    const testsupport::Platform recording = testsupport::platform_of(recorded_platform);
    const testsupport::Platform running = testsupport::running_platform();
    const std::string message = "digests other than the recorded ones: results of sections" +
                                (results.empty() ? " (none)" : results) + ", report lines of sections" +
                                (texts.empty() ? " (none)" : texts) + "\n" +
                                testsupport::platform_report(recording, running);
    if (!testsupport::same_platform(recording, running))
        GTEST_SKIP() << "not the recording platform: " << message
                     << "(ResultsDoNotDependOnTheCapacity checks the capacities on any platform)";
    ADD_FAILURE() << message;
}

}  // namespace
