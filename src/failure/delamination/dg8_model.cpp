// Ritz model of the elliptical delamination: strain energy, gradient and
// Hessian by an exact product rule, and the contact penalty on a grid.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "failure/delamination/dg8.hpp"
#include "zelkor_entries/dg8.hpp"

namespace zk::dg8 {

namespace {

// Product rule over the unit disk: Gauss-Legendre in the radius (11 points,
// exact for degree 21, the integrand's 20 plus the Jacobian) and the
// trapezoidal rule in the angle (21 points, exact for trigonometric degree 20).
constexpr int n_radius = 11;
constexpr int n_angle = 21;
// The rule has 11 × 21 = 231 points, stored radius-major in Rule::p at index q = i·21 + j for
// radius node i and angle j.
constexpr int n_points = n_radius * n_angle;

// The field at one reference point: in-plane shape derivatives m (P - 2 xi^2,
// -2 xi eta, P - 2 eta^2) and the derivatives of psi_k = P^2 (1, xi^2, eta^2,
// xi eta) with respect to xi and eta.
struct Point {
    double weight;  // the weights sum to pi
    double xi, eta;
    double m1, m2, m3;
    Vec4 px, py, pxx, pyy, pxy;
};

// Every quantity in a Point depends only on the reference point and not on the half-axes, so the
// table is built once and integrate() applies the 1/a, 1/b and a·b scalings when it uses it.
struct Rule {
    std::array<Point, n_points> p;
    Rule() noexcept {
        // Gauss-Legendre nodes and weights on [-1, 1] by Newton's method.
        SVec<n_radius> t{}, wt{};
        for (int i = 0; i < n_radius; ++i) {
            // Standard starting guess for the i-th root of the Legendre polynomial P_11, refined
            // by Newton's method below.
            double x = std::cos(std::numbers::pi * (i + 0.75) / (n_radius + 0.5));
            double dp = 1.0;
            for (int it = 0; it < 100; ++it) {
                double p0 = 1.0, p1 = x;
                // The three-term recurrence leaves P_11(x) in p1 and P_10(x) in p0.
                for (int k = 2; k <= n_radius; ++k) {
                    const double pk = ((2 * k - 1) * x * p1 - (k - 1) * p0) / k;
                    p0 = p1;
                    p1 = pk;
                }
                // The derivative comes from P_n' = n (x P_n − P_{n−1}) / (x² − 1); the root
                // guesses never reach ±1, so the division stays finite.
                dp = n_radius * (x * p1 - p0) / (x * x - 1.0);
                const double dx = p1 / dp;
                x -= dx;
                // Stops once the Newton step falls below 1e-16, and after at most 100 steps
                // otherwise.
                if (std::abs(dx) < 1e-16) break;
            }
            t[i] = x;
            // Gauss-Legendre weight 2 / ((1 − x²) P_n'(x)²), using the last derivative computed.
            wt[i] = 2.0 / ((1.0 - x * x) * dp * dp);
        }
        int q = 0;
        for (int i = 0; i < n_radius; ++i) {
            // Maps the node from [-1, 1] onto the radius range [0, 1].
            const double rho = 0.5 * (1.0 + t[i]);
            // Combines 0.5 (the interval map), rho (the polar Jacobian) and 2π/21 (the trapezoidal
            // step); together they integrate ∫₀¹ rho d rho · 2π = π, the area of the unit disk.
            const double wr = 0.5 * wt[i] * rho * (2.0 * std::numbers::pi / n_angle);
            for (int j = 0; j < n_angle; ++j, ++q) {
                // The 21 angles are equally spaced without repeating 2π, which is the periodic
                // trapezoidal rule.
                const double th = 2.0 * std::numbers::pi * j / n_angle;
                Point& pt = p[q];
                const double x = rho * std::cos(th), y = rho * std::sin(th);
                const double P = 1.0 - x * x - y * y;
                pt.weight = wr;
                pt.xi = x;
                pt.eta = y;
                // At the centre, P = 1, so m1 = m3 = 1 and m2 = 0.
                pt.m1 = P - 2.0 * x * x;
                pt.m2 = -2.0 * x * y;
                pt.m3 = P - 2.0 * y * y;
                // P^2 and its derivatives; phi = (1, x^2, y^2, x y) and its derivatives.
                const double q0 = P * P, qx = -4.0 * x * P, qy = -4.0 * y * P;
                // d²(P²)/dx² = −4P + 8x² because dP/dx = −2x; likewise qxy = (−4x)(−2y) = 8xy.
                const double qxx = -4.0 * P + 8.0 * x * x, qyy = -4.0 * P + 8.0 * y * y, qxy = 8.0 * x * y;
                const Vec4 f{1.0, x * x, y * y, x * y}, fx{0.0, 2.0 * x, 0.0, y},
                    fy{0.0, 0.0, 2.0 * y, x}, fxx{0.0, 2.0, 0.0, 0.0}, fyy{0.0, 0.0, 2.0, 0.0},
                    fxy{0.0, 0.0, 0.0, 1.0};
                // Product rule on psi_k = P² f_k; the second derivatives carry the cross term
                // twice (2 qx fx) in pxx and pyy, and once in each order in pxy.
                for (int k = 0; k < 4; ++k) {
                    pt.px[k] = qx * f[k] + q0 * fx[k];
                    pt.py[k] = qy * f[k] + q0 * fy[k];
                    pt.pxx[k] = qxx * f[k] + 2.0 * qx * fx[k] + q0 * fxx[k];
                    pt.pyy[k] = qyy * f[k] + 2.0 * qy * fy[k] + q0 * fyy[k];
                    pt.pxy[k] = qxy * f[k] + qx * fy[k] + qy * fx[k] + q0 * fxy[k];
                }
            }
        }
    }
};

// The function-local static builds the table on the first call; C++ guarantees its initialisation
// happens once even with concurrent callers.
const Rule& rule() noexcept {
    static const Rule r;
    return r;
}

// U, and on request its gradient and Hessian, over the ellipse.
template <bool Gradient, bool Hessian>
double integrate(const Vec8& v, const Vec3& e, double a, double b, const Mat6& c, Vec8* grad, Mat8* hess) noexcept {
    // area = a·b is the Jacobian from the unit disk to the ellipse, so the weights sum to π a b.
    const double ia = 1.0 / a, ib = 1.0 / b, area = a * b;
    double u = 0.0;
    // Gradient and Hessian are accumulated point by point, so they are zeroed first; each pointer
    // is dereferenced only when its flag is set.
    if constexpr (Gradient) grad->fill(0.0);
    if constexpr (Hessian) hess->fill(0.0);
    for (const Point& pt : rule().p) {
        const double wq = area * pt.weight;
        Vec4 gx, gy;
        double wx = 0.0, wy = 0.0, kx = 0.0, ky = 0.0, kxy = 0.0;
        // w = Σ v[4+k] psi_k; its slopes are scaled to physical axes here, while the second
        // derivatives kx, ky, kxy stay in reference form until chi.
        for (int k = 0; k < 4; ++k) {
            gx[k] = ia * pt.px[k];
            gy[k] = ib * pt.py[k];
            wx += v[4 + k] * gx[k];
            wy += v[4 + k] * gy[k];
            kx += v[4 + k] * pt.pxx[k];
            ky += v[4 + k] * pt.pyy[k];
            kxy += v[4 + k] * pt.pxy[k];
        }
        // v[0], v[1] drive u and v[2], v[3] drive v through the same shape derivatives m.
        const double ux = ia * (v[0] * pt.m1 + v[1] * pt.m2), uy = ib * (v[0] * pt.m2 + v[1] * pt.m3);
        const double vx = ia * (v[2] * pt.m1 + v[3] * pt.m2), vy = ib * (v[2] * pt.m2 + v[3] * pt.m3);
        // Membrane strains add the applied strain eps and the nonlinear terms ½wx², ½wy², wx·wy;
        // curvatures are −w_xx, −w_yy and −2w_xy in physical axes.
        const Vec6 chi{e[0] + ux + 0.5 * wx * wx, e[1] + vy + 0.5 * wy * wy,
                       e[2] + uy + vx + wx * wy,  -ia * ia * kx,
                       -ib * ib * ky,             -2.0 * ia * ib * kxy};
        Vec6 sig{};
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i) sig[i] += c(i, j) * chi[j];
        double dot = 0.0;
        for (int i = 0; i < 6; ++i) dot += chi[i] * sig[i];
        // U = ½ ∫ chiᵀ C chi, with the weight already scaled to the ellipse.
        u += 0.5 * wq * dot;
        if constexpr (Gradient || Hessian) {
            // d chi / d vec, column by column.
            SMat<6, 8> jm{};
            jm(0, 0) = ia * pt.m1, jm(2, 0) = ib * pt.m2;
            jm(0, 1) = ia * pt.m2, jm(2, 1) = ib * pt.m3;
            jm(1, 2) = ib * pt.m2, jm(2, 2) = ia * pt.m1;
            jm(1, 3) = ib * pt.m3, jm(2, 3) = ia * pt.m2;
            for (int k = 0; k < 4; ++k) {
                jm(0, 4 + k) = wx * gx[k];
                jm(1, 4 + k) = wy * gy[k];
                jm(2, 4 + k) = wy * gx[k] + wx * gy[k];
                jm(3, 4 + k) = -ia * ia * pt.pxx[k];
                jm(4, 4 + k) = -ib * ib * pt.pyy[k];
                jm(5, 4 + k) = -2.0 * ia * ib * pt.pxy[k];
            }
            if constexpr (Gradient) {
                // Gradient = ∫ Jᵀ C chi, using sig = C chi from above.
                for (int k = 0; k < 8; ++k) {
                    double s = 0.0;
                    for (int i = 0; i < 6; ++i) s += jm(i, k) * sig[i];
                    (*grad)[k] += wq * s;
                }
            }
            if constexpr (Hessian) {
                // The in-plane columns (0..3) have membrane rows only.
                SMat<6, 8> cj{};
                // cj = C·J; for k < 4 only rows 0..2 of J are nonzero, so the loop skips the zero
                // curvature rows.
                for (int k = 0; k < 8; ++k) {
                    const int rows = k < 4 ? 3 : 6;
                    for (int j = 0; j < rows; ++j) {
                        const double x = jm(j, k);
                        for (int i = 0; i < 6; ++i) cj(i, k) += c(i, j) * x;
                    }
                }
                Mat8& h = *hess;
                // Only the upper triangle (k ≤ l) of Jᵀ C J is accumulated; for k < 4 rows 3..5 of
                // jm are zero, so they are left out of the sum.
                for (int l = 0; l < 8; ++l)
                    for (int k = 0; k <= l; ++k) {
                        const int rows = k < 4 ? 3 : 6;
                        double s = 0.0;
                        for (int i = 0; i < rows; ++i) s += jm(i, k) * cj(i, l);
                        h(k, l) += wq * s;
                    }
                // Second derivatives of the membrane strains (r block).
                for (int l = 0; l < 4; ++l)
                    for (int k = 0; k <= l; ++k)
                        h(4 + k, 4 + l) += wq * (sig[0] * gx[k] * gx[l] + sig[1] * gy[k] * gy[l] +
                                                 sig[2] * (gx[k] * gy[l] + gy[k] * gx[l]));
            }
        }
    }
    // The upper triangle is mirrored into the lower one after all points are summed.
    if constexpr (Hessian) {
        Mat8& h = *hess;
        for (int l = 0; l < 8; ++l)
            for (int k = l + 1; k < 8; ++k) h(k, l) = h(l, k);
    }
    return u;
}

// Scales with the ellipse area π a b; for example, a = b = 1, epsbucklin = 0.01 and g0 = 1 give
// π·1e-4/10 ≈ 3.14e-5.
double perturbation(double g0, double epsbucklin, double a, double b) noexcept {
    return std::numbers::pi * a * b * epsbucklin * epsbucklin * g0 / 10.0;
}

}  // namespace

// Builds a symmetric 6×6 stiffness from abd, reading only the upper triangles of its A, D and B
// blocks; the lower triangle of abd is never read.
Mat6 model_stiffness(CMat abd) noexcept {
    Mat6 c{};
    // upper triangle of A and D
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i <= j; ++i) {
            c(i, j) = c(j, i) = abd(i, j);
            c(3 + i, 3 + j) = c(3 + j, 3 + i) = abd(3 + i, 3 + j);
        }
    // B as a symmetric matrix from abd(1,4), (1,5), (1,6), (2,5), (2,6), (3,6)
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i <= j; ++i) {
            const double bij = abd(i, 3 + j);
            // Each B entry above the diagonal is written to all four symmetric places of the
            // coupling blocks.
            c(i, 3 + j) = c(j, 3 + i) = c(3 + i, j) = c(3 + j, i) = bij;
        }
    return c;
}

double strain_energy(const Vec8& vec, const Vec3& eps, double a, double b, const Mat6& c) noexcept {
    return integrate<false, false>(vec, eps, a, b, c, nullptr, nullptr);
}

Vec8 gradient(const Vec8& vec, const Vec3& eps, double g0, double epsbucklin, double a, double b, const Mat6& c,
              bool w) noexcept {
    Vec8 f;
    integrate<true, false>(vec, eps, a, b, c, &f, nullptr);
    // The perturbation acts only on the coefficient of P² alone (v[4]), and only when w is false.
    if (!w) f[4] -= perturbation(g0, epsbucklin, a, b);
    return f;
}

// The perturbation is constant in vec, so the Hessian neither needs it nor adds contact.
Mat8 hessian(const Vec8& vec, const Vec3& eps, double a, double b, const Mat6& c) noexcept {
    Mat8 h;
    integrate<false, true>(vec, eps, a, b, c, nullptr, &h);
    return h;
}

Contact contact(const Vec8& vec, double a, double b, double kmd, int nk, const char* routine) noexcept {
    Contact r;
    // On invalid half-axes the error is reported and the default-constructed r is returned.
    if (!(std::isfinite(a) && a > 0.0 && std::isfinite(b) && b > 0.0)) {
        errorhandling::report(-2, "%s: half-axes of the contact grid not finite and positive", routine);
        return r;
    }
    // Cell size is min(a, b)/nk; nk < 1 falls back to h = 3a. For example, a = b = 1 and nk = 4
    // give h = 0.25.
    const double h = nk >= 1 ? std::min(a, b) / nk : 3.0 * a;
    // Centres -a + h/2 + i h < a and -b + h/2 + j h < b.
    const double cx = std::max(0.0, std::ceil((2.0 * a - 0.5 * h) / h));
    const double cy = std::max(0.0, std::ceil((2.0 * b - 0.5 * h) / h));
    // The cell counts are compared as doubles before conversion to int, and the negated test also
    // rejects NaN.
    if (!(cx * cy <= max_contact_cells)) {
        errorhandling::report(-2, "%s: contact grid beyond 4194304 cells, nk %d", routine, nk);
        return r;
    }
    const int nx = static_cast<int>(cx), ny = static_cast<int>(cy);
    const double h2 = h * h;
    for (int i = 0; i < nx; ++i) {
        const double xi = (-a + 0.5 * h + i * h) / a;
        for (int j = 0; j < ny; ++j) {
            const double eta = (-b + 0.5 * h + j * h) / b;
            const double p = 1.0 - xi * xi - eta * eta;
            // Cells whose centre lies on or outside the unit ellipse are skipped.
            if (!(p > 0.0)) continue;
            const Vec4 phi{1.0, xi * xi, eta * eta, xi * eta};
            const double s = vec[4] * phi[0] + vec[5] * phi[1] + vec[6] * phi[2] + vec[7] * phi[3];
            // Inside the ellipse w = P²·s with P² > 0, so s < 0 marks cells where the deflection
            // is negative, and only those are penalised.
            if (!(s < 0.0)) continue;
            // energy = ½ kmd h² w²; kv and km are its first and second derivatives in v[4..7].
            // area sums the cell areas without kmd, which is why the area entry can pass kmd = 0.
            const double p4 = p * p * p * p, f = kmd * h2 * p4;
            r.area += h2;
            r.energy += 0.5 * f * s * s;
            for (int l = 0; l < 4; ++l) {
                r.kv[l] += f * s * phi[l];
                for (int k = 0; k < 4; ++k) r.km(k, l) += f * phi[k] * phi[l];
            }
        }
    }
    return r;
}

void residual_jacobian(Vec8& fp, Mat8& dfp, const Vec8& vec, const Vec3& eps, double g0, double epsbucklin,
                       double a, double b, double kmd, const Mat6& c, int nk, bool w) noexcept {
    integrate<true, true>(vec, eps, a, b, c, &fp, &dfp);
    if (!w) fp[4] -= perturbation(g0, epsbucklin, a, b);
    // Contact adds only to the out-of-plane residual entries and Jacobian block (indices 4..7).
    const Contact k = contact(vec, a, b, kmd, nk, "GetFdF8");
    for (int i = 0; i < 4; ++i) {
        fp[4 + i] += k.kv[i];
        for (int j = 0; j < 4; ++j) dfp(4 + i, 4 + j) += k.km(i, j);
    }
}

}  // namespace zk::dg8

extern "C" {

double getstrainenergy8_(zk::Fixed<const double, 8> vec, zk::Fixed<const double, 3> eps, const double* a,
                         const double* b, zk::Fixed<const double, 6, 6> abd) noexcept {
    return zk::guarded_value(0.0, [&] {
        return zk::dg8::strain_energy(zk::load<zk::Vec8>(vec), zk::load<zk::Vec3>(eps), *a, *b,
                                      zk::dg8::model_stiffness(zk::mat(abd)));
    });
}

void getf8_(zk::Fixed<double, 8> f, zk::Fixed<const double, 8> vec, zk::Fixed<const double, 3> eps, const double* g0,
            const double* epsbucklin, const double* a, const double* b, zk::Fixed<const double, 6, 6> abd,
            const zk::lgl* w) noexcept {
    zk::guarded_entry([&] {
        const zk::Vec8 r = zk::dg8::gradient(zk::load<zk::Vec8>(vec), zk::load<zk::Vec3>(eps), *g0, *epsbucklin, *a, *b,
                                             zk::dg8::model_stiffness(zk::mat(abd)), *w != 0);
        zk::store(f, r);
    });
}

// The two unnamed arguments are ignored: the Hessian uses neither g0 nor the w flag.
void getdf8_(zk::Fixed<double, 64> df, zk::Fixed<const double, 8> vec, zk::Fixed<const double, 3> eps, const double*,
             const double* a, const double* b, zk::Fixed<const double, 6, 6> abd, const zk::lgl*) noexcept {
    zk::guarded_entry([&] {
        const zk::Mat8 h = zk::dg8::hessian(zk::load<zk::Vec8>(vec), zk::load<zk::Vec3>(eps), *a, *b,
                                            zk::dg8::model_stiffness(zk::mat(abd)));
        zk::store(df, h);
    });
}

double getcontactenergy8_(zk::Fixed<const double, 8> vec, const double* a, const double* b, const double* kmd,
                          const int* nk) noexcept {
    return zk::guarded_value(0.0, [&] {
        return zk::dg8::contact(zk::load<zk::Vec8>(vec), *a, *b, *kmd, *nk, "GetContactEnergy8").energy;
    });
}

void getkdfkf8_(zk::Fixed<double, 4, 4> km, zk::Fixed<double, 4> kv, zk::Fixed<const double, 8> vec, const double* a,
                const double* b, const double* kmd, const int* nk) noexcept {
    zk::guarded_entry([&] {
        const zk::dg8::Contact r = zk::dg8::contact(zk::load<zk::Vec8>(vec), *a, *b, *kmd, *nk, "GetKdfKf8");
        zk::store(km, r.km);
        zk::store(kv, r.kv);
    });
}

double getareaofoverlap8_(zk::Fixed<const double, 8> vec, const double* a, const double* b, const int* nk) noexcept {
    return zk::guarded_value(0.0, [&] {
        // kmd = 0 because only the contact area is read.
        return zk::dg8::contact(zk::load<zk::Vec8>(vec), *a, *b, 0.0, *nk, "GetAreaOfOverlap8").area;
    });
}

void getfdf8_(zk::Fixed<double, 8> fp, zk::Fixed<double, 64> dfp, zk::Fixed<const double, 8> vec,
              zk::Fixed<const double, 3> eps, const double* g0, const double* epsbucklin, const double* a,
              const double* b, const double* kmd, zk::Fixed<const double, 6, 6> abd, const int* nk,
              const zk::lgl* w) noexcept {
    zk::guarded_entry([&] {
        zk::Vec8 f;
        zk::Mat8 h;
        zk::dg8::residual_jacobian(f, h, zk::load<zk::Vec8>(vec), zk::load<zk::Vec3>(eps), *g0, *epsbucklin, *a, *b,
                                   *kmd, zk::dg8::model_stiffness(zk::mat(abd)), *nk, *w != 0);
        zk::store(fp, f);
        zk::store(dfp, h);
    });
}

}  // extern "C"
