// Ply stiffness and compliance, static condensation, lamination invariants,
// stress update and specific strain energy.
#include <algorithm>
#include <span>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "numerics/math.hpp"
#include "zelkor_entries/lamina.hpp"

namespace zk::lamina {

namespace {

struct Reciprocal {
    // The minor Poisson ratios, derived from the major ones.
    double nu21, nu31, nu32;
};

Reciprocal reciprocal_ratios(const Props9& p) noexcept {
    // p is ordered E1, E2, E3, nu12, nu13, nu23, G12, G13, G23.
    const double inv_e1e2 = 1.0 / (p[0] * p[1]);  // one division for 1 / E1 and 1 / E2
    const double inv_e1 = p[1] * inv_e1e2, inv_e2 = p[0] * inv_e1e2;
    // nu21 = nu12 E2 / E1; for example, E1 = 140, E2 = 10 and nu12 = 0.3 give nu21 of about
    // 0.0214.
    return {p[3] * p[1] * inv_e1, p[4] * p[2] * inv_e1, p[5] * p[2] * inv_e2};
}

void clear(Mat m) noexcept {
    // A non-contiguous view is cleared column by column, so the storage between columns is not
    // touched.
    if (m.contiguous()) {
        std::fill_n(m.data, m.size(), 0.0);
        return;
    }
    for (std::ptrdiff_t j = 0; j < m.cols; ++j) std::fill_n(m.col(j).data, m.rows, 0.0);
}

bool supported(int ntens) noexcept { return ntens == 3 || ntens == 4 || ntens == 6; }

// Size 3 is always plane stress; larger sizes become plane stress only when psflag is 0.
bool plane_stress(int ntens, int psflag) noexcept { return ntens == 3 || psflag == 0; }

// The direct block of the 3-D stiffness and the shear terms of the ntens
// components (4: G12; 6: G12, G13, G23).  With D = delta / (E1 E2 E3),
// 1 / (E2 E3 D) = E1 / delta and so on: one division.
void stiffness_3d(Mat c, const Props9& p, const Reciprocal& r, int ntens) noexcept {
    const double e1 = p[0], e2 = p[1], e3 = p[2], nu12 = p[3], nu13 = p[4], nu23 = p[5];
    const double k = 1.0 / (1.0 - nu12 * r.nu21 - nu23 * r.nu32 - nu13 * r.nu31 - 2.0 * nu12 * nu23 * r.nu31);
    const double k1 = e1 * k, k2 = e2 * k;
    c(0, 0) = (1.0 - nu23 * r.nu32) * k1;
    c(1, 1) = (1.0 - nu13 * r.nu31) * k2;
    c(2, 2) = (1.0 - nu12 * r.nu21) * e3 * k;
    c(0, 1) = c(1, 0) = (r.nu21 + nu23 * r.nu31) * k1;
    c(0, 2) = c(2, 0) = (r.nu31 + r.nu21 * r.nu32) * k1;
    c(1, 2) = c(2, 1) = (r.nu32 + nu12 * r.nu31) * k2;
    // Nye slot 3 is the 12 shear.
    c(3, 3) = p[6];
    if (ntens == 6) {
        c(4, 4) = p[7];
        c(5, 5) = p[8];
    }
}

bool all_zero(CMat m) noexcept {
    for (std::ptrdiff_t j = 0; j < m.cols; ++j)
        for (std::ptrdiff_t i = 0; i < m.rows; ++i)
            if (m(i, j) != 0.0) return false;
    return true;
}

// The engineering strain of slot j: tensor shear strains count twice.
double engineering(double e, std::ptrdiff_t j, std::ptrdiff_t ndi, bool tensor) noexcept {
    return tensor && j >= ndi ? 2.0 * e : e;
}

std::ptrdiff_t clamp_ndi(int ndi, std::ptrdiff_t ntens) noexcept { return std::clamp<std::ptrdiff_t>(ndi, 0, ntens); }

}  // namespace

bool nye_stiffness(Mat c, const Props9& p, int ntens, int psflag) noexcept {
    if (!supported(ntens)) {
        clear(c);
        errorhandling::report_error(-2, "Unsupported dimension in GetNyeStiffnessMatrix");
        return false;
    }
    // A view whose extents differ from ntens is cleared first; put_ortho_stiffness then writes the
    // ntens block.
    if (c.rows != ntens || c.cols != ntens) clear(c);
    const bool ps = plane_stress(ntens, psflag);
    put_ortho_stiffness(c, ortho_stiffness(p, ps), ntens, ps);
    return true;
}

bool nye_compliance(Mat s, const Props9& p, int ntens, int psflag) noexcept {
    // Clearing first leaves every entry not set below at zero.
    clear(s);
    if (!supported(ntens)) {
        errorhandling::report_error(-2, "Unsupported dimension in GetNyeComplianceMatrix");
        return false;
    }
    s(0, 0) = 1.0 / p[0];
    s(1, 1) = 1.0 / p[1];
    // S12 = -nu12 / E1.
    s(0, 1) = s(1, 0) = -p[3] * s(0, 0);
    if (plane_stress(ntens, psflag)) {
        // The in-plane shear sits in slot 2 for size 3 and slot 3 for the larger plane-stress
        // sizes; s(2, 2) stays zero.
        const int a = ntens == 3 ? 2 : 3;
        s(a, a) = 1.0 / p[6];
        return true;
    }
    s(2, 2) = 1.0 / p[2];
    s(0, 2) = s(2, 0) = -p[4] * s(0, 0);
    s(1, 2) = s(2, 1) = -p[5] * s(1, 1);
    s(3, 3) = 1.0 / p[6];
    if (ntens == 6) {
        s(4, 4) = 1.0 / p[7];
        s(5, 5) = 1.0 / p[8];
    }
    return true;
}

bool generalized_on_axis(Mat sc, CVec props, int ntens, int scflag, int psflag, bool unsymm) {
    clear(sc);
    const std::ptrdiff_t nprops = props.size();
    // sc must hold at least ntens x ntens; otherwise it stays zero and the error below is
    // reported.
    if (supported(ntens) && sc.rows >= ntens && sc.cols >= ntens) {
        const bool ps = plane_stress(ntens, psflag);
        const int a = std::min(ntens, 4) - 1;  // slot of the in-plane shear term
        // With 2, 5 or 9 values, get_nye_properties fills the nine constants; with 12, the last
        // three are given nu21, nu31 and nu32 instead of derived ones.
        if (nprops == 2 || nprops == 5 || nprops == 9 || nprops == 12) {
            Props9 p{};
            get_nye_properties(p, props.sub(0, nprops == 12 ? 9 : nprops));
            const Reciprocal r = nprops == 12 ? Reciprocal{props[9], props[10], props[11]} : reciprocal_ratios(p);
            if (ps) {
                // Reduced plane-stress stiffness with f = 1 - nu12 nu21; for example, E1 = 140, E2
                // = 10 and nu12 = 0.3 give f = 0.99357, Q11 = 140.9, Q22 = 10.06 and Q12 = 3.019.
                const double f = 1.0 - p[3] * r.nu21;
                sc(0, 0) = p[0] / f;
                sc(0, 1) = p[3] * p[1] / f;
                sc(1, 0) = p[0] * r.nu21 / f;
                sc(1, 1) = p[1] / f;
                sc(a, a) = p[6];
            } else {
                stiffness_3d(sc, p, r, ntens);
            }
        } else if (nprops == 21 || nprops == 36) {
            Mat6 m{};
            if (nprops == 21) {
                // The 21 values fill the upper triangle column by column, (0,0), (0,1), (1,1),
                // (0,2) and so on, and each value is mirrored below.
                for (int j = 0, k = 0; j < 6; ++j)
                    for (int i = 0; i <= j; ++i, ++k) m(i, j) = m(j, i) = props[k];
            } else {
                // 36 values are copied as a full column-major 6 x 6.
                std::copy_n(props.data, 36, m.data());
            }
            if (ps) {
                // Plane stress picks the 11, 22 and 12 rows and columns unchanged, without
                // condensation, and puts the shear at slot a.
                const int from[3] = {0, 1, 3};
                const int to[3] = {0, 1, a};
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i) sc(to[i], to[j]) = m(from[i], from[j]);
            } else {
                for (int j = 0; j < ntens; ++j)
                    for (int i = 0; i < ntens; ++i) sc(i, j) = m(i, j);
            }
        }
        // Only 12- and 36-value input can be unsymmetric; it is averaged with its transpose unless
        // unsymm is set.
        if ((nprops == 12 || nprops == 36) && !unsymm) {
            for (int j = 0; j < ntens; ++j)
                for (int i = 0; i < j; ++i) sc(i, j) = sc(j, i) = 0.5 * (sc(i, j) + sc(j, i));
        }
    }
    // Unsupported counts, a too-small sc, an unsupported ntens or all-zero properties all end here
    // with error -2.
    if (all_zero(sc)) {
        errorhandling::report_error(-2, "Unsupported number of properties or dimensions in GetGeneralizedNyeOnAxisSC.");
        return false;
    }
    // A scflag of 0 turns the stiffness into its compliance.
    if (scflag == 0) {
        // inverted in ntens x ntens storage of its own, then put into sc
        // entry by entry (sc may be larger than ntens x ntens)
        Mat6 stiffness{}, compliance{};
        const Mat work = Mat(stiffness.data(), ntens, ntens), inverse = Mat(compliance.data(), ntens, ntens);
        for (int j = 0; j < ntens; ++j)
            for (int i = 0; i < ntens; ++i) work(i, j) = sc(i, j);
        math::matrix_inverse(work, inverse);
        for (int j = 0; j < ntens; ++j)
            for (int i = 0; i < ntens; ++i) sc(i, j) = inverse(i, j);
    }
    return true;
}

Mat3 reduced_stiffness(const Mat6& c, int plflag) noexcept {
    // Converting to Voigt order makes slot 3 the 23 shear, slot 4 the 13 shear and slot 5 the 12
    // shear.
    const Mat6 v = to_notation(c, Notation::nye, Notation::voigt);
    // p is the out-of-plane normal, whose stress is set to zero; each entry is condensed as Q_ij =
    // C_ij - C_ip C_jp / C_pp, with plflag 2 for the 2-3 plane and 3 for the 1-3 plane.
    int k[3] = {0, 1, 5}, p = 2;  // the 1-2 plane
    if (plflag == 2) {
        k[0] = 1, k[1] = 2, k[2] = 3, p = 0;
    } else if (plflag == 3) {
        k[0] = 0, k[1] = 2, k[2] = 4, p = 1;
    }
    Mat3 qs;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) qs(i, j) = v(k[i], k[j]) - v(k[i], p) * v(k[j], p) / v(p, p);
    return qs;
}

SVec<5> invariants(CVec props) {
    Mat3 q{};
    // A 3 x 3 plane-stress stiffness (scflag 1) supplies Q11, Q22, Q12 and Q66.
    generalized_on_axis(q, props, 3, 1);
    const double q11 = q(0, 0), q22 = q(1, 1), q12 = q(0, 1), q66 = q(2, 2);
    return {{(3.0 * q11 + 3.0 * q22 + 2.0 * q12 + 4.0 * q66) / 8.0, (q11 - q22) / 2.0,
             (q11 + q22 - 2.0 * q12 - 4.0 * q66) / 8.0, (q11 + q22 + 6.0 * q12 - 4.0 * q66) / 8.0,
             (q11 + q22 - 2.0 * q12 + 4.0 * q66) / 8.0}};
}

void stress_vector(Vec stress, CMat ddsdde, CVec strain0, CVec dstrain, int ndi, bool secant, bool tensor) noexcept {
    const std::ptrdiff_t n = stress.size(), nd = clamp_ndi(ndi, n);
    auto strain = [&](std::ptrdiff_t j) {
        return engineering(secant ? strain0[j] + dstrain[j] : dstrain[j], j, nd, tensor);
    };
    // In this path, all six strains are copied before any stress is written, and the stride is the
    // fixed 6.
    if (n == 6 && ddsdde.ld == 6) {  // the material-point case: fixed bounds, no aliasing
        alignas(16) double e[6], s[6];
        for (int j = 0; j < 6; ++j) {
            e[j] = secant ? strain0[j] + dstrain[j] : dstrain[j];
            if (tensor && j >= nd) e[j] *= 2.0;
        }
        const double* a = ddsdde.data;
        // The incremental form adds C times the strain increment to the old stress; the secant
        // form starts from zero and uses the total strain.
        for (int i = 0; i < 6; ++i) s[i] = secant ? 0.0 : stress[i];
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i) s[i] += a[i + 6 * j] * e[j];
        for (int i = 0; i < 6; ++i) stress[i] = s[i];
        return;
    }
    // The general path mirrors the fast path: zero for secant, otherwise accumulate in place.
    if (secant) std::fill(stress.begin(), stress.end(), 0.0);
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        const double e = strain(j);
        for (std::ptrdiff_t i = 0; i < n; ++i) stress[i] += ddsdde(i, j) * e;
    }
}

double specific_strain_energy(double sse, CVec stress, CVec stress0, CVec strain0, CVec dstrain, int ndi,
                              bool secant, bool tensor) noexcept {
    const std::ptrdiff_t n = stress.size(), nd = clamp_ndi(ndi, n);
    double w = 0.0;
    for (std::ptrdiff_t j = 0; j < n; ++j) {
        if (secant)
            w += stress[j] * engineering(strain0[j] + dstrain[j], j, nd, tensor);
        else
            w += (stress[j] + stress0[j]) * engineering(dstrain[j], j, nd, tensor);
    }
    // Secant: half of stress times total strain. Incremental: trapezoid rule added to sse; for
    // example, one component going from 0 to 100 over 0.01 adds 0.5.
    return secant ? 0.5 * w : sse + 0.5 * w;
}

}  // namespace zk::lamina

namespace {

using namespace zk;

// The result of ntens components: ntens x ntens (an unsupported ntens is only
// cleared, within its own extents).
Mat square(double* p, int ntens) noexcept { return {p, ntens, ntens}; }

}  // namespace

extern "C" {

void getnyestiffnessmatrix_(double* c, zk::Fixed<const double, 9> props, const int* ntens, const int* psflag) noexcept {
    guarded_entry([&] {
        // A null psflag means 1, so only size 3 is plane stress.
        lamina::nye_stiffness(square(c, *ntens), lamina::load<Props9>(props), *ntens, psflag ? *psflag : 1);
    });
}

void getnyecompliancematrix_(double* s, zk::Fixed<const double, 9> props, const int* ntens,
                             const int* psflag) noexcept {
    guarded_entry([&] {
        lamina::nye_compliance(square(s, *ntens), lamina::load<Props9>(props), *ntens, psflag ? *psflag : 1);
    });
}

void getgeneralizednyeonaxissc_(double* sc, const double* props, const int* ntens, const int* nprops,
                                const int* scflag, const int* psflag, const lgl* /*ldflag*/,
                                const lgl* unsymm) noexcept {
    guarded_entry([&] {
        // ldflag is not used; a null unsymm counts as false.
        lamina::generalized_on_axis(square(sc, *ntens), CVec(props, *nprops), *ntens, *scflag, psflag ? *psflag : 1,
                                    unsymm && *unsymm);
    });
}

void getstressvector_(double* stress, const double* ddsdde, const double* strain0, const double* dstrain,
                      const int* ndi, const int* ntens, const lgl* issekant, const lgl* istensor) noexcept {
    guarded_entry([&] {
        const int n = *ntens;
        // ddsdde is read as n x n with leading dimension n, so n = 6 takes the fast path.
        lamina::stress_vector(Vec(stress, n), CMat(ddsdde, n, n), CVec(strain0, n), CVec(dstrain, n), *ndi,
                              *issekant, *istensor);
    });
}

void getspecificstrainenergy_(double* sse, const double* stress, const double* stress0, const double* strain0,
                              const double* dstrain, const int* ndi, const int* ntens, const lgl* issekant,
                              const lgl* istensor) noexcept {
    guarded_entry([&] {
        const int n = *ntens;
        *sse = lamina::specific_strain_energy(*sse, CVec(stress, n), CVec(stress0, n), CVec(strain0, n),
                                              CVec(dstrain, n), *ndi, *issekant, *istensor);
    });
}

}  // extern "C"
