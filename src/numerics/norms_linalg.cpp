// Dense linear algebra on LAPACK for the norms, nearest matrices and
// iterations of module math.
#include "norms_linalg.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "fortran.hpp"

extern "C" {
// First-error record (module errorhandling).
void xerr_(const int* lop, const char* xerrmsg, zk::FArray<int, 1> intv,
           zk::FArray<double, 1> realv, zk::FArray<int, 2> asciim, const int* pyerr,
           std::size_t xerrmsg_len) noexcept;

// Prototypes of the Fortran LAPACK routines: every argument is passed by pointer, and each
// character argument gets a trailing hidden length, passed as 1 by the callers here.
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, int* info, std::size_t, std::size_t);
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
            double* work, const int* lwork, int* info, std::size_t, std::size_t);
void dsytrd_(const char* uplo, const int* n, double* a, const int* lda, double* d, double* e,
             double* tau, double* work, const int* lwork, int* info, std::size_t);
void dsterf_(const int* n, double* d, double* e, int* info);
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info, std::size_t);
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
// Illegal-argument handler of LAPACK and BLAS.
void xerbla_(const char* srname, const int* info, std::size_t srname_len) noexcept;
}

namespace zk::norms_la {

namespace {

// Negative sizes count as 0, so buffer sizes never wrap.
std::size_t count(int n) noexcept { return n > 0 ? static_cast<std::size_t>(n) : 0u; }

std::size_t count(int m, int n) noexcept { return count(m) * count(n); }

// Maps the workspace query result to an lwork: a value below 1 or NaN gives 1, one at or above
// INT_MAX gives INT_MAX, and 64.9 becomes 64.
int optimal_lwork(double query) noexcept {
    // The workspace query returns the optimal size as a double; it is
    // truncated to an integer.
    if (!(query >= 1.0)) return 1;
    if (query >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(query);
}

}  // namespace

// The message is blank-padded or cut to a fixed 80-character Fortran string; the integer, real and
// name arrays are zero, and the pyerr argument is null.
void report(int status, std::string_view message) noexcept {
    std::array<char, 80> text;
    text.fill(' ');
    std::copy_n(message.begin(), std::min(message.size(), text.size()), text.begin());
    std::array<int, 2> intv{};
    std::array<double, 2> realv{};
    std::array<int, 16> names{};
    xerr_(&status, text.data(), zk::FArray<int, 1>(intv.data(), {2}),
          zk::FArray<double, 1>(realv.data(), {2}), zk::FArray<int, 2>(names.data(), {8, 2}),
          nullptr, text.size());
}

// xerbla_ receives the routine name and its length as a Fortran string, so routine must be a
// null-terminated name.
void illegal_unless(bool ok, const char* routine, int arg) noexcept {
    if (ok) return;
    xerbla_(routine, &arg, std::char_traits<char>::length(routine));
}

// Argument numbers follow dgesvd's list: 3 and 4 are M and N, while 9 and 11 are LDU and LDVT,
// which must be at least 1. So m = 0 fails as argument 9 and n = 0 as argument 11.
void svd(std::span<const double> a, int m, int n, std::span<double> u, std::span<double> s,
         std::span<double> v) {
    // dgesvd('A', 'A', m, n, a, max(1, m), s, u, m, vt, n, ...)
    illegal_unless(m >= 0, "DGESVD", 3);
    illegal_unless(n >= 0, "DGESVD", 4);
    illegal_unless(m >= 1, "DGESVD", 9);
    illegal_unless(n >= 1, "DGESVD", 11);
    // Outputs are cleared first, so every off-diagonal entry of s is 0.
    std::fill_n(u.begin(), count(m, m), 0.0);
    std::fill_n(s.begin(), count(m, n), 0.0);
    std::fill_n(v.begin(), count(n, n), 0.0);
    const int lda = std::max(1, m);
    const int nsv = std::max(1, std::min(m, n));
    // dgesvd overwrites its matrix argument, so a is read only through this copy, padded to at
    // least one entry so that data() points at storage.
    std::vector<double> copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(count(m, n)));
    copy.resize(std::max<std::size_t>(copy.size(), 1));
    std::vector<double> sv(count(nsv));
    std::vector<double> uw(std::max<std::size_t>(count(m, m), 1));
    std::vector<double> vt(std::max<std::size_t>(count(n, n), 1));
    // lwork = -1 makes the first call a workspace query that writes the optimal size into query.
    double query = 0.0;
    int lwork = -1, info = 0;
    dgesvd_("A", "A", &m, &n, copy.data(), &lda, sv.data(), uw.data(), &m, vt.data(), &n, &query,
            &lwork, &info, 1, 1);
    lwork = optimal_lwork(query);
    std::vector<double> work(count(lwork));
    std::copy_n(a.begin(), count(m, n), copy.begin());
    dgesvd_("A", "A", &m, &n, copy.data(), &lda, sv.data(), uw.data(), &m, vt.data(), &n,
            work.data(), &lwork, &info, 1, 1);
    std::copy_n(uw.begin(), count(m, m), u.begin());
    std::copy_n(vt.begin(), count(n, n), v.begin());
    // Singular value k goes to column-major entry (k, k) of the m x n matrix s; for m = 3 and k =
    // 1 that is index 4.
    for (int k = 0; k < nsv && k < m && k < n; ++k)
        s[static_cast<std::size_t>(k) * count(m) + static_cast<std::size_t>(k)] =
            sv[static_cast<std::size_t>(k)];
}

// Runs the full decomposition and reads its diagonal back, so it carries svd's argument checks and
// returns max(1, min(m, n)) values.
std::vector<double> singular_values(std::span<const double> a, int m, int n) {
    std::vector<double> u(std::max<std::size_t>(count(m, m), 1));
    std::vector<double> s(std::max<std::size_t>(count(m, n), 1));
    std::vector<double> v(std::max<std::size_t>(count(n, n), 1));
    svd(a, m, n, u, s, v);
    const int nsv = std::max(1, std::min(m, n));
    std::vector<double> sv(count(nsv), 0.0);
    for (int k = 0; k < nsv && k < m && k < n; ++k)
        sv[static_cast<std::size_t>(k)] =
            s[static_cast<std::size_t>(k) * count(m) + static_cast<std::size_t>(k)];
    return sv;
}

// dsytrd reduces the upper triangle to tridiagonal form in dw and e, then dsterf replaces dw with
// the eigenvalues in ascending order without computing vectors.
void eigenvalues(std::span<const double> a, int n, std::span<double> d) {
    illegal_unless(n >= 0, "DSYTRD", 2);
    illegal_unless(n >= 1, "DSYTRD", 4);
    std::vector<double> copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(count(n, n)));
    copy.resize(std::max<std::size_t>(copy.size(), 1));
    std::vector<double> e(std::max<std::size_t>(count(n - 1), 1));
    std::vector<double> tau(std::max<std::size_t>(count(n), 1));
    std::vector<double> dw(std::max<std::size_t>(count(n), 1));
    double query = 0.0;
    int lwork = -1, info = 0;
    dsytrd_("U", &n, copy.data(), &n, dw.data(), e.data(), tau.data(), &query, &lwork, &info, 1);
    lwork = optimal_lwork(query);
    std::vector<double> work(count(lwork));
    dsytrd_("U", &n, copy.data(), &n, dw.data(), e.data(), tau.data(), work.data(), &lwork, &info,
            1);
    dsterf_(&n, dw.data(), e.data(), &info);
    std::copy_n(dw.begin(), count(n), d.begin());
}

// z receives a, and dsyev overwrites it with the eigenvectors; lwork is at least 3n - 1, dsyev's
// minimum, even if the query reports less.
void eigenvectors(std::span<const double> a, int n, std::span<double> z, std::span<double> w) {
    illegal_unless(n >= 0, "DSYEV", 3);
    illegal_unless(n >= 1, "DSYEV", 5);
    std::vector<double> copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(count(n, n)));
    copy.resize(std::max<std::size_t>(copy.size(), 1));
    std::vector<double> ww(std::max<std::size_t>(count(n), 1));
    double query = 0.0;
    int lwork = -1, info = 0;
    dsyev_("V", "U", &n, copy.data(), &n, ww.data(), &query, &lwork, &info, 1, 1);
    lwork = std::max(3 * n - 1, optimal_lwork(query));
    std::vector<double> work(count(std::max(lwork, 1)));
    std::copy_n(a.begin(), count(n, n), z.begin());
    dsyev_("V", "U", &n, z.data(), &n, ww.data(), work.data(), &lwork, &info, 1, 1);
    std::copy_n(ww.begin(), count(n), w.begin());
}

// dpotrf works on a copy, so a is left as is; n = 0 yields false because the final check scans an
// empty range.
bool cholesky_succeeds(std::span<const double> a, int n) {
    illegal_unless(n >= 0, "DPOTRF", 2);
    std::vector<double> copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(count(n, n)));
    copy.resize(std::max<std::size_t>(copy.size(), 1));
    const int lda = std::max(1, n);
    int info = 0;
    dpotrf_("U", &n, copy.data(), &lda, &info, 1);
    // A positive info means a leading minor is not positive definite.
    if (info != 0) return false;
    // Success is an output that differs somewhere from the failure marker.
    return std::any_of(copy.begin(), copy.begin() + static_cast<std::ptrdiff_t>(count(n, n)),
                       [](double v) { return v != -huge; });
}

double lu_determinant(std::span<const double> a, int n) {
    illegal_unless(n >= 0, "DGETRF", 1);
    illegal_unless(n >= 1, "DGETRF", 4);
    std::vector<double> copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(count(n, n)));
    copy.resize(std::max<std::size_t>(copy.size(), 1));
    std::vector<int> ipiv(std::max<std::size_t>(count(n), 1));
    int info = 0;
    dgetrf_(&n, &n, copy.data(), &n, ipiv.data(), &info);
    // A positive info means an exactly zero pivot in U.
    if (info != 0) {
        report(-2, "Singularity in LU-factorization computation");
        return 0.0;
    }
    double det = 1.0;
    for (int j = 0; j < n; ++j) {
        det *= copy[static_cast<std::size_t>(j) * count(n) + static_cast<std::size_t>(j)];
        if (ipiv[static_cast<std::size_t>(j)] != j + 1) det = -det;
    }
    return det;
}

// a is n x m in column-major order, so c(i) is the sum over j of a(i, j) b(j); c must hold n
// values.
void matrix_vector(std::span<const double> a, int n, int m, std::span<const double> b,
                   std::span<double> c) noexcept {
    for (std::size_t i = 0; i < count(n); ++i) {
        double sum = 0.0;
        for (std::size_t j = 0; j < count(m); ++j) sum += a[j * count(n) + i] * b[j];
        c[i] = sum;
    }
}

// c is cleared before a and b are read, so c must not share storage with either. Skipping a zero
// b(k, j) also keeps an Inf or NaN in column k of a out of column j of c.
void matrix_product(std::span<const double> a, std::span<const double> b, std::span<double> c,
                    int l, int n, int m) noexcept {
    const std::size_t L = count(l), N = count(n), M = count(m);
    std::fill_n(c.begin(), L * M, 0.0);
    for (std::size_t j = 0; j < M; ++j)
        for (std::size_t k = 0; k < N; ++k) {
            const double bkj = b[j * N + k];
            if (bkj == 0.0) continue;
            for (std::size_t i = 0; i < L; ++i) c[j * L + i] = a[k * L + i] * bkj + c[j * L + i];
        }
}

// Each entry is written while its mirror is still read from a, so sym must not share storage with
// a.
void symmetrize(std::span<const double> a, std::span<double> sym, int n) noexcept {
    const std::size_t N = count(n);
    for (std::size_t j = 0; j < N; ++j)
        for (std::size_t i = 0; i < N; ++i) sym[j * N + i] = (a[j * N + i] + a[i * N + j]) * 0.5;
}

// NaN entries are skipped: {NaN, 3, 1} gives 1, and an empty or all-NaN span gives NaN.
double min_skip_nan(std::span<const double> v) noexcept {
    double r = std::numeric_limits<double>::quiet_NaN();
    for (double x : v)
        if (!std::isnan(x) && (std::isnan(r) || x < r)) r = x;
    return r;
}

double max_skip_nan(std::span<const double> v) noexcept {
    double r = std::numeric_limits<double>::quiet_NaN();
    for (double x : v)
        if (!std::isnan(x) && (std::isnan(r) || x > r)) r = x;
    return r;
}

// An empty span counts as all finite.
bool all_finite(std::span<const double> v) noexcept {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

}  // namespace zk::norms_la
