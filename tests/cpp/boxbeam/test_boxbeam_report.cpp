// The section report and the extra print: number forms, blocks, order.
#include <cmath>
#include <algorithm>
#include <limits>

#include "boxbeam/boxbeam_report.hpp"
#include "boxbeam_support.hpp"
#include "zelkor_entries/boxbeamio.hpp"

namespace {

using namespace boxtest;

// ---- number forms ------------------------------------------------------------------

struct FormCase {
    // got is formatted when the cases are built; want is the exact expected text, blanks included.
    std::string got, want;
};

class NumberForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(NumberForms, Text) { EXPECT_EQ(GetParam().got, GetParam().want); }

// Used for the infinite inputs below.
const double inf = std::numeric_limits<double>::infinity();

// The D and E forms give a 0.ddd mantissa right-aligned in the width. 9.9996 rounds up into the
// next decade, giving 0.100E+02. A three-digit exponent drops the letter, as in -0.100-100. A
// field too narrow for the text is filled with stars, as with -Infinity, whose 9 characters do not
// fit in 8. form_f keeps the sign of a value that rounds to zero. list_real gives 17 significant
// digits with five trailing blanks, or an E exponent of three digits for large or small
// magnitudes. list_int is 11 wide.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberForms,
    ::testing::Values(
        // the printed examples
        FormCase{bb::form_d(1.5, 16, 9), " 0.150000000D+01"}, FormCase{bb::form_d(-0.5, 13, 5), " -0.50000D+00"},
        FormCase{bb::form_e(-2.5, 12, 3), "  -0.250E+01"},
        // zero, rounding into the next decade, small and large exponents
        FormCase{bb::form_e(0.0, 12, 3), "   0.000E+00"}, FormCase{bb::form_d(0.0, 16, 9), " 0.000000000D+00"},
        FormCase{bb::form_e(9.9996, 12, 3), "   0.100E+02"}, FormCase{bb::form_e(-1e-100, 12, 3), "  -0.100E-99"},
        FormCase{bb::form_e(-1e-101, 12, 3), "  -0.100-100"}, FormCase{bb::form_d(2.5e150, 16, 9), " 0.250000000+151"},
        FormCase{bb::form_d(1e-300, 13, 5), "  0.10000-299"}, FormCase{bb::form_e(1.5, 6, 3), "******"},
        // fixed point
        FormCase{bb::form_f(45.678, 9, 2), "    45.68"}, FormCase{bb::form_f(-0.004, 9, 2), "    -0.00"},
        FormCase{bb::form_f(0.994, 9, 2), "     0.99"}, FormCase{bb::form_f(0.996, 9, 2), "     1.00"},
        FormCase{bb::form_f(-123456.7, 9, 2), "*********"}, FormCase{bb::form_f(2.0, 12, 3), "       2.000"},
        // integers
        FormCase{bb::form_i(7, 3), "  7"}, FormCase{bb::form_i(-12, 3), "-12"}, FormCase{bb::form_i(1000, 3), "***"},
        FormCase{bb::form_i(-100, 3), "***"}, FormCase{bb::form_i(3, 2), " 3"},
        // values that are not finite
        FormCase{bb::form_d(NAN, 16, 9), "             NaN"}, FormCase{bb::form_e(-inf, 12, 3), "   -Infinity"},
        FormCase{bb::form_d(inf, 13, 5), "     Infinity"}, FormCase{bb::form_e(-inf, 8, 3), "********"},
        FormCase{bb::form_f(NAN, 2, 1), "**"},
        // free-form items of the extra print
        FormCase{bb::list_real(1.0), "  1.0000000000000000     "},
        FormCase{bb::list_real(0.0), "  0.0000000000000000     "},
        FormCase{bb::list_real(-0.5), "-0.50000000000000000     "},
        FormCase{bb::list_real(123.25), "  123.25000000000000     "},
        FormCase{bb::list_real(1e17), "  1.0000000000000000E+017"},
        FormCase{bb::list_real(-0.01), " -1.0000000000000000E-002"},
        FormCase{bb::list_real(NAN), "                      NaN"}, FormCase{bb::list_int(5), "          5"},
        FormCase{bb::list_int(-2147483647), "-2147483647"}));

// ---- the report of a small closed section ---------------------------------------------

// 2 x 1 box: booms of stiffness and mass 1 at the corners, walls of bk = gk = 1
// and rho = 0.1.  Worked by hand: bx = 4 + 6 = 10, m = 4 + 0.6 = 4.6, centres
// at (1, 0.5); dyy = 4 (1/4) + 2 (2 / 4) + 2 (1/12) = 13/6, dzz = 4 + 2 (2/3) +
// 2 = 22/3, dzy = 0; about the origin + bx zs^2, bx ys zs, bx ys^2; mass moments
// iyyd = 1 + 0.1 (1 + 1/6), izzd = 4 + 0.1 (4/3 + 2), polar 5.45, plus
// m (1 + 1/4) = 11.2; Bredt: A = 2, sum lk/gk = 6, dt = 16/6; torque about the
// shear centre (1, 0.5): 4 - 1 (3) + 0.5 (2) = 2, twist 0.75; the walls
// carry 6/10 of the axial force.
bb::Section small_box() {
    // Stiffness and mass are set after rectangle, which leaves the booms without either.
    auto s = rectangle(2, 1, 1.0, 1.0, 0.0, 0.0, 0.1);
    for (auto& b : s.booms) b.stiffness = b.mass = 1;
    return s;
}
// qx through mz are 1 through 6, so each printed load value can be told apart.
const bb::Load small_load{1, 2, 3, 4, 5, 6};

// A sample of records in report order, not every record. Each must match a whole line exactly, and
// each must appear after the one before it. The reference-system moments check the shift: dyy =
// 13/6 + 10 * 0.25, dzy = 10 * 1 * 0.5 = 5, dzz = 22/3 + 10. The first equation system has ig + 1
// = 5 rows and 4 columns.
const std::vector<std::string> box_records = {
    " NR         YI          ZI          BI          MYI",
    "  1       0.000       0.000   0.100E+01   0.100E+01",
    "  3       2.000       1.000   0.100E+01   0.100E+01",
    " NR     IG1     IG2     TYPE    MAT         YK1         ZK1         YK2         ZK2         BK          GK          "
    "RHO",
    "  3       3       4       0       3       2.000       1.000       0.000       1.000   0.100E+01   0.100E+01   "
    "0.100E+00",
    " NR     IG1     IG2     IG3     IG4",
    "  1       1       2       3       4",
    "     KRAEFTE UND MOMENTE BEZOGEN AUF QUERSCHNITTSKOORDINATEN:",
    "   QX =  0.100000000D+01     QY =  0.200000000D+01     QZ =  0.300000000D+01",
    "   MX =  0.400000000D+01     MY =  0.500000000D+01     MZ =  0.600000000D+01",
    "+                   Q U E R S C H N I T T S G R O E S S E N",
    "                    ---------------------------------------",
    "0                   DEHNSTEIFIGKEIT DES TRAEGERS =  0.100000000D+02  (K)",
    "       GESAMTMASSE PRO EINHEIT DER TRAEGERLAENGE =  0.460000000D+01  (M/L)",
    "  KOORDINATEN DES STEIFIGKEITSMITTELPUNKTS:   YS =  0.100000000D+01  (L)",
    "                                              ZS =  0.500000000D+00  (L)",
    "              KOORDINATEN DES SCHWERPUNKTS:   YT =  0.100000000D+01  (L)",
    "                                              ZT =  0.500000000D+00  (L)",
    "             STEIFIGKEITSMOMENTE 2.GRADES:   DYY =  0.216666667D+01  (K * L**2)",
    "                                             DZY =  0.000000000D+00  (K * L**2)",
    "                                             DZZ =  0.733333333D+01  (K * L**2)",
    "             STEIFIGKEITSMOM (BEZUGSSYSTEM): DYY =  0.466666667D+01  (K * L**2)",
    "                                             DZY =  0.500000000D+01  (K * L**2)",
    "                                             DZZ =  0.173333333D+02  (K * L**2)",
    "          MASSENTRAEGHEITSMOMENT UM LAENGSACHSE:     ( BEZ. AUF SCHWERPUNKT )",
    "                                             IT  = 0.545000000D+01  (M*L)",
    "          MASSENTRAEGHEITSMOMENT UM LAENGSACHSE:     ( BEZUGSSYSTEM )",
    "                                             IT  = 0.112000000D+02  (M*L)",
    "0                              HAUPTACHSENWINKEL =  0.000000000D+00  (RADIAN)   =     0.00  (GRAD)",
    "            STEIFIGKEITSMOMENTE 2.GRADES:   DYY* =  0.216666667D+01  (K * L**2)",
    "                                            DZZ* =  0.733333333D+01  (K * L**2)",
    "0 GURT   LAENGSKRAFT (K)             DEHNUNG",
    "              N(I)                    EPS(I)",
    "  WAND       L A E N G S K R A F T F L U E S S E    (K/L)                       D   E   H   N   U   N   G   E   "
    "N",
    "0   WAND       SSTYK             SSTZK             DSIYK             DSIZK",
    "     KONTROLLAUSDRUCK GLEICHUNGSSYSTEM:",
    "     ANZAHL DER GLEICHUNGEN =   5",
    "         ANZAHL DER SPALTEN =   4",
    "     LOESUNGEN DES GLEICHUNGSSYSTEMS:",
    "0FEHLERVEKTOR, LIEFERT HINWEISE UEBER DIE GENAUIGKEIT DER LOESUNG DES STATISCH UNBESTIMMTEN PROBLEMS",
    "                                                     BEZOGEN AUF                          BEZOGEN AUF",
    "                                               STEIFIGKEITSMITTELPUNKT                      BEZUGSSYSTEM",
    "        KOORDINATEN DES SCHUBMITTELPUNKTS:   YM* =  0.000000000D+00  (L)           YM =  0.100000000D+01  (L)",
    "                                             ZM* =  0.000000000D+00  (L)           ZM =  0.500000000D+00  (L)",
    "     ANZAHL DER GLEICHUNGEN =   6",
    "         ANZAHL DER SPALTEN =   5",
    "  WAND       S  C  H  U  B  F  L  U  E  S  S  E    (K/L)                        S C H U B V E R Z E R R U N G E N",
    "0                   SPEZIFISCHE VERDREHUNG THETA =  0.750000000D+00  (1/L)",
    "                  MASSENTRAEGHEITSMOMENTE:     ( BEZOGEN AUF EIN ZU DEN HAUPTACHSEN",
    "                                                 PARALLELES SYSTEM IM SCHUBMITTELPUNKT )",
    "                                             IYY = 0.111666667D+01  (M*L)",
    "                                             IZY = 0.000000000D+00  (M*L)",
    "                                             IZZ = 0.433333333D+01  (M*L)",
    "          POLARES MASSENTRAEGHEITSMOMENTE:     ( BEZOGEN AUF DEN SCHWERPUNKT )",
    "                                             IT  = 0.545000000D+01  (M*L)",
    "                          TORSIONSSTEIFIGKEIT DT = 0.266666667D+01  (K * L**2)",
    "1",
    "          SPX =  0.600000000D+00",
    "          SPY =  0.200000000D+01",
    "          SPZ =  0.300000000D+01",
    "0    AEQUIVALENTE KNOTENKRAEFTE IN  X-RICHTUNG",
    "   WAND NR.    IG1        PKNT(I,1,1)          PKNT(I,2,1)          PKNT(I,3,1)       IG2",
    "0    AEQUIVALENTE KNOTENKRAEFTE IN  Y-RICHTUNG",
    "0    AEQUIVALENTE KNOTENKRAEFTE IN  Z-RICHTUNG",
    "   WAND NR.    IG1        PKNT(I,1,3)          PKNT(I,2,3)          PKNT(I,3,3)       IG2",
};

// Records printed only with exdru.
bool extra_only(const std::string& rec) {
    // The shear-centre line also contains "KOORDINATEN DES S", so it is excluded by name. The
    // record "1" appears only in the extra blocks.
    for (const char* t : {"DEHNSTEIFIGKEIT", "GESAMTMASSE", "KOORDINATEN DES S", "ZS =", "ZT =", "SSTYK",
                          "KONTROLLAUSDRUCK", "ANZAHL", "LOESUNGEN", "FEHLERVEKTOR", "SPX", "SPY", "SPZ"})
        if (rec.find(t) != std::string::npos && rec.find("SCHUBMITTELPUNKTS") == std::string::npos) return true;
    return rec == "1";
}

// TearDown switches the report off so that later tests do not write into this test's files.
class Report : public ::testing::Test {
protected:
    void SetUp() override {
        initialize_default();
        bb::place_report({});
        reset_errors();
    }
    void TearDown() override { bb::place_report({}); }
};

TEST_F(Report, ClosedSectionRecordsInOrder) {
    // Runs with and without exdru, each time into its own files named by the tag.
    for (bool exdru : {true, false}) {
        const auto r = analyse_reported(small_box(), small_load, exdru, exdru ? "exdru" : "plain");
        long at = 0;
        for (const auto& rec : box_records) {
            // Without exdru, an extra-only record must not appear anywhere in the report, not
            // merely be out of order.
            if (!exdru && extra_only(rec)) {
                EXPECT_EQ(std::find(r.report.begin(), r.report.end(), rec), r.report.end()) << rec;
                continue;
            }
            const long found = find_line(r.report, rec, at);
            ASSERT_GE(found, 0) << (exdru ? "with" : "without") << " exdru, record missing or out of order:\n" << rec;
            EXPECT_EQ(r.report[found], rec);
            at = found + 1;
        }
        // Every record is written without trailing blanks.
        for (const auto& l : r.report) EXPECT_TRUE(l.empty() || l.back() != ' ') << "trailing blank: " << l;
        // empty records that open and separate blocks
        for (int i = 0; i < 3; ++i) EXPECT_EQ(r.report[i], "");
        // The heading follows the MX record after three empty records, and is followed by its
        // underline and two more empty records.
        const long heading = find_line(r.report, "Q U E R S C H N I T T S");
        EXPECT_EQ(r.report[heading - 3] + r.report[heading - 2] + r.report[heading - 1], "");
        EXPECT_NE(r.report[heading - 4].find("MX ="), std::string::npos);
        EXPECT_EQ(r.report[heading + 2] + r.report[heading + 3], "");
        EXPECT_EQ(r.report.back().substr(0, 7), "      4");  // the last record: wall 4 along z
        // The extra file is written only when exdru is on.
        EXPECT_EQ(r.extra.empty(), !exdru);
    }
}

// An open angle with legs of 1 and bk 1 and 2, loaded by qy = qz = 1, has no cell, so it has no
// torsion.
TEST_F(Report, OpenSectionSaysItCannotTwist) {
    bb::Section s;
    s.booms = {{1, 0}, {0, 0}, {0, 1}};
    s.walls = {{1, 2, 1, 1, 0}, {2, 3, 2, 1, 0}};  // sy = 2 (1/2)
    const auto r = analyse_reported(s, {0, 1, 1});
    // Three booms give a control print of 4 equations. The message that the twist cannot be
    // computed comes between that print and its solutions.
    const long control = find_line(r.report, "ANZAHL DER GLEICHUNGEN =   4");  // the load case: ig + 1 rows
    const long drill = find_line(r.report, "0DRILLWINKEL KANN NICHT BERECHNET WERDEN");
    const long solution = find_line(r.report, "LOESUNGEN DES GLEICHUNGSSYSTEMS:", control);
    ASSERT_GE(control, 0);
    EXPECT_LT(control, drill);
    EXPECT_LT(drill, solution);
    // the error vector of an open load case covers the ig + az boom rows
    const long errors = find_line(r.report, "0FEHLERVEKTOR", solution);
    EXPECT_EQ(r.report[errors + 1], "");
    // With ig = 3 and az = 0, the three rows of the error vector lie between the empty records at
    // +1 and +5.
    EXPECT_EQ(r.report[errors + 5], "");
    EXPECT_EQ(find_line(r.report, "SPEZIFISCHE VERDREHUNG"), -1);
    // DT is printed as zero for an open section.
    EXPECT_GE(find_line(r.report, "TORSIONSSTEIFIGKEIT DT = 0.000000000D+00"), 0);
    // the extra print's free-form records
    ASSERT_GE(r.extra.size(), 5u);
    // The records trace wall 1, from boom 1 at (1, 0) to boom 2 at the origin: YK0 = 1, YKLK = 0
    // and LAMK = -1, with every z value 0.
    EXPECT_EQ(r.extra[0], " Wand:           1");
    EXPECT_EQ(r.extra[1],
              " PHIK,ZKLK,ZK0   0.0000000000000000        0.0000000000000000        0.0000000000000000     ");
    EXPECT_EQ(r.extra[2],
              " LAMK,YKLK,YK0  -1.0000000000000000        0.0000000000000000        1.0000000000000000     ");
    EXPECT_EQ(r.extra[4], " SY   1.0000000000000000     ");
    EXPECT_GE(find_line(r.extra, " H2, MZ ,YS ,QX "), 0);
}

// Ten booms on a unit circle, ten walls and one cell. The two control prints have 10 and 11
// columns.
TEST_F(Report, ControlPrintOfTwelveColumns) {
    bb::Section s;  // one cell of ten walls round a decagon
    for (int i = 0; i < 10; ++i) s.booms.push_back({std::cos(i * 0.6283185307), std::sin(i * 0.6283185307), 1});
    for (int k = 1; k <= 10; ++k) s.walls.push_back({k, k % 10 + 1, 1, 1, 0});
    s.cells = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}};
    const auto r = analyse_reported(s, {0, 1, 0});
    // A matrix row fills a 130-character record and continues in a shorter one. The extra column
    // lengthens the continuation from 13 to 26 characters.
    for (auto [columns, second] : {std::pair{"10", 13u}, {"11", 26u}}) {
        const long head = find_line(r.report, std::string("ANZAHL DER SPALTEN =  ") + columns);
        ASSERT_GE(head, 0) << columns;
        const long first_row = head + 5;  // after two empty records, the heading and one empty record
        EXPECT_NE(r.report[first_row - 2].find("KOEFFIZIENTENMATRIX"), std::string::npos);
        EXPECT_EQ(r.report[first_row].size(), 130u);
        EXPECT_EQ(r.report[first_row + 1].size(), second);
        EXPECT_EQ(r.report[first_row + 2].size(), 130u);
    }
}

// The contour has five booms starting at boom 2. The cell record shows cell 1 and its first four
// booms, so boom 1 at the end is not printed.
TEST_F(Report, CellsShowTheirFirstFourBooms) {
    bb::Section pentagon;
    for (int i = 0; i < 5; ++i) pentagon.booms.push_back({std::cos(i * 1.2566), std::sin(i * 1.2566), 1});
    for (int k = 1; k <= 5; ++k) pentagon.walls.push_back({k, k % 5 + 1, 1, 1, 0});
    pentagon.cells = {{2, 3, 4, 5, 1}};
    auto r = analyse_reported(pentagon, {}, false, "pentagon");
    EXPECT_GE(find_line(r.report, "  1       2       3       4       5"), 0);
    bb::Section triangle;  // placed over the pentagon: row 4 of the contour keeps what it held
    triangle.booms = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
    triangle.walls = {{1, 2, 1, 1, 0}, {2, 3, 1, 1, 0}, {3, 1, 1, 1, 0}};
    triangle.cells = {{1, 2, 3}};
    r = analyse_reported(triangle, {}, false, "triangle");
    // The triangle's contour writes only three entries; the fourth shown still holds 5 from the
    // pentagon.
    EXPECT_GE(find_line(r.report, "  1       1       2       3       5"), 0);
}

// With a boom capacity of 3, the fourth contour column is printed as 0. The fourth wall is
// numbered beyond the booms, so its BI in the extra print reads 0.
TEST(ReportDeathTest, BoomCapacityBelowFourPrintsZeros) {
    in_fresh_process([](Failures& f) {
        const int nw = 4, ng = 3, nz = 1;
        box_initialize_(&nw, &ng, &nz);
        bb::Section triangle;  // a fourth wall, numbered beyond the booms
        triangle.booms = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
        triangle.walls = {{1, 2, 1, 1, 0}, {2, 3, 1, 1, 0}, {3, 1, 1, 1, 0}, {1, 2, 1, 1, 0}};
        triangle.cells = {{1, 2, 3}};
        bb::place_section(triangle);
        const std::string file = "zk_boxbeam_capacity3.txt";
        const std::string extra = "zk_boxbeam_capacity3_extra.txt";
        // Removed first so the lines read back come only from this run.
        std::remove(file.c_str());
        std::remove(extra.c_str());
        // The fields are druck, exdru, klog, then the report and extra file names.
        bb::place_report({true, true, 1, file, extra});
        box_getxsection_();
        const auto lines = read_lines(file);
        f.check(find_line(lines, "  1       1       2       3       0") >= 0, "R3 with a zero");
        const auto x = read_lines(extra);
        f.check(find_line(x, " BI   0.0000000000000000", find_line(x, " Wand:           4")) >= 0,
                "BI beyond the booms is 0");
    });
}

// Two analyses with the same settings write the report twice into the same file. The second half
// must equal the first, and the extra file must double likewise.
TEST_F(Report, SecondCallAppendsASecondReport) {
    bb::ReportSettings r{true, true, 1, report_path("report"), report_path("extra")};
    bb::place_report(r);
    analyse(small_box(), small_load);
    const auto once = read_lines(r.section_file);
    const auto extra_once = read_lines(r.extra_file);
    analyse(small_box(), small_load);
    const auto twice = read_lines(r.section_file);
    ASSERT_EQ(twice.size(), 2 * once.size());
    EXPECT_TRUE(std::equal(once.begin(), once.end(), twice.begin() + static_cast<long>(once.size())));
    EXPECT_EQ(read_lines(r.extra_file).size(), 2 * extra_once.size());
}

}  // namespace
