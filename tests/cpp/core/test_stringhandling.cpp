/*
 * Tests the string entry points that take hidden length arguments after their pointer arguments,
 * and the C++ helpers in zk::stringhandling. The local wrappers pass a string_view's data and size
 * as the hidden length. ctrim presets its result with '#', so characters the routine does not
 * write stay visible. A trailing NUL that is the last non-blank character ends the text, and
 * outputs are written only up to both the requested count and the declared length.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/listhandling.hpp"
#include "core/stringhandling.hpp"
#include "zelkor_entries/stringhandling.hpp"

using namespace std::string_view_literals;

namespace {

int clen(std::string_view s) { return clen_(s.data(), s.size()); }
int clen_trim(std::string_view s) { return clen_trim_(s.data(), s.size()); }
std::string ctrim(std::string_view s, int n, std::size_t buffer) {
    std::string res(buffer, '#');
    // The order is: result, source, then the count by pointer, then the result's length and
    // finally the source's length.
    ctrim_(res.data(), s.data(), &n, res.size(), s.size());
    return res;
}

}  // namespace

TEST(StringLengths, TrailingNulIsDropped) {
    // Seven characters long. The NUL is the last non-blank character, so it and the blanks after
    // it are dropped, and clen gives 3 even though it keeps trailing blanks elsewhere.
    const auto s = "abc\0   "sv;
    EXPECT_EQ(clen(s), 3);
    EXPECT_EQ(clen_trim(s), 3);
    EXPECT_EQ(ctrim(s, 5, 5), "abc  ");
    // Without a NUL, clen keeps trailing blanks (6) while clen_trim drops them (3).
    EXPECT_EQ(clen("abc   "sv), 6);
    EXPECT_EQ(clen_trim("abc   "sv), 3);
    EXPECT_EQ(clen("     "sv), 5);
    EXPECT_EQ(clen_trim("     "sv), 0);
}

TEST(StringLengths, OnlyTheLastNulGoes) {
    // The second NUL is dropped and the first counts as text, giving 3 + 1 = 4.
    EXPECT_EQ(clen_trim("abc\0\0"sv), 4);
    EXPECT_EQ(clen("abc\0\0  "sv), 4);
    EXPECT_EQ(clen_trim("\0"sv), 0);
    EXPECT_EQ(clen("\0 "sv), 0);
    // a NUL that is not the last non-blank character is an ordinary one
    EXPECT_EQ(clen_trim("a\0b "sv), 3);
    EXPECT_EQ(clen("a\0b "sv), 4);
}

TEST(StringLengths, NulRecordHasItemsOfItsText) {
    const auto rec = "1.0, 2.0\0   "sv;
    // The blanks after the trailing NUL are not read as an empty third item.
    EXPECT_EQ(countitems_(rec.data(), rec.size()), 2);
}

TEST(StringResults, ResultBufferIsFilledAndPadded) {
    // text result of length n in a longer buffer: padded with blanks
    EXPECT_EQ(ctrim("abcdef", 2, 4), "ab  ");
    // shorter buffer: nothing written beyond it
    std::string res(6, '#');
    const int n = 5;
    // The count asks for 5 characters, but the declared result length of 3 limits the write to
    // "abc".
    lowercase_(res.data(), "ABCDEFG", &n, 3, 7);
    EXPECT_EQ(res, "abc###");
}

TEST(StringOutputs, SubroutinesWriteExactlyTheRequestedCharacters) {
    std::string a(6, '#'), b(6, '#');
    const int n = 4;
    // Hidden lengths are 6, 6, 3 and 1. Each output gets exactly n = 4 characters, its part
    // blank-padded, and the last two '#' stay untouched.
    split_(a.data(), b.data(), "k=v", "=", &n, a.size(), b.size(), 3, 1);
    EXPECT_EQ(a, "k   ##");
    EXPECT_EQ(b, "v   ##");
    // a declared length below n limits the write
    std::string out(4, '#');
    const int nout = 10;
    // The hidden lengths are text 3, pattern 1, replacement 3 and output 2. Only "aY" is written,
    // despite nout = 10 and a 4-character buffer.
    replacetext_("aXa", "X", "YYY", out.data(), &nout, 3, 1, 3, 2);
    EXPECT_EQ(out, "aY##");
}

TEST(StringConversions, Int2strReportsAShortField) {
    char ca[2] = {'#', '#'};
    int istat = 0;
    const int v = 123, unused = 0;
    // "123" needs three characters, but the field holds two. The 5-character field below takes it
    // left-justified.
    int2str_(&v, ca, &istat, &unused, sizeof ca);
    EXPECT_NE(istat, 0);
    char wide[5];
    int2str_(&v, wide, &istat, &unused, sizeof wide);
    EXPECT_EQ(istat, 0);
    EXPECT_EQ(std::string_view(wide, 5), "123  ");
}

TEST(StringConversions, Str2intLeavesIntegUnwrittenOnFailure) {
    int integ = 99, istat = 0;
    // Text that is not a number gives a positive status, and an all-blank field a negative one.
    // Neither writes integ.
    str2int_("abc", &integ, &istat, 3);
    EXPECT_GT(istat, 0);
    EXPECT_EQ(integ, 99);
    str2int_("   ", &integ, &istat, 3);
    EXPECT_LT(istat, 0);
    EXPECT_EQ(integ, 99);
}

TEST(StringInterface, TallyOmittedFlagIsCaseSensitive) {
    // With the flag omitted, only the two lower-case 'a' match. A flag of 0 also counts 'A'.
    EXPECT_EQ(tally_("aAa", "a", nullptr, 3, 1), 2);
    const int zero = 0;
    EXPECT_EQ(tally_("aAa", "a", &zero, 3, 1), 3);
}

TEST(StringInterface, PatternCountsOverlapsAndFindsLast) {
    const zk::stringhandling::Pattern p("aba");
    // Matches start at 0, 2 and 7, and the ones at 0 and 2 overlap. rfind gives 7, and find from 1
    // skips the match at 0 and gives 2.
    EXPECT_EQ(p.count("ababa xaba"), 3u);
    EXPECT_EQ(p.rfind("ababa xaba"), 7u);
    EXPECT_EQ(p.find("ababa", 1), 2u);
    // The empty pattern matches at each of the 4 positions 0 through 3 of "abc".
    EXPECT_EQ(zk::stringhandling::Pattern("").count("abc"), 4u);
}

TEST(StringInterface, ReplaceTextIntoField) {
    std::string out(8, '#');
    // "a--b--c" is 7 characters, so the 8-character field ends in a blank.
    zk::stringhandling::replace_text("a-b-c", "-", "--", out);
    EXPECT_EQ(out, "a--b--c ");
    // The full result "abababab" is cut to the 5-character field.
    zk::stringhandling::replace_text("aaaa", "a", "ab", std::span<char>(out).first(5));
    EXPECT_EQ(out.substr(0, 5), "ababa");
}

TEST(StringInterface, IntegerEditLists) {
    std::string out;
    // Blanks around items are ignored. I4.3 writes -7 as "-007": width 4 with at least 3 digits.
    // With a single value, writing stops at the second I2, so neither it nor 'never' appears.
    zk::stringhandling::IntegerFormat("( 'n=' , I 4 . 3 , ';' , I2, 'never')").write(-7, out, 100);
    EXPECT_EQ(out, "n=-007;");
    // A missing width, an overlong width and an unclosed quote each make the format invalid.
    EXPECT_FALSE(zk::stringhandling::IntegerFormat("(I)").valid());
    EXPECT_FALSE(zk::stringhandling::IntegerFormat("(I9999999)").valid());
    EXPECT_FALSE(zk::stringhandling::IntegerFormat("('open,I3)").valid());
    out.clear();
    // The third argument caps the output at 3 characters, so only blanks from the wide field are
    // appended.
    zk::stringhandling::IntegerFormat("(I99999)").write(1, out, 3);
    EXPECT_EQ(out, "   ");
}
