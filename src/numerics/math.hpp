// Module math: dense linear algebra on LAPACK/BLAS, matrix and vector
// arithmetic, statistics and scalar functions; rotations, tensor
// transformations and plane geometry; interpolation and integration of
// sampled curves; norms, matrix tests, iterations and polynomials; root
// finders and the maximum search (one section each below).
//
// C++ callers use the functions of namespace zk::math below; they take the views
// of core/views.hpp (Mat, CMat, Vec, CVec) and never allocate for matrices up
// to 16 x 16.
// The library routines as the Python face and the other library modules reach
// them are the extern "C" entries (every argument by pointer, extents after
// the arrays, text lengths last), declared from python/math.pyf in the
// generated header "zelkor_entries/math.hpp".  Arrays that carry their own
// extents come as zk::FArray; an array-valued function receives its result
// array first (polynomialfitting_: the d + 1 coefficients).  Optional
// arguments may be null (absent): n0 of the tensor rotations (axis (1, 0,
// 0)), r0 of the coordinate operations (the origin), weights, tol, maxiter and
// cflag of getnearestcorrelationmatrix_, maxiter, startvec and abstol of
// poweriteration_ and conjugategradient_.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "core/callback.hpp"
#include "core/errorhandling.hpp"
#include "core/fortran.hpp"
#include "core/views.hpp"
#include "numerics/small_buffer.hpp"

// ==== rotations and geometry =================================================
// Rotations, tensor transformations, coordinate operations and
// plane geometry.
//
// Conventions
//  * 3 x 3 matrices and 3 x 3 x 3 x 3 tensors are column-major (first index
//    fastest): m(i,j) is m[i + 3 j], t(i,j,k,l) is t[i + 3 j + 9 k + 27 l].
//  * A rotation matrix is active and right-handed: R v is v turned by the
//    angle about the axis (counter-clockwise seen from the axis tip).  Axes
//    and base vectors are used as given, never normalised.
//  * A change-of-base matrix holds the new base vectors as its rows.
//  * Angles ending in _r are radians, those ending in _d degrees.
//  * Every routine is a pure function of its arguments.

namespace zk::math {

// Mat3, Vec3 and Tensor4 are those of core/views.hpp (SMat<3>, SVec<3>, the
// 3 x 3 x 3 x 3 tensor).

// The axis of the tensor rotations when the caller gives none.
inline constexpr Vec3 default_axis{1.0, 0.0, 0.0};

inline constexpr double deg_to_rad = 0.017453292519943295;
inline constexpr double rad_to_deg = 57.29577951308232;

// ---- rotations and tensor transformations ------------------------------

// Rotation matrix by alpha_r about the (unnormalised) axis n.
Mat3 rotation_matrix(const Vec3& n, double alpha_r) noexcept;

// Change-of-base matrix with rows nx, ny, nz.
Mat3 transformation_matrix(const Vec3& nx, const Vec3& ny, const Vec3& nz) noexcept;

// tbase * in * tbase^T.
Mat3 tensor_transformation_2nd(const Mat3& in, const Mat3& tbase) noexcept;

// out(i,j) = sum_kl t4(i,j,k,l) t2(k,l).
Mat3 tensor_multiplication(const Tensor4& t4, const Mat3& t2) noexcept;

// Components R^T in R of a second-order tensor in the base turned by
// angle_r about axis.
Mat3 tensor_rotation_2nd(const Mat3& in, double angle_r, const Vec3& axis) noexcept;

// out(i,j,k,l) = sum R(p,i) R(q,j) R(r,k) R(s,l) in(p,q,r,s).
Tensor4 tensor_rotation_4th(const Tensor4& in, double angle_r, const Vec3& axis) noexcept;

// Euler angles (psi, theta, phi) in degrees with r = Rz(phi) Ry(theta) Rx(psi).
Vec3 euler_rotation(const Mat3& r) noexcept;

// ---- coordinate operations and plane geometry --------------------------

// Foot of the perpendicular from p onto the plane through r0 (the origin by
// default) spanned by u and v.
Vec3 coordinate_projection(const Vec3& u, const Vec3& v, const Vec3& p, const Vec3& r0 = {}) noexcept;

// Maps the np x ndim entries of p into [interval(1), interval(2)] with one
// common scale.
void coordinate_normalization(CMat p, Mat pnorm, const SVec<2>& interval) noexcept;

Vec3 coordinate_rotation(const Vec3& axis, const Vec3& p, double alpha_d) noexcept;
Vec3 coordinate_translation(const Vec3& a, const Vec3& p) noexcept;
Vec3 coordinate_reflection(const Vec3& na, const Vec3& nb, const Vec3& p) noexcept;

// polar(1) = radius, polar(2) = angle (phi0 at the origin), the rest copied;
// nothing for fewer than two components.
void polar_transformation(CVec cartesian, Vec polar, double phi0) noexcept;

double scalar_projection(CVec a, CVec b) noexcept;
void unit_vector(Vec xu, CVec x) noexcept;

Vec2 bounding_box_from_ellipse(double a, double b, double phi_d) noexcept;
double radius_of_ellipse(double a, double b, double phi_d) noexcept;

double effective_arc_length(CVec oa, CVec ob,
                            double curvature) noexcept;

double triangle_area(double x1, double y1, double x2, double y2, double x3, double y3) noexcept;

// Coefficients (A, B, C) of y = A x^2 + B x + C through three points; ind is
// 3 x 2 column-major, row i the point (x_i, y_i).
Vec3 parabola_coefficients(const SMat<3, 2>& ind) noexcept;

double shoelace_area(CVec x, CVec y) noexcept;
Vec2 polygon_centroid(CVec x, CVec y) noexcept;

// Binomial coefficient n over k; see the definition for arguments whose
// intermediate products leave the 4-byte range.
double pascal_triangle(int n, int k) noexcept;

}  // namespace zk::math


// ==== interpolation and integration ==========================================
// Interpolation, integration and derivatives of sampled curves.
//
// The curve is given by samples (x(i), y(i)), i = 1 .. n.  Linear and
// nearest-sample rules come from the interpolation package, the monotone
// piecewise cubic Hermite curve (shape-preserving slopes, end cubics
// continued beyond the data) from the cubic Hermite package.  Data that a
// package refuses end the process with that package's message (see
// interp.hpp and pchip_xerror.hpp).

namespace zk::math {

// y holds at least x.size() values in every routine below.

// Value of the sample nearest to each p (halfway: the larger x); x sorted.
void nearest_interpolation(CVec x, CVec y, CVec p,
                           Vec out) noexcept;

// Piecewise linear, end intervals extended; x strictly increasing.
void linear_interpolation(CVec x, CVec y, CVec p,
                          Vec out) noexcept;

// Monotone piecewise cubic Hermite curve at p (any order).
void cubic_hermitian_interpolation(CVec x, CVec y, CVec p,
                                   Vec out);

// Integral of the monotone cubic Hermite curve from a to b (anywhere).
double cubic_hermitian_integration(CVec x, CVec y, double a, double b);

// Arc length from a to b: the integral, along its own monotone cubic
// Hermite curve, of sqrt(1 + d(i)^2) at the samples (d the slopes).
double cubic_hermitian_arc_length(CVec x, CVec y, double a, double b);

// Trapezoid rule; 0 for fewer than two samples.
double trapezoid_integration(CVec x, CVec y) noexcept;

// sqrt(dy * dy + 1).
double partial_curve_length(double dy) noexcept;

// jac(i, j) = dy(i, j) / dx(j), column-major a x b.
void gradient(Mat jac, CMat dy, CVec dx) noexcept;

// derivative(i) = Im y(i) / Im x(i).
void complex_step_derivative(Vec derivative, VecView<const cplx> y, VecView<const cplx> x) noexcept;

// One-sided differences at the ends, central differences inside; n >= 2.
void central_step_derivative(Vec derivative, CVec y, CVec x) noexcept;

}  // namespace zk::math


// ==== norms, iterations and polynomials ======================================
// Norms, minors and matrix tests; nearest
// positive-definite and correlation matrices; power iteration and conjugate
// gradients; cubic equations and polynomial fitting.
//
// Matrices and vectors are the views of core/views.hpp; inputs are never
// modified.  Failures go to the first-error
// record (module errorhandling) and the routines return a neutral result.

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

// ==== root finders and maximum search ========================================
// Root finders that call back a function (bdsafe, nrsafe,
// fpsafe) and the golden-section maximum search by reverse communication
// (IniGoldenSearch, GSSAFE and its two golden steps).
//
// Root finders.  The C++ interface takes any callable; the extern "C"
// entries take the library's callback convention (every argument by
// reference) and call the function through zk::Callback, so a callback that
// asks to abandon stops the search at that call.  Reports go to the
// first-error record: an unbracketed root (status -2) and the iteration
// limit (status -1, also signalled by istat = 1).
//
// Maximum search.  All state lives in the caller's record; the routines keep
// nothing between calls, so any number of searches can run at once.

extern "C" {
// Function of bdsafe and nrsafe: stores f(x) into f and, for nrsafe, f'(x)
// into df; args(na) and nfun are the caller's, handed on unchanged.
using zk_bracket_callback = void (*)(double* f, double* df, double* x, double* args, int* na, int* nfun);
// Map of fpsafe: stores g into xnew; fargs(1) holds the current iterate,
// fargs(2..na) the caller's further arguments.
using zk_fixpoint_callback = void (*)(double* xnew, double* fargs, int* na, int* nfun);
}

namespace zk::math {

struct RootResult {
    double root = 0.0;
    int istat = 0;  // 0: search ended by its tests; 1: iteration limit reached
};

inline constexpr double brent_eps = 4.440892098500626e-16;  // 2 x machine epsilon
inline constexpr double golden_a = 2.618033988749895;       // 1 + golden ratio
inline constexpr double golden_b = 1.618033988749895;       // golden ratio

// Zero of f on the bracket [x1, x2] by Brent's method.  f(x, fx, dfx) stores
// the function value into fx (dfx is not read).  The first two calls
// evaluate x1 and then x2.
template <class F>
RootResult brent_root(F&& f, double x1, double x2, double xacc, int maxit) {
    RootResult r;
    double a = x1, b = x2, c = 0.0, d = 0.0, e = 0.0;
    double fa = 0.0, fb = 0.0, fc = 0.0, unused = 0.0;
    f(a, fa, unused);
    f(b, fb, unused);
    if (fa == 0.0) return {x1, 0};
    if (fb == 0.0) return {x2, 0};
    if (fa * fb >= 0.0) {
        errorhandling::report_error(-2, "Error in BISECTION: Root must be bracketed.");
        return {0.0, 0};
    }
    auto warn = [&r] {
        errorhandling::report_error(-1, "Warning in BrentsMethod: Max iterations exceeded.");
        r.istat = 1;
    };
    if (maxit <= 0) {
        // No pass runs; "pass 0" is the evaluation of the bracket.
        r.root = b;
        if (maxit == 0) warn();
        return r;
    }
    c = a;
    fc = fa;
    d = e = b - a;
    for (int iter = 1;; ++iter) {
        if (iter > 1 && fb * fc > 0.0) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::abs(fc) < std::abs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol1 = brent_eps * std::abs(b) + xacc;
        const double xm = 0.5 * (c - b);
        if (std::abs(xm) <= tol1 || fb == 0.0) {
            r.root = b;
            if (iter == maxit) warn();
            return r;
        }
        bool bisect = true;
        if (std::abs(e) >= tol1 && std::abs(fa) > std::abs(fb)) {
            const double s = fb / fa;
            double p, q;
            if (a == c) {
                p = 2.0 * xm * s;
                q = 1.0 - s;
            } else {
                q = fa / fc;
                const double rr = fb / fc;
                p = s * (2.0 * xm * q * (q - rr) - (b - a) * (rr - 1.0));
                q = (q - 1.0) * (rr - 1.0) * (s - 1.0);
            }
            if (p > 0.0)
                q = -q;
            else
                p = -p;
            if (2.0 * p < 3.0 * xm * q - std::abs(tol1 * q) && 2.0 * p < std::abs(e * q)) {
                e = d;
                d = p / q;
                bisect = false;
            }
        }
        if (bisect) {
            d = xm;
            e = d;
        }
        a = b;
        fa = fb;
        if (std::abs(d) > tol1)
            b += d;
        else
            b += xm > 0.0 ? tol1 : -tol1;
        f(b, fb, unused);
        if (iter == maxit) {
            r.root = b;
            warn();
            return r;
        }
    }
}

// Zero of f on the bracket [x1, x2] by Newton steps safeguarded with
// bisection.  f(x, fx, dfx) stores f(x) into fx and f'(x) into dfx.
template <class F>
RootResult newton_root(F&& f, double x1, double x2, double xacc, int maxit) {
    double fl = 0.0, fh = 0.0, dfl = 0.0;
    f(x1, fl, dfl);
    f(x2, fh, dfl);
    if (fl == 0.0) return {x1, 0};
    if (fh == 0.0) return {x2, 0};
    if (fl * fh >= 0.0) errorhandling::report_error(-2, "Error in BISECTION: Root must be bracketed.");
    double xl, xh;
    if (fl < 0.0) {
        xl = x1;
        xh = x2;
    } else {
        xl = x2;
        xh = x1;
    }
    double root = 0.5 * (x1 + x2);
    double dxold = std::abs(x2 - x1);
    double dx = dxold;
    double fv = 0.0, df = 0.0;
    f(root, fv, df);
    for (long long j = 1; j <= maxit; ++j) {
        if (((root - xh) * df - fv) * ((root - xl) * df - fv) >= 0.0 ||
            std::abs(2.0 * fv) > std::abs(dxold * df)) {
            dxold = dx;
            dx = 0.5 * (xh - xl);
            root = xl + dx;
            if (xl == root) return {root, 0};
        } else {
            dxold = dx;
            dx = fv / df;
            const double before = root;
            root -= dx;
            if (before == root) return {root, 0};
        }
        if (std::abs(dx) < xacc) return {root, 0};
        f(root, fv, df);
        if (fv < 0.0)
            xl = root;
        else
            xh = root;
    }
    errorhandling::report_error(-1, "Warning in subroutine RTSAFE: Max iterations exceeded.");
    return {root, 1};
}

// Fixed point x = g(x) by plain iteration from xs.  g(fargs) returns g at
// the iterate held in fargs[0]; fargs[1..] are the further arguments args[1..].
// fargs is a private copy (at least one entry, so that it can carry the
// iterate when args is empty).  At most maxit + 2 calls.
// The iteration on the caller's copy `work` of the arguments (at least one
// entry).
template <class G>
RootResult fixed_point_on(G&& g, double xs, Vec work, double xacc, int maxit) {
    double xold = xs;
    work[0] = xold;
    double xnew = g(work);
    long long i = 0;
    while (std::abs(xold - xnew) > xacc && i <= maxit) {
        xold = xnew;
        work[0] = xold;
        ++i;
        xnew = g(work);
    }
    RootResult r{xnew, 0};
    if (i > maxit) {
        errorhandling::report_error(-1, "Warning in FixPointIteration:Max iterations exceeded.");
        r.istat = 1;
    }
    return r;
}

template <class G>
RootResult fixed_point(G&& g, double xs, CVec args, double xacc, int maxit) {
    // short argument lists (the usual case) stay off the heap
    SmallBuffer<double, 8> buffer(args.size());  // at least one entry
    const Vec work = buffer;
    std::copy(args.begin(), args.end(), work.begin());
    return fixed_point_on(g, xs, work, xacc, maxit);
}

// The same for a fixed number of arguments: no heap work.
template <class G, int N>
RootResult fixed_point(G&& g, double xs, SVec<N> args, double xacc, int maxit) {
    return fixed_point_on(g, xs, Vec(args.data(), N), xacc, maxit);
}

// ---- golden-section maximum search --------------------------------------

// The golden bracket: abscissae (a, b, c, d), that is lower end, upper end,
// lower and upper interior point, and the values there.
struct GoldenBracket {
    Vec4 x{};
    Vec4 f{};
};

// The four starting abscissae of a golden search of [xlow, xup].
inline Vec4 golden_start(double xlow, double xup) noexcept {
    const double h = (xup - xlow) / golden_a;
    return {xlow, xup, xlow + h, (xlow + h) + h / golden_b};
}

// One golden step from the fifth abscissa on.  arrived is the value at the
// abscissa handed out last; it enters as fd on the first step (the fourth
// starting point is d) and when xdir is 1, as fc when xdir is -1.  With
// fd >= fc the upper part [c, b] is kept (xdir 1), else the lower part
// [a, d] (xdir -1); length receives the new bracket length and xnext the new
// interior point.  When the two interior values do not compare the bracket
// and xdir stay, length is b - a and the step returns false (no new point).
inline bool golden_step(GoldenBracket& g, int& xdir, double arrived, bool first, double& length,
                        double& xnext) noexcept {
    const auto [a, b, c, d] = g.x;
    double& fa = g.f[0];
    double& fb = g.f[1];
    double& fc = g.f[2];
    double& fd = g.f[3];
    if (first || xdir == 1)
        fd = arrived;
    else if (xdir == -1)
        fc = arrived;
    if (fd >= fc) {
        xdir = 1;
        g.x = {c, b, d, d + (b - c) / golden_a / golden_b};
        fa = fc;
        fc = fd;
        length = b - c;
        xnext = g.x[3];
        return true;
    }
    if (fd < fc) {
        xdir = -1;
        g.x = {a, d, a + (d - a) / golden_a, c};
        fb = fd;
        fd = fc;
        length = d - a;
        xnext = g.x[2];
        return true;
    }
    length = b - a;
    return false;
}

// The closing parabolic step: the vertex of the parabola through (c, d, b)
// when fd >= fc, else through (a, c, d); defaultvalue when it is flat.
// arrived (the value at the abscissa handed out last) enters as fd when xdir
// is 1 and as fc when xdir is -1; any other xdir leaves the values as they are.
inline double golden_vertex(const GoldenBracket& g, int xdir, double arrived, double defaultvalue) noexcept {
    const auto [a, b, c, d] = g.x;
    auto [fa, fb, fc, fd] = g.f;
    if (xdir == 1)
        fd = arrived;
    else if (xdir == -1)
        fc = arrived;
    double u, v, w, fu, fv, fw;
    if (fd >= fc) {
        u = c, fu = fc, v = d, fv = fd, w = b, fw = fb;
    } else {
        u = a, fu = fa, v = c, fv = fc, w = d, fw = fd;
    }
    const double beta =
        ((fv - fw) * (u * u - v * v) - (v * v - w * w) * (fu - fv)) / ((u - w) * (v - w) * (u - v));
    const double alpha = ((fu - fv) - (u - v) * beta) / (u * u - v * v);
    if (alpha == 0.0) return defaultvalue;
    return -beta / (2.0 * alpha);
}

// A whole golden search of f on [xlow, xup] with tolerance tol, run as the
// search record below runs it with a history of npoints entries, without the
// record: the same abscissae in the same order and the same result
// (abscissa, value).  It ends with the parabolic step once tol exceeds the
// bracket length, or after npoints values with the last abscissa handed out.
// A step whose interior values do not compare hands out 0 (the record's
// unused history entry).  No value when npoints < 1: (0, 0).
template <class F>
std::pair<double, double> golden_maximum(F&& f, double xlow, double xup, double tol, double defaultvalue,
                                         std::ptrdiff_t npoints) {
    if (npoints < 1) return {0.0, 0.0};
    GoldenBracket g{golden_start(xlow, xup), {}};
    int xdir = 0;
    double length = xup - xlow;
    double xi = xlow;
    double yi = f(xi);
    for (std::ptrdiff_t n = 1;; ++n) {  // n values received
        if (tol > length) {
            xi = golden_vertex(g, xdir, yi, defaultvalue);
            return {xi, f(xi)};
        }
        if (n == npoints) return {xi, yi};
        if (n < 4) {
            // the starting points in turn
            g.f[n - 1] = yi;
            xi = g.x[n];
            xdir = 0;
        } else if (!golden_step(g, xdir, yi, n == 4, length, xi)) {
            xi = 0.0;
        }
        yi = f(xi);
    }
}

// The caller's search record, field by field.  x and y hold npoints entries
// (at least 4 for a search; the routines never index outside them).
struct GoldenSearchRecord {
    Vec x;
    Vec y;
    Vec xmove;     // bracket a, b, c, d
    Vec ymove;     // values at a, b, c, d
    Vec lplimits;  // golden: (tolerance, bracket length); sweep: (abscissa, upper end)
    int& xdir;
    int& increment;
    int& proc;
    lgl& isgolden;
    lgl& update;
    lgl& finish;
    double& xi;
    double& yi;
};

// One sample of a sweep: (xi, yi) becomes the best pair when yi is strictly
// larger, then xi moves on by dx; true when the new xi lies above xup (the
// sweep is over).
inline bool sweep_step(double& xi, double yi, double dx, double xup, double& xbest, double& ybest) noexcept {
    if (yi > ybest) {
        ybest = yi;
        xbest = xi;
    }
    xi += dx;
    return xi > xup;
}

// A whole sweep of f at xlow, xlow + dx, ... (repeated addition) while not
// above xup, as the search record below runs it: the first largest value
// above 0 and its abscissa, (0, 0) when there is none.  It stops after
// max_samples samples (a bound the caller picks above the count of the sweep).
template <class F>
std::pair<double, double> sweep_maximum(F&& f, double xlow, double xup, double dx, long long max_samples) {
    double xbest = 0.0, ybest = 0.0, xi = xlow;
    for (long long k = 0; k < max_samples; ++k)
        if (sweep_step(xi, f(xi), dx, xup, xbest, ybest)) break;
    return {xbest, ybest};
}

// Prepares a record for a search of [xlow, xup]: golden mode when gsflag is
// 1 (dx is the bracket length at which it stops), else sweep mode.  Sets x,
// y, xmove, lplimits, increment (incr), proc (subcall), isgolden, finish.
void ini_golden_search(Vec x, Vec y, Vec xmove,
                       Vec lplimits, int& incr, int& subcall, lgl& golden, lgl& finish,
                       double xlow, double xup, double dx, int gsflag) noexcept;

// One golden-section step: hands out the next abscissa (xnext) and, from the
// fifth call on, the new bracket length (dx).
void next_from_golden_search(double& xnext, double& dx, Vec x, CVec y,
                             Vec xmove, Vec ymove, int& xdir,
                             int& increment) noexcept;

// The closing parabolic step: the vertex of the parabola through the three
// best points of the bracket, defaultvalue when it is flat.
double maximum_from_golden_search(CVec y, CVec xmove,
                                  CVec ymove, double defaultvalue, int xdir,
                                  int increment) noexcept;

// One step of the reverse-communication search: when update comes back true
// evaluate the function at xi, store it in yi and call again; when finish
// comes back true (xi, yi) is the result.  dx is the sweep step.
void gssafe(const GoldenSearchRecord& r, double dx, double defaultvalue) noexcept;

// A search record with its own storage of N history entries.
template <std::size_t N>
struct GoldenSearch {
    static_assert(N >= 4);
    SVec<N> x{}, y{};
    Vec4 xmove{}, ymove{};
    Vec2 lplimits{};
    int xdir = 0, increment = 0, proc = 0;
    lgl isgolden = false_v, update = false_v, finish = false_v;
    double xi = 0.0, yi = 0.0;

    GoldenSearchRecord record() noexcept {
        return {x, y, xmove, ymove, lplimits, xdir, increment, proc, isgolden, update, finish, xi, yi};
    }
};

// Runs a whole search of f on [xlow, xup] (step: golden tolerance and sweep
// step; defaultvalue: xup) and returns (abscissa, value) of the maximum.
template <std::size_t N, class F>
std::pair<double, double> search_maximum(F&& f, double xlow, double xup, double step, int gsflag) {
    GoldenSearch<N> s;
    ini_golden_search(s.x, s.y, s.xmove, s.lplimits, s.increment, s.proc, s.isgolden, s.finish, xlow, xup,
                      step, gsflag);
    const GoldenSearchRecord r = s.record();
    while (!s.finish) {
        gssafe(r, step, xup);
        if (s.update) s.yi = f(s.xi);
    }
    return {s.xi, s.yi};
}

}  // namespace zk::math

// ==== linear algebra, arithmetic, statistics =================================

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
InverseOutcome lu_inverse(CMat a, Mat ainv, int* ipiv, Vec work) noexcept;
bool matrix_inverse(CMat a, Mat ainv, int* ipiv, Vec work) noexcept;
// matrix_inverse of a matrix of fixed order, scratch space on the stack.
template <int N>
bool matrix_inverse(const SMat<N>& a, SMat<N>& ainv) noexcept {
    std::array<int, N> ipiv{};
    SVec<N> work{};
    return matrix_inverse(a.view(), ainv.view(), ipiv.data(), work);
}
// Orthonormal eigenvectors of the symmetric matrix (upper triangle of a) in
// the columns of z, by ascending eigenvalue; the eigenvalues go to eigvals
// when it views storage and every one of its n entries is negative.
void matrix_eigenvectors(CMat a, Mat z, Vec eigvals);
// The same decomposition (dsyev 'V', 'U') with its n eigenvalues always in w.
void symmetric_eigenpairs(CMat a, Mat z, Vec w);
// Eigenvalues of the symmetric matrix (upper triangle of a), ascending.
void matrix_eigenvalues(CMat a, Vec d);
// a (m x n) = u s v with u m x m, s m x n, v = V^T n x n.  A matrix with an
// entry that is not finite is not given to LAPACK (whose iteration need not
// end on it): u, v and the diagonal of s are NaN.
void singular_value_decomposition(CMat a, Mat u, Mat s, Mat v);
// The max(1, min(m, n)) singular values of a (m x n), descending, from the
// same decomposition.
void singular_values(CMat a, Vec sv);
// Upper Cholesky factor R (a = R^T R) in the upper triangle of c, the
// strictly lower entries of a below it; every entry of c is
// -largest_double when a is not positive definite (returns false).
bool cholesky_factorization(CMat a, Mat c) noexcept;
// Cholesky test of the n x n matrix a: the factorisation succeeds and its
// output differs somewhere from the failure marker (so false for n = 0).
bool cholesky_succeeds(CMat a);
// d = alpha op(a) op(b) + beta c, d and c m x n, flags 'N', 'T' or 'C';
// contiguous views, a m x k ('N') or k x m, b k x n ('N') or n x k.
void general_matrix_product(Mat d, double alpha, CMat a, CMat b, double beta, CMat c, char sa,
                            char sb) noexcept;
// Determinant from the LU factorisation; 0 and a record when singular.
double lu_fact_determinant(CMat a);
// The same with the caller's scratch space (copy n x n, ipiv of n entries),
// and for a matrix of fixed order with its scratch space on the stack.
double lu_fact_determinant(CMat a, Mat copy, int* ipiv) noexcept;
template <int N>
double lu_fact_determinant(const SMat<N>& a) noexcept {
    SMat<N> copy;
    std::array<int, N> ipiv{};
    return lu_fact_determinant(a.view(), copy.view(), ipiv.data());
}
// Cofactor expansion along the first row with the sign factor pdflag
// (-1 determinant, 1 permanent). Orders above 22 with another pdflag record
// an error and give 0 (no polynomial method exists for those sums).
double determinant(CMat a, int pdflag = -1);

// ---- matrix and vector arithmetic ------------------------------------------
// An extent <= 0 writes nothing. "Non-zero" means: does not compare equal to
// 0 (a NaN is non-zero).

void matrix_product(CMat a, CMat b, Mat c) noexcept;  // c = a b, zero b(k,j) skipped
void matrix_vector_product(CMat a, CVec b, Vec c) noexcept;  // c = a b
void vector_matrix_product(CVec a, CMat b, Vec c) noexcept;  // c = b^T a
// c = A b, A symmetric n x n (n = c.size()) stored as its upper triangle
// row by row.
void lu_matrix_vector_product(CVec a, CVec b, Vec c) noexcept;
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
void matrix_diagonal(Vec diag, CMat a, int k) noexcept;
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

extern "C" {
// Illegal-argument handler of the LAPACK and BLAS calls: prints the routine
// and the argument number on standard output and ends the process with
// status 1. The dense linear algebra checks its LAPACK arguments itself and
// calls it before LAPACK would see an illegal one.
void xerbla_(const char* srname, const int* info, std::size_t srname_len) noexcept;
}
