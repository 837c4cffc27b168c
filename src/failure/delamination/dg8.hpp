// Module dg8: buckling and growth of an elliptical delamination.
//
// The plies between the delamination and the nearer surface form an
// elliptical plate (half-axes a along x, b along y, clamped along the front)
// with eight Ritz coefficients vec = (p1, p2, q1, q2, r1, r2, r3, r4):
//     u = P (p1 xi + p2 eta),  v = P (q1 xi + q2 eta),
//     w = P^2 (r1 + r2 xi^2 + r3 eta^2 + r4 xi eta),
// xi = x/a, eta = y/b, P = 1 - xi^2 - eta^2; von Karman strains with an
// imposed membrane strain eps (x, y, engineering shear), curvatures
// (-w,xx, -w,yy, -2 w,xy).  The strain energy U = 1/2 int chi^T ABD chi dA is a
// polynomial of degree 20 in (xi, eta): it is integrated by a product rule
// that is exact for that degree (Gauss-Legendre in the radius, the
// trapezoidal rule in the angle), so energy, gradient and Hessian are the
// exact integrals to rounding.  The stiffness is read from the upper triangle
// of abd with a symmetric coupling block (abd(2,4), (3,4), (3,5) unread).
//
// A penalty kmd acts on the cells of a grid (side h = min(a, b)/nk, or 3a
// for nk <= 0) whose centres lie inside the ellipse where w < 0.  The grid
// holds at most max_contact_cells cells; a half-axis that is not finite and
// positive, or a larger grid, records an error and gives no cells.
//
// C++ callers use namespace zk::dg8 on fixed-size vectors and matrices: no
// heap work per Newton step.  The extern "C" entries, declared from the
// signature file, are the library routines as the Python face reaches them.
#pragma once

#include <array>

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "mechanics/laminates/laminate.hpp"

namespace zk::dg8 {

inline constexpr double max_contact_cells = 4194304.0;
inline constexpr int max_load_increments = 10000;   // load increments of one growth analysis
inline constexpr int max_growth_steps = 10000;      // growth steps at one load level
inline constexpr double growth_tolerance = 1e-15;   // Newton tolerance of the growth analysis
inline constexpr int growth_maxiter = 150;          // Newton iteration limit of the growth analysis

// The stiffness as the model reads it (symmetric): upper triangle of abd,
// coupling block B12 = abd(1,5), B16 = abd(1,6), B26 = abd(2,6) on both sides.
Mat6 model_stiffness(CMat abd) noexcept;

double strain_energy(const Vec8& vec, const Vec3& eps, double a, double b, const Mat6& c) noexcept;
// Gradient of U, less pi a b epsbucklin^2 g0 / 10 in entry 5 while the
// perturbation load acts (w false).
Vec8 gradient(const Vec8& vec, const Vec3& eps, double g0, double epsbucklin, double a, double b, const Mat6& c,
              bool w) noexcept;
Mat8 hessian(const Vec8& vec, const Vec3& eps, double a, double b, const Mat6& c) noexcept;

// Penalty terms of the contact cells: energy, area, gradient kv and Hessian
// km with respect to r1..r4.  `routine` names the caller in the record.
struct Contact {
    double energy = 0.0, area = 0.0;
    Vec4 kv{};
    Mat4 km{};
};
Contact contact(const Vec8& vec, double a, double b, double kmd, int nk, const char* routine) noexcept;

// Residual and Jacobian of the contact problem: gradient and Hessian of the
// total potential plus the penalty.
void residual_jacobian(Vec8& fp, Mat8& dfp, const Vec8& vec, const Vec3& eps, double g0, double epsbucklin,
                       double a, double b, double kmd, const Mat6& c, int nk, bool w) noexcept;

// Newton iteration on the coefficients at eps = epsnom relepsellipse; returns
// the sum of squares of the last correction (0 when maxiter < 1).  A
// correction that is not finite is not applied and ends the iteration; its
// sum (not finite) counts as not converged.  A Jacobian whose inverse fails
// (recorded singular by the inverse) ends the iteration without a
// correction and returns the largest double, so callers see no convergence.
double newton_raphson(Vec8& sol, double a, double b, double kmd, double g0, double epsnom, double epsbucklin,
                      const Vec3& relepsellipse, const Mat6& c, double tolerance, int maxiter, int nk, bool w);
// Converged when the result is at most the tolerance (so NaN is not).
inline bool converged(double nrerr, double tolerance) noexcept { return nrerr <= tolerance; }

struct ReleaseRate {
    double serr = 0.0, fa = 1.0, fb = 1.0;
};
ReleaseRate energy_release_rate(const Vec8& vec, double a, double b, double kmd, double g0, double epsnom,
                                double epsbucklin, const Vec3& relepsellipse, const Mat6& c, int nk, bool w,
                                double tol = 1e-15, int maxiter = 100);

struct Growth {
    double success = 0.0;
    Vec3 strains{};
};
// sublamstack: first and last ply (1-based) of the delaminated sub-laminate.
Growth delamination_growth_analysis(const Vec2& limstrain, const Vec3& relstrain,
                                    const laminate::Stack& s, const Vec3& delamination,
                                    const std::array<int, 2>& sublamstack, double kmd, double gamma, double width,
                                    double radius, int ninc, int nprec);

}  // namespace zk::dg8

// The entries (extern "C") are declared from python/dg8.pyf in the generated
// header "zelkor_entries/dg8.hpp". tol and maxiter may be null (absent).
