// Matrix criteria that search the fracture plane: LaRC05, LaRC04, VDI 2014,
// SPC3D, Camanho, Wiegand and Puck.
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "failure/criteria/criteria.hpp"
#include "failure/criteria/larc.hpp"
#include "failure/criteria/mccollection.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "zelkor_entries/mccollection.hpp"

namespace zk::mccollection {

using failure::sq;

namespace {

// Tractions (sn, tl, tt) on the plane through the fibre axis at angle theta.
struct Tractions {
    double sn, tl, tt;
};
// The traction vector comes back in the order sn, tl, tt.
Tractions tractions(const PlyStress& s, double theta) noexcept {
    const Vec3 t = lamina::traction_on_rotated_xy_plane(theta, s.s22, s.s33, s.s12, s.s13, s.s23);
    return {t[0], t[1], t[2]};
}

// Wraps failure::plane_search with an evaluator that turns an angle into tractions. The step is
// converted from degrees to radians, and N sizes the search history. The result is marked as
// searched.
template <std::size_t N, class Plane>
PlaneResult search(std::string_view routine, const PlyStress& s, Plane&& plane, double xlow, double xup,
                   const Search& p) {
    const auto m = failure::plane_search<N>(
        routine, [&](double theta) { return plane(tractions(s, theta)); }, xlow, xup, p.sainc_deg * failure::deg,
        p.gsflag);
    return {m.index, m.angle, true};
}

// The result where no plane governs: a stress component that is not finite.
constexpr PlaneResult no_plane{failure::undefined_index, failure::undefined_index, true};

// Friction data of the LaRC matrix criteria.
struct LarcFriction {
    double st, eta_t, eta_l;
};
// For a0 = 53 degrees, tan(106 degrees) is about -3.49, so eta_t is about 0.287. eta_l scales
// eta_t by x12/st.
LarcFriction larc_friction(double xc22, double x12, double a0) noexcept {
    const double st = failure::transverse_shear_strength(xc22, a0);
    const double eta_t = -1.0 / std::tan(2.0 * a0);
    return {st, eta_t, x12 * eta_t / st};
}

}  // namespace

double larc05_plane(double sn, double tl, double tt, double xt22, double xc22, double x12, double a0_deg) noexcept {
    const LarcFriction f = larc_friction(xc22, x12, a0_deg * failure::deg);
    // Friction is recomputed on every call. A compressive sn enlarges both shear denominators, and
    // only a positive sn adds the tension term.
    return sq(tt / (f.st - f.eta_t * sn)) + sq(tl / (x12 - f.eta_l * sn)) + sq(std::max(sn, 0.0) / xt22);
}

PlaneResult larc05(const PlyStress& s, double xt22, double xc22, double x12, double a0_deg, const Search& p) noexcept {
    if (!failure::finite_stress(s)) return no_plane;
    const LarcFriction f = larc_friction(xc22, x12, a0_deg * failure::deg);
    auto plane = [&](const Tractions& t) {
        return sq(t.tt / (f.st - f.eta_t * t.sn)) + sq(t.tl / (x12 - f.eta_l * t.sn)) +
               sq(std::max(t.sn, 0.0) / xt22);
    };
    // Searches planes from 0 to pi.
    return search<failure::larc_buffer>("MCrckLaRC05", s, plane, 0.0, failure::pi, p);
}

PlaneResult larc04(const PlyStress& s, double xt11, double xc11, double xt22, double xc22, double x12, double e11,
                   double e22, double g12, double nu12, std::optional<Vec2> gc, double a0_deg,
                   int fcl, const Search& p) noexcept {
    (void)xt11;
    if (!failure::finite_stress(s)) return no_plane;
    // If gc is absent or either entry is zero, a fixed ratio is used in place of gc[0]/gc[1].
    const double g = (gc && (*gc)[0] != 0.0 && (*gc)[1] != 0.0) ? (*gc)[0] / (*gc)[1] : 0.3499999940395355;
    // Non-negative s22 gives a closed-form, unsearched result, so no angle is reported. With fcl
    // != 0 it gives index 0.
    if (s.s22 >= 0.0) {
        if (fcl != 0) return {};
        // For example, g = 0.5 and s22 = xt22 with no shear give 0.5 + 0.5 = 1.
        return {(1.0 - g) * s.s22 / xt22 + g * sq(s.s22 / xt22) + sq(s.s12 / x12) +
                    (1.0 / e22 - nu12 * nu12 / e11) * sq(s.s23 / x12),
                0.0, false};
    }
    const double a0 = a0_deg * failure::deg;
    const LarcFriction f = larc_friction(xc22, x12, a0);
    auto plane = [&](const Tractions& t) {
        return sq(t.tt / (f.st - f.eta_t * t.sn)) + sq(t.tl / (x12 - f.eta_l * t.sn));
    };
    // A compressive s22 with s11 below -xc22 is evaluated in the kink-band frame.
    if (s.s11 < -xc22) {
        // the misaligned frame of the kink band
        const double psi = 0.5 * std::atan(2.0 * s.s23 / (s.s22 - s.s33));
        if (fcl != 0) return {};
        // xc11 is passed as both compressive strengths of the kink band.
        const failure::KinkBand k = failure::kink_band(a0, f.st, x12, xc11, xc11, g12);
        const Vec6 m = failure::KinkFrame(k, s, g12).at(psi).m;
        const PlyStress misaligned{m[0], m[1], m[2], m[3], m[4], m[5]};
        // Searches the misaligned state from 0 to pi. The other compressive states search from -pi
        // to pi.
        return search<failure::larc_buffer>("MCrckLaRC04", misaligned, plane, 0.0, failure::pi, p);
    }
    return search<failure::larc_buffer>("MCrckLaRC04", s, plane, -failure::pi, failure::pi, p);
}

PlaneResult vdi2014(const PlyStress& s, double xt11, double xc11, double xt22, double xc22, double x12,
                    const Vec4& gp, const Vec2& wp, const Search& p) noexcept {
    if (!failure::finite_stress(s)) return no_plane;
    // For example, xc22 = 200 and gp[3] = 0.25 give ra = 80.
    const double ra = xc22 / (2.0 * (1.0 + gp[3]));
    // The fibre-direction exposure is non-negative for either sign of s11.
    const double fe = s.s11 >= 0.0 ? s.s11 / xt11 : -s.s11 / xc11;
    auto plane = [&](const Tractions& t) {
        double c2 = 3.749399456654644e-33, s2 = 1.0;  // the shear along the fibres alone
        if (std::abs(t.tt) > 1e-6) {
            // Only the squares of the cosine and sine are used, so the sign of psi does not
            // matter.
            const double psi = std::atan(t.tl / t.tt);
            c2 = sq(std::cos(psi));
            s2 = sq(std::sin(psi));
        }
        if (t.sn >= 0.0) {
            // pr blends the two tension inclinations by the shear direction on the plane.
            const double pr = gp[2] / ra * c2 + gp[0] / x12 * s2;
            return pr * t.sn + std::sqrt(sq((1.0 / xt22 - pr) * t.sn) + sq(t.tt / ra) + sq(t.tl / x12));
        }
        // For compressive sn the compression inclinations are used, and pr*sn appears both outside
        // and inside the root.
        const double pr = gp[3] / ra * c2 + gp[1] / x12 * s2;
        return pr * t.sn + std::sqrt(sq(t.tt / ra) + sq(t.tl / x12) + sq(pr * t.sn));
    };
    PlaneResult r = search<failure::plane_buffer>("MCrckVDI2014", s, plane, 0.0, failure::pi, p);
    // weakening by the stress along the fibres
    const double ratio = fe <= 1e-6 ? 1000000.0 : r.index / fe;
    // With the default wp the window is 0.5 <= ratio <= 2. At ratio 2, eta_w = 1 and the index is
    // unchanged; at ratio 0.5, eta_w = 0.5 and the index doubles.
    if (wp[0] <= ratio && ratio <= 1.0 / wp[1]) {
        const double c = (1.0 - wp[1]) / std::sqrt(1.0 - wp[0] * wp[0]);
        const double eta_w =
            ratio * (c * std::sqrt((c * c - wp[1] * wp[1]) * ratio * ratio + 1.0) + wp[1]) / (sq(c * ratio) + 1.0);
        r.index /= eta_w;
    }
    return r;
}

PlaneResult spc3d(const PlyStress& s, const Spc3dStrengths& x, const Vec2& gp, const Search& p,
                  const Vec2& salims_deg) noexcept {
    if (!failure::finite_stress(s)) return no_plane;
    // the plane angle is needed besides the tractions
    auto plane_at = [&](double theta) {
        const Tractions t = tractions(s, theta);
        // Plane-dependent strength weights come from sin^2, cos^2 and |sin 2 theta|.
        const double sn2 = sq(std::sin(theta)), cs2 = sq(std::cos(theta)), s2t = std::abs(std::sin(2.0 * theta));
        const double as = std::abs(std::sin(theta)), ac = std::abs(std::cos(theta));
        if (t.sn >= 0.0) {
            // At theta = pi/2, rn is close to xt22; at theta = 0 it equals xt33.
            const double rn = x.xt22 * sn2 + x.xt33 * cs2 + x.xt23 * s2t;
            const double rnt = (x.xt22 + x.xt33) * s2t + x.xt23, rnl = x.xt12 * as + x.xt13 * ac;
            return gp[0] * t.sn / rn + std::sqrt(sq((1.0 - gp[0]) * t.sn / rn) + sq(t.tt / rnt) + sq(t.tl / rnl));
        }
        const double rn = x.xc22 * sn2 + x.xc33 * cs2 + x.xcs[2] * s2t;
        const double rnt = (x.xc22 + x.xc33) * s2t + x.xcs[2], rnl = x.xcs[0] * as + x.xcs[1] * ac;
        // With the default gp[1] = -0.3 and a negative sn, the first term is positive.
        return gp[1] * t.sn / rn + std::sqrt(sq(gp[1] * t.sn / rn) + sq(t.tt / rnt) + sq(t.tl / rnl));
    };
    // Calls plane_search directly because plane_at needs theta. The default limits of 2 to 178
    // degrees keep the search away from 0 and pi.
    const auto m = failure::plane_search<failure::plane_buffer>("MCrckSPC3D", plane_at, salims_deg[0] * failure::deg,
                                                                salims_deg[1] * failure::deg,
                                                                p.sainc_deg * failure::deg, p.gsflag);
    return {m.index, m.angle, true};
}

PlaneResult camanho(const PlyStress& s, double xt22, double x12, double x23, double a0_deg, const Search& p) noexcept {
    if (!failure::finite_stress(s)) return no_plane;
    const double sl = x12, st = x23, yt = xt22;
    // This eta is half of the LaRC eta_t; a0 = 53 degrees gives about 0.143.
    const double eta = -1.0 / (2.0 * std::tan(2.0 * a0_deg * failure::deg));
    const double eta_l = eta * sl / st;
    // l vanishes when st equals yt.
    const double l = (st * st - yt * yt) / (yt * st), m = 2.0 * eta - l;
    auto plane = [&](const Tractions& t) {
        // sn = 0 takes this friction branch.
        if (t.sn <= 0.0) return std::sqrt(sq(t.tl / (sl - eta_l * t.sn)) + sq(t.tt / (st - eta * t.sn)));
        // With sn = yt and no shear, the root is yt^2/st^2 + (st^2 - yt^2)/st^2 = 1.
        return std::sqrt(sq(t.sn / st) + l * t.sn / st + sq(t.tl / sl) * (1.0 + m * t.sn / st) + sq(t.tt / st));
    };
    return search<failure::plane_buffer>("MCrckCamanho", s, plane, 0.0, failure::pi, p);
}

// Everything that depends only on the ply is computed once here. The golden-search data is
// prepared only when gsflag is 1.
WiegandSearch::WiegandSearch(double xt22, double xc22, double x12, double a0_deg, const Search& p) noexcept
    : xt22_(xt22), x12_(x12), p_(p) {
    const double a0 = a0_deg * failure::deg;
    eta_ = -1.0 / (2.0 * std::tan(2.0 * a0));
    // This shear strength differs from transverse_shear_strength. For example, a0 = 53 degrees and
    // xc22 = 200 give about 75.4.
    st_ = xc22 / (2.0 * std::tan(a0));
    eta_l_ = x12 * eta_ / st_;
    // In any other mode golden_points_ stays -1, which makes operator() skip the start-plane
    // lookup.
    if (p.gsflag != 1) return;
    const double dx = p.sainc_deg * failure::deg;
    golden_points_ = failure::history_needed(failure::plane_buffer, 0.0, failure::pi, dx, 1);
    start_ = math::golden_start(0.0, failure::pi);
    // Cosines and sines of the four starting planes are cached for exact reuse.
    for (int i = 0; i < 4; ++i) cos_[i] = std::cos(start_[i]), sin_[i] = std::sin(start_[i]);
}

PlaneResult WiegandSearch::operator()(const PlyStress& s) const noexcept {
    if (!failure::finite_stress(s)) return no_plane;
    auto plane = [&](double theta) {
        // the starting planes of a golden search from their stored cosines and sines
        int i = golden_points_ >= 0 ? 0 : 4;
        while (i < 4 && theta != start_[i]) ++i;
        const Vec3 t = i < 4 ? lamina::traction_on_rotated_xy_plane_cs(cos_[i], sin_[i], s.s22, s.s33, s.s12, s.s13,
                                                                      s.s23)
                             : lamina::traction_on_rotated_xy_plane(theta, s.s22, s.s33, s.s12, s.s13, s.s23);
        const double sn = t[0], tl = t[1], tt = t[2];
        const double tr = tt / (st_ - eta_ * sn), lo = tl / (x12_ - eta_l_ * sn);
        // A negative sn drops the tension term.
        return sn < 0.0 ? std::sqrt(tr * tr + lo * lo) : std::sqrt(tr * tr + sq(sn / xt22_) + lo * lo);
    };
    const auto m = failure::plane_search<failure::plane_buffer>("MCrckWiegand", plane, 0.0, failure::pi,
                                                                p_.sainc_deg * failure::deg, p_.gsflag,
                                                                golden_points_);
    return {m.index, m.angle, true};
}

PlaneResult wiegand(const PlyStress& s, double xt22, double xc22, double x12, double a0_deg, const Search& p) noexcept {
    // Builds a new WiegandSearch on each call. For many states of one ply, keep one WiegandSearch
    // and call it repeatedly.
    return WiegandSearch(xt22, xc22, x12, a0_deg, p)(s);
}

PuckResult puck(const PlyStress& s, double xt22, double xc22, double x12, const Vec4& gp,
                const Search& p) noexcept {
    PuckResult r;
    if (!failure::finite_stress(s)) {
        // For a non-finite stress, index and angle are NaN and sn_last stays 0.
        static_cast<PlaneResult&>(r) = no_plane;
        return r;
    }
    double sn_last = 0.0;
    auto plane = [&](const Tractions& t) {
        // Overwritten on every evaluation, so it holds the last plane the search evaluated, which
        // need not be the governing one.
        sn_last = t.sn;
        return failure::puck_action_plane(t.sn, t.tl, t.tt, xt22, xc22, x12, gp);
    };
    static_cast<PlaneResult&>(r) = search<failure::plane_buffer>("MCrckPuck", s, plane, 0.0, failure::pi, p);
    r.sn_last = sn_last;
    return r;
}

}  // namespace zk::mccollection

using namespace zk::mccollection;
using zk::failure::given_or;
using zk::failure::opt;

namespace {


// Fills in the step and the search flag when they are absent. spc3d passes its own default step of
// 2.
Search sweep(const double* sainc, const int* gsflag, double default_step = zk::failure::default_sainc_deg) noexcept {
    return {opt(sainc, default_step), opt(gsflag, 0)};
}

// rmc is always written. The angle is reported only for a searched result, so the tensile
// closed-form branch of larc04 leaves outtheta alone.
PlaneResult with_angle(double* rmc, double* outtheta, const PlaneResult& r) noexcept {
    *rmc = r.index;
    if (r.searched) zk::failure::report_angle(outtheta, r.index, r.angle);
    return r;
}

PlyStress stress(const double* s22, const double* s33, const double* s12, const double* s13,
                 const double* s23) noexcept {
    // s11 is 0 for the entries that do not take it.
    return {0.0, *s22, *s33, *s12, *s13, *s23};
}

}  // namespace

extern "C" void mcrckpuck_(double* rmc, const double* s22, const double* s33, const double* s12, const double* s13,
                           const double* s23, const double* xt22, const double* xc22, const double* x12,
                           double* outtheta, zk::Fixed<const double, 4> gp, const double* sainc, const int* gsflag,
                           int* tcflag) noexcept {
    zk::guarded_entry([&] {
        const PuckResult r =
            puck(stress(s22, s33, s12, s13, s23), *xt22, *xc22, *x12, given_or<4>(gp, puck_inclinations), sweep(sainc, gsflag));
        with_angle(rmc, outtheta, r);
        // tcflag is set only if given and the index reaches 1. It is 1 when the last evaluated sn
        // is non-negative, otherwise -1.
        if (tcflag && r.index >= 1.0) *tcflag = r.sn_last >= 0.0 ? 1 : -1;
    });
}

extern "C" void mcrckwiegand_(double* rmc, const double* s22, const double* s33, const double* s12, const double* s13,
                              const double* s23, const double* xt22, const double* xc22, const double* x12,
                              double* outtheta, const double* a0, const double* sainc, const int* gsflag) noexcept {
    zk::guarded_entry([&] {
        with_angle(rmc, outtheta,
                   wiegand(stress(s22, s33, s12, s13, s23), *xt22, *xc22, *x12, opt(a0, zk::failure::default_a0_deg),
                           sweep(sainc, gsflag)));
    });
}

extern "C" void mcrckcamanho_(double* rmc, const double* s22, const double* s33, const double* s12, const double* s13,
                              const double* s23, const double* xt22, const double*, const double* x12,
                              const double* x23, double* outtheta, const double* a0, const double* sainc,
                              const int* gsflag) noexcept {
    zk::guarded_entry([&] {
        with_angle(rmc, outtheta,
                   camanho(stress(s22, s33, s12, s13, s23), *xt22, *x12, *x23, opt(a0, zk::failure::default_a0_deg),
                           sweep(sainc, gsflag)));
    });
}

extern "C" void mcrckspc3d_(double* rmc, const double* s22, const double* s33, const double* s12, const double* s13,
                            const double* s23, const double*, const double*, const double* xt22, const double* xc22,
                            const double* xt33, const double* xc33, const double* xt12, const double* xt13,
                            const double* xt23, zk::Fixed<const double, 3> xcs, double* outtheta,
                            zk::Fixed<const double, 2> gp, const double* sainc, zk::Fixed<const double, 2> salims,
                            const int* gsflag) noexcept {
    zk::guarded_entry([&] {
        // If xcs is absent, the tensile shear strengths serve as the compressive ones.
        const Spc3dStrengths x{*xt22, *xc22, *xt33, *xc33, *xt12, *xt13, *xt23, given_or<3>(xcs, {*xt12, *xt13, *xt23})};
        with_angle(rmc, outtheta,
                   spc3d(stress(s22, s33, s12, s13, s23), x, given_or<2>(gp, {0.3, -0.3}), sweep(sainc, gsflag, 2.0),
                         given_or<2>(salims, {2.0, 178.0})));
    });
}

extern "C" void mcrckvdi2014_(double* rmc, const double* s11, const double* s22, const double* s33, const double* s12,
                              const double* s13, const double* s23, const double* xt11, const double* xc11,
                              const double* xt22, const double* xc22, const double* x12, double* outtheta,
                              zk::Fixed<const double, 4> gp, zk::Fixed<const double, 2> wp, const double* sainc,
                              const int* gsflag) noexcept {
    zk::guarded_entry([&] {
        with_angle(rmc, outtheta,
                   vdi2014({*s11, *s22, *s33, *s12, *s13, *s23}, *xt11, *xc11, *xt22, *xc22, *x12,
                           given_or<4>(gp, vdi_inclinations), given_or<2>(wp, {0.5, 0.5}), sweep(sainc, gsflag)));
    });
}

extern "C" void mcrcklarc04_(double* rmc, const double* s11, const double* s22, const double* s33, const double* s12,
                             const double* s13, const double* s23, const double* xt11, const double* xc11,
                             const double* xt22, const double* xc22, const double* x12, const double* e11,
                             const double* e22, const double* g12, const double* nu12, zk::Fixed<const double, 2> gc,
                             const double* a0, double* outtheta, const double* sainc, const int* fcl,
                             const int* gsflag) noexcept {
    zk::guarded_entry([&] {
        std::optional<zk::Vec2> toughness;
        // A null gc leaves toughness empty, so larc04 uses its fixed ratio.
        if (gc) toughness = zk::Vec2{gc[0], gc[1]};
        with_angle(rmc, outtheta,
                   larc04({*s11, *s22, *s33, *s12, *s13, *s23}, *xt11, *xc11, *xt22, *xc22, *x12, *e11, *e22, *g12,
                          *nu12, toughness, opt(a0, zk::failure::default_a0_deg), opt(fcl, 0), sweep(sainc, gsflag)));
    });
}

extern "C" void mcrcklarc05_(double* rmc, const double* s22, const double* s33, const double* s12, const double* s13,
                             const double* s23, const double* xt22, const double* xc22, const double* x12,
                             const double* a0, double* outtheta, const double* sainc, const int* gsflag) noexcept {
    zk::guarded_entry([&] {
        with_angle(rmc, outtheta,
                   larc05(stress(s22, s33, s12, s13, s23), *xt22, *xc22, *x12, opt(a0, zk::failure::default_a0_deg),
                          sweep(sainc, gsflag)));
    });
}
