// Dense linear algebra and small arithmetic used by the norms, the nearest
// matrices and the iterations, on LAPACK directly.  Each call mirrors the
// library's dense routines (same LAPACK routines, job flags, leading
// dimensions and workspace queries), so the results and the failure
// behaviour are the same as theirs.  Counterparts in the dense linear
// algebra of math.hpp: svd - singular_value_decomposition, eigenvalues -
// matrix_eigenvalues, eigenvectors - matrix_eigenvectors, cholesky_succeeds -
// cholesky_factorization, lu_determinant - lu_fact_determinant,
// matrix_vector - matrix_vector_product, matrix_product, symmetrize -
// matrix_symmetrize.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace zk::norms_la {

inline constexpr double huge = 1.7976931348623157e308;
inline constexpr double eps = 2.220446049250313e-16;  // 2^-52

// Records status and message in the first-error record (context unused).
void report(int status, std::string_view message) noexcept;

// LAPACK's argument check: an illegal argument (argument number arg of the
// named routine) ends the process in the illegal-argument handler.  Made
// before each call, so the outcome does not depend on the LAPACK build.
void illegal_unless(bool ok, const char* routine, int arg) noexcept;

// Full SVD (dgesvd 'A','A'): u(m,m), s(m,n) with the singular values on its
// diagonal, v(n,n) holding V transposed.  m or n of 0 ends the process in
// LAPACK's argument check.
void svd(std::span<const double> a, int m, int n, std::span<double> u, std::span<double> s,
         std::span<double> v);
// Singular values only, from the same decomposition (max(1, min(m, n)) values).
std::vector<double> singular_values(std::span<const double> a, int m, int n);
// Eigenvalues, ascending, of the symmetric matrix in the upper triangle of a
// (dsytrd + dsterf).
void eigenvalues(std::span<const double> a, int n, std::span<double> d);
// Eigenvectors z (columns) and ascending eigenvalues w (dsyev 'V','U').
void eigenvectors(std::span<const double> a, int n, std::span<double> z, std::span<double> w);
// Cholesky test (dpotrf 'U'): true when the factorisation succeeds.
bool cholesky_succeeds(std::span<const double> a, int n);
// Determinant by LU factorisation (dgetrf); a zero pivot records -2
// "Singularity in LU-factorization computation" and gives 0.  n <= 0 ends
// the process in LAPACK's argument check.
double lu_determinant(std::span<const double> a, int n);

// c(n) = a(n,m) b(m), summed from 0 in column order.
void matrix_vector(std::span<const double> a, int n, int m, std::span<const double> b,
                   std::span<double> c) noexcept;
// c(l,m) = a(l,n) b(n,m); zero entries of b are skipped.
void matrix_product(std::span<const double> a, std::span<const double> b, std::span<double> c,
                    int l, int n, int m) noexcept;
// sym = (a + a^T) / 2 for an n x n matrix.
void symmetrize(std::span<const double> a, std::span<double> sym, int n) noexcept;
// Smallest entry, NaN entries skipped (NaN when all are NaN or none).
double min_skip_nan(std::span<const double> v) noexcept;
// Largest entry, NaN entries skipped (NaN when all are NaN or none).
double max_skip_nan(std::span<const double> v) noexcept;
bool all_finite(std::span<const double> v) noexcept;

}  // namespace zk::norms_la
