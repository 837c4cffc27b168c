// Record primitives of module iohandling: counting, keyword search, steps
// back, material-name tags and the open sequence of the card readers.
#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/stringhandling.hpp"
#include "solver/cards/iohandling.hpp"
#include "zelkor_entries/iohandling.hpp"

namespace zk::iohandling {

namespace tx = zk::stringhandling;
using errorhandling::report_error;

namespace {

// Reported when the joined card path would not fit in path_width; open_card then goes on to the
// deck path.
constexpr std::string_view card_path_note = "Error: Card file path longer than 256 characters; the input deck is read.";

// Record counts are never negative, so only the top is clamped: a file with more records than an
// int can hold reports INT_MAX instead of wrapping.
int saturate(long long n) noexcept { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

}  // namespace

// Counts records from where the unit stands to its end, so a unit already part-way through gives
// only the rest. Afterwards the unit is left at the end unless rwd is set. An unconnected unit is
// reported and gives 0.
int get_file_length(int fileid, bool rwd) noexcept {
    if (!connected(fileid)) {
        report_read_error("GetFileLength");
        return 0;
    }
    long long count = 0;
    std::string_view record;
    while (read_record(fileid, record) == Read::record) ++count;
    if (rwd) rewind(fileid);
    return saturate(count);
}

// Steps back at most nrwd records and stops early at the first record. For example, nrwd = 3 from
// the second record makes one backspace and then stops.
void rewind_file(int fileid, int nrwd) noexcept {
    for (int k = 0; k < nrwd; ++k) {
        const Position p = position(fileid);
        if (p.offset == 0 && !p.after_end) return;  // at the start (or not connected)
        backspace(fileid);
    }
}

// Case-insensitive comparison of the first lkey characters, after leading blanks, with the record
// cut to data_width. The shorter text counts as blank-padded, so "*node" matches "*NODE   " with
// lkey = 8. An lkey of zero or less matches every record.
bool keyword_prefix_equal(std::string_view record, std::string_view keyword, int lkey) noexcept {
    if (lkey <= 0) return true;
    const std::string_view r = tx::skip_leading_blanks(field(record, data_width));
    // beyond both texts both sides are blank
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(lkey), std::max(r.size(), keyword.size()));
    for (std::size_t i = 0; i < n; ++i) {
        const char a = i < r.size() ? tx::to_lower(r[i]) : tx::blank;
        const char b = i < keyword.size() ? tx::to_lower(keyword[i]) : tx::blank;
        if (a != b) return false;
    }
    return true;
}

// Reads to the end of the file, so the unit is left there unless rwd rewinds it.
int get_number_of_keywords(int fileid, std::string_view keyword, int lkey, bool rwd) noexcept {
    if (!connected(fileid)) {
        report_read_error("GetNumberOfKeywords");
        return 0;
    }
    long long count = 0;
    std::string_view record;
    while (read_record(fileid, record) == Read::record)
        if (keyword_prefix_equal(record, keyword, lkey)) ++count;
    if (rwd) rewind(fileid);
    return saturate(count);
}

// With dirflag = -1 the scan runs backward: each step backspaces twice, because the read that
// follows moves one record forward again. The scan makes at most ulimit reads and succeeds only on
// a hit found before the end of the file, after fewer than ulimit reads. For example, ulimit = 1
// with a hit on the first read gives false.
bool get2nextkey(int fileid, int dirflag, std::string_view keyword, int lkey, int ulimit, bool returnkey) noexcept {
    if (ulimit <= 0) return false;
    if (!connected(fileid)) {
        report_read_error("Get2NextKey");
        return false;
    }
    const bool backward = dirflag == -1;
    bool end_met = false, hit = false;
    int reads = 0;
    std::string_view record;
    while (reads < ulimit) {
        if (backward) {
            backspace(fileid);
            backspace(fileid);
        }
        const Position p = position(fileid);
        // The backward scan has reached the start of the file, so this read is of the first
        // record.
        const bool first_record = backward && p.offset == 0 && !p.after_end;
        ++reads;
        if (read_record(fileid, record) != Read::record) {
            end_met = true;
            break;
        }
        if (keyword_prefix_equal(record, keyword, lkey)) {
            hit = true;
            break;
        }
        if (first_record) {
            // pinned at the start: every remaining step reads this record
            // again and misses again, so the scan ends at its limit
            reads = ulimit;
            break;
        }
    }
    // Also done after a miss or at the end, so the next read repeats the last record that was
    // read.
    if (returnkey) backspace(fileid);
    return !end_met && hit && reads < ulimit;
}

// Only the letters d, i, l, m and s, in either case, are accepted. The lowered text is searched
// for the tag "_<letter>@", and what extract gives up to the next "@" must parse as an integer;
// otherwise notfound is returned.
int get_xid_from_string(std::string_view s, char xind, int notfound) {
    const char letter = tx::to_lower(xind);
    if (std::string_view("dilms").find(letter) == std::string_view::npos) return notfound;
    const char key[3] = {'_', letter, '@'};
    const auto find = [&](std::string_view lower) {
        const tx::IntRead r = tx::str2int(tx::extract(lower, std::string_view(key, 3), "@"));
        return r.status == 0 ? r.value : notfound;
    };
    // material and section names (80 characters) are lowered on the stack:
    // material points read their tags on every call
    std::array<char, 256> small;
    // Texts of up to 256 characters are lowered in the stack buffer; longer ones in a heap string.
    if (s.size() <= small.size()) {
        std::transform(s.begin(), s.end(), small.begin(), tx::to_lower);
        return find(std::string_view(small.data(), s.size()));
    }
    std::string lower(s.size(), tx::blank);
    std::transform(s.begin(), s.end(), lower.begin(), tx::to_lower);
    return find(lower);
}

// Takes a free unit and tries <workspace>/<card>.zlk first, then filepath on the same unit. It
// returns an empty Unit when no unit is free or both connects fail.
Unit open_card(std::string_view workspace, std::string_view card, std::string_view filepath) {
    const int unit = get_free_unit_number(first_unit, last_unit);
    if (unit < 0) return {};
    const std::string_view dir = tx::ctrim_view(workspace);
    // The extra 1 is for the "/" and the 4 is for ".zlk".
    if (dir.size() + 1 + card.size() + 4 > path_width) {
        report_error(-3, card_path_note);
    } else {
        std::string name;
        name.reserve(path_width);
        name.append(dir).append("/").append(card).append(".zlk");
        if (connect(unit, name)) return adopt(unit);
    }
    if (connect(unit, tx::ctrim_view(filepath))) return adopt(unit);
    return {};
}

// The record is cut to keyword_width and split at the comma; the options lose their leading
// blanks.
KeywordRecord split_keyword_record(std::string_view record) noexcept {
    const auto [keyword, options] = tx::split(field(record, keyword_width), ',');
    return {keyword, tx::skip_leading_blanks(options)};
}

// Gives nullopt when options is no longer than skip or its tail after skip characters is not an
// integer.
std::optional<int> option_integer(std::string_view options, std::size_t skip) noexcept {
    if (options.size() <= skip) return std::nullopt;
    const tx::IntRead r = tx::str2int(tx::tail(options, skip));
    if (r.status != 0) return std::nullopt;
    return r.value;
}

void report_read_error(std::string_view routine) noexcept {
    const errorhandling::ErrorText first("Error: Error in %.*s", static_cast<int>(routine.size()), routine.data());
    report_error(-2, errorhandling::join_message(first, "Read operation exited with an error."));
}


}  // namespace zk::iohandling

namespace io = zk::iohandling;

extern "C" {

int getfilelength_(const int* fileid, const zk::lgl* rwd) noexcept {
    // A null rwd pointer counts as a request to rewind.
    return zk::guarded_value(0, [&] { return io::get_file_length(*fileid, rwd == nullptr || *rwd != 0); });
}

int getnumberofkeywords_(const int* fileid, const char* keyword, const int* lkey, const zk::lgl* rwd,
                         std::size_t keyword_len) noexcept {
    return zk::guarded_value(0, [&] {
        return io::get_number_of_keywords(*fileid, {keyword, keyword_len}, *lkey, rwd == nullptr || *rwd != 0);
    });
}

int getxidfromstring_(const char* s, const int* ls, const char* xind, const int* notfound, std::size_t s_len,
                      std::size_t xind_len) noexcept {
    // A null notfound pointer makes -1 the not-found value.
    const int absent = notfound != nullptr ? *notfound : -1;
    return zk::guarded_value(absent, [&] {
        // never beyond the text, whatever ls says
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(zk::extent(*ls)), s_len);
        // An empty xind gives a blank, which get_xid_from_string rejects, so the result is the
        // not-found value.
        const char letter = xind_len > 0 ? xind[0] : ' ';
        return io::get_xid_from_string({s, n}, letter, absent);
    });
}

zk::lgl get2nextkey_(const int* fileid, const int* dirflag, const char* keyword, const int* lkey,
                     const int* ulimit, const int* returnkey, std::size_t keyword_len) noexcept {
    return zk::guarded_value(zk::false_v, [&] {
        // Only returnkey equal to exactly 1 asks for the step back; a null pointer means no step
        // back.
        return zk::to_lgl(io::get2nextkey(*fileid, *dirflag, {keyword, keyword_len}, *lkey, *ulimit,
                                          returnkey != nullptr && *returnkey == 1));
    });
}

}  // extern "C"
