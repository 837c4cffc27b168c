// Norms, minors and matrix tests of module math.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "numerics/math.hpp"

namespace zk::math {

namespace {

std::size_t count(int n) noexcept { return n > 0 ? static_cast<std::size_t>(n) : 0u; }

// The exponent of the p-norms: p, or the floor when p is smaller (or NaN).
double lp_exponent(double p) noexcept { return p > lp_exponent_floor ? p : lp_exponent_floor; }

// The max(1, min(m, n)) singular values of the m x n matrix x.
std::vector<double> singular_values_of(std::span<const double> x, int m, int n) {
    std::vector<double> sv(count(std::max(1, std::min(m, n))));
    singular_values(CMatRef{x.data(), m, n}, sv.data());
    return sv;
}

double lu_determinant(std::span<const double> a, int n) noexcept {
    return lu_fact_determinant(CMatRef{a.data(), n, n});
}

}  // namespace

double spectral_norm(std::span<const double> x, int m, int n) noexcept {
    // The largest entry of the whole singular-value matrix: the singular
    // values and its zeros.
    const std::vector<double> sv = singular_values_of(x, m, n);
    // A decomposition that failed on non-finite entries has no norm.
    if (std::any_of(sv.begin(), sv.end(), [](double s) { return std::isnan(s); }))
        return std::numeric_limits<double>::quiet_NaN();
    double largest = max_skip_nan(sv);
    if (count(m) * count(n) > sv.size() && !(largest >= 0.0)) largest = 0.0;
    return largest;
}

double nuclear_norm(std::span<const double> x, int m, int n) noexcept {
    double sum = 0.0;
    for (double s : singular_values_of(x, m, n)) sum += s;
    return sum;
}

double schatten_norm(std::span<const double> x, double p, int m, int n) noexcept {
    const double pe = lp_exponent(p);
    double sum = 0.0;
    for (double s : singular_values_of(x, m, n)) sum += std::pow(s, pe);
    return std::pow(sum, 1.0 / pe);
}

double lp_norm(std::span<const double> x, double p) noexcept {
    const double pe = lp_exponent(p);
    double sum = 0.0;
    for (double v : x) sum += std::pow(std::abs(v), pe);
    return std::pow(sum, 1.0 / pe);
}

double euclidean_norm(std::span<const double> x) noexcept { return std::sqrt(dot_product(x, x)); }

double trace(std::span<const double> x, int n) noexcept {
    double sum = 0.0;
    for (std::size_t i = 0; i < count(n); ++i) sum += x[i * count(n) + i];
    return sum;
}

double euclidean_distance(std::span<const double> x, std::span<const double> y) noexcept {
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) sum += (x[i] - y[i]) * (x[i] - y[i]);
    return std::sqrt(sum);
}

double euclidean_angle(std::span<const double> x, std::span<const double> y) noexcept {
    double c = dot_product(x, y) / (euclidean_norm(x) * euclidean_norm(y));
    // Clamp from below, then from above; a NaN quotient takes the clamp's
    // value, so a zero vector gives pi.
    c = c > -1.0 ? c : -1.0;
    c = c < 1.0 ? c : 1.0;
    return std::acos(c);
}

double principal_minor(std::span<const double> sm, int i, int k) noexcept {
    if (i > k) return std::numeric_limits<double>::quiet_NaN();  // no such block
    if (i == 1) return sm[0];
    if (i == k || i <= 0) return lu_determinant(sm, i);
    const std::size_t bi = count(i), bk = count(k);
    std::vector<double> block(bi * bi);
    for (std::size_t c = 0; c < bi; ++c)
        std::copy_n(sm.begin() + static_cast<std::ptrdiff_t>(c * bk), bi,
                    block.begin() + static_cast<std::ptrdiff_t>(c * bi));
    return lu_determinant(block, i);
}

double first_minor(std::span<const double> sm, int i, int j, int k) noexcept {
    if (i < 1 || i > k || j < 1 || j > k) return std::numeric_limits<double>::quiet_NaN();
    const std::size_t bk = count(k), bm = bk - 1;
    std::vector<double> minor(bm * bm);
    std::size_t pos = 0;
    for (std::size_t c = 0; c < bk; ++c) {
        if (c + 1 == static_cast<std::size_t>(j)) continue;
        for (std::size_t r = 0; r < bk; ++r)
            if (r + 1 != static_cast<std::size_t>(i)) minor[pos++] = sm[c * bk + r];
    }
    return lu_determinant(minor, k - 1);
}

bool is_positive_definite(std::span<const double> x, int n, double tolerance) noexcept {
    std::vector<double> ev(std::max<std::size_t>(count(n), 1));
    matrix_eigenvalues(CMatRef{x.data(), n, n}, ev.data());
    const double det = lu_determinant(x, n);
    const bool eigen_ok = std::all_of(ev.begin(), ev.begin() + static_cast<std::ptrdiff_t>(count(n)),
                                      [tolerance](double e) { return e > tolerance; });
    return eigen_ok && det > 0.0;
}

int monotonicity(std::span<const double> x) noexcept {
    auto every_pair = [x](auto holds) {
        for (std::size_t i = 0; i + 1 < x.size(); ++i)
            if (!holds(x[i], x[i + 1])) return false;
        return true;
    };
    if (every_pair([](double a, double b) { return a > b; })) return -2;
    if (every_pair([](double a, double b) { return a >= b; })) return -1;
    if (every_pair([](double a, double b) { return a < b; })) return 2;
    if (every_pair([](double a, double b) { return a <= b; })) return 1;
    return 0;
}

}  // namespace zk::math

namespace {

std::span<const double> mat(const double* p, int m, int n) noexcept {
    return {p, (m > 0 && n > 0) ? static_cast<std::size_t>(m) * static_cast<std::size_t>(n) : 0u};
}

}  // namespace

extern "C" {

double spectralnorm_(const double* x, const int* m, const int* n) noexcept {
    return zk::math::spectral_norm(mat(x, *m, *n), *m, *n);
}
double nuclearnorm_(const double* x, const int* m, const int* n) noexcept {
    return zk::math::nuclear_norm(mat(x, *m, *n), *m, *n);
}
double schattennorm_(const double* x, const double* p, const int* m, const int* n) noexcept {
    return zk::math::schatten_norm(mat(x, *m, *n), *p, *m, *n);
}
double lpmatrixnorm_(const double* x, const double* p, const int* n, const int* m) noexcept {
    return zk::math::lp_norm(mat(x, *n, *m), *p);
}
double lpvectornorm_(const double* x, const double* p, const int* n) noexcept {
    return zk::math::lp_norm(zk::math::cvec(x, *n), *p);
}
double matrixnorm_(const double* x, const int* n, const int* m) noexcept {
    return zk::math::euclidean_norm(mat(x, *n, *m));
}
double vectornorm_(const double* x, const int* n) noexcept {
    return zk::math::euclidean_norm(zk::math::cvec(x, *n));
}
double trace_(const double* x, const int* n) noexcept { return zk::math::trace(mat(x, *n, *n), *n); }
double euclideandistance_(const double* x, const double* y, const int* n) noexcept {
    return zk::math::euclidean_distance(zk::math::cvec(x, *n), zk::math::cvec(y, *n));
}
double euclideanangle_(const double* x, const double* y, const int* n) noexcept {
    return zk::math::euclidean_angle(zk::math::cvec(x, *n), zk::math::cvec(y, *n));
}
double getprincipleminor_(const double* sm, const int* i, const int* k) noexcept {
    return zk::math::principal_minor(mat(sm, *k, *k), *i, *k);
}
double getfirstminor_(const double* sm, const int* i, const int* j, const int* k) noexcept {
    return zk::math::first_minor(mat(sm, *k, *k), *i, *j, *k);
}
double getcofactor_(const double* mij, const int* i, const int* j) noexcept {
    return zk::math::cofactor(*mij, *i, *j);
}
zk::lgl ispositivedefinite_(const double* x, const int* n, const double* tolerance) noexcept {
    return zk::to_lgl(zk::math::is_positive_definite(mat(x, *n, *n), *n, tolerance ? *tolerance : 1e-8));
}
int monoticity_(const double* x, const int* n) noexcept {
    return zk::math::monotonicity(zk::math::cvec(x, *n));
}

}  // extern "C"
