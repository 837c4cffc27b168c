// Continuum-damage degradation: Matzenmiller stiffness, mode coupling,
// fracture-plane damage after Bogenfeld and Falzon, tensor degradation.
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "failure/damage/degradation.hpp"
#include "failure/damage/evocollection.hpp"
#include "failure/damage/fracture.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laws/elasticity.hpp"
#include "numerics/math.hpp"
#include "zelkor_entries/degradation.hpp"
#include "zelkor_entries/elasticity.hpp"

namespace zk::degradation {

namespace {

// Axis about which the fracture-plane routines and tensor_degradation turn their frames: the first
// Voigt/Nye direction.
constexpr Vec3 fibre_axis{{1.0, 0.0, 0.0}};

// Rows: property damage k; columns: mode j.
constexpr double h = 0.5, t3 = 1.0 / 3.0;
// Weights of mode damage j in property damage k. For example, with modes 0.2 and 0.4 in slots 0
// and 1 and zeros elsewhere, row 0 gives 0.2 + 0.5·0.4 = 0.4 when accumulating, and max(0.2, 0.2)
// = 0.2 otherwise.
constexpr double coupling[9][9] = {
    {1, h, 0, 0, 0, 0, 0, 0, 0},   {h, 1, 0, 0, 0, 0, 0, 0, 0},   {0, 0, 1, 1, 0, h, 1, h, h},
    {0, 0, 0, t3, 0, t3, 0, t3, 0}, {0, 0, 0, 0, 1, 0, 0, 0, h},  {0, 0, 0, t3, 0, t3, 0, 0, 0},
    {1, 1, 1, h, 0, h, 1, h, 0},   {0, 0, 1, 1, 0, 1, 1, 1, 1},   {1, 1, 0, h, 0, h, 0, h, 1},
};

// Copies the six values in the same order. Both stresses and strains pass through it to reach the
// lamina traction and rotation routines.
lamina::StressComponents nye_components(const Vec6& s) noexcept { return {s[0], s[1], s[2], s[3], s[4], s[5]}; }

}  // namespace

// Uses w = 1 - d on the normal terms and reciprocal ratios from compliance symmetry (nu21 =
// nu12·E2/E1). A damage of 1 in one direction zeroes its diagonal and its coupling entries, and
// delta then keeps only the pair term of the other two. With dnorm all 0 the result is the intact
// stiffness. A delta of 0 makes the normal entries non-finite.
Mat6 matzenmiller(const Matzenmiller& p, const Vec3& dnorm, double d23, double d13, double d12) noexcept {
    const double e1 = p[0], e2 = p[1], e3 = p[2];
    const double nu23 = p[6], nu13 = p[7], nu12 = p[8];
    const double nu21 = nu12 * e2 / e1, nu31 = nu13 * e3 / e1, nu32 = nu23 * e3 / e2;
    const double w1 = 1.0 - dnorm[0], w2 = 1.0 - dnorm[1], w3 = 1.0 - dnorm[2];
    const double delta = 1.0 - w1 * w2 * nu12 * nu21 - w2 * w3 * nu23 * nu32 - w1 * w3 * nu13 * nu31 -
                         2.0 * w1 * w2 * w3 * nu12 * nu23 * nu31;
    Mat6 c{};
    c(0, 0) = e1 * w1 * (1.0 - w2 * w3 * nu23 * nu32) / delta;
    c(1, 1) = e2 * w2 * (1.0 - w1 * w3 * nu13 * nu31) / delta;
    c(2, 2) = e3 * w3 * (1.0 - w1 * w2 * nu12 * nu21) / delta;
    c(0, 1) = c(1, 0) = e1 * w1 * w2 * (nu21 + nu31 * nu23 * w3) / delta;
    c(0, 2) = c(2, 0) = e1 * w1 * w3 * (nu31 + nu21 * nu32 * w2) / delta;
    c(1, 2) = c(2, 1) = e2 * w2 * w3 * (nu32 + nu12 * nu31 * w1) / delta;
    c(3, 3) = 2.0 * p[3] * (1.0 - d23);
    c(4, 4) = 2.0 * p[4] * (1.0 - d13);
    c(5, 5) = 2.0 * p[5] * (1.0 - d12);
    return c;
}

// The largest-mode branch starts from NaN so that the first finite product wins; a row whose
// products are all NaN stays NaN. The summing branch lets NaN through, and its sums are not
// limited, since row 2 has six non-zero weights.
Factors property_damages(const Factors& d_modes, bool accumulation) noexcept {
    Factors w{};
    for (int k = 0; k < 9; ++k) {
        if (accumulation) {
            double sum = 0.0;
            for (int j = 0; j < 9; ++j) sum += coupling[k][j] * d_modes[j];
            w[k] = sum;
        } else {
            double best = std::nan("");
            for (int j = 0; j < 9; ++j) {
                const double p = coupling[k][j] * d_modes[j];
                if (std::isnan(p)) continue;
                if (std::isnan(best) || p > best) best = p;
            }
            w[k] = best;
        }
    }
    return w;
}

Mat6 stiffness_from_modes(const Factors& w, const Factors& moduli, const Vec3& vnu, const Vec3& effort) noexcept {
    // The tension or compression member of each direction, as the moduli and
    // damages come in (tension, compression) pairs followed by three shear values.
    double criterion[6] = {effort[0], effort[1], effort[2], 0.0, 0.0, 0.0};
    double e[6], dn[6];
    getcomponentstensioncompression_(moduli.data(), e, criterion);
    // Slots 6 to 8 go in as 7, 8, 6. After selection, dn[0..2] are the normal damages and dn[3..5]
    // go to matzenmiller as d23, d13 and d12.
    const double damages[9] = {w[0], w[1], w[2], w[3], w[4], w[5], w[7], w[8], w[6]};
    getcomponentstensioncompression_(damages, dn, criterion);
    const Matzenmiller p{{e[0], e[1], e[2], e[3], e[4], e[5], vnu[0], vnu[1], vnu[2]}};
    return matzenmiller(p, Vec3{{dn[0], dn[1], dn[2]}}, dn[3], dn[4], dn[5]);
}

// Takes the length across cl[1] first, and cl[2]/|sin phi| when that exceeds the diagonal of cl[1]
// and cl[2]. For cl = (1, 1, 1): phi = 0 gives 1; phi = 60° gives 2, which exceeds √2, so the
// result is 1/sin 60° ≈ 1.155.
double length_across_plane(double phi, const Vec3& cl) noexcept {
    double lm = cl[1] / std::abs(std::cos(phi));
    if (lm > std::sqrt(cl[1] * cl[1] + cl[2] * cl[2])) lm = cl[2] / std::abs(std::sin(phi));
    return lm;
}

double bogenfeld(Vec sdv, const Vec6& svoigt, const Vec6& evoigt, const Vec3& cl, CVec props) noexcept {
    const double phi = props[0];
    const Vec6 s = to_notation(svoigt, Notation::voigt, Notation::nye);
    const Vec6 e = to_notation(evoigt, Notation::voigt, Notation::nye);
    Vec3 t{}, te{};
    lamina::traction_on_rotated_face(t, phi, fibre_axis, nye_components(s), 2);
    lamina::traction_on_rotated_face(te, phi, fibre_axis, nye_components(e), 2);
    // Only an opening normal strain counts toward eps. The first traction component is clamped at
    // 0, so pressure on the plane adds nothing.
    const double en = std::max(te[0], 0.0);
    const double eps = std::sqrt(en * en + te[1] * te[1] + te[2] * te[2]);

    // The state is set up only while every slot of sdv, not just the first four, is still -1. Slot
    // 0 holds the initiation strain, slot 1 the traction magnitude, slot 2 the mixed-mode energy
    // and slot 3 the failure strain.
    const bool initiated = std::any_of(sdv.begin(), sdv.end(), [](double v) { return v != -1.0; });
    if (!initiated) {
        const bool unset = sdv[3] == -1.0;
        const double eps0 = eps;
        sdv[0] = eps0;
        sdv[1] = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        sdv[2] = fracture::mixed_mode_err4(t, props.data + 1);
        const double lm = length_across_plane(phi, cl);
        double eps_f = unset ? 0.0 : sdv[3];
        eps_f = evocollection::bilinear_failure_strain(eps0, sdv[1], sdv[2], lm, eps_f);
        // At initiation eps0 equals eps, so the returned damage is 0 (NaN when eps is 0).
        const double d = eps_f / (eps_f - eps0) * (1.0 - eps0 / eps);
        if (unset) sdv[3] = eps_f;
        return d;
    }
    if (sdv[3] == -1.0) sdv[3] = 0.0;
    const double eps_f = sdv[3];
    // Bilinear softening that is not clamped. For example, eps0 = 0.01, eps_f = 0.05 and eps =
    // 0.03 give (1 - 1/3)·0.05/0.04 ≈ 0.833, and eps = eps_f gives exactly 1.
    return (1.0 - sdv[0] / eps) * eps_f / (eps_f - sdv[0]);
}

void falzon(const Vec6& stressela, const Vec6& strain, double phirad, Vec6& dsix, FalzonState& st,
            const SVec<4>& gc, const Vec3& cl) noexcept {
    const Vec6 srot = lamina::rotated_stresses(phirad, fibre_axis, nye_components(stressela));
    const Vec6 erot = lamina::rotated_stresses(phirad, fibre_axis, nye_components(strain));
    const Vec3 t{{srot[1], srot[3], srot[5]}};
    const double en = std::max(erot[1], 0.0);
    const double eps = std::sqrt(en * en + erot[3] * erot[3] + erot[5] * erot[5]);
    if (st.w_matrixmode == 0.0) {
        st.epsi = eps;
        st.sigi = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        st.gmix = fracture::mixed_mode_err4(t, gc.data());
        const double lm = length_across_plane(phirad, cl);
        // Keeps the ultimate strain at least 10 % above the current strain, so epsu - epsi stays
        // positive. For example, gmix 0.5, sigi 50 and lm 1 give 0.02, and eps 0.01 keeps 0.02.
        st.epsu = std::max(2.0 * st.gmix / (std::abs(st.sigi) * lm), 1.1 * eps);
    }
    const double w = st.epsu / (st.epsu - st.epsi) * (1.0 - st.epsi / eps);
    const double kept = std::max(st.w_matrixmode, 0.0);
    // The matrix damage never decreases, a NaN keeps the previous value, a negative previous value
    // counts as 0, and the result is capped at 1.
    st.w_matrixmode = std::min(1.0, std::isnan(w) ? kept : std::max(w, kept));
    const double wm = st.w_matrixmode;
    Vec6 deg = srot;
    // Only a tensile normal stress on the plane is reduced; a compressive one is kept whole. Both
    // plane shears scale by 1 - wm.
    deg[1] = srot[1] - std::max(srot[1], 0.0) * wm;
    deg[3] = srot[3] * (1.0 - wm);
    deg[5] = srot[5] * (1.0 - wm);
    const Vec6 sdeg = lamina::rotated_stresses(-phirad, fibre_axis, nye_components(deg));
    // Each ratio is degraded over elastic stress in the original frame, so a zero elastic stress
    // gives a non-finite ratio. dsix[0] is left as passed in. dsix[5] combines the two like a
    // union: 0.5 and 0.5 give 0.75.
    dsix[1] = sdeg[1] / stressela[1];
    dsix[2] = sdeg[2] / stressela[2];
    dsix[3] = dsix[1];
    dsix[4] = dsix[2];
    dsix[5] = dsix[1] + dsix[2] - dsix[1] * dsix[2];
}

// baseid 1 to 3 selects tensor index 0 to 2 in the turned frame.
Mat6 tensor_degradation(const Mat6& csix, double angle_r, double d, int baseid, int nn) noexcept {
    if (baseid < 1 || baseid > 3) return csix;  // no index equals it: nothing is degraded
    Tensor4 c4;
    lamina::tensor_from_voigt_stiffness(csix, c4);
    // The rotation needs the tensor with its minor symmetries: the packed
    // form holds one component of each symmetric pair only.
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    c4(i, j, k, l) = c4(std::min(i, j), std::max(i, j), std::min(k, l), std::max(k, l));
    // Turns into the fracture-plane frame before the index test, so the count refers to the
    // plane's axes.
    Tensor4 r4 = math::tensor_rotation_4th(c4, angle_r, fibre_axis);
    const int b = baseid - 1;
    for (int l = 0; l < 3; ++l)
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    const int count = (i == b) + (j == b) + (k == b) + (l == b);
                    if (count == 0) continue;
                    if (nn == -1 && i == j && k == l) continue;
                    // For d ≤ 1 every touched component is scaled by 1 - d whatever its count. For
                    // example, d = 0.3 and count 2 give sqrt(0.49) = 0.7.
                    r4(i, j, k, l) *= std::pow(std::pow(1.0 - d, count), 1.0 / count);
                }
    // Turning back by -angle_r returns the degraded stiffness in the frame of csix.
    return lamina::voigt_stiffness_from_tensor(math::tensor_rotation_4th(r4, -angle_r, fibre_axis));
}

}  // namespace zk::degradation

using namespace zk;
using lamina::load;
using lamina::store;

extern "C" {

void matzenmillerdegradation_(zk::Fixed<const double, 9> propvec, zk::Fixed<double, 6, 6> c_deg,
                              zk::Fixed<const double, 3> dnorm, const double* d23, const double* d13,
                              const double* d12) noexcept {
    // The three shear damages come in by pointer and are read once.
    guarded_entry([&] {
        store(c_deg, degradation::matzenmiller(load<degradation::Matzenmiller>(propvec), load<Vec3>(dnorm), *d23,
                                               *d13, *d12));
    });
}

void degradationfrommodes_(zk::Fixed<const double, 9> d_modes, zk::Fixed<double, 9> w_stat, const lgl* accumulation,
                           zk::Fixed<double, 6, 6> c_deg, zk::Fixed<const double, 9> moduli,
                           zk::Fixed<const double, 3> vnu, zk::Fixed<const double, 3> effort) noexcept {
    guarded_entry([&] {
        // c_deg is zeroed first, so the early return below leaves a zero stiffness.
        std::fill_n(c_deg.data(), 36, 0.0);
        const degradation::Factors w = degradation::property_damages(load<degradation::Factors>(d_modes),
                                                                     *accumulation != 0);
        // w_stat is written before the null test, so the property damages come back even without
        // moduli.
        store(w_stat, w);
        if (!moduli || !vnu || !effort) return;
        store(c_deg, degradation::stiffness_from_modes(w, load<degradation::Factors>(moduli), load<Vec3>(vnu),
                                                       load<Vec3>(effort)));
    });
}

void bogenfelddegradation_(double* d, double* sdv, zk::Fixed<const double, 6> svoigt, zk::Fixed<const double, 6> evoigt,
                           zk::Fixed<const double, 3> charelemlength, const double* props, const int* mode,
                           const int* nsdv, const int* nprops) noexcept {
    guarded_entry([&] {
        // Mode 0 returns before any check and does not touch sdv.
        if (*mode == 0) {
            *d = 0.0;
            return;
        }
        // An unknown mode leaves *d as the caller passed it.
        if (*mode != 3) {
            errorhandling::report_error(-2, "Unknown mode in BogenfeldDegradation");
            return;
        }
        *d = 0.0;
        if (*nsdv < 4) {
            errorhandling::report_error_value(-3, "Too few state variables in BogenfeldDegradation:", *nsdv);
            return;
        }
        // props[0] is the plane angle and props[1..4] the four values read by mixed_mode_err4.
        if (*nprops < 5) {
            errorhandling::report_error_value(-3, "Too few properties in BogenfeldDegradation:", *nprops);
            return;
        }
        *d = degradation::bogenfeld(Vec(sdv, *nsdv), load<Vec6>(svoigt), load<Vec6>(evoigt), load<Vec3>(charelemlength),
                                    CVec(props, *nprops));
    });
}

void falzondegradationparameters_(zk::Fixed<const double, 6> stressela, zk::Fixed<const double, 6> strain,
                                  const double* phirad, zk::Fixed<double, 6> dsix, double* epsi, double* epsu,
                                  double* sigi, double* gmix, double* w_matrixmode, zk::Fixed<const double, 4> gc,
                                  zk::Fixed<const double, 3> charelemlength) noexcept {
    guarded_entry([&] {
        // The five scalars are in/out: they are copied into the state, updated, and all written
        // back below.
        degradation::FalzonState st{*epsi, *epsu, *sigi, *gmix, *w_matrixmode};
        // dsix is loaded first so that its slot 0, which falzon does not write, returns unchanged.
        Vec6 ds = load<Vec6>(dsix);
        degradation::falzon(load<Vec6>(stressela), load<Vec6>(strain), *phirad, ds, st, load<SVec<4>>(gc),
                            load<Vec3>(charelemlength));
        store(dsix, ds);
        *epsi = st.epsi;
        *epsu = st.epsu;
        *sigi = st.sigi;
        *gmix = st.gmix;
        *w_matrixmode = st.w_matrixmode;
    });
}

}  // extern "C"
