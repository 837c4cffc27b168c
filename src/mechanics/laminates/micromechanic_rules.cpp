// Closed-form micromechanics rules: rule of mixtures, Halpin-Tsai,
// Hopkins-Chamis, Chamis, Puck, Abolinsh, Foye, Krimmer and the LTH
// cylinder-in-cell model.
#include <cmath>
#include <numbers>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/laminates/micromechanic.hpp"
#include "zelkor_entries/micromechanic.hpp"

namespace zk::micromechanic {

namespace {

// Isotropic shear modulus E / (2 (1 + nu)); E = 3.5 and nu = 0.35 give 3.5 / 2.7 ≈ 1.30.
constexpr double pi = std::numbers::pi;

double shear_modulus(double e, double nu) noexcept { return e / (2.0 * (1.0 + nu)); }

// The longitudinal modulus and major Poisson ratio of every four-value rule.
struct Mixed {
    // v is the clamped fibre fraction and m = 1 - v; e1 and nu12 are the rule-of-mixtures values,
    // and em, num and gm are the matrix modulus, Poisson ratio and derived shear modulus.
    double v, m, e1, nu12, em, num, gm;
};
// For E1f = 230, Em = 3.5 and vf = 0.6 the longitudinal modulus is 0.6 * 230 + 0.4 * 3.5 = 139.4;
// nu12 mixes the fibre and matrix ratios with the same weights.
Mixed mixed(double e1f, double nu12f, const Vec2& matrix, double vf) noexcept {
    const double v = clamp_fraction(vf), m = 1.0 - v;
    const double em = matrix[0], num = matrix[1];
    return {v, m, v * e1f + m * em, v * nu12f + m * num, em, num, shear_modulus(em, num)};
}

// Chamis' square-root law M / (1 - s (1 - M / F)).
double chamis_law(double s, double mod_m, double mod_f) noexcept { return mod_m / (1.0 - s * (1.0 - mod_m / mod_f)); }

// Hopkins-Chamis' law M ((1 - s) + s / (1 - s (1 - M / F))).
double hopkins_chamis_law(double s, double mod_m, double mod_f) noexcept {
    // At s = 0 the law gives M, and at s = 1 it gives F, since 1 - (1 - M / F) = M / F.
    return mod_m * ((1.0 - s) + s / (1.0 - s * (1.0 - mod_m / mod_f)));
}

}  // namespace

// Fibre values are read as (E1f, E2f, G12f, nu12f); E2 and G12 follow the inverse rule of
// mixtures, e.g. E2f = 15, Em = 3.5 and vf = 0.6 give 52.5 / (2.1 + 6) ≈ 6.48.
Vec4 rule_of_mixture(const Vec4& f, const Vec2& matrix, double vf) noexcept {
    const Mixed c = mixed(f[0], f[3], matrix, vf);
    const double e2 = f[1] * c.em / (c.v * c.em + c.m * f[1]);
    const double g12 = f[2] * c.gm / (c.v * c.gm + c.m * f[2]);
    return {c.e1, e2, g12, c.nu12};
}

Vec4 halpin_tsai(const Vec4& f, const Vec2& matrix, double vf, const Vec2* zeta) noexcept {
    const Mixed c = mixed(f[0], f[3], matrix, vf);
    double ze, zg;
    // A null zeta, or both entries at -1, selects the fraction-dependent defaults; at v = 0.6, 40
    // v^10 ≈ 0.242, so zeta_E ≈ 2.24 and zeta_G ≈ 1.24.
    if (zeta == nullptr || ((*zeta)[0] == -1.0 && (*zeta)[1] == -1.0)) {
        const double v10 = std::pow(c.v, 10);
        ze = 2.0 + 40.0 * v10;
        zg = 1.0 + 40.0 * v10;
    } else {
        ze = (*zeta)[0];
        zg = (*zeta)[1];
    }
    const double re = f[1] / c.em, rg = f[2] / c.gm;
    // With v = 0 both fractions below become 1, so E2 and G12 reduce to the matrix values.
    const double eta_e = (re - 1.0) / (re + ze), eta_g = (rg - 1.0) / (rg + zg);
    const double e2 = c.em * (1.0 + ze * eta_e * c.v) / (1.0 - eta_e * c.v);
    const double g12 = c.gm * (1.0 + zg * eta_g * c.v) / (1.0 - eta_g * c.v);
    return {c.e1, e2, g12, c.nu12};
}

Vec4 hopkins_chamis(const Vec4& f, const Vec2& matrix, double vf) noexcept {
    const Mixed c = mixed(f[0], f[3], matrix, vf);
    // The transverse and shear laws both use s = sqrt(v); v = 0.49 gives s = 0.7.
    const double s = std::sqrt(c.v);
    return {c.e1, hopkins_chamis_law(s, c.em, f[1]), hopkins_chamis_law(s, c.gm, f[2]), c.nu12};
}

// The length of cs picks the layout: 4 reads nu12f from f[3], while 5 and 6 read G23f from f[3]
// and nu12f from f[4], and 6 adds nu23. Any other length, or an f shorter than cs, leaves cs all
// zero because it is cleared first.
void chamis(Vec cs, CVec f, const Vec2& matrix, double vf) noexcept {
    const auto n = cs.size();
    std::fill(cs.begin(), cs.end(), 0.0);
    if (n < 4 || n > 6 || f.size() < n) return;
    const Mixed c = mixed(f[0], f[n == 4 ? 3 : 4], matrix, vf);
    const double s = std::sqrt(c.v);
    cs[0] = c.e1;
    cs[1] = chamis_law(s, c.em, f[1]);
    cs[2] = chamis_law(s, c.gm, f[2]);
    if (n == 4) {
        cs[3] = c.nu12;
        return;
    }
    cs[3] = chamis_law(s, c.gm, f[3]);
    cs[4] = c.nu12;
    // nu23 follows from transverse isotropy, E2 / (2 G23) - 1; E2 = 8 and G23 = 3 give 1/3.
    if (n == 6) cs[5] = cs[1] / (2.0 * cs[3]) - 1.0;
}

Vec4 puck(const Vec4& f, const Vec2& matrix, double vf) noexcept {
    const Mixed c = mixed(f[0], f[3], matrix, vf);
    // Plane-strain matrix modulus Em / (1 - num^2); num = 0.35 divides Em by 0.8775.
    const double emp = c.em / (1.0 - c.num * c.num);
    const double e2 = emp * (1.0 + 0.85 * c.v * c.v) / (std::pow(c.m, 1.25) + c.v * emp / f[1]);
    const double g12 = c.gm * (1.0 + 0.4 * std::sqrt(c.v)) / (std::pow(c.m, 1.45) + c.v * c.gm / f[2]);
    return {c.e1, e2, g12, c.nu12};
}

Vec4 abolinsh(const Vec4& f, const Vec2& matrix, double vf) noexcept {
    const Mixed c = mixed(f[0], f[3], matrix, vf);
    // r is the fibre-to-matrix transverse ratio; d couples the matrix Poisson ratio, scaled by r,
    // to the fibre nu12 in f[3].
    const double r = f[1] / c.em, k = (r - 1.0) * c.v + 1.0;
    const double d = c.num * r - f[3];
    const double e2 = k * r * c.em / ((r * c.m + c.v) * k - d * d * c.v * c.m);
    const double q = f[2] / c.gm;
    const double g12 = c.gm * (q * (1.0 + c.v) + c.m) / (q * c.m + 1.0 + c.v);
    return {c.e1, e2, g12, c.nu12};
}

// Estimates the ply's nu23 from its (E1, nu12) and the isotropic matrix (Em, num).
double foye(const Vec2& lamina, const Vec2& matrix) noexcept {
    const double em = matrix[0], num = matrix[1];
    const double r = lamina[1] * em / lamina[0];  // nu12 Em / E1
    return num * (1.0 + num - r) / (1.0 - num * num + r * num);
}

// lamina holds the ply's (E1, E2, nu12), and f holds (E1f, E2f, G12f, G23f, nu12f); the five
// results are matrix values in the order lth reads them back: two moduli, G12, G23 and a Poisson
// ratio.
Vec5 krimmer(const Vec3& lamina, const Vec5& f, const Vec2& matrix, double vf) noexcept {
    const double v = clamp_fraction(vf), m = 1.0 - v;
    const double e2 = lamina[1], em = matrix[0], num = matrix[1];
    const double e1f = f[0], e2f = f[1], g23f = f[3], nu12f = f[4];
    // The fibre's nu23 follows from transverse isotropy, E2f / (2 G23f) - 1.
    const double nu23f = e2f / (2.0 * g23f) - 1.0;
    const double o = e2 / em;
    const double ns = num - (nu23f + nu12f) * em / (e1f + e2f);
    const double ns2 = ns * ns, ns3 = ns2 * ns;
    const double u = (1.0 - ns2) * o + ns2;
    Vec5 km{};
    const double t = num - nu12f * em / e2f;
    km[4] = t;
    km[1] = (e1f * v * u + e2 * m) /
            (m * u + ((1.0 - 3.0 * ns2 - 2.0 * ns3) * o + 2.0 * (ns2 + ns3)) * (e1f / em) * v);
    km[0] = ((1.0 - t) * e2 + em * t) / ((1.0 - t) * o + t + 2.0 * t * t * (1.0 - o));
    // The matrix G12 takes the mean of both matrix moduli, (km[0] + km[1]) / 2, over 2 (1 + num).
    km[2] = (km[0] + km[1]) / (4.0 * (1.0 + num));
    const double nu23 = foye({lamina[0], lamina[2]}, matrix);
    // G23 uses Foye's nu23, found from the ply's E1 and nu12.
    km[3] = km[1] / (2.0 * (1.0 + nu23));
    return km;
}

namespace {

// LTH's transverse modulus of one fibre / matrix pair (F, M): with q = M / F
// and t = 1 - q, M (2/d) (d/2 - e - pi/(2t) + X),
// X = (atan(t e / sqrt(1 - e^2 (1 - q^2))) + pi/2) / (t sqrt(1 - t^2 e^2)).
// Equal moduli (t = 0) are the removable singularity of the formula, whose
// limit is M.
double lth_modulus(double mod_f, double mod_m, double e, double d) noexcept {
    const double q = mod_m / mod_f, t = 1.0 - q;
    // Equal moduli return M directly instead of dividing by t = 0.
    if (t == 0.0) return mod_m;
    const double x = (std::atan(t * e / std::sqrt(1.0 - e * e * (1.0 - q * q))) + pi / 2.0) /
                     (t * std::sqrt(1.0 - t * t * e * e));
    return mod_m * (2.0 / d) * (d / 2.0 - e - pi / (2.0 * t) + x);
}

}  // namespace

// fmflag 0 selects square packing and any other value hexagonal packing; tcflag 1 replaces a
// two-value matrix by Krimmer's in-situ matrix. The output is (E1, E2, G12, G23, nu12).
Vec5 lth(const Vec5& f, CVec matrix, double vf, int fmflag, int tcflag) noexcept {
    const auto mdim = matrix.size();
    // Reports -3 and returns zeros when no matrix value is given, or when tcflag 1 has fewer than
    // the two values Krimmer needs.
    if (mdim < 1 || (mdim < 2 && tcflag == 1)) {
        zk::errorhandling::report_error(-3, "Too few matrix properties in LTH.");
        return Vec5{};
    }
    double v, e, d;
    if (fmflag == 0) {  // square packing
        // The fraction caps keep e below 1: at v = 0.75 the square case gives 2 sqrt(0.75 / pi) ≈
        // 0.977, and at v = 0.9 the hexagonal case gives about 0.996.
        v = std::clamp(vf, 0.0, 0.75);
        e = 2.0 * std::sqrt(v / pi);
        d = 2.0;
    } else {  // hexagonal packing
        v = std::clamp(vf, 0.0, 0.9);
        e = std::sqrt(2.0 * std::sqrt(3.0) * v / pi);
        d = std::sqrt(3.0);
    }
    const double m = 1.0 - v;
    // The Poisson ratio is the last matrix entry: matrix[1] for two values and matrix[4] for five.
    double em = matrix[0], num = matrix[mdim - 1];
    double e2m, g12m, g23m;
    // Five values give the matrix's two moduli, G12, G23 and Poisson ratio directly, so tcflag is
    // not consulted.
    if (mdim == 5) {
        e2m = matrix[1];
        g12m = matrix[2];
        g23m = matrix[3];
    } else if (tcflag == 1) {
        const Vec2 m2{matrix[0], matrix[1]};
        // The inner call passes tcflag 0, so the recursion stops after one level.
        const Vec5 plain = lth(f, m2.view(), v, fmflag, 0);
        const Vec5 km = krimmer({plain[0], plain[1], plain[4]}, f, m2, v);
        em = km[0];
        e2m = km[1];
        g12m = km[2];
        g23m = km[3];
        num = km[4];
    } else {
        e2m = em;
        g12m = g23m = shear_modulus(em, num);
    }
    return {v * f[0] + m * em, lth_modulus(f[1], e2m, e, d), lth_modulus(f[2], g12m, e, d),
            lth_modulus(f[3], g23m, e, d), v * f[4] + m * num};
}

}  // namespace zk::micromechanic

// ---- library entries ----------------------------------------------------------

using namespace zk;
using namespace zk::micromechanic;

void chamis_(double* cs, const double* fiberprops, zk::Fixed<const double, 2> matrixprops, const double* vf,
             const int* csdim) noexcept {
    // csdim sets the length of both cs and fiberprops.
    guarded_entry([&] { chamis({cs, *csdim}, {fiberprops, *csdim}, load<Vec2>(matrixprops), *vf); });
}

void halpintsai_(zk::Fixed<double, 4> ht, zk::Fixed<const double, 4> fiberprops, zk::Fixed<const double, 2> matrixprops,
                 const double* vf, zk::Fixed<const double, 2> zeta) noexcept {
    guarded_entry([&] {
        // A null zeta becomes {-1, -1}, the sentinel that halpin_tsai reads as "use the defaults".
        const Vec2 z = zeta ? load<Vec2>(zeta) : Vec2{-1.0, -1.0};
        store(ht, halpin_tsai(load<Vec4>(fiberprops), load<Vec2>(matrixprops), *vf, &z));
    });
}

void lth_(zk::Fixed<double, 5> lh, zk::Fixed<const double, 5> fiberprops, const double* matrixprops, const double* vf,
          const int* mdim, const int* fmflag, const int* tcflag) noexcept {
    // mdim gives the number of matrix values read from matrixprops.
    guarded_entry([&] { store(lh, lth(load<Vec5>(fiberprops), {matrixprops, *mdim}, *vf, *fmflag, *tcflag)); });
}
