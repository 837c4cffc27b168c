// In-situ strengths of module isscollection.
#include "mechanics/laminates/isscollection.hpp"
#include "zelkor_entries/isscollection.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/entry.hpp"

namespace zk::isscollection {

SVec<2> larc04(const SVec<4>& elastic, const SVec<2>& gxc, double xt22, double x12, double t, double tlim) noexcept {
    // Thin plies use the fracture-mechanics form built from gxc and the elastic values; thicker
    // plies scale the given strengths.
    if (t <= tlim) {
        const double e11 = elastic[0], e22 = elastic[1], nu21 = elastic[2], g12 = elastic[3];
        const double lambda22 = 2.0 * (1.0 / e22 - nu21 * nu21 / e11);
        const double lambda44 = 1.0 / g12;
        const double pi = std::numbers::pi;
        return {std::sqrt(8.0 * gxc[0] / (pi * t * lambda22)), std::sqrt(8.0 * gxc[1] / (pi * t * lambda44))};
    }
    return {1.5839191966013624 * xt22, std::numbers::sqrt2 * x12};  // 1.12 sqrt(2) xt22
}

double puck_ps(double xc11, double xc22, double x12, double theta, const SVec<4>& gp) noexcept {
    // The fibre limit is kept doubled, so fibre / (1 + c2) = 2 xc11 / (1 + cos 2theta) = xc11 /
    // cos^2 theta.
    const double fibre = 2.0 * xc11;
    // r is twice theta in radians, so c2 and s2 are cos 2theta and sin 2theta.
    const double r = 2.0 * theta * std::numbers::pi / 180.0;
    const double c2 = std::cos(r), s2 = std::sin(r);
    // At 0 degrees s2 is 0, and tan_theta below would divide by it. The return here gives fibre /
    // 2 = xc11.
    if (theta == 0.0) return fibre / (1.0 + c2);
    const double a = gp[1], b = gp[3];
    // By the half-angle identity, tan theta = (1 - cos 2theta) / sin 2theta. For example, theta 45
    // gives about (1 - 0) / 1 = 1.
    const double tan_theta = (1.0 - c2) / s2;
    const double g = xc22 / (2.0 * (1.0 + b) * x12);
    double inter;
    // Mode B holds while tan theta stays at or below g / sqrt(1 + 2 b); steeper angles switch to
    // mode C.
    if (g / std::sqrt(1.0 + 2.0 * b) >= tan_theta) {  // mode B
        const double ac = a * (1.0 - c2);
        inter = 2.0 * x12 / (std::sqrt(s2 * s2 + ac * ac) - ac);
    } else {  // mode C
        inter = 2.0 * tan_theta * xc22 / ((g * g + tan_theta * tan_theta) * s2);
    }
    // At 90 degrees 1 + c2 is zero or nearly so, so only the inter-fibre limit is returned.
    if (theta == 90.0) return inter;
    return std::min(fibre / (1.0 + c2), inter);
}

SVec<2> chang_lessard(double xt22, double ilss, double tratio, double dtmin_d, const SVec<4>& atod) noexcept {
    // dtmin_d is in degrees. With dtmin_d 90 (s = 1), tratio 1 and the default coefficients, xt22
    // is scaled by 1 + 1.3 = 2.3.
    const double s = std::sin(dtmin_d * std::numbers::pi / 180.0);
    return {xt22 * (1.0 + atod[0] * s / std::pow(tratio, atod[1])),
            ilss * (1.0 + atod[2] * s / std::pow(tratio, atod[3]))};
}

}  // namespace zk::isscollection

namespace {

template <int N>
zk::SVec<N> load_or(const double* p, const zk::SVec<N>& absent) noexcept {
    // A null pointer gives the default; otherwise exactly N values are copied from p.
    if (p == nullptr) return absent;
    zk::SVec<N> v;
    std::copy_n(p, N, v.begin());
    return v;
}

}  // namespace

extern "C" void insitularc04_(zk::Fixed<double, 2> ys, zk::Fixed<const double, 4> elastic,
                              zk::Fixed<const double, 2> gxc, const double* xt22, const double* x12, const double* t,
                              const double* tlim) noexcept {
    zk::guarded_entry([&] {
        // An absent elastic or gxc is read as a zero vector, and an absent tlim takes
        // larc04_thin_limit.
        const zk::SVec<2> r = zk::isscollection::larc04(
            load_or<4>(elastic, {}), load_or<2>(gxc, {}), *xt22, *x12, *t,
            tlim != nullptr ? *tlim : zk::isscollection::larc04_thin_limit);
        zk::store(ys, r);
    });
}

extern "C" void insitupuckps_(double* xc, const double* xc11, const double* xc22, const double* x12,
                              const double* theta, zk::Fixed<const double, 4> gp) noexcept {
    // gp is optional: a null pointer falls back to puck_inclinations.
    zk::guarded_entry([&] {
        *xc = zk::isscollection::puck_ps(*xc11, *xc22, *x12, *theta,
                                         load_or(gp, zk::isscollection::puck_inclinations));
    });
}

extern "C" void insituchanglessard_(zk::Fixed<double, 2> ys, const double* xt22, const double* ilss,
                                    const double* tratio, const double* dtmin_d,
                                    zk::Fixed<const double, 4> atod) noexcept {
    zk::guarded_entry([&] {
        // A null atod falls back to chang_lessard_coefficients; the scalars are read through their
        // pointers.
        const zk::SVec<2> r = zk::isscollection::chang_lessard(
            *xt22, *ilss, *tratio, *dtmin_d, load_or(atod, zk::isscollection::chang_lessard_coefficients));
        zk::store(ys, r);
    });
}
