// The laminate of a strip, the growth toughness for a number of load cycles
// and the standard-output lines of the allowable searches.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/error_report.hpp"
#include "failure/delamination/delisio.hpp"
#include "mechanics/laminates/laminate.hpp"

namespace zk::delisio {

// Each ply gets a column of nine elastic values and the common thickness tply. The nine values are
// the first nine entries of props, with zeros past the end of a shorter props. The stack is built
// over the data of these two member buffers, which the initializer list fills before the body
// runs.
StripPlies::StripPlies(CVec layup, double tply, CVec props)
    : elastic_(9 * static_cast<std::size_t>(layup.size())), thickness_(layup.size(), tply) {
    for (std::ptrdiff_t k = 0; k < layup.size(); ++k)
        for (int i = 0; i < 9; ++i) elastic_[9 * k + i] = i < props.size() ? props[i] : 0.0;
    stack_ = laminate::Stack(CMat(elastic_.data(), 9, layup.size()), layup, CVec(thickness_.data(), layup.size()));
}

Mat6 stiffness(const laminate::Stack& s) noexcept {
    const laminate::ABD m = laminate::abd_matrices(s);
    return laminate::abd_matrix(m.a, m.b, m.d);
}

// Twelve values are required because the growth routines read props[9] to props[11]; a shorter
// list records error -3 with its count.
bool enough_props(const Strip& strip, const char* routine) noexcept {
    if (strip.props.size() >= 12) return true;
    const errorhandling::ErrorText text("%s: fewer than 12 material values, nprops =", routine);
    errorhandling::report_error_value(-3, text, static_cast<long>(strip.props.size()));
    return false;
}

void print_line(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Flushing after each line keeps these notices in order with other output written to stdout.
    std::fflush(stdout);
}

namespace {

// A string at least width long comes back whole, not cut.
std::string right_justified(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

}  // namespace

// Without a cycle count, or with exactly one cycle, the static threshold props[9] holds. Above one
// cycle it is props[10] * N^(1/props[11]); props[10] = 0.2, props[11] = 6 and N = 1e6 give 0.2 *
// 10 = 2. Fewer than one cycle prints two notices and keeps the static value.
double growth_threshold(CVec props, std::optional<double> loadcycles) {
    double gth = props[9];
    if (loadcycles && *loadcycles != 1.0) {
        if (*loadcycles > 1.0) {
            gth = props[10] * std::pow(*loadcycles, 1.0 / props[11]);
        } else if (*loadcycles < 1.0) {
            print_line(" Invalid number of cycles was given");
            print_line(" Static limit is calculated");
        }
    }
    return gth;
}

// 25 columns with 17 significant digits, where k is the decimal exponent plus one. 123.5 gives k =
// 3 and fixed 123.50000000000000 in 20 columns plus five blanks. Zero keeps k = 1. 0.05 (k = -1)
// and 1e20 (k = 21) take the exponent form with a signed three-digit E exponent.
std::string list_directed(double x) {
    constexpr int width = 25, digits = 17;
    char buf[64];
    if (std::isnan(x)) return right_justified("NaN", width);
    if (std::isinf(x)) return right_justified(x > 0 ? "Infinity" : "-Infinity", width);
    int k = 1;  // 10^(k-1) <= |x| < 10^k after rounding to 17 digits
    if (x != 0.0) {
        std::snprintf(buf, sizeof buf, "%.*e", digits - 1, x);
        k = std::atoi(std::strchr(buf, 'e') + 1) + 1;
    }
    if (k >= 0 && k <= digits) {
        std::snprintf(buf, sizeof buf, "%.*f", digits - k, x);
        return right_justified(buf, width - 5) + "     ";
    }
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, x);
    std::string s(buf);
    const std::size_t e = s.find('e');
    const int exponent = std::atoi(s.c_str() + e + 1);
    std::snprintf(buf, sizeof buf, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return right_justified(s.substr(0, e) + buf, width);
}

}  // namespace zk::delisio
