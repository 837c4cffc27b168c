// Statistics and scalar functions of module math: class-based percentile,
// Fisher transformation, error measures, inverse hyperbolic functions and
// truncation helpers. The formulas are evaluated as written, without domain
// checks: out-of-domain arguments give NaN or an infinity.
#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/math.hpp"
#include "core/entry.hpp"

namespace zk::math {
namespace {

// 10.0 to an integer power by repeated squaring; a negative power gives the
// reciprocal of the positive one.
double pow10i(int m) noexcept {
    unsigned n = m < 0 ? 0u - static_cast<unsigned>(m) : static_cast<unsigned>(m);
    double x = 10.0;
    double y = (n % 2) ? x : 1.0;
    while (n >>= 1) {
        x = x * x;
        if (n % 2) y = y * x;
    }
    return m < 0 ? 1.0 / y : y;
}

bool is_sample_value(double v) noexcept { return !std::isnan(v) && v < largest_double; }

}  // namespace

double get_percentile(CVec sample, double percentile, int classsize) {
    if (sample.size() == 1) return sample[0];
    const double none = 1.0 - static_cast<double>(classsize);  // "no class reaches it"
    if (classsize <= 0) return none;                            // class bounds undefined

    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(sample.size()));
    for (double v : sample)
        if (is_sample_value(v)) values.push_back(v);
    const std::size_t total = values.size();
    if (total == 0) return none;

    const double cs = classsize;
    const double rmax = *std::max_element(values.begin(), values.end());
    const double nclasses = std::trunc(std::trunc(rmax / cs) + 1.0);

    // Shares grow with the count of values up to a class bound; find the
    // smallest count whose share reaches the percentile.
    const double target = percentile / 100.0;
    std::size_t need = total + 1;
    for (std::size_t k = 0; k <= total; ++k)
        if (static_cast<double>(k) / static_cast<double>(total) >= target) {
            need = k;
            break;
        }
    if (need > total) return none;

    // First class whose bound c * classsize holds `need` values.
    double c = 1.0;
    if (need > 0) {
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(need - 1),
                         values.end());
        const double v = values[need - 1];
        if (v > cs) {
            c = std::ceil(v / cs);
            if (c < 0x1p52) {  // settle rounding of the quotient
                while (c > 1.0 && (c - 1.0) * cs >= v) c -= 1.0;
                while (c * cs < v) c += 1.0;
            }
        }
    }
    if (c > nclasses) return none;
    return (c - 1.0) * cs + 1.0;
}

double fisher_transformation(double x, int iflag) noexcept {
    if (iflag == -1) return 0.5 * std::log((1.0 + x) / (1.0 - x));
    return std::tanh(x);
}

double root_mean_square_error(CVec x, CVec y) noexcept {
    const std::ptrdiff_t n = x.size();
    double s = 0.0;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const double d = x[i] - y[i];
        s += d * d;
    }
    return std::sqrt(1.0 / static_cast<double>(n)) * std::sqrt(s);
}

double mean_absolute_error(CVec x, CVec y) noexcept {
    const std::ptrdiff_t n = x.size();
    double s = 0.0;
    for (std::ptrdiff_t i = 0; i < n; ++i) s += std::fabs(x[i] - y[i]);
    return (1.0 / static_cast<double>(n)) * s;
}

double dacoth(double x) noexcept { return 0.5 * std::log((x + 1.0) / (x - 1.0)); }
double datanh(double x) noexcept { return 0.5 * std::log((x + 1.0) / (1.0 - x)); }
double dacosh(double x) noexcept { return std::log(std::sqrt(x * x - 1.0) + x); }
double dasinh(double x) noexcept { return std::log(std::sqrt(x * x + 1.0) + x); }

double droundsf(double a, int sig) noexcept {
    const double p = pow10i(sig);
    return std::trunc(a * p) / p;
}

double dceil(double a) noexcept { return std::trunc(a) + 1.0; }

}  // namespace zk::math

