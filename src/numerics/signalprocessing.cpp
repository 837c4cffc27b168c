// Peak detection, moving averages, shaping functions, power means and clamps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numerics/math.hpp"
#include "core/entry.hpp"
#include "numerics/signalprocessing.hpp"
#include "core/utility.hpp"
#include "zelkor_entries/signalprocessing.hpp"

namespace zk::signalprocessing {

namespace {

// Smooth step of order n > 0 on x in [0, 1] as the binomial tail
// sum_{j = n+1}^{2n+1} C(2n+1, j) x^j (1 - x)^(2n+1-j), which is the same
// polynomial as the alternating sum with positive terms only; used for
// orders whose alternating coefficients leave the 4-byte range.  The terms
// decrease from the first one when x < 1/2, so the sum stops when they no
// longer count, after O(sqrt(n)) terms at most.
double smooth_step_tail(double x, std::int64_t n) noexcept {
    if (x == 0.5) return 0.5;
    if (x > 0.5) return 1.0 - smooth_step_tail(1.0 - x, n);
    if (x == 0.0) return 0.0;
    const std::int64_t m = 2 * n + 1;
    const double md = static_cast<double>(m);
    const double nd = static_cast<double>(n);
    double logt = std::lgamma(md + 1.0) - std::lgamma(nd + 2.0) - std::lgamma(nd + 1.0) +
                  (nd + 1.0) * std::log(x) + nd * std::log1p(-x);
    double t = std::exp(logt);
    double sum = 0.0;
    const double ratio = x / (1.0 - x);
    for (std::int64_t j = n + 1; j <= m && t > 0.0; ++j) {
        sum += t;
        if (t <= sum * 1e-17) break;
        t *= static_cast<double>(m - j) / static_cast<double>(j + 1) * ratio;
    }
    return sum;
}

}  // namespace

void get_peaks(double* maxtab, double* mintab, int& nmax, int& nmin, const double* v, double delta,
               int n, const double* x) noexcept {
    nmax = 0;
    nmin = 0;
    if (n < 1) return;
    bool use_x = false;
    if (x)
        for (int i = 0; i < n && !use_x; ++i) use_x = x[i] != 0.0;
    const double d = std::abs(delta);
    const std::ptrdiff_t rows = static_cast<std::ptrdiff_t>(n);
    double mx = -largest_double, mn = largest_double;
    double mxpos = peak_padding, mnpos = peak_padding;
    bool look_for_max = true;
    for (int i = 0; i < n; ++i) {
        const double y = v[i];
        const double t = use_x ? x[i] : static_cast<double>(i) + 1.0;
        if (y > mx) {
            mx = y;
            mxpos = t;
        }
        if (y < mn) {
            mn = y;
            mnpos = t;
        }
        if (look_for_max) {
            if (y < mx - d) {
                maxtab[nmax] = mxpos;
                maxtab[rows + static_cast<std::ptrdiff_t>(nmax)] = mx;
                ++nmax;
                mn = y;
                mnpos = t;
                look_for_max = false;
            }
        } else if (y > mn + d) {
            mintab[nmin] = mnpos;
            mintab[rows + static_cast<std::ptrdiff_t>(nmin)] = mn;
            ++nmin;
            mx = y;
            mxpos = t;
            look_for_max = true;
        }
    }
    for (std::ptrdiff_t r = static_cast<std::ptrdiff_t>(nmax); r < rows; ++r) maxtab[r] = maxtab[rows + r] = peak_padding;
    for (std::ptrdiff_t r = static_cast<std::ptrdiff_t>(nmin); r < rows; ++r) mintab[r] = mintab[rows + r] = peak_padding;
}

// A window of fewer than one slot gives 0 and changes nothing.  A count
// below 0 is taken as an empty window and one above wb as a full one, so the
// window is never read or written outside a(1..wb).
double weighted_moving_average(double rval, double* a, int& denom, int wb, const double* wi) noexcept {
    if (wb < 1) return 0.0;
    const std::ptrdiff_t w = static_cast<std::ptrdiff_t>(wb);
    bool use_wi = false;
    if (wi) {
        double s = 0.0;
        for (std::ptrdiff_t i = 0; i < w; ++i) s += wi[i];
        use_wi = s != 0.0;
    }
    denom = std::clamp(denom, 0, wb);
    if (denom < wb) {
        a[denom] = rval;
        ++denom;
    } else {
        for (std::ptrdiff_t i = 0; i + 1 < w; ++i) a[i] = a[i + 1];
        a[w - 1] = rval;
    }
    double s = 0.0;
    for (int i = 0; i < denom; ++i) s += (use_wi ? wi[i] : 1.0) * a[i];
    return s / static_cast<double>(denom);
}

double cumulative_moving_average(double& cma, double x, int n) noexcept {
    const double nd = static_cast<double>(n);  // no integer overflow in n + 1
    cma = (cma * nd + x) / (nd + 1.0);
    return cma;
}

double general_sigmoidal(double x, double k) noexcept {
    return (x - k * x) / (k - 2.0 * k * std::abs(x) + 1.0);
}

// Orders up to 14 use the alternating sum with the binomial coefficients of
// pascal_triangle, whose products stay within the 4-byte range there.
// Higher orders give the same polynomial, evaluated as a binomial tail
// (smooth_step_tail), so any order has a defined result in [0, 1].
double general_smooth_step(double x, int n) noexcept {
    if (n < 0) return 0.0;
    if (std::isnan(x)) return x;
    x = std::clamp(x, 0.0, 1.0);
    if (n == 0) return x;
    if (n > 14) return smooth_step_tail(x, n);
    double r = 0.0;
    for (int j = 0; j <= n; ++j)
        r += zk::math::pascal_triangle(-n - 1, j) * zk::math::pascal_triangle(2 * n + 1, n - j) * std::pow(x, n + j + 1);
    return r;
}

double general_logistic(double x, double a, double k, double b, double q, double v, double c) noexcept {
    return a + (k - a) / std::pow(c + q * std::exp(-b * x), 1.0 / v);
}

double logistic(double x, double k, double x0, double l) noexcept {
    return l / (1.0 + std::exp(-k * (x - x0)));
}

double generalized_mean(CVec x, double p, const double* wi) noexcept {
    const std::ptrdiff_t n = x.size();
    if (p == -largest_double || p == largest_double) {
        const bool lowest = p == -largest_double;
        if (n == 0) return lowest ? largest_double : -largest_double;
        double r = std::numeric_limits<double>::quiet_NaN();
        for (double v : x) {
            if (std::isnan(v)) continue;
            if (std::isnan(r) || (lowest ? v < r : v > r)) r = v;
        }
        return r;
    }
    if (n == 0) return 0.0;
    const double uniform = 1.0 / static_cast<double>(n);
    auto weight = [&](std::ptrdiff_t i) { return wi ? wi[i] : uniform; };
    if (p == 0.0) {
        double r = 1.0;
        for (std::ptrdiff_t i = 0; i < n; ++i) r *= std::pow(x[i], weight(i));
        return r;
    }
    double s = 0.0;
    for (std::ptrdiff_t i = 0; i < n; ++i) s += weight(i) * std::pow(x[i], p);
    return std::pow(s, 1.0 / p);
}

double logarithmic_barrier(double x, double b) noexcept {
    constexpr double floor = 2.220446049250313e-16;
    const double d = b - x;
    return -std::log(d < floor ? floor : d);
}

double limit(double x, double xlow, double xup) noexcept {
    if (x > xup) return xup;
    return x < xlow ? xlow : x;
}

int limit(int x, int xlow, int xup) noexcept {
    if (x > xup) return xup;
    return std::max(x, xlow);
}

// x modulo xmod with the sign of xmod, xmod in place of a remainder 0, and 0
// for xmod = 0.  Worked in 64 bits, so the most negative integer with
// xmod = -1 gives -1 (remainder 0) instead of overflowing.
int mod_limit(int x, int xmod) noexcept {
    if (xmod == 0) return 0;
    const std::int64_t m = xmod;
    std::int64_t r = static_cast<std::int64_t>(x) % m;
    if (r != 0 && ((r < 0) != (m < 0))) r += m;
    return r == 0 ? xmod : static_cast<int>(r);
}

}  // namespace zk::signalprocessing

extern "C" {

void getpeaks_(zk::Fixed<double, zk::adjustable, 2> maxtab, zk::Fixed<double, zk::adjustable, 2> mintab, int* nmaxpeaks,
               int* nminpeaks, const double* v, const double* delta, const int* n, const double* x) noexcept {
    zk::guarded_entry([&] {
        zk::signalprocessing::get_peaks(maxtab, mintab, *nmaxpeaks, *nminpeaks, v, *delta, *n, x);
    });
}

void weightedmovingaverage_(double* sma, const double* rval, double* a, int* denom, const int* wb,
                            const double* wi) noexcept {
    zk::guarded_entry([&] {
        *sma = zk::signalprocessing::weighted_moving_average(*rval, a, *denom, *wb, wi);
    });
}

double generalizedmean_(const double* x, const double* p, const int* n, const double* wi) noexcept {
    return zk::guarded_value<double>(double{}, [&]() -> double {
        return zk::signalprocessing::generalized_mean(zk::vec(x, *n), *p, wi);
    });
}

}  // extern "C"
