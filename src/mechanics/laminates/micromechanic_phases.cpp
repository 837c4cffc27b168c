// Phase preparation (fibre bundles with an interphase, porous resin) and the
// strengths of a unidirectional ply from a bridging matrix.
#include <array>
#include <cmath>

#include "core/entry.hpp"
#include "mechanics/laminates/micromechanic.hpp"
#include "zelkor_entries/micromechanic.hpp"

namespace zk::micromechanic {

namespace {

// The eight void shapes of a porous resin: Eshelby kind, shape ratio and
// share of the void volume (the shares add up to 1).  Elliptic channels
// along the fibres, prolate voids along the fibres, flat voids in the ply
// plane.
constexpr std::array<int, 8> voidshapetypes{1, 1, 2, 2, 2, 3, 3, 3};
constexpr Vec8 voidshapeaspects{1.5, 2.5, 3.73, 3.69, 4.05, 0.245, 0.13, 0.07};
constexpr Vec8 voidshapeweights{0.07, 0.12, 0.15, 0.27, 0.15, 0.10, 0.09, 0.05};

}  // namespace

bool Phases::present() const noexcept {
    auto nonzero = [](const Mat6& m) { return std::any_of(m.begin(), m.end(), [](double x) { return x != 0.0; }); };
    return nonzero(sf) || nonzero(sm);
}

Mat6 fiber_bundle_compliance(const Mat6& sf, const Mat6& sinter, double vf, double vinter) {
    const double nui = eng_consts_from_compliance(sinter)[8];
    const double cb = vf / (vf + vinter);
    const Mat6 cf = inverse(sf), ci = inverse(sinter);
    const Mat6 s = eshelby_tensor(inclusion::elliptic_cylinder, 1.0, nui);
    const Mat6 a = strain_concentration_tensor(s, cf, ci, cb, concentration::mori_tanaka);
    return inverse(ci + cb * ((cf - ci) * a));
}

Mat6 porous_resin_compliance(const Mat6& sm, double vv, int voidtype) {
    const double nu = eng_consts_from_compliance(sm)[8];
    const double c = vv;
    const Mat6 cm = inverse(sm);
    if (voidtype != 1) {  // spherical voids: the Mori-Tanaka estimate
        const Mat6 s0 = eshelby_tensor(inclusion::sphere, 0.0, nu);
        const Mat6 x = cm - (1.0 - c) * (cm * s0);
        const Mat6 y = cm - cm * ((1.0 - c) * s0 + c * identity6);
        return inverse(cm * (inverse(x) * y));
    }
    Mat6 sum{};
    for (std::size_t k = 0; k < voidshapetypes.size(); ++k) {
        const Mat6 sk = eshelby_tensor(voidshapetypes[k], voidshapeaspects[k], nu);
        sum = sum + voidshapeweights[k] * inverse(identity6 - sk);
    }
    const Mat6 a = (1.0 - c) * identity6 + c * sum;
    const Mat6 sp = inverse((1.0 - c) * (inverse(a) * cm));
    // made isotropic; the (2,3) entry of the result follows from E / (2 G) - 1
    const double e = 3.0 / (sp(0, 0) + sp(1, 1) + sp(2, 2));
    const double nup = -e * (sp(0, 1) + sp(0, 2) + sp(1, 0) + sp(2, 0) + sp(1, 2) + sp(2, 1)) / 6.0;
    const double g = 3.0 / (sp(3, 3) + sp(4, 4) + sp(5, 5));
    return voigt_compliance({e, e, g, g, nup});
}

Phases phase_reduction(const Vec5& fiber, const Vec2& matrix, double vf, const PhaseOptions& opt) {
    Phases out;
    const double em = matrix[0], num = matrix[1];
    double ei = em, nui = num;
    if (opt.interprops[0] + opt.interprops[1] > 0.0) {
        ei = opt.interprops[0];
        nui = opt.interprops[1];
    }
    const double v = clamp_fraction(vf), vi = clamp_fraction(opt.vint), vv = clamp_fraction(opt.vvoid);
    const int voids = opt.voidtype < 1 ? opt.voidtype : 1;
    if (v + vi + vv > 1.0) return out;
    const Mat6 sfib = voigt_compliance(fiber);
    const Mat6 smat = isotropic_compliance(em, num);
    out.sf = vi != 0.0 ? fiber_bundle_compliance(sfib, isotropic_compliance(ei, nui), v, vi) : sfib;
    out.sm = vv != 0.0 ? porous_resin_compliance(smat, vv, voids) : smat;
    return out;
}

Vec3 ud_strength_from_bridging(const Mat6& bridging, const Vec4& fiber, const Vec5& matrix, double vf) noexcept {
    const double v = clamp_fraction(vf), w = 1.0 - v;
    const double a11 = bridging(0, 0), a12 = bridging(0, 1), a22 = bridging(1, 1), a66 = bridging(5, 5);
    const double e1f = fiber[0], e2f = fiber[1], g12f = fiber[2], xf = fiber[3];
    const double em2 = matrix[2], ym = matrix[3], yu = matrix[4];
    // fibre concentration F (its (1,2) entry as the model writes it, not the
    // entry of the exact inverse of v I + w Ab) and matrix concentration F Ab
    const double u = a22 * w + v;
    Mat3 f{};
    f(0, 0) = 1.0 / (a11 * w + v);
    f(1, 1) = 1.0 / u;
    f(2, 2) = 1.0 / (a66 * w + v);
    f(0, 1) = -a12 * w / (a11 * w * u + v);
    const Vec3 mdiag{f(0, 0) * a11, f(1, 1) * a22, f(2, 2) * a66};  // diagonal of F Ab
    // second loading stage
    const double d1 = v * e1f + w * em2;
    const double d2 = v * e2f + w * (e2f + em2) / 2.0;
    const double d3 = 3.0 * v * g12f + w * (em2 + 3.0 * g12f) / 2.0;
    const Vec3 pf{e1f / d1, e2f / d2, 3.0 * g12f / d3};
    const Vec3 pm{em2 / d1, (e2f + em2) / (2.0 * d2), (em2 + 3.0 * g12f) / (2.0 * d3)};
    constexpr double inv_sqrt3 = 0.5773502691896258;
    Vec3 ud{};
    for (int j = 0; j < 3; ++j) {
        const double yj = j < 2 ? ym : ym * inv_sqrt3;
        const double fj = f(j, j), mj = mdiag[j];
        const double s1 = std::min(xf / fj, yj / mj);
        ud[j] = std::min((xf - (fj - pf[j]) * s1) / pf[j], (yu - (mj - pm[j]) * s1) / pm[j]);
    }
    return ud;
}

}  // namespace zk::micromechanic

// ---- library entries ----------------------------------------------------------

using namespace zk;
using namespace zk::micromechanic;

void getphasereduction_(zk::Fixed<double, 6, 6> sf, zk::Fixed<double, 6, 6> sm, zk::Fixed<const double, 5> fiberprops,
                        zk::Fixed<const double, 2> matrixprops, const double* vf, const double* vvoid,
                        const double* vint, zk::Fixed<const double, 2> interprops, const int* voidtype) noexcept {
    guarded_entry([&] {
        PhaseOptions opt;
        if (vvoid) opt.vvoid = *vvoid;
        if (vint) opt.vint = *vint;
        if (interprops) opt.interprops = load<Vec2>(interprops);
        if (voidtype) opt.voidtype = *voidtype;
        const Phases p = phase_reduction(load<Vec5>(fiberprops), load<Vec2>(matrixprops), *vf, opt);
        store(sf, p.sf);
        store(sm, p.sm);
    });
}

void getudstrengthfrombridgingmatrix_(zk::Fixed<double, 3> ud, zk::Fixed<const double, 6, 6> bridging,
                                      zk::Fixed<const double, 4> fiberprops, zk::Fixed<const double, 5> matrixprops,
                                      const double* vf) noexcept {
    guarded_entry([&] {
        store(ud, ud_strength_from_bridging(load<Mat6>(bridging), load<Vec4>(fiberprops), load<Vec5>(matrixprops),
                                            *vf));
    });
}
