// Eshelby and strain concentration tensors, the dual-equation average and
// the conversions between compliances and engineering constants.
#include <cmath>
#include <numbers>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/laminates/micromechanic.hpp"
#include "numerics/math.hpp"
#include "zelkor_entries/micromechanic.hpp"

namespace zk::micromechanic {

// ---- 6 x 6 algebra -----------------------------------------------------------

Mat6 operator*(const Mat6& a, const Mat6& b) noexcept {
    // Builds each column j of c by adding column k of a scaled by b(k, j), and skips the whole
    // inner loop when b(k, j) is zero; the sparse compliance and Eshelby matrices of this file
    // make that skip frequent.
    Mat6 c{};
    for (int j = 0; j < 6; ++j)
        for (int k = 0; k < 6; ++k) {
            const double bkj = b(k, j);
            if (bkj == 0.0) continue;
            for (int i = 0; i < 6; ++i) c(i, j) += a(i, k) * bkj;
        }
    return c;
}

Mat6 operator+(const Mat6& a, const Mat6& b) noexcept {
    Mat6 c;
    // Works entry by entry over the flat storage, so the operands only need the same layout, not a
    // particular row or column order.
    for (std::size_t k = 0; k < c.size(); ++k) c[k] = a[k] + b[k];
    return c;
}

Mat6 operator-(const Mat6& a, const Mat6& b) noexcept {
    Mat6 c;
    for (std::size_t k = 0; k < c.size(); ++k) c[k] = a[k] - b[k];
    return c;
}

Mat6 operator*(double s, const Mat6& a) noexcept {
    Mat6 c;
    for (std::size_t k = 0; k < c.size(); ++k) c[k] = s * a[k];
    return c;
}

Mat6 inverse(const Mat6& a) {
    Mat6 ainv{};
    // Both matrices are handed over as 6 x 6 views of their data; the result starts zeroed and
    // holds whatever matrix_inverse writes into it.
    zk::math::matrix_inverse({a.data(), 6, 6}, {ainv.data(), 6, 6});
    return ainv;
}

// ---- compliances and engineering constants ------------------------------------

Mat6 voigt_compliance(const Vec5& p) noexcept {
    // p is read as E1, E2, G12, G23, nu12, and nu23 follows from transverse isotropy, G23 = E2 /
    // (2 (1 + nu23)): E2 = 10 and G23 = 4 give nu23 = 10 / 8 - 1 = 0.25.
    const double e1 = p[0], e2 = p[1], g12 = p[2], g23 = p[3], nu12 = p[4];
    const double nu23 = e2 / (2.0 * g23) - 1.0;
    Mat6 s{};
    s(0, 0) = 1.0 / e1;
    s(1, 1) = s(2, 2) = 1.0 / e2;
    s(0, 1) = s(1, 0) = s(0, 2) = s(2, 0) = -nu12 / e1;
    s(1, 2) = s(2, 1) = -nu23 / e2;
    // The shear diagonal holds G23 in entry 3 and G12 in entries 4 and 5, so these are engineering
    // shear compliances.
    s(3, 3) = 1.0 / g23;
    s(4, 4) = s(5, 5) = 1.0 / g12;
    return s;
}

Mat6 isotropic_compliance(double e, double nu) noexcept {
    Mat6 s{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s(i, j) = i == j ? 1.0 / e : -nu / e;
    // The shear diagonal 2 (1 + nu) / e is 1 / G for engineering shears, for example e = 200 and
    // nu = 0.25 give 0.0125 = 1 / 80.
    for (int i = 3; i < 6; ++i) s(i, i) = 2.0 * (1.0 + nu) / e;
    return s;
}

Eng9 eng_consts_from_compliance(const Mat6& s) noexcept {
    // Returns E1, E2, E3, the three shear moduli, then nu23, nu13, nu12; -e2 s(1, 2) recovers the
    // nu23 that voigt_compliance stores as -nu23 / e2, so the two functions round-trip; every
    // diagonal entry must be non-zero.
    const double e1 = 1.0 / s(0, 0), e2 = 1.0 / s(1, 1);
    return {e1, e2, 1.0 / s(2, 2), 1.0 / s(3, 3), 1.0 / s(4, 4), 1.0 / s(5, 5),
            -e2 * s(1, 2), -e1 * s(0, 2), -e1 * s(0, 1)};
}

Mat6 average_from_dual_equation(const Mat6& bainc, const Mat6& scinc, const Mat6& scm, double vinc) noexcept {
    // Mean compliance S_m + c (S_inc - S_m) B with c taken from clamp_fraction; c = 0 returns scm
    // unchanged.
    return scm + clamp_fraction(vinc) * ((scinc - scm) * bainc);
}

// ---- Eshelby tensor ------------------------------------------------------------

namespace {

Mat6 sphere_tensor(double nu) noexcept {
    Mat6 s{};
    // nu = 0.25 gives d = 11.25, a normal diagonal of 5.75 / 11.25 = 0.511, off-diagonals of 0.25
    // / 11.25 = 0.022 and shear entries of 5.5 / 11.25 = 0.489.
    const double d = 15.0 * (1.0 - nu);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s(i, j) = i == j ? (7.0 - 5.0 * nu) / d : (5.0 * nu - 1.0) / d;
    for (int i = 3; i < 6; ++i) s(i, i) = 2.0 * (4.0 - 5.0 * nu) / d;
    return s;
}

// Elliptic cylinder along 1, a = a2 / a3.
Mat6 cylinder_tensor(double a, double nu) noexcept {
    // Row 0 stays zero and only s(1, 0) and s(2, 0) couple to the axis; a = 1 gives s(1, 1) = s(2,
    // 2) = f (3/4 + b/2) and s(4, 4) = s(5, 5) = 1/2.
    Mat6 s{};
    const double f = 1.0 / (2.0 * (1.0 - nu)), b = 1.0 - 2.0 * nu;
    const double p = 1.0 + a, p2 = p * p;
    s(1, 1) = f * ((1.0 + 2.0 * a) / p2 + b / p);
    s(2, 2) = f * ((a * a + 2.0 * a) / p2 + b * a / p);
    s(1, 2) = f * (1.0 / p2 - b / p);
    s(2, 1) = f * (a * a / p2 - b * a / p);
    s(1, 0) = 2.0 * nu * f / p;
    s(2, 0) = 2.0 * nu * f * a / p;
    s(3, 3) = 2.0 * f * ((1.0 + a * a) / (2.0 * p2) + b / 2.0);
    s(4, 4) = a / p;
    s(5, 5) = 1.0 / p;
    return s;
}

// Prolate spheroid along 1 with aspect ratio a > 1.
Mat6 prolate_tensor(double a, double nu) noexcept {
    Mat6 s{};
    // a <= 1 makes b zero or negative, so the division by b sb or the square root breaks down; the
    // caller must pass a ratio above 1.
    const double a2 = a * a, b = a2 - 1.0, sb = std::sqrt(b);
    const double g = a / (b * sb) * (a * sb - std::log(a + sb));
    const double f = 1.0 / (2.0 * (1.0 - nu)), h = 1.0 / (4.0 * (1.0 - nu)), c = 1.0 - 2.0 * nu;
    s(0, 0) = f * (c + (3.0 * a2 - 1.0) / b - (c + 3.0 * a2 / b) * g);
    s(1, 1) = s(2, 2) = 3.0 * a2 / (8.0 * (1.0 - nu) * b) + h * (c - 9.0 / (4.0 * b)) * g;
    s(1, 2) = s(2, 1) = h * (a2 / (2.0 * b) - (c + 3.0 / (4.0 * b)) * g);
    s(1, 0) = s(2, 0) = -f * a2 / b + h * (3.0 * a2 / b - c) * g;
    s(0, 1) = s(0, 2) = -f * (c + 1.0 / b) + f * (c + 3.0 / (2.0 * b)) * g;
    s(3, 3) = 2.0 * h * (a2 / (2.0 * b) + (c - 3.0 / (4.0 * b)) * g);
    s(4, 4) = s(5, 5) = 2.0 * h * (c - (a2 + 1.0) / b - 0.5 * (c - 3.0 * (a2 + 1.0) / b) * g);
    return s;
}

// Penny-shaped spheroid thin along 3, r = thickness / diameter (small-ratio form).
Mat6 penny_tensor(double r, double nu) noexcept {
    Mat6 s{};
    // Every entry is linear in pi r; at r = 0 the limits are s(2, 2) = s(3, 3) = s(4, 4) = 1 and
    // s(2, 0) = nu / (1 - nu), and s(2, 0) divides by 8 nu, so nu must be non-zero.
    const double pr = std::numbers::pi * r, d = 1.0 - nu;
    s(0, 0) = s(1, 1) = (13.0 - 8.0 * nu) * pr / (32.0 * d);
    s(0, 1) = s(1, 0) = (8.0 * nu - 1.0) * pr / (32.0 * d);
    s(0, 2) = s(1, 2) = (2.0 * nu - 1.0) * pr / (8.0 * d);
    s(2, 0) = s(2, 1) = nu / d * (1.0 - (4.0 * nu + 1.0) * pr / (8.0 * nu));
    s(2, 2) = 1.0 - (1.0 - 2.0 * nu) * pr / (4.0 * d);
    s(3, 3) = s(4, 4) = 1.0 + (nu - 2.0) * pr / (4.0 * d);
    s(5, 5) = (7.0 - 8.0 * nu) * pr / (16.0 * d);
    return s;
}

// Circular cylinder along 1 in a transversely isotropic host.
Mat6 host_cylinder_tensor(double r, const Mat6& cm) noexcept {
    Mat6 s{};
    // Only C12, C22 and C23 of the host are read and C22 must be non-zero; r enters the two shear
    // entries exactly as the ratio of cylinder_tensor does.
    const double c12 = cm(0, 1), c22 = cm(1, 1), c23 = cm(1, 2);
    s(1, 0) = s(2, 0) = c12 / (2.0 * c22);
    s(1, 1) = s(2, 2) = (5.0 * c22 + c23) / (8.0 * c22);
    s(1, 2) = s(2, 1) = (3.0 * c23 - c22) / (8.0 * c22);
    s(3, 3) = (3.0 * c22 - c23) / (4.0 * c22);
    s(4, 4) = r / (1.0 + r);
    s(5, 5) = 1.0 / (1.0 + r);
    return s;
}

bool all_zero(const Mat6& m) noexcept {
    // Compares exactly against 0.0, so a host with any tiny non-zero entry passes.
    return std::all_of(m.begin(), m.end(), [](double x) { return x == 0.0; });
}

}  // namespace

Mat6 eshelby_tensor(int incltype, double ratio, double nu_m, const Mat6* c_m) {
    // ratio is ignored for the sphere, nu_m for the host cylinder, and c_m is read only for the
    // host cylinder; every error case reports -3 and returns the zero matrix.
    switch (incltype) {
    case inclusion::sphere: return sphere_tensor(nu_m);
    case inclusion::elliptic_cylinder: return cylinder_tensor(ratio, nu_m);
    case inclusion::prolate_spheroid: return prolate_tensor(ratio, nu_m);
    case inclusion::penny: return penny_tensor(ratio, nu_m);
    case inclusion::cylinder_in_host:
        if (c_m == nullptr || all_zero(*c_m)) {
            zk::errorhandling::report_error(-3, "Illegal host stiffness matrix in GetEshelbyTensor.");
            return Mat6{};
        }
        return host_cylinder_tensor(ratio, *c_m);
    default:
        zk::errorhandling::report_error(-3, "Unknown kind of Eshelby tensor request.");
        return Mat6{};
    }
}

// ---- strain concentration tensor ----------------------------------------------

namespace {

// Mori-Tanaka combination X ((1 - c) I + c X)^-1.
Mat6 mori_tanaka_of(const Mat6& x, double c) {
    // c = 0 returns x itself (the dilute result) and c = 1 returns the identity.
    return x * inverse((1.0 - c) * identity6 + c * x);
}

}  // namespace

Mat6 strain_concentration_tensor(const Mat6& et, const Mat6& cinc, const Mat6& cm, double vinc, int atype) {
    // The range check relies on dilute and lielens bounding consecutive enum values; a value in
    // range without its own branch takes the Mori-Tanaka path at the end.
    if (atype < concentration::dilute || atype > concentration::lielens) {
        zk::errorhandling::report_error(-2, "Unknown AType. Please check your input");
        return Mat6{};
    }
    const double c = clamp_fraction(vinc);
    if (atype == concentration::hashin_shtrikman_inclusion)
        return mori_tanaka_of(identity6 + et * (inverse(cinc) * (cm - cinc)), c);
    // P = E C_m^-1 (C_inc - C_m), so the dilute tensor is (I + P)^-1.
    const Mat6 p = et * (inverse(cm) * (cinc - cm));
    switch (atype) {
    // At c = 0 this equals the dilute tensor; the matrix share 1 - c scales P.
    case concentration::chow: return inverse(identity6 + (1.0 - c) * p);
    case concentration::lielens: {
        const Mat6 u = identity6 + et * (inverse(cinc) * (cm - cinc));
        // t weights the inclusion-based against the matrix-based form: c = 0 gives 0, c = 0.4
        // gives 0.28, c = 1 gives 1.
        const double t = (c + c * c) / 2.0;
        // (1 - t) T^-1 + t U^-1 with T^-1 = I + P
        const Mat6 w = inverse((1.0 - t) * (identity6 + p) + t * inverse(u));
        return mori_tanaka_of(w, c);
    }
    default: break;
    }
    const Mat6 t = inverse(identity6 + p);
    if (atype == concentration::dilute) return t;
    return mori_tanaka_of(t, c);  // Hashin-Shtrikman with the matrix as reference, Mori-Tanaka
}

}  // namespace zk::micromechanic

// ---- library entries ----------------------------------------------------------

using namespace zk;
using namespace zk::micromechanic;

void geteshelbytensor_(zk::Fixed<double, 6, 6> et, const int* incltype, const double* inclratio, const double* nu_m,
                       zk::Fixed<const double, 6, 6> c_m) noexcept {
    guarded_entry([&] {
        // A null c_m becomes a zero host, which eshelby_tensor rejects only for the host cylinder;
        // the pointer passed on is never null.
        const Mat6 host = c_m ? load<Mat6>(c_m) : Mat6{};
        store(et, eshelby_tensor(*incltype, *inclratio, *nu_m, &host));
    });
}

void getstrainconcentrationtensor_(zk::Fixed<double, 6, 6> a, zk::Fixed<const double, 6, 6> et,
                                   zk::Fixed<const double, 6, 6> cinc, zk::Fixed<const double, 6, 6> cm,
                                   const double* vinc, const int* atype) noexcept {
    guarded_entry([&] {
        // A null atype selects the dilute tensor; vinc is dereferenced unchecked.
        store(a, strain_concentration_tensor(load<Mat6>(et), load<Mat6>(cinc), load<Mat6>(cm), *vinc,
                                             atype ? *atype : concentration::dilute));
    });
}

