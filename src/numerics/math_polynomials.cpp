// Cubic equations and polynomial fitting of module math.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "numerics/math.hpp"
#include "numerics/small_buffer.hpp"
#include "zelkor_entries/math.hpp"

namespace zk::math {

namespace {

constexpr double two_pi_3 = 2.0943951023931953;
constexpr double four_pi_3 = 4.1887902047863905;
constexpr double pi_6 = 0.5235987755982988;

// Largest number of coefficients fitted; beyond it the normal matrix alone
// would take more memory and time than any meaningful fit.
constexpr int max_fit_coefficients = 1024;

constexpr const char* fit_problem = "Problem in polynom fitting function";

// Ascending order by compare-and-swap; NaN values stay where they are.
void sort3(double& a, double& b, double& c) noexcept {
    if (b < a) std::swap(a, b);
    if (c < b) std::swap(b, c);
    if (b < a) std::swap(a, b);
}

}  // namespace

double cuberoot(double a) noexcept {
    if (a == 0.0) return 0.0;
    if (a > 0.0) return std::exp(std::log(a) / 3.0);
    return -std::exp(std::log(std::abs(a)) / 3.0);
}

CubicRoots reduced_cubic_roots(double p, double q) noexcept {
    const double p3 = p * p * p;
    const double d = 0.25 * q * q + p3 / 27.0;
    CubicRoots r;
    if (d >= 0.0) {
        const double u = std::sqrt(d) - q / 2.0;
        const double v = -q / 2.0 - std::sqrt(d);
        r.x1 = r.x2 = r.x3 = cuberoot(v) + cuberoot(u);
        return r;
    }
    // Three real roots: the trigonometric form.
    const double rr = std::sqrt(-p3 / 27.0);
    const double phi = std::atan(q / std::sqrt(4.0 * rr * rr - q * q)) / 3.0 + pi_6;
    const double s = 2.0 * cuberoot(rr);
    r.x1 = s * std::cos(phi);
    r.x2 = s * std::cos(phi + two_pi_3);
    r.x3 = s * std::cos(phi + four_pi_3);
    sort3(r.x1, r.x2, r.x3);
    return r;
}

CubicRoots cubic_roots(double a, double b, double c, double d) noexcept {
    const double s = b / (3.0 * a);
    const double pp = c / a - 3.0 * s * s;
    const double qq = d / a - (c / a) * s + 2.0 * std::pow(s, 3.0);
    CubicRoots r = reduced_cubic_roots(pp, qq);
    r.x1 -= s;
    r.x2 -= s;
    r.x3 -= s;
    return r;
}

void polynomial_fit(Vec coef, CVec vx, CVec vy, int d) {
    // n coefficients of the powers 0 .. d; d = -1 reaches LAPACK with an
    // empty matrix, whose argument check ends the process.
    const int n = d < max_fit_coefficients ? d + 1 : max_fit_coefficients + 1;
    const std::ptrdiff_t N = extent(n);
    std::fill_n(coef.begin(), std::min(N, coef.size()), 0.0);
    if (n > max_fit_coefficients) {
        zk::errorhandling::report_error(-2, fit_problem);
        return;
    }
    const std::ptrdiff_t m = vx.size();
    const std::ptrdiff_t my = std::min(vy.size(), m);

    // Normal matrix A = X^T X and X^T vy of the Vandermonde matrix
    // X(i, j) = vx(i)^(j - 1), built row by row.
    ScratchMat<> a(n, n), ainv(n, n);
    SmallBuffer<double, 16> xty(N), row(N);
    for (std::ptrdiff_t i = 0; i < m; ++i) {
        double power = 1.0;
        for (std::ptrdiff_t j = 0; j < N; ++j) {
            row[j] = power;
            power *= vx[i];
        }
        for (std::ptrdiff_t k = 0; k < N; ++k)
            for (std::ptrdiff_t j = 0; j < N; ++j) a(j, k) += row[j] * row[k];
        if (i < my)
            for (std::ptrdiff_t j = 0; j < N; ++j) xty[j] += row[j] * vy[i];
    }

    // A singular normal matrix has no inverse: the coefficients stay zero.
    if (!lu_inverse(a, ainv)) {
        zk::errorhandling::report_error(-2, fit_problem);
        return;
    }

    // coef = A^-1 (X^T vy)
    for (std::ptrdiff_t j = 0; j < std::min(N, coef.size()); ++j) {
        double sum = 0.0;
        for (std::ptrdiff_t k = 0; k < N; ++k) sum += ainv(j, k) * xty[k];
        coef[j] = sum;
    }
}

}  // namespace zk::math

extern "C" {

void specialcase_(const double* p, const double* q, double* xx1, double* xx2, double* xx3) noexcept {
    zk::guarded_entry([&] {
        const zk::math::CubicRoots r = zk::math::reduced_cubic_roots(*p, *q);
        *xx1 = r.x1;
        *xx2 = r.x2;
        *xx3 = r.x3;
    });
}

void solution3pe_(const double* a, const double* b, const double* c, const double* d, double* x1,
                  double* x2, double* x3) noexcept {
    zk::guarded_entry([&] {
        const zk::math::CubicRoots r = zk::math::cubic_roots(*a, *b, *c, *d);
        *x1 = r.x1;
        *x2 = r.x2;
        *x3 = r.x3;
    });
}

void polynomialfitting_(zk::FArray<double, 1> result, zk::FArray<const double, 1> vx,
                        zk::FArray<const double, 1> vy, const int* d) noexcept {
    zk::guarded_entry([&] {
        // The inputs as contiguous vectors (they may come with any stride).
        const auto gather = [](const zk::FArray<const double, 1>& v) {
            std::vector<double> out(static_cast<std::size_t>(v.size()));
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = v.data[static_cast<std::ptrdiff_t>(i) * v.stride[0]];
            return out;
        };
        const std::vector<double> x = gather(vx), y = gather(vy);
        const std::ptrdiff_t n = result.size();
        if (result.stride[0] == 1) {
            zk::math::polynomial_fit({result.data, n}, x, y, *d);
            return;
        }
        std::vector<double> coef(static_cast<std::size_t>(n));
        zk::math::polynomial_fit(coef, x, y, *d);
        for (std::ptrdiff_t i = 0; i < n; ++i) result.data[i * result.stride[0]] = coef[static_cast<std::size_t>(i)];
    });
}

}  // extern "C"
