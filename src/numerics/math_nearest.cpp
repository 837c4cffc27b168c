// Nearest positive-definite and correlation matrices of module math.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "core/errorhandling.hpp"
#include "numerics/math.hpp"

namespace zk::math {

namespace {

constexpr double huge = std::numeric_limits<double>::max();
constexpr double eps = std::numeric_limits<double>::epsilon();  // 2^-52

// Bounds of the repair loops.  Finite input ends long before them (the
// diagonal shift grows with k^2 and the shrinkage reaches the identity);
// they stop a matrix that can never pass the Cholesky test.
constexpr int max_diagonal_shifts = 100;
constexpr int max_shrink_steps = 1000;

constexpr double pi_6 = 0.5235987755982988;
constexpr double pi_2 = 1.5707963267948966;

using Matrix = std::vector<double>;

std::size_t count(int n) noexcept { return n > 0 ? static_cast<std::size_t>(n) : 0u; }

std::size_t diag(std::size_t i, std::size_t n) noexcept { return i * n + i; }

// Pairwise maximum that takes its second operand when either is NaN.
double max2(double a, double b) noexcept { return a > b ? a : b; }

// The n x n matrix over a's storage.
CMatRef cmat(std::span<const double> a, int n) noexcept { return {a.data(), n, n}; }
MatRef mat(std::span<double> a, int n) noexcept { return {a.data(), n, n}; }

bool all_finite(std::span<const double> v) noexcept {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

double smallest_eigenvalue(const Matrix& a, int n) {
    Matrix ev(count(n));
    matrix_eigenvalues(cmat(a, n), ev.data());
    return min_skip_nan(ev);
}

struct Effective {
    std::vector<double> weights;
    double tol;
    int maxiter;
    CorrelationKind kind;
};

Effective settle(const CorrelationOptions& opt, int n) {
    Effective e;
    const std::size_t N = count(n);
    const bool given = opt.weights.size() >= N &&
                       std::any_of(opt.weights.begin(), opt.weights.begin() + static_cast<std::ptrdiff_t>(N),
                                   [](double w) { return w != -1.0; });
    if (given)
        e.weights.assign(opt.weights.begin(), opt.weights.begin() + static_cast<std::ptrdiff_t>(N));
    else
        e.weights.assign(N, 1.0);
    e.tol = opt.tol > 0.0 ? std::max(opt.tol, eps) : static_cast<double>(n) * eps;
    e.maxiter = std::max(opt.maxiter, 1);
    e.kind = (opt.cflag == 1)   ? CorrelationKind::spearman
             : (opt.cflag == 2) ? CorrelationKind::kendall
                                : CorrelationKind::pearson;
    return e;
}

}  // namespace

void projected_spd(std::span<double> ppd, std::span<const double> a, int n) noexcept {
    if (n <= 0) return;
    const std::size_t N = count(n);
    Matrix s(N * N), v(N * N), lambda(N);
    matrix_symmetrize(cmat(a, n), mat(s, n));
    symmetric_eigenpairs(cmat(s, n), mat(v, n), lambda.data());
    Matrix d(N * N, 0.0);
    for (std::size_t i = 0; i < N; ++i) d[diag(i, N)] = lambda[i] < 0.0 ? 0.0 : lambda[i];
    Matrix vd(N * N), vt(N * N), p(N * N);
    matrix_product(cmat(v, n), cmat(d, n), mat(vd, n));
    matrix_transpose(cmat(v, n), mat(vt, n));
    matrix_product(cmat(vd, n), cmat(vt, n), mat(p, n));
    matrix_symmetrize(cmat(p, n), mat(ppd, n));
}

void nearest_spd(std::span<double> pd, std::span<const double> a, int n) noexcept {
    if (n <= 0) return;
    const std::size_t N = count(n);
    if (!all_finite(a.first(N * N))) {
        // No shift can make such a matrix pass the Cholesky test.
        std::fill_n(pd.begin(), N * N, std::numeric_limits<double>::quiet_NaN());
        zk::errorhandling::report_error(-2, "No convergence in nearest SPD matrix computation");
        return;
    }
    Matrix b(N * N), u(N * N), s(N * N), v(N * N);
    matrix_symmetrize(cmat(a, n), mat(b, n));
    singular_value_decomposition(cmat(b, n), mat(u, n), mat(s, n), mat(v, n));
    // H = V S V^T from the polar factor; v holds V transposed.
    Matrix sv(N * N), vt(N * N), h(N * N);
    matrix_product(cmat(s, n), cmat(v, n), mat(sv, n));
    matrix_transpose(cmat(v, n), mat(vt, n));
    matrix_product(cmat(vt, n), cmat(sv, n), mat(h, n));
    for (std::size_t i = 0; i < N * N; ++i) {
        b[i] += h[i];
        if (b[i] != 0.0) b[i] *= 0.5;
    }
    matrix_symmetrize(cmat(b, n), mat(pd, n));

    Matrix work(pd.begin(), pd.begin() + static_cast<std::ptrdiff_t>(N * N));
    for (int k = 1; !cholesky_succeeds(cmat(work, n)); ++k) {
        if (k > max_diagonal_shifts || !all_finite(work)) {
            std::copy(work.begin(), work.end(), pd.begin());
            zk::errorhandling::report_error(-2, "No convergence in nearest SPD matrix computation");
            return;
        }
        const double k2 = static_cast<double>(k) * static_cast<double>(k);
        double shift = eps - k2 * smallest_eigenvalue(work, n);
        // A shift below the resolution of the diagonal would leave the matrix
        // as it is for good: take one of the diagonal's own scale instead.
        double largest = 0.0;
        bool moves = false;
        for (std::size_t i = 0; i < N; ++i) {
            largest = std::max(largest, std::abs(work[diag(i, N)]));
            moves = moves || work[diag(i, N)] + shift != work[diag(i, N)];
        }
        if (!moves) shift = std::max(shift, k2 * eps * largest);
        for (std::size_t i = 0; i < N; ++i) work[diag(i, N)] += shift;
    }
    std::copy(work.begin(), work.end(), pd.begin());
}

double nearest_pd_norm(std::span<const double> x, int n) noexcept {
    const std::size_t N = count(n);
    if (cholesky_succeeds(cmat(x, n))) return 0.0;
    Matrix pd(N * N);
    nearest_spd(pd, x, n);
    return euclidean_distance(x.first(N * N), pd);
}

void nearest_correlation_matrix(std::span<double> corr, std::span<const double> a, int n,
                                const CorrelationOptions& opt) noexcept {
    if (n <= 0) return;
    const std::size_t N = count(n);
    const Effective e = settle(opt, n);
    std::fill_n(corr.begin(), N * N, 0.0);

    Matrix x(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(N * N));
    Matrix y = x, ds(N * N, 0.0), wh(N * N);
    for (std::size_t j = 0; j < N; ++j)
        for (std::size_t i = 0; i < N; ++i) wh[j * N + i] = std::sqrt(e.weights[i] * e.weights[j]);

    if (e.tol < huge) {
        Matrix xold(N * N), yold(N * N), r(N * N), rw(N * N), p(N * N);
        bool converged = false;
        for (int pass = 1; pass <= e.maxiter && !converged; ++pass) {
            xold = x;
            for (std::size_t i = 0; i < N * N; ++i) r[i] = y[i] - ds[i];
            hadamard_product(cmat(wh, n), cmat(r, n), mat(rw, n));
            projected_spd(p, rw, n);
            hadamard_division(cmat(p, n), cmat(wh, n), mat(x, n));
            for (std::size_t i = 0; i < N * N; ++i) ds[i] = x[i] - r[i];
            yold = y;
            y = x;
            for (std::size_t i = 0; i < N; ++i) y[diag(i, N)] = 1.0;
            const double norm_x = euclidean_norm(x);
            const double norm_y = euclidean_norm(y);
            const double dx = euclidean_distance(x, xold) / norm_x;
            const double dy = euclidean_distance(y, yold) / norm_y;
            const double dxy = euclidean_distance(y, x) / norm_y;
            // A NaN change counts as converged.
            converged = !(max2(max2(dx, dy), dxy) > e.tol);
            // An overflowed projection cannot come back to a finite matrix.
            if (!converged && !(all_finite(x) && all_finite(ds))) break;
        }
        if (!converged) {
            zk::errorhandling::report_error(-1, "No convergence in nearest correlation matrix computation");
            return;
        }
    }

    // Repair: shift the diagonal below the largest entry, take the nearest
    // SPD matrix and restore a unit largest entry.
    const double xmax = max_skip_nan(x);
    for (std::size_t i = 0; i < N; ++i) x[diag(i, N)] -= static_cast<double>(n) * (xmax - 1.0);
    nearest_spd(y, x, n);
    const double ymax = max_skip_nan(y);
    for (std::size_t i = 0; i < N; ++i) y[diag(i, N)] += 1.0 - ymax;

    if (e.kind != CorrelationKind::pearson) {
        // Rank correlations to Pearson correlations, then once more.
        for (double& v : y)
            v = (e.kind == CorrelationKind::spearman) ? 2.0 * std::sin(pi_6 * v) : std::sin(pi_2 * v);
        nearest_correlation_matrix(corr, y, n, {e.weights, e.tol, e.maxiter, 0});
        return;
    }

    Matrix identity(N * N, 0.0);
    for (std::size_t i = 0; i < N; ++i) identity[diag(i, N)] = 1.0;
    // y = alpha x + (1 - alpha) I, zero entries left unscaled.
    const auto shrink = [&](double alpha) {
        matrix_shrinkage(cmat(x, n), cmat(identity, n), mat(y, n), alpha);
    };
    for (int k = 1;; ++k) {
        if (cholesky_succeeds(cmat(y, n))) break;
        if (k > max_shrink_steps || !all_finite(y)) {
            zk::errorhandling::report_error(-2, "No positive definite nearest correlation matrix found");
            break;
        }
        x = y;
        const double lambda = std::abs(smallest_eigenvalue(y, n));
        const double k2 = static_cast<double>(k) * static_cast<double>(k);
        shrink(1.0 - (k2 * lambda + eps));
        // A step too small to change any entry would repeat for good: take
        // one that does.
        if (x == y) shrink(1.0 - k2 * static_cast<double>(n) * eps);
    }
    std::copy(y.begin(), y.end(), corr.begin());
}

}  // namespace zk::math

extern "C" {

void getprojectedspd_(double* ppd, const double* a, const int* n) noexcept {
    const std::size_t nn = *n > 0 ? static_cast<std::size_t>(*n) * static_cast<std::size_t>(*n) : 0u;
    zk::math::projected_spd({ppd, nn}, {a, nn}, *n);
}

void getnearestspd_(double* pd, const double* a, const int* n) noexcept {
    const std::size_t nn = *n > 0 ? static_cast<std::size_t>(*n) * static_cast<std::size_t>(*n) : 0u;
    zk::math::nearest_spd({pd, nn}, {a, nn}, *n);
}

double getnearestpdnorm_(const double* x, const int* n) noexcept {
    const std::size_t nn = *n > 0 ? static_cast<std::size_t>(*n) * static_cast<std::size_t>(*n) : 0u;
    return zk::math::nearest_pd_norm({x, nn}, *n);
}

void getnearestcorrelationmatrix_(double* corr, const double* a, const int* n,
                                  const double* weights, const double* tol, const int* maxiter,
                                  const int* cflag) noexcept {
    const std::size_t nn = *n > 0 ? static_cast<std::size_t>(*n) * static_cast<std::size_t>(*n) : 0u;
    zk::math::CorrelationOptions opt;
    if (weights) opt.weights = {weights, *n > 0 ? static_cast<std::size_t>(*n) : 0u};
    if (tol) opt.tol = *tol;
    if (maxiter) opt.maxiter = *maxiter;
    if (cflag) opt.cflag = *cflag;
    zk::math::nearest_correlation_matrix({corr, nn}, {a, nn}, *n, opt);
}

}  // extern "C"
