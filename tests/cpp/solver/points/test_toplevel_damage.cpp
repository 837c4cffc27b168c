/*
 * Tests the edge cases of the damage entry points. explicit_increment turns a time into an
 * increment number, and gives 0 whenever the quotient is not a finite int. table_present tells a
 * real table from one left at -1.0. gen_sdvini_ writes its marker only into an all-zero state.
 * gen_damage_ and vusdfld_dmg_ must leave everything beyond the counts they are given untouched.
 * The Point fixture fills field with 9.0 and statev with 0.0, so any write outside those counts
 * shows up as a changed value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/jobdata.hpp"
#include "core/materialdata.hpp"
#include "core/sectiondata.hpp"
#include "solver/points/toplevel_damage.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace {

using zk::toplevel::explicit_increment;

TEST(ToplevelDamage, ExplicitIncrementNumber) {
    EXPECT_EQ(explicit_increment(0.2, 0.1), 2);  // 0.2 / 0.1 is exactly 2
    EXPECT_EQ(explicit_increment(0.1, 0.1), 1);
    // The expected values round a fractional quotient up: 0.15 / 0.1 gives 2, and -0.25 / 0.1 =
    // -2.5 gives -2.
    EXPECT_EQ(explicit_increment(0.15, 0.1), 2);
    EXPECT_EQ(explicit_increment(0.0, 0.1), 0);
    EXPECT_EQ(explicit_increment(-0.25, 0.1), -2);
    // no increment number: 0
    EXPECT_EQ(explicit_increment(1.0, 0.0), 0);
    // A NaN time gives a NaN quotient, which has no increment number.
    EXPECT_EQ(explicit_increment(std::nan(""), 0.1), 0);
    // 1e300 / 1e-300 overflows to infinity.
    EXPECT_EQ(explicit_increment(1e300, 1e-300), 0);
    // -1e10 lies below the int range, so the result is 0 rather than a wrapped value.
    EXPECT_EQ(explicit_increment(-1e10, 1.0), 0);
}

TEST(ToplevelDamage, TablePresence) {
    // A 16-entry table left entirely at -1.0 counts as absent, as does a null pointer. One other
    // value, even a NaN in the last entry or 0.0 in the first, makes the table present.
    double t[16];
    std::fill_n(t, 16, -1.0);
    EXPECT_FALSE(zk::toplevel::table_present(nullptr));
    EXPECT_FALSE(zk::toplevel::table_present(t));
    t[15] = std::nan("");
    EXPECT_TRUE(zk::toplevel::table_present(t));
    t[15] = -1.0;
    t[0] = 0.0;
    EXPECT_TRUE(zk::toplevel::table_present(t));
}

TEST(ToplevelDamage, FreshStateMarker) {
    // The -0.0 compares equal to 0.0, so this state still counts as all zero.
    double sv[4] = {0.0, -0.0, 0.0, 0.0};
    int n = 4, one = 1;
    double c[1] = {};
    // With n = 4, the marker goes into the last slot.
    gen_sdvini_(sv, c, &n, &one, &one, &one, &one, &one);
    EXPECT_EQ(sv[3], std::numeric_limits<double>::max());
    gen_sdvini_(sv, c, &n, &one, &one, &one, &one, &one);  // no longer all zero
    // The state is no longer all zero, so the second call puts no marker into the other slots.
    EXPECT_EQ(sv[2], 0.0);
    int none = 0;
    double untouched[1] = {5.0};
    // With a count of 0, nothing is written.
    gen_sdvini_(untouched, c, &none, &one, &one, &one, &one, &one);
    EXPECT_EQ(untouched[0], 5.0);
}

// A gen_damage call on arrays with sentinels beyond the counts.
struct Point {
    // eye is passed for both deformation gradients. celent 1.5 reappears in damage slot 34 on the
    // first call.
    double field[10], statev[50], eye[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, celent = 1.5, time[2] = {}, dtime = 0.1;
    double coord[3] = {1, 2, 3};
    int noel = 5, npt = 1, layer = 1, kspt = 1, kstep = 1, kinc = 1;
    Point() {
        std::fill_n(field, 10, 9.0);
        std::fill_n(statev, 50, 0.0);
    }
    // The trailing 3 is the hidden length of "PLY". table stays null unless a test passes one.
    void call(int nfield, int nstatv, const double* table = nullptr) {
        gen_damage_(field, statev, eye, eye, &celent, time, &dtime, "PLY", &nfield, &nstatv, &noel, &npt, &layer,
                    &kspt, &kstep, &kinc, coord, table, 3);
    }
};

TEST(ToplevelDamage, ShortStateDoesNothing) {
    ErrorRecord rec;
    Point p;
    // With nstatv 39 the state is too short, so no slot or field is written and no error is
    // recorded.
    p.call(7, 39);
    EXPECT_TRUE(std::all_of(p.statev, p.statev + 50, [](double v) { return v == 0.0; }));
    EXPECT_TRUE(std::all_of(p.field, p.field + 10, [](double v) { return v == 9.0; }));
    EXPECT_EQ(rec.status(), 0);
}

TEST(ToplevelDamage, FirstCallWithoutJobTablesStaysInItsArrays) {
    ErrorRecord rec;
    Point p;
    p.statev[45] = 7.0;  // beyond nstatv
    // With nstatv 45 the block is initialised, while statev[45] lies past the count and must keep
    // its 7.0.
    p.call(7, 45);
    const double* b = p.statev + 5;  // the damage block
    EXPECT_EQ(b[20], 1.0);
    EXPECT_EQ(b[21], 1.0);
    EXPECT_EQ(b[34], 1.5);
    EXPECT_EQ(b[23], -1.0);
    EXPECT_EQ(b[17], 1.0);
    EXPECT_EQ(b[26], -1.0);
    EXPECT_EQ(p.statev[45], 7.0);
    // nfield 7 zeroes fields 0 to 6 only; field[7] keeps its sentinel.
    EXPECT_TRUE(std::all_of(p.field, p.field + 7, [](double v) { return v == 0.0; }));
    EXPECT_EQ(p.field[7], 9.0);
    EXPECT_EQ(rec.status(), 0);
}

TEST(ToplevelDamage, SlotsThatAreNoIndexAreRecorded) {
    ErrorRecord rec;
    // The job, material and section globals are set up for two fatigue steps, with one ply and one
    // section, so that step 2 reaches the damage update.
    zk::jobdata::stepid.allocate(2);
    zk::jobdata::stepid.fill(zk::jobdata::step_fatigue);
    zk::materialdata::pfflags.allocate(5, 1, 1);
    zk::materialdata::psprops.allocate(10, 1, 1);
    zk::materialdata::peprops.allocate(9, 1, 1);
    zk::sectiondata::nplies = zk::sectiondata::nsec = 1;
    Point p;
    p.kstep = 2;
    // statev[20] is slot 21 in the 1-based numbering of the message, and its NaN is not a valid
    // index.
    p.statev[20] = std::nan("");
    p.statev[21] = 1.0;
    p.call(5, 40);
    EXPECT_EQ(rec.status(), -3);
    EXPECT_EQ(rec.text(), "gen_damage: ply outside the sections, slot 21 = nan");
    // The error path leaves the invalid slot as it was.
    EXPECT_TRUE(std::isnan(p.statev[20]));
    // The globals are released so that tests that follow see no job tables.
    zk::jobdata::stepid.release();
    zk::materialdata::pfflags.release();
    zk::materialdata::psprops.release();
    zk::materialdata::peprops.release();
    zk::sectiondata::nplies = zk::sectiondata::nsec = 0;
}

TEST(ToplevelDamage, EmptyBlockOfTheExplicitEntry) {
    // With nblock 0 the explicit entry has no points, so statenew and field keep 4.0.
    int nb = 0, ns = 40, nf = 5, np = 0, three = 3, one = 1;
    double x = 0.1, statenew[1] = {4.0}, field[1] = {4.0}, d[1] = {};
    int j[1] = {1};
    vusdfld_dmg_(&nb, &ns, &nf, &np, &three, &three, j, &one, &one, &one, &one, d, &x, &x, &x, "P", d, d, d, d, d,
                 d, d, d, statenew, field, &one, 1);
    EXPECT_EQ(statenew[0], 4.0);
    EXPECT_EQ(field[0], 4.0);
}

}  // namespace
