// Module stringhandling: case, comparison, counting, splitting, editing and
// conversions on fixed-length, blank-padded texts.
#include "core/stringhandling.hpp"
#include "core/entry.hpp"
#include "zelkor_entries/stringhandling.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

namespace zk::stringhandling {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// Clamps a count to INT_MAX so the int results of tally never wrap; a count of 3000000000 becomes
// 2147483647.
int saturate(std::size_t n) noexcept { return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

void fill(std::span<char> out, char c) noexcept { std::fill(out.begin(), out.end(), c); }

// Appends at most what keeps `out` within `limit` characters.
void append_limited(std::string& out, std::string_view s, std::size_t limit) {
    // At or past the limit nothing is appended; the check also keeps limit - out.size() from
    // wrapping below zero.
    if (out.size() >= limit) return;
    out.append(s.substr(0, limit - out.size()));
}
void append_limited(std::string& out, std::size_t count, char c, std::size_t limit) {
    // Appends count copies of c, cut so out stays within limit characters.
    if (out.size() >= limit) return;
    out.append(std::min(count, limit - out.size()), c);
}

// Writes every slot of out: the folded character of s where s reaches, a blank beyond it, and s is
// cut when longer than out; "Ab" into four slots with to_upper gives "AB  ".
template <class Fold>
void fold_into(std::string_view s, std::span<char> out, Fold fold) noexcept {
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = i < s.size() ? fold(s[i]) : blank;
}

// Blank-like for the item count of data records: blank or tab.
constexpr bool is_separator_blank(char c) noexcept { return c == blank || c == '\t'; }

}  // namespace

// Assignment of a blank-padded field: copies min(field, value) characters and blanks the rest, so
// a field of 5 given "abcdefg" holds "abcde" and given "ab" holds "ab   ".
void assign(std::span<char> field, std::string_view value) noexcept {
    const std::size_t k = std::min(field.size(), value.size());
    std::copy_n(value.data(), k, field.data());
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(k), field.end(), blank);
}

// ---------------------------------------------------------------- Pattern

Pattern::Pattern(std::string_view pattern) : p_(pattern), border_(pattern.size(), 0) {
    // border_[k] becomes the length of the longest proper prefix of the pattern that is also a
    // suffix of p_[0..k]; border_[0] stays 0. For "abab" the table is 0, 0, 1, 2.
    std::size_t b = 0;
    for (std::size_t k = 1; k < p_.size(); ++k) {
        while (b > 0 && p_[k] != p_[b]) b = border_[b - 1];
        if (p_[k] == p_[b]) ++b;
        border_[k] = b;
    }
}

// Returns the start of the first occurrence at or after from, or npos; a mismatch falls back
// through border_ so no character of s is read twice.
std::size_t Pattern::find(std::string_view s, std::size_t from) const noexcept {
    const std::size_t m = p_.size();
    if (from > s.size()) return npos;
    // An empty pattern matches at from itself, even when from equals s.size().
    if (m == 0) return from;
    std::size_t q = 0;
    for (std::size_t i = from; i < s.size(); ++i) {
        while (q > 0 && s[i] != p_[q]) q = border_[q - 1];
        if (s[i] == p_[q]) ++q;
        // q == m means the last m characters read are the pattern, so it starts at i + 1 - m.
        if (q == m) return i + 1 - m;
    }
    return npos;
}

// Counts overlapping occurrences: after a match q falls back to border_[m - 1] rather than 0, so
// "aa" occurs 3 times in "aaaa". An empty pattern counts s.size() + 1, one per position including
// the end.
std::size_t Pattern::count(std::string_view s) const noexcept {
    const std::size_t m = p_.size();
    if (m == 0) return s.size() + 1;
    std::size_t q = 0, found = 0;
    for (char c : s) {
        while (q > 0 && c != p_[q]) q = border_[q - 1];
        if (c == p_[q]) ++q;
        if (q == m) {
            ++found;
            q = border_[q - 1];
        }
    }
    return found;
}

// Scans forward and keeps the start of the latest match, overlaps included, so "aa" in "aaa" gives
// 1; an empty pattern returns s.size().
std::size_t Pattern::rfind(std::string_view s) const noexcept {
    const std::size_t m = p_.size();
    if (m == 0) return s.size();
    std::size_t q = 0, last = npos;
    for (std::size_t i = 0; i < s.size(); ++i) {
        while (q > 0 && s[i] != p_[q]) q = border_[q - 1];
        if (s[i] == p_[q]) ++q;
        if (q == m) {
            last = i + 1 - m;
            q = border_[q - 1];
        }
    }
    return last;
}

// ---------------------------------------------------------------- case and comparison

void lowercase(std::string_view s, std::span<char> out) noexcept { fold_into(s, out, to_lower); }
void uppercase(std::string_view s, std::span<char> out) noexcept { fold_into(s, out, to_upper); }

// Equal when the trimmed texts have the same length and agree character by character after
// to_lower.
bool match(std::string_view a, std::string_view b) noexcept {
    a = trim(a);
    b = trim(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (to_lower(a[i]) != to_lower(b[i])) return false;
    return true;
}

namespace {

// adjustl(s) folded to lower case, of the length of s.
std::string folded_adjustl(std::string_view s) {
    // The result keeps the length of s: the text after the leading blanks is lowered into the
    // front, so the leading blanks move to the end; "  Ab" gives "ab  ".
    std::string out(s.size(), blank);
    std::string_view body = skip_leading_blanks(s);
    std::transform(body.begin(), body.end(), out.begin(), to_lower);
    return out;
}

std::string folded(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), to_lower);
    return out;
}

}  // namespace

// A trimmed text longer than s cannot occur, so 0 is returned without a search; an all-blank text
// counts s.size() + 1 through Pattern::count.
int tally(std::string_view s, std::string_view text, bool case_sensitive) {
    const std::string_view t = trim(text);
    if (t.size() > s.size()) return 0;
    if (case_sensitive) return saturate(Pattern(t).count(s));
    // Case-insensitive: both sides lowered, and s left-adjusted first.
    const std::string ls = folded_adjustl(s);
    const std::string lt = folded(t);
    return saturate(Pattern(lt).count(ls));
}

// Case-insensitive containment of the trimmed b in the left-adjusted a; an all-blank b is always
// found, since find matches an empty pattern at 0.
bool occurs(std::string_view a, std::string_view b) {
    const std::string_view t = trim(b);
    if (t.size() > a.size()) return false;
    const std::string la = folded_adjustl(a);
    const std::string lt = folded(t);
    return Pattern(lt).find(la) != npos;
}

// ---------------------------------------------------------------- lengths

std::size_t clen_trim(std::string_view s) noexcept { return ctrim_view(s).size(); }

// With n = len_trim(s), a NUL as the last non-blank character ends the text just before it;
// otherwise the whole length counts, trailing blanks included. "ab" followed by NUL and three
// blanks gives 2, "ab  " gives 4.
std::size_t clen(std::string_view s) noexcept {
    const std::size_t n = len_trim(s);
    return (n > 0 && s[n - 1] == '\0') ? n - 1 : s.size();
}

// ---------------------------------------------------------------- items, split, extract

int count_items(std::string_view s0) noexcept {
    const std::string_view s = head(s0, clen(s0));
    // Trailing blanks and tabs after the clen part are ignored before counting.
    std::size_t c = s.size();
    while (c > 0 && is_separator_blank(s[c - 1])) --c;
    // Zero or one character gives that many items; a lone comma counts as one.
    if (c <= 1) return static_cast<int>(c);
    std::size_t items = 1;
    // An item ends where a character that is neither a separator nor a comma is followed by a
    // blank or tab, or where any character is followed by a comma. "1 2,3" gains one at '1' and
    // one at '2', so it holds 3 items.
    for (std::size_t p = 0; p + 1 < c; ++p) {
        const char here = s[p], next = s[p + 1];
        if ((!is_separator_blank(here) && here != ',' && is_separator_blank(next)) || next == ',') ++items;
    }
    return saturate(items);
}

// Splits at the first delim, which belongs to neither part; without one, all of s is the first
// part and the second is empty.
std::pair<std::string_view, std::string_view> split(std::string_view s, char delim) noexcept {
    const std::size_t k = s.find(delim);
    if (k == npos) return {s, std::string_view()};
    return {head(s, k), tail(s, k + 1)};
}

std::string_view extract(std::string_view s, std::string_view startkey, std::string_view stopkey) {
    // An empty start key gives an empty result.
    if (startkey.empty()) return {};
    // The last occurrence of the start key is used.
    const std::size_t k1 = Pattern(startkey).rfind(s);
    if (k1 == npos) return {};
    // The rest starts after the trimmed key; blanks left there are dropped below.
    const std::string_view rest = s.substr(k1 + len_trim(startkey));
    // The first stop key after that ends the result; none found gives an empty result, and so does
    // an empty stop key, which matches at 0.
    const std::size_t k2 = Pattern(stopkey).find(rest);
    if (k2 == npos) return {};
    return skip_leading_blanks(rest.substr(0, k2));
}

// ---------------------------------------------------------------- editing

void replace_text(std::string_view s, std::string_view text, std::string_view rep, std::span<char> out) {
    const std::size_t nout = out.size();
    // Characters of s beyond nout could never reach out.
    s = s.substr(0, std::min(s.size(), nout));  // beyond s the text is blank
    const std::string_view t = trim(text), r = trim(rep);
    std::size_t o = 0;  // characters of the result written so far
    // Copies a piece cut to the room left, so o never exceeds nout.
    auto put = [&](std::string_view piece) {
        const std::size_t k = std::min(piece.size(), nout - o);
        std::copy_n(piece.data(), k, out.data() + o);
        o += k;
    };
    // The working text is always out[0..o) followed by s[p..], cut to nout.
    // The search goes on in what follows the last replacement, within the
    // part of it still inside the nout characters.  An occurrence ends with
    // a non-blank character, so it lies within s.
    std::size_t p = 0;
    // An all-blank search text replaces nothing: s is copied as is.
    if (!t.empty()) {
        const Pattern pattern(t);
        while (p < s.size() && o < nout) {
            // The window is the part of s[p..] that still lands inside the nout output characters,
            // since it follows the o characters written. Example: s "a-b-c", t "-", r "xx", nout
            // 5: first "a" and "xx" (o 3, p 2), then window "b-" gives "b" and a cut "x", o 5, so
            // out is "axxbx".
            const std::size_t visible = nout - std::max(o, p);
            const std::string_view window = s.substr(p, std::min(visible, s.size() - p));
            const std::size_t q = pattern.find(window);
            if (q == npos) break;
            put(window.substr(0, q));
            put(r);
            // The search resumes after the matched text, so a replacement is never searched again.
            p += q + t.size();
        }
    }
    // Whatever is left of s follows, cut to the room, then blanks.
    put(s.substr(p));
    fill(out.subspan(o), blank);
}

// Collapses each run of blanks within len_trim(s) to one blank; trailing blanks are dropped and a
// leading run also becomes one blank.
void reduce_blanks(std::string_view s, std::span<char> out) noexcept {
    const std::size_t lt = len_trim(s);
    std::size_t q = 0;
    if (lt > 0) {
        for (std::size_t p = 0; p + 1 < lt; ++p) {
            // s[p] is always written at q, but q advances only when it is not a blank followed by
            // a blank, so each blank of a run overwrites the last; "a   b" gives "a b".
            if (q < out.size()) out[q] = s[p];
            if (!(s[p] == blank && s[p + 1] == blank)) ++q;
        }
        // The last non-blank character, which the loop above stops short of.
        if (q < out.size()) out[q] = s[lt - 1];
        ++q;
    }
    if (q < out.size()) fill(out.subspan(q), blank);
}

// codes holds nc source codes followed by nc target codes; characters not listed keep their code.
void translate(std::string_view s0, std::span<const int> codes, std::size_t nc, std::span<char> out) noexcept {
    std::array<unsigned char, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c) table[c] = static_cast<unsigned char>(c);
    // nc is cut to half the codes given, so codes[k + nc] stays in range.
    nc = std::min(nc, codes.size() / 2);
    // Both codes are taken modulo 256 by the mask.
    for (std::size_t k = nc; k-- > 0;)  // backwards: the first matching row wins
        table[static_cast<unsigned>(codes[k]) & 0xFFu] = static_cast<unsigned char>(static_cast<unsigned>(codes[k + nc]) & 0xFFu);
    for (std::size_t j = 0; j < out.size(); ++j) {
        // Positions beyond s0 read as a blank, so a mapping of the blank applies to the padding
        // too.
        const char x = j < s0.size() ? s0[j] : blank;
        out[j] = static_cast<char>(table[static_cast<unsigned char>(x)]);
    }
}

// Keeps, in order, only characters of s that are in set, stopping when out is full; "a1b2" with
// the digits as set gives "12  ".
void spack(std::string_view s, std::string_view set, std::span<char> out) noexcept {
    std::array<bool, 256> keep{};
    for (char c : set) keep[static_cast<unsigned char>(c)] = true;
    std::size_t q = 0;
    for (std::size_t i = 0; i < s.size() && q < out.size(); ++i)
        if (keep[static_cast<unsigned char>(s[i])]) out[q++] = s[i];
    fill(out.subspan(q), blank);
}

// ---------------------------------------------------------------- conversions

namespace {
// Statuses of the free-format read and the internal write.
constexpr int status_end = -1;        // no value in the text
// Returned by int2str when the digits do not fit the field.
constexpr int status_eor = -2;        // field too short for the value
// Returned by str2int for a text that is not an integer, and for an integer above INT_MAX or below
// INT_MIN.
constexpr int status_bad_value = 5010;
constexpr int status_overflow = 5011;
}  // namespace

// Free-format read of one integer: optional leading blanks and sign, digits, then the end, a
// blank, ',' or '/'.
IntRead str2int(std::string_view s) noexcept {
    std::size_t i = 0;
    while (i < s.size() && s[i] == blank) ++i;
    // An empty or all-blank text, or one starting with ',' or '/', gives value 0 and status_end.
    if (i == s.size() || s[i] == ',' || s[i] == '/') return {0, status_end};
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') {
        negative = s[i] == '-';
        ++i;
    }
    const std::size_t first_digit = i;
    long long v = 0;
    bool overflow = false;
    // Accumulation stops once v passes 2147483648, the magnitude of INT_MIN, so "-2147483648"
    // still reads; later digits are consumed but not added, keeping v within long long.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (!overflow) {
            v = v * 10 + (s[i] - '0');
            overflow = v > 2147483648LL;
        }
    }
    // A sign without digits is a bad value.
    if (i == first_digit) return {0, status_bad_value};
    // "12a" is a bad value: only a blank, ',' or '/' may follow the digits.
    if (i < s.size() && s[i] != blank && s[i] != ',' && s[i] != '/') return {0, status_bad_value};
    if (negative) v = -v;
    // "2147483648" gives status_overflow through the range test, "2147483649" through the flag.
    if (overflow || v > INT_MAX || v < INT_MIN) return {0, status_overflow};
    return {static_cast<int>(v), 0};
}

// Writes the value left-justified and blank-padded; a field too short for it is blanked and
// status_eor returned, so -123 in three characters gives "   ".
int int2str(int value, std::span<char> field) noexcept {
    char buf[16];
    const auto len = static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, value).ptr - buf);
    if (len > field.size()) {
        fill(field, blank);
        return status_eor;
    }
    assign(field, std::string_view(buf, len));
    return 0;
}

// ---------------------------------------------------------------- integer edit lists

namespace {

// Upper bound of each number of an edit list; read_number fails above it.
constexpr int max_field_width = 1000000;

// Reads an unsigned decimal number (blanks between digits ignored, as in
// format texts); false when there is none or it is too large.
bool read_number(std::string_view f, std::size_t& i, int& value) {
    // Blanks are skipped even between digits, so "1 2" reads 12; i stops at the first other
    // character.
    bool any = false;
    long long v = 0;
    for (; i < f.size(); ++i) {
        if (f[i] == blank) continue;
        if (f[i] < '0' || f[i] > '9') break;
        v = v * 10 + (f[i] - '0');
        if (v > max_field_width) return false;
        any = true;
    }
    value = static_cast<int>(v);
    return any;
}

void skip_blanks(std::string_view f, std::size_t& i) {
    while (i < f.size() && f[i] == blank) ++i;
}

}  // namespace

// Parses "(...)" with items separated by optional commas: a quoted literal, nX (n blanks, one
// without n), Iw or Iw.m. Any other item, an unclosed quote or a missing parenthesis returns
// early, before valid_ is set.
IntegerFormat::IntegerFormat(std::string_view edit_list) {
    std::string_view f = skip_leading_blanks(trim(edit_list));
    if (f.size() < 2 || f.front() != '(' || f.back() != ')') return;
    f = f.substr(1, f.size() - 2);
    bool has_integer = false;
    std::size_t i = 0;
    while (true) {
        skip_blanks(f, i);
        if (i == f.size()) break;
        const char c = f[i];
        Item item;
        item.kind = Item::literal;
        if (c == '\'' || c == '"') {
            ++i;
            bool closed = false;
            while (i < f.size()) {
                if (f[i] == c) {
                    // A doubled quote inside a literal stands for one quote character.
                    if (i + 1 < f.size() && f[i + 1] == c) {
                        item.text.push_back(c);
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                item.text.push_back(f[i++]);
            }
            if (!closed) return;
        } else {
            int count = 1;
            // A leading number is read as the count; only an X item uses it, as its width.
            if (c >= '0' && c <= '9' && !read_number(f, i, count)) return;
            skip_blanks(f, i);
            if (i == f.size()) return;
            const char d = to_upper(f[i++]);
            if (d == 'X') {
                item.kind = Item::skip;
                item.w = count;
            } else if (d == 'I') {
                item.kind = Item::integer;
                if (!read_number(f, i, item.w)) return;
                skip_blanks(f, i);
                if (i < f.size() && f[i] == '.') {
                    ++i;
                    if (!read_number(f, i, item.m)) return;
                }
                has_integer = true;
            } else {
                return;
            }
        }
        items_.push_back(std::move(item));
        skip_blanks(f, i);
        if (i < f.size() && f[i] == ',') ++i;
    }
    valid_ = has_integer;
}

void IntegerFormat::write(int value, std::string& out, std::size_t limit) const {
    bool written = false;
    for (const Item& item : items_) {
        // Stops once the limit is reached, so nothing past limit is built.
        if (out.size() >= limit) return;
        switch (item.kind) {
            case Item::literal:
                append_limited(out, item.text, limit);
                break;
            case Item::skip:
                append_limited(out, static_cast<std::size_t>(item.w), blank, limit);
                break;
            case Item::integer: {
                if (written) return;  // the one value is used up: output ends here
                written = true;
                char digits[16];
                // The magnitude is taken in unsigned arithmetic so INT_MIN negates without
                // overflow.
                const unsigned long long mag =
                    value < 0 ? 0ULL - static_cast<unsigned long long>(static_cast<long long>(value))
                              : static_cast<unsigned long long>(value);
                std::size_t nd = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, mag).ptr - digits);
                if (item.m == 0 && value == 0) nd = 0;  // Iw.0 writes no digit for zero
                // Leading zeros bring the digits up to m; I5.3 with -7 gives body "-007" and one
                // blank before it.
                const std::size_t zeros =
                    item.m > 0 && static_cast<std::size_t>(item.m) > nd ? static_cast<std::size_t>(item.m) - nd : 0;
                const std::size_t body = (value < 0 ? 1 : 0) + zeros + nd;
                const auto w = static_cast<std::size_t>(item.w);
                // A body wider than a nonzero w is replaced by w asterisks (12345 in I3 gives
                // "***"); w 0 writes the body with no width limit.
                if (w > 0 && body > w) {
                    append_limited(out, w, '*', limit);
                    break;
                }
                if (w > body) append_limited(out, w - body, blank, limit);
                if (value < 0) append_limited(out, "-", limit);
                append_limited(out, zeros, '0', limit);
                append_limited(out, std::string_view(digits, nd), limit);
                break;
            }
        }
    }
}

// Formats up to n * m values one by one and joins them with every field's leading and trailing
// blanks stripped; with "(I5)" the values 1 and 23 give "123".
void int2aformat(std::span<const int> jrray, int n, int m, std::string_view format, int jmax, std::span<char> out) {
    // Blanking first leaves out all blank on every early return.
    fill(out, blank);
    if (n <= 0 || m <= 0 || jmax <= 0) return;
    const IntegerFormat fmt(format);
    if (!fmt.valid()) return;
    const auto total = static_cast<std::size_t>(n) * static_cast<std::size_t>(m);
    std::string field;
    std::size_t pos = 0;  // len_trim of the joined text
    for (std::size_t k = 0; k < total && k < jrray.size() && pos < out.size(); ++k) {
        field.clear();
        // Each value is formatted on its own, limited to jmax characters.
        fmt.write(jrray[k], field, static_cast<std::size_t>(jmax));
        const std::string_view t = trim(skip_leading_blanks(field));
        // The joined text is cut at the length of out.
        const std::size_t len = std::min(t.size(), out.size() - pos);
        std::copy_n(t.data(), len, out.data() + pos);
        pos += len;
    }
}

}  // namespace zk::stringhandling

// ---------------------------------------------------------------- extern "C" entries

namespace {

namespace tx = zk::stringhandling;

// A null length pointer counts as 0.
std::size_t count_of(const int* n) noexcept { return n != nullptr ? static_cast<std::size_t>(zk::extent(*n)) : 0u; }

// The first min(n, len) characters of an output text of length len.
std::span<char> field(char* p, std::size_t len, const int* n) noexcept {
    // A null buffer gives an empty field; otherwise its length is min(len, *n).
    if (p == nullptr) return {};
    return {p, std::min(len, count_of(n))};
}

// A text result of length n placed in a result buffer of length len.
void put_result(char* res, std::size_t len, const int* n, std::string_view value) noexcept {
    // The value is cut to n characters, then assigned into the whole buffer of length len, blanks
    // after it.
    tx::assign(zk::text(res, len), tx::head(value, count_of(n)));
}

}  // namespace

extern "C" {

void inistringwithcharacter_(char* res, const char* ch, const int* n, std::size_t res_len,
                             std::size_t ch_len) noexcept {
    zk::guarded_entry([&] {
        // The fill character is the first of ch, or a blank when ch is null or empty.
        const char c = ch_len > 0 && ch != nullptr ? ch[0] : tx::blank;
        const std::span<char> out = zk::text(res, res_len);
        const std::size_t k = std::min(out.size(), count_of(n));
        std::fill_n(out.data(), k, c);
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(k), out.end(), tx::blank);
    });
}

// On any nonzero status integ keeps its value; istat is always written.
void str2int_(const char* ca, int* integ, int* istat, std::size_t ca_len) noexcept {
    zk::guarded_entry([&] {
        const tx::IntRead r = tx::str2int(zk::text(ca, ca_len));
        if (r.status == 0) *integ = r.value;
        *istat = r.status;
    });
}

void str2ascii_(int* ia, const char* ca, const int* n, std::size_t ca_len) noexcept {
    zk::guarded_entry([&] {
        // Entries beyond the text are not written.
        const std::string_view s = zk::text(ca, ca_len);
        const std::size_t k = std::min(count_of(n), s.size());
        // Codes come out as 0..255 through unsigned char.
        for (std::size_t i = 0; i < k; ++i) ia[i] = static_cast<unsigned char>(s[i]);
    });
}

void copya2s_(const char* ca, char* s, const int* n, std::size_t s_len) noexcept {
    zk::guarded_entry([&] {
        const std::span<char> out = field(s, s_len, n);
        // Copies min(s_len, n) characters of ca unchanged, with no blank padding.
        if (!out.empty()) std::copy_n(ca, out.size(), out.data());
    });
}

void copys2a_(const char* s, char* ca, const int* n, std::size_t s_len) noexcept {
    zk::guarded_entry([&] {
        // ca is taken as a text of n characters and gets s truncated or blank-padded.
        if (ca != nullptr) tx::assign({ca, count_of(n)}, zk::text(s, s_len));
    });
}

void spack_(const char* s, const char* ex, char* sout, const int* ns, const int* nx, std::size_t s_len,
            std::size_t ex_len, std::size_t sout_len) noexcept {
    zk::guarded_entry([&] {
        // The set is the first nx characters of ex.
        const std::string_view set = zk::text(ex, ex_len).substr(0, count_of(nx));
        tx::spack(zk::text(s, s_len), set, field(sout, sout_len, ns));
    });
}

int clen_(const char* s, std::size_t s_len) noexcept {
    return zk::guarded_value<int>(int{}, [&]() -> int {
        const std::size_t n = tx::clen(zk::text(s, s_len));
        // Lengths past INT_MAX come back as INT_MAX.
        return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
    });
}

int clen_trim_(const char* s, std::size_t s_len) noexcept {
    return zk::guarded_value<int>(int{}, [&]() -> int {
        const std::size_t n = tx::clen_trim(zk::text(s, s_len));
        return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n);
    });
}

void ctrim_(char* res, const char* s, const int* n, std::size_t res_len, std::size_t s_len) noexcept {
    zk::guarded_entry([&] {
        put_result(res, res_len, n, tx::ctrim_view(zk::text(s, s_len)));
    });
}

int tally_(const char* s, const char* text, const int* csflag, std::size_t s_len, std::size_t text_len) noexcept {
    return zk::guarded_value<int>(int{}, [&]() -> int {
        // Case-sensitive when csflag is null or 1, case-insensitive for any other value.
        return tx::tally(zk::text(s, s_len), zk::text(text, text_len), csflag == nullptr || *csflag == 1);
    });
}

void int2aformat_(char* j2s, const int* jrray, const char* aw, const int* jmax, const int* sout,
                  const int* n, const int* m, std::size_t j2s_len, std::size_t aw_len) noexcept {
    zk::guarded_entry([&] {
        const std::span<char> out = field(j2s, j2s_len, sout);
        const std::size_t rows = count_of(n), cols = count_of(m);
        // n and m are read directly; jrray is viewed as rows * cols values.
        tx::int2aformat({jrray, rows * cols}, *n, *m, zk::text(aw, aw_len), *jmax, out);
    });
}

void reduceblanks_(const char* s, char* sout, const int* nout, std::size_t s_len, std::size_t sout_len) noexcept {
    zk::guarded_entry([&] {
        tx::reduce_blanks(zk::text(s, s_len), field(sout, sout_len, nout));
    });
}

void replacetext_(const char* s, const char* text, const char* rep, char* sout, const int* nout,
                  std::size_t s_len, std::size_t text_len, std::size_t rep_len, std::size_t sout_len) noexcept {
    zk::guarded_entry([&] {
        const std::span<char> out = field(sout, sout_len, nout);
        tx::replace_text(zk::text(s, s_len), zk::text(text, text_len), zk::text(rep, rep_len), out);
    });
}

void translate_(const char* s0, char* sout, zk::Fixed<const int, zk::adjustable, 2> codes, const int* n, const int* nc,
                std::size_t s0_len, std::size_t sout_len) noexcept {
    zk::guarded_entry([&] {
        const std::size_t rows = count_of(nc);
        // codes is the (nc, 2) table of source and target codes; a null table gives an empty span,
        // so no character changes.
        tx::translate(zk::text(s0, s0_len), {codes.data(), codes != nullptr ? 2 * rows : 0u}, rows,
                      field(sout, sout_len, n));
    });
}

void uppercase_(char* res, const char* s, const int* n, std::size_t res_len, std::size_t s_len) noexcept {
    zk::guarded_entry([&] {
        const std::span<char> out = zk::text(res, res_len);
        const std::size_t k = std::min(out.size(), count_of(n));
        // The first min(len, n) characters come from s folded, blanks past s; the rest of res is
        // blanked.
        tx::uppercase(zk::text(s, s_len), out.first(k));
        tx::assign(out.subspan(k), {});
    });
}

void lowercase_(char* res, const char* s, const int* n, std::size_t res_len, std::size_t s_len) noexcept {
    zk::guarded_entry([&] {
        const std::span<char> out = zk::text(res, res_len);
        const std::size_t k = std::min(out.size(), count_of(n));
        tx::lowercase(zk::text(s, s_len), out.first(k));
        tx::assign(out.subspan(k), {});
    });
}

void extract_(char* res, const char* s, const char* startkey, const char* stopkey, const int* n,
              std::size_t res_len, std::size_t s_len, std::size_t startkey_len, std::size_t stopkey_len) noexcept {
    zk::guarded_entry([&] {
        // The extracted text is cut to n characters and blank-padded to the length of res.
        put_result(res, res_len, n, tx::extract(zk::text(s, s_len), zk::text(startkey, startkey_len), zk::text(stopkey, stopkey_len)));
    });
}

void split_(char* a, char* b, const char* s, const char* sdelim, const int* n, std::size_t a_len,
            std::size_t b_len, std::size_t s_len, std::size_t sdelim_len) noexcept {
    zk::guarded_entry([&] {
        // The delimiter is the first character of sdelim, or a blank when none is given.
        const char delim = sdelim != nullptr && sdelim_len > 0 ? sdelim[0] : tx::blank;
        const auto [before, after] = tx::split(zk::text(s, s_len), delim);
        // Both parts are assigned into fields of min(own length, n) characters.
        tx::assign(field(a, a_len, n), before);
        tx::assign(field(b, b_len, n), after);
    });
}

}  // extern "C"
