// Paraboloid plasticity: an elastic predictor with tension- or
// compression-dependent isotropic constants, the yield function
// f = sv^2 - a0 - a1 sm, the potential g = sv^2 + alpha/9 I1^2, a
// cutting-plane return and the update of the equivalent plastic strain.  The
// update writes its trace on every call.
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "core/error_report.hpp"
#include "core/trace.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laws/elasticity.hpp"
#include "numerics/math.hpp"
#include "zelkor_entries/elasticity.hpp"

namespace zk::elasticity {

using errorhandling::ErrorText;
using errorhandling::report_error;

namespace {

// The float literal is widened to double, so the bound is the single-precision value nearest 1e-4,
// not the double 1e-4.
constexpr double return_tolerance = static_cast<double>(1e-4f);  // single-precision 1e-4
constexpr int max_return_passes = 10;

// Six Nye components of a stress of 3 (11, 22, 12), 4 (11, 22, 33, 12) or 6.
Vec6 six_stress(CVec s) noexcept {
    // Sizes 1, 2 and 5, and an empty view, match no branch and give six zeros; sizes above six use
    // only their first six values.
    Vec6 v{};
    if (s.size() == 3) {
        v = {s[0], s[1], 0.0, s[2], 0.0, 0.0};
    } else if (s.size() == 4) {
        v = {s[0], s[1], s[2], s[3], 0.0, 0.0};
    } else if (s.size() >= 6) {
        std::copy_n(s.data, 6, v.begin());
    }
    return v;
}

// Each normal component gets 2 s_ii minus the other two normals plus pressure_term, and each shear
// component gets 6 s; s = (1, 0, 0, 0, 0, 0) with pressure_term 0 gives (2, -1, -1, 0, 0, 0).
Vec6 deviatoric_gradient(const Vec6& s, double pressure_term) noexcept {
    return {2.0 * s[0] - s[1] - s[2] + pressure_term, 2.0 * s[1] - s[0] - s[2] + pressure_term,
            2.0 * s[2] - s[0] - s[1] + pressure_term, 6.0 * s[3], 6.0 * s[4], 6.0 * s[5]};
}

// f and dg use different pressure terms (a1 against alpha), so the return direction dg generally
// differs from the normal df.
struct Paraboloid {
    double a0, a1, alpha;
    double f(const Vec6& s) const noexcept {
        const double sv = lamina::mises_stress(s);
        return sv * sv - a0 - a1 * (s[0] + s[1] + s[2]) / 3.0;
    }
    Vec6 df(const Vec6& s) const noexcept { return yield_gradient(s, a1); }
    Vec6 dg(const Vec6& s) const noexcept { return potential_gradient(s, alpha); }
};

double dot(const Vec6& a, const Vec6& b) noexcept {
    double s = 0.0;
    for (int i = 0; i < 6; ++i) s += a[i] * b[i];
    return s;
}

double norm(const Vec6& a) noexcept { return std::sqrt(dot(a, a)); }

}  // namespace

// -a1/3 is the derivative of -a1 (s11 + s22 + s33)/3 with respect to each normal stress, which
// matches Paraboloid::f.
Vec6 yield_gradient(CVec s, double a1) noexcept { return deviatoric_gradient(six_stress(s), -a1 / 3.0); }

// 2 alpha/9 I1 is the derivative of alpha/9 I1^2 with respect to each normal stress, where I1 is
// the sum of the first three components.
Vec6 potential_gradient(CVec s, double alpha) noexcept {
    const Vec6 v = six_stress(s);
    return deviatoric_gradient(v, 2.0 / 9.0 * alpha * (v[0] + v[1] + v[2]));
}

void plasticity_update(Vec stress, double& eqplasticstrain, Mat ddsdde, CVec stran, CVec dstran, CVec props,
                       int ndi) {
    trace_line("START PLASTICITY CALCULATION");
    Vec6 dstrains{};
    double trace = 0.0;
    // dstran and stran must each hold six values. The three shear increments are halved before the
    // stiffness is applied, and only the normal components add to the trace.
    for (int i = 0; i < 6; ++i) {
        const double h = i < 3 ? 1.0 : 0.5;
        dstrains[i] = dstran[i] * h;
        if (i < 3) trace += stran[i] + dstran[i];
    }
    // The sign of the total volumetric strain (stran + dstran over the normal components) picks
    // the tension or compression modulus and Poisson ratio, and zero counts as tension; props[2]
    // and props[5..7] serve both cases.
    const bool tension = trace >= 0.0;
    const double e = tension ? props[0] : props[1];
    const double g = props[2];
    const double nu = tension ? props[3] : props[4];
    const Paraboloid law{props[5], props[6], props[7]};
    trace_line("E", e);
    trace_line("G", g);
    trace_line("nu", nu);
    trace_line("a0", law.a0);
    trace_line("a1", law.a1);
    trace_line("alpha", law.alpha);
    // This is the positive root of x^2 - (a1/3) x - a0 = 0; a0 = 100, a1 = 0 gives 10, and a0 = 0,
    // a1 = 6 gives 2.
    trace_line("S11 Yield", law.a1 / 6.0 + std::sqrt((law.a1 / 6.0) * (law.a1 / 6.0) + law.a0));

    trace_line("Elastic predictor");
    Mat6 c{};
    detail::isotropic_stiffness(c, ndi, e, nu, 2.0 * g);
    trace_line("Stiffness Matrix");
    trace_values("", c);
    Vec6 start{};
    std::copy_n(stress.data, 6, start.begin());
    // The trial stress is the incoming six stresses plus C times the modified strain increment;
    // the inverse of C is kept to turn the stress correction back into strain.
    Vec6 elastic = times(c, dstrains);
    for (int i = 0; i < 6; ++i) elastic[i] += start[i];
    Mat6 cinverse{};
    math::matrix_inverse(c, cinverse);
    trace_values("Elastic Stresses", elastic);
    const double f0 = law.f(elastic);
    trace_line("Fliessen?", f0);

    Vec6 s = elastic;
    Mat6 tangent = c;
    // Written as a negation so that a NaN trial value also enters the corrector.
    if (!(f0 <= 0.0)) {
        trace_line("Plastic Corrector");
        const double eq0 = eqplasticstrain;
        double dlambda = 0.0;
        int n = 0;
        // Cutting-plane return: each pass takes gradients at the current stress and moves s by
        // -dlambda C dg, with dlambda = f / (C^T df . dg), so dlambda keeps only the last pass's
        // value. A zero denominator makes s non-finite, and the loop ends on its first test.
        for (;;) {
            const Vec6 df = law.df(s), dg = law.dg(s);
            const double denominator = dot(transposed_times(c, df), dg);
            dlambda = law.f(s) / denominator;
            trace_line("dlambda_np1", dlambda);
            const Vec6 cdg = times(c, dg);
            for (int i = 0; i < 6; ++i) s[i] -= dlambda * cdg[i];
            const double fnew = law.f(s);
            trace_line("flow", fnew);
            ++n;
            // A non-finite flow value fails the test and ends the return.
            if (!(std::abs(fnew) > return_tolerance) || n >= max_return_passes) break;
        }
        Vec6 plastic{};
        // plastic is the total stress correction over all passes, that is, the trial stress minus
        // the returned stress.
        for (int i = 0; i < 6; ++i) plastic[i] = elastic[i] - s[i];
        trace_values("Plastic Stress", plastic);
        trace_line("plastische Iterationen ", n);

        eqplasticstrain = eq0 + dlambda * norm(law.dg(s));
        trace_line("plastic strain update", eqplasticstrain);
        const double nup = (9.0 - 2.0 * law.alpha) / (18.0 + 2.0 * law.alpha);
        eqplasticstrain = eq0 + norm(transposed_times(cinverse, plastic)) / std::sqrt(1.0 + nup * nup);
        trace_line("plastic strain update", eqplasticstrain);
        // The stored equivalent plastic strain is eq0 plus the Euclidean norm of C^-1 times the
        // stress correction.
        eqplasticstrain = eq0 + norm(times(cinverse, plastic));
        trace_line("plastic strain update", eqplasticstrain);

        const Vec6 df = law.df(s), dg = law.dg(s);
        // The tangent is C scaled by the single factor 1 - sc, where sc is the ratio of C dg . dg
        // to C^T df . dg at the returned stress.
        const double sc = dot(times(c, dg), dg) / dot(transposed_times(c, df), dg);
        for (int k = 0; k < 36; ++k) tangent[k] = (1.0 - sc) * c[k];
    }
    // An elastic step keeps the trial stress and passes C itself as the tangent.
    std::copy(s.begin(), s.end(), stress.data);
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) ddsdde(i, j) = tangent(i, j);
    trace_values("Stresses", s);
    trace_line("newEqPlasticStrain", eqplasticstrain);
    trace_line("Tangente");
    trace_values("", tangent);
}

}  // namespace zk::elasticity

namespace el = zk::elasticity;

namespace {

// The gradient routines: six components, the first nstress of them (the
// leading Nye components for nstress 3 and 4) returned; other sizes record -3.
template <class Gradient>
void gradient_entry(const char* routine, zk::FArray<double, 1> result, const double* stressvector, int nstress,
                    Gradient gradient) {
    const auto n = zk::extent(result.extent[0]);
    std::fill_n(result.data, n, 0.0);
    // Only 3, 4 or at least 6 components are accepted; 5, for example, is refused, and the result
    // stays zeroed.
    if (nstress != 3 && nstress != 4 && nstress < 6) {
        zk::errorhandling::report_error(-3, zk::errorhandling::ErrorText("%s: nstress=%d, needs 3, 4 or >= 6",
                                                                         routine, nstress),
                                        routine, {nstress, 0});
        return;
    }
    const zk::Vec6 v = gradient(zk::CVec{stressvector, nstress});
    // A result longer than six keeps zeros after the sixth entry; a shorter result receives only
    // its leading components.
    std::copy_n(v.begin(), std::min<std::ptrdiff_t>(n, 6), result.data);
}

}  // namespace

extern "C" {

// The fourth argument is not read; only a1 shapes the yield gradient.
void getderivatef_(zk::FArray<double, 1> result, const double* stressvector, const int* nstress, const double*,
                   const double* a1) noexcept {
    zk::guarded_entry([&] {
        gradient_entry("getderivatef", result, stressvector, *nstress,
                       [&](zk::CVec s) { return el::yield_gradient(s, *a1); });
    });
}

void getderivateg_(zk::FArray<double, 1> result, const double* stressvector, const int* nstress,
                   const double* alpha) noexcept {
    zk::guarded_entry([&] {
        gradient_entry("getderivateg", result, stressvector, *nstress,
                       [&](zk::CVec s) { return el::potential_gradient(s, *alpha); });
    });
}

void getstressfromplastitcity_(double* stress, double* neweqplasticstrain, double* ddsdde, const double* stran,
                               const double* dstran, zk::FArray<const double, 1> props, const int* ntens,
                               const int* ndi, const int*, const double*) noexcept {
    zk::guarded_entry([&] {
        static constexpr const char* routine = "getstressfromplastitcity";
        const auto n = zk::extent(*ntens);
        // The tangent is zeroed before the checks, so a refused call returns a zero ddsdde.
        std::fill_n(ddsdde, n * n, 0.0);
        // The property count comes from the extent of the props array.
        const int nprops = static_cast<int>(zk::extent(props.extent[0]));
        // Only the three-dimensional case is computed here: six components, three of them direct,
        // and at least eight props.
        if (*ntens != 6 || *ndi != 3 || nprops < 8) {
            el::detail::three_dimensional(routine, stress, *ntens, *ndi, nprops, 8);
            return;
        }
        el::plasticity_update(zk::Vec{stress, 6}, *neweqplasticstrain, zk::Mat{ddsdde, 6, 6}, zk::CVec{stran, 6},
                              zk::CVec{dstran, 6}, zk::CVec{props.data, nprops}, *ndi);
    });
}

}  // extern "C"
