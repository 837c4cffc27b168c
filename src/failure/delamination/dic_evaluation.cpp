// Compressive failure from a measured stress distribution, the damage
// influence of buckled sub-laminates and the open-hole strength factor.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/utility_arrays.hpp"
#include "failure/delamination/dic.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "numerics/math.hpp"
#include "numerics/signalprocessing.hpp"
#include "zelkor_entries/dic.hpp"

namespace zk::dic {

namespace {

double sum(CVec v) noexcept {
    double s = 0.0;
    for (double x : v) s += x;
    return s;
}

// First position of the largest value of s; with skip >= 0 only the values
// that differ from s[skip] take part (-1 when none does).
std::ptrdiff_t first_largest(const std::vector<double>& s, std::ptrdiff_t skip = -1) noexcept {
    std::ptrdiff_t best = -1;
    for (std::ptrdiff_t k = 0; k < static_cast<std::ptrdiff_t>(s.size()); ++k) {
        // Strict > keeps the first of equal values; for s = {3, 5, 5, 2}, the call without skip
        // gives 1, and skip = 1 gives 0.
        if (skip >= 0 && s[k] == s[skip]) continue;
        if (best < 0 || s[k] > s[best]) best = k;
    }
    return best;
}

// The note when neither valley walk stops inside the curve; its context is
// one integer, one real and one name, all zero.
void note_no_extreme_point() noexcept {
    errorhandling::report_error_single(
        -1, "The extreme value point of weighted stressdistribution curve can not be found");
}

}  // namespace

void compr_failure(Vec fresult, Mat distribution, CVec avgcomprstress, CVec coords, CVec plythickness,
                   double alpha, double comprstrength, double load, double displacement, double length,
                   double width) {
    const double t = sum(plythickness);
    // Outputs are cleared first, so the early return leaves zeros.
    std::fill(fresult.begin(), fresult.end(), 0.0);
    for (std::ptrdiff_t j = 0; j < distribution.cols; ++j)
        for (std::ptrdiff_t i = 0; i < distribution.rows; ++i) distribution(i, j) = 0.0;
    const std::ptrdiff_t n = avgcomprstress.size();
    if (n < 1) {
        errorhandling::report_error_value(-3, "GetComprFailurebyDIC: no measured stress points, nstress =", n);
        return;
    }

    // Points in ascending coordinate order (equal coordinates keep their
    // input order), as magnitudes.
    std::vector<int> order(n);
    // order comes back with 1-based indices, hence the −1 below.
    utility::get_continuous(coords, VecView<int>(order.data(), n), 1);
    std::vector<double> x(n), s(n), w(n);
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        const std::ptrdiff_t j = order[k] - 1;
        // Uses the signed stress and coordinate before taking magnitudes; for example, alpha = 0.1
        // at |coord| = width/8 gives the factor 1 + 0.1·√0.25 = 1.05.
        const double weighted = avgcomprstress[j] * (1.0 + alpha * std::sqrt(2.0 * std::abs(coords[j] / width)));
        x[k] = std::abs(coords[j]);
        s[k] = std::abs(avgcomprstress[j]);
        w[k] = std::abs(weighted);
    }

    // Positions of the two highest distinct measured values.
    const std::ptrdiff_t m1 = first_largest(s);
    std::ptrdiff_t m2 = first_largest(s, m1);
    // When every measured value is equal, there is no second value and both positions coincide.
    if (m2 < 0) m2 = m1;
    const std::ptrdiff_t p1 = std::min(m1, m2), p2 = std::max(m1, m2);

    // Maxima of the normalised measured curve (abscissae 1..n); a flat curve
    // has none.
    int nmax = 0, nmin = 0;
    std::vector<double> maxtab(2 * n), mintab(2 * n);
    const double lo = *std::min_element(s.begin(), s.end()), hi = *std::max_element(s.begin(), s.end());
    // Normalisation runs only when the curve is not flat, so it never divides by a zero range; a
    // flat curve keeps nmax = 0.
    if (hi > lo) {
        std::vector<double> normal(n);
        math::vector_normalize(CVec(s.data(), n), Vec(normal.data(), n));
        signalprocessing::get_peaks(maxtab.data(), mintab.data(), nmax, nmin, normal.data(), peak_hysteresis,
                                    static_cast<int>(n), nullptr);
    }

    std::ptrdiff_t k;  // the failure point
    if (nmax < 2) {
        k = std::min_element(w.begin(), w.end()) - w.begin();
    } else {
        // maxtab holds positions (1-based abscissae) in its first n entries and peak values in its
        // next n; at() turns a position 0-based.
        const double* value = maxtab.data() + n;
        auto at = [&](int m) { return static_cast<std::ptrdiff_t>(maxtab[m]) - 1; };
        int c0 = 0;
        for (int m = 1; m < nmax; ++m)
            if (value[m] > value[c0]) c0 = m;
        int d0 = -1;
        for (int m = 0; m < nmax; ++m)
            if (value[m] != value[c0] && (d0 < 0 || value[m] > value[d0])) d0 = m;
        // c0 stays 0 when all peaks are equal (strict >), and nmax ≥ 2 here, so c0 + 1 is a valid
        // peak.
        if (d0 < 0) d0 = c0 + 1;  // every maximum as high as the highest: the next one
        std::ptrdiff_t d = std::min(at(c0), at(d0)), c = std::max(at(c0), at(d0));
        // When the two highest measured values are not neighbours, the search interval is widened
        // to cover both.
        if (p2 - p1 != 1) {
            d = std::min(d, p1);
            c = std::max(c, p2);
        }
        while (d > 0 && w[d - 1] <= w[d]) --d;
        std::ptrdiff_t i = c;
        while (i < n - 1 && w[i + 1] <= w[i]) ++i;
        if (d == 0 && i == n - 1) note_no_extreme_point();
        // Takes the higher of the two valleys; a tie goes to the right one.
        k = w[d] > w[i] ? d : i;
    }

    // Scale factor that brings the weighted stress at the failure point to the strength; a zero
    // weighted stress there gives inf.
    const double f = std::abs(comprstrength / w[k]);
    if (fresult.size() >= 4) {
        fresult[0] = std::abs(load) * f;
        fresult[1] = std::abs(displacement) * f / length;
        fresult[2] = std::abs(load) * f / (t * width);
        fresult[3] = x[k];
    }
    if (distribution.rows >= n && distribution.cols >= 2)
        for (std::ptrdiff_t r = 0; r < n; ++r) {
            distribution(r, 0) = s[r] * f;
            distribution(r, 1) = w[r] * f;
        }
}

double dmg_influence_factor(CVec plythickness, CMat bukreal, MatView<const int> bukint) {
    const std::ptrdiff_t n = plythickness.size();
    if (n < 1) {
        errorhandling::report_error_value(-3, "GetDmgInfluenceFactor: no plies, nplies =", n);
        return 1.0;
    }
    const double t = sum(plythickness);
    std::vector<double> factor(n, 1.0);
    // Records are limited to n − 1 and to the widths of both record arrays.
    const std::ptrdiff_t records = std::min({n - 1, bukreal.cols, bukint.cols});
    for (std::ptrdiff_t i = 0; i < records; ++i) {
        const int a = bukint(1, i), b = bukint(2, i);
        if (a == 0 || b == 0 || a == -1 || b == -1 || b < a) continue;  // no buckled sub-laminate
        if (a < 1 || b > n) {
            errorhandling::report_error_value(-3, "GetDmgInfluenceFactor: buckled plies outside the stack, interface",
                                              i + 1);
            continue;
        }
        // Later records overwrite earlier ones on overlapping plies.
        for (int p = a; p <= b; ++p) factor[p - 1] = bukreal(1, i);
    }
    double run = 0.0, thickest = 0.0;
    for (std::ptrdiff_t p = 0; p < n; ++p) {
        // Runs of equal factor include unbuckled plies (factor 1). For four plies of 0.25 with
        // plies 1..3 at 0.5, the thickest run is 0.75, c = 0.25 and the result is 0.5^0.25 ≈
        // 0.841.
        run = (p > 0 && factor[p] == factor[p - 1]) ? run + plythickness[p] : plythickness[p];
        thickest = std::max(thickest, run);
    }
    const double c = 1.0 - thickest / t;
    // c is exactly 0 only when one run spans the whole stack.
    return c == 0.0 ? 1.0 : std::pow(2.0 * c, c);
}

double central_open_hole_factor(const laminate::Stack& s, double kt, double radius, double width) noexcept {
    if (s.empty()) {
        errorhandling::report_error_value(-3, "GetCentralOpenHoleFactor: no plies, nplies =", 0);
        return 0.0;
    }
    const laminate::ABD m = laminate::abd_matrices(s);
    // Element 3 of the engineering constants of the recombined laminate matrix serves as nu_xy.
    const double nuxy = laminate::eng_consts_from_abd(laminate::abd_matrix(m.a, m.b, m.d), s.height(), false)[3];
    // For example, radius 3 and width 30 give x = 0.2 and x^(x+1) − x² ≈ 0.1450 − 0.04 = 0.105 as
    // the factor on kt.
    const double x = 2.0 * radius / width;
    const double shape = (kt - 3.0) * (kt - 3.0) + 1.0;
    return (std::pow(x, x + 1.0) - x * x) * kt + std::abs((m.a(0, 0) + m.a(0, 1)) / (2.0 * m.a(1, 1) * shape) - nuxy);
}

}  // namespace zk::dic

extern "C" {

void getcomprfailurebydic_(zk::Fixed<double, 4> fresult, zk::Fixed<double, zk::adjustable, 2> fcomprstressdistribution,
                           const double* avgcomprstress, const double* coords, const double* plythickness,
                           const double* alpha, const double* comprstrength, const double* load,
                           const double* displacement, const double* length, const double* width, const int* nplies,
                           const int* nstress) noexcept {
    zk::guarded_entry([&] {
        const std::ptrdiff_t n = zk::extent(*nstress);
        zk::dic::compr_failure(zk::Vec(fresult, 4), zk::Mat(fcomprstressdistribution, n, 2),
                               zk::CVec(avgcomprstress, n), zk::CVec(coords, n), zk::CVec(plythickness, *nplies),
                               *alpha, *comprstrength, *load, *displacement, *length, *width);
    });
}

double getdmginfluencefactor_(const double* plythickness, zk::Fixed<const double, 12, zk::adjustable> bukrealdatalist,
                              zk::Fixed<const int, 4, zk::adjustable> bukintdatalist, const int* nplies) noexcept {
    return zk::guarded_value(1.0, [&] {
        // nplies − 1 is computed in long long, so it cannot overflow int.
        const std::ptrdiff_t records = zk::extent(*nplies - 1LL);
        return zk::dic::dmg_influence_factor(zk::CVec(plythickness, *nplies), zk::CMat(bukrealdatalist, 12, records),
                                             zk::MatView<const int>(bukintdatalist, 4, records));
    });
}

}  // extern "C"
