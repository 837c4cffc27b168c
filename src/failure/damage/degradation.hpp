// Module degradation: damage turned into reduced stiffness.
//
//  * Ply-discount rules: FalcomDegradation maps ten damage flags to nine
//    reduction factors by a numbered rule, GetNyeDegradationMatrix places the
//    nine factors on an ntens x ntens stiffness in Nye order; the degraded
//    stiffness is their entrywise product with the intact one.
//  * Continuum damage: the Matzenmiller stiffness (Voigt order), the
//    coupling of failure-mode damages onto property damages, the fracture-
//    plane damage models after Bogenfeld and Falzon and the degradation of a
//    stiffness as a fourth-order tensor in the frame of a fracture plane.
//  * Property degradation: the sudden ply discount of elastic and strength
//    vectors (also with a viscously regularised factor), the degradation of
//    an isotropic modulus and Poisson ratio, and the gradual fatigue
//    degradation of one stress component after the normalised residual-
//    strength and residual-stiffness laws of Shokrieh and Lessard, with the
//    accumulated damage of a ply stack.
//
// The routines work on fixed-size values only and never allocate, so they
// can run at every material point.
#pragma once

#include <span>

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::degradation {

using Factors = SVec<9>;  // C11; C12/C21; C22; shear 12, 13, 23; C13/C31; C23/C32; C33
using Flags = SVec<10>;

inline constexpr double lost = 1e-20;          // factor of a lost property
inline constexpr double core_crushing = 0.015;  // share of C33 kept under core crushing

// The default factors of rules 1 and 2.
inline constexpr Vec4 default_fa{0.3, 0.3, 0.5, 0.5};

// The nine reduction factors of rule degrid (0 to 5, any other value the
// table rule) for the flags dds; a slot counts as set when it equals 1.0
// exactly.  fa: the factors of rules 1 and 2.
Factors falcom(const Flags& dds, double rdisc, int degrid, bool plyistape,
               const Vec4& fa = default_fa) noexcept;

// d (ntens x ntens) = the placement of the nine factors: ones everywhere
// first, then the entries of ntens 3, 4 or 6 (psflag 0: the plane-stress
// entries only).  Another ntens records -2 and leaves the ones (nothing for
// ntens <= 0); returns whether ntens was supported.
bool nye_degradation_matrix(Mat d, const Factors& degrf, int ntens, int psflag = 1) noexcept;

namespace detail {

struct Placement {
    int i, j, k;  // entry (i, j) takes factor k (0-based)
};
// ntens 3; the plane-stress entries of ntens 4 and 6; the further entries of
// 4 and 6; the transverse shears of 6.
inline constexpr Placement plane_stress3[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 2}, {2, 2, 3}};
inline constexpr Placement plane_stress[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 2}, {3, 3, 3}};
inline constexpr Placement thickness[] = {{2, 2, 8}, {0, 2, 6}, {2, 0, 6}, {1, 2, 7}, {2, 1, 7}};
inline constexpr Placement transverse_shear[] = {{4, 4, 4}, {5, 5, 5}};

// Calls put(i, j, k) for every entry (i, j) of an ntens x ntens matrix in Nye
// order that takes factor k; false for an unsupported ntens.
template <class Put>
bool place_factors(int ntens, int psflag, Put&& put) noexcept {
    auto all = [&](const auto& list) {
        for (const Placement& p : list) put(p.i, p.j, p.k);
    };
    if (ntens == 3) {
        all(plane_stress3);
        return true;
    }
    if (ntens != 4 && ntens != 6) return false;
    all(plane_stress);
    if (psflag == 0) return true;
    all(thickness);
    if (ntens == 6) all(transverse_shear);
    return true;
}

// Records -2 "Unsupported dimension in GetNyeDegradationMatrix".
[[gnu::cold]] void unsupported_dimension() noexcept;

}  // namespace detail

// c = c * d entry by entry, d the degradation matrix of the factors (as
// nye_degradation_matrix makes it): only the entries that take a factor are
// touched, and an entry that is exactly 0 in c or in its factor stays 0, as
// in HadamardProduct.  An unsupported ntens records the same error and leaves
// c intact.  The material-point form of the ply discount (inline: material
// points call it on every update).
inline bool degrade_stiffness(Mat c, const Factors& degrf, int ntens, int psflag = 1) noexcept {
    if (!detail::place_factors(ntens, psflag, [&](int i, int j, int k) {
            const double x = c(i, j), y = degrf[k];
            c(i, j) = (x == 0.0 || y == 0.0) ? 0.0 : x * y;
        })) {
        detail::unsupported_dimension();
        return false;
    }
    return true;
}

// E1, E2, E3, G23, G13, G12, nu23, nu13, nu12.
using Matzenmiller = SVec<9>;
// The degraded 3-D orthotropic stiffness in Voigt order; shear entries
// 2 G (1 - d).
Mat6 matzenmiller(const Matzenmiller& propvec, const Vec3& dnorm, double d23, double d13, double d12) noexcept;

// The nine property damages of nine mode damages: summed (accumulation) or
// the largest weighted mode (NaN products skipped).
Factors property_damages(const Factors& d_modes, bool accumulation) noexcept;
// The Matzenmiller stiffness of the property damages with the tension or
// compression members that effort selects.
Mat6 stiffness_from_modes(const Factors& w_stat, const Factors& moduli, const Vec3& vnu, const Vec3& effort) noexcept;

// Element length across a fracture plane at phi about the fibre axis.
double length_across_plane(double phi, const Vec3& charelemlength) noexcept;

// Bogenfeld's fracture-plane damage; sdv holds at least four slots (checked
// by the entry).  mode 0 gives 0; mode 3 the bilinear law.
double bogenfeld(Vec sdv, const Vec6& svoigt, const Vec6& evoigt, const Vec3& charelemlength, CVec props) noexcept;

// Falzon's smeared-crack state of a fracture plane (all in/out).
struct FalzonState {
    double epsi = 0, epsu = 0, sigi = 0, gmix = 0, w_matrixmode = 0;
};
void falzon(const Vec6& stressela, const Vec6& strain, double phirad, Vec6& dsix, FalzonState& st,
            const SVec<4>& gc, const Vec3& charelemlength) noexcept;

// csix (Voigt) degraded as a fourth-order tensor in the frame turned by
// angle_r about the fibre axis: components with E indices equal to baseid
// take the E-th root of (1 - d)^E; nn -1 keeps the components C_iikk.
Mat6 tensor_degradation(const Mat6& csix, double angle_r, double d, int baseid, int nn) noexcept;

// ---- property degradation ------------------------------------------------

// dt/(dt + eta) dnew + eta/(dt + eta) dold: one viscous step from dold
// towards dnew (eta the viscosity, dt the time increment; unguarded, so
// dt + eta = 0 gives a non-finite value).
double viscous_regularisation(double dold, double dnew, double eta, double dt) noexcept;

// Modulus and Poisson ratio of an isotropic material (a resin).
struct Isotropic {
    double e = 0.0, nu = 0.0;
};
// k = floor(max(d, life)), taken in floating point (no integer overflow):
// E' = (1 - (1 - degr) k) E; nu' = (1 - k) nu when degr < 1, else nu.
// k >= 2 gives a negative modulus (kept: the law as it stands).
Isotropic isotropic_degradation(Isotropic intact, double d, double life, double degr) noexcept;
// The same with the factor regularised against degr_old (in/out): the
// damage 1 - degr is regularised against 1 - degr_old, degr_old becomes the
// regularised factor, which scales the modulus; the Poisson test keeps the
// given degr.
Isotropic isotropic_degradation_viscous(Isotropic intact, double d, double life, double degr, double& degr_old,
                                        double eta, double dt) noexcept;

// Sudden ply discount.  Elastic vectors: six moduli (the first the fibre
// direction), then nu12, nu13, nu23; strength vectors: nine strengths (the
// first two of the fibre direction), signs kept.  de(6), df(9): the smallest
// ratios current/intact so far (start at 1); g_f, g_m: the fibre and
// inter-fibre indicators, set to 1 on failure.  ttol: the level of g_f and
// g_m, then the level of the mode values nm (nullptr: six zeros; six values
// of -1 count as six zeros too).  Properties never rise.
struct PlyDiscount {
    SVecView<double, 9> degpeprops;
    SVecView<double, 9> degpsprops;
    SVecView<double, 6> de;
    SVecView<double, 9> df;
    double& g_f;
    double& g_m;
};
void sudden_degradation(const PlyDiscount& ply, SVecView<const double, 9> peprops,
                        SVecView<const double, 9> psprops, SVecView<const double, 2> ttol, double degrfac,
                        const double* nm = nullptr) noexcept;
// The same with the fibre factor regularised against degr_old (in/out) and
// the inter-fibre factor against the smallest of de(2..6), which take the
// new factors on every call; writes its three trace lines on every call.
void sudden_degradation_viscous(const PlyDiscount& ply, SVecView<const double, 9> peprops,
                                SVecView<const double, 9> psprops, SVecView<const double, 2> ttol,
                                double degrfac, const double* nm, double& degr_old, double eta, double dt) noexcept;

// ---- gradual fatigue degradation -------------------------------------------

inline constexpr double lg4 = 0.6020599913279624;  // lg 4: the quarter-cycle shift of the normalised laws

// Constants of one stress component: strength ratio (its magnitude enters
// the constant-life relation), fatigue-life curve f = a Nf^b, exponents u, v
// of the constant-life relation, residual-strength exponents per side and
// residual-stiffness exponents.
struct FatigueLaw {
    double xctratio = 1.0, a = 1.0, b = -0.1, u = 1.0, v = 1.0;
    double alpha_t = 1.0, alpha_c = 1.0, beta_t = 1.0, beta_c = 1.0, gamma = 1.0, lambda = 1.0;
};

// What the cycle changes of one component; the fatigue routine passes one
// and the same variable as df_t and df_c for a shear component.  The
// updates run in a fixed order so that such aliasing is well defined: at a
// cycle jump the new governing factor is formed from its old value, the
// other side's factor is lowered, then the governing one is written (the
// value a shared variable ends with), and the stiffness reads both
// afterwards.
struct FatigueState {
    double& speak_t;
    double& sbottom_t;
    double& speak_c;
    double& sbottom_c;
    double& nm;        // consumed fraction of the fatigue life
    double& de;        // residual stiffness factor
    double& df_t;      // residual strength factors
    double& df_c;
    double& cjump_nf;  // cycles that may be jumped (dmgflag 2)
};

struct FatigueStep {
    double n = 0.0;      // current cycle number
    double cjimp = 0.0;  // jump of this increment
    double degr_fac = 0.0;
    int dmgflag = 2;     // 1 within the cycle, 2 at a cycle jump
    bool isshear = false;
    int noel = 0;        // traces when equal to debugdata::edebug
    double lim = 0.1;    // allowed drop of the governing strength over a jump
};

// A zero peak or bottom stress becomes 1e-8 in the caller's variable.  A
// dmgflag other than 1 and 2 records -2 and changes nothing else; a cycle
// jump whose stresses select no side (a stress that is not a number) sets
// cjump_nf to the largest double and records -3.
void gradual_degradation(const FatigueState& st, const FatigueLaw& law, const FatigueStep& step) noexcept;

// The accumulated damage of a ply stack (columns of degr: the reduction
// factors of one ply): the mean over plies of sum(lg max(t, 1e-20)) / (-20
// ndegr), t = degr / nodmg, or 1 - degr when nodmg <= 1e-20.  0 intact, 1
// all lost; no plies give NaN (0/0).
double accumulated_damage(CMat degr, double nodmg) noexcept;

}  // namespace zk::degradation

// The entries (extern "C") are declared from python/degradation.pyf in the
// generated header "zelkor_entries/degradation.hpp". fa of
// getnyedegradationmatrix_, falcomdegradation_ and matzenmillerdegradation_ may
// be null (absent: 0.3, 0.3, 0.5, 0.5); moduli, vnu, effort of
// degradationfrommodes_ may be null: then c_deg stays 0; nm of
// suddendegradation_ and the viscous forms may be null (absent: six zeros);
// df_t and df_c of gradualdegradation_ may be one variable (a shear component).
