// Module micromechanic: homogenisation of fibre and matrix properties.
//
// Conventions of the whole module:
//  * 6 x 6 matrices (stiffnesses, compliances, Eshelby and concentration
//    tensors) are in Voigt order 11, 22, 33, 23, 13, 12 with engineering
//    shear strains, direction 1 the fibre (or inclusion) axis; an Eshelby
//    tensor holds twice the tensor component in its three shear diagonal
//    entries;
//  * nine engineering constants are (E1, E2, E3, G23, G13, G12, nu23, nu13,
//    nu12); a transversely isotropic phase is given by five constants
//    (E1, E2, G12, G23, nu12) with nu23 = E2 / (2 G23) - 1; an isotropic
//    matrix by (Em, num) with Gm = Em / (2 (1 + num));
//  * volume fractions are limited to [0, 1] before use unless a routine says
//    otherwise.
//
// C++ callers (the homogenisation schemes, optimisation loops, the solver
// bridges) use the value-type functions of namespace zk::micromechanic: they
// work on fixed-size vectors and 6 x 6 matrices and never allocate.  Singular
// matrices reach the toolkit's inverse, which records "Matrix inverse becomes
// numerically singular!" in the first-error record.  The extern "C" entries,
// declared from the signature file, are the library routines as the Python
// face reaches them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::micromechanic {

using Eng9 = SVec<9>;

// Fixed-size arguments of the entries are copied with zk::load / zk::store.
using zk::load;
using zk::store;

// ---- 6 x 6 algebra -----------------------------------------------------------

// a b; as the toolkit's matrix product, a zero entry b(k, j) contributes
// nothing (so 0 times an infinite a(i, k) stays 0).
Mat6 operator*(const Mat6& a, const Mat6& b) noexcept;
Mat6 operator+(const Mat6& a, const Mat6& b) noexcept;
Mat6 operator-(const Mat6& a, const Mat6& b) noexcept;
Mat6 operator*(double s, const Mat6& a) noexcept;
// a^-1 by the toolkit's inverse (a singular matrix is recorded there).
Mat6 inverse(const Mat6& a);
inline const Mat6 identity6 = Mat6::identity();

// A volume fraction limited to [0, 1] (a NaN stays NaN).
constexpr double clamp_fraction(double v) noexcept { return v > 1.0 ? 1.0 : (v < 0.0 ? 0.0 : v); }

// ---- closed-form rules --------------------------------------------------------
// fiber4 = (E1f, E2f, G12f, nu12f), fiber5 = (E1f, E2f, G12f, G23f, nu12f),
// matrix = (Em, num).  The four-value rules return (E1, E2, G12, nu12) with the
// rule of mixtures for E1 and nu12.

Vec4 rule_of_mixture(const Vec4& fiber, const Vec2& matrix, double vf) noexcept;
// zeta = (zetaE, zetaG); null, or both entries exactly -1, selects
// (2 + 40 v^10, 1 + 40 v^10) with the limited fraction v.
Vec4 halpin_tsai(const Vec4& fiber, const Vec2& matrix, double vf, const Vec2* zeta = nullptr) noexcept;
Vec4 hopkins_chamis(const Vec4& fiber, const Vec2& matrix, double vf) noexcept;
// cs.size() values from as many fibre values: 4 (E1, E2, G12, nu12) from
// fiber4, 5 (E1, E2, G12, G23, nu12) from fiber5, 6 the same followed by
// nu23 = E2 / (2 G23) - 1; any other count gives zeros.
void chamis(Vec cs, CVec fiber, const Vec2& matrix, double vf) noexcept;
// Puck's E2 uses E'm = Em / (1 - num^2); a fraction above 1 acts as 1, which
// gives E2 = 1.85 E2f and G12 = 1.4 G12f.
Vec4 puck(const Vec4& fiber, const Vec2& matrix, double vf) noexcept;
Vec4 abolinsh(const Vec4& fiber, const Vec2& matrix, double vf) noexcept;
// Foye's transverse Poisson ratio nu23 from lamina = (E1, nu12).
double foye(const Vec2& lamina, const Vec2& matrix) noexcept;
// Krimmer's effective matrix constants (E, E2, G12, G23, nu) inside the
// composite, lamina = (E1, E2, nu12); G12f is not read.
Vec5 krimmer(const Vec3& lamina, const Vec5& fiber, const Vec2& matrix, double vf) noexcept;
// LTH cylinder-in-cell model (E1, E2, G12, G23, nu12): square packing
// (fmflag 0, fraction limited to [0, 0.75]) or hexagonal (fraction limited to
// [0, 0.9]).  matrix holds (Em, num), or five values (E1m, E2m, G12m, G23m,
// num); for another count its first value is Em and its last num.  tcflag 1
// replaces a two-value matrix by Krimmer's effective constants.  An empty
// matrix, or a single value with tcflag 1, reports -3 and gives zeros.
Vec5 lth(const Vec5& fiber, CVec matrix, double vf, int fmflag, int tcflag) noexcept;

// ---- Eshelby and concentration tensors ----------------------------------------

// Inclusion kinds of eshelby_tensor.
namespace inclusion {
inline constexpr int sphere = 0;
inline constexpr int elliptic_cylinder = 1;  // along axis 1, ratio = a2 / a3
inline constexpr int prolate_spheroid = 2;   // long axis 1, ratio = aspect ratio > 1
inline constexpr int penny = 3;              // thin along axis 3, ratio = thickness / diameter (small)
inline constexpr int cylinder_in_host = 11;  // circular cylinder along 1 in the host stiffness c_m
}  // namespace inclusion

// Eshelby tensor of the inclusion kind in an isotropic host of Poisson ratio
// nu_m (kinds 0 to 3) or in the host stiffness c_m (kind 11; null and all
// zero are absent).  An unknown kind, or kind 11 without a host, reports -3
// and gives zeros.
Mat6 eshelby_tensor(int incltype, double ratio, double nu_m, const Mat6* c_m = nullptr);

// Concentration kinds of strain_concentration_tensor.
namespace concentration {
inline constexpr int dilute = 0;
inline constexpr int hashin_shtrikman_matrix = 1;     // matrix as reference medium
inline constexpr int hashin_shtrikman_inclusion = 2;  // inclusion as reference medium
inline constexpr int mori_tanaka = 3;
inline constexpr int chow = 4;
inline constexpr int lielens = 5;
}  // namespace concentration
// Strain concentration tensor of the inclusion phase (fraction vinc, limited).
// An atype outside 0..5 reports -2 and gives zeros.
Mat6 strain_concentration_tensor(const Mat6& et, const Mat6& cinc, const Mat6& cm, double vinc,
                                 int atype = concentration::dilute);
// scm + c (scinc - scm) bainc, c = vinc limited.
Mat6 average_from_dual_equation(const Mat6& bainc, const Mat6& scinc, const Mat6& scm, double vinc) noexcept;
// Compliance of a transversely isotropic phase (E1, E2, G12, G23, nu12).
Mat6 voigt_compliance(const Vec5& props) noexcept;
// Compliance of an isotropic phase (E, nu).
Mat6 isotropic_compliance(double e, double nu) noexcept;
// The nine engineering constants of a compliance (entries on and above the
// diagonal are read).
Eng9 eng_consts_from_compliance(const Mat6& s) noexcept;

// ---- phases and bridging strength ---------------------------------------------

// Optional inputs of the phase preparation; the defaults are those of an
// absent argument.
struct PhaseOptions {
    double vvoid = 0.0;     // void fraction of the matrix
    double vint = 0.0;      // interphase fraction
    Vec2 interprops{};      // (Ei, nui); used when Ei + nui > 0, else the matrix
    int voidtype = 0;       // 1 or more: the eight-shape void mix; else spheres
};
struct Phases {
    Mat6 sf{};  // compliance of the fibre phase (fibre or fibre bundle)
    Mat6 sm{};  // compliance of the matrix phase (matrix or porous matrix)
    // false when the limited fractions add up to more than 1 (both zero)
    bool present() const noexcept;
};
Phases phase_reduction(const Vec5& fiber, const Vec2& matrix, double vf, const PhaseOptions& opt = {});
// Fibre surrounded by an interphase as one phase (Mori-Tanaka).
Mat6 fiber_bundle_compliance(const Mat6& sf, const Mat6& sinter, double vf, double vinter);
// Matrix with the void fraction vv (not limited): spherical voids, or with
// voidtype 1 the eight-shape mix, made isotropic.
Mat6 porous_resin_compliance(const Mat6& sm, double vv, int voidtype);
// (longitudinal, transverse, in-plane shear) strength from a bridging
// matrix; fiber = (E1f, E2f, G12f, Xf), matrix(2:4) = (Em2, Ym, Yu).
Vec3 ud_strength_from_bridging(const Mat6& bridging, const Vec4& fiber, const Vec5& matrix, double vf) noexcept;

// ---- mean-field homogenisation schemes ------------------------------------------
// Every scheme prepares the phases (phase_reduction), takes the inclusion
// fraction c = limited(limited(vint) + vf) (the interphase belongs to the
// inclusion), and returns the nine engineering constants of its effective
// compliance; all zero when the fractions leave no phases.  Schemes with an
// Eshelby tensor use the elliptic cylinder of ratio yzratio in the Poisson
// ratio nu12 of the matrix phase.

struct SchemeOptions : PhaseOptions {
    double yzratio = 1.0;  // half-axis along 2 over half-axis along 3 of the fibre
};
using Eng12 = SVec<12>;  // nine constants, then three strengths

Eng9 voigt_bound(const Vec5& fiber, const Vec2& matrix, double vf, const PhaseOptions& opt = {});
Eng9 reuss_bound(const Vec5& fiber, const Vec2& matrix, double vf, const PhaseOptions& opt = {});
Eng9 dilute_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt = {});
Eng9 mori_tanaka_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt = {});
Eng9 chow_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt = {});
Eng9 lielens_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt = {});
// luflag < 1: the matrix as reference medium, else the inclusion.
Eng9 hashin_shtrikman_estimate(const Vec5& fiber, const Vec2& matrix, double vf, int luflag,
                               const SchemeOptions& opt = {});
// Mura's form of the Mori-Tanaka estimate.
Eng9 mura_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt = {});
// Self-consistent iteration of the dilute tensor in the effective medium,
// at most maxit passes, until no entry of the tensor changes by more than
// threshold in absolute value.  Reaching maxit, or a non-finite tensor
// (which ends the iteration at once), reports -1; maxit <= 0 gives the
// matrix phase.
Eng9 cscs_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt = {},
                   int maxit = 200, double threshold = 1e-8);
// Bridging model with cp = (beta, alpha), each limited to [0, 1]; strengths
// (Xf, Em2, Ym, Yu) not null and not all zero add the three ply strengths.
Eng12 huang_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const PhaseOptions& opt = {},
                     const Vec4* strengths = nullptr, const Vec2& cp = {0.5, 0.5});
// Bridging model calibrated against the Mori-Tanaka and LTH results (LTH
// packing rvetype: 0 square, else hexagonal).
Eng12 cumulative_estimate(const Vec5& fiber, const Vec2& matrix, double vf, const SchemeOptions& opt = {},
                          const Vec4* strengths = nullptr, int rvetype = 1);
// Reference stiffness c0 with inclusion families k = 1..vinc.size(): cinc
// and eshinc hold their 6 x 6 stiffnesses Ck and Eshelby tensors Sk one
// after the other (36 values each), vinc their fractions (neither limited
// nor checked).  Result f0 P^-1 c0 with f0 = 1 - sum vinc and
// P = f0 I + sum vinc[k] Tk, Tk = (I + Sk c0^-1 (Ck - c0))^-1.  The inclusion
// stiffnesses enter only through Tk, so this is the Mori-Tanaka estimate
// when every family is a void (it is not (f0 c0 + sum vinc[k] Ck Tk) P^-1);
// no family gives c0.
Mat6 generalized_mori_tanaka(CVec cinc, CVec eshinc, CVec vinc, const Mat6& c0);

}  // namespace zk::micromechanic

// The entries (extern "C") are declared from python/micromechanic.pyf in the
// generated header "zelkor_entries/micromechanic.hpp". Every optional argument
// may be null (absent: its default; atype 0).  The schemes take the result
// first, then the arguments in the order of the Python call.
