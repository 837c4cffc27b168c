// Module errorhandling: the first-error record.
//
// A library routine that meets an error reports it with xerr (status -1, -2
// or -3, an 80-character message and a small context) and carries on with a
// neutral result.  Only the first report since the last reset is kept
// (errstat != 0 latches the record); rsxerr clears it.  No library routine
// reads the record: Python callers and the solver-side layer do.
//
// Material points run on many threads at once.  When several report
// together, one of them writes the whole record (message, context, status
// last) and the others find it latched; a record never mixes two reports.
// A routine that reports nothing makes no write to the record (and one that
// reports after the latch only reads errstat).
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <string_view>

#include "core/fortran.hpp"
#include "core/table.hpp"
#include "core/views.hpp"

namespace zk::errorhandling {

inline constexpr std::size_t message_length = 80;
inline constexpr int name_length = 8;  // codes kept per context name

inline Table<int, 1> errintv;     // (n): integer context of the latched report
inline Table<double, 1> errrealv;  // (p): real context
// (min(8, m), k): name context, name j in column j as character codes.
inline Table<int, 2> errasciim;
inline char errstring[message_length] = {};  // message of the latched report
inline int errstat = 0;                       // status; 0 = nothing latched
static_assert(alignof(int) >= std::atomic_ref<int>::required_alignment);  // errstat is latched atomically



// Name context: k names of m character codes each, name j in column j.
struct ErrorNames {
    const int* codes = nullptr;
    extent_t m = 0, k = 0;
    extent_t stride_row = 1, stride_col = 0;  // in elements
    int code(extent_t i, extent_t j) const noexcept { return codes[i * stride_row + j * stride_col]; }
};

// Latch-mode report: records status, message (cut or blank-padded to 80
// characters) and context when nothing is latched; otherwise does nothing.
void xerr(int lop, std::string_view message, VecView<const int> intv, CVec realv,
          const ErrorNames& names) noexcept;

// The one builder of the record's messages: a text formed like printf and
// cut to the record's 80 characters on purpose (a longer text keeps its first
// 80).  Every message a library routine reports is built here.
struct ErrorText {
    char text[message_length + 1] = {};
    int size = 0;  // characters held, at most 80
    [[gnu::format(printf, 2, 3)]] explicit ErrorText(const char* format, ...) noexcept;
    // From the arguments of a printf-like caller.
    struct Forwarded {};
    ErrorText(Forwarded, const char* format, va_list args) noexcept;
    operator std::string_view() const noexcept { return {text, static_cast<std::size_t>(size)}; }
};

// The report every library routine makes: status and message with the
// standard context of two integers, two reals and two eight-character names,
// all 0.
void report_error(int lop, std::string_view message) noexcept;

// report_error with a message built by ErrorText.
[[gnu::format(printf, 2, 3)]] void report(int lop, const char* format, ...) noexcept;

// The same with the smaller context of one integer, one real and one
// eight-character name, all 0.
void report_error_single(int lop, std::string_view message) noexcept;

// report_error with the message "<text> <value>" (the text without its
// trailing blanks), for messages that name the value a caller passed:
// integers in full, reals as printf's %g.
void report_error_value(int lop, std::string_view text, long long value) noexcept;
void report_error_value(int lop, std::string_view text, double value) noexcept;
inline void report_error_value(int lop, std::string_view text, int value) noexcept {
    report_error_value(lop, text, static_cast<long long>(value));
}
inline void report_error_value(int lop, std::string_view text, long value) noexcept {
    report_error_value(lop, text, static_cast<long long>(value));
}

// Message of two pieces: the first with its trailing blanks removed, directly
// followed by the second, cut to 80 characters.
ErrorText join_message(std::string_view first, std::string_view second) noexcept;

// Clears the record when lop is true (status 0, context arrays freed, message
// kept); returns whether it did.
bool reset_error_record(bool lop) noexcept;

// Print-and-stop mode: writes one blank and the 80 message characters as one
// line to standard output and ends the process with status 1.
[[noreturn]] void print_and_stop(std::string_view message) noexcept;

}  // namespace zk::errorhandling

// The entries (extern "C") are declared from python/errorhandling.pyf in the
// generated header "zelkor_entries/errorhandling.hpp". xerr_: pyerr may be null
// (absent): latch mode; *pyerr == 0: print-and-stop mode.
