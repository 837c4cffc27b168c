// Data-block readers of module iohandling: the numbers that follow a data
// keyword of a card file, up to the next record that begins with "*" or "+".
//
// Records are read whole, however long.  Items of a record are separated by
// blanks, tabs or commas; their count is the item count of the record
// (countitems).  Each item must be a number of the block's type: an integer
// (optional sign, digits, 4-byte range) or a real in Fortran form (digits
// with an optional point and an optional exponent introduced by E or D).  An
// item that is not, or a record holding fewer numbers than its item count (an
// empty value between commas, a comma at the end), is a read error: the block
// is still consumed, nothing is stored and the error recorded.  A block whose
// count does not fit the readers' 4-byte integers (2147483647 items or more,
// in one record or in all) is not read: it records -3 naming the file and
// the line where the count ran over.
#include <algorithm>
#include <charconv>
#include <climits>
#include <string>
#include <type_traits>
#include <vector>

#include "core/entry.hpp"
#include "core/stringhandling.hpp"
#include "solver/cards/iohandling.hpp"
#include "zelkor_entries/iohandling.hpp"

namespace zk::iohandling {

namespace tx = zk::stringhandling;

namespace {

constexpr std::string_view block_end_keys = "*+";

constexpr bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

void clip_note(const char* routine, const char* unit_name, long long size, long long extent) noexcept {
    errorhandling::report(-2, "Note: %s kept %lld of a block of %lld %s", routine, extent, size, unit_name);
}

// The first character of a record, as a field (a blank when empty).
char first_char(std::string_view record) noexcept { return record.empty() ? tx::blank : record[0]; }

// Item count of a data record (the whole record), leading blanks removed;
// INT_MAX for a record of that many items or more.
int items_of(std::string_view record) noexcept { return tx::count_items(tx::skip_leading_blanks(record)); }

bool block_end(std::string_view skeys, std::string_view record) noexcept {
    return skeys.find(first_char(record)) != std::string_view::npos;
}

// Items of the block from the position, the position kept; -1 (recorded)
// when they reach INT_MAX.
long long block_size(int fileid, std::string_view skeys) noexcept {
    const Position entry = position(fileid);
    long long total = 0;
    std::string_view record;
    for (Position at = entry; read_record(fileid, record) == Read::record; at = position(fileid)) {
        if (block_end(skeys, record)) break;
        total += items_of(record);
        if (total >= INT_MAX) {
            const std::string_view name = file_name(fileid);
            errorhandling::report(-3, "Error: %.*s line %lld: 2147483647 or more values in a data block",
                             static_cast<int>(std::min<std::size_t>(name.size(), 32)), name.data(),
                             line_at(fileid, at));
            set_position(fileid, entry);
            return -1;
        }
    }
    set_position(fileid, entry);
    return total;
}

bool parse_value(std::string_view t, int& v) noexcept {
    bool negative = false;
    if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
        negative = t[0] == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    long long x = 0;
    for (char c : t) {
        x = x * 10 + (c - '0');
        if (x > 2147483648LL) return false;
    }
    if (negative) x = -x;
    if (x > INT_MAX || x < INT_MIN) return false;
    v = static_cast<int>(x);
    return true;
}

bool parse_value(std::string_view t, double& v) {
    std::string s;
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
    std::size_t digits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) s += t[i];
    if (i < t.size() && t[i] == '.') {
        s += t[i++];
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) s += t[i];
    }
    if (digits == 0) return false;
    bool negative_exponent = false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
        s += 'e';
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            negative_exponent = t[i] == '-';
            s += t[i++];
        }
        std::size_t exp_digits = 0;
        for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++exp_digits) s += t[i];
        if (exp_digits == 0) return false;
    }
    if (i != t.size()) return false;
    double x = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), x);
    if (ec == std::errc::result_out_of_range) {
        if (!negative_exponent) return false;  // overflow
        x = 0.0;                               // underflow
    } else if (ec != std::errc() || end != s.data() + s.size()) {
        return false;
    }
    v = negative ? -x : x;
    return true;
}

// Reads `count` values of the record, the first `room` of them into out (the
// others are read and dropped); false when the record does not hold that
// many numbers of the type.
template <class T>
bool read_values(std::string_view r, int count, T* out, long long room) {
    std::size_t i = 0;
    T dropped{};
    for (int k = 0; k < count; ++k) {
        while (i < r.size() && is_blank(r[i])) ++i;
        if (k > 0 && i < r.size() && r[i] == ',') {  // the separator after the previous value
            ++i;
            while (i < r.size() && is_blank(r[i])) ++i;
        }
        const std::size_t start = i;
        while (i < r.size() && !is_blank(r[i]) && r[i] != ',') ++i;
        if (i == start || !parse_value(r.substr(start, i - start), k < room ? out[k] : dropped)) return false;
    }
    return true;
}

// Moves the unit past the block (before the record that ends it).
void skip_block(int fileid) noexcept {
    std::string_view record;
    while (read_record(fileid, record) == Read::record)
        if (block_end(block_end_keys, record)) break;
    backspace(fileid);
}

// Reads the block into outdata (its first min(size, extent) values) and
// returns the block's size, or -1 after a read error (nothing stored).
// Values beyond the extent are read and checked but not kept.
template <class T>
int read_block(int fileid, VecView<T> outdata) {
    if (!connected(fileid)) {
        report_read_error("GetDataPoints");
        return -1;
    }
    const long long size = block_size(fileid, block_end_keys);
    if (size < 0) {
        skip_block(fileid);
        return -1;
    }
    const auto kept = std::min<long long>(size, outdata.size());
    std::vector<T> work(static_cast<std::size_t>(kept), T{});
    long long k = 0;
    bool good = true;
    std::string_view record;
    while (read_record(fileid, record) == Read::record) {
        if (block_end(block_end_keys, record)) break;
        const int c = items_of(record);
        if (k + c > size) good = false;  // the file changed under the unit
        if (good) good = read_values(record, c, work.data() + std::min(k, kept), kept - std::min(k, kept));
        k += c;
    }
    backspace(fileid);
    if (!good) {
        report_read_error("GetDataPoints");
        return -1;
    }
    std::copy_n(work.begin(), kept, outdata.begin());
    return static_cast<int>(size);
}

template <class T>
int read_data_points(int fileid, VecView<T> outdata) {
    const int size = read_block(fileid, outdata);
    if (size < 0) return -1;
    if (size > outdata.size()) clip_note("GetDataPoints", "values", size, outdata.size());
    return static_cast<int>(std::min<std::ptrdiff_t>(size, outdata.size()));
}

}  // namespace

int get_size_of_data(int fileid, std::string_view skeys) noexcept {
    if (!connected(fileid)) return 0;
    return static_cast<int>(extent(block_size(fileid, skeys)));
}

bool read_first_value(std::string_view record, double& value) {
    double v = 0.0;
    if (!read_values(record, 1, &v, 1)) return false;
    value = v;
    return true;
}

int get_data_points(int fileid, VecView<double> outdata) { return read_data_points(fileid, outdata); }
int get_data_points(int fileid, VecView<int> outdata) { return read_data_points(fileid, outdata); }

void get_xy_data_points(int fileid, Mat xydata) {
    const std::ptrdiff_t ndata = xydata.rows, nrows = xydata.cols;
    const long long size = connected(fileid) ? block_size(fileid, block_end_keys) : 0;
    if (size < 0) return;  // recorded
    if (!connected(fileid) || ndata < 1 || size / ndata != nrows) {
        report_read_error("GetXYDataPoints");
        return;
    }
    // the first ndata x nrows values; up to ndata - 1 more are dropped
    std::vector<double> work(static_cast<std::size_t>(ndata * nrows));
    if (read_block(fileid, Vec(work.data(), ndata * nrows)) < 0) return;
    for (std::ptrdiff_t v = 0; v < ndata * nrows; ++v) xydata(v / nrows, v % nrows) = work[static_cast<std::size_t>(v)];
}

void get_dds_from_file(int fileid, Mat xdds) {
    const auto wanted = std::min<std::ptrdiff_t>(4 * xdds.cols, get_size_of_data(fileid, block_end_keys));
    std::vector<double> work(static_cast<std::size_t>(wanted));
    const int size = read_block(fileid, Vec(work.data(), wanted));
    if (size < 0) return;
    std::ptrdiff_t groups = size / 4;
    if (groups > xdds.cols) {
        clip_note("GetDDSFromFile", "groups", groups, xdds.cols);
        groups = xdds.cols;
    }
    if (xdds.rows < 2) return;
    for (std::ptrdiff_t k = 0; k < groups; ++k) {
        xdds(0, k) = work[static_cast<std::size_t>(4 * k + 1)];
        xdds(1, k) = work[static_cast<std::size_t>(4 * k + 2)];
    }
}

}  // namespace zk::iohandling

namespace io = zk::iohandling;

extern "C" {

int getsizeofdata_(const int* fileid, const char* skeys, const int* ls, std::size_t skeys_len) noexcept {
    return zk::guarded_value(0, [&] {
        const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(zk::extent(*ls)), skeys_len);
        return io::get_size_of_data(*fileid, {skeys, n});
    });
}

void getddsfromfile_(const int* fileid, zk::Fixed<double, 3, zk::adjustable> xdds, const int* nplies) noexcept {
    zk::guarded_entry([&] { io::get_dds_from_file(*fileid, zk::Mat(xdds, 3, *nplies)); });
}

}  // extern "C"
