// Nearest positive-definite and correlation matrices of module math.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "numerics/math.hpp"
#include "numerics/small_buffer.hpp"
#include "zelkor_entries/math.hpp"

namespace zk::math {

namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();  // 2^-52

// Bounds of the repair loops.  Finite input ends long before them (the
// diagonal shift grows with k^2 and the shrinkage reaches the identity);
// they stop a matrix that can never pass the Cholesky test, which is then
// returned as NaN in every entry with a record.  Only finite matrices reach
// LAPACK in them: its iterations need not end on others.
constexpr int max_diagonal_shifts = 100;
constexpr int max_shrink_steps = 1000;

constexpr double pi_6 = 0.5235987755982988;
constexpr double pi_2 = 1.5707963267948966;

// Scratch matrices of the routines: n x n, zero-filled, on the stack up to 16 x 16.
using Matrix = ScratchMat<>;

void copy(CMat from, Mat to) noexcept { std::copy_n(from.data, from.size(), to.data); }
bool equal(CMat a, CMat b) noexcept { return std::equal(a.data, a.data + a.size(), b.data); }

// Pairwise maximum that takes its second operand when either is NaN.
double max2(double a, double b) noexcept { return a > b ? a : b; }

bool all_finite(CVec v) noexcept {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

double smallest_eigenvalue(CMat a) {
    SmallBuffer<double, 16> ev(a.rows);
    matrix_eigenvalues(a, Vec{ev.data(), a.rows});
    return min_skip_nan(CVec{ev.data(), a.rows});
}

struct Effective {
    SmallBuffer<double, 16> weights;
    double tol;
    int maxiter;
    CorrelationKind kind;
    explicit Effective(std::ptrdiff_t n) : weights(n) {}
};

void settle(Effective& e, const CorrelationOptions& opt, std::ptrdiff_t n) {
    const bool given = opt.weights.size() >= n &&
                       std::any_of(opt.weights.begin(), opt.weights.begin() + n,
                                   [](double w) { return w != -1.0; });
    for (std::ptrdiff_t i = 0; i < n; ++i) e.weights[static_cast<std::size_t>(i)] = given ? opt.weights[i] : 1.0;
    e.tol = opt.tol > 0.0 ? std::max(opt.tol, eps) : static_cast<double>(n) * eps;
    e.maxiter = std::max(opt.maxiter, 1);
    e.kind = (opt.cflag == 1)   ? CorrelationKind::spearman
             : (opt.cflag == 2) ? CorrelationKind::kendall
                                : CorrelationKind::pearson;
}

}  // namespace

void projected_spd(Mat ppd, CMat a) {
    const std::ptrdiff_t n = a.rows;
    if (n <= 0) return;
    Matrix s(n, n), v(n, n);
    SmallBuffer<double, 16> lambda(n);
    matrix_symmetrize(a, s);
    symmetric_eigenpairs(s, v, Vec{lambda.data(), n});
    Matrix d(n, n);
    for (std::ptrdiff_t i = 0; i < n; ++i) d(i, i) = lambda[static_cast<std::size_t>(i)] < 0.0 ? 0.0 : lambda[static_cast<std::size_t>(i)];
    Matrix vd(n, n), vt(n, n), p(n, n);
    matrix_product(v, d, vd);
    matrix_transpose(v, vt);
    matrix_product(vd, vt, p);
    matrix_symmetrize(p, ppd);
}

void nearest_spd(Mat pd, CMat a) {
    const std::ptrdiff_t n = a.rows;
    if (n <= 0) return;
    // A matrix whose repair cannot be computed: an entry that is not finite
    // (no shift can make it pass the Cholesky test), a symmetric part,
    // polar factor or sum that overflows, or no passing shift within the
    // bound.  The result is NaN in every entry, recorded.
    const auto cannot = [&] {
        std::fill_n(pd.data, pd.size(), std::numeric_limits<double>::quiet_NaN());
        zk::errorhandling::report_error(-2, "No convergence in nearest SPD matrix computation");
    };
    if (!all_finite(a.flat())) return cannot();
    Matrix b(n, n), u(n, n), s(n, n), v(n, n);
    matrix_symmetrize(a, b);
    // (a + a^T)/2 overflows where a(i,j) + a(j,i) does; the decomposition of
    // such a matrix is not attempted.
    if (!all_finite(std::as_const(b).flat())) return cannot();
    singular_value_decomposition(b, u, s, v);
    // H = V S V^T from the polar factor; v holds V transposed.
    Matrix sv(n, n), vt(n, n), h(n, n);
    matrix_product(s, v, sv);
    matrix_transpose(v, vt);
    matrix_product(vt, sv, h);
    const Vec bf = b.flat();
    const CVec hf = std::as_const(h).flat();
    for (std::ptrdiff_t i = 0; i < bf.size(); ++i) {
        bf[i] += hf[i];
        if (bf[i] != 0.0) bf[i] *= 0.5;
    }
    Matrix work(n, n);
    matrix_symmetrize(b, work);
    for (int k = 1;; ++k) {
        // The finite test comes first: an infinite diagonal entry passes the
        // Cholesky test (its pivot is infinite, not negative or NaN).
        if (!all_finite(std::as_const(work).flat())) return cannot();
        if (cholesky_succeeds(work)) break;
        if (k > max_diagonal_shifts) return cannot();
        const double k2 = static_cast<double>(k) * static_cast<double>(k);
        double shift = eps - k2 * smallest_eigenvalue(work);
        // A shift below the resolution of the diagonal would leave the matrix
        // as it is for good: take one of the diagonal's own scale instead.
        double largest = 0.0;
        bool moves = false;
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            largest = std::max(largest, std::abs(work(i, i)));
            moves = moves || work(i, i) + shift != work(i, i);
        }
        if (!moves) shift = std::max(shift, k2 * eps * largest);
        for (std::ptrdiff_t i = 0; i < n; ++i) work(i, i) += shift;
    }
    copy(work, pd);
}

double nearest_pd_norm(CMat x) {
    const std::ptrdiff_t n = x.rows;
    // A matrix with an entry that is not finite is not positive definite,
    // whatever its Cholesky test says (an infinite diagonal or a NaN below
    // it passes): its nearest SPD matrix, and the distance, are NaN.
    if (all_finite(x.flat()) && cholesky_succeeds(x)) return 0.0;
    Matrix pd(n, n);
    nearest_spd(pd, x);
    return euclidean_distance(x.flat(), std::as_const(pd).flat());
}

void nearest_correlation_matrix(Mat corr, CMat a, const CorrelationOptions& opt) {
    const std::ptrdiff_t n = a.rows;
    if (n <= 0) return;
    Effective e(n);
    settle(e, opt, n);
    std::fill_n(corr.data, corr.size(), 0.0);

    Matrix x(n, n), y(n, n), ds(n, n), wh(n, n);
    copy(a, x);
    copy(x, y);
    for (std::ptrdiff_t j = 0; j < n; ++j)
        for (std::ptrdiff_t i = 0; i < n; ++i)
            wh(i, j) = std::sqrt(e.weights[static_cast<std::size_t>(i)] * e.weights[static_cast<std::size_t>(j)]);
    const auto fx = [](const Matrix& m) { return m.flat(); };

    if (e.tol < largest_double) {
        Matrix xold(n, n), yold(n, n), r(n, n), rw(n, n), p(n, n);
        bool converged = false;
        for (int pass = 1; pass <= e.maxiter && !converged; ++pass) {
            copy(x, xold);
            for (std::ptrdiff_t i = 0; i < n * n; ++i) r.data()[i] = y.data()[i] - ds.data()[i];
            hadamard_product(wh, r, rw);
            projected_spd(p, rw);
            hadamard_division(p, wh, x);
            for (std::ptrdiff_t i = 0; i < n * n; ++i) ds.data()[i] = x.data()[i] - r.data()[i];
            copy(y, yold);
            copy(x, y);
            for (std::ptrdiff_t i = 0; i < n; ++i) y(i, i) = 1.0;
            const double norm_x = euclidean_norm(fx(x));
            const double norm_y = euclidean_norm(fx(y));
            const double dx = euclidean_distance(fx(x), fx(xold)) / norm_x;
            const double dy = euclidean_distance(fx(y), fx(yold)) / norm_y;
            const double dxy = euclidean_distance(fx(y), fx(x)) / norm_y;
            // A NaN change counts as converged.
            converged = !(max2(max2(dx, dy), dxy) > e.tol);
            // An overflowed projection cannot come back to a finite matrix.
            if (!converged && !(all_finite(fx(x)) && all_finite(fx(ds)))) break;
        }
        if (!converged) {
            zk::errorhandling::report_error(-1, "No convergence in nearest correlation matrix computation");
            return;
        }
    }

    // Repair: shift the diagonal below the largest entry, take the nearest
    // SPD matrix and restore a unit largest entry.
    const double xmax = max_skip_nan(fx(x));
    for (std::ptrdiff_t i = 0; i < n; ++i) x(i, i) -= static_cast<double>(n) * (xmax - 1.0);
    nearest_spd(y, x);
    const double ymax = max_skip_nan(fx(y));
    for (std::ptrdiff_t i = 0; i < n; ++i) y(i, i) += 1.0 - ymax;

    if (e.kind != CorrelationKind::pearson) {
        // Rank correlations to Pearson correlations, then once more.
        for (double& v : y.flat())
            v = (e.kind == CorrelationKind::spearman) ? 2.0 * std::sin(pi_6 * v) : std::sin(pi_2 * v);
        nearest_correlation_matrix(corr, y, {CVec{e.weights.data(), n}, e.tol, e.maxiter, 0});
        return;
    }

    Matrix identity(n, n);
    for (std::ptrdiff_t i = 0; i < n; ++i) identity(i, i) = 1.0;
    // y = alpha x + (1 - alpha) I, zero entries left unscaled.
    const auto shrink = [&](double alpha) { matrix_shrinkage(x, identity, y, alpha); };
    for (int k = 1;; ++k) {
        const bool finite = all_finite(fx(y));  // an infinite diagonal passes the test
        if (finite && cholesky_succeeds(y)) break;
        if (k > max_shrink_steps || !finite) {
            // The repair cannot be computed (a repaired matrix that is not
            // finite, or no passing shrinkage within the bound): NaN in
            // every entry, recorded.
            std::fill_n(corr.data, corr.size(), std::numeric_limits<double>::quiet_NaN());
            zk::errorhandling::report_error(-2, "No positive definite nearest correlation matrix found");
            return;
        }
        copy(y, x);
        const double lambda = std::abs(smallest_eigenvalue(y));
        const double k2 = static_cast<double>(k) * static_cast<double>(k);
        shrink(1.0 - (k2 * lambda + eps));
        // A step too small to change any entry would repeat for good: take
        // one that does.
        if (equal(x, y)) shrink(1.0 - k2 * static_cast<double>(n) * eps);
    }
    copy(y, corr);
}

}  // namespace zk::math

extern "C" {

void getnearestcorrelationmatrix_(double* corr, const double* a, const int* n,
                                  const double* weights, const double* tol, const int* maxiter,
                                  const int* cflag) noexcept {
    zk::guarded_entry([&] {
        zk::math::CorrelationOptions opt;
        if (weights) opt.weights = zk::vec(weights, *n);
        if (tol) opt.tol = *tol;
        if (maxiter) opt.maxiter = *maxiter;
        if (cflag) opt.cflag = *cflag;
        zk::math::nearest_correlation_matrix(zk::mat(corr, *n, *n), zk::mat(a, *n, *n), opt);
    });
}

}  // extern "C"
