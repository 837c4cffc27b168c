// Nearest positive-definite and correlation matrices of module math.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "math_norms.hpp"
#include "norms_linalg.hpp"

namespace zk {

namespace {

using norms_la::eps;
using norms_la::huge;

// Bounds of the repair loops.  Finite input ends long before them (the
// diagonal shift grows with k^2 and the shrinkage reaches the identity);
// they stop a matrix that can never pass the Cholesky test.
constexpr int max_diagonal_shifts = 100;
constexpr int max_shrink_steps = 1000;

// Used only to turn rank correlations into Pearson correlations: a Spearman value r becomes 2
// sin(pi_6 r) and a Kendall value t becomes sin(pi_2 t), so a value of 1 maps to 1 in both cases.
constexpr double pi_6 = 0.5235987755982988;
constexpr double pi_2 = 1.5707963267948966;

using Matrix = std::vector<double>;

// Clamps a negative order to 0, so sizes such as N * N never wrap around as unsigned values.
std::size_t count(int n) noexcept { return n > 0 ? static_cast<std::size_t>(n) : 0u; }

// Column-major index of entry (i, i); for n = 3 and i = 2 it is 8.
std::size_t diag(std::size_t i, std::size_t n) noexcept { return i * n + i; }

// Pairwise maximum that takes its second operand when either is NaN.
double max2(double a, double b) noexcept { return a > b ? a : b; }

// Reads a.size() entries from both operands, so b must be at least as long as a; for a = {1, 2}
// and b = {1, 0} the result is 2.
double frobenius_of_difference(const Matrix& a, const Matrix& b) noexcept {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

// Can be NaN when every eigenvalue is NaN, since NaN entries are skipped and none remain.
double smallest_eigenvalue(const Matrix& a, int n) {
    Matrix ev(count(n));
    norms_la::eigenvalues(a, n, ev);
    return norms_la::min_skip_nan(ev);
}

// Element-wise product and quotient with the weight matrix (Hadamard);
// an entry is 0 where either operand is 0.
void weighted(const Matrix& a, const Matrix& b, Matrix& c) noexcept {
    for (std::size_t i = 0; i < a.size(); ++i)
        c[i] = (a[i] != 0.0 && b[i] != 0.0) ? a[i] * b[i] : 0.0;
}
// Divides by the weight matrix, so a zero weight gives 0 in place of an infinite or NaN quotient.
void unweighted(const Matrix& a, const Matrix& b, Matrix& c) noexcept {
    for (std::size_t i = 0; i < a.size(); ++i)
        c[i] = (a[i] != 0.0 && b[i] != 0.0) ? a[i] / b[i] : 0.0;
}

// c = alpha a + (1 - alpha) b, alpha clamped to [0, 1]; zero entries of
// either operand stay zero instead of being scaled.
void shrink_towards_identity(const Matrix& a, Matrix& c, double alpha, int n) noexcept {
    // std::max keeps a NaN here and the next line maps it to 1, so a NaN alpha returns a
    // unchanged; alpha = 1.5 is also cut to 1.
    alpha = std::max(alpha, 0.0);
    alpha = std::isnan(alpha) ? 1.0 : std::min(alpha, 1.0);
    const std::size_t N = count(n);
    for (std::size_t j = 0; j < N; ++j)
        for (std::size_t i = 0; i < N; ++i) {
            const double av = a[j * N + i];
            const double bv = (i == j) ? 1.0 : 0.0;
            c[j * N + i] = (av != 0.0 ? alpha * av : 0.0) + (bv != 0.0 ? (1.0 - alpha) * bv : 0.0);
        }
}

// Options after settle has applied defaults and clamps; read only inside
// nearest_correlation_matrix.
struct Effective {
    std::vector<double> weights;
    double tol;
    int maxiter;
    CorrelationKind kind;
};

// Weights are taken from opt only when it holds at least n of them and one differs from -1;
// otherwise all are 1. A tolerance that is not positive, including NaN, becomes n eps (4 eps for n
// = 4), and a positive one is raised to at least eps. maxiter is at least 1. cflag 1 selects
// Spearman, 2 selects Kendall and any other value selects Pearson.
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

// Builds V max(D, 0) V^T from the eigen-decomposition of the symmetric part of a, which removes
// the negative eigenvalues; eigenvalues {-2, 3} become the diagonal {0, 3}. A NaN eigenvalue is
// not below 0 and stays.
void projected_spd(std::span<double> ppd, std::span<const double> a, int n) noexcept {
    if (n <= 0) return;
    const std::size_t N = count(n);
    Matrix s(N * N), v(N * N), lambda(N, -1.0);
    norms_la::symmetrize(a, s, n);
    norms_la::eigenvectors(s, n, v, lambda);
    Matrix d(N * N, 0.0);
    for (std::size_t i = 0; i < N; ++i) d[diag(i, N)] = lambda[i] < 0.0 ? 0.0 : lambda[i];
    Matrix vd(N * N), vt(N * N), p(N * N);
    norms_la::matrix_product(v, d, vd, n, n, n);
    for (std::size_t j = 0; j < N; ++j)
        for (std::size_t i = 0; i < N; ++i) vt[j * N + i] = v[i * N + j];
    norms_la::matrix_product(vd, vt, p, n, n, n);
    // The product need not be exactly symmetric after rounding, so it is symmetrized once more
    // into the output.
    norms_la::symmetrize(p, ppd, n);
}

// Averages the symmetric part B with the symmetric polar factor H of B, then raises the diagonal
// until the Cholesky test passes; n <= 0 writes nothing.
void nearest_spd(std::span<double> pd, std::span<const double> a, int n) noexcept {
    if (n <= 0) return;
    const std::size_t N = count(n);
    if (!norms_la::all_finite(a.first(N * N))) {
        // No shift can make such a matrix pass the Cholesky test.
        std::fill_n(pd.begin(), N * N, std::numeric_limits<double>::quiet_NaN());
        norms_la::report(-2, "No convergence in nearest SPD matrix computation");
        return;
    }
    Matrix b(N * N), u(N * N), s(N * N), v(N * N);
    norms_la::symmetrize(a, b, n);
    // v receives V transposed, as the norms_la header states.
    norms_la::svd(b, n, n, u, s, v);
    // H = V S V^T from the polar factor; v holds V transposed.
    Matrix sv(N * N), vt(N * N), h(N * N);
    norms_la::matrix_product(s, v, sv, n, n, n);
    for (std::size_t j = 0; j < N; ++j)
        for (std::size_t i = 0; i < N; ++i) vt[j * N + i] = v[i * N + j];
    // vt here is V itself, so h = V S V^T, and the loop below forms (B + H) / 2.
    norms_la::matrix_product(vt, sv, h, n, n, n);
    for (std::size_t i = 0; i < N * N; ++i) {
        b[i] += h[i];
        if (b[i] != 0.0) b[i] *= 0.5;
    }
    norms_la::symmetrize(b, pd, n);

    Matrix work(pd.begin(), pd.begin() + static_cast<std::ptrdiff_t>(N * N));
    // Each failed test adds eps - k^2 lambda_min to the diagonal, with lambda_min recomputed on
    // the shifted matrix. For lambda_min = -0.01 at k = 1 the shift is 0.01 + eps, and each later
    // failure is weighted by a larger k^2.
    for (int k = 1; !norms_la::cholesky_succeeds(work, n); ++k) {
        // After 100 shifts, or once an entry has overflowed, pd receives the last shifted matrix
        // and status -2 is recorded.
        if (k > max_diagonal_shifts || !norms_la::all_finite(work)) {
            std::copy(work.begin(), work.end(), pd.begin());
            norms_la::report(-2, "No convergence in nearest SPD matrix computation");
            return;
        }
        const double k2 = static_cast<double>(k) * static_cast<double>(k);
        double shift = eps - k2 * smallest_eigenvalue(work, n);
        // A shift below the resolution of the diagonal would leave the matrix
        // as it is for good: take one of the diagonal's own scale instead.
        double largest = 0.0;
        // Becomes true as soon as adding shift changes one diagonal entry in floating point.
        bool moves = false;
        for (std::size_t i = 0; i < N; ++i) {
            largest = std::max(largest, std::abs(work[diag(i, N)]));
            moves = moves || work[diag(i, N)] + shift != work[diag(i, N)];
        }
        // For a largest diagonal entry of 1e20 and a shift of 1e-3 at k = 1, no entry moves, so
        // the shift becomes about 2.2e4.
        if (!moves) shift = std::max(shift, k2 * eps * largest);
        for (std::size_t i = 0; i < N; ++i) work[diag(i, N)] += shift;
    }
    std::copy(work.begin(), work.end(), pd.begin());
}

// Returns 0 when x already passes the Cholesky test; otherwise returns the Frobenius distance from
// x to its nearest SPD matrix. For n = 0 the Cholesky test reports false over the empty matrix,
// and the distance is 0.
double nearest_pd_norm(std::span<const double> x, int n) noexcept {
    const std::size_t N = count(n);
    if (norms_la::cholesky_succeeds(x, n)) return 0.0;
    Matrix pd(N * N);
    nearest_spd(pd, x, n);
    return frobenius_of_difference(Matrix(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(N * N)), pd);
}

// Alternates projections with a correction term ds. Each pass projects the weighted r = y - ds
// onto the positive semidefinite matrices, keeps the correction ds = x - r, and sets y to x with a
// unit diagonal. The converged result is then repaired until it passes the Cholesky test.
void nearest_correlation_matrix(std::span<double> corr, std::span<const double> a, int n,
                                const CorrelationOptions& opt) noexcept {
    if (n <= 0) return;
    const std::size_t N = count(n);
    const Effective e = settle(opt, n);
    // Zero-filled first, so a run that does not converge leaves a zero matrix in corr.
    std::fill_n(corr.begin(), N * N, 0.0);

    Matrix x(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(N * N));
    Matrix y = x, ds(N * N, 0.0), wh(N * N);
    // Weight matrix with entries sqrt(w_i w_j); unit weights give all ones and leave r unchanged.
    for (std::size_t j = 0; j < N; ++j)
        for (std::size_t i = 0; i < N; ++i) wh[j * N + i] = std::sqrt(e.weights[i] * e.weights[j]);

    // An infinite tolerance, or one equal to huge, skips the iteration and sends a straight to the
    // repair below.
    if (e.tol < huge) {
        Matrix xold(N * N), yold(N * N), r(N * N), rw(N * N), p(N * N);
        bool converged = false;
        for (int pass = 1; pass <= e.maxiter && !converged; ++pass) {
            xold = x;
            for (std::size_t i = 0; i < N * N; ++i) r[i] = y[i] - ds[i];
            weighted(wh, r, rw);
            projected_spd(p, rw, n);
            unweighted(p, wh, x);
            for (std::size_t i = 0; i < N * N; ++i) ds[i] = x[i] - r[i];
            yold = y;
            y = x;
            for (std::size_t i = 0; i < N; ++i) y[diag(i, N)] = 1.0;
            // The three changes are measured relative to these norms; a zero norm can make a ratio
            // NaN, which counts as converged.
            const double norm_x = euclidean_norm(x);
            const double norm_y = euclidean_norm(y);
            const double dx = frobenius_of_difference(x, xold) / norm_x;
            const double dy = frobenius_of_difference(y, yold) / norm_y;
            const double dxy = frobenius_of_difference(y, x) / norm_y;
            // A NaN change counts as converged.
            converged = !(max2(max2(dx, dy), dxy) > e.tol);
            // An overflowed projection cannot come back to a finite matrix.
            if (!converged && !(norms_la::all_finite(x) && norms_la::all_finite(ds))) break;
        }
        // Status -1 is recorded, and corr stays zero.
        if (!converged) {
            norms_la::report(-1, "No convergence in nearest correlation matrix computation");
            return;
        }
    }

    // Repair: shift the diagonal below the largest entry, take the nearest
    // SPD matrix and restore a unit largest entry.
    const double xmax = norms_la::max_skip_nan(x);
    // For n = 3 and xmax = 1.2, each diagonal entry drops by 0.6; with xmax = 1 nothing changes.
    for (std::size_t i = 0; i < N; ++i) x[diag(i, N)] -= static_cast<double>(n) * (xmax - 1.0);
    nearest_spd(y, x, n);
    const double ymax = norms_la::max_skip_nan(y);
    // For ymax = 0.7, each diagonal entry rises by 0.3.
    for (std::size_t i = 0; i < N; ++i) y[diag(i, N)] += 1.0 - ymax;

    if (e.kind != CorrelationKind::pearson) {
        // Rank correlations to Pearson correlations, then once more.
        for (double& v : y)
            v = (e.kind == CorrelationKind::spearman) ? 2.0 * std::sin(pi_6 * v) : std::sin(pi_2 * v);
        // Flag 0 selects Pearson, so this recursion is only one level deep; e.tol is already
        // settled and passes through settle unchanged.
        nearest_correlation_matrix(corr, y, n, {e.weights, e.tol, e.maxiter, 0});
        return;
    }

    // Each failure shrinks y towards the identity with alpha = 1 - (k^2 |lambda_min| + eps). For
    // lambda_min = -0.05 at k = 1, off-diagonal entries are scaled by about 0.95 while a unit
    // diagonal stays 1. Once k^2 |lambda_min| reaches 1, alpha is clamped to 0 and y becomes the
    // identity.
    for (int k = 1;; ++k) {
        if (norms_la::cholesky_succeeds(y, n)) break;
        // After 1000 steps, or on a non-finite entry, status -2 is recorded and the current y is
        // still copied out.
        if (k > max_shrink_steps || !norms_la::all_finite(y)) {
            norms_la::report(-2, "No positive definite nearest correlation matrix found");
            break;
        }
        x = y;
        const double lambda = std::abs(smallest_eigenvalue(y, n));
        const double k2 = static_cast<double>(k) * static_cast<double>(k);
        shrink_towards_identity(x, y, 1.0 - (k2 * lambda + eps), n);
        // A step too small to change any entry would repeat for good: take
        // one that does.
        if (x == y) shrink_towards_identity(x, y, 1.0 - k2 * static_cast<double>(n) * eps, n);
    }
    std::copy(y.begin(), y.end(), corr.begin());
}

}  // namespace zk

extern "C" {

// Fortran-callable entry: n arrives by pointer, and n <= 0 gives empty spans.
void getprojectedspd_(double* ppd, const double* a, const int* n) noexcept {
    const std::size_t nn = *n > 0 ? static_cast<std::size_t>(*n) * static_cast<std::size_t>(*n) : 0u;
    zk::projected_spd({ppd, nn}, {a, nn}, *n);
}

void getnearestspd_(double* pd, const double* a, const int* n) noexcept {
    const std::size_t nn = *n > 0 ? static_cast<std::size_t>(*n) * static_cast<std::size_t>(*n) : 0u;
    zk::nearest_spd({pd, nn}, {a, nn}, *n);
}

double getnearestpdnorm_(const double* x, const int* n) noexcept {
    const std::size_t nn = *n > 0 ? static_cast<std::size_t>(*n) * static_cast<std::size_t>(*n) : 0u;
    return zk::nearest_pd_norm({x, nn}, *n);
}

// A null optional pointer leaves the CorrelationOptions default in place; weights, when given, are
// read as n values.
void getnearestcorrelationmatrix_(double* corr, const double* a, const int* n,
                                  const double* weights, const double* tol, const int* maxiter,
                                  const int* cflag) noexcept {
    const std::size_t nn = *n > 0 ? static_cast<std::size_t>(*n) * static_cast<std::size_t>(*n) : 0u;
    zk::CorrelationOptions opt;
    if (weights) opt.weights = {weights, *n > 0 ? static_cast<std::size_t>(*n) : 0u};
    if (tol) opt.tol = *tol;
    if (maxiter) opt.maxiter = *maxiter;
    if (cflag) opt.cflag = *cflag;
    zk::nearest_correlation_matrix({corr, nn}, {a, nn}, *n, opt);
}

}  // extern "C"
