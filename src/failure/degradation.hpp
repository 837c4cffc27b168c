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
//
// The routines work on fixed-size values only and never allocate, so they
// can run at every material point.
#pragma once

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::degradation {

using Factors = SVec<9>;  // C11; C12/C21; C22; shear 12, 13, 23; C13/C31; C23/C32; C33
using Flags = SVec<10>;

inline constexpr double lost = 1e-20;          // factor of a lost property
inline constexpr double core_crushing = 0.015;  // share of C33 kept under core crushing

// The default factors of rules 1 and 2.
inline constexpr std::array<double, 4> default_fa{0.3, 0.3, 0.5, 0.5};

// The nine reduction factors of rule degrid (0 to 5, any other value the
// table rule) for the flags dds; a slot counts as set when it equals 1.0
// exactly.  fa: the factors of rules 1 and 2.
Factors falcom(const Flags& dds, double rdisc, int degrid, bool plyistape,
               const std::array<double, 4>& fa = default_fa) noexcept;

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

}  // namespace zk::degradation

extern "C" {
void getnyedegradationmatrix_(double* d, const double* degrf, const int* ntens, const int* psflag) noexcept;
// fa may be null (absent: 0.3, 0.3, 0.5, 0.5).
void falcomdegradation_(double* d, const double* dds, const double* rdisc, const int* degrid,
                        const zk::lgl* plyistape, const double* fa) noexcept;
void matzenmillerdegradation_(const double* propvec, double* c_deg, const double* dnorm, const double* d23,
                              const double* d13, const double* d12) noexcept;
// moduli, vnu, effort may be null: then c_deg stays 0.
void degradationfrommodes_(const double* d_modes, double* w_stat, const zk::lgl* accumulation, double* c_deg,
                           const double* moduli, const double* vnu, const double* effort) noexcept;
void bogenfelddegradation_(double* d, double* sdv, const double* svoigt, const double* evoigt,
                           const double* charelemlength, const double* props, const int* mode, const int* nsdv,
                           const int* nprops) noexcept;
void falzondegradationparameters_(const double* stressela, const double* strain, const double* phirad, double* dsix,
                                  double* epsi, double* epsu, double* sigi, double* gmix, double* w_matrixmode,
                                  const double* gc, const double* charelemlength) noexcept;
void tensordegradation_(const double* csix, double* cdeg, const double* angle_r, const double* d,
                        const int* baseid, const int* nn) noexcept;
}
