// Error-message package of the cubic Hermite package.
#include "pchip/pchip_xerror.hpp"
#include "core/c_io.hpp"
#include "core/entry.hpp"
#include "core/process_end.hpp"
#include "core/stringhandling.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zk::pchip {

namespace {

constexpr int standard_output_unit = 6;

// Copy of s cut or blank-padded to N characters.
template <std::size_t N>
void put_fixed(char (&dst)[N], std::string_view s) noexcept {
    // k is at most N, so a longer s is cut and the other N - k bytes become blanks, with no
    // terminating zero: N = 8 and "PCHIM" give "PCHIM" followed by three blanks.
    const std::size_t k = std::min(N, s.size());
    std::memcpy(dst, s.data(), k);
    std::memset(dst + k, ' ', N - k);
}

// Pads s the way put_fixed stores it before comparing, so "PCHIM" matches a stored "PCHIM   ", and
// an s longer than N matches on its first N characters alone.
template <std::size_t N>
bool same_fixed(const char (&a)[N], std::string_view s) noexcept {
    char b[N];
    put_fixed(b, s);
    return std::memcmp(a, b, N) == 0;
}

// A null pointer gives an empty view whatever n is, so p is never read in that case.
std::string_view fixed_view(const char* p, std::size_t n) noexcept {
    return p ? std::string_view(p, n) : std::string_view();
}

}  // namespace

// A message line of bounded length (no heap work on the error path).
class Line {
public:
    // k is capped by the free space left in the 160-character buffer, so text beyond it is dropped
    // without notice.
    void append(std::string_view s) noexcept {
        const std::size_t k = std::min(s.size(), sizeof buf_ - n_);
        std::copy_n(s.data(), k, buf_ + n_);
        n_ += k;
    }
    // Cuts or blank-pads the line to n characters.
    void resize(std::size_t n) noexcept {
        // Growing pads with blanks from the old end, and shrinking only moves the end: n_ = 4,
        // resize(8) adds four blanks, then resize(4) gives back the first four characters.
        n = std::min(n, sizeof buf_);
        if (n > n_) std::fill(buf_ + n_, buf_ + n, ' ');
        n_ = n;
    }
    std::string_view view() const noexcept { return {buf_, n_}; }
    operator std::string_view() const noexcept { return view(); }

private:
    char buf_[160];
    std::size_t n_ = 0;
};

// The unit is ignored, so every message unit, including i1mach(4), writes to stdout, one record
// per call with its own new line.
void write_record(int unit, std::string_view text) noexcept {
    // Every unit the package can name is the standard message unit, the
    // process's standard output.
    (void)unit;
    c_io::write(text.data(), text.size(), stdout);
    c_io::put('\n', stdout);
}

// The function-local static is built on first use, and every caller gets that same object.
MessageTables& MessageTables::instance() noexcept {
    static MessageTables tables;
    return tables;
}

// Indices 1 to 9 map to params_[0] to params_[8]. The defaults give entry 2 (control) 2, entry 4
// (maximum count) 10 and entry 5 (unit count) 1.
int MessageTables::j4save(int iwhich, int ivalue, bool iset) noexcept {
    if (iwhich < 1 || iwhich > 9) return 0;
    const int old = params_[iwhich - 1];
    if (iset) params_[iwhich - 1] = ivalue;
    return old;
}

// With the defaults, n is 1 and iunita[0] is entry 3, which is 0. Callers turn a 0 unit into
// i1mach(4).
int MessageTables::units(std::array<int, 5>& iunita) const noexcept {
    const int n = std::clamp(params_[4], 0, 5);
    for (int k = 0; k < n; ++k) iunita[k] = (k == 0) ? params_[2] : params_[k + 4];
    return n;
}

int MessageTables::xersve(std::string_view librar, std::string_view subrou,
                          std::string_view messg, int kflag, int nerr, int level) noexcept {
    // An empty table prints nothing. Otherwise each unit gets a heading, one row per entry and,
    // when reports were dropped, their number.
    if (kflag <= 0) {
        if (nmsg_ == 0) return 0;
        std::array<int, 5> lun{};
        const int nunit = units(lun);
        for (int k = 0; k < nunit; ++k) {
            const int unit = lun[k] == 0 ? i1mach(4) : lun[k];
            write_record(unit, "0          ERROR MESSAGE SUMMARY");
            write_record(unit, " LIBRARY    SUBROUTINE MESSAGE START             NERR     LEVEL     COUNT");
            for (int i = 0; i < nmsg_; ++i) {
                const Entry& e = table_[i];
                char line[128];
                // The %.8s and %.20s precisions keep snprintf within the fixed fields, which have
                // no terminating zero.
                const int len = std::snprintf(line, sizeof line, " %.8s   %.8s   %.20s%10d%10d%10d",
                                              e.lib, e.sub, e.mes, e.nerr, e.level, e.count);
                write_record(unit, std::string_view(line, static_cast<std::size_t>(extent(len))));
            }
            if (overflow_ != 0) {
                char line[64];
                const int len = std::snprintf(line, sizeof line,
                                              "0OTHER ERRORS NOT INDIVIDUALLY TABULATED = %10d", overflow_);
                write_record(unit, std::string_view(line, static_cast<std::size_t>(extent(len))));
            }
            write_record(unit, "");
        }
        // Only kflag 0 clears the table and the overflow count. kflag < 0, as used before halting,
        // prints and keeps them.
        if (kflag == 0) {
            nmsg_ = 0;
            overflow_ = 0;
        }
        return 0;
    }
    // A report is the same one only when library, subroutine, message (as fixed fields), nerr and
    // level all match. Its count then grows and is returned.
    for (int i = 0; i < nmsg_; ++i) {
        Entry& e = table_[i];
        if (same_fixed(e.lib, librar) && same_fixed(e.sub, subrou) && same_fixed(e.mes, messg) &&
            e.nerr == nerr && e.level == level) {
            return ++e.count;
        }
    }
    // A new report starts at count 1. Once all 10 slots are used, later new reports return 0 and
    // only raise overflow_.
    if (nmsg_ < table_length) {
        Entry& e = table_[nmsg_++];
        put_fixed(e.lib, librar);
        put_fixed(e.sub, subrou);
        put_fixed(e.mes, messg);
        e.nerr = nerr;
        e.level = level;
        e.count = 1;
        return 1;
    }
    ++overflow_;
    return 0;
}

// Arguments 1 to 16 return the table entry. Any other prints the notice and ends the process in
// xerhlt, which does not return.
int i1mach(int i) noexcept {
    static constexpr int table[16] = {5,  6,          7, 6,  32, 4,    2,    31,
                                      2147483647, 2, 24, -125, 128, 53, -1021, 1024};
    if (i >= 1 && i <= 16) return table[i - 1];
    write_record(standard_output_unit, " ");
    write_record(standard_output_unit, "I1MACH - Fatal error!");
    write_record(standard_output_unit, "  The input argument I is out of bounds.");
    write_record(standard_output_unit, "  Legal values satisfy 1 <= I <= 16.");
    char line[32];
    const int len = std::snprintf(line, sizeof line, "  I = %12d", i);
    write_record(standard_output_unit, std::string_view(line, static_cast<std::size_t>(extent(len))));
    xerhlt("");
}

// Zero units in the unit list are replaced by i1mach(4) before anything is written.
void xerprn(std::string_view prefix, int npref, std::string_view messg, int nwrap) noexcept {
    std::array<int, 5> iu{};
    const int nunit = MessageTables::instance().units(iu);
    const int lun = i1mach(4);
    for (int i = 0; i < nunit; ++i)
        if (iu[i] == 0) iu[i] = lun;

    // npref < 0 takes the whole prefix. Either way at most 16 characters are kept, blank-padded to
    // that length.
    std::size_t lpref = npref < 0 ? prefix.size() : static_cast<std::size_t>(npref);
    lpref = std::min<std::size_t>(16, lpref);
    Line buff;
    buff.append(stringhandling::head(prefix, lpref));
    buff.resize(lpref);

    // Trailing blanks of messg are dropped. An all-blank or empty message prints the prefix and
    // one blank.
    std::size_t lenmsg = messg.size();
    while (lenmsg > 0 && messg[lenmsg - 1] == ' ') --lenmsg;
    // Each piece starts again from the bare prefix, so earlier pieces never remain in buff.
    auto emit = [&](std::string_view piece) {
        buff.resize(lpref);
        buff.append(piece);
        for (int i = 0; i < nunit; ++i) write_record(iu[i], buff);
    };
    if (lenmsg == 0) {
        emit(" ");
        return;
    }

    // nwrap is clamped to 16..132, so 72 stays 72 and 5 becomes 16.
    const std::size_t lwrap = static_cast<std::size_t>(std::max(16, std::min(132, nwrap)));
    const std::string_view msg = stringhandling::head(messg, lenmsg);
    std::size_t next = 0;  // 0-based start of the remaining text
    while (next < lenmsg) {
        const std::string_view rest = stringhandling::tail(msg, next);
        const std::size_t brk = rest.find("$$");
        if (brk == 0) {  // a break at the very start prints nothing
            next += 2;
            continue;
        }
        std::size_t lpiece;
        std::size_t skip = 0;
        // When there is no "$$" within lwrap columns, the piece is lwrap characters, then
        // shortened to the last blank at index 1..lwrap and that blank skipped. With lwrap 72 and
        // a blank at index 72, the piece stays 72 characters. If there is no blank, the word is
        // cut at lwrap with nothing skipped.
        if (brk == std::string_view::npos || brk > lwrap) {
            lpiece = std::min(lwrap, rest.size());
            if (lpiece < rest.size()) {
                // last blank among the first lpiece + 1 characters
                for (std::size_t i = lpiece + 1; i >= 2; --i) {
                    if (rest[i - 1] == ' ') {
                        lpiece = i - 1;
                        skip = 1;
                        break;
                    }
                }
            }
        } else {
            // A break within lwrap ends the piece before "$$" and skips both characters, even when
            // brk equals lwrap.
            lpiece = brk;
            skip = 2;
        }
        emit(stringhandling::head(rest, lpiece));
        next += lpiece + skip;
    }
}

// The message is ignored, and the process ends through stop_1 alone.
void xerhlt(std::string_view) noexcept { zk::stop_1(); }

void xermsg(std::string_view librar, std::string_view subrou, std::string_view messg,
            int nerr, int level) noexcept {
    MessageTables& tables = MessageTables::instance();
    // Entry 2 is the control value and entry 4 the maximum count before printing stops.
    int lkntrl = tables.j4save(2, 0, false);
    const int maxmes = tables.j4save(4, 0, false);

    // Out-of-range nerr or level prints the fatal notice, prints and clears the summary, then
    // halts.
    if (nerr < -9999999 || nerr > 99999999 || nerr == 0 || level < -1 || level > 2) {
        xerprn(" ***", -1,
               "FATAL ERROR IN...$$ XERMSG -- INVALID ERROR NUMBER OR LEVEL$$ "
               "JOB ABORT DUE TO FATAL ERROR.",
               72);
        tables.xersve(" ", " ", " ", 0, 0, 0);
        xerhlt(" ***XERMSG -- INVALID INPUT");
    }

    // Entry 1 keeps the last error number.
    tables.j4save(1, nerr, true);
    const int kount = tables.xersve(librar, subrou, messg, 1, nerr, level);
    // Level -1 is reported only the first time the same report is recorded.
    if (level == -1 && kount > 1) return;

    // user hook xercnt: does nothing, the control value stays
    lkntrl = std::max(-2, std::min(2, lkntrl));
    const int mkntrl = std::abs(lkntrl);

    // With the defaults (control 2, maximum 10), level 0 prints the first 10 occurrences. Level 1
    // always prints since mkntrl is 2. Level 2 prints up to max(1, 10) = 10.
    bool print = true;
    if (level < 2 && lkntrl == 0) print = false;
    if (level == 0 && kount > maxmes) print = false;
    if (level == 1 && kount > maxmes && mkntrl == 1) print = false;
    if (level == 2 && kount > std::max(1, maxmes)) print = false;

    if (print) {
        if (lkntrl != 0) {
            Line temp;
            temp.append("MESSAGE FROM ROUTINE ");
            temp.append(stringhandling::head(subrou, 16));
            temp.append(" IN LIBRARY ");
            temp.append(stringhandling::head(librar, 16));
            temp.append(".");
            xerprn(" ***", -1, temp, 72);
        }
        if (lkntrl > 0) {
            Line temp;
            temp.append(level <= 0   ? "INFORMATIVE MESSAGE,"
                        : level == 1 ? "POTENTIALLY RECOVERABLE ERROR,"
                                     : "FATAL ERROR,");
            // Under control 2, levels 1 and 2 are described as aborting. Under 1, only level 2 is.
            if ((mkntrl == 2 && level >= 1) || (mkntrl == 1 && level == 2))
                temp.append(" PROG ABORTED,");
            else
                temp.append(" PROG CONTINUES,");
            temp.append(" TRACEBACK REQUESTED");
            xerprn(" ***", -1, temp, 72);
        }
        xerprn(" *  ", -1, messg, 72);
        if (lkntrl > 0) {
            char num[16];
            // nerr is within -9999999..99999999, so it fits the eight-column field, and leading
            // blanks are then removed.
            std::snprintf(num, sizeof num, "%8d", nerr);
            std::string_view digits(num);
            digits.remove_prefix(std::min(digits.find_first_not_of(' '), digits.size()));
            Line temp;
            temp.append("ERROR NUMBER = ");
            temp.append(digits);
            xerprn(" *  ", -1, temp, 72);
            // user hook fdump: no traceback
        }
        if (lkntrl != 0) {
            xerprn(" *  ", -1, " ", 72);
            xerprn(" ***", -1, "END OF MESSAGE", 72);
            xerprn("    ", 0, " ", 72);
        }
    }

    // Informative messages return, and so does level 1 unless the absolute control is 2. Every
    // other case ends the process.
    if (level <= 0 || (level == 1 && mkntrl <= 1)) return;
    // Below the maximum count, the abort line and summary (kflag -1, table kept) come first. Both
    // paths halt the same way, since xerhlt ignores its message.
    if (lkntrl > 0 && kount < std::max(1, maxmes)) {
        xerprn(" ***", -1,
               level == 1 ? "JOB ABORT DUE TO UNRECOVERED ERROR." : "JOB ABORT DUE TO FATAL ERROR.", 72);
        tables.xersve(" ", " ", " ", -1, 0, 0);
        xerhlt(" ");
    }
    xerhlt(messg);
}

}  // namespace zk::pchip

using zk::pchip::fixed_view;

extern "C" {

// Any nonzero *iset means set. guarded_value receives int{} as its first argument.
int j4save_(const int* iwhich, const int* ivalue, const int* iset) noexcept {
    return zk::guarded_value<int>(int{}, [&]() -> int {
        return zk::pchip::MessageTables::instance().j4save(*iwhich, *ivalue, *iset != 0);
    });
}

// iunita must hold as many entries as *n comes out as, which is at most 5.
void xgetua_(int* iunita, int* n) noexcept {
    zk::guarded_entry([&] {
        std::array<int, 5> units{};
        *n = zk::pchip::MessageTables::instance().units(units);
        for (int k = 0; k < *n; ++k) iunita[k] = units[k];
    });
}

int i1mach_(const int* i) noexcept {
    return zk::guarded_value<int>(int{}, [&]() -> int { return zk::pchip::i1mach(*i); });
}

// Character lengths come after the other arguments in this interface, and fixed_view turns each
// pointer and length into a view.
void xerprn_(const char* prefix, const int* npref, const char* messg, const int* nwrap,
             std::size_t prefix_len, std::size_t messg_len) noexcept {
    zk::guarded_entry([&] {
        zk::pchip::xerprn(fixed_view(prefix, prefix_len), *npref, fixed_view(messg, messg_len), *nwrap);
    });
}

void xersve_(const char* librar, const char* subrou, const char* messg, const int* kflag,
             const int* nerr, const int* level, int* icount, std::size_t librar_len,
             std::size_t subrou_len, std::size_t messg_len) noexcept {
    zk::guarded_entry([&] {
        *icount = zk::pchip::MessageTables::instance().xersve(
            fixed_view(librar, librar_len), fixed_view(subrou, subrou_len),
            fixed_view(messg, messg_len), *kflag, *nerr, *level);
    });
}

void xerhlt_(const char* messg, std::size_t messg_len) noexcept {
    zk::guarded_entry([&] {
        zk::pchip::xerhlt(fixed_view(messg, messg_len));
    });
}

// xercnt_ and fdump_ take their arguments and do nothing.
void xercnt_(const char*, const char*, const char*, const int*, const int*, int*, std::size_t,
             std::size_t, std::size_t) noexcept { zk::guarded_entry([&] {}); }

void fdump_() noexcept { zk::guarded_entry([&] {}); }

// Each string argument arrives with its hidden length, and xermsg may end the process before
// returning.
void xermsg_(const char* librar, const char* subrou, const char* messg, const int* nerr,
             const int* level, std::size_t librar_len, std::size_t subrou_len,
             std::size_t messg_len) noexcept {
    zk::guarded_entry([&] {
        zk::pchip::xermsg(fixed_view(librar, librar_len), fixed_view(subrou, subrou_len),
                          fixed_view(messg, messg_len), *nerr, *level);
    });
}

}  // extern "C"
