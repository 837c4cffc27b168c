// General ply criteria: nominal, interaction and polynomial indices.
#include <cmath>

#include "core/entry.hpp"
#include "failure/criteria/criteria.hpp"
#include "failure/criteria/gpcollection.hpp"
#include "zelkor_entries/gpcollection.hpp"

namespace zk::gpcollection {

using failure::by_sign;
using failure::sq;

// Absolute ratio of s11 to the strength for its sign. For example, s11 = -300 with xc11 = 600
// gives 0.5. When xc11 is non-zero, s11 = 0 gives 0.
double max_nominal(double s11, double xt11, double xc11) noexcept {
    // a zero stress takes the compressive strength here
    return std::abs(s11 / (s11 <= 0.0 ? xc11 : xt11));
}

// Root of three summed squared ratios. s11 is always divided by xt11, whatever its sign. For
// example, ratios 0.6, 0.8 and 0 give 1.0.
double quad_nominal(double s11, double s12, double s13, double xt11, double x12, double x13) noexcept {
    return std::sqrt(sq(s11 / xt11) + sq(s12 / x12) + sq(s13 / x13));
}

double lin_interaction(double s11, double s22, double s12, double xt11, double xc11, double xt22, double xc22,
                       double x12) noexcept {
    // The signed ratios are summed before the absolute value is taken, so opposing terms cancel.
    // For example, s11 ratio 0.5, s22 ratio -0.5 and no shear give 0.
    return std::abs(s11 / by_sign(s11, xt11, xc11) + s22 / by_sign(s22, xt22, xc22) + s12 / x12);
}

double quad_interaction(double s11, double s22, double s12, double xt11, double xc11, double xt22, double xc22,
                        double x12) noexcept {
    // Uses the same three ratios as lin_interaction, but squared, so signs no longer cancel. The
    // example 0.5, -0.5, 0 gives about 0.707.
    return std::sqrt(sq(s11 / by_sign(s11, xt11, xc11)) + sq(s22 / by_sign(s22, xt22, xc22)) + sq(s12 / x12));
}

double norris_interaction(double s11, double s22, double s12, double xt11, double xc11, double xt22, double xc22,
                          double x12) noexcept {
    const double a = s11 / by_sign(s11, xt11, xc11), b = s22 / by_sign(s22, xt22, xc22);
    // The -a*b cross term lowers the index when a and b have the same sign. For example, a = b =
    // 0.6 gives 0.6, while a = 0.6, b = -0.6 gives sqrt(1.08), about 1.04.
    return std::sqrt(a * a - a * b + b * b + sq(s12 / x12));
}

double yamada_sun_interaction(double s11, double s12, double s13, double xt11, double xc11, double x12,
                              double x13) noexcept {
    // Only s11 uses the strength for its sign; both shear ratios use one strength each, and s22
    // takes no part.
    return std::sqrt(sq(s11 / by_sign(s11, xt11, xc11)) + sq(s12 / x12) + sq(s13 / x13));
}

namespace {
constexpr std::string_view negative_root =
    "Note: Negative root during polynomial failureevaluation. Please check your input";
}

// Builds a quadratic form q in all six stresses and a linear form l in the three normal stresses.
// Both are passed to failure::stress_exposure, together with the negative-root note. ptype picks
// how the direct coefficients and the normal interaction coefficients are formed.
double polynomial(const PlyStress& s, const OrthotropicStrengths& x, std::optional<double> xint,
                  int ptype) noexcept {
    // Each linear coefficient is zero when its tensile and compressive strengths are equal. For
    // example, xt11 = 500 and xc11 = 1000 give f1 = 0.002 - 0.001 = 0.001.
    double f1 = 1.0 / x.xt11 - 1.0 / x.xc11, f2 = 1.0 / x.xt22 - 1.0 / x.xc22, f3 = 1.0 / x.xt33 - 1.0 / x.xc33;
    double f11, f22, f33;
    // For ptype 1 the linear terms are dropped, and each direct coefficient uses the strength
    // by_sign picks for that stress's sign.
    if (ptype == 1) {
        f1 = f2 = f3 = 0.0;
        f11 = 1.0 / sq(by_sign(s.s11, x.xt11, x.xc11));
        f22 = 1.0 / sq(by_sign(s.s22, x.xt22, x.xc22));
        f33 = 1.0 / sq(by_sign(s.s33, x.xt33, x.xc33));
    } else {
        // Any ptype other than 1 takes this product form, unknown values included. For example,
        // xt11 = 500 and xc11 = 1000 give f11 = 2e-6.
        f11 = 1.0 / (x.xt11 * x.xc11);
        f22 = 1.0 / (x.xt22 * x.xc22);
        f33 = 1.0 / (x.xt33 * x.xc33);
    }
    double f12 = 0.0, f13 = 0.0, f23 = 0.0;
    // If xint is absent, f12, f13 and f23 stay zero. They also stay zero for a ptype outside 0 to
    // 2.
    if (xint) {
        const double k = 2.0 * *xint;
        if (ptype == 0) {
            // For ptype 0, k scales the geometric mean of two direct coefficients. For example,
            // f11 = f22 = 1e-4 and xint = -0.5 give k = -1 and f12 = -1e-4.
            f12 = k * std::sqrt(f11 * f22);
            f13 = k * std::sqrt(f11 * f33);
            f23 = k * std::sqrt(f22 * f33);
        } else if (ptype == 1 || ptype == 2) {
            // Types 1 and 2 combine all three direct coefficients. With equal coefficients this
            // gives the same value as ptype 0; with unequal ones it does not.
            f12 = k * (f11 + f22 - f33);
            f13 = k * (f11 + f33 - f22);
            f23 = k * (f22 + f33 - f11);
        }
    }
    // The shear terms are plain squared ratios and do not depend on ptype or xint.
    const double q = f11 * sq(s.s11) + f22 * sq(s.s22) + f33 * sq(s.s33) + f12 * s.s11 * s.s22 +
                     f13 * s.s11 * s.s33 + f23 * s.s22 * s.s33 + sq(s.s12 / x.x12) + sq(s.s13 / x.x13) +
                     sq(s.s23 / x.x23);
    const double l = f1 * s.s11 + f2 * s.s22 + f3 * s.s33;
    return failure::stress_exposure(q, l, negative_root);
}

// Treats the ply as transversely isotropic. Direction 33 reuses the 22 coefficients, and s22 and
// s33 share the 12 interaction and the linear coefficient f2.
double poly_camanho(const PlyStress& s, const TransverseStrengths& x, std::optional<double> xint,
                    int ptype) noexcept {
    double f11, f22, f1, f2;
    // ptype 0 takes products of tensile and compressive strengths plus linear terms. Every other
    // ptype uses the tensile strengths alone and drops the linear terms.
    if (ptype == 0) {
        f11 = 1.0 / (x.xt11 * x.xc11);
        f22 = 1.0 / (x.xt22 * x.xc22);
        f1 = 1.0 / x.xt11 - 1.0 / x.xc11;
        f2 = 1.0 / x.xt22 - 1.0 / x.xc22;
    } else {
        f11 = 1.0 / sq(x.xt11);
        f22 = 1.0 / sq(x.xt22);
        f1 = f2 = 0.0;
    }
    // A ptype other than 0 or 1 sets f33 to zero, which removes the s33 squared term.
    const double f33 = (ptype == 0 || ptype == 1) ? f22 : 0.0;
    // The interaction is used only when |xint| <= 1. A value such as 1.5 is treated as if xint
    // were absent.
    const double f12 = (xint && std::abs(*xint) <= 1.0) ? 2.0 * *xint * std::sqrt(f11 * f22) : 0.0;
    // Links the 22-33 coupling to the transverse shear strength. For example, f22 = 1e-4 and x23 =
    // 50 give 2e-4 - 4e-4 = -2e-4.
    const double f23 = 2.0 * f22 - 1.0 / sq(x.x23);
    double q = f11 * sq(s.s11) + f22 * sq(s.s22) + f33 * sq(s.s33) + f12 * s.s11 * (s.s22 + s.s33) +
               f23 * s.s22 * s.s33 + sq(s.s12 / x.x12);
    // For ptype 2 the s13 and s23 shear terms are left out; the s12 term is always included.
    if (ptype != 2) q += sq(s.s13 / x.x13) + sq(s.s23 / x.x23);
    const double l = f1 * s.s11 + f2 * (s.s22 + s.s33);
    return failure::stress_exposure(q, l, negative_root);
}

}  // namespace zk::gpcollection

using namespace zk::gpcollection;

namespace {
// Turns a null pointer, an absent optional argument, into nullopt.
std::optional<double> given(const double* p) noexcept { return p ? std::optional<double>(*p) : std::nullopt; }
}  // namespace

// xint and ptype go through given and opt, so they may be null; ptype then falls back to 0. Every
// other pointer is dereferenced.
extern "C" void gppolynomial_(double* rgp, const double* s11, const double* s22, const double* s33,
                              const double* s12, const double* s13, const double* s23, const double* xt11,
                              const double* xc11, const double* xt22, const double* xc22, const double* xt33,
                              const double* xc33, const double* x12, const double* x13, const double* x23,
                              const double* xint, const int* ptype) noexcept {
    zk::guarded_entry([&] {
        *rgp = polynomial({*s11, *s22, *s33, *s12, *s13, *s23},
                          {*xt11, *xc11, *xt22, *xc22, *xt33, *xc33, *x12, *x13, *x23}, given(xint),
                          zk::failure::opt(ptype, 0));
    });
}

// Same pattern as gppolynomial_, without the 33 strengths. xint and ptype may be null, and ptype
// falls back to 0.
extern "C" void gppolycamanho_(double* rgp, const double* s11, const double* s22, const double* s33,
                               const double* s12, const double* s13, const double* s23, const double* xt11,
                               const double* xc11, const double* xt22, const double* xc22, const double* x12,
                               const double* x13, const double* x23, const double* xint, const int* ptype) noexcept {
    zk::guarded_entry([&] {
        *rgp = poly_camanho({*s11, *s22, *s33, *s12, *s13, *s23}, {*xt11, *xc11, *xt22, *xc22, *x12, *x13, *x23},
                            given(xint), zk::failure::opt(ptype, 0));
    });
}
