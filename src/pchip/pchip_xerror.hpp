// Error-message package of the cubic Hermite package.
//
// Rejected arguments are reported with xermsg: the report is recorded in a
// summary table, a message block is printed on the message units (standard
// output) and, at the error-control value the package always runs with (2),
// the process ends with "STOP 1" on standard error and exit status 1.
//
// The process-wide state of the package (the nine-entry parameter table and
// the summary table of reports) belongs to one object, MessageTables.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace zk::pchip {

class MessageTables {
public:
    // The one instance of the process.
    static MessageTables& instance() noexcept;

    // Entry iwhich (1 to 9) of the parameter table as it was; when iset,
    // the entry then becomes ivalue.  Other indices give 0 and change nothing.
    int j4save(int iwhich, int ivalue, bool iset) noexcept;

    // The message units: n = entry 5 (at most 5), units[0] = entry 3,
    // units[k] = entry k + 5 (0-based k = 1 .. n - 1).
    int units(std::array<int, 5>& iunita) const noexcept;

    // kflag > 0: records a report, returns its count (0 when the table is
    // full).  kflag <= 0: prints the table; kflag == 0 then clears it.
    int xersve(std::string_view librar, std::string_view subrou, std::string_view messg,
               int kflag, int nerr, int level) noexcept;

    static constexpr int table_length = 10;

private:
    struct Entry {
        char lib[8];
        char sub[8];
        char mes[20];
        int nerr;
        int level;
        int count;
    };

    MessageTables() = default;

    std::array<int, 9> params_{0, 2, 0, 10, 1, 0, 0, 0, 0};
    std::array<Entry, table_length> table_{};
    int nmsg_ = 0;
    int overflow_ = 0;
};

// Machine constants 1 to 16; another argument prints the package's notice
// and ends the process with status 1.
int i1mach(int i) noexcept;

// Prints messg on every message unit, each line led by the prefix (its
// whole length when npref < 0, else npref characters, at most 16); "$$"
// breaks lines, long pieces are wrapped at blanks within nwrap columns.
void xerprn(std::string_view prefix, int npref, std::string_view messg, int nwrap) noexcept;

// Ends the process: "STOP 1" on standard error, exit status 1.
[[noreturn]] void xerhlt(std::string_view messg) noexcept;

// Reports an error (see the file comment).
void xermsg(std::string_view librar, std::string_view subrou, std::string_view messg,
            int nerr, int level) noexcept;

// Writes one record (the text and a new line) on a message unit.
void write_record(int unit, std::string_view text) noexcept;

}  // namespace zk::pchip

extern "C" {
int j4save_(const int* iwhich, const int* ivalue, const int* iset) noexcept;
void xgetua_(int* iunita, int* n) noexcept;
int i1mach_(const int* i) noexcept;
void xerprn_(const char* prefix, const int* npref, const char* messg, const int* nwrap,
             std::size_t prefix_len, std::size_t messg_len) noexcept;
void xersve_(const char* librar, const char* subrou, const char* messg, const int* kflag,
             const int* nerr, const int* level, int* icount, std::size_t librar_len,
             std::size_t subrou_len, std::size_t messg_len) noexcept;
void xerhlt_(const char* messg, std::size_t messg_len) noexcept;
void xercnt_(const char* librar, const char* subrou, const char* messg, const int* nerr,
             const int* level, int* kontrl, std::size_t librar_len, std::size_t subrou_len,
             std::size_t messg_len) noexcept;
void fdump_() noexcept;
void xermsg_(const char* librar, const char* subrou, const char* messg, const int* nerr,
             const int* level, std::size_t librar_len, std::size_t subrou_len,
             std::size_t messg_len) noexcept;
}
