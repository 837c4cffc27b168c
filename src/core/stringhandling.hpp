// Module stringhandling: routines on fixed-length, blank-padded texts.
//
// Text rules shared by every routine here and by the readers built on them:
//   * only the character of code 32 is a blank; tab and NUL are ordinary
//     characters;
//   * case folding changes only A-Z and a-z;
//   * assigning a text to a field of n characters copies min(L, n)
//     characters and blank-pads the rest;
//   * a NUL that is the last non-blank character of a text (as a solver may
//     hand over) is dropped by the length routines clen, clen_trim, ctrim.
//
// The C++ interface works on std::string_view inputs and std::span<char>
// output fields; the extern "C" entries below forward to it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/fortran.hpp"

namespace zk::stringhandling {

inline constexpr char blank = ' ';

constexpr char to_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr char to_upper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The first min(n, s.size()) characters of s, and s from position
// min(pos, s.size()) on: substr without its exception, for noexcept code.
constexpr std::string_view head(std::string_view s, std::size_t n) noexcept {
    return {s.data(), n < s.size() ? n : s.size()};
}
constexpr std::string_view tail(std::string_view s, std::size_t pos) noexcept {
    return pos < s.size() ? std::string_view(s.data() + pos, s.size() - pos) : std::string_view();
}

// Length without trailing blanks.
constexpr std::size_t len_trim(std::string_view s) noexcept {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == blank) --n;
    return n;
}
constexpr std::string_view trim(std::string_view s) noexcept { return head(s, len_trim(s)); }
// The text without its leading blanks (adjustl, before re-padding).
constexpr std::string_view skip_leading_blanks(std::string_view s) noexcept {
    std::size_t i = 0;
    while (i < s.size() && s[i] == blank) ++i;
    return tail(s, i);
}

// Copies `value` into `field`, cut to its length and blank-padded.
void assign(std::span<char> field, std::string_view value) noexcept;

// Searches of one pattern in texts, linear in the lengths of both (no
// quadratic worst case on long repetitive texts).  An empty pattern occurs
// at every position.
class Pattern {
public:
    explicit Pattern(std::string_view pattern);
    // First start >= from, or npos.
    std::size_t find(std::string_view s, std::size_t from = 0) const noexcept;
    // Number of (possibly overlapping) occurrences.
    std::size_t count(std::string_view s) const noexcept;
    // Start of the last occurrence, or npos.
    std::size_t rfind(std::string_view s) const noexcept;
    std::size_t size() const noexcept { return p_.size(); }

private:
    std::string_view p_;
    std::vector<std::size_t> border_;  // longest proper border of p_[0..k]
};

// ---- case and comparison
// Characters 1..n of s folded (blanks where s is shorter), into `out`.
void lowercase(std::string_view s, std::span<char> out) noexcept;
void uppercase(std::string_view s, std::span<char> out) noexcept;
// trim(a) and trim(b) equal without regard to case.
bool match(std::string_view a, std::string_view b) noexcept;
// Occurrences of trim(text) in s, overlapping ones included, over the whole
// length of s; without case sensitivity s is left-adjusted and both folded.
int tally(std::string_view s, std::string_view text, bool case_sensitive = true);
// trim(b) occurs in a without regard to case.
bool occurs(std::string_view a, std::string_view b);

// ---- lengths without the trailing NUL
std::size_t clen_trim(std::string_view s) noexcept;
std::size_t clen(std::string_view s) noexcept;
// The first clen_trim(s) characters of s.
constexpr std::string_view ctrim_view(std::string_view s) noexcept {
    std::size_t n = len_trim(s);
    if (n > 0 && s[n - 1] == '\0') --n;
    return head(s, n);
}

// ---- splitting, extraction and items
// Number of values in a data record (blanks, commas or both separate them;
// empty values between commas count).
int count_items(std::string_view s0) noexcept;
// Text before and after the first `delim`; (s, "") without one.
std::pair<std::string_view, std::string_view> split(std::string_view s, char delim) noexcept;
// The text between the end of the last occurrence of `startkey` and the
// next occurrence of `stopkey`, without leading blanks; empty when the start
// key does not occur or no stop key follows it.
std::string_view extract(std::string_view s, std::string_view startkey, std::string_view stopkey);

// ---- editing
// s as a text of out.size() characters with every occurrence of trim(text)
// replaced by trim(rep) (a blank rep deletes), cut to that length.  The
// search resumes after each replacement, so the routine finishes for every
// input; a blank text replaces nothing.
void replace_text(std::string_view s, std::string_view text, std::string_view rep, std::span<char> out);
// Runs of blanks within trim(s) reduced to one blank, into `out`.
void reduce_blanks(std::string_view s, std::span<char> out) noexcept;
// Character-code translation: codes is (nc, 2) column-major; the first row
// whose first column (low byte) matches a character gives its replacement.
void translate(std::string_view s0, std::span<const int> codes, std::size_t nc,
               std::span<char> out) noexcept;
// The characters of s that belong to `set`, in order, into `out`.
void spack(std::string_view s, std::string_view set, std::span<char> out) noexcept;

// ---- conversions
struct IntRead {
    int value = 0;
    int status = 0;  // 0 read; < 0 no value; > 0 not a 4-byte integer
};
// Free-format read of one integer.
IntRead str2int(std::string_view s) noexcept;
// Decimal form of `value`, left-adjusted and blank-padded in `field`;
// returns 0, or the end-of-record status when the field is too short.
int int2str(int value, std::span<char> field) noexcept;

// A parenthesised edit list for one integer: Iw, Iw.m, I0, nX and quoted
// literal text.  Interpreted here; never handed to a printf-style routine.
class IntegerFormat {
public:
    explicit IntegerFormat(std::string_view edit_list);
    bool valid() const noexcept { return valid_; }
    // Appends the formatted value to `out`, at most `limit` characters.
    void write(int value, std::string& out, std::size_t limit) const;

private:
    struct Item {
        enum Kind { integer, literal, skip } kind = literal;
        int w = 0;
        int m = -1;  // minimum digits, -1 when absent
        std::string text;
    };
    std::vector<Item> items_;
    bool valid_ = false;
};

// Values of jrray (n, m), column by column, each formatted with `format`
// into a field of jmax characters, left-adjusted and joined after the last
// non-blank character; the result cut to the length of `out`.
void int2aformat(std::span<const int> jrray, int n, int m, std::string_view format, int jmax,
                 std::span<char> out);

}  // namespace zk::stringhandling

// The entries (extern "C") are declared from python/stringhandling.pyf in the
// generated header "zelkor_entries/stringhandling.hpp". Texts come as char*
// with their lengths appended by value; a text result is a buffer filled by the
// routine, its length first among the lengths.  The ca of copya2s_, copys2a_,
// spack_ is an array of single characters (no length of its own); csflag may be
// null (omitted): case-sensitive.
