// Module math, second share: norms, minors and matrix tests; nearest
// positive-definite and correlation matrices; power iteration and conjugate
// gradients; cubic equations and polynomial fitting.
//
// Matrices and vectors are the views of core/views.hpp; inputs are never
// modified.  Failures go to the first-error
// record (module errorhandling) and the routines return a neutral result.
#pragma once

#include <cstddef>

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::math {

// ---- norms, minors and matrix tests ------------------------------------
// Routines that need scratch space allocate it beyond 16 x 16 and may throw
// std::bad_alloc (or allocation_failed): they are not noexcept.

// Smallest exponent of the p-norms (the smallest positive normal double).
inline constexpr double lp_exponent_floor = 2.2250738585072014e-308;

// Norms from the singular values of the matrix x.
double spectral_norm(CMat x);
double nuclear_norm(CMat x);
double schatten_norm(CMat x, double p);

// Entry-wise p-norm (vector or matrix alike, a matrix as x.flat()), p raised
// to lp_exponent_floor.
double lp_norm(CVec x, double p) noexcept;
// Euclidean (vector) or Frobenius (matrix) norm; 0 for no entries.
double euclidean_norm(CVec x) noexcept;
// Sum of the diagonal of the square matrix x; 0 when empty.
double trace(CMat x) noexcept;
double euclidean_distance(CVec x, CVec y) noexcept;
// Angle in radians; a zero vector gives pi.
double euclidean_angle(CVec x, CVec y) noexcept;

// Determinant of the leading i x i block of the square matrix sm.
double principal_minor(CMat sm, int i);
// Determinant of sm without row i and column j (1-based).
double first_minor(CMat sm, int i, int j);
constexpr double cofactor(double mij, int i, int j) noexcept {
    return ((i ^ j) & 1) != 0 ? -mij : mij;  // odd i + j
}
// Every eigenvalue above `tolerance` and a positive determinant.
bool is_positive_definite(CMat x, double tolerance = 1e-8);
// -2 strictly decreasing (also fewer than two entries), -1 non-increasing,
// 2 strictly increasing, 1 non-decreasing, 0 otherwise.
int monotonicity(CVec x) noexcept;

// ---- nearest positive-definite and correlation matrices ----------------

// Symmetric part of a with its negative eigenvalues set to zero.
void projected_spd(Mat ppd, CMat a);
// Nearest symmetric positive definite matrix (polar factor and diagonal
// shifts until a Cholesky factorisation succeeds).
void nearest_spd(Mat pd, CMat a);
// 0 for a positive definite x, else the Frobenius distance to nearest_spd(x).
double nearest_pd_norm(CMat x);

enum class CorrelationKind { pearson = 0, spearman = 1, kendall = 2 };

struct CorrelationOptions {
    CVec weights{};      // empty, or every entry -1: unit weights
    double tol = -1.0;   // <= 0: n * 2^-52; else at least 2^-52
    int maxiter = 100;   // at least 1
    int cflag = 0;       // CorrelationKind; other values act as 0
};

// Nearest (weighted) correlation matrix by alternating projections with
// Dykstra's correction.  Without convergence corr is left zero and the
// iteration limit is recorded.
void nearest_correlation_matrix(Mat corr, CMat a, const CorrelationOptions& opt = {});

// ---- power iteration and conjugate gradients ---------------------------

// Dominant eigenpair of the square matrix a; returns the eigenvalue.  An
// empty startvec means all ones.
double power_iteration(Vec eigenvec, CMat a, int maxiter = 2000, CVec startvec = {},
                       double abstol = 1e-10);
// Correction xgrad to x0 towards the solution of a x = b (a square, SPD).
void conjugate_gradient(Vec xgrad, CMat a, CVec b, CVec x0);

// ---- cubic equations and polynomial fitting ----------------------------

struct CubicRoots {
    double x1 = 0.0, x2 = 0.0, x3 = 0.0;
};

double cuberoot(double a) noexcept;
// Real roots of t^3 + p t + q = 0; a single real root fills all three.
CubicRoots reduced_cubic_roots(double p, double q) noexcept;
// Real roots of a x^3 + b x^2 + c x + d = 0 in ascending order.
CubicRoots cubic_roots(double a, double b, double c, double d) noexcept;
// Least-squares polynomial of degree d through (vx, vy); coef receives the
// d + 1 coefficients of the rising powers.  vy must not be longer than vx.
// Allocates beyond 16 coefficients (std::bad_alloc when memory runs out).
void polynomial_fit(Vec coef, CVec vx, CVec vy, int d);

}  // namespace zk::math

extern "C" {
// Norms, minors and matrix tests.
double lpmatrixnorm_(const double* x, const double* p, const int* n, const int* m) noexcept;
double matrixnorm_(const double* x, const int* n, const int* m) noexcept;

// Nearest positive-definite and correlation matrices.
// weights, tol, maxiter and cflag may be null (absent)
void getnearestcorrelationmatrix_(double* corr, const double* a, const int* n,
                                  const double* weights, const double* tol, const int* maxiter,
                                  const int* cflag) noexcept;

// Power iteration and conjugate gradients; maxiter, startvec and abstol may
// be null (absent).
void poweriteration_(double* eigenval, double* eigenvec, const double* a, const int* n,
                     const int* maxiter, const double* startvec, const double* abstol) noexcept;
void conjugategradient_(double* xgrad, const double* a, const double* b, const double* x0,
                        const int* n, const int* m) noexcept;

// Cubic equations and polynomial fitting.
void specialcase_(const double* p, const double* q, double* xx1, double* xx2, double* xx3) noexcept;
void solution3pe_(const double* a, const double* b, const double* c, const double* d, double* x1,
                  double* x2, double* x3) noexcept;
// Array-valued function: the d + 1 coefficients are written to `result`.
void polynomialfitting_(zk::FArray<double, 1> result, zk::FArray<const double, 1> vx,
                        zk::FArray<const double, 1> vy, const int* d) noexcept;
}
