// Equilibrium of the elliptical delamination by Newton's method, its energy
// release rate by finite extension, and the load-incremented buckling and
// growth analysis.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "failure/delamination/dg8.hpp"
#include "failure/delamination/sublaminate.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "numerics/math.hpp"
#include "zelkor_entries/dg8.hpp"

namespace zk::dg8 {

namespace {

Vec3 scaled(const Vec3& r, double f) noexcept { return Vec3{f * r[0], f * r[1], f * r[2]}; }

// Strain energy plus contact energy of vec at (a, b).
double total_energy(const Vec8& vec, const Vec3& eps, double a, double b, double kmd, int nk, const Mat6& c) noexcept {
    // Contact errors in this energy are recorded under the name GetEnergyReleaseRate8, whose
    // computation is its only caller here.
    return strain_energy(vec, eps, a, b, c) + contact(vec, a, b, kmd, nk, "GetEnergyReleaseRate8").energy;
}

}  // namespace

// Each step solves J d = F through the explicit inverse of the Jacobian and subtracts d from sol.
// s is the squared length of d; the loop stops once s falls below tolerance or after maxiter
// steps. With maxiter < 1 it returns 0 and leaves sol untouched.
double newton_raphson(Vec8& sol, double a, double b, double kmd, double g0, double epsnom, double epsbucklin,
                      const Vec3& relepsellipse, const Mat6& c, double tolerance, int maxiter, int nk, bool w) {
    // relepsellipse (1, -0.3, 0) at epsnom 0.002 gives the imposed strain (0.002, -0.0006, 0).
    const Vec3 eps = scaled(relepsellipse, epsnom);
    double s = 0.0;
    for (int it = 1; it <= maxiter; ++it) {
        Vec8 fp;
        Mat8 dfp, inv;
        residual_jacobian(fp, dfp, sol, eps, g0, epsbucklin, a, b, kmd, c, nk, w);
        if (!math::matrix_inverse(dfp, inv)) {
            // a singular Jacobian gives no correction: not converged
            s = largest_double;
            break;
        }
        Vec8 d{};
        for (int j = 0; j < 8; ++j)
            for (int i = 0; i < 8; ++i) d[i] += inv(i, j) * fp[j];
        s = 0.0;
        for (double x : d) s += x * x;
        if (!std::isfinite(s)) break;  // not applied: the iterate stays finite
        for (int i = 0; i < 8; ++i) sol[i] -= d[i];
        // The test is strict: s equal to tolerance takes another step.
        if (tolerance > s) break;
    }
    return s;
}

// Each half-axis in turn is lengthened by the factor 1.00001 and the coefficients are brought back
// into equilibrium. The energy rise over the added area pi b da (or pi a db) is subtracted from
// the membrane energy g = epsnom^2 g0. The larger rate wins, and only its half-axis gets the
// growth factor 1.001; ties go to a.
ReleaseRate energy_release_rate(const Vec8& vec, double a, double b, double kmd, double g0, double epsnom,
                                double epsbucklin, const Vec3& relepsellipse, const Mat6& c, int nk, bool w,
                                double tol, int maxiter) {
    constexpr const char* message = "Error: No convergence while computing energy release rate!";
    const Vec3 eps = scaled(relepsellipse, epsnom);
    const double g = epsnom * epsnom * g0;
    const double u0 = total_energy(vec, eps, a, b, kmd, nk, c);
    const double a1 = 1.00001 * a, b1 = 1.00001 * b;
    Vec8 v = vec;
    // Non-convergence records code -2, but the energy is still taken from the last iterate.
    if (!converged(newton_raphson(v, a1, b, kmd, g0, epsnom, epsbucklin, relepsellipse, c, tol, maxiter, nk, w), tol))
        errorhandling::report_error(-2, message);
    const double u1 = total_energy(v, eps, a1, b, kmd, nk, c);
    // The second solve starts from the equilibrium at (a1, b), not from vec.
    if (!converged(newton_raphson(v, a, b1, kmd, g0, epsnom, epsbucklin, relepsellipse, c, tol, maxiter, nk, w), tol))
        errorhandling::report_error(-2, message);
    const double u2 = total_energy(v, eps, a, b1, kmd, nk, c);
    const double ga = g - (u1 - u0) / (1e-5 * a1) / (std::numbers::pi * b1);
    const double gb = g - (u2 - u0) / (1e-5 * b1) / (std::numbers::pi * a1);
    ReleaseRate r;
    if (ga >= gb) {
        r.fa = 1.001;
        r.serr = ga;
    } else {
        r.fb = 1.001;
        r.serr = gb;
    }
    return r;
}

// The imposed strain ramps from limstrain[0] to limstrain[1] in about ninc increments, solving
// equilibrium at each. While the release rate exceeds gamma, the delamination grows in 0.1% steps
// of one half-axis. success is 1 on a normal end, -1 for bad input, no start vector, no
// convergence or too many increments, -2 for a trivial solution and -3 for failure in the growth
// loop. The strains are buckling, switch and growth onset, each times relstrain[0].
Growth delamination_growth_analysis(const Vec2& limstrain, const Vec3& relstrain,
                                    const laminate::Stack& s, const Vec3& delamination,
                                    const std::array<int, 2>& sublamstack, double kmd, double gamma, double width,
                                    double radius, int ninc, int nprec) {
    Growth out;
    const std::ptrdiff_t nplies = s.size();
    for (int ply : sublamstack)
        if (ply < 1 || ply > nplies) {
            errorhandling::report_error_value(-3, "DelaminationGrowthAnalysis: ply of sublamstack outside 1..nplies:", ply);
            out.success = -1.0;
            return out;
        }
    if (ninc < 1) {
        errorhandling::report_error_value(-2, "Error in DelaminationGrowthAnalysis: number of load increments below 1:", ninc);
        out.success = -1.0;
        return out;
    }
    double success = 0.0;
    // The sub-laminate and its stiffness.
    const int n = static_cast<int>(extent(sublamstack[1] - sublamstack[0] + 1));
    const laminate::Stack sub = s.sub(sublamstack[0] - 1, n);
    const laminate::ABD m = laminate::abd_matrices(sub);
    const Mat6 c = model_stiffness(laminate::abd_matrix(m.a, m.b, m.d));
    // Linear buckling: strain and mode.
    const sublaminate::Buckling lin =
        sublaminate::sub_lam_buckling_strain(delamination, relstrain, sub, sublaminate::ellipse);
    const double epsb = lin.eps;
    // Strain ratios in the delamination frame, membrane energy factor.
    Mat3 t;
    // Rotates the strain ratios by the delamination angle delamination[2], given in degrees.
    lamina::nye_transformation(t, delamination[2] * std::numbers::pi / 180.0, 3, 0, 1);
    Vec3 r{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) r[i] += t(i, k) * relstrain[k];
    // g0 = 1/2 r^T A r is the membrane energy per unit area at unit nominal strain;
    // energy_release_rate multiplies it by eps^2.
    double g0 = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g0 += 0.5 * m.a(i, j) * r[i] * r[j];
    double eps_switch = 0.0, eps_growth = 0.0;
    // Every exit after validation goes through finish, which turns a still-zero success into 1.
    auto finish = [&] {
        if (success == 0.0) success = 1.0;
        out.success = success;
        out.strains = Vec3{relstrain[0] * epsb, relstrain[0] * eps_switch, relstrain[0] * eps_growth};
        return out;
    };
    // Start vector from the buckling mode, scaled to r1 = 1e-6.
    const Vec6& mode = lin.mode;
    // The mode must be finite, with a nonzero first entry, which is the divisor of the scaling.
    bool usable = std::isfinite(epsb) && mode[0] != 0.0;
    for (double x : mode) usable = usable && std::isfinite(x);
    if (!usable) {
        errorhandling::report_error(-2, "Error in DelaminationGrowthAnalysis: no start vector from the buckling mode");
        success = -1.0;
        return finish();
    }
    const double f = 1e-6 / mode[0];
    // Membrane coefficients start at zero; r1 to r4 take mode entries 0, 3, 4 and 5.
    Vec8 vec{0.0, 0.0, 0.0, 0.0, f * mode[0], f * mode[3], f * mode[4], f * mode[5]};
    double a = delamination[0], b = delamination[1];
    bool w = false, grown = false;
    double eps = limstrain[0];
    // limstrain (0, 0.01) with ninc 100 gives s0 = 1e-4; step control only enlarges the step while
    // it stays below s0.
    const double s0 = (limstrain[1] - limstrain[0]) / ninc;
    double step = s0, prev_r1 = 0.0, prev_d = 0.0, prev_q = 1.0;
    // An empty or reversed range ends at once with success 1 and zero switch and growth strains.
    if (!(limstrain[1] > limstrain[0])) return finish();
    for (int inc = 1;; ++inc) {
        if (inc > max_load_increments) {
            errorhandling::report_error(-1, "Error: DelaminationGrowthAnalysis stopped after 10000 load increments.");
            success = -1.0;
            break;
        }
        const double err = newton_raphson(vec, a, b, kmd, g0, eps, epsb, r, c, growth_tolerance, growth_maxiter, nprec, w);
        if (!converged(err, growth_tolerance)) {
            success = -1.0;
            errorhandling::report_error(-2, "Error: No convergence in load increment iteration! Error after 150 iterations. T");
            break;
        }
        double norm = 0.0;
        for (double x : vec) norm += x * x;
        if (std::sqrt(norm) < 1e-10 && inc > 3) {
            success = -2.0;
            errorhandling::report_error(-2, "Error: Encountered trivial solution! Try playing with Eps_Start parameter and/or");
            break;
        }
        ReleaseRate rate = energy_release_rate(vec, a, b, kmd, g0, eps, epsb, r, c, nprec, w);
        for (int pass = 1; rate.serr > gamma; ++pass) {
            if (pass > max_growth_steps) {
                errorhandling::report_error(-2, "Error: Delamination grow loop stopped after 10000 growth steps.");
                success = -3.0;
                grown = true;
                break;
            }
            a *= rate.fa;
            b *= rate.fb;
            const Vec2 box = math::bounding_box_from_ellipse(a, b, delamination[2]);
            // Passing the radius, or a bounding box of the grown ellipse whose height twice box[1]
            // reaches width, ends the whole analysis at once with the current success.
            if (a > radius || b > radius || 2.0 * box[1] >= width) return finish();
            // eps_growth is the strain of the first growth step.
            if (!grown) eps_growth = eps;
            const double gerr = newton_raphson(vec, a, b, kmd, g0, eps, epsb, r, c, growth_tolerance, growth_maxiter, nprec, w);
            if (!converged(gerr, growth_tolerance)) {
                success = -3.0;
                errorhandling::report_error(-2, "Error: No convergence in delamination grow loop! Error after 150 iterations. Try");
                grown = true;
                break;
            }
            grown = true;
            rate = energy_release_rate(vec, a, b, kmd, g0, eps, epsb, r, c, nprec, w);
        }
        // Step control.
        const double d = vec[4] - prev_r1, q = step / d;
        // After five increments, the first rise of q switches w on, which removes the perturbation
        // term of the gradient, and records eps_switch.
        if (!w && inc > 5 && q > prev_q) {
            w = true;
            eps_switch = eps;
        }
        if (inc > 5) {
            // r1 rising more than 10% faster than before (p < 0.9) cuts the step by 10%. Rising
            // slower (p > 1) enlarges it by 10% while the result stays below s0. prev_d = 1e-4 and
            // d = 2e-4 give p = 0.5, so the step shrinks to 0.9 of its value.
            const double p = prev_d / d;
            if (p < 0.9)
                step *= 0.9;
            else if (p > 1.0 && 1.1 * step < s0)
                step *= 1.1;
        }
        eps += step;
        if (eps >= limstrain[1]) break;
        prev_r1 = vec[4];
        prev_q = q;
        prev_d = d;
    }
    return finish();
}

}  // namespace zk::dg8

extern "C" {

void newtonraphson8_(zk::Fixed<double, 8> sol, double* nrerr, const double* a, const double* b, const double* kmd,
                     const double* g0, const double* epsnom, const double* epsbucklin,
                     zk::Fixed<const double, 3> relepsellipse, zk::Fixed<const double, 6, 6> abd,
                     const double* tolerance, const int* maxiter, const int* nk, const zk::lgl* w) noexcept {
    zk::guarded_entry([&] {
        // sol is copied in and written back after the iteration, so the caller receives the last
        // iterate even without convergence.
        zk::Vec8 v = zk::load<zk::Vec8>(sol);
        *nrerr = zk::dg8::newton_raphson(v, *a, *b, *kmd, *g0, *epsnom, *epsbucklin,
                                         zk::load<zk::Vec3>(relepsellipse),
                                         zk::dg8::model_stiffness(zk::mat(abd)), *tolerance, *maxiter, *nk,
                                         *w != 0);
        zk::store(sol, v);
    });
}

void getenergyreleaserate8_(double* serr, double* fa, double* fb, zk::Fixed<const double, 8> vec, const double* a,
                            const double* b, const double* kmd, const double* g0, const double* epsnom,
                            const double* epsbucklin, zk::Fixed<const double, 3> relepsellipse,
                            zk::Fixed<const double, 6, 6> abd, const int* nk, const zk::lgl* w, const double* tol,
                            const int* maxiter) noexcept {
    zk::guarded_entry([&] {
        const zk::dg8::ReleaseRate r = zk::dg8::energy_release_rate(
            zk::load<zk::Vec8>(vec), *a, *b, *kmd, *g0, *epsnom, *epsbucklin,
            zk::load<zk::Vec3>(relepsellipse),
            zk::dg8::model_stiffness(zk::mat(abd)), *nk, *w != 0, tol ? *tol : 1e-15, maxiter ? *maxiter : 100);
        *serr = r.serr;
        *fa = r.fa;
        *fb = r.fb;
    });
}

}  // extern "C"
