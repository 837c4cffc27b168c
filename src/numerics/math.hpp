// Module math: dense linear algebra on LAPACK/BLAS, matrix and vector
// arithmetic, statistics and scalar functions.
//
// C++ callers use the functions of namespace zk::math below; they take the views
// of core/views.hpp (Mat, CMat, Vec, CVec) and never allocate for matrices up
// to 16 x 16.
// The extern "C" entries at the end are the library routines as the Python
// face and the other library modules reach them (every argument by pointer,
// extents after the arrays, text lengths last).
#pragma once

#include <array>
#include <cstddef>
#include <type_traits>

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "numerics/math_geometry.hpp"
#include "numerics/math_interp.hpp"
#include "numerics/math_norms.hpp"
#include "numerics/math_roots.hpp"

namespace zk::math {

// ---- dense linear algebra ---------------------------------------------------
// Square routines take their order from a.rows. An order of 0 is an illegal
// argument for LAPACK, which ends the process (see xerbla_).

// ainv = a^-1. A zero pivot records "Matrix inverse becomes numerically
// singular!" (ainv then holds the LU factors); returns false on any failure.
bool matrix_inverse(CMat a, Mat ainv);
// The same inversion (dgetrf, then dgetri with lwork = n) without a record;
// the caller reports what failed in its own words.
struct InverseOutcome {
    bool factorized = true;  // dgetrf found no zero pivot
    bool inverted = true;    // dgetri succeeded
    explicit operator bool() const noexcept { return factorized && inverted; }
};
InverseOutcome lu_inverse(CMat a, Mat ainv);
// Both with the caller's scratch space (ipiv and work of a.rows entries).
InverseOutcome lu_inverse(CMat a, Mat ainv, int* ipiv, double* work) noexcept;
bool matrix_inverse(CMat a, Mat ainv, int* ipiv, double* work) noexcept;
// matrix_inverse of a matrix of fixed order, scratch space on the stack.
template <int N>
bool matrix_inverse(const SMat<N>& a, SMat<N>& ainv) noexcept {
    std::array<int, N> ipiv{};
    std::array<double, N> work{};
    return matrix_inverse(a.view(), ainv.view(), ipiv.data(), work.data());
}
// Orthonormal eigenvectors of the symmetric matrix (upper triangle of a) in
// the columns of z, by ascending eigenvalue; the eigenvalues go to eigvals
// when it is non-null and every one of its n entries is negative.
void matrix_eigenvectors(CMat a, Mat z, double* eigvals);
// The same decomposition (dsyev 'V', 'U') with its n eigenvalues always in w.
void symmetric_eigenpairs(CMat a, Mat z, double* w);
// Eigenvalues of the symmetric matrix (upper triangle of a), ascending.
void matrix_eigenvalues(CMat a, double* d);
// a (m x n) = u s v with u m x m, s m x n, v = V^T n x n.
void singular_value_decomposition(CMat a, Mat u, Mat s, Mat v);
// The max(1, min(m, n)) singular values of a (m x n), descending, from the
// same decomposition.
void singular_values(CMat a, double* sv);
// Upper Cholesky factor R (a = R^T R) in the upper triangle of c, the
// strictly lower entries of a below it; every entry of c is
// -1.7976931348623157e308 when a is not positive definite (returns false).
bool cholesky_factorization(CMat a, Mat c) noexcept;
inline constexpr double cholesky_failure_marker = -1.7976931348623157e308;
// Cholesky test of the n x n matrix a: the factorisation succeeds and its
// output differs somewhere from the failure marker (so false for n = 0).
bool cholesky_succeeds(CMat a);
// d = alpha op(a) op(b) + beta c, d and c m x n, flags 'N', 'T' or 'C'.
void general_matrix_product(double* d, double alpha, const double* a, const double* b,
                            double beta, const double* c, int m, int n, int k, char sa,
                            char sb) noexcept;
// Determinant from the LU factorisation; 0 and a record when singular.
double lu_fact_determinant(CMat a);
// The same with the caller's scratch space (copy of n * n, ipiv of n entries),
// and for a matrix of fixed order with its scratch space on the stack.
double lu_fact_determinant(CMat a, double* copy, int* ipiv) noexcept;
template <int N>
double lu_fact_determinant(const SMat<N>& a) noexcept {
    SMat<N> copy;
    std::array<int, N> ipiv{};
    return lu_fact_determinant(a.view(), copy.data(), ipiv.data());
}
// Cofactor expansion along the first row with the sign factor pdflag
// (-1 determinant, 1 permanent). Orders above 22 with another pdflag record
// an error and give 0 (no polynomial method exists for those sums).
double determinant(CMat a, int pdflag = -1);

// ---- matrix and vector arithmetic ------------------------------------------
// An extent <= 0 writes nothing. "Non-zero" means: does not compare equal to
// 0 (a NaN is non-zero).

void matrix_product(CMat a, CMat b, Mat c) noexcept;  // c = a b, zero b(k,j) skipped
void matrix_vector_product(CMat a, const double* b, double* c) noexcept;  // c = a b
void vector_matrix_product(const double* a, CMat b, double* c) noexcept;  // c = b^T a
// c = A b, A symmetric n x n stored as its upper triangle row by row.
void lu_matrix_vector_product(const double* a, const double* b, double* c, int n) noexcept;
double dot_product(CVec a, CVec b) noexcept;
Vec3 cross_product(const Vec3& a, const Vec3& b) noexcept;
double scalar_triple_product(const Vec3& a, const Vec3& b, const Vec3& c) noexcept;
Vec3 vector_triple_product(const Vec3& a, const Vec3& b, const Vec3& c) noexcept;
void dyaden_product(CVec a, CVec b, Mat c) noexcept;  // c = a b^T
// ab is (a.rows b.rows) x (a.cols b.cols); only ab.data is used.
void kronecker_product(CMat a, CMat b, Mat ab) noexcept;
void householder_matrix(CVec v, Mat thouse) noexcept;  // I - 2 v v^T
void hadamard_product(CMat a, CMat b, Mat c) noexcept;
void hadamard_division(CMat a, CMat b, Mat c) noexcept;

void matrix_sum(Mat a, CMat b) noexcept;                 // a += b
void matrix_sub(Mat a, CMat b) noexcept;                 // a -= b
void vector_sum(Vec a, CVec b) noexcept;
void vector_sub(Vec a, CVec b) noexcept;
void matrix_scalar_multiplication(Mat a, CMat b, double c) noexcept;  // a += c b
void vector_scalar_multiplication(Vec a, CVec b, double c) noexcept;
void matrix_amplify(Mat a, double c) noexcept;  // non-zero entries *= c
void vector_amplify(Vec a, double c) noexcept;

// c = alpha a + (1 - alpha) b, alpha clamped to [0, 1] (NaN acts as 1),
// each operand scaled on its non-zero entries only.
void matrix_shrinkage(CMat a, CMat b, Mat c, double alpha) noexcept;
void matrix_symmetrize(CMat a, Mat sym) noexcept;
void matrix_transpose(CMat a, Mat b) noexcept;
// diag(i) = a(i, i + k) for k >= 0, a(i - k, i) for k < 0; n - |k| values.
void matrix_diagonal(double* diag, CMat a, int k) noexcept;
void matrix_normalize(CMat x, Mat z) noexcept;  // (x - min) / (max - min), NaN skipped
void vector_normalize(CVec x, Vec z) noexcept;
void cumulative_sum(Vec csum, CVec a, double seed = 0.0) noexcept;
void cumulative_product(Vec cprod, CVec a, double seed = 0.0) noexcept;
// Smallest and largest entry with NaN entries skipped; NaN when there is none.
double min_skip_nan(CVec x) noexcept;
double max_skip_nan(CVec x) noexcept;
double vector_modal_assurance_criterion(CVec a, CVec b) noexcept;
void matrix_modal_assurance_criterion(CMat xs, CMat ys, Mat mac);

// ---- statistics and scalar functions ---------------------------------------

double get_percentile(CVec sample, double percentile, int classsize);
double fisher_transformation(double x, int iflag = -1) noexcept;
// Over the entries of x (y at least as long); NaN for none.
double root_mean_square_error(CVec x, CVec y) noexcept;
double mean_absolute_error(CVec x, CVec y) noexcept;
double dacoth(double x) noexcept;
double datanh(double x) noexcept;
double dacosh(double x) noexcept;
double dasinh(double x) noexcept;
double droundsf(double a, int sig = 8) noexcept;
double dceil(double a) noexcept;

}  // namespace zk::math

// ---- library entries ----------------------------------------------------------
extern "C" {

// dense linear algebra
void matrixinverse_(const double* a, double* ainv, const int* n) noexcept;
void matrixeigenvectors_(const double* a, double* z, const int* n, double* eigvals) noexcept;
void matrixeigenvalues_(const double* a, double* d, const int* n) noexcept;
void singularvaluedecomposition_(const double* a, double* u, double* s, double* v, const int* m,
                                 const int* n) noexcept;
void choleskyfactorization_(const double* a, double* c, const int* n) noexcept;
void generalmatrixproduct_(double* d, const double* alpha, const double* a, const double* b,
                           const double* beta, const double* c, const int* m, const int* n,
                           const int* k, const char* sa, const char* sb, std::size_t sa_len,
                           std::size_t sb_len) noexcept;
void lufactdeterminant_(double* lud, const double* a, const int* n) noexcept;

// Illegal-argument handler of the LAPACK and BLAS calls: prints the routine
// and the argument number on standard output and ends the process with
// status 1. The dense linear algebra checks its LAPACK arguments itself and
// calls it before LAPACK would see an illegal one.
void xerbla_(const char* srname, const int* info, std::size_t srname_len) noexcept;

// matrix and vector arithmetic
void matrixvectorproduct_(const double* a, const double* b, double* c, const int* n,
                          const int* m) noexcept;
void vectormatrixproduct_(const double* a, const double* b, double* c, const int* n,
                          const int* m) noexcept;
void lumatrixvectorproduct_(const double* a, const double* b, double* c, const int* m,
                            const int* n) noexcept;
void kroneckerproduct_(const double* a, const double* b, double* ab, const int* ma, const int* na,
                       const int* pb, const int* qb) noexcept;
void matrixdiagonal_(double* diag, const double* a, const int* k, const int* n) noexcept;
}
