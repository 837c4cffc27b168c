// Fibre kinking: LaRC05 (kink-plane search), its in-situ form and LaRC04.
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "failure/criteria.hpp"
#include "failure/fbcollection.hpp"

namespace zk::fbcollection {

using failure::sq;

namespace {


// Friction and misalignment data of the kink band.
struct KinkBand {
    double eta_t, eta_l, phi0;
};

// Transverse shear strength from xc22 and the fracture angle a0 in radians; at a0 = pi/4, tan(2
// a0) is huge, so st comes out near xc22 * 0.5.
double transverse_shear_strength(double xc22, double a0) noexcept {
    return xc22 * std::cos(a0) * (std::cos(a0) / std::tan(2.0 * a0) + std::sin(a0));
}

// eta_T from a0, eta_L = x12 eta_T / st, phi_c from (x12, xc11_c), phi_0 with xc11_0.
KinkBand kink_band(double a0, double st, double x12, double xc11_c, double xc11_0, double g12) noexcept {
    // For a0 between 45 and 90 degrees tan(2 a0) is negative, so eta_t is positive; for example a0
    // = 53 degrees gives tan(106 deg) = -3.487 and eta_t = 0.287.
    const double eta_t = -1.0 / std::tan(2.0 * a0);
    const double eta_l = x12 * eta_t / st;
    const double r = x12 / xc11_c;
    // tan(phic) is the minus-sign root of (r + eta_l) t^2 - t + r = 0, with r = x12 / xc11_c.
    const double phic = std::atan((1.0 - std::sqrt(1.0 - 4.0 * (r + eta_l) * r)) / (2.0 * (r + eta_l)));
    // phi0 = phic (1 - xc11_0 / g12), in radians; larc05 passes the same xc11 twice, while
    // larc05_is passes the in-situ value as xc11_0.
    return {eta_t, eta_l, phic - xc11_0 * phic / g12};
}

// Magnitude of the total misalignment; its sign is that of the shear of the
// state turned about the fibre axis.
double misalignment(const KinkBand& k, const PlyStress& s, double g12) noexcept {
    // The inner minus phi0 and the outer plus phi0 cancel, so the value is (phi0 g12 + |s12|) /
    // (g12 + s11 - s22); a zero stress gives phi0.
    return ((k.phi0 * g12 + std::abs(s.s12)) / (g12 + s.s11 - s.s22) - k.phi0) + k.phi0;
}

// The stress of the kink band for one plane angle: the ply stress turned by
// psi about the fibre axis (S' = R^T S R), then by the misalignment phi about
// axis 3 (the stress transformation of the Nye notation), written out.
struct KinkFrame {
    // Holds a reference, so a KinkFrame must not outlive the PlyStress it was built from.
    const PlyStress& s;
    double cos_phi, sin_phi;  // of the misalignment magnitude

    KinkFrame(const KinkBand& k, const PlyStress& stress, double g12) noexcept : s(stress) {
        // The magnitude comes from the unrotated stress once and is shared by every psi; at()
        // picks only its sign per plane.
        const double m = misalignment(k, stress, g12);
        cos_phi = std::cos(m);
        sin_phi = std::sin(m);
    }

    // Nye components (11, 22, 33, 12, 13, 23) of the misaligned state and sin(phi).
    struct State {
        Vec6 m;
        double sin_phi;
    };
    // psi = 0 leaves r equal to the ply stress; the returned sin_phi carries the sign used for
    // that plane.
    State at(double psi) const noexcept {
        const double c = std::cos(psi), sn = std::sin(psi), cs = c * sn;
        const double r11 = s.s11;
        // Rotation about axis 1 by psi: only the 22, 33, 23 block mixes, and 12 and 13 turn as a
        // pair.
        const double r22 = c * c * s.s22 + sn * sn * s.s33 + 2.0 * cs * s.s23;
        const double r33 = sn * sn * s.s22 + c * c * s.s33 - 2.0 * cs * s.s23;
        const double r12 = c * s.s12 + sn * s.s13;
        const double r13 = c * s.s13 - sn * s.s12;
        const double r23 = (c * c - sn * sn) * s.s23 + cs * (s.s33 - s.s22);
        // The misalignment takes the sign of the rotated shear r12; r12 == 0 counts as positive.
        const double cp = cos_phi, sp = r12 >= 0.0 ? sin_phi : -sin_phi;
        return {{{cp * cp * r11 + sp * sp * r22 + 2.0 * cp * sp * r12,
                  sp * sp * r11 + cp * cp * r22 - 2.0 * cp * sp * r12, r33,
                  cp * sp * (r22 - r11) + (cp * cp - sp * sp) * r12, cp * r13 + sp * r23, cp * r23 - sp * r13}},
                sp};
    }
};

}  // namespace

double larc05(const PlyStress& s, double xt11, double xc11, double xt22, double xc22, double x12, double g12,
              const PlaneSearch& p) noexcept {
    // Fibre tension is the plain ratio s11 / xt11; every other branch is compression.
    if (s.s11 >= 0.0) return s.s11 / xt11;
    // A nonzero fcl switches off the compressive check, returning 0.
    if (p.fcl != 0) return 0.0;
    const double a0 = p.a0_deg * failure::deg;
    const double st = transverse_shear_strength(xc22, a0);
    const KinkBand k = kink_band(a0, st, x12, xc11, xc11, g12);
    const KinkFrame band(k, s, g12);
    auto plane = [&](double psi) {
        const Vec6 m = band.at(psi).m;
        // Nye slots 2, 4, 5 are the 33, 13, 23 components of the misaligned state: the normal
        // stress and the two shears on the plane.
        const double sn = m[2], tl = m[4], tt = m[5];
        // Only a tensile normal stress adds the third term; a compressive sn instead enlarges both
        // shear denominators through eta_t and eta_l.
        return sq(tt / (st - k.eta_t * sn)) + sq(tl / (x12 - k.eta_l * sn)) + sq(std::max(sn, 0.0) / xt22);
    };
    // psi is searched over [0, pi] in steps of sainc degrees, turned into radians.
    return failure::plane_search<failure::larc_buffer>("FBLaRC05", plane, 0.0, failure::pi,
                                                       p.sainc_deg * failure::deg, p.gsflag)
        .index;
}

double larc05_is(const PlyStress& s, double xt11_std, double xc11_std, double xt22_std, double x23_std,
                 double x12_std, double g12, const PlaneSearch& p, const std::array<double, 9>& x_is) noexcept {
    // k is 1-based into x_is; a zero entry falls back to the given standard value, and entries 3
    // and 8 fall back to the already picked entries 2 and 7.
    auto pick = [&](int k, double standard) { return x_is[k - 1] != 0.0 ? x_is[k - 1] : standard; };
    const double xt11 = pick(1, xt11_std);
    if (s.s11 >= 0.0) return s.s11 / xt11;
    const double xc11 = pick(4, xc11_std);
    // Compression under half the in-situ xc11 gives 0; for example xc11 = 1200 and s11 = -500 fail
    // 500 > 600. A NaN s11 also fails the comparison and gives 0.
    if (p.fcl != 0 || !(std::abs(s.s11) > std::abs(xc11) / 2.0)) return 0.0;
    const double yt_sin = pick(2, xt22_std), yt_cos = pick(3, yt_sin);
    const double sl_sin = pick(7, x12_std), sl_cos = pick(8, sl_sin);
    const double st = pick(9, x23_std);
    const double a0 = p.a0_deg * failure::deg;
    // The friction and phic use the standard strengths; only phi0 sees the in-situ xc11, and the
    // plane function below uses the in-situ st.
    const KinkBand k = kink_band(a0, x23_std, x12_std, xc11_std, xc11, g12);
    const KinkFrame band(k, s, g12);
    // c2 and s2 depend only on the misalignment magnitude, so the blended sl and yt are the same
    // for every psi; phi = 0 gives sl = sl_cos and yt = yt_cos.
    const double c2 = sq(band.cos_phi), s2 = sq(band.sin_phi);
    auto plane = [&](double psi) {
        const auto b = band.at(psi);
        const double sl = sl_cos * c2 + sl_sin * s2, yt = yt_cos * c2 + yt_sin * s2;
        const double sn = b.m[2], tl = b.m[4], tt = b.m[5];
        return sq(tt / (st - k.eta_t * sn)) + sq(tl / (sl - k.eta_l * sn)) + sq(std::max(sn, 0.0) / yt);
    };
    return failure::plane_search<failure::larc_buffer>("FBLaRC05_is", plane, 0.0, failure::pi,
                                                       p.sainc_deg * failure::deg, p.gsflag)
        .index;
}

double larc04(const PlyStress& s, double xt11, double xc11, double xt22, double xc22, double x12, double e11,
              double e22, double g12, double nu12, std::optional<std::array<double, 2>> gc, double a0_deg,
              int fcl) noexcept {
    // g is the ratio gc[0] / gc[1] only when both are nonzero; otherwise the fixed constant is
    // used.
    const double g = (gc && (*gc)[0] != 0.0 && (*gc)[1] != 0.0) ? (*gc)[0] / (*gc)[1] : 0.3499999940395355;
    if (s.s11 >= 0.0) return s.s11 / xt11;
    // One plane instead of a search; for example s22 = 100, s33 = 0, s23 = 50 gives atan(1) / 2 =
    // pi/8.
    const double psi = 0.5 * std::atan(2.0 * s.s23 / (s.s22 - s.s33));
    if (fcl != 0) return 0.0;
    const double a0 = a0_deg * failure::deg;
    const KinkBand k = kink_band(a0, transverse_shear_strength(xc22, a0), x12, xc11, xc11, g12);
    // The temporary frame is used at once, so its stress reference stays valid.
    const Vec6 m = KinkFrame(k, s, g12).at(psi).m;
    const double s22m = m[1], s12m = m[3], s13m = m[4];
    // Compressive 22 stress on the plane leaves only the friction-reduced in-plane shear term.
    if (s22m < 0.0) return sq(s12m / (x12 - k.eta_l * s22m));
    // g blends the linear (1 - g) and quadratic g terms in s22m; g = 1 leaves the purely quadratic
    // form.
    return (1.0 - g) * s22m / xt22 + g * sq(s22m / xt22) + sq(s12m / x12) +
           (1.0 / e22 - nu12 * nu12 / e11) * sq(s13m / x12);
}

}  // namespace zk::fbcollection

using zk::failure::opt;

namespace {
// Each optional Fortran argument goes through opt with its default, in the order a0, sainc,
// gsflag, fcl.
zk::fbcollection::PlaneSearch search(const double* a0, const double* sainc, const int* gsflag,
                                     const int* fcl) noexcept {
    return {opt(a0, zk::failure::default_a0_deg), opt(sainc, zk::failure::default_sainc_deg), opt(gsflag, 0),
            opt(fcl, 0)};
}
}  // namespace

// Fortran-callable form: every argument by pointer, the result written to *rfb inside
// guarded_entry.
extern "C" void fblarc05_(double* rfb, const double* s11, const double* s22, const double* s33, const double* s12,
                          const double* s13, const double* s23, const double* xt11, const double* xc11,
                          const double* xt22, const double* xc22, const double* x12, const double* g12,
                          const double* a0, const double* sainc, const int* gsflag, const int* fcl) noexcept {
    zk::guarded_entry([&] {
        *rfb = zk::fbcollection::larc05({*s11, *s22, *s33, *s12, *s13, *s23}, *xt11, *xc11, *xt22, *xc22, *x12,
                                        *g12, search(a0, sainc, gsflag, fcl));
    });
}

extern "C" void fblarc05_is_(double* rfb, const double* s11, const double* s22, const double* s33,
                             const double* s12, const double* s13, const double* s23, const double* xt11_std,
                             const double* xc11_std, const double* xt22_std, const double* x23_std,
                             const double* x12_std, const double* g12, const double* a0, const double* sainc,
                             const int* gsflag, const int* fcl, const double* x_is) noexcept {
    zk::guarded_entry([&] {
        // Zero-filled, so a null x_is leaves all nine entries zero and every pick takes the
        // standard value.
        std::array<double, 9> in_situ{};
        // A non-null x_is must hold nine values.
        if (x_is) std::copy_n(x_is, 9, in_situ.begin());
        *rfb = zk::fbcollection::larc05_is({*s11, *s22, *s33, *s12, *s13, *s23}, *xt11_std, *xc11_std, *xt22_std,
                                           *x23_std, *x12_std, *g12, search(a0, sainc, gsflag, fcl), in_situ);
    });
}

extern "C" void fblarc04_(double* rfb, const double* s11, const double* s22, const double* s33, const double* s12,
                          const double* s13, const double* s23, const double* xt11, const double* xc11,
                          const double* xt22, const double* xc22, const double* x12, const double* e11,
                          const double* e22, const double* g12, const double* nu12, const double* gc,
                          const double* a0, const int* fcl) noexcept {
    zk::guarded_entry([&] {
        std::optional<std::array<double, 2>> toughness;
        // A null gc leaves the optional empty, so larc04 uses its fixed g.
        if (gc) toughness = std::array<double, 2>{gc[0], gc[1]};
        *rfb = zk::fbcollection::larc04({*s11, *s22, *s33, *s12, *s13, *s23}, *xt11, *xc11, *xt22, *xc22, *x12,
                                        *e11, *e22, *g12, *nu12, toughness, opt(a0, zk::failure::default_a0_deg),
                                        opt(fcl, 0));
    });
}
