// Monotone piecewise cubic Hermite package: slopes, evaluation, integrals.
#include "pchip/pchip.hpp"
#include "core/entry.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "pchip/pchip_xerror.hpp"

namespace zk::pchip {

namespace {

// Library name that every xermsg report in this file passes.
constexpr const char* library = "SLATEC";

// Element i (1-based) of a strided array.
inline double at(const double* a, int i, int inc) noexcept {
    // Element i of a 1-based strided array; the offset is computed in ptrdiff_t so that (i-1)*inc
    // cannot overflow int. Example: i = 3, inc = 2 reads a[4].
    return a[static_cast<std::ptrdiff_t>(i - 1) * inc];
}
inline double& at(double* a, int i, int inc) noexcept {
    return a[static_cast<std::ptrdiff_t>(i - 1) * inc];
}

// Common data checks; reports under `routine` and returns false on failure.
bool check_data(const char* routine, int n, const double* x, int incfd, int& ierr) noexcept {
    // The tests run in this order, so for n = 1 with incfd = 0 the result is ierr = -1. x is
    // always read with unit stride; only f and d use incfd.
    if (n < 2) {
        ierr = -1;
        xermsg(library, routine, "NUMBER OF DATA POINTS LESS THAN TWO", ierr, 1);
        return false;
    }
    if (incfd < 1) {
        ierr = -2;
        xermsg(library, routine, "INCREMENT LESS THAN ONE", ierr, 1);
        return false;
    }
    // Equal neighbours are rejected too: x = {0, 1, 1} fails at i = 3 with ierr = -3.
    for (int i = 2; i <= n; ++i) {
        if (x[i - 1] <= x[i - 2]) {
            ierr = -3;
            xermsg(library, routine, "X-ARRAY NOT STRICTLY INCREASING", ierr, 1);
            return false;
        }
    }
    return true;
}

// Index (1-based, 2 <= ir <= n) of the first interval end x(ir) with
// v < x(ir), searched from ir = lo on; n when there is none.  x is sorted.
int first_end_above(int n, const double* x, int lo, double v) noexcept {
    // upper_bound finds the first x greater than v, starting at x(lo); +1 turns it into a 1-based
    // index, and min clamps the past-the-end result n+1 to n. Example: x = {0, 1, 2, 3}, lo = 2, v
    // = 1.5 gives ir = 3; v = -1 gives 2; v = 7 gives 4.
    const double* p = std::upper_bound(x + (lo - 1), x + n, v);
    return std::min(static_cast<int>(p - x) + 1, n);
}

}  // namespace

double dpchst(double arg1, double arg2) noexcept {
    // Zero is tested before signbit, so -0.0 also yields 0. Example: (-2, 3) gives -1.
    if (arg1 == 0.0 || arg2 == 0.0) return 0.0;
    return std::signbit(arg1) == std::signbit(arg2) ? 1.0 : -1.0;
}

void dpchim(int n, const double* x, const double* f, double* d, int incfd, int& ierr) noexcept {
    if (!check_data("DPCHIM", n, x, incfd, ierr)) return;

    ierr = 0;
    const int nless1 = n - 1;
    double h1 = x[1] - x[0];
    double del1 = (at(f, 2, incfd) - at(f, 1, incfd)) / h1;
    // dsave keeps the last nonzero secant, so a sign change across a flat stretch is still
    // counted.
    double dsave = del1;

    // With two points both slopes equal the single secant, so the curve is a straight line.
    if (nless1 <= 1) {
        at(d, 1, incfd) = del1;
        at(d, n, incfd) = del1;
        return;
    }

    double h2 = x[2] - x[1];
    double del2 = (at(f, 3, incfd) - at(f, 2, incfd)) / h2;
    double hsum = h1 + h2;

    // first point: shape-preserving three-point formula
    double w1 = (h1 + hsum) / hsum;
    double w2 = -h1 / hsum;
    double& d1 = at(d, 1, incfd);
    // This is the three-point end formula ((2 h1 + h2) del1 - h1 del2) / (h1 + h2). Example: h1 =
    // h2 = 1, del1 = 1, del2 = 2 gives w1 = 1.5, w2 = -0.5, d1 = 0.5.
    d1 = w1 * del1 + w2 * del2;
    // An end slope whose sign disagrees with the first secant is zeroed. When the first two
    // secants differ in sign, |d1| is capped at 3|del1|.
    if (dpchst(d1, del1) <= 0.0) {
        d1 = 0.0;
    } else if (dpchst(del1, del2) < 0.0) {
        const double dmax = 3.0 * del1;
        if (std::fabs(d1) > std::fabs(dmax)) d1 = dmax;
    }

    // interior points
    for (int i = 2; i <= nless1; ++i) {
        // For i = 2 the window was filled before the loop; after that each step shifts interval
        // two into interval one.
        if (i > 2) {
            h1 = h2;
            h2 = x[i] - x[i - 1];
            hsum = h1 + h2;
            del1 = del2;
            del2 = (at(f, i + 1, incfd) - at(f, i, incfd)) / h2;
        }
        double& di = at(d, i, incfd);
        di = 0.0;
        const double s = dpchst(del1, del2);
        // When both secants have the same sign, the slope is a weighted harmonic mean. Dividing by
        // dmax keeps the ratios within [-1, 1], and the denominator takes their common sign.
        // Example: h1 = h2 = 1, del1 = 1, del2 = 3 gives w1 = w2 = 0.5 and di = 1 / (0.5/3 + 0.5)
        // = 1.5.
        if (s > 0.0) {
            const double hsumt3 = hsum + hsum + hsum;
            w1 = (hsum + h1) / hsumt3;
            w2 = (hsum + h2) / hsumt3;
            const double dmax = std::max(std::fabs(del1), std::fabs(del2));
            const double dmin = std::min(std::fabs(del1), std::fabs(del2));
            const double drat1 = del1 / dmax;
            const double drat2 = del2 / dmax;
            di = dmin / (w1 * drat1 + w2 * drat2);
        } else if (s < 0.0) {
            ierr += 1;
            dsave = del2;
        } else if (del2 != 0.0) {
            if (dpchst(dsave, del2) < 0.0) ierr += 1;
            dsave = del2;
        }
    }

    // last point: mirrored three-point formula
    w1 = -h2 / hsum;
    w2 = (h2 + hsum) / hsum;
    double& dn = at(d, n, incfd);
    // This mirrors the first-point formula with the last two intervals. The same zeroing and
    // 3|del2| cap follow.
    dn = w1 * del1 + w2 * del2;
    if (dpchst(dn, del2) <= 0.0) {
        dn = 0.0;
    } else if (dpchst(del1, del2) < 0.0) {
        const double dmax = 3.0 * del2;
        if (std::fabs(dn) > std::fabs(dmax)) dn = dmax;
    }
}

void dpchsp(const int ic[2], const double vc[2], int n, const double* x, const double* f, double* d,
            int incfd, double* wk, int nwk, int& ierr) noexcept {
    (void)vc;
    if (!check_data("DPCHSP", n, x, incfd, ierr)) return;
    // Only not-a-knot at both ends is accepted, so vc is never read.
    if (ic[0] != 0 || ic[1] != 0) {
        ierr = -4;
        xermsg(library, "DPCHSP", "IC OUT OF RANGE", ierr, 1);
        return;
    }
    // The elimination keeps the diagonal and the right-hand side, n doubles each.
    if (nwk < 2 * n) {
        ierr = -7;
        xermsg(library, "DPCHSP", "NWK TOO SMALL", ierr, 1);
        return;
    }
    ierr = 0;
    // h(i) and s(i) are the width and secant of the 0-based interval i. Example: s(0) = (f(2) -
    // f(1)) / (x[1] - x[0]).
    auto h = [&](int i) { return x[i + 1] - x[i]; };  // 0-based interval widths
    auto s = [&](int i) { return (at(f, i + 2, incfd) - at(f, i + 1, incfd)) / h(i); };
    if (n == 2) {
        at(d, 1, incfd) = at(d, 2, incfd) = s(0);
        return;
    }
    // Example with f = x^2 on x = {0, 1, 2}: s0 = 1, s1 = 3, c = 1, which gives slopes 0, 2, 4.
    if (n == 3) {  // not-a-knot at both ends: the parabola through the points
        const double h0 = h(0), h1 = h(1), s0 = s(0), s1 = s(1);
        const double c = (s1 - s0) / (h0 + h1);
        at(d, 1, incfd) = s0 - c * h0;
        at(d, 2, incfd) = s0 + c * h0;
        at(d, 3, incfd) = s1 + c * h1;
        return;
    }
    // Tridiagonal system in the slopes: diagonal in wk[0..n), right-hand
    // side in wk[n..2n); forward elimination then back substitution.
    double* diag = wk;
    double* rhs = wk + n;
    // sub(i) and sup(i) are the off-diagonal coefficients of row i. Interior rows read h(i) d(i-1)
    // + 2(h(i-1) + h(i)) d(i) + h(i-1) d(i+1) = rhs. The end rows use the not-a-knot spans
    // x[2]-x[0] and x[n-1]-x[n-3].
    auto sub = [&](int i) { return i == n - 1 ? x[n - 1] - x[n - 3] : h(i); };
    auto sup = [&](int i) { return i == 0 ? x[2] - x[0] : h(i - 1); };
    diag[0] = h(1);
    rhs[0] = ((h(0) + 2.0 * (x[2] - x[0])) * h(1) * s(0) + h(0) * h(0) * s(1)) / (x[2] - x[0]);
    for (int i = 1; i < n - 1; ++i) {
        diag[i] = 2.0 * (h(i - 1) + h(i));
        rhs[i] = 3.0 * (h(i) * s(i - 1) + h(i - 1) * s(i));
    }
    diag[n - 1] = h(n - 3);
    rhs[n - 1] = (h(n - 2) * h(n - 2) * s(n - 3) + (2.0 * (x[n - 1] - x[n - 3]) + h(n - 2)) * h(n - 3) * s(n - 2)) /
                 (x[n - 1] - x[n - 3]);
    // This is Thomas elimination without pivoting. Only an exactly zero pivot is caught, before
    // the division, and reported as -8.
    for (int i = 1; i < n; ++i) {
        if (diag[i - 1] == 0.0) {
            ierr = -8;
            xermsg(library, "DPCHSP", "SINGULAR LINEAR SYSTEM", ierr, 1);
            return;
        }
        const double g = sub(i) / diag[i - 1];
        diag[i] -= g * sup(i - 1);
        rhs[i] -= g * rhs[i - 1];
    }
    if (diag[n - 1] == 0.0) {
        ierr = -8;
        xermsg(library, "DPCHSP", "SINGULAR LINEAR SYSTEM", ierr, 1);
        return;
    }
    // Back substitution writes the slopes straight into d with stride incfd.
    at(d, n, incfd) = rhs[n - 1] / diag[n - 1];
    for (int i = n - 2; i >= 0; --i) at(d, i + 1, incfd) = (rhs[i] - sup(i) * at(d, i + 2, incfd)) / diag[i];
}

void dpchez(int n, const double* x, const double* f, double* d, bool spline, double* wk, int lwk,
            int& ierr) noexcept {
    if (spline) {
        // ic = (0, 0) selects not-a-knot, the only mode dpchsp accepts. vc is unused there.
        static constexpr int ic[2] = {0, 0};
        static constexpr double vc[2] = {0.0, 0.0};
        dpchsp(ic, vc, n, x, f, d, 1, wk, lwk, ierr);
    } else {
        dpchim(n, x, f, d, 1, ierr);
    }
}

void dchfev(double x1, double x2, double f1, double f2, double d1, double d2, int ne,
            const double* xe, double* fe, int next[2], int& ierr) noexcept {
    if (ne < 1) {
        ierr = -1;
        xermsg(library, "DCHFEV", "NUMBER OF EVALUATION POINTS LESS THAN ONE", ierr, 1);
        return;
    }
    // x2 < x1 is allowed (h < 0); only equal endpoints are rejected.
    const double h = x2 - x1;
    if (h == 0.0) {
        ierr = -2;
        xermsg(library, "DCHFEV", "INTERVAL ENDPOINTS EQUAL", ierr, 1);
        return;
    }
    ierr = 0;
    next[0] = 0;
    next[1] = 0;
    // [xmi, xma] is the interval in t = xe - x1 for either orientation, so next counts points
    // outside it on each side.
    const double xmi = std::min(0.0, h);
    const double xma = std::max(0.0, h);
    const double delta = (f2 - f1) / h;
    const double del1 = (d1 - delta) / h;
    const double del2 = (d2 - delta) / h;
    // The cubic in t is f1 + d1 t + c2 t^2 + c3 t^3. Example: x1 = 0, x2 = 1, f = (0, 1), d = (0,
    // 2) gives delta = 1, del1 = -1, del2 = 1, c2 = 1, c3 = 0, so fe = t^2.
    const double c2 = -(del1 + del1 + del2);
    const double c3 = (del1 + del2) / h;
    for (int i = 0; i < ne; ++i) {
        const double t = xe[i] - x1;
        fe[i] = f1 + t * (d1 + t * (c2 + t * c3));
        if (t < xmi) ++next[0];
        if (t > xma) ++next[1];
    }
}

void dpchfe(int n, const double* x, const double* f, const double* d, int incfd, bool& skip, int ne,
            const double* xe, double* fe, int& ierr) noexcept {
    // skip = true lets a caller bypass the data check on later calls. n and incfd still force it
    // because the code below depends on them.
    if (!skip || n < 2 || incfd < 1) {  // never skip checks the data cannot pass
        if (!check_data("DPCHFE", n, x, incfd, ierr)) return;
        skip = true;
    }
    if (ne < 1) {
        ierr = -4;
        xermsg(library, "DPCHFE", "NUMBER OF EVALUATION POINTS LESS THAN ONE", ierr, 1);
        return;
    }
    ierr = 0;

    // Runs of consecutive points (in their stored order) that fall into
    // one interval [x(ir-1), x(ir)] are evaluated together with that
    // interval's cubic; points left of x(1) belong to the first interval and
    // right of x(n) to the last one.  Ordered points take the intervals one
    // after the other; a point out of order finds its interval by bisection,
    // so every point is evaluated once and counted once when extrapolated.
    auto holds = [&](int k, double v) noexcept {
        // holds(k, v) means x(k-1) <= v < x(k), with the first interval open to the left and the
        // last open to the right. Example: x = {0, 1, 2, 3} gives holds(2, -5), holds(4, 2) and
        // holds(4, 9) all true, and holds(3, 2) false.
        return (k == n || v < x[k - 1]) && (k == 2 || !(v < x[k - 2]));
    };
    int jfirst = 1;
    int ir = 2;
    while (jfirst <= ne) {
        const double v = xe[jfirst - 1];
        // The current interval is tried first, then the next one (ascending input), and only then
        // a search from interval 2.
        if (!holds(ir, v)) ir = (ir < n && holds(ir + 1, v)) ? ir + 1 : first_end_above(n, x, 2, v);
        int j = jfirst + 1;  // the first point always belongs to the run
        while (j <= ne && holds(ir, xe[j - 1])) ++j;
        const int nj = j - jfirst;
        int next[2] = {0, 0};
        int ierc = 0;
        // The run's points and results are contiguous, so the cubic fills fe[jfirst-1 .. j-2] in
        // place.
        dchfev(x[ir - 2], x[ir - 1], at(f, ir - 1, incfd), at(f, ir, incfd), at(d, ir - 1, incfd),
               at(d, ir, incfd), nj, xe + (jfirst - 1), fe + (jfirst - 1), next, ierc);
        if (ierc < 0) {
            ierr = -5;
            xermsg(library, "DPCHFE", "ERROR RETURN FROM DCHFEV -- FATAL", ierr, 2);
            return;
        }
        // Only the end intervals can hold points outside [x(1), x(n)]. With n = 2 both counts are
        // added.
        if (ir == 2) ierr += next[0];
        if (ir == n) ierr += next[1];
        jfirst = j;
    }
}

double dchfie(double x1, double x2, double f1, double f2, double d1, double d2, double a,
              double b) noexcept {
    // A zero-width interval integrates to 0 rather than dividing by h.
    if (x1 == x2) return 0.0;
    const double h = x2 - x1;
    // The limits are mapped to unit coordinates (ta1 + ta2 = 1). phi and psi are antiderivatives
    // of the Hermite basis. Example: x = (0, 1), f = (1, 1), d = (0, 0), a = 0, b = 1 gives fterm
    // = 2 and a result of 1.
    const double ta1 = (a - x1) / h;
    const double ta2 = (x2 - a) / h;
    const double tb1 = (b - x1) / h;
    const double tb2 = (x2 - b) / h;
    auto phi = [](double t) { const double u = t * t * t; return u * (2.0 - t); };
    auto psi = [](double t) { const double u = t * t * t; return u * (3.0 * t - 4.0); };
    const double fterm = f1 * (phi(ta2) - phi(tb2)) + f2 * (phi(tb1) - phi(ta1));
    const double dterm = (d1 * (psi(tb2) - psi(ta2)) + d2 * (psi(tb1) - psi(ta1))) * (h / 6.0);
    return 0.5 * h * (fterm + dterm);
}

double dpchid(int n, const double* x, const double* f, const double* d, int incfd, bool& skip, int ia,
              int ib, int& ierr) noexcept {
    if (!skip || n < 2 || incfd < 1) {
        if (!check_data("DPCHID", n, x, incfd, ierr)) return 0.0;
        skip = true;
    }
    // Out-of-range indices give -4 before any summation.
    if (ia < 1 || ia > n || ib < 1 || ib > n) {
        ierr = -4;
        xermsg(library, "DPCHID", "IA OR IB OUT OF RANGE", ierr, 1);
        return 0.0;
    }
    ierr = 0;
    if (ia == ib) return 0.0;
    const int low = std::min(ia, ib);
    const int iup = std::max(ia, ib) - 1;
    double sum = 0.0;
    // Each interval contributes h/2 (f(i) + f(i+1)) + h^2/12 (d(i) - d(i+1)), which is exact for
    // the cubic. Example: f = x^2 on [0, 1], d = (0, 2) gives 1/3.
    for (int i = low; i <= iup; ++i) {
        const double h = x[i] - x[i - 1];
        sum += h * ((at(f, i, incfd) + at(f, i + 1, incfd)) +
                    (at(d, i, incfd) - at(d, i + 1, incfd)) * (h / 6.0));
    }
    const double value = 0.5 * sum;
    // Reversed indices negate the sum.
    return ia > ib ? -value : value;
}

double dpchia(int n, const double* x, const double* f, const double* d, int incfd, bool& skip, double a,
              double b, int& ierr) noexcept {
    double value = 0.0;
    if (!skip || n < 2 || incfd < 1) {
        if (!check_data("DPCHIA", n, x, incfd, ierr)) return value;
    }
    // skip is set even when the check was bypassed, so the dpchid call below does not repeat it.
    skip = true;
    ierr = 0;
    // Limits outside the data still integrate by continuing the end cubics; ierr only flags them,
    // with 1 for a, 2 for b and 3 for both.
    if (a < x[0] || a > x[n - 1]) ierr += 1;
    if (b < x[0] || b > x[n - 1]) ierr += 2;

    auto cubic = [&](int il, int ir, double lo, double hi) {
        return dchfie(x[il - 1], x[ir - 1], at(f, il, incfd), at(f, ir, incfd), at(d, il, incfd),
                      at(d, ir, incfd), lo, hi);
    };

    if (a != b) {
        const double xa = std::min(a, b);
        const double xb = std::max(a, b);
        // Both limits at or left of x(2) use the first cubic alone, and dchfie accepts a, b in
        // either order.
        if (xb <= x[1]) {
            value = cubic(1, 2, a, b);
        } else if (xa >= x[n - 2]) {
            value = cubic(n - 1, n, a, b);
        } else {
            // ia: first point with x(ia) >= xa (1 when xa <= x(1));
            // ib: last point with x(ib) <= xb (n when xb >= x(n))
            int ia = 1;
            // Example: x = {0, 1, 2, 3}, xa = 0.5, xb = 2.5 gives ia = 2 and ib = 3.
            for (int i = 1; i <= n - 1; ++i)
                if (xa > x[i - 1]) ia = i + 1;
            int ib = n;
            for (int i = n; i >= ia; --i)
                if (xb < x[i - 1]) ib = i - 1;
            // ib < ia (then ib = ia-1) means both limits lie inside one interior interval.
            // Example: xa = 1.2, xb = 1.8 gives cubic(2, 3).
            if (ib < ia) {
                value = cubic(ib, ia, a, b);
            } else {
                // Whole intervals from x(ia) to x(ib) come from dpchid, and the partial pieces at
                // either end are added after.
                if (ib > ia) {
                    int ierd = 0;
                    value = dpchid(n, x, f, d, incfd, skip, ia, ib, ierd);
                    if (ierd < 0) {
                        ierr = -4;
                        xermsg(library, "DPCHIA", "TROUBLE IN DPCHID", ierr, 1);
                        return value;
                    }
                }
                if (xa < x[ia - 1]) {
                    const int il = std::max(1, ia - 1);
                    value += cubic(il, il + 1, xa, x[ia - 1]);
                }
                if (xb > x[ib - 1]) {
                    const int ir = std::min(ib + 1, n);
                    value += cubic(ir - 1, ir, x[ib - 1], xb);
                }
                // The pieces were summed from xa to xb, so the sign is restored for a > b.
                if (a > b) value = -value;
            }
        }
    }
    return value;
}

double dpchqa(int n, const double* x, const double* f, const double* d, double a, double b,
              int& ierr) noexcept {
    // With skip true and unit stride, check_data runs only for n < 2; the increase of x is not
    // verified.
    bool skip = true;
    return dpchia(n, x, f, d, 1, skip, a, b, ierr);
}

double dpchdf(int k, const double* x, double* s, int& ierr) noexcept {
    if (k < 3) {
        ierr = -1;
        xermsg(library, "DPCHDF", "K LESS THAN THREE", ierr, 1);
        return 0.0;
    }
    // Divided differences are built in place: after pass j, s[i-1] holds the order-j difference
    // over points i..i+j.
    for (int j = 2; j <= k - 1; ++j) {
        const int itmax = k - j;
        for (int i = 1; i <= itmax; ++i) s[i - 1] = (s[i] - s[i - 1]) / (x[i + j - 1] - x[i - 1]);
    }
    double value = s[0];
    // Nested evaluation of the derivative at x(k). Example: k = 3, x = {0, 1, 2}, s = {1, 3} (from
    // x^2) gives s[0] = 1, then 3 + 1*1 = 4.
    for (int i = 2; i <= k - 1; ++i) value = s[i - 1] + value * (x[k - 1] - x[i - 1]);
    ierr = 0;
    return value;
}

}  // namespace zk::pchip

namespace pc = zk::pchip;

extern "C" {

double dpchst_(const double* arg1, const double* arg2) noexcept {
    // double{} (0.0) is the fallback value handed to guarded_value.
    return zk::guarded_value<double>(double{}, [&]() -> double { return pc::dpchst(*arg1, *arg2); });
}

void dpchim_(const int* n, const double* x, const double* f, double* d, const int* incfd,
             int* ierr) noexcept {
    zk::guarded_entry([&] {
        pc::dpchim(*n, x, f, d, *incfd, *ierr);
    });
}

void dpchsp_(const int* ic, const double* vc, const int* n, const double* x, const double* f, double* d,
             const int* incfd, double* wk, const int* nwk, int* ierr) noexcept {
    zk::guarded_entry([&] {
        pc::dpchsp(ic, vc, *n, x, f, d, *incfd, wk, *nwk, *ierr);
    });
}

void dpchez_(const int* n, const double* x, const double* f, double* d, const int* spline, double* wk,
             const int* lwk, int* ierr) noexcept {
    zk::guarded_entry([&] {
        // A null lwk passes 0, so a spline request is then rejected with NWK TOO SMALL.
        pc::dpchez(*n, x, f, d, *spline != 0, wk, lwk ? *lwk : 0, *ierr);
    });
}

void dchfev_(const double* x1, const double* x2, const double* f1, const double* f2, const double* d1,
             const double* d2, const int* ne, const double* xe, double* fe, int* next,
             int* ierr) noexcept {
    zk::guarded_entry([&] {
        pc::dchfev(*x1, *x2, *f1, *f2, *d1, *d2, *ne, xe, fe, next, *ierr);
    });
}

void dpchfe_(const int* n, const double* x, const double* f, const double* d, const int* incfd, int* skip,
             const int* ne, const double* xe, double* fe, int* ierr) noexcept {
    zk::guarded_entry([&] {
        // The int flag becomes bool for the call and is written back, so a check performed inside
        // sets *skip to 1.
        bool s = *skip != 0;
        pc::dpchfe(*n, x, f, d, *incfd, s, *ne, xe, fe, *ierr);
        *skip = s ? 1 : 0;
    });
}

double dchfie_(const double* x1, const double* x2, const double* f1, const double* f2, const double* d1,
               const double* d2, const double* a, const double* b) noexcept {
    return zk::guarded_value<double>(double{}, [&]() -> double {
        return pc::dchfie(*x1, *x2, *f1, *f2, *d1, *d2, *a, *b);
    });
}

double dpchid_(const int* n, const double* x, const double* f, const double* d, const int* incfd,
               int* skip, const int* ia, const int* ib, int* ierr) noexcept {
    return zk::guarded_value<double>(double{}, [&]() -> double {
        bool s = *skip != 0;
        // skip round-trips here the same way as in dpchfe_.
        const double v = pc::dpchid(*n, x, f, d, *incfd, s, *ia, *ib, *ierr);
        *skip = s ? 1 : 0;
        return v;
    });
}

double dpchia_(const int* n, const double* x, const double* f, const double* d, const int* incfd,
               int* skip, const double* a, const double* b, int* ierr) noexcept {
    return zk::guarded_value<double>(double{}, [&]() -> double {
        bool s = *skip != 0;
        // Here too skip goes to bool and back, so a data check done inside dpchia leaves *skip = 1
        // for later calls.
        const double v = pc::dpchia(*n, x, f, d, *incfd, s, *a, *b, *ierr);
        *skip = s ? 1 : 0;
        return v;
    });
}

double dpchqa_(const int* n, const double* x, const double* f, const double* d, const double* a,
               const double* b, int* ierr) noexcept {
    return zk::guarded_value<double>(double{}, [&]() -> double {
        return pc::dpchqa(*n, x, f, d, *a, *b, *ierr);
    });
}

double dpchdf_(const int* k, const double* x, double* s, int* ierr) noexcept {
    return zk::guarded_value<double>(double{}, [&]() -> double {
        // k, x and s pass straight through, and s is overwritten by the difference table.
        return pc::dpchdf(*k, x, s, *ierr);
    });
}

}  // extern "C"
