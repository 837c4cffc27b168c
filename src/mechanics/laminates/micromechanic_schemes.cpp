// Mean-field homogenisation schemes: bounds, Eshelby-based estimates, the
// self-consistent iteration, the bridging models and the generalised
// Mori-Tanaka scheme.
#include <cmath>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/laminates/micromechanic.hpp"
#include "zelkor_entries/micromechanic.hpp"

namespace zk::micromechanic {

namespace {

// The prepared phases of a scheme.
struct Frame {
    // Set only when phase_reduction yields a nonzero fibre or matrix compliance; otherwise every
    // scheme returns zeros.
    bool present = false;  // false: the fractions leave no phases
    Mat6 sf{}, sm{}, cf{}, cm{};
    double c = 0.0;   // inclusion fraction (fibre and interphase)
    // Taken as entry 8 of the matrix's engineering constants and fed to the Eshelby tensors.
    double nu = 0.0;  // nu12 of the matrix phase
};

// The reduced fibre compliance already contains the interphase, so the inclusion fraction c is
// vint + vf, clamped; e.g. vf = 0.55 and vint = 0.05 give c = 0.6.
Frame prepare(const Vec5& fiber, const Vec2& matrix, double vf, const PhaseOptions& opt) {
    Frame f;
    const Phases p = phase_reduction(fiber, matrix, vf, opt);
    if (!p.present()) return f;
    f.present = true;
    f.sf = p.sf;
    f.sm = p.sm;
    f.c = clamp_fraction(clamp_fraction(opt.vint) + vf);
    f.cf = inverse(p.sf);
    f.cm = inverse(p.sm);
    f.nu = eng_consts_from_compliance(p.sm)[8];
    return f;
}

// Converts a stiffness to engineering constants by way of its compliance.
Eng9 of_stiffness(const Mat6& c) { return eng_consts_from_compliance(inverse(c)); }

// Cm + c (Cf - Cm) A with the concentration tensor of the given kind.
Eng9 concentration_scheme(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt, int atype) {
    // Every concentration-based estimate takes this path; only atype differs between dilute,
    // Mori-Tanaka, Chow, Lielens and the two Hashin-Shtrikman variants.
    const Frame f = prepare(fiber, matrix, vf, opt);
    if (!f.present) return Eng9{};
    // yzratio sets the cross-section shape of the elliptic cylinder.
    const Mat6 es = eshelby_tensor(inclusion::elliptic_cylinder, opt.yzratio, f.nu);
    const Mat6 a = strain_concentration_tensor(es, f.cf, f.cm, f.c, atype);
    return of_stiffness(average_from_dual_equation(a, f.cf, f.cm, f.c));
}

bool all_finite(const Mat6& m) noexcept {
    return std::all_of(m.begin(), m.end(), [](double x) { return std::isfinite(x); });
}

// Whether some entry of a - b exceeds threshold in absolute value.
bool changed(const Mat6& a, const Mat6& b, double threshold) noexcept {
    // The threshold applies to each entry separately, not to a norm.
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::abs(a[k] - b[k]) > threshold) return true;
    return false;
}

template <class Eng>
void put_constants(Eng& out, const Eng9& eng) noexcept {
    // Fills only the first nine entries, so entries 9 to 11 of an Eng12 keep the strengths or
    // zeros.
    std::copy(eng.begin(), eng.end(), out.begin());
}

bool given(const Vec4* strengths) noexcept {
    // A null pointer or all-zero strengths mean no strength estimate; the entries pass a zero
    // vector when strengthprops is null.
    return strengths != nullptr && std::any_of(strengths->begin(), strengths->end(), [](double x) { return x != 0.0; });
}

// Effective compliance of a bridging model: (v Sf + w Sm B)(v I + w B)^-1.
Mat6 bridged(const Frame& f, const Mat6& b) {
    const double v = f.c, w = 1.0 - f.c;
    return (v * f.sf + w * (f.sm * b)) * inverse(v * identity6 + w * b);
}

}  // namespace

Eng9 voigt_bound(const Vec5& fiber, const Vec2& matrix, double vf, const PhaseOptions& opt) {
    const Frame f = prepare(fiber, matrix, vf, opt);
    if (!f.present) return Eng9{};
    // Averages stiffnesses weighted by c, whereas reuss_bound averages compliances.
    return of_stiffness((1.0 - f.c) * f.cm + f.c * f.cf);
}

Eng9 reuss_bound(const Vec5& fiber, const Vec2& matrix, double vf, const PhaseOptions& opt) {
    const Frame f = prepare(fiber, matrix, vf, opt);
    if (!f.present) return Eng9{};
    return eng_consts_from_compliance((1.0 - f.c) * f.sm + f.c * f.sf);
}

Eng9 dilute_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt) {
    // The four wrappers below differ only in the concentration kind.
    return concentration_scheme(fiber, matrix, vf, opt, concentration::dilute);
}

Eng9 mori_tanaka_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt) {
    return concentration_scheme(fiber, matrix, vf, opt, concentration::mori_tanaka);
}

Eng9 chow_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt) {
    return concentration_scheme(fiber, matrix, vf, opt, concentration::chow);
}

Eng9 lielens_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt) {
    return concentration_scheme(fiber, matrix, vf, opt, concentration::lielens);
}

Eng9 hashin_shtrikman_estimate(const Vec5& fiber, const Vec2& matrix, double vf, int luflag,
                               const SchemeOptions& opt) {
    // A luflag below 1 takes the matrix as reference; 1 or more takes the inclusion.
    return concentration_scheme(fiber, matrix, vf, opt,
                                luflag < 1 ? concentration::hashin_shtrikman_matrix
                                           : concentration::hashin_shtrikman_inclusion);
}

Eng9 mura_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt) {
    const Frame f = prepare(fiber, matrix, vf, opt);
    if (!f.present) return Eng9{};
    const Mat6 es = eshelby_tensor(inclusion::elliptic_cylinder, opt.yzratio, f.nu);
    // With d = Cm - Cf the closed form is Cm X^-1 Y: at c = 0, Y equals X and the result is Cm; at
    // c = 1, X = Cm and Y = Cf, giving Cf.
    const Mat6 d = f.cm - f.cf;
    const Mat6 x = f.cm - (1.0 - f.c) * (d * es);
    const Mat6 y = f.cm - d * ((1.0 - f.c) * es + f.c * identity6);
    return of_stiffness(f.cm * (inverse(x) * y));
}

Eng9 cscs_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt, int maxit,
                   double threshold) {
    const Frame f = prepare(fiber, matrix, vf, opt);
    if (!f.present) return Eng9{};
    // A maxit of 0 or less skips the iteration and returns the matrix properties.
    if (maxit <= 0) return of_stiffness(f.cm);
    const Mat6 dc = f.cf - f.cm;
    Mat6 ceff = f.cm, a{}, aprev{};
    bool converged = false, finite = true;
    for (int k = 1; k <= maxit; ++k) {
        // Each pass takes the Eshelby tensor of a cylinder embedded in the current effective
        // medium ceff, which starts as the matrix.
        const Mat6 es = eshelby_tensor(inclusion::cylinder_in_host, opt.yzratio, 0.0, &ceff);
        // This is the dilute concentration of the fibre in that host.
        a = inverse(identity6 + es * (inverse(ceff) * (f.cf - ceff)));
        if (!all_finite(a)) {
            finite = false;
            break;
        }
        // aprev starts at zero, so the first pass counts as converged only if every entry of a is
        // within threshold of zero.
        if (!changed(a, aprev, threshold)) {
            converged = true;
            break;
        }
        // The next host is the matrix plus c times the fibre's stiffness jump weighted by a.
        ceff = f.cm + f.c * (dc * a);
        aprev = a;
    }
    // Both stopping failures report code -1, and the estimate is still built from the last a.
    if (!finite)
        zk::errorhandling::report_error(-1, "CSCS stopped at a non-finite concentration tensor.");
    else if (!converged)
        zk::errorhandling::report_error(-1, "CSCS did not converge within maxit passes.");
    // Because a is used directly, a converged result equals the ceff the next pass would have
    // formed.
    return of_stiffness(f.cm + f.c * (dc * a));
}

Eng12 huang_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const PhaseOptions& opt,
                     const Vec4* strengths, const Vec2& cp) {
    Eng12 out{};
    const Frame f = prepare(fiber, matrix, vf, opt);
    if (!f.present) return out;
    // cp holds (beta, alpha), each clamped to [0, 1]; the entry defaults both to 0.5.
    const double beta = clamp_fraction(cp[0]), alpha = clamp_fraction(cp[1]);
    const Eng9 ef = eng_consts_from_compliance(f.sf), em = eng_consts_from_compliance(f.sm);
    const double e1f = ef[0], e2f = ef[1], g12f = ef[5], e_m = em[0], g_m = em[5];
    Mat6 b{};
    // Bridging diagonal: Em / E1f along the fibre. The transverse terms mix 1 and Em / E2f by
    // beta, e.g. beta = 0.5, Em = 3.5 and E2f = 15 give 0.5 + 0.5 * 0.233 ≈ 0.617. The shear terms
    // mix 1 and Gm / G12f by alpha.
    b(0, 0) = e_m / e1f;
    b(1, 1) = b(2, 2) = b(3, 3) = beta + (1.0 - beta) * e_m / e2f;
    b(4, 4) = b(5, 5) = alpha + (1.0 - alpha) * g_m / g12f;
    // b12 and b13 scale b11 - b22 by the ratio of the phases' S12 difference to their S11
    // difference.
    b(0, 1) = b(0, 2) = (f.sf(0, 1) - f.sm(0, 1)) * (b(0, 0) - b(1, 1)) / (f.sf(0, 0) - f.sm(0, 0));
    put_constants(out, eng_consts_from_compliance(bridged(f, b)));
    if (given(strengths)) {
        const Vec4& s = *strengths;
        // s[0] fills the fibre strength slot and s[1] to s[3] fill the last three matrix slots,
        // the only matrix values ud_strength_from_bridging reads; the three results go to entries
        // 9 to 11.
        const Vec3 ud = ud_strength_from_bridging(b, {e1f, e2f, g12f, s[0]}, {e_m, g_m, s[1], s[2], s[3]}, f.c);
        std::copy(ud.begin(), ud.end(), out.begin() + 9);
    }
    return out;
}

Eng12 cumulative_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt,
                          const Vec4* strengths, int rvetype) {
    Eng12 out{};
    const Frame f = prepare(fiber, matrix, vf, opt);
    if (!f.present) return out;
    // v is the inclusion fraction, interphase included.
    const double v = f.c, w = 1.0 - f.c;
    const Eng9 ef = eng_consts_from_compliance(f.sf), em = eng_consts_from_compliance(f.sm);
    const Vec5 fib{ef[0], ef[1], ef[5], ef[3], ef[8]};  // (E1f, E2f, G12f, G23f, nu12f)
    const Vec2 mat{em[0], em[8]};                     // (Em, num)
    const double nu12f = fib[4];
    // reference results: Mori-Tanaka and LTH (with Krimmer's matrix)
    const Eng9 mt = mori_tanaka_estimate(fib, mat, v);
    const double e1mt = mt[0], e2mt = mt[1], g12mt = mt[5], nu12mt = mt[8];
    const Vec5 lh = lth(fib, mat.view(), v, rvetype, 1);
    const double e1l = lh[0], e2l = lh[1], g12l = lh[2], nu12l = lh[4];
    const double nu23mt = foye({e1mt, nu12mt}, mat), nu23l = foye({e1l, nu12l}, mat);
    // bridging tensors of the circular and of the elliptic fibre
    const Mat6 a1 = strain_concentration_tensor(eshelby_tensor(inclusion::elliptic_cylinder, 1.0, f.nu), f.cf, f.cm,
                                                v, concentration::dilute);
    const Mat6 a2 = strain_concentration_tensor(eshelby_tensor(inclusion::elliptic_cylinder, opt.yzratio, f.nu),
                                                f.cf, f.cm, v, concentration::dilute);
    // b1 and b2 are Cf A Sm for a circular fibre and for a yzratio-shaped fibre; t0 inverts the
    // circular one.
    const Mat6 b1 = f.cf * (a1 * f.sm), b2 = f.cf * (a2 * f.sm);
    const Mat6 t0 = inverse(b1);
    // calibration against the reference results
    Mat6 t = t0;
    // Each diagonal term of t0 is scaled by the ratio of the Mori-Tanaka modulus to the LTH
    // modulus, so a term stays unchanged where both references agree.
    t(0, 0) = t0(0, 0) * e1mt / e1l;
    t(1, 1) = t(2, 2) = t0(1, 1) * e2mt / e2l;
    t(3, 3) = t0(3, 3) * e2mt / e2l;
    t(4, 4) = t(5, 5) = t0(4, 4) * g12mt / g12l;
    // The (2,3) coupling is scaled by the ratio of two mixtures of nu23 with the fibre nu12.
    t(1, 2) = t(2, 1) = t0(1, 2) * (w * nu23mt + v * nu12f) / (w * nu23l + v * nu12f);
    const double u = t(0, 0), p = t(1, 1), r = t(1, 2);
    const double d12 = f.sf(0, 1) - f.sm(0, 1), d11 = f.sf(0, 0) - f.sm(0, 0);
    // vv is the value for t12 = t13 computed from the calibrated u, p and r and the phases'
    // compliance differences.
    const double vv = ((p * w + v) * d12 * (u - p) - (u * w + v) * d12 * r + d12 * w * r * r) /
                      ((p * w + v) * d11 - d11 * w * r);
    t(0, 1) = t(0, 2) = vv;
    // t21 = t31 scale t0's product t12 t21 by the Mori-Tanaka over LTH ratio of E1 / E2, divided
    // by vv.
    t(1, 0) = t(2, 0) = (e1mt / e2mt) * t0(0, 1) * t0(1, 0) / ((e1l / e2l) * vv);
    // Strengths use the calibrated t before it is mapped to the elliptic fibre; the matrix slot
    // holding 0 is one that ud_strength_from_bridging does not read.
    if (given(strengths)) {
        const Vec4& s = *strengths;
        const Vec3 ud = ud_strength_from_bridging(t, {fib[0], fib[1], fib[2], s[0]}, {mat[0], 0.0, s[1], s[2], s[3]}, v);
        std::copy(ud.begin(), ud.end(), out.begin() + 9);
    }
    // tb = B2^-1 T B1 carries the circular calibration over to the yzratio-shaped fibre; with
    // yzratio 1, b2 equals b1.
    const Mat6 tb = inverse(b2) * (t * b1);
    put_constants(out, eng_consts_from_compliance(bridged(f, tb)));
    return out;
}

Mat6 generalized_mori_tanaka(CVec cinc, CVec eshinc, CVec vinc, const Mat6& c0) {
    // n is the smallest count the three spans allow, at 36 values per 6x6 tensor; with none, c0 is
    // returned unchanged.
    const std::ptrdiff_t n = std::min({cinc.size() / 36, eshinc.size() / 36, vinc.size()});
    if (n == 0) return c0;
    double f0 = 1.0;
    // f0 is the host share: one inclusion with vinc 0.3 leaves 0.7.
    for (std::ptrdiff_t k = 0; k < n; ++k) f0 -= vinc[k];
    const Mat6 c0inv = inverse(c0);
    Mat6 p = f0 * identity6;
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        const Mat6 ck = load<Mat6>(cinc.data + 36 * k), sk = load<Mat6>(eshinc.data + 36 * k);
        // Each inclusion adds its fraction times its dilute concentration (I + Sk C0^-1 (Ck -
        // C0))^-1.
        p = p + vinc[k] * inverse(identity6 + sk * (c0inv * (ck - c0)));
    }
    return f0 * (inverse(p) * c0);
}

}  // namespace zk::micromechanic

// ---- library entries ----------------------------------------------------------

using namespace zk;
using namespace zk::micromechanic;

namespace {

// The options of a scheme entry; a null argument is absent (its default).
SchemeOptions options(const double* vvoid, const double* vint, const double* interprops, const double* yzratio,
                      const int* voidtype) noexcept {
    // Null pointers keep the SchemeOptions defaults.
    SchemeOptions opt;
    if (vvoid) opt.vvoid = *vvoid;
    if (vint) opt.vint = *vint;
    if (interprops) opt.interprops = load<Vec2>(interprops);
    if (yzratio) opt.yzratio = *yzratio;
    if (voidtype) opt.voidtype = *voidtype;
    return opt;
}

template <class Scheme>
void estimate(double* out, const double* fiberprops, const double* matrixprops, const double* vf, const double* vvoid,
              const double* vint, const double* interprops, const double* yzratio, const int* voidtype,
              Scheme scheme) noexcept {
    // Every scheme entry takes this path: load the fixed-size fibre and matrix arrays, build the
    // options, call the scheme and store its result.
    guarded_entry([&] {
        store(out, scheme(load<Vec5>(fiberprops), load<Vec2>(matrixprops), *vf,
                          options(vvoid, vint, interprops, yzratio, voidtype)));
    });
}

}  // namespace

void dilute_(zk::Fixed<double, 9> es, zk::Fixed<const double, 5> fiberprops, zk::Fixed<const double, 2> matrixprops,
             const double* vf, const double* vvoid, const double* vint, zk::Fixed<const double, 2> interprops,
             const double* yzratio, const int* voidtype) noexcept {
    estimate(es, fiberprops, matrixprops, vf, vvoid, vint, interprops, yzratio, voidtype,
             [](auto&&... a) { return dilute_estimate(a...); });
}

void voigt_(zk::Fixed<double, 9> vt, zk::Fixed<const double, 5> fiberprops, zk::Fixed<const double, 2> matrixprops,
            const double* vf, const double* vvoid, const double* vint, zk::Fixed<const double, 2> interprops,
            const int* voidtype) noexcept {
    // The bounds take no yzratio, so it keeps its default.
    estimate(vt, fiberprops, matrixprops, vf, vvoid, vint, interprops, nullptr, voidtype,
             [](auto&&... a) { return voigt_bound(a...); });
}

void reuss_(zk::Fixed<double, 9> rs, zk::Fixed<const double, 5> fiberprops, zk::Fixed<const double, 2> matrixprops,
            const double* vf, const double* vvoid, const double* vint, zk::Fixed<const double, 2> interprops,
            const int* voidtype) noexcept {
    estimate(rs, fiberprops, matrixprops, vf, vvoid, vint, interprops, nullptr, voidtype,
             [](auto&&... a) { return reuss_bound(a...); });
}

void hashinshtrikman_(zk::Fixed<double, 9> hs, zk::Fixed<const double, 5> fiberprops,
                      zk::Fixed<const double, 2> matrixprops, const double* vf, const int* luflag, const double* vvoid,
                      const double* vint, zk::Fixed<const double, 2> interprops, const double* yzratio,
                      const int* voidtype) noexcept {
    estimate(hs, fiberprops, matrixprops, vf, vvoid, vint, interprops, yzratio, voidtype,
             [&](const Vec5& f, const Vec2& m, double v, const SchemeOptions& o) {
                 return hashin_shtrikman_estimate(f, m, v, *luflag, o);
             });
}

void lielens_(zk::Fixed<double, 9> li, zk::Fixed<const double, 5> fiberprops, zk::Fixed<const double, 2> matrixprops,
              const double* vf, const double* vvoid, const double* vint, zk::Fixed<const double, 2> interprops,
              const double* yzratio, const int* voidtype) noexcept {
    estimate(li, fiberprops, matrixprops, vf, vvoid, vint, interprops, yzratio, voidtype,
             [](auto&&... a) { return lielens_estimate(a...); });
}

void moritanaka_(zk::Fixed<double, 9> mt, zk::Fixed<const double, 5> fiberprops, zk::Fixed<const double, 2> matrixprops,
                 const double* vf, const double* vvoid, const double* vint, zk::Fixed<const double, 2> interprops,
                 const double* yzratio, const int* voidtype) noexcept {
    estimate(mt, fiberprops, matrixprops, vf, vvoid, vint, interprops, yzratio, voidtype,
             [](auto&&... a) { return mori_tanaka_estimate(a...); });
}

void chow_(zk::Fixed<double, 9> cw, zk::Fixed<const double, 5> fiberprops, zk::Fixed<const double, 2> matrixprops,
           const double* vf, const double* vvoid, const double* vint, zk::Fixed<const double, 2> interprops,
           const double* yzratio, const int* voidtype) noexcept {
    estimate(cw, fiberprops, matrixprops, vf, vvoid, vint, interprops, yzratio, voidtype,
             [](auto&&... a) { return chow_estimate(a...); });
}

void mura_(zk::Fixed<double, 9> ma, zk::Fixed<const double, 5> fiberprops, zk::Fixed<const double, 2> matrixprops,
           const double* vf, const double* vvoid, const double* vint, zk::Fixed<const double, 2> interprops,
           const double* yzratio, const int* voidtype) noexcept {
    estimate(ma, fiberprops, matrixprops, vf, vvoid, vint, interprops, yzratio, voidtype,
             [](auto&&... a) { return mura_estimate(a...); });
}

void cscs_(zk::Fixed<double, 9> sc, zk::Fixed<const double, 5> fiberprops, zk::Fixed<const double, 2> matrixprops,
           const double* vf, const double* vvoid, const double* vint, zk::Fixed<const double, 2> interprops,
           const double* yzratio, const int* voidtype, const int* maxit, const double* threshold) noexcept {
    estimate(sc, fiberprops, matrixprops, vf, vvoid, vint, interprops, yzratio, voidtype,
             [&](const Vec5& f, const Vec2& m, double v, const SchemeOptions& o) {
                 // A null maxit or threshold defaults to 200 passes or 1e-8.
                 return cscs_estimate(f, m, v, o, maxit ? *maxit : 200, threshold ? *threshold : 1e-8);
             });
}

void huang_(zk::Fixed<double, 12> hg, zk::Fixed<const double, 5> fiberprops, zk::Fixed<const double, 2> matrixprops,
            const double* vf, const double* vvoid, const double* vint, zk::Fixed<const double, 2> interprops,
            zk::Fixed<const double, 4> strengthprops, zk::Fixed<const double, 2> cp, const int* voidtype) noexcept {
    estimate(hg, fiberprops, matrixprops, vf, vvoid, vint, interprops, nullptr, voidtype,
             [&](const Vec5& f, const Vec2& m, double v, const SchemeOptions& o) {
                 // A null strengthprops gives zeros, which given() treats as no strengths.
                 const Vec4 s = strengthprops ? load<Vec4>(strengthprops) : Vec4{};
                 // A null cp gives beta = alpha = 0.5.
                 return huang_estimate(f, m, v, o, &s, cp ? load<Vec2>(cp) : Vec2{0.5, 0.5});
             });
}

void cumulative_(zk::Fixed<double, 12> ch, zk::Fixed<const double, 5> fiberprops,
                 zk::Fixed<const double, 2> matrixprops, const double* vf, const double* vvoid, const double* vint,
                 zk::Fixed<const double, 2> interprops, zk::Fixed<const double, 4> strengthprops, const double* yzratio,
                 const int* voidtype, const int* rvetype) noexcept {
    estimate(ch, fiberprops, matrixprops, vf, vvoid, vint, interprops, yzratio, voidtype,
             [&](const Vec5& f, const Vec2& m, double v, const SchemeOptions& o) {
                 const Vec4 s = strengthprops ? load<Vec4>(strengthprops) : Vec4{};
                 // A null rvetype gives 1, which lth reads as hexagonal packing.
                 return cumulative_estimate(f, m, v, o, &s, rvetype ? *rvetype : 1);
             });
}

void generalizedmoritanaka_(zk::Fixed<double, 6, 6> cmt, zk::Fixed<const double, 6, 6, zk::adjustable> cinc,
                            zk::Fixed<const double, 6, 6, zk::adjustable> eshinc, const double* vinc,
                            zk::Fixed<const double, 6, 6> c0, const int* ninc) noexcept {
    guarded_entry([&] {
        // ninc sets how many 6x6 tensors are read from cinc and eshinc and how many fractions from
        // vinc.
        const std::ptrdiff_t n = zk::extent(*ninc);
        store(cmt, generalized_mori_tanaka({cinc, 36 * n}, {eshinc, 36 * n}, {vinc, n}, load<Mat6>(c0)));
    });
}
