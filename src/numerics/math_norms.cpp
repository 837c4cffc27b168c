// Norms, minors and matrix tests of module math.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/entry.hpp"
#include "zelkor_entries/math.hpp"

#include "numerics/math.hpp"
#include "numerics/small_buffer.hpp"

namespace zk::math {

namespace {

// The exponent of the p-norms: p, or the floor when p is smaller (or NaN).
double lp_exponent(double p) noexcept { return p > lp_exponent_floor ? p : lp_exponent_floor; }

// The max(1, min(m, n)) singular values of the m x n matrix x.
class SingularValues {
public:
    // Sized max(1, min(rows, cols)): a 3 x 5 matrix gets 3 values, and an empty 0 x 4 one still
    // gets one slot, so values() is never empty.
    explicit SingularValues(CMat x) : sv_(std::max<std::ptrdiff_t>(1, std::min(x.rows, x.cols))) {
        singular_values(x, Vec{sv_.data(), static_cast<std::ptrdiff_t>(sv_.size())});
    }
    // The view points into sv_, so it is valid only while this object lives.
    CVec values() const noexcept { return sv_; }

private:
    SmallBuffer<double, 16> sv_;
};

}  // namespace

double spectral_norm(CMat x) {
    // The largest entry of the whole singular-value matrix: the singular
    // values and its zeros.
    const SingularValues sv(x);
    const CVec values = sv.values();
    // A decomposition that failed on non-finite entries has no norm.
    if (std::any_of(values.begin(), values.end(), [](double s) { return std::isnan(s); }))
        return std::numeric_limits<double>::quiet_NaN();
    double largest = max_skip_nan(values);
    // A matrix with more entries than singular values has zeros in its singular-value matrix, so
    // the norm is at least 0; a 2 x 3 matrix has 6 entries and 2 values. A 1 x 1 or empty matrix
    // keeps the maximum as found.
    if (x.size() > values.size() && !(largest >= 0.0)) largest = 0.0;
    return largest;
}

double nuclear_norm(CMat x) {
    const SingularValues sv(x);
    double sum = 0.0;
    for (double s : sv.values()) sum += s;
    return sum;
}

double schatten_norm(CMat x, double p) {
    // p below the floor (zero, negative or NaN) is raised to it; p = 1 gives the nuclear norm, p =
    // 2 the Frobenius norm.
    const double pe = lp_exponent(p);
    const SingularValues sv(x);
    double sum = 0.0;
    for (double s : sv.values()) sum += std::pow(s, pe);
    return std::pow(sum, 1.0 / pe);
}

// Entries enter by absolute value, and no entries give 0. For p = 2 and x = (3, -4) the result is
// sqrt(9 + 16) = 5.
double lp_norm(CVec x, double p) noexcept {
    const double pe = lp_exponent(p);
    double sum = 0.0;
    for (double v : x) sum += std::pow(std::abs(v), pe);
    return std::pow(sum, 1.0 / pe);
}

double euclidean_norm(CVec x) noexcept { return std::sqrt(dot_product(x, x)); }

// Walks x.rows diagonal entries, so x needs at least as many columns as rows.
double trace(CMat x) noexcept {
    double sum = 0.0;
    for (std::ptrdiff_t i = 0; i < x.rows; ++i) sum += x(i, i);
    return sum;
}

// The loop runs over x.size() entries; y must have at least that many.
double euclidean_distance(CVec x, CVec y) noexcept {
    double sum = 0.0;
    for (std::ptrdiff_t i = 0; i < x.size(); ++i) sum += (x[i] - y[i]) * (x[i] - y[i]);
    return std::sqrt(sum);
}

double euclidean_angle(CVec x, CVec y) noexcept {
    double c = dot_product(x, y) / (euclidean_norm(x) * euclidean_norm(y));
    // Clamp from below, then from above; a NaN quotient takes the clamp's
    // value, so a zero vector gives pi.
    c = c > -1.0 ? c : -1.0;
    // Clamping also keeps rounding just outside [-1, 1] from making acos return NaN for parallel
    // or opposite vectors.
    c = c < 1.0 ? c : 1.0;
    return std::acos(c);
}

double principal_minor(CMat sm, int i) {
    const std::ptrdiff_t k = sm.rows;
    if (i > k) return std::numeric_limits<double>::quiet_NaN();  // no such block
    if (i == 1) return sm(0, 0);
    // For i == k the first i * i entries are the whole matrix, so a view suffices.
    if (i == k || i <= 0) return lu_fact_determinant(CMat{sm.data, i, i});
    // A smaller leading block is copied through sm(r, c) rather than viewed; for k = 3 and i = 2
    // it takes sm(0,0), sm(1,0), sm(0,1), sm(1,1).
    ScratchMat<> block(i, i);
    for (std::ptrdiff_t c = 0; c < i; ++c)
        for (std::ptrdiff_t r = 0; r < i; ++r) block(r, c) = sm(r, c);
    return lu_fact_determinant(block);
}

double first_minor(CMat sm, int i, int j) {
    const std::ptrdiff_t k = sm.rows;
    if (i < 1 || i > k || j < 1 || j > k) return std::numeric_limits<double>::quiet_NaN();
    // Entries go to minor.data() in sequence, column loop outermost, skipping column j - 1 and row
    // i - 1; for k = 3, i = 1, j = 2 it keeps rows 1 and 2 of columns 0 and 2. For k = 1 the minor
    // is 0 x 0.
    ScratchMat<> minor(k - 1, k - 1);
    std::ptrdiff_t pos = 0;
    for (std::ptrdiff_t c = 0; c < k; ++c) {
        if (c + 1 == j) continue;
        for (std::ptrdiff_t r = 0; r < k; ++r)
            if (r + 1 != i) minor.data()[pos++] = sm(r, c);
    }
    return lu_fact_determinant(minor);
}

bool is_positive_definite(CMat x, double tolerance) {
    const std::ptrdiff_t n = x.rows;
    SmallBuffer<double, 16> ev(n);
    matrix_eigenvalues(x, Vec{ev.data(), x.rows});
    const double det = lu_fact_determinant(x);
    const double* first = ev.data();
    // A NaN eigenvalue fails e > tolerance, so it makes the test false.
    const bool eigen_ok = std::all_of(first, first + n, [tolerance](double e) { return e > tolerance; });
    return eigen_ok && det > 0.0;
}

int monotonicity(CVec x) noexcept {
    auto every_pair = [x](auto holds) {
        for (std::ptrdiff_t i = 0; i + 1 < x.size(); ++i)
            if (!holds(x[i], x[i + 1])) return false;
        return true;
    };
    // Strict tests come before their non-strict forms, so (1, 1) gives -1 and (1, 2, 2) gives 1;
    // fewer than two entries pass every test and give -2. A pair with a NaN fails all four, giving
    // 0.
    if (every_pair([](double a, double b) { return a > b; })) return -2;
    if (every_pair([](double a, double b) { return a >= b; })) return -1;
    if (every_pair([](double a, double b) { return a < b; })) return 2;
    if (every_pair([](double a, double b) { return a <= b; })) return 1;
    return 0;
}

}  // namespace zk::math

extern "C" {

double lpmatrixnorm_(const double* x, const double* p, const int* n, const int* m) noexcept {
    return zk::guarded_value(0.0, [&] { return zk::math::lp_norm(zk::mat(x, *n, *m).flat(), *p); });
}
double matrixnorm_(const double* x, const int* n, const int* m) noexcept {
    return zk::guarded_value(0.0, [&] { return zk::math::euclidean_norm(zk::mat(x, *n, *m).flat()); });
}

}  // extern "C"
