// Dense linear algebra of module math on reference LAPACK and BLAS: inverse,
// symmetric eigenproblem, singular value decomposition, Cholesky factor,
// general product and determinants. Inputs are never modified; each routine
// works on a private copy. Scratch space up to 16 x 16 stays on the stack.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "numerics/blas_lapack.hpp"
#include "core/entry.hpp"
#include "core/process_end.hpp"
#include "core/errorhandling.hpp"
#include "numerics/math.hpp"
#include "numerics/small_buffer.hpp"
#include "zelkor_entries/math.hpp"

namespace zk::math {
namespace {

constexpr std::size_t kSmallOrder = 16;
constexpr std::size_t kSmallMatrix = kSmallOrder * kSmallOrder;
// Workspace that the queries ask for on orders up to 16 (dsyev, dsytrd:
// (block size + 2) n; dgesvd somewhat more).
constexpr std::size_t kSmallWork = 128 * kSmallOrder;

std::ptrdiff_t square(int n) noexcept { return extent(n) * extent(n); }

void copy_n(const double* src, std::ptrdiff_t count, double* dst) noexcept {
    if (count > 0) std::copy_n(src, count, dst);
}

// Argument checks of the LAPACK and BLAS calls made here, in the order and
// with the argument numbers of the routines' own checks. An illegal argument
// (an empty matrix, an unknown transposition flag) ends the process through
// xerbla_ before the call, so the outcome does not depend on the LAPACK
// build that is linked.
void illegal_unless(bool ok, const char* routine, int arg) noexcept {
    if (ok) return;
    const int info = arg;
    xerbla_(routine, &info, std::char_traits<char>::length(routine));
}

void check_getrf(int n) noexcept {  // dgetrf(n, n, a, lda = n, ...)
    illegal_unless(n >= 0, "DGETRF", 1);
    illegal_unless(n >= 1, "DGETRF", 4);
}

void check_syev(int n) noexcept {  // dsyev('V', 'U', n, a, lda = n, ...)
    illegal_unless(n >= 0, "DSYEV", 3);
    illegal_unless(n >= 1, "DSYEV", 5);
}

void check_sytrd(int n) noexcept {  // dsytrd('U', n, a, lda = n, ...)
    illegal_unless(n >= 0, "DSYTRD", 2);
    illegal_unless(n >= 1, "DSYTRD", 4);
}

void check_gesvd(int m, int n) noexcept {  // dgesvd('A', 'A', m, n, a, max(1, m), s, u, m, vt, n, ...)
    illegal_unless(m >= 0, "DGESVD", 3);
    illegal_unless(n >= 0, "DGESVD", 4);
    illegal_unless(m >= 1, "DGESVD", 9);
    illegal_unless(n >= 1, "DGESVD", 11);
}

void check_potrf(int n) noexcept {  // dpotrf('U', n, a, max(1, n), ...)
    illegal_unless(n >= 0, "DPOTRF", 2);
}

bool is_flag(char c, char f) noexcept { return c == f || c == f + ('a' - 'A'); }

// dgemm(sa, sb, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc = m)
void check_gemm(char sa, char sb, int m, int n, int k, int lda, int ldb) noexcept {
    const bool nota = is_flag(sa, 'N'), notb = is_flag(sb, 'N');
    illegal_unless(nota || is_flag(sa, 'C') || is_flag(sa, 'T'), "DGEMM", 1);
    illegal_unless(notb || is_flag(sb, 'C') || is_flag(sb, 'T'), "DGEMM", 2);
    illegal_unless(m >= 0, "DGEMM", 3);
    illegal_unless(n >= 0, "DGEMM", 4);
    illegal_unless(k >= 0, "DGEMM", 5);
    illegal_unless(lda >= std::max(1, nota ? m : k), "DGEMM", 8);
    illegal_unless(ldb >= std::max(1, notb ? k : n), "DGEMM", 10);
    illegal_unless(m >= 1, "DGEMM", 13);
}

// Optimal size returned by a workspace query, truncated to an integer.
int work_size(double w) noexcept {
    if (!(w >= 1.0)) return 1;
    if (w >= 2147483647.0) return 2147483647;
    return static_cast<int>(w);
}

}  // namespace

InverseOutcome lu_inverse(CMat a, Mat ainv, int* ipiv, Vec work) noexcept {
    const int n = a.rows;
    const int lda = n;
    check_getrf(n);
    copy_n(a.data, square(n), ainv.data);
    int info = 0;
    InverseOutcome outcome;
    dgetrf_(&n, &n, ainv.data, &lda, ipiv, &info);
    outcome.factorized = info == 0;
    const int lwork = n;
    dgetri_(&n, ainv.data, &lda, ipiv, work.data, &lwork, &info);
    outcome.inverted = info == 0;
    return outcome;
}

InverseOutcome lu_inverse(CMat a, Mat ainv) {
    SmallBuffer<int, kSmallOrder> ipiv(a.rows);
    SmallBuffer<double, kSmallOrder> work(a.rows);
    return lu_inverse(a, ainv, ipiv.data(), Vec{work.data(), a.rows});
}

bool matrix_inverse(CMat a, Mat ainv, int* ipiv, Vec work) noexcept {
    const InverseOutcome outcome = lu_inverse(a, ainv, ipiv, work);
    if (!outcome.factorized) zk::errorhandling::report_error(-2, "Matrix inverse becomes numerically singular!");
    if (!outcome.inverted) zk::errorhandling::report_error(-2, "Matrix inversion failed!");
    return static_cast<bool>(outcome);
}

bool matrix_inverse(CMat a, Mat ainv) {
    SmallBuffer<int, kSmallOrder> ipiv(a.rows);
    SmallBuffer<double, kSmallOrder> work(a.rows);
    return matrix_inverse(a, ainv, ipiv.data(), Vec{work.data(), a.rows});
}

void symmetric_eigenpairs(CMat a, Mat z, Vec w) {
    const int n = a.rows;
    check_syev(n);
    copy_n(a.data, square(n), z.data);
    int info = 0;
    double query = 0.0;
    const int minus_one = -1;
    dsyev_("V", "U", &n, z.data, &n, w.data, &query, &minus_one, &info, 1, 1);
    const int lwork = std::max(3 * n - 1, work_size(query));
    SmallBuffer<double, kSmallWork> work(lwork);
    dsyev_("V", "U", &n, z.data, &n, w.data, work.data(), &lwork, &info, 1, 1);
}

void matrix_eigenvectors(CMat a, Mat z, Vec eigvals) {
    const int n = a.rows;
    bool want = eigvals.data != nullptr;
    for (int i = 0; want && i < n; ++i)
        if (eigvals[i] >= 0.0) want = false;  // a NaN entry keeps the request
    SmallBuffer<double, kSmallOrder> w(n);
    symmetric_eigenpairs(a, z, Vec{w.data(), n});
    if (want) copy_n(w.data(), n, eigvals.data);
}

void matrix_eigenvalues(CMat a, Vec d) {
    const int n = a.rows;
    check_sytrd(n);
    SmallBuffer<double, kSmallMatrix> copy(square(n));
    copy_n(a.data, square(n), copy.data());
    SmallBuffer<double, kSmallOrder> e(n - 1);
    SmallBuffer<double, kSmallOrder> tau(n);
    int info = 0;
    double query = 0.0;
    const int minus_one = -1;
    dsytrd_("U", &n, copy.data(), &n, d.data, e.data(), tau.data(), &query, &minus_one, &info, 1);
    const int lwork = work_size(query);
    SmallBuffer<double, kSmallWork> work(lwork);
    dsytrd_("U", &n, copy.data(), &n, d.data, e.data(), tau.data(), work.data(), &lwork, &info, 1);
    dsterf_(&n, d.data, e.data(), &info);
}

void singular_value_decomposition(CMat a, Mat u, Mat s, Mat v) {
    const int m = a.rows, n = a.cols;
    std::fill_n(u.data, square(m), 0.0);
    std::fill_n(v.data, square(n), 0.0);
    const std::ptrdiff_t mn = (m > 0 && n > 0) ? static_cast<std::ptrdiff_t>(m) * n : 0;
    std::fill_n(s.data, mn, 0.0);
    SmallBuffer<double, kSmallMatrix> copy(mn);
    copy_n(a.data, mn, copy.data());
    check_gesvd(m, n);
    const int lda = std::max(1, m);
    const int nsv = std::max(1, std::min(m, n));
    if (!std::all_of(copy.data(), copy.data() + mn, [](double x) { return std::isfinite(x); })) {
        // The bidiagonal QR iteration of dgesvd (dbdsqr) need not end on a
        // matrix with an infinite or NaN entry (minutes or for good, even
        // for 3 x 3): such a matrix is not decomposed; u, v and the singular
        // values are NaN, as LAPACK leaves them where it does end.
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        std::fill_n(u.data, square(m), nan);
        std::fill_n(v.data, square(n), nan);
        for (int k = 0; k < nsv && k < m && k < n; ++k) s(k, k) = nan;
        return;
    }
    SmallBuffer<double, kSmallOrder> sv(nsv);
    int info = 0;
    double query = 0.0;
    const int minus_one = -1;
    // U and V^T go straight into u and v (ldu = m, ldvt = n).
    dgesvd_("A", "A", &m, &n, copy.data(), &lda, sv.data(), u.data, &m, v.data, &n, &query,
            &minus_one, &info, 1, 1);
    const int lwork = work_size(query);
    SmallBuffer<double, kSmallWork> work(lwork);
    copy_n(a.data, mn, copy.data());
    dgesvd_("A", "A", &m, &n, copy.data(), &lda, sv.data(), u.data, &m, v.data, &n, work.data(),
            &lwork, &info, 1, 1);
    for (int k = 0; k < nsv && k < m && k < n; ++k) s(k, k) = sv[static_cast<std::size_t>(k)];
}

void singular_values(CMat a, Vec sv) {
    const int m = a.rows, n = a.cols;
    SmallBuffer<double, kSmallMatrix> u(square(m));
    SmallBuffer<double, kSmallMatrix> s((m > 0 && n > 0) ? static_cast<std::ptrdiff_t>(m) * n : 0);
    SmallBuffer<double, kSmallMatrix> v(square(n));
    const Mat sm{s.data(), m, n};
    singular_value_decomposition(a, Mat{u.data(), m, m}, sm, Mat{v.data(), n, n});
    const int nsv = std::max(1, std::min(m, n));
    for (int k = 0; k < nsv; ++k) sv[k] = k < m && k < n ? sm(k, k) : 0.0;
}

bool cholesky_factorization(CMat a, Mat c) noexcept {
    const int n = a.rows;
    const int lda = std::max(1, n);
    check_potrf(n);
    copy_n(a.data, square(n), c.data);
    int info = 0;
    dpotrf_("U", &n, c.data, &lda, &info, 1);
    if (info != 0) {
        std::fill_n(c.data, square(n), -largest_double);
        return false;
    }
    return true;
}

bool cholesky_succeeds(CMat a) {
    const int n = a.rows;
    SmallBuffer<double, kSmallMatrix> c(square(n));
    if (!cholesky_factorization(a, Mat{c.data(), n, n})) return false;
    const double* first = c.data();
    return std::any_of(first, first + square(n),
                       [](double x) { return x != -largest_double; });
}

void general_matrix_product(Mat d, double alpha, CMat a, CMat b, double beta, CMat c, char sa,
                            char sb) noexcept {
    const int m = d.rows, n = d.cols;
    const bool nota = is_flag(sa, 'N');
    const int k = nota ? a.cols : a.rows;
    if (m > 0 && n > 0) copy_n(c.data, static_cast<std::ptrdiff_t>(m) * n, d.data);
    const int lda = a.rows;
    const int ldb = b.rows;
    const int ldc = m;
    check_gemm(sa, sb, m, n, k, lda, ldb);
    dgemm_(&sa, &sb, &m, &n, &k, &alpha, a.data, &lda, b.data, &ldb, &beta, d.data, &ldc, 1, 1);
}

double lu_fact_determinant(CMat a, Mat copy, int* ipiv) noexcept {
    const int n = a.rows;
    check_getrf(n);
    copy_n(a.data, square(n), copy.data);
    int info = 0;
    dgetrf_(&n, &n, copy.data, &n, ipiv, &info);
    if (info != 0) {
        zk::errorhandling::report_error(-2, "Singularity in LU-factorization computation");
        return 0.0;
    }
    double lud = 1.0;
    for (int j = 0; j < n; ++j) {
        lud *= copy(j, j);
        if (ipiv[static_cast<std::size_t>(j)] != j + 1) lud = -lud;
    }
    return lud;
}

double lu_fact_determinant(CMat a) {
    SmallBuffer<double, kSmallMatrix> copy(square(a.rows));
    SmallBuffer<int, kSmallOrder> ipiv(a.rows);
    return lu_fact_determinant(a, Mat{copy.data(), a.rows, a.rows}, ipiv.data());
}

namespace {

// Cofactor expansion along the first row, evaluated over column subsets:
// the minor left after removing the first rows depends only on the set of
// columns that remain, so each is computed once (2^n values instead of n!
// recursive calls), with exactly the operations and order of the recursion.
constexpr int kMaxSubsetOrder = 22;

double cofactor_expansion(CMat a, double f0) {
    const int n = a.rows;
    const std::uint32_t full = (std::uint32_t{1} << n) - 1u;
    SmallBuffer<double, 1024> minor(static_cast<std::ptrdiff_t>(full) + 1);
    for (std::uint32_t set = 1; set <= full; ++set) {
        const int size = std::popcount(set);
        const int row = n - size;
        if (size == 1) {
            minor[set] = a(row, std::countr_zero(set));
            continue;
        }
        double pd = 0.0;
        double w = 1.0;
        for (std::uint32_t rest = set; rest != 0; rest &= rest - 1) {
            const std::uint32_t bit = rest & (~rest + 1u);
            const int col = std::countr_zero(bit);
            pd = w * a(row, col) * minor[set & ~bit] + pd;
            w *= f0;
        }
        minor[set] = pd;
    }
    return minor[full];
}

// Determinant from the LU factorisation, for orders where the cofactor
// expansion would take astronomically long; equal up to rounding.
double lu_determinant_quiet(CMat a) {
    const int n = a.rows;
    std::vector<double> copy(a.data, a.data + square(n));
    std::vector<int> ipiv(static_cast<std::size_t>(n));
    int info = 0;
    dgetrf_(&n, &n, copy.data(), &n, ipiv.data(), &info);
    double det = 1.0;
    for (int j = 0; j < n; ++j) {
        det *= copy[static_cast<std::size_t>(j) * static_cast<std::size_t>(n + 1)];
        if (ipiv[static_cast<std::size_t>(j)] != j + 1) det = -det;
    }
    return det;
}

}  // namespace

double determinant(CMat a, int pdflag) {
    const int n = a.rows;
    if (n < 1) return 0.0;
    if (n == 1) return a(0, 0);
    const double f0 = pdflag;
    if (n <= kMaxSubsetOrder) return cofactor_expansion(a, f0);
    if (pdflag == -1) return lu_determinant_quiet(a);
    // No method gives the other sums of this order in polynomial time
    // (pdflag 1 is the permanent): refused with a neutral 0.
    zk::errorhandling::report(-1, "Determinant: order n=%d too large for pdflag=%d", n, pdflag);
    return 0.0;
}

}  // namespace zk::math

// ---------------------------------------------------------------- entries
// The views clamp a negative order to 0; the entries check the caller's own
// order first, so LAPACK's argument numbers are those of the order itself.

using zk::CMat;
using zk::Mat;

extern "C" {

void matrixinverse_(const double* a, double* ainv, const int* n) noexcept {
    zk::guarded_entry([&] {
        zk::math::check_getrf(*n);
        zk::math::matrix_inverse(zk::CMat{a, *n, *n}, zk::Mat{ainv, *n, *n});
    });
}

void matrixeigenvectors_(const double* a, double* z, const int* n, double* eigvals) noexcept {
    zk::guarded_entry([&] {
        zk::math::check_syev(*n);
        zk::math::matrix_eigenvectors(zk::CMat{a, *n, *n}, zk::Mat{z, *n, *n}, zk::Vec{eigvals, *n});
    });
}

void matrixeigenvalues_(const double* a, double* d, const int* n) noexcept {
    zk::guarded_entry([&] {
        zk::math::check_sytrd(*n);
        zk::math::matrix_eigenvalues(zk::CMat{a, *n, *n}, zk::Vec{d, *n});
    });
}

void singularvaluedecomposition_(const double* a, double* u, double* s, double* v, const int* m,
                                 const int* n) noexcept {
    zk::guarded_entry([&] {
        zk::math::check_gesvd(*m, *n);
        zk::math::singular_value_decomposition(zk::CMat{a, *m, *n}, zk::Mat{u, *m, *m}, zk::Mat{s, *m, *n},
                                         zk::Mat{v, *n, *n});
    });
}

void choleskyfactorization_(const double* a, double* c, const int* n) noexcept {
    zk::guarded_entry([&] {
        zk::math::check_potrf(*n);
        zk::math::cholesky_factorization(zk::CMat{a, *n, *n}, zk::Mat{c, *n, *n});
    });
}

void generalmatrixproduct_(double* d, const double* alpha, const double* a, const double* b,
                           const double* beta, const double* c, const int* m, const int* n,
                           const int* k, const char* sa, const char* sb, std::size_t,
                           std::size_t) noexcept {
    zk::guarded_entry([&] {
        // The caller's own extents are checked before the views clamp them.
        const bool nota = zk::math::is_flag(*sa, 'N'), notb = zk::math::is_flag(*sb, 'N');
        zk::math::check_gemm(*sa, *sb, *m, *n, *k, nota ? *m : *k, notb ? *k : *n);
        const zk::CMat av = nota ? zk::CMat{a, *m, *k} : zk::CMat{a, *k, *m};
        const zk::CMat bv = notb ? zk::CMat{b, *k, *n} : zk::CMat{b, *n, *k};
        zk::math::general_matrix_product(zk::Mat{d, *m, *n}, *alpha, av, bv, *beta, zk::CMat{c, *m, *n}, *sa,
                                         *sb);
    });
}

void lufactdeterminant_(double* lud, const double* a, const int* n) noexcept {
    zk::guarded_entry([&] {
        zk::math::check_getrf(*n);
        *lud = zk::math::lu_fact_determinant(zk::CMat{a, *n, *n});
    });
}

void xerbla_(const char* srname, const int* info, std::size_t srname_len) noexcept {
    zk::guarded_entry([&] {
        std::size_t len = srname_len;
        while (len > 0 && srname[len - 1] == ' ') --len;
        const int arg = *info;
        if (arg >= -9 && arg <= 99)
            std::printf(" ** On entry to %.*s parameter number %2d had an illegal value\n",
                        static_cast<int>(len), srname, arg);
        else
            std::printf(" ** On entry to %.*s parameter number ** had an illegal value\n",
                        static_cast<int>(len), srname);
        zk::end_process();
    });
}

}  // extern "C"
