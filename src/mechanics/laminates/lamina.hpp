// Module lamina: six-component notations, stress and strain measures, ply
// elastic constants, stiffness, stress update and energy, ply transformations.
//
// C++ callers use namespace zk::lamina: fixed-size vectors and matrices in
// and out (core/views.hpp), no heap work per call, so the routines can run at
// every material point.  Vectors whose layout follows their length take a
// view: 3 components are (11, 22, 12) of plane stress, 4 are (11, 22, 33, 12),
// any other length is six components (slots a shorter view lacks read as 0).
// Shear components are taken as they come: no conversion applies a factor.
//
// The extern "C" entries, declared from the signature file, are the library
// routines as the Python face and the solver routines reach them.
#pragma once

#include <algorithm>

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "numerics/small_buffer.hpp"

namespace zk::lamina {

// Fixed-size arguments of the entries are copied with zk::load / zk::store.
using zk::load;
using zk::store;

// ---- six-component notations ------------------------------------------------

// The six components of a 3 x 3 tensor in the given notation, read from the
// diagonal and the upper triangle of q (the lower triangle is ignored).
Vec6 six_components(CMat q, Notation n) noexcept;
// The symmetric 3 x 3 tensor of a six-component Voigt vector.
Mat3 cauchy_notation(const Vec6& qv) noexcept;
// fn = q with slots 4 and 6 exchanged (sdim 1: one vector; sdim 6: rows and
// columns of a 6 x 6 matrix).  q and fn are 6 x sdim.  Any other sdim
// records -2 "Unsupported extents of Q in FlipVoigtNyeNotation", leaves fn
// unwritten and returns false.
bool flip_voigt_nye(CMat q, Mat fn, int sdim) noexcept;
// fn = q with slots 4 to 6 shifted cyclically: slot 3 + k takes slot
// 3 + ((k - 1 + dir) mod 3) + 1 (dir 2: Voigt to cyclic, dir 1 back; dir 0 or
// 3 no change).  Any sdim other than 1 or 6 records -2 "Unsupported extents
// of Q inFlipVoigtCyclicNotation", leaves fn unwritten and returns false.
bool flip_voigt_cyclic(CMat q, Mat fn, int sdim, int dir) noexcept;

struct TensorComponents {
    double t11 = 0, t22 = 0, t33 = 0, t12 = 0, t13 = 0, t23 = 0;
};
// The named components of a short or six-component (Voigt) vector, shear
// components times f.
TensorComponents tensor_components(CVec tvoigt, double f = 1.0) noexcept;

// csix(I, J) = c_4th(i, j, k, l), (i, j) the index pair of Voigt slot I.
// c_4th holds 81 values, column-major 3 x 3 x 3 x 3.
Mat6 voigt_stiffness_from_tensor(CVec c4th) noexcept;
// c4th is cleared, then C_ijkl with i <= j and k <= l receives csix(I, J).
void tensor_from_voigt_stiffness(const Mat6& csix, Vec c4th) noexcept;

// ---- stress and strain measures ----------------------------------------------

// The length of the stress layout that a size argument selects: n for 3 and
// 4, six otherwise.
constexpr std::ptrdiff_t layout_length(int n) noexcept { return n == 3 || n == 4 ? n : 6; }

// The symmetric tensor of a short or six-component Voigt vector.
Mat3 stress_tensor(CVec s) noexcept;
// von Mises equivalent stress; six components in slots 4 to 6 in any order.
double mises_stress(CVec s) noexcept;
// Stassi equivalent stress (signed), k = xc / xt.
double stassi_stress(const Vec6& s, double xt, double xc) noexcept;
// Largest difference of the principal stresses.
double tresca_stress(const Vec3& p) noexcept;
// p1 when it is not smaller than |p3|, else |p3| when p3 < 0, else p1.
double rankine_stress(const Vec3& p) noexcept;
// Principal stresses, largest first (a short vector or Voigt order).
Vec3 principals(CVec svoigt);
// s1 + s2 + s3, s3 taken as 0 for plane stress.
double trace(CVec s) noexcept;
double hydrostatic_pressure(CVec s) noexcept;
Mat3 mean_stress(CVec s) noexcept;
Mat3 deviatoric_stress(const Vec6& svoigt) noexcept;
// flow(i) = (s_i - trace / 3) / sv in the direct slots, s_i / sv after them.
void mises_flow(CVec s, Vec flow) noexcept;
Mat3 green_strain(const Mat3& f) noexcept;    // (F^T F - I) / 2
Mat3 almansi_strain(const Mat3& f);  // (I - (F F^T)^-1) / 2
Mat3 small_strain(const Mat3& f) noexcept;    // (F + F^T) / 2 - I

struct Hardening {
    double yield = 0;
    double gradient = 0;
};
// Yield stress and slope of a table of rows (stress, plastic strain) at a
// plastic strain; see GetHardeningFromTable below.
Hardening hardening_from_table(CMat table, double strain);

// The same table prepared once for repeated look-ups (a return mapping): the
// slopes are formed on construction.  Row r is (stress[r * stride],
// strain[r * stride]); no heap work up to 64 rows.
class HardeningCurve {
public:
    HardeningCurve(const double* stress, const double* strain, std::ptrdiff_t rows, std::ptrdiff_t stride = 1);
    Hardening at(double strain) const;

private:
    std::ptrdiff_t n_;
    double largest_stress_ = 0, largest_strain_ = 0;
    // the strains, the stresses, the slopes, then (stress, slope) per row as
    // the interpolation's two-component samples: 5 rows values
    SmallBuffer<double, 320> buf_;
    const double* strains() const noexcept { return buf_.data(); }
    const double* samples() const noexcept { return buf_.data() + 3 * n_; }
};

// ---- ply stiffness, compliance, stress update and energy --------------------

// Orthotropic stiffness (acting on engineering shear strains) or compliance
// into the ntens x ntens view m: ntens 3 the plane-stress form (11, 22, 12);
// 4 and 6 the leading block of the 3-D matrix, or with psflag 0 the
// plane-stress values in slots 1, 2 and 4.  m is cleared first; any other
// ntens records -2 "Unsupported dimension in GetNyeStiffnessMatrix" (or
// ...ComplianceMatrix) and returns false.
bool nye_stiffness(Mat c, const Props9& p, int ntens, int psflag = 1) noexcept;
// The non-zero terms of the orthotropic stiffness of nye_stiffness, in the
// order c11, c12, c22, c13, c23, c33, G12, G13, G23 (plane stress: c11,
// c12, c22 of the reduced stiffness, c13, c23, c33 zero).  With the
// reciprocal ratios nu21 = nu12 E2 / E1, nu31 = nu13 E3 / E1 and
// nu32 = nu23 E3 / E2 multiplied out: one division.
using OrthoStiffness = SVec<9>;
inline OrthoStiffness ortho_stiffness(const Props9& p, bool plane_stress) noexcept {
    const double e1 = p[0], e2 = p[1], e3 = p[2], nu12 = p[3], nu13 = p[4], nu23 = p[5];
    if (plane_stress) {
        const double r = 1.0 / (e1 - nu12 * nu12 * e2), e1r = e1 * r;
        return {{e1 * e1r, nu12 * e2 * e1r, e2 * e1r, 0.0, 0.0, 0.0, p[6], p[7], p[8]}};
    }
    const double e1e2 = e1 * e2, e2e3 = e2 * e3;
    // E1 E2 (1 - nu12 nu21 - nu23 nu32 - nu13 nu31 - 2 nu12 nu23 nu31)
    const double r = 1.0 / (e1e2 - nu12 * nu12 * e2 * e2 - nu23 * nu23 * e1 * e3 - nu13 * nu13 * e2e3 -
                            2.0 * nu12 * nu23 * nu13 * e2e3);
    const double e1r = e1 * r, e2r = e2 * r;
    return {{e1 * e1r * (e2 - nu23 * nu23 * e3), e1e2 * r * (nu12 * e2 + nu23 * nu13 * e3),
             e2 * e2r * (e1 - nu13 * nu13 * e3), e1e2 * r * e3 * (nu13 + nu12 * nu23),
             e2r * e3 * (nu23 * e1 + nu12 * nu13 * e2), e2r * e3 * (e1 - nu12 * nu12 * e2), p[6], p[7], p[8]}};
}
// The term of an OrthoStiffness at entry (i, j) of the ntens x ntens
// stiffness (ntens 3, 4 or 6), -1 where the entry is zero.
constexpr int ortho_slot(int i, int j, int ntens, bool plane_stress) noexcept {
    if (i > j) return ortho_slot(j, i, ntens, plane_stress);
    if (i == j) {
        if (i < 2) return 2 * i;
        if (plane_stress) return i == (ntens == 3 ? 2 : 3) ? 6 : -1;
        return i == 2 ? 5 : 3 + i;
    }
    if (i == 0 && j == 1) return 1;
    if (plane_stress || j != 2) return -1;
    return 3 + i;
}
// Every entry of the ntens x ntens view c: the terms of k in their places,
// zero elsewhere.
inline void put_ortho_stiffness(Mat c, const OrthoStiffness& k, int ntens, bool plane_stress) noexcept {
    for (int j = 0; j < ntens; ++j)
        for (int i = 0; i < ntens; ++i) {
            const int slot = ortho_slot(i, j, ntens, plane_stress);
            c(i, j) = slot < 0 ? 0.0 : k[slot];
        }
}
bool nye_compliance(Mat s, const Props9& p, int ntens, int psflag = 1) noexcept;
// On-axis stiffness (scflag != 0) or compliance (scflag 0) from 2, 5, 9 or 12
// constants, or from a packed (21) or full (36) 6 x 6 stiffness in Nye order;
// plane stress for ntens 3 or psflag 0.  A matrix from 12 or 36 values is
// symmetrised unless unsymm.  An all-zero result (unsupported count or ntens)
// records -2 "Unsupported number of properties or dimensions in
// GetGeneralizedNyeOnAxisSC." and stays zero.
bool generalized_on_axis(Mat sc, CVec props, int ntens, int scflag, int psflag = 1, bool unsymm = false);
// Static condensation of the 6 x 6 Nye stiffness for zero normal stress in
// direction 3 (plflag 1 and any other value; order 11, 22, 12), 1 (plflag 2;
// 22, 33, 23) or 2 (plflag 3; 11, 33, 13).
Mat3 reduced_stiffness(const Mat6& c, int plflag = 1) noexcept;
// Lamination invariants U1 .. U5 of the plane-stress stiffness of props.
SVec<5> invariants(CVec props);
// Secant: stress = ddsdde (strain0 + dstrain); tangent: stress += ddsdde
// dstrain.  With tensor shear strains the slots from ndi on count twice (ndi
// clamped to 0 .. ntens).  ntens = stress.size().
void stress_vector(Vec stress, CMat ddsdde, CVec strain0, CVec dstrain, int ndi, bool secant,
                   bool tensor) noexcept;
// Secant: stress . (strain0 + dstrain) / 2; tangent: sse + (stress + stress0)
// . dstrain / 2.
double specific_strain_energy(double sse, CVec stress, CVec stress0, CVec strain0, CVec dstrain, int ndi,
                              bool secant, bool tensor) noexcept;

// ---- ply transformations ------------------------------------------------------

// In-plane transformation of tdim (3: 11, 22, 12; 6: Nye) components for a
// rotation by rangle about axis 3: tflag 0 stresses, 1 engineering strains;
// ttype 1 the opposite rotation.  t is cleared; a tdim other than 3 and 6
// records -2 "False input for TType in GetNyeTransformationMatrix" and leaves
// it zero; an invalid ttype records the same message and acts as 1; an
// invalid tflag records "False input for TFlag in GetNyeTransformationMatrix"
// and leaves the 12 row and column zero.
bool nye_transformation(Mat t, double rangle, int tdim, int ttype, int tflag) noexcept;
// T^T X T: X the on-axis stiffness (scflag != 0) or compliance (scflag 0)
// with ntens 3 or 6, T the transformation for dangle degrees with tflag =
// scflag.  Another ntens records -2 "Unsupported dimension in
// GetNyeStiffnessMatrixOff" and leaves scoff zero.
bool nye_off_axis(Mat scoff, double dangle, const Props9& p, int ntens, int scflag) noexcept;
// Transverse-shear stiffness (order 23, 13) of a ply turned by dangle degrees.
SMat<2> off_axis_shear_rigid(double g13, double g23, double dangle) noexcept;
// A 6 x 6 stiffness (scflag != 0) or compliance in the orthonormal base whose
// columns are the new axes.  ntflag 1: sc and the result in Voigt order, 2:
// in cyclic order, otherwise Nye order.
Mat6 arbitrary_base(const Mat6& sc, const Mat3& base, int scflag, int ntflag);

// The six tensor components of a symmetric stress.
struct StressComponents {
    double s11 = 0, s22 = 0, s33 = 0, s12 = 0, s13 = 0, s23 = 0;
};
// R^T S R, R the rotation by theta_r about nrot, in Voigt (soutflag 1),
// cyclic (2) or Nye (other) order.
Vec6 rotated_stresses(double theta_r, const Vec3& nrot, const StressComponents& s, int soutflag = 0) noexcept;
// The traction on face tflag (1, 2 or 3) of the rotated frame; another tflag
// records -2 "Unknown PFlag in GetTVectorFromArbitraryRotation", leaves tv
// and returns false.
bool traction_on_rotated_face(Vec3& tv, double theta_r, const Vec3& nrot, const StressComponents& s,
                              int tflag = 3) noexcept;
// (normal, shear along 1, shear across 1) on the plane through axis 1 whose
// normal is turned by theta_r from axis 3 towards axis 2.
Vec3 traction_on_rotated_xy_plane(double theta_r, double s22, double s33, double s12, double s13,
                                  double s23) noexcept;
// The same from c = cos(theta_r) and s = sin(theta_r).
inline Vec3 traction_on_rotated_xy_plane_cs(double c, double s, double s22, double s33, double s12, double s13,
                                            double s23) noexcept {
    return {{s33 * c * c + s22 * s * s - 2.0 * s23 * s * c, s13 * c - s12 * s,
             (c * c - s * s) * s23 + (s33 - s22) * s * c}};
}
// The fracture-plane angle phixy measured from the x-z plane instead.
double phi_measured_from_xz_plane(double phixy, bool clockwise) noexcept;

// ---- ply elastic constants ----------------------------------------------------

// Expands the elastic values of a ply into the nine constants E1, E2, E3,
// nu12, nu13, nu23, G12, G13, G23:
//   2 values  (E, nu): isotropic, G = E / (2 (1 + nu));
//   5 values  (E1, E2, nu12, nu23, G12) when the third is <= 1, else
//             (E1, E2, G12, G23, nu12) with nu23 = E2 / (2 G23) - 1 (a G23
//             of 0 taken as E2 / 2); transversely isotropic about axis 1;
//   9 values  copied, or read as (E1, E2, E3, G12, G13, G23, nu12, nu13,
//             nu23) and reordered when the last three are all <= 1.
// Any other count: reports -2 "Unsupported input in GetNyeProperties" to the
// first-error record, leaves `nyeprops` unwritten and returns false.
// (Inline: material points call it on every update.)
[[gnu::cold]] void unsupported_nye_input() noexcept;
inline bool get_nye_properties(SVec<9>& out, CVec el) noexcept {
    switch (el.size()) {
    case 2: {
        const double e = el[0], nu = el[1], g = e / (2.0 * (1.0 + nu));
        out = {{e, e, e, nu, nu, nu, g, g, g}};
        return true;
    }
    case 5: {
        const double e1 = el[0], e2 = el[1];
        double nu12, nu23, g12, g23;
        if (el[2] <= 1.0) {  // (E1, E2, nu12, nu23, G12)
            nu12 = el[2];
            nu23 = el[3];
            g12 = el[4];
            g23 = e2 / (2.0 * (1.0 + nu23));
        } else {  // (E1, E2, G12, G23, nu12)
            g12 = el[2];
            g23 = el[3] == 0.0 ? e2 / 2.0 : el[3];
            nu12 = el[4];
            nu23 = e2 / (2.0 * g23) - 1.0;
        }
        out = {{e1, e2, e2, nu12, nu12, nu23, g12, g12, g23}};
        return true;
    }
    case 9:
        if (el[6] <= 1.0 && el[7] <= 1.0 && el[8] <= 1.0)  // (E1, E2, E3, G12, G13, G23, nu12, nu13, nu23)
            out = {{el[0], el[1], el[2], el[6], el[7], el[8], el[3], el[4], el[5]}};
        else
            out = {{el[0], el[1], el[2], el[3], el[4], el[5], el[6], el[7], el[8]}};
        return true;
    default:
        unsupported_nye_input();
        return false;
    }
}

// A scalar material parameter l degraded by strain with the nonlinear law
// nlflag selects, e = |strain0 + dstrain| the total strain at the end of the
// increment: 1 l/(1 + eta e), 2 l exp(-eta e), 3 l (1 - dnl) with dnl the
// recursive Hahn-Tsai reduction at the state (stress0, strain0) of the start
// of the increment (tangent modulus l, coefficient eta, iterated from
// stress0); any other flag l unchanged.
double mat_param_by_curve_fitting(double l, double eta, double stress0, double strain0, double dstrain,
                                  int nlflag) noexcept;

}  // namespace zk::lamina

// The entries (extern "C") are declared from python/lamina.pyf in the generated
// header "zelkor_entries/lamina.hpp". gethardeningfromtable_ with ntable < 1
// gives (-1.7976931348623157e308, 0), with one row (its stress, 0); optional
// arguments of the ply transformations may be null (absent).
