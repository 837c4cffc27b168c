// Number forms of the section report and the extra print.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "boxbeam/boxbeam_report.hpp"
#include "core/editing.hpp"
#include "core/views.hpp"

namespace zk::boxbeam {

namespace {

// Right-aligns s in w columns; text longer than w becomes w asterisks, and a negative w gives an
// empty string.
std::string fit(std::string s, int w) {
    if (w < 0) w = 0;
    if (static_cast<int>(s.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}

std::string non_finite(double v) { return std::isnan(v) ? "NaN" : v < 0 ? "-Infinity" : "Infinity"; }

// The n significant digits of |v| (v finite and not zero), rounded, and the
// decimal exponent e of the first digit: |v| ~ d.ddd * 10^e.
struct Digits {
    std::string digits;
    int exponent = 0;
};
// Lets printf do the rounding: v = -1234.5 with n = 3 prints 1.23e+03, giving digits 123 and
// exponent 3.
Digits significant(double v, int n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", n - 1, std::fabs(v));
    const std::string s(buf);
    const auto epos = s.find('e');
    Digits d;
    for (std::size_t i = 0; i < epos; ++i)
        if (s[i] != '.') d.digits += s[i];
    d.exponent = std::atoi(s.c_str() + epos + 1);
    return d;
}

// The sign is always written and the magnitude is padded to at least digits places, so -5 with 2
// gives -05.
std::string exponent_text(int e, char letter, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%0*d", e < 0 ? '-' : '+', digits, std::abs(e));
    return letter == '\0' ? std::string(buf) : letter + std::string(buf);
}

}  // namespace

std::string form_i(long long v, int w) {
    std::string s(static_cast<std::size_t>(extent(w)), ' ');
    edit_i(s, v);
    return s;
}

std::string form_f(double v, int w, int d) {
    std::string s(static_cast<std::size_t>(extent(w)), ' ');
    edit_f(s, v, d);
    return s;
}

// v = 1234.5 with d = 3 yields digits 123 and exponent 3, shifted to 4 for the leading 0., so
// 0.123E+04. An exponent past 99 drops the letter for three digits, as 0.123+100; zero prints d
// zeros with exponent +00.
std::string form_e(double v, int w, int d, char letter) {
    if (!std::isfinite(v)) return fit(non_finite(v), w);
    if (d < 1) d = 1;
    std::string mantissa;
    int e = 0;
    if (v == 0) {
        mantissa = std::string(static_cast<std::size_t>(d), '0');
    } else {
        const Digits g = significant(v, d);
        mantissa = g.digits;
        e = g.exponent + 1;  // 0.ddd form
    }
    const std::string exp = std::abs(e) <= 99 ? exponent_text(e, letter, 2) : exponent_text(e, '\0', 3);
    return fit(std::string(v < 0 ? "-" : "") + "0." + mantissa + exp, w);
}

std::string list_int(long long v) { return fit(std::to_string(v), 11); }

std::string list_real(double v) {
    if (!std::isfinite(v)) return fit(non_finite(v), 25);
    const std::string sign = v < 0 ? "-" : "";
    if (v == 0) return fit("0.0000000000000000", 20) + "     ";
    const Digits g = significant(v, 17);
    if (g.exponent >= -1 && g.exponent <= 16) {  // 0.1 <= |v| < 1e17: fixed
        std::string text = g.exponent < 0 ? "0." + g.digits
                                           : g.digits.substr(0, static_cast<std::size_t>(g.exponent) + 1) + "." +
                                                 g.digits.substr(static_cast<std::size_t>(g.exponent) + 1);
        return fit(sign + text, 20) + "     ";
    }
    return fit(sign + g.digits.substr(0, 1) + "." + g.digits.substr(1) + exponent_text(g.exponent, 'E', 3), 25);
}

}  // namespace zk::boxbeam
