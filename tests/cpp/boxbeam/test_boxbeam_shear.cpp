// Shear flows, shear centre, twist and torsional stiffness, nodal forces, and
// the ways the analysis stops.
#include <cmath>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "boxbeam/boxbeam_analysis.hpp"
#include "boxbeam_support.hpp"
#include "zelkor_entries/boxbeamio.hpp"

namespace {

using namespace boxtest;

class ShearFlows : public ::testing::Test {
protected:
    void SetUp() override {
        initialize_default();
        bb::place_report({});
        reset_errors();
    }
    void TearDown() override {
        bb::place_report({});
        reset_errors();
    }
};

// Bredt's formula gives the expected stiffness 4A²/Σ(l/G): the 3 × 2 box has area 6 and Σ l/g =
// 3/1 + 2/2 + 3/3 + 2/4 = 5.5, so dt = 144/5.5 ≈ 26.18. A unit torque puts the same flow 1/(2A) =
// 1/12 in every wall. The entry t0[4], one past the four walls, is expected to hold 1/dt.
TEST_F(ShearFlows, BredtSingleCell) {
    // 3 x 2 box off the origin, a different gk per wall
    auto s = rectangle(3, 2, 1.0, 1.0, 1.5, -0.5);
    const double gk[4] = {1, 2, 3, 4};
    for (int k = 0; k < 4; ++k) s.walls[k].shear = gk[k];
    for (auto& b : s.booms) b.stiffness = 0.5;
    const double area = 6, sum_l_g = 3 / 1.0 + 2 / 2.0 + 3 / 3.0 + 2 / 4.0;
    const bb::Load load{0.3, 0.7, -1.1, 5.0, 0.2, -0.4};
    const auto r = analyse_reported(s, load, false);
    const auto& q = r.results.quer;
    const double dt = 4 * area * area / sum_l_g;
    EXPECT_NEAR(q.dt, dt, 1e-12 * dt);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(r.results.t0[k], 1 / (2 * area), 1e-14) << "unit-torque flow " << k;
    EXPECT_NEAR(r.results.t0[4], 1 / dt, 1e-14);
    // The twisting moment is mx moved from the origin to the shear centre (ymstac, zmstac) by the
    // shear forces qy and qz. The twist checked against the report is this moment divided by dt.
    const double mt = load.mx - q.ymstac * load.qz + q.zmstac * load.qy;
    EXPECT_NEAR(reported_twist(r), mt / dt, 5e-9 * std::fabs(mt / dt));  // printed with 9 digits
    EXPECT_EQ(error_status(), 0);
}

// Both sections are symmetric about both axes. The box is centred on the origin, and the I-beam
// has booms at y = -1, 0, 1 on z = ±1 with the heavier middle booms joined by a web. So ymst and
// zmst must vanish, and the shear centre must fall on (ys, zs).
TEST_F(ShearFlows, DoublySymmetricSectionsHaveTheShearCentreAtTheStiffnessCentre) {
    auto box = rectangle(4, 2, 1.0, 1.0, -2, -1);
    for (auto& b : box.booms) b.stiffness = 1;
    bb::Section beam;  // I-beam: two flanges and a web
    beam.booms = {{-1, 1, 1}, {0, 1, 2}, {1, 1, 1}, {-1, -1, 1}, {0, -1, 2}, {1, -1, 1}};
    beam.walls = {{1, 2, 1, 1, 0}, {2, 3, 1, 1, 0}, {4, 5, 1, 1, 0}, {5, 6, 1, 1, 0}, {5, 2, 0.5, 1, 0}};
    for (const auto* s : {&box, &beam}) {
        const auto q = analyse(*s, {0, 1, 1}).quer;
        EXPECT_NEAR(q.ymst, 0, 1e-12);
        EXPECT_NEAR(q.zmst, 0, 1e-12);
        EXPECT_NEAR(q.ymstac, q.ys, 1e-12);
        EXPECT_NEAR(q.zmstac, q.zs, 1e-12);
    }
}

// The channel has a web of height h and two flanges of length b, with all three walls alike. Its
// shear centre lies outside the web at y = -3b²/(h + 6b): here -6.75/13 ≈ -0.519, on the side away
// from the flanges. An open profile has dt = 0, so the report prints the notice for open profiles
// instead of a specific twist and still lists DT as zero.
TEST_F(ShearFlows, ChannelShearCentreOutsideTheWeb) {
    const double b = 1.5, h = 4;
    bb::Section s;  // flanges along y from the web at y = 0, booms without stiffness
    s.booms = {{b, 0}, {0, 0}, {0, h}, {b, h}};
    s.walls = {{1, 2, 2.0, 1, 0}, {2, 3, 2.0, 1, 0}, {3, 4, 2.0, 1, 0}};
    const auto r = analyse_reported(s, {0, 0, 1}, false);
    const auto& q = r.results.quer;
    EXPECT_NEAR(q.ymstac, -3 * b * b / (h + 6 * b), 1e-12);
    EXPECT_NEAR(q.zmstac, h / 2, 1e-12);
    EXPECT_EQ(q.dt, 0.0);
    EXPECT_GE(find_line(r.report, "0DRILLWINKEL KANN NICHT BERECHNET WERDEN, DA OFFENES PROFIL \"KEINE\" "
                                  "DRILLSTEIFIGKEIT BESITZT."),
              0);
    EXPECT_EQ(find_line(r.report, "SPEZIFISCHE VERDREHUNG"), -1);
    EXPECT_GE(find_line(r.report, "TORSIONSSTEIFIGKEIT DT = 0.000000000D+00"), 0);
}

// Cell 1 spans a × h and cell 2 spans c × h, sharing the web from boom 2 to boom 5. A1 and A2 hold
// twice the cell areas. Traced: m11 ≈ 7.083, m22 = 8.75, m12 = -2.5, det ≈ 55.73, u1 ≈ 1.346, u2 ≈
// 1.413, so dt ≈ 6·1.346 + 9·1.413 ≈ 20.79.
TEST_F(ShearFlows, TwoCellsWithASharedWeb) {
    const double a = 2, c = 3, h = 1.5, g = 1.2, gweb = 0.6;
    bb::Section s;
    s.booms = {{0, 0}, {a, 0}, {a + c, 0}, {a + c, h}, {a, h}, {0, h}};
    s.walls = {{1, 2, 1, g, 0}, {2, 5, 1, gweb, 0}, {5, 6, 1, g, 0}, {6, 1, 1, g, 0},
               {2, 3, 1, g, 0}, {3, 4, 1, g, 0}, {4, 5, 1, g, 0}};
    s.cells = {{1, 2, 5, 6}, {2, 3, 4, 5}};  // both counter-clockwise: the web runs against cell 2
    const auto r = analyse(s, {});
    // cell compatibility M (q1, q2) = theta (2 A1, 2 A2); unit torque 2 A . q = 1
    const double m11 = (2 * a + h) / g + h / gweb, m22 = (2 * c + h) / g + h / gweb, m12 = -h / gweb;
    const double A1 = 2 * a * h, A2 = 2 * c * h, det = m11 * m22 - m12 * m12;
    const double u1 = (m22 * A1 - m12 * A2) / det, u2 = (m11 * A2 - m12 * A1) / det;  // q / theta
    const double dt = A1 * u1 + A2 * u2;
    EXPECT_NEAR(r.quer.dt, dt, 1e-12 * dt);
    const double q1 = u1 / dt, q2 = u2 / dt;
    // Walls 1, 3 and 4 belong only to cell 1, and walls 5 to 7 only to cell 2. The web, wall 2,
    // carries q1 - q2 because it runs with cell 1 and against cell 2.
    const double flows[7] = {q1, q1 - q2, q1, q1, q2, q2, q2};
    for (int k = 0; k < 7; ++k) EXPECT_NEAR(r.t0[k], flows[k], 1e-13) << "wall " << k + 1;
}

// The first analysis only finds the shear centre of an irregular cell. The assertion keeps the
// case away from alpha near zero. With mx = ymstac·qz − zmstac·qy, the moment formula used in
// BredtSingleCell gives zero, so no twist is expected. The same shear forces with mx = 0 must
// twist the section.
TEST_F(ShearFlows, ShearForceThroughTheShearCentreDoesNotTwist) {
    bb::Section s;
    s.booms = {{0, 0, 0.5}, {3, 0.5, 1}, {2.5, 2, 2}, {-0.5, 1.5, 0.3}};
    s.walls = {{1, 2, 1, 1, 0}, {2, 3, 2, 1.5, 0}, {3, 4, 0.5, 0.7, 0}, {4, 1, 1.5, 1.2, 0}};
    s.cells = {{1, 2, 3, 4}};
    const auto first = analyse(s, {0, 1, 0});
    const auto& q = first.quer;
    ASSERT_GT(std::fabs(q.alpha), 0.05);
    const double qy = 1.3, qz = -0.8;
    const auto through = analyse_reported(s, {0, qy, qz, q.ymstac * qz - q.zmstac * qy}, false, "through");
    const auto beside = analyse_reported(s, {0, qy, qz, 0}, false, "beside");
    EXPECT_GT(std::fabs(reported_twist(beside)), 1e-3);
    EXPECT_LT(std::fabs(reported_twist(through)), 1e-12);
}

// ---- nodal forces ----------------------------------------------------------------------

struct ForceCase {
    // The name becomes the suffix of the instantiated test's name.
    const char* name;
    double y0, y1;  // the wall runs along y from y0 to y1
    // These are the expected factors at the wall's three nodes j = 1..3: pknt(1, j, 1) is
    // n·nx[j-1] and pknt(1, j, 2) is t·ny[j-1].
    std::array<double, 3> nx, ny;
};

class NodalForces : public ShearFlows, public ::testing::WithParamInterface<ForceCase> {};

// The axial tables nx0, nxl2 and nxl are set to n, and the shear tables tl2 and tl to t, all by
// hand for wall 1. A wall of length 30 then shares its force 5, 20, 5 over its nodes, which is one
// sixth, four sixths and one sixth of its length. The axial share follows the length and stays
// positive. The share along y follows the sign of y1 − y0, so spy = t·(−30) in against_y. The z
// share stays zero because the wall lies at z = 0.
TEST_P(NodalForces, ConstantFlowsAlongAWall) {
    const auto& c = GetParam();
    bb::Section s;
    s.booms = {{c.y0, 0}, {c.y1, 0}};
    s.walls = {{1, 2, 1, 1, 0}};
    // The section must be placed before the tables are written. The tables are indexed from 1
    // here, so wall 1 is the only wall.
    ASSERT_EQ(bb::place_section(s), 0);
    const double n = 2.0, t = 3.0;
    bb::kraft::nx0(1) = bb::kraft::nxl2(1) = bb::kraft::nxl(1) = n;
    bb::kraft::tl2(1) = bb::kraft::tl(1) = t;
    const double t0[1] = {t};
    bb::NodalForces f;
    bb::equivalent_nodal_forces(1, zk::CVec(t0, 1), f);
    for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(f.pknt(1, j, 1), n * c.nx[j - 1], 1e-12);
        EXPECT_NEAR(f.pknt(1, j, 2), t * c.ny[j - 1], 1e-12);
        EXPECT_EQ(f.pknt(1, j, 3), 0.0);
    }
    const double len = std::fabs(c.y1 - c.y0);
    EXPECT_NEAR(f.spx, n * len, 1e-12);
    EXPECT_NEAR(f.spy, t * (c.y1 - c.y0), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, NodalForces,
                         ::testing::Values(ForceCase{"along_y", 0, 30, {5, 20, 5}, {5, 20, 5}},
                                           ForceCase{"against_y", 30, 0, {5, 20, 5}, {-5, -20, -5}}),
                         [](const auto& info) { return std::string(info.param.name); });

// With no walls, pknt stays empty, the sums are zero and no error is set. Asking for two walls
// with a t0 of length 1 leaves pknt empty and sets status -3. With printing on, knkrft with zero
// walls still writes the zero sums and a heading for each of X, Y and Z. The Z table heading comes
// last, followed by one blank line.
TEST_F(ShearFlows, NodalForcesOfNoWallsAndOfTooManyWalls) {
    bb::NodalForces f;
    bb::equivalent_nodal_forces(0, {}, f);
    EXPECT_EQ(f.pknt.size(), 0u);
    EXPECT_EQ(f.spx + f.spy + f.spz, 0.0);
    EXPECT_EQ(error_status(), 0);
    const double t0[2] = {1, 1};
    bb::equivalent_nodal_forces(2, zk::CVec(t0, 1), f);  // t0 shorter than the walls asked for
    EXPECT_EQ(f.pknt.size(), 0u);
    EXPECT_EQ(error_status(), -3);

    // with druck the tables' headings are printed all the same
    bb::ReportSettings r{true, true, 1, report_path("report"), report_path("extra")};
    bb::place_report(r);
    {
        bb::Report rep;
        bb::knkrft(0, {}, rep);
    }
    const auto lines = read_lines(r.section_file);
    EXPECT_GE(find_line(lines, "SPX =  0.000000000D+00"), 0);
    for (const char* d : {"X", "Y", "Z"})
        EXPECT_GE(find_line(lines, std::string("AEQUIVALENTE KNOTENKRAEFTE IN  ") + d + "-RICHTUNG"), 0) << d;
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2],
              "   WAND NR.    IG1        PKNT(I,1,3)          PKNT(I,2,3)          PKNT(I,3,3)       IG2");
    EXPECT_EQ(lines.back(), "");
}

// The nodal forces along y and z add up to the shear forces of the load case.
TEST_F(ShearFlows, NodalForcesBalanceTheShearForces) {
    bb::Section channel;
    channel.booms = {{1.5, 0, 0.2}, {0, 0, 0.4}, {0, 4, 0.4}, {1.5, 4, 0.2}};
    channel.walls = {{1, 2, 2.0, 1, 0}, {2, 3, 1.0, 1, 0}, {3, 4, 2.0, 1, 0}};
    bb::Section two_cells;
    two_cells.booms = {{0, 0, 1}, {2, 0, 1}, {5, 0.5, 1}, {5, 1.5, 1}, {2, 1.5, 1}, {0, 1.5, 1}};
    two_cells.walls = {{1, 2, 1, 1, 0}, {2, 5, 2, 0.6, 0}, {5, 6, 1, 1, 0}, {6, 1, 1, 1, 0},
                       {2, 3, 1, 1, 0}, {3, 4, 1, 1, 0}, {4, 5, 1, 1, 0}};
    two_cells.cells = {{1, 2, 5, 6}, {2, 3, 4, 5}};
    const bb::Load load{1.0, 0.7, -1.3, 2.0, 0.4, 0.9};
    for (const auto* s : {&channel, &two_cells}) {
        const auto r = analyse_reported(*s, load, true, s == &channel ? "open" : "closed");
        const long i = find_line(r.report, "SPY =");
        ASSERT_GE(i, 0);
        EXPECT_NEAR(value_at(r.report[i], 17, 32), load.qy, 1e-8);
        EXPECT_NEAR(value_at(r.report[i + 1], 17, 32), load.qz, 1e-8);
    }
}

// ---- how the analysis stops --------------------------------------------------------

TEST_F(ShearFlows, FailedShearCentreSolveKeepsEarlierResults) {
    const auto before = analyse(rectangle(2, 1, 1.0), {0, 1, 2, 3});
    bb::Section s;  // booms 1 and 2 carry no wall: the system is singular
    s.booms = {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}};
    s.walls = {{3, 4, 1, 1, 0}, {3, 4, 1, 1, 0}};
    const auto r = analyse_reported(s, {0, 1, 2});
    EXPECT_EQ(r.report.back(), " ABBRUCH DER REDUKTION IN SCHRITT  2. PIVOTELEMENT IST ZU KLEIN");
    EXPECT_EQ(r.results.t0, before.t0);
    EXPECT_EQ(r.results.tl2, before.tl2);
    EXPECT_EQ(r.results.tl, before.tl);
    EXPECT_EQ(r.results.gam, before.gam);
    EXPECT_EQ(r.results.quer.dt, before.quer.dt);
    EXPECT_EQ(error_status(), 0);
}

// A call that ends early leaves its report open; the next call reopens it by
// name and no handle is left behind.
TEST_F(ShearFlows, ReportsLeftOpenAreNotLeaked) {
    auto open_files = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator{});
    };
    bb::Section s;
    s.booms = {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}};
    s.walls = {{3, 4, 1, 1, 0}, {3, 4, 1, 1, 0}};
    bb::ReportSettings settings{true, true, 1, report_path("report"), report_path("extra")};
    bb::place_report(settings);
    analyse(s, {0, 1});
    const auto before = open_files();
    for (int i = 0; i < 20; ++i) analyse(s, {0, 1});
    EXPECT_EQ(open_files(), before);
    const auto lines = read_lines(settings.section_file);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), " ABBRUCH DER REDUKTION IN SCHRITT  2. PIVOTELEMENT IST ZU KLEIN"),
              21);
}

// The third boom sits 1e-35 above the base, so the cell has practically no area and the
// unit-torque system stops at step 4. The report gets as far as the polar moments but prints no
// torsional stiffness. dt reads 0, though the rectangle analysed first had dt > 0.
TEST_F(ShearFlows, FailedTorsionSolveClosesTheReport) {
    EXPECT_GT(analyse(rectangle(2, 1, 1.0), {}).quer.dt, 0.0);
    bb::Section s;  // a cell of no area: the twist of a unit torque is undetermined
    s.booms = {{0, 0, 1, 1}, {1, 0, 1, 1}, {0.5, 1e-35, 1, 1}};
    s.walls = {{1, 2, 1, 1, 0}, {2, 3, 1, 1, 0}, {3, 1, 1, 1, 0}};
    s.cells = {{1, 2, 3}};
    const auto r = analyse_reported(s, {}, false);
    EXPECT_EQ(r.report.back(), " ABBRUCH DER REDUKTION IN SCHRITT  4. PIVOTELEMENT IST ZU KLEIN");
    EXPECT_GE(find_line(r.report, "POLARES MASSENTRAEGHEITSMOMENTE:"), 0);
    EXPECT_EQ(find_line(r.report, "TORSIONSSTEIFIGKEIT"), -1);
    EXPECT_EQ(r.results.quer.dt, 0.0);
}

// A section of booms only is refused with status -3. The axial flows and their report block,
// ending in the NK(0) line and a blank line, are still produced. Three walls round three booms
// with no cell exceed the limit the message states. There the first "BEZOGEN AUF" line is the
// forces-and-moments heading, and the rectangle's section results and tl are kept.
TEST_F(ShearFlows, SectionsWithoutWallsOrWithTooManyAreRefused) {
    const auto before = analyse(rectangle(2, 1, 1.0), {0, 1, 2, 3});
    reset_errors();
    bb::Section booms_only;
    booms_only.booms = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    auto r = analyse_reported(booms_only, {1}, false, "booms");
    EXPECT_EQ(error_status(), -3);
    EXPECT_EQ(error_message(), "GetEquivalentXSection: no walls, no shear flows");
    EXPECT_NE(r.results.epigu[1], 0.0);  // the axial flows are there, and their report block
    ASSERT_GE(r.report.size(), 2u);
    EXPECT_NE(r.report[r.report.size() - 2].find("NK(0)"), std::string::npos);
    EXPECT_EQ(r.report.back(), "");

    reset_errors();
    bb::Section triangle;  // three walls round three booms, but no cell
    triangle.booms = booms_only.booms;
    triangle.walls = {{1, 2, 1, 1, 0}, {2, 3, 1, 1, 0}, {3, 1, 1, 1, 0}};
    r = analyse_reported(triangle, {0, 1, 1}, false, "triangle");
    EXPECT_EQ(error_status(), -3);
    EXPECT_EQ(error_message(), "GetEquivalentXSection: 3 walls, more than ig + az - 1 = 2");
    EXPECT_EQ(find_line(r.report, "BEZOGEN AUF"), find_line(r.report, "KRAEFTE UND MOMENTE BEZOGEN AUF"));
    EXPECT_EQ(r.results.quer.ymst, before.quer.ymst);
    EXPECT_EQ(r.results.tl, before.tl);
    EXPECT_EQ(r.results.quer.dt, before.quer.dt);
}

// Cell 1 lists booms 1, 2 and 3, but no wall closes the side from 3 back to 1. Getting the section
// then exits with code 1 and prints the message. The last three lines of the report are the error
// notice naming that side. With the threadsafe style the child re-runs the test binary, so this
// test initialises its own tables without a fixture.
TEST(ShearFlowsDeathTest, ContourSideWithoutAWallEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    initialize_default();
    bb::Section s;
    s.booms = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    s.walls = {{1, 2, 1, 1, 0}, {2, 3, 1, 1, 0}};
    s.cells = {{1, 2, 3}};
    ASSERT_EQ(bb::place_section(s), 0);
    const std::string file = report_path("report");
    bb::place_report({true, false, 1, file, ""});
    EXPECT_EXIT(box_getxsection_(), ::testing::ExitedWithCode(1),
                "GetEquivalentXSection: cell 1: no wall joins booms 3 and 1");
    const auto lines = read_lines(file);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "0   F E H L E R M E L D U N G:");
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "     IN ZELLE   1  WURDE DIE WAND ZWISCHEN DEN GURTEN   3  UND   1  NICHT DEFINIERT !!");
    bb::place_report({});
}

// The directory does not exist, so opening the report fails with ENOENT and the process exits with
// code 1. Placing an empty report setting afterwards leaves the parent with no report for later
// tests.
TEST(ShearFlowsDeathTest, ReportFileThatCannotBeOpenedEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    initialize_default();
    ASSERT_EQ(bb::place_section(rectangle(1, 1, 1.0)), 0);
    bb::place_report({true, false, 1, "/nonexistent-zk-dir/report.txt", ""});
    EXPECT_EXIT(box_getxsection_(), ::testing::ExitedWithCode(1),
                "Cannot open file '/nonexistent-zk-dir/report.txt': No such file or directory");
    bb::place_report({});
}

}  // namespace
