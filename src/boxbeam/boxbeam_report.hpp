// The two text outputs of the section analysis: the section report and the
// extra print of intermediate values, and their number forms.  Private to
// the analysis.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zk::boxbeam {

// ---- number forms (boxbeam_format.cpp) -----------------------------------------
//
// Each result is exactly w characters, right-aligned; a value that does not
// fit gives w asterisks.  Non-finite values print as NaN, Infinity or
// -Infinity.
std::string form_i(long long v, int w);              // Iw
std::string form_f(double v, int w, int d);          // Fw.d
std::string form_e(double v, int w, int d, char letter = 'E');  // Ew.d: [-]0.ddddE+xx
inline std::string form_d(double v, int w, int d) { return form_e(v, w, d, 'D'); }
// The report's most common form, D16.9.
inline std::string d16(double v) { return form_d(v, 16, 9); }
// Free-form items of the extra print: an integer in 11 columns, a real in 25.
std::string list_int(long long v);
std::string list_real(double v);

// One record of the section report, filled by columns counted from 1.
class Record {
public:
    Record& at(int col, std::string_view text);
    std::string_view text() const noexcept { return s_; }

private:
    std::string s_;
};

// The outputs of one call.  The files are opened by name for appending at the
// start of every call (a file left open by an earlier call is closed first), and
// everything written is flushed before the call returns.  A file that cannot
// be opened or written ends the process with status 1 and a message naming
// it.
class Report {
public:
    Report();  // opens what druck and exdru ask for
    ~Report();  // flushes
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    bool on() const noexcept { return report_; }   // druck
    bool extra() const noexcept { return extra_; }  // druck and exdru

    void line(const Record& r);  // section report; trailing blanks dropped
    void empty(int n = 1);
    // Values in form D13/5, ten to a record.
    void values13(const double* v, long long n, long long stride = 1);

    // Extra print: a label followed by reals, or "Wand:" and a wall number.
    void x(std::string_view label, std::initializer_list<double> values);
    void x_wall(int k);
    void x_empty();

    void close_report();
    // Flushes both files and ends the process with status 1.
    [[noreturn]] void end(std::string_view message);

private:
    bool report_ = false, extra_ = false;
};

}  // namespace zk::boxbeam
