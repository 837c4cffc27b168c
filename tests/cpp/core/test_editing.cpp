/*
 * Checks the field editors zk::edit_f, edit_i and edit_a, and zk::EditedRecord, which chains them
 * into one fixed-size record. Each helper hands the editor a string of exactly w '?' characters,
 * so any column the editor fails to write would show up in the result. Fixed point is held to
 * printf's %25.8f. The limit tests cover values too wide for the field (all asterisks), NaN and
 * infinity spelled out and right-justified, and a record that cuts its last field at the buffer's
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "core/editing.hpp"

namespace {

std::string f(double v, int w, int d) {
    std::string s(static_cast<std::size_t>(w), '?');
    zk::edit_f(s, v, d);
    return s;
}
std::string i(long long v, int w) {
    std::string s(static_cast<std::size_t>(w), '?');
    zk::edit_i(s, v);
    return s;
}
std::string a(std::string_view t, int w) {
    std::string s(static_cast<std::size_t>(w), '?');
    zk::edit_a(s, t);
    return s;
}

TEST(Editing, FixedPointAgainstPrintf) {
    // F25.8 is printf's %25.8f wherever that fits
    const double values[] = {0.5, -1.25, 100.0, 0.123456785, -0.0, 5e-9, -5e-9, 1e16 - 2, 2.5e-9, 1.0 / 3.0,
                             -123456.987654321, 7e-300};
    for (double v : values) {
        char want[64];
        std::snprintf(want, sizeof want, "%25.8f", v);
        EXPECT_EQ(f(v, 25, 8), want) << v;
    }
}

TEST(Editing, FixedPointLimits) {
    EXPECT_EQ(f(1e17, 25, 8), std::string(25, '*'));  // 27 characters
    // "-10000000000000000.00000000" is 1 + 17 + 1 + 8 = 27 characters, two more than the field
    // holds.
    EXPECT_EQ(f(-1e16, 25, 8), std::string(25, '*'));
    EXPECT_EQ(f(std::numeric_limits<double>::max(), 25, 8), std::string(25, '*'));
    EXPECT_EQ(f(0.5, 9, 8), ".50000000");      // the optional zero goes first
    EXPECT_EQ(f(-0.5, 10, 8), "-.50000000");
    // Dropping the optional zero, "-.50000000" still needs 10 columns, so a width of 9 gives
    // asterisks.
    EXPECT_EQ(f(-0.5, 9, 8), "*********");
    EXPECT_EQ(f(3.0, 4, 0), "  3.");             // d = 0 keeps the point
    EXPECT_EQ(f(0.4, 2, 0), "0.");
    EXPECT_EQ(f(2.5, 5, -1), "   2.");           // a negative d counts as 0
    EXPECT_EQ(f(NAN, 25, 8), std::string(22, ' ') + "NaN");
    EXPECT_EQ(f(INFINITY, 9, 2), " Infinity");
    EXPECT_EQ(f(-INFINITY, 9, 2), "-Infinity");
    // "-Infinity" is 9 characters, so a width of 8 overflows.
    EXPECT_EQ(f(-INFINITY, 8, 2), "********");
    // A field of width 0 is valid and writes nothing.
    EXPECT_EQ(f(1.0, 0, 2), "");
}

TEST(Editing, IntegersAndTexts) {
    EXPECT_EQ(i(12, 8), "      12");
    EXPECT_EQ(i(-1234567, 8), "-1234567");
    EXPECT_EQ(i(99999999, 8), "99999999");
    // Nine digits do not fit in 8 columns, and neither does the sign with eight digits on the next
    // line.
    EXPECT_EQ(i(123456789, 8), "********");
    EXPECT_EQ(i(-12345678, 8), "********");
    // The sign and 19 digits of the most negative value fill the 20 columns exactly.
    EXPECT_EQ(i(std::numeric_limits<long long>::min(), 20), "-9223372036854775808");
    EXPECT_EQ(a("NOEL", 8), "    NOEL");
    EXPECT_EQ(a("x", 25), std::string(24, ' ') + "x");
    EXPECT_EQ(a("ABCDEF", 3), "ABC");  // a longer text: its first w characters
    EXPECT_EQ(a("", 2), "  ");
}

TEST(Editing, RecordCutAtItsBuffer) {
    zk::EditedRecord<20> r;
    r.i(12, 8).a("NPT", 8).f(1.5, 25, 8);  // the value gets the 4 columns left
    EXPECT_EQ(r.text(), "      12     NPT****");
    // Once the 20 columns are used up, a further field is dropped and the text does not grow.
    r.i(1, 8);  // nothing left
    EXPECT_EQ(r.text().size(), 20u);
}

}  // namespace
