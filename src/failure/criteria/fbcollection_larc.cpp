// Fibre kinking: LaRC05 (kink-plane search), its in-situ form and LaRC04.
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "failure/criteria/criteria.hpp"
#include "failure/criteria/fbcollection.hpp"
#include "failure/criteria/larc.hpp"
#include "zelkor_entries/fbcollection.hpp"

namespace zk::fbcollection {

using failure::KinkBand;
using failure::KinkFrame;
using failure::kink_band;
using failure::sq;
using failure::transverse_shear_strength;

double larc05(const PlyStress& s, double xt11, double xc11, double xt22, double xc22, double x12, double g12,
              const PlaneSearch& p) noexcept {
    // The finiteness check comes first, so a non-finite stress gives NaN even in tension or with
    // fcl set.
    if (!failure::finite_stress(s)) return failure::undefined_index;
    // Fibre tension is a plain ratio with no plane search.
    if (s.s11 >= 0.0) return s.s11 / xt11;
    // fcl suppresses only the compressive (kinking) index.
    if (p.fcl != 0) return 0.0;
    const double a0 = p.a0_deg * failure::deg;
    const double st = transverse_shear_strength(xc22, a0);
    // The band and frame are built once, outside the lambda, so each plane evaluation only calls
    // band.at(psi).
    const KinkBand k = kink_band(a0, st, x12, xc11, xc11, g12);
    const KinkFrame band(k, s, g12);
    auto plane = [&](double psi) {
        const Vec6 m = band.at(psi).m;
        // sn, tl and tt are Nye slots 2, 4 and 5 of the rotated stress.
        const double sn = m[2], tl = m[4], tt = m[5];
        // The normal term counts only tension; compression of the plane enters through the eta
        // terms of the two shear denominators.
        return sq(tt / (st - k.eta_t * sn)) + sq(tl / (x12 - k.eta_l * sn)) + sq(std::max(sn, 0.0) / xt22);
    };
    // psi is searched over [0, pi] with the step converted to radians, and the governing angle is
    // dropped. A sweep with an unusable step returns 0.
    return failure::plane_search<failure::larc_buffer>("FBLaRC05", plane, 0.0, failure::pi,
                                                       p.sainc_deg * failure::deg, p.gsflag)
        .index;
}

double larc05_is(const PlyStress& s, double xt11_std, double xc11_std, double xt22_std, double x23_std,
                 double x12_std, double g12, const PlaneSearch& p, const Vec9& x_is) noexcept {
    if (!failure::finite_stress(s)) return failure::undefined_index;
    // k is 1-based into x_is, and an entry of 0 falls back to the given value.
    auto pick = [&](int k, double standard) { return x_is[k - 1] != 0.0 ? x_is[k - 1] : standard; };
    const double xt11 = pick(1, xt11_std);
    if (s.s11 >= 0.0) return s.s11 / xt11;
    const double xc11 = pick(4, xc11_std);
    // The compressive index is 0 unless |s11| exceeds |xc11| / 2: with xc11 = 1000, s11 = -400
    // gives 0, while -600 is searched.
    if (p.fcl != 0 || !(std::abs(s.s11) > std::abs(xc11) / 2.0)) return 0.0;
    // Chained fallbacks: an absent cos form takes the sin form, which itself falls back to the
    // standard strength.
    const double yt_sin = pick(2, xt22_std), yt_cos = pick(3, yt_sin);
    const double sl_sin = pick(7, x12_std), sl_cos = pick(8, sl_sin);
    const double st = pick(9, x23_std);
    const double a0 = p.a0_deg * failure::deg;
    // The band uses the standard strengths, with only its last compressive argument in situ.
    const KinkBand k = kink_band(a0, x23_std, x12_std, xc11_std, xc11, g12);
    const KinkFrame band(k, s, g12);
    // c2 and s2 come from the band's phi and do not depend on psi; phi = 0 makes sl = sl_cos and
    // yt = yt_cos.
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
              double e22, double g12, double nu12, std::optional<Vec2> gc, double a0_deg,
              int fcl) noexcept {
    // Both toughnesses must be non-zero for their ratio to be used; 0.3499999940395355 is 0.35 as
    // a float, widened to double.
    const double g = (gc && (*gc)[0] != 0.0 && (*gc)[1] != 0.0) ? (*gc)[0] / (*gc)[1] : 0.3499999940395355;
    if (s.s11 >= 0.0) return s.s11 / xt11;
    // psi satisfies tan(2 psi) = 2 s23 / (s22 - s33); with s22 == s33 and s23 > 0 the quotient is
    // +inf and psi = pi/4.
    const double psi = 0.5 * std::atan(2.0 * s.s23 / (s.s22 - s.s33));
    if (fcl != 0) return 0.0;
    const double a0 = a0_deg * failure::deg;
    const KinkBand k = kink_band(a0, transverse_shear_strength(xc22, a0), x12, xc11, xc11, g12);
    const Vec6 m = KinkFrame(k, s, g12).at(psi).m;
    const double s22m = m[1], s12m = m[3], s13m = m[4];
    // A compressive matrix stress in the rotated frame leaves only the shear term, which the eta_l
    // friction term of its denominator reduces.
    if (s22m < 0.0) return sq(s12m / (x12 - k.eta_l * s22m));
    // g mixes the linear and quadratic transverse terms: g = 0 is purely linear and g = 1 purely
    // quadratic.
    return (1.0 - g) * s22m / xt22 + g * sq(s22m / xt22) + sq(s12m / x12) +
           (1.0 / e22 - nu12 * nu12 / e11) * sq(s13m / x12);
}

}  // namespace zk::fbcollection

using zk::failure::opt;

namespace {
// Null pointers take the defaults: a0 of 53 degrees, a step of 5 degrees, sweep mode and the
// kinking index kept.
zk::fbcollection::PlaneSearch search(const double* a0, const double* sainc, const int* gsflag,
                                     const int* fcl) noexcept {
    return {opt(a0, zk::failure::default_a0_deg), opt(sainc, zk::failure::default_sainc_deg), opt(gsflag, 0),
            opt(fcl, 0)};
}
}  // namespace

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
                             const int* gsflag, const int* fcl, zk::Fixed<const double, 9> x_is) noexcept {
    zk::guarded_entry([&] {
        // An absent x_is becomes all zeros, so every pick keeps its standard strength.
        const auto in_situ = zk::failure::given_or<9>(x_is, {});
        *rfb = zk::fbcollection::larc05_is({*s11, *s22, *s33, *s12, *s13, *s23}, *xt11_std, *xc11_std, *xt22_std,
                                           *x23_std, *x12_std, *g12, search(a0, sainc, gsflag, fcl), in_situ);
    });
}

extern "C" void fblarc04_(double* rfb, const double* s11, const double* s22, const double* s33, const double* s12,
                          const double* s13, const double* s23, const double* xt11, const double* xc11,
                          const double* xt22, const double* xc22, const double* x12, const double* e11,
                          const double* e22, const double* g12, const double* nu12, zk::Fixed<const double, 2> gc,
                          const double* a0, const int* fcl) noexcept {
    zk::guarded_entry([&] {
        std::optional<zk::Vec2> toughness;
        // A null gc leaves the optional empty, and larc04 then uses its 0.35 default.
        if (gc) toughness = zk::Vec2{gc[0], gc[1]};
        *rfb = zk::fbcollection::larc04({*s11, *s22, *s33, *s12, *s13, *s23}, *xt11, *xc11, *xt22, *xc22, *x12,
                                        *e11, *e22, *g12, *nu12, toughness, opt(a0, zk::failure::default_a0_deg),
                                        opt(fcl, 0));
    });
}
