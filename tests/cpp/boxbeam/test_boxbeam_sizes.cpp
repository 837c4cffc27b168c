// The analysis of random sections (open chains, single cells and two cells
// with a shared web, walls in either direction, random stiffnesses and
// loads) gives the results and reports recorded from the analysis whose
// work arrays were sized by the table capacities, bit for bit, whatever the
// capacities of the tables.
//
// The recorded digests are in boxbeam_sections.inc; with ZK_BOXBEAM_RECORD
// set to a file name, the test writes the digests of this build there.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "boxbeam_support.hpp"

namespace {

using namespace boxtest;

constexpr int sections = 36;

// Digests of section k: its result values, then its report and extra print.
struct Digest {
    std::uint64_t values, texts;
};

constexpr Digest recorded[sections] = {
#include "boxbeam_sections.inc"
};

struct Rng {
    std::mt19937_64 g;
    double uniform(double a, double b) { return a + (b - a) * static_cast<double>(g() >> 11) * 0x1p-53; }
    int integer(int a, int b) { return a + static_cast<int>(g() % static_cast<std::uint64_t>(b - a + 1)); }
};

struct Case {
    bb::Section section;
    bb::Load load;
};

// Section k: k % 3 is 0 for an open chain, 1 for a single cell and 2 for two
// cells whose contours share the web from boom 1 to boom m.
Case random_case(int k) {
    Rng r{std::mt19937_64(static_cast<std::uint64_t>(1000 + k))};
    const int kind = k % 3, n = r.integer(kind == 2 ? 4 : 3, 9);
    Case c;
    const double a = r.uniform(1.0, 5.0), b = r.uniform(0.5, 3.0), y0 = r.uniform(-2, 2), z0 = r.uniform(-2, 2);
    for (int i = 0; i < n; ++i) {
        const double phi = 2 * std::numbers::pi * (i + r.uniform(-0.2, 0.2)) / n;
        c.section.booms.push_back({y0 + a * std::cos(phi), z0 + b * std::sin(phi), r.uniform(1e3, 1e6),
                                   r.uniform(0.1, 2.0)});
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
    void values(const std::vector<double>& v, std::size_t n) { bytes(v.data(), std::min(n, v.size()) * sizeof(double)); }
};

// The section's own rows of every result table, the section results and the
// lines of both reports.
Digest digest(const Reported& out) {
    const bb::TableContents& t = out.results;
    const auto kw = static_cast<std::size_t>(t.kw), ig = static_cast<std::size_t>(t.ig);
    Hash v, x;
    v.bytes(&t.quer, sizeof t.quer);
    for (const auto* table : {&t.nx0, &t.nxl2, &t.nxl, &t.tl2, &t.tl}) v.values(*table, kw);
    v.values(t.t0, kw + 1);
    for (const auto* rows : {&t.epi, &t.gam})
        for (std::size_t i = 0; i < kw && i < rows->size(); ++i) v.bytes((*rows)[i].data(), 3 * sizeof(double));
    v.values(t.epigu, ig);
    for (const auto* lines : {&out.report, &out.extra}) {
        for (const std::string& l : *lines) x.bytes(l.data(), l.size() + 1);
        x.bytes("|", 1);
    }
    return {v.h, x.h};
}

void analyse_all(Failures& f, int capacity) {
    bb::initialize(capacity, capacity, capacity);
    reset_errors();
    const char* record = std::getenv("ZK_BOXBEAM_RECORD");
    std::ofstream out;
    if (record != nullptr) out.open(record);
    for (int k = 0; k < sections; ++k) {
        const Case c = random_case(k);
        const Digest d = digest(analyse_reported(c.section, c.load, true, "c" + std::to_string(capacity) + "_" +
                                                                        std::to_string(k)));
        f.check(error_status() == 0, "section " + std::to_string(k) + ": " + error_message());
        if (record != nullptr) {
            char line[64];
            std::snprintf(line, sizeof line, "{0x%016llxu, 0x%016llxu},\n", static_cast<unsigned long long>(d.values),
                          static_cast<unsigned long long>(d.texts));
            out << line;
            continue;
        }
        f.check(d.values == recorded[k].values, "section " + std::to_string(k) + " at capacity " +
                                                    std::to_string(capacity) + ": other results");
        f.check(d.texts == recorded[k].texts, "section " + std::to_string(k) + " at capacity " +
                                                   std::to_string(capacity) + ": other report lines");
    }
}

class SectionSizes : public ::testing::TestWithParam<int> {};

TEST_P(SectionSizes, RandomSectionsAsRecorded) {
    const int capacity = GetParam();
    in_fresh_process([capacity](Failures& f) { analyse_all(f, capacity); });
}

// Capacities 12 (the largest section fills them), the default and 1,100.
INSTANTIATE_TEST_SUITE_P(Capacities, SectionSizes, ::testing::Values(12, 100, 1100));

}  // namespace
