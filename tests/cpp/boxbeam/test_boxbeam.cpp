// Box-beam tables, section stiffness and principal axes, axial flows, and the
// equation solver.
#include <cmath>
#include <numbers>
#include <random>

#include "boxbeam_support.hpp"
#include "zelkor_entries/boxbeamio.hpp"

namespace {

using namespace boxtest;
// Used only for the expected principal angle of -pi/4 in the three_booms case below.
constexpr double pi = std::numbers::pi;

// Each test starts from the default tables, with the report switched off and the error record
// cleared. TearDown clears the record again, so a status a test leaves behind cannot reach the
// next one.
class BoxBeam : public ::testing::Test {
protected:
    void SetUp() override {
        initialize_default();
        bb::place_report({});
        reset_errors();
    }
    void TearDown() override { reset_errors(); }
};

// ---- tables and initialisation ----------------------------------------------------

TEST(BoxBeamTablesDeathTest, DefaultCapacitiesAndClearedResults) {
    // This runs in a child process because the tables are allocated once per process. Null sizes
    // give capacities of 100 walls, booms and cells, with counts and results zero.
    in_fresh_process([](Failures& f) {
        box_initialize_(nullptr, nullptr, nullptr);
        const auto c = bb::read_results();
        f.check(c.requested.maxwa == 100 && c.requested.maxgu == 100 && c.requested.maxze == 100, "requested");
        const auto cap = bb::capacities();
        f.check(cap.walls == 100 && cap.booms == 100 && cap.cells == 100, "capacities");
        // t0 holds two entries per wall: 200 for 100 walls here, and 10 for 5 walls in the next
        // test.
        f.check(c.t0.size() == 200 && c.ia_rows == 100 && c.ia_cols == 100 && c.epi.size() == 100, "extents");
        f.check(c.ig == 0 && c.kw == 0 && c.az == 0, "counts");
        f.check(c.quer.ys == 0 && c.quer.bx == 0 && c.quer.alpha == 0 && c.quer.itt == 0, "results");
        f.check(error_status() == 0, "no error");
    });
}

// The first call with sizes 5, 7, 2 fixes the extents. The second, smaller call clears the counts,
// the results and the rows up to its own sizes, and leaves the rows beyond them as they were.
TEST(BoxBeamTablesDeathTest, GivenSizesAndASmallerSecondCallKeepsLaterRows) {
    in_fresh_process([](Failures& f) {
        const int nw = 5, ng = 7, nz = 2;
        box_initialize_(&nw, &ng, &nz);
        auto c = bb::read_results();
        f.check(c.t0.size() == 10 && c.nx0.size() == 5 && c.epi.size() == 5 && c.gam.size() == 5, "wall extents");
        f.check(c.ia_rows == 7 && c.ia_cols == 2 && c.epigu.size() == 7, "boom and cell extents");
        // seven booms in a row along y, five walls, strained by an axial force
        bb::Section s;
        // The booms alternate between z = 0 and z = 1, so they do not lie on one line. Each has
        // stiffness and mass 1, so the axial force strains every boom.
        for (int i = 0; i < 7; ++i) s.booms.push_back({double(i), double(i % 2), 1.0, 1.0});
        for (int k = 1; k <= 5; ++k) s.walls.push_back({k, k + 1, 2.0, 1.0, 0.0});
        f.check(bb::place_section(s) == 0, "placed");
        bb::place_load({10.0});
        box_getxsection_();
        c = bb::read_results();
        // Index 6 is boom 7, nx0[4] is wall 5 and epi[4][2] is its third strain point. Each must
        // be non-zero here, so the zero checks after the second call really show clearing.
        f.check(c.epigu[6] != 0 && c.nx0[4] != 0 && c.epi[4][2] != 0, "analysed");

        const int nw2 = 3, ng2 = 4, nz2 = 1;
        box_initialize_(&nw2, &ng2, &nz2);
        c = bb::read_results();
        f.check(c.kw == 0 && c.ig == 0 && c.quer.bx == 0, "cleared counts and results");
        // Wall 3 lies within the new size of 3 and is cleared; walls 4 and 5 keep their flows.
        f.check(c.nx0[2] == 0 && c.nx0[3] != 0 && c.nx0[4] != 0, "wall rows beyond 3 kept");
        f.check(c.epi[2][1] == 0 && c.epi[3][1] != 0, "strain rows beyond 3 kept");
        // Boom 4 lies within the new size of 4 and is cleared; booms 5 and 7 keep their strains.
        f.check(c.epigu[3] == 0 && c.epigu[4] != 0 && c.epigu[6] != 0, "boom rows beyond 4 kept");
        // The extents stay those of the first allocation; a second call never reallocates.
        f.check(c.t0.size() == 10 && c.ia_rows == 7, "extents kept");
        f.check(error_status() == 0, "no error");
    });
}

// Sizes beyond the first allocation are not honoured. The tables are cleared to their own extents,
// the requested sizes are noted, and status -3 is recorded with both sets of sizes in the message.
TEST(BoxBeamTablesDeathTest, LargerSecondCallClearsUpToTheTablesAndRecords) {
    in_fresh_process([](Failures& f) {
        const int nw = 2, ng = 3, nz = 1;
        box_initialize_(&nw, &ng, &nz);
        bb::Section s;
        s.booms = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}};
        s.walls = {{1, 2, 1, 1, 0}, {2, 3, 1, 1, 0}};
        bb::place_section(s);
        bb::place_load({1.0});
        box_getxsection_();
        const int big = 50;
        box_initialize_(&big, &big, &big);
        const auto c = bb::read_results();
        // With 2 walls, t0 has 4 entries: two per wall.
        f.check(c.t0.size() == 4 && c.ia_rows == 3 && c.ia_cols == 1, "extents of the first allocation");
        f.check(c.nx0[0] == 0 && c.nx0[1] == 0 && c.epigu[2] == 0, "cleared");
        f.check(c.requested.maxwa == 50, "requested sizes noted");
        f.check(error_status() == -3, "status -3");
        f.check(error_message() == "Initialize: sizes 50 50 50 exceed the tables' 2 3 1", error_message());
    });
}

TEST(BoxBeamTablesDeathTest, EmptyTablesAndNoTables) {
    in_fresh_process([](Failures& f) {
        box_getxsection_();  // nothing allocated yet: nothing read, nothing recorded
        // Before the tables exist, the results read back zero and the shared quer values are not
        // left undefined.
        f.check(error_status() == 0 && bb::read_results().quer.bx == 0 && std::isfinite(bb::quer.ys),
                "untouched before the tables exist");
        bb::Section one;
        one.booms = {{0, 0, 1}};
        f.check(bb::place_section(one) == -3, "no capacity before the tables exist");
        // Cleared so that the status check after the zero-size call is not masked by the -3 just
        // recorded.
        reset_errors();
        const int zero = 0;
        box_initialize_(&zero, &zero, &zero);
        // Zero sizes are accepted; only the later analysis finds nothing to work with.
        f.check(error_status() == 0, "empty tables are fine");
        const auto c = bb::read_results();
        f.check(c.t0.empty() && c.epigu.empty() && c.ia_rows == 0, "empty");
        box_getxsection_();
        f.check(error_status() == -3 && error_message() == "GetEquivalentXSection: no walls, no shear flows",
                "without walls the analysis stops after the axial flows");
        f.check(bb::place_section(one) == -3, "no boom fits");
    });
}

// The good section fills the 3/3/1 capacity exactly. Each bad variant must be refused with -3 and
// a message starting with "place_section: ", and must leave the tables as the good section placed
// them.
TEST(BoxBeamTablesDeathTest, BuilderRefusalsLeaveTheTables) {
    in_fresh_process([](Failures& f) {
        const int nw = 3, ng = 3, nz = 1;
        box_initialize_(&nw, &ng, &nz);
        bb::Section good;
        good.booms = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}};
        good.walls = {{1, 2, 1, 1, 0}, {2, 3, 1, 1, 0}, {3, 1, 1, 1, 0}};
        good.cells = {{1, 2, 3}};
        f.check(bb::place_section(good) == 0, "fits exactly");

        struct Case {
            const char* what;
            bb::Section s;
        };
        std::vector<Case> cases;
        auto more_booms = good;
        more_booms.booms.push_back({2, 2, 1});
        cases.push_back({"booms beyond the capacity", more_booms});
        auto more_walls = good;
        more_walls.walls.push_back({1, 3, 1, 1, 0});
        cases.push_back({"walls beyond the capacity", more_walls});
        auto more_cells = good;
        more_cells.cells.push_back({1, 2, 3});
        cases.push_back({"cells beyond the capacity", more_cells});
        // 0 and -1 lie below boom 1, and 4 lies beyond the three booms. Each is tried both as a
        // wall end and as a contour entry.
        for (int bad : {0, 4, -1}) {
            auto w = good;
            w.walls[1].to = bad;
            cases.push_back({"wall boom outside 1..ig", w});
            auto c = good;
            c.cells[0][2] = bad;
            cases.push_back({"contour boom outside 1..ig", c});
        }
        // A contour of four entries exceeds the boom capacity of 3, even though each entry is
        // valid.
        auto long_contour = good;
        long_contour.cells[0] = {1, 2, 3, 1};
        cases.push_back({"contour longer than the boom capacity", long_contour});
        auto two_booms = good;  // boom 3 exists in the tables but not in this section
        two_booms.booms.pop_back();
        two_booms.walls = {{1, 2, 1, 1, 0}};
        two_booms.cells = {{1, 2, 3}};
        cases.push_back({"contour names a boom beyond this section", two_booms});

        for (const auto& c : cases) {
            reset_errors();
            f.check(bb::place_section(c.s) == -3, c.what);
            f.check(error_status() == -3 && error_message().rfind("place_section: ", 0) == 0,
                    std::string(c.what) + ": recorded");
            // Counts of three booms, three walls and one cell, plus sample entries for cell 1 and
            // wall 2, must still hold the good section's values after every refused placement.
            f.check(bb::gurt::ig == 3 && bb::wand::kw == 3 && bb::zelle::az == 1 && bb::zelle::iak(1) == 3 &&
                        bb::wand::ig2(2) == 3 && bb::zelle::ia(3, 1) == 3,
                    std::string(c.what) + ": tables unchanged");
        }
        reset_errors();
        bb::ReportSettings r;
        // 241 characters, one more than the accepted length.
        r.section_file = std::string(241, 'a');
        f.check(bb::place_report(r) == -3 && error_status() == -3, "file name beyond 240 characters");
    });
}

// ---- section stiffness, mass and principal axes ---------------------------------------

struct QuantityCase {
    const char* name;
    bb::Section s;
    bb::SectionResults want;
};

// Deriving from BoxBeam gives each parameter case fresh default tables and a cleared error record.
class SectionQuantities : public BoxBeam, public ::testing::WithParamInterface<QuantityCase> {};

// The tuple list pairs each result with its expected value and name, so a failure says which
// quantity missed the 1e-12 tolerance.
TEST_P(SectionQuantities, ClosedForms) {
    const auto& c = GetParam();
    const auto q = analyse(c.s).quer;
    const auto& w = c.want;
    for (auto [got, want, what] :
         {std::tuple{q.bx, w.bx, "bx"}, {q.m, w.m, "m"}, {q.ys, w.ys, "ys"}, {q.zs, w.zs, "zs"},
          {q.yt, w.yt, "yt"}, {q.zt, w.zt, "zt"}, {q.dyy, w.dyy, "dyy"}, {q.dzy, w.dzy, "dzy"},
          {q.dzz, w.dzz, "dzz"}, {q.alpha, w.alpha, "alpha"}, {q.dyyste, w.dyyste, "dyyste"},
          {q.dzzste, w.dzzste, "dzzste"}, {q.itt, w.itt, "itt"}})
        EXPECT_NEAR(got, want, 1e-12) << what;
}

// Arguments follow the order of the checks in ClosedForms.
bb::SectionResults want(double bx, double m, double ys, double zs, double yt, double zt, double dyy, double dzy,
                        double dzz, double alpha, double dyyste, double dzzste, double itt) {
    bb::SectionResults r;
    r.bx = bx, r.m = m, r.ys = ys, r.zs = zs, r.yt = yt, r.zt = zt, r.dyy = dyy, r.dzy = dzy, r.dzz = dzz;
    r.alpha = alpha, r.dyyste = dyyste, r.dzzste = dzzste, r.itt = itt;
    return r;
}

// Booms only: the section has no walls and no cells.
bb::Section booms(std::vector<bb::Boom> b) {
    bb::Section s;
    s.booms = std::move(b);
    return s;
}

// One wall of length 2 along y, with bk = gk = rho = 1; the booms carry neither stiffness nor
// mass.
bb::Section one_wall() {
    bb::Section s;
    s.booms = {{0, 0}, {2, 0}};
    s.walls = {{1, 2, 1.0, 1.0, 1.0}};
    return s;
}

// In every case itt equals dyy + dzz. For one_wall: bx = bk * 2 = 2, m = rho * 2 = 2, centre (1,
// 0), and dzz = bk * 2^3 / 12 = 2/3. For three_booms the centre is (1/3, 1/3), dyy = dzz = 1/9 +
// 1/9 + 4/9 = 2/3, and dzy = 1/9 - 2/9 - 2/9 = -1/3, giving principal values 1/3 and 1. When dyy =
// dzz and dzy = 0 (one_boom, square_of_booms), alpha comes out as the fixed value 0.3926991. In
// the last two cases alpha = 0.5 atan(2 dzy / (dzz - dyy)), and dyyste is the smaller principal
// value when dzz > dyy and the larger one otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectionQuantities,
    ::testing::Values(
        QuantityCase{"one_boom", booms({{2, 3, 5, 1}}), want(5, 1, 2, 3, 2, 3, 0, 0, 0, 0.3926991, 0, 0, 0)},
        QuantityCase{"one_wall", one_wall(), want(2, 2, 1, 0, 1, 0, 0, 0, 2.0 / 3, 0, 0, 2.0 / 3, 2.0 / 3)},
        QuantityCase{"three_booms", booms({{0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}}),
                     want(3, 3, 1.0 / 3, 1.0 / 3, 1.0 / 3, 1.0 / 3, 2.0 / 3, -1.0 / 3, 2.0 / 3, -pi / 4, 1.0 / 3,
                          1.0, 4.0 / 3)},
        QuantityCase{"square_of_booms", booms({{1, 1, 1, 1}, {-1, 1, 1, 1}, {-1, -1, 1, 1}, {1, -1, 1, 1}}),
                     want(4, 4, 0, 0, 0, 0, 4, 0, 4, 0.3926991, 4, 4, 8)},
        // dzz = 10, dyy = 4, dzy = 2 (and mirrored): principal values 7 -+ sqrt(13)
        QuantityCase{"dzz_above_dyy", booms({{2, 1, 1, 1}, {-2, -1, 1, 1}, {1, -1, 1, 1}, {-1, 1, 1, 1}}),
                     want(4, 4, 0, 0, 0, 0, 4, 2, 10, 0.5 * std::atan(4.0 / 6), 7 - std::sqrt(13.0),
                          7 + std::sqrt(13.0), 14)},
        QuantityCase{"dzz_below_dyy", booms({{1, 2, 1, 1}, {-1, -2, 1, 1}, {-1, 1, 1, 1}, {1, -1, 1, 1}}),
                     want(4, 4, 0, 0, 0, 0, 10, 2, 4, -0.5 * std::atan(4.0 / 6), 7 + std::sqrt(13.0),
                          7 - std::sqrt(13.0), 14)}),
    [](const auto& info) { return std::string(info.param.name); });

// 3 x 2 box with its corner at (4, -1) and bk = 1.5. The flanges give bk b h^2 / 2 and the webs bk
// h^3 / 6, so dyy = 1.5 (6 + 8/6) = 11 and dzz = 1.5 (9 + 4.5) = 20.25. Both symmetry axes are
// parallel to y and z, so dzy = 0 and alpha = 0.
TEST_F(BoxBeam, ThinWalledRectangleBox) {
    const double b = 3, h = 2, bk = 1.5;
    const auto q = analyse(rectangle(b, h, bk, 1.0, 4.0, -1.0)).quer;
    EXPECT_NEAR(q.bx, 2 * (b + h) * bk, 1e-12);
    EXPECT_NEAR(q.ys, 4.0 + b / 2, 1e-12);
    EXPECT_NEAR(q.zs, -1.0 + h / 2, 1e-12);
    EXPECT_NEAR(q.dyy, bk * (b * h * h / 2 + h * h * h / 6), 1e-12);
    EXPECT_NEAR(q.dzz, bk * (h * b * b / 2 + b * b * b / 6), 1e-12);
    EXPECT_NEAR(q.dzy, 0.0, 1e-12);
    EXPECT_NEAR(q.alpha, 0.0, 1e-15);
}

// Numerical integral over the walls of bk f(y, z), Simpson's rule.
template <class F>
double integrate_walls(const bb::Section& s, F f) {
    // Composite Simpson over n = 200 (even) intervals per wall, with weights 1, 4, 2, ..., 4, 1
    // times len / (3n), each point weighted by the wall stiffness. Booms are not included. The
    // integrands used are quadratic along a wall, so the rule is exact up to rounding.
    double sum = 0;
    for (const auto& w : s.walls) {
        const auto& p = s.booms[w.from - 1];
        const auto& r = s.booms[w.to - 1];
        const double len = std::hypot(r.y - p.y, r.z - p.z);
        const int n = 200;
        for (int i = 0; i <= n; ++i) {
            const double t = double(i) / n;
            const double weight = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
            sum += weight * w.stiffness * f(p.y + t * (r.y - p.y), p.z + t * (r.z - p.z)) * len / (3.0 * n);
        }
    }
    return sum;
}

TEST_F(BoxBeam, UnequalLegAnglePrincipalAxes) {
    const double a = 4, b = 1.5, bk = 2;
    const auto s = angle(a, b, bk);
    const auto q = analyse(s).quer;
    // thin legs from the corner: moments about the origin, shifted to the centroid
    const double bx = bk * (a + b), ys = a * a / 2 / (a + b), zs = b * b / 2 / (a + b);
    // Each leg contributes bk L^3 / 3 about the origin. The parallel-axis term moves this to the
    // centre; dzy about the origin is zero because each leg lies on an axis, so only the shift
    // term remains.
    const double dzz = bk * a * a * a / 3 - bx * ys * ys, dyy = bk * b * b * b / 3 - bx * zs * zs;
    const double dzy = -bx * ys * zs;
    EXPECT_NEAR(q.ys, ys, 1e-12);
    EXPECT_NEAR(q.zs, zs, 1e-12);
    EXPECT_NEAR(q.dzz, dzz, 1e-12);
    EXPECT_NEAR(q.dyy, dyy, 1e-12);
    EXPECT_NEAR(q.dzy, dzy, 1e-12);
    // Mohr's circle: the principal values are the mean plus or minus the radius.
    const double mean = (dzz + dyy) / 2, rad = std::sqrt((dzz - dyy) * (dzz - dyy) / 4 + dzy * dzy);
    EXPECT_NEAR(q.dzzste, mean + rad, 1e-12);  // dyy < dzz: dyyste is the smaller one
    EXPECT_NEAR(q.dyyste, mean - rad, 1e-12);
    // The axes rotated by q.alpha about the centre must make the product integral vanish. The
    // squared integrals must reproduce the principal values: z* squared gives dyyste and y*
    // squared gives dzzste.
    const double c = std::cos(q.alpha), sn = std::sin(q.alpha);
    auto ystar = [&](double y, double z) { return c * (y - ys) + sn * (z - zs); };
    auto zstar = [&](double y, double z) { return c * (z - zs) - sn * (y - ys); };
    EXPECT_NEAR(integrate_walls(s, [&](double y, double z) { return ystar(y, z) * zstar(y, z); }), 0.0, 1e-10);
    EXPECT_NEAR(integrate_walls(s, [&](double y, double z) { return zstar(y, z) * zstar(y, z); }), q.dyyste, 1e-10);
    EXPECT_NEAR(integrate_walls(s, [&](double y, double z) { return ystar(y, z) * ystar(y, z); }), q.dzzste, 1e-10);
}

// ---- axial flows and strains -----------------------------------------------------------

TEST_F(BoxBeam, PureAxialForceStrainsEveryPointAlike) {
    // A 2 x 2 square centred on the origin with booms of stiffness 2, so bx = 4 * 2 + 8 * 1.5 =
    // 20. The strain is 7/20 = 0.35 and the wall flow is 0.35 * 1.5 = 0.525.
    auto s = rectangle(2, 2, 1.5, 1.0, -1, -1);
    for (auto& boom : s.booms) boom.stiffness = 2;
    const double n = 7;
    const auto r = analyse(s, {n});
    const double bx = r.quer.bx;
    double total = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(r.epigu[i], n / bx, 1e-14);
        total += r.epigu[i] * 2;
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.epi[i][j], n / bx, 1e-14);
        EXPECT_NEAR(r.nx0[i], n * 1.5 / bx, 1e-14);
        EXPECT_NEAR(r.nxl2[i], n * 1.5 / bx, 1e-14);
        // Boom forces (strain times 2) plus the mean wall flow times the length must add up to the
        // applied force.
        total += (r.nx0[i] + r.nxl[i]) / 2 * 2;  // each wall is 2 long
    }
    EXPECT_NEAR(total, n, 1e-12);
}

// Webs run from z = -1 to 1 at y = +-1. dyy = 4 from the booms plus 2 * 2^3 / 12 = 4/3 from the
// webs, which gives 16/3. With my = 16/3 the strain equals z, so the booms get +-1 and each web
// goes -1, 0, 1 from start to end.
TEST_F(BoxBeam, BendingOfTwoWebsAndFourBooms) {
    bb::Section s;
    s.booms = {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}};
    s.walls = {{4, 1, 1, 1, 0}, {3, 2, 1, 1, 0}};
    // Load fields are in the order qx, qy, qz, mx, my, mz; here only my is set.
    const auto r = analyse(s, {0, 0, 0, 0, 16.0 / 3});
    EXPECT_NEAR(r.quer.dyyste, 16.0 / 3, 1e-12);
    EXPECT_EQ(r.quer.alpha, 0.0);
    const std::vector<double> epigu = {1, 1, -1, -1};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(r.epigu[i], epigu[i], 1e-14);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(r.nx0[k], -1, 1e-14);
        EXPECT_NEAR(r.nxl2[k], 0, 1e-14);
        EXPECT_NEAR(r.nxl[k], 1, 1e-14);
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(r.epi[k][j], j - 1.0, 1e-14);
    }
}

// Four unit booms give dyy = dzz = 4 and dzy = 0, so every direction is principal and alpha is the
// fixed value checked exactly. my = 4 gives strain z; mz = 4 gives -y.
TEST_F(BoxBeam, EveryDirectionPrincipal) {
    bb::Section s;
    s.booms = {{1, 1, 1}, {-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}};
    for (auto [my, mz] : {std::pair{4.0, 0.0}, {0.0, 4.0}}) {
        const auto r = analyse(s, {0, 0, 0, 0, my, mz});
        EXPECT_EQ(r.quer.alpha, 0.3926991);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(r.epigu[i], my != 0 ? s.booms[i].z : -s.booms[i].y, 1e-14) << "my " << my;
    }
}

// Boom 2 has zero stiffness and wall 1 has bk = 1e-10. Their strains must read exactly zero, while
// boom 1, wall 2 and the flow of wall 1 stay non-zero.
TEST_F(BoxBeam, StrainGuardsOfZeroStiffness) {
    bb::Section s;
    s.booms = {{0, 0, 1}, {2, 0, 0}, {2, 1, 1}};
    s.walls = {{1, 2, 1e-10, 1, 0}, {2, 3, 1, 1, 0}};
    const auto r = analyse(s, {3, 0, 0, 0, 1, 2});
    EXPECT_EQ(r.epigu[1], 0.0);
    EXPECT_NE(r.epigu[0], 0.0);
    for (int j = 0; j < 3; ++j) EXPECT_EQ(r.epi[0][j], 0.0);
    EXPECT_NE(r.nx0[0], 0.0);  // the flow is still strain times bk
    EXPECT_NE(r.epi[1][0], 0.0);
}

// Boom forces and wall flows (linear along each wall) give back the load.
TEST_F(BoxBeam, FlowsOfAnUnsymmetricSectionBalanceTheLoad) {
    bb::Section s;
    s.booms = {{0.3, -0.2, 2.0}, {3.1, 0.4, 0.5}, {2.2, 1.9, 1.0}, {-0.4, 1.1, 0.0}, {1.5, 3.0, 0.7}};
    s.walls = {{1, 2, 0.8, 1, 0}, {2, 3, 1.3, 1, 0}, {3, 4, 0.4, 1, 0}, {4, 1, 2.0, 1, 0}, {3, 5, 0.6, 1, 0}};
    // Axial force 2.5 and two bending moments, with no shear or torque. Boom 4 has zero stiffness
    // and wall 5 is a branch off the cell.
    const bb::Load load{2.5, 0, 0, 0, -1.7, 3.2};
    const auto r = analyse(s, load);
    double n = 0, my = 0, mz = 0;
    for (std::size_t i = 0; i < s.booms.size(); ++i) {
        // Boom force is strain times stiffness. It adds force * z to my and subtracts force * y
        // from mz.
        const double force = r.epigu[i] * s.booms[i].stiffness;
        n += force;
        my += force * s.booms[i].z;
        mz -= force * s.booms[i].y;
    }
    for (std::size_t k = 0; k < s.walls.size(); ++k) {
        const auto& p = s.booms[s.walls[k].from - 1];
        const auto& q = s.booms[s.walls[k].to - 1];
        const double len = std::hypot(q.y - p.y, q.z - p.z), n0 = r.nx0[k], n1 = r.nxl[k];
        // The midpoint flow must be the mean of the end flows, so each wall flow is linear.
        EXPECT_NEAR(r.nxl2[k], (n0 + n1) / 2, 1e-12);
        n += len * (n0 + n1) / 2;
        // Resultant of a linear flow from n0 at p to n1 at q: len/6 (n0 (2p + q) + n1 (p + 2q))
        // per coordinate.
        my += len / 6 * (n0 * (2 * p.z + q.z) + n1 * (p.z + 2 * q.z));
        mz -= len / 6 * (n0 * (2 * p.y + q.y) + n1 * (p.y + 2 * q.y));
    }
    EXPECT_NEAR(n, load.qx, 1e-12);
    EXPECT_NEAR(my, load.my, 1e-12);
    EXPECT_NEAR(mz, load.mz, 1e-12);
}

// An angle with legs 3 and 1 and bk = 1 has its stiffness centre at (1.125, 0.125). The axial
// force of 5 is applied at the origin instead, so the flows must vary along the wall.
TEST_F(BoxBeam, AxialForceOffTheStiffnessCentreBends) {
    const auto s = angle(3, 1, 1);
    const auto r = analyse(s, {5});
    // the resultant of the flows lies at the origin, not at the stiffness centre
    double my = 0, mz = 0;
    for (std::size_t k = 0; k < s.walls.size(); ++k) {
        const auto& p = s.booms[s.walls[k].from - 1];
        const auto& q = s.booms[s.walls[k].to - 1];
        const double len = std::hypot(q.y - p.y, q.z - p.z), n0 = r.nx0[k], n1 = r.nxl[k];
        my += len / 6 * (n0 * (2 * p.z + q.z) + n1 * (p.z + 2 * q.z));
        mz -= len / 6 * (n0 * (2 * p.y + q.y) + n1 * (p.y + 2 * q.y));
    }
    EXPECT_NEAR(my, 0, 1e-12);
    EXPECT_NEAR(mz, 0, 1e-12);
    // A flow change of more than 1 along wall 1 shows the bending.
    EXPECT_GT(std::fabs(r.nx0[0] - r.nxl[0]), 1.0);
}

// ---- equation solver ---------------------------------------------------------------------

struct System {
    // n unknowns and n + 1 equations. Entry (i, j) sits at a[i + j * (n + 1)].
    int n;
    std::vector<double> a;  // (n + 1) x n, column-major
    std::vector<double> b;
};

// ip is reset to n + 1 zeros before each solve. x keeps its prior contents wherever tvert leaves
// it alone. The return value is tvert's failure code.
int solve(System& s, std::vector<double>& x, std::vector<int>& ip, double eps = 1e-30) {
    ip.assign(s.n + 1, 0);
    return bb::tvert(zk::Mat(s.a.data(), s.n + 1, s.n), s.n, eps, zk::CVec(s.b.data(), s.n + 1),
                     zk::VecView<int>(ip.data(), s.n + 1), zk::Vec(x.data(), static_cast<std::ptrdiff_t>(x.size())));
}

// ifail is the expected return code, and first_pivot_row the expected ip[0], counted from 1.
struct SolverCase {
    const char* name;
    System s;
    double eps;
    int ifail;
    std::vector<double> x;  // expected; on failure the caller's -9 values
    int first_pivot_row;
};

class Tvert : public ::testing::TestWithParam<SolverCase> {};

TEST_P(Tvert, Cases) {
    // The case is copied so the solver may change its matrix. b is kept to check that the
    // right-hand side comes back unchanged.
    auto c = GetParam();
    // x is prefilled with -9 so that a failing case shows the solver did not write to it.
    std::vector<double> x(c.s.n, -9.0);
    std::vector<int> ip;
    const auto b = c.s.b;
    EXPECT_EQ(solve(c.s, x, ip, c.eps), c.ifail);
    for (int i = 0; i < c.s.n; ++i) EXPECT_NEAR(x[i], c.x[i], 1e-14) << i;
    EXPECT_EQ(ip[0], c.first_pivot_row);
    EXPECT_EQ(c.s.b, b);
}

// In pivot_tie the first column is (1, -1, 0.5) and the second (1, 2, 1), with b = (3, 3, 2.5). x
// = (1, 2) satisfies all three rows. In free_last_unknown the second column is all zero and the
// rows give x1 = 1 from 1, 2 and 3; x2 comes out 1, and ip[0] is row 3. In free_one_unknown both
// coefficients are zero and the right-hand side 1e-31 lies below eps, so x = 1 with ifail 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Tvert,
    ::testing::Values(
        // n = 1: the larger coefficient decides; a tie takes row 1
        SolverCase{"one_unknown", {1, {2, 3}, {4, 9}}, 1e-30, 0, {3}, 1},
        SolverCase{"one_unknown_tie", {1, {2, -2}, {4, 6}}, 1e-30, 0, {2}, 1},
        // pivot search: equal magnitudes keep the earlier row, a larger one wins
        SolverCase{"pivot_tie", {2, {1, -1, 0.5, 1, 2, 1}, {3, 3, 2.5}}, 1e-30, 0, {1, 2}, 1},
        SolverCase{"pivot_larger", {2, {1, -3, 0.5, 1, 2, 1}, {3, 1, 2.5}}, 1e-30, 0, {1, 2}, 2},
        // a pivot of exactly eps fails; x stays
        SolverCase{"pivot_at_eps", {2, {1e-3, -1e-3, 0, 1, 2, 3}, {1, 2, 3}}, 1e-3, 1, {-9, -9}, 1},
        // last step: a coefficient of eps is not used; the right-hand side decides
        SolverCase{"last_at_eps", {1, {1e-3, 0}, {5, 0}}, 1e-3, 1, {-9}, 1},
        SolverCase{"last_second_row", {1, {0, 1e-40}, {0, 5}}, 1e-30, 2, {-9}, 1},
        SolverCase{"free_last_unknown", {2, {1, 2, 3, 0, 0, 0}, {1, 2, 3}}, 1e-30, 0, {1, 1}, 3},
        SolverCase{"free_one_unknown", {1, {0, 0}, {0, 1e-31}}, 1e-30, 0, {1}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// n = 0 is refused with tvert_bad_size before anything is written: ip, x and a keep their values.
TEST(TvertSizes, NothingTouchedBelowOneUnknown) {
    System s{0, {7}, {7}};
    std::vector<double> x(1, -9.0);
    std::vector<int> ip(1, -5);
    EXPECT_EQ(bb::tvert(zk::Mat(s.a.data(), 1, 1), 0, 1e-30, zk::CVec(s.b.data(), 1), zk::VecView<int>(ip.data(), 1),
                        zk::Vec(x.data(), 1)),
              bb::tvert_bad_size);
    EXPECT_EQ(ip[0], -5);
    EXPECT_EQ(x[0], -9.0);
    EXPECT_EQ(s.a[0], 7.0);
    // a matrix with fewer than n + 1 rows
    EXPECT_EQ(bb::tvert(zk::Mat(s.a.data(), 1, 1), 1, 1e-30, zk::CVec(s.b.data(), 1), zk::VecView<int>(ip.data(), 1),
                        zk::Vec(x.data(), 1)),
              bb::tvert_bad_size);
}

// A fixed seed makes the random systems the same on every run.
TEST(TvertSizes, RandomConsistentSystemsGiveTheirSolution) {
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> u(-2.0, 2.0);
    for (int n : {1, 2, 3, 5, 8, 13, 30}) {
        for (int trial = 0; trial < 5; ++trial) {
            // n + 1 rows of which the last is a combination of the others,
            // placed at a random position
            std::vector<double> x0(n), rows((n + 1) * n), b(n + 1);
            for (auto& v : x0) v = u(gen);
            // r[n] starts as zeros and becomes a weighted sum of the other rows. Swapped to a
            // random position, it makes the n + 1 equations consistent, with x0 as their solution.
            std::vector<std::vector<double>> r(n + 1, std::vector<double>(n));
            for (int i = 0; i < n; ++i)
                for (auto& v : r[i]) v = u(gen);
            for (int i = 0; i < n; ++i) {
                const double w = u(gen);
                for (int j = 0; j < n; ++j) r[n][j] += w * r[i][j];
            }
            std::swap(r[n], r[std::uniform_int_distribution<int>(0, n)(gen)]);
            // b starts at zero here and is filled as a times x0 in the loop.
            System s{n, std::vector<double>((n + 1) * n), b};
            for (int i = 0; i <= n; ++i) {
                s.b[i] = 0;
                for (int j = 0; j < n; ++j) {
                    s.a[i + j * (n + 1)] = r[i][j];
                    s.b[i] += r[i][j] * x0[j];
                }
            }
            std::vector<double> x(n);
            std::vector<int> ip;
            ASSERT_EQ(solve(s, x, ip), 0) << n;
            for (int j = 0; j < n; ++j) EXPECT_NEAR(x[j], x0[j], 1e-9) << "n " << n << " unknown " << j;
            // Sorted, the pivot record must be exactly 1 .. n + 1, with each row used once.
            std::vector<int> sorted = ip;
            std::sort(sorted.begin(), sorted.end());
            for (int j = 0; j <= n; ++j) EXPECT_EQ(sorted[j], j + 1);
        }
    }
}

// The arguments after the views are the count, the stride through a and the stride through b. (3,
// 3, 1) takes a[0], a[3], a[6] times b[0..2]: 1 + 4 * 10 + 7 * 100. (2, 1, 2) takes a[0] * b[0] +
// a[1] * b[2]. A count of zero or less gives 0.
TEST(Qvskpx, StridesAndEmptySums) {
    const std::vector<double> a = {1, 2, 3, 4, 5, 6, 7, 8, 9}, b = {1, 10, 100};
    const zk::CVec va(a.data(), 9), vb(b.data(), 3);
    EXPECT_EQ(bb::qvskpx(va, vb, 3, 3, 1), 1 + 40 + 700);
    EXPECT_EQ(bb::qvskpx(va, vb, 2, 1, 2), 1 + 200);
    EXPECT_EQ(bb::qvskpx(va, vb, 0, 3, 1), 0.0);
    EXPECT_EQ(bb::qvskpx(va, vb, -4, 3, 1), 0.0);
    EXPECT_EQ(bb::qvskpx(va, vb, 5, 3, 1), 1 + 40 + 700);  // stops at the end of the views
}

}  // namespace
