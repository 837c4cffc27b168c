// Module mccollection: matrix-cracking (inter-fibre) criteria of a ply.
// Ten closed-form criteria and seven that search the fracture plane (the
// plane through the fibre axis turned by theta from the 1-2 plane).
//
// C++ callers use namespace zk::mccollection: no heap work per call.  Angles
// from callers are in degrees; the plane criteria return the index with the
// angle (radians) of the governing plane, and the extern "C" entries apply
// the outtheta rule.  An entry takes a null pointer for an absent optional
// argument.
#pragma once

#include <optional>

#include "core/views.hpp"
#include "failure/criteria/gpcollection.hpp"

namespace zk::mccollection {

using gpcollection::PlyStress;

// ---- closed-form criteria ----------------------------------------------------

struct Bahei {
    double index;
    int mode;  // 1 bulk, 2 interphase shear, 3 interphase normal
};
// interphase: (strength, friction); absent or an entry -1 judges the bulk.
Bahei bahei(CVec stress, double xnorm, double xshear,
            std::optional<Vec2> interphase = std::nullopt) noexcept;
double hashin_ps(double s22, double s12, double xt22, double xc22, double x12, double x23) noexcept;
double hashin_3d(double s22, double s12, double s13, double s23, double xt22, double xc22, double x12,
                 double x23) noexcept;
double hashin_complete(const PlyStress& s, double xt22, double xc22, double x12, double x23) noexcept;
double hashin_1989(const PlyStress& s, double xt22, double xc22, double xt33, double xc33, double x12, double x13,
                   double x23) noexcept;
double christensen(const PlyStress& s, double xt22, double xc22, double xt33, double xc33, double x12, double x13,
                   double x23) noexcept;
double chai(double s22, double s12, double s23, double xt22, double xc22, double x12, double x23) noexcept;
double chang_chang(double s22, double s12, double xt22, double xc22, double x12) noexcept;

// Cuntze's failure-mode concept: the mode efforts and their combination.
struct CuntzeEfforts {
    double tension, shear, compression;
};
CuntzeEfforts cuntze2004_efforts(const PlyStress& s, double xt22, double xc22, double x12, double x13,
                                 const Vec3& gp = {0.13, 1.5, 0.4}) noexcept;
double cuntze2004(const PlyStress& s, double xt22, double xc22, double x12, double x13,
                  const Vec3& gp = {0.13, 1.5, 0.4}, double mint = 2.5) noexcept;
double cuntze2012(const PlyStress& s, double xt22, double xc22, double x12,
                  const Vec2& gp = {0.16, 1.16}, double mint = 2.4) noexcept;

// ---- fracture-plane criteria ---------------------------------------------------
// A stress component that is not finite, or a search in which no plane gives
// an index that is a number, gives index and angle failure::undefined_index
// (NaN) in every branch and search mode, not 0 ("no failure").

struct PlaneResult {
    double index = 0.0;
    double angle = 0.0;  // radians, of the governing plane
    bool searched = false;
};
struct Search {
    double sainc_deg = 5.0;
    int gsflag = 0;
};
inline constexpr Vec4 puck_inclinations{0.3, 0.2, 0.15, 0.15};
inline constexpr Vec4 vdi_inclinations{0.3, 0.3, 0.25, 0.25};

// Plane index of LaRC05 for the tractions (sn, tl, tt) of one plane (Puck's:
// failure::puck_action_plane).
double larc05_plane(double sn, double tl, double tt, double xt22, double xc22, double x12, double a0_deg) noexcept;

PlaneResult larc05(const PlyStress& s, double xt22, double xc22, double x12, double a0_deg = 53.0,
                   const Search& p = {}) noexcept;
PlaneResult larc04(const PlyStress& s, double xt11, double xc11, double xt22, double xc22, double x12, double e11,
                   double e22, double g12, double nu12, std::optional<Vec2> gc = std::nullopt,
                   double a0_deg = 53.0, int fcl = 0, const Search& p = {}) noexcept;
PlaneResult vdi2014(const PlyStress& s, double xt11, double xc11, double xt22, double xc22, double x12,
                    const Vec4& gp = vdi_inclinations,
                    const Vec2& wp = {0.5, 0.5}, const Search& p = {}) noexcept;
struct Spc3dStrengths {
    double xt22, xc22, xt33, xc33, xt12, xt13, xt23;
    Vec3 xcs;  // shear strengths on the compressive side
};
PlaneResult spc3d(const PlyStress& s, const Spc3dStrengths& x, const Vec2& gp = {0.3, -0.3},
                  const Search& p = {2.0, 0}, const Vec2& salims_deg = {2.0, 178.0}) noexcept;
PlaneResult camanho(const PlyStress& s, double xt22, double x12, double x23, double a0_deg = 53.0,
                    const Search& p = {}) noexcept;
PlaneResult wiegand(const PlyStress& s, double xt22, double xc22, double x12, double a0_deg = 53.0,
                    const Search& p = {}) noexcept;
// Wiegand's criterion prepared once for many stress states of one ply:
// the friction values of a0 and, for the golden search, its history length
// and the cosines and sines of its four starting planes.  search(s) equals
// wiegand(s, xt22, xc22, x12, a0_deg, p).
class WiegandSearch {
public:
    WiegandSearch(double xt22, double xc22, double x12, double a0_deg = 53.0, const Search& p = {}) noexcept;
    PlaneResult operator()(const PlyStress& s) const noexcept;

private:
    double xt22_, x12_, eta_, st_, eta_l_;
    Search p_;
    std::ptrdiff_t golden_points_ = -1;
    Vec4 start_{}, cos_{}, sin_{};  // golden mode
};
// sn_last: the normal traction on the plane evaluated last.
struct PuckResult : PlaneResult {
    double sn_last = 0.0;
};
PuckResult puck(const PlyStress& s, double xt22, double xc22, double x12,
                const Vec4& gp = puck_inclinations, const Search& p = {}) noexcept;

}  // namespace zk::mccollection

// The entries (extern "C") are declared from python/mccollection.pyf in the
// generated header "zelkor_entries/mccollection.hpp".
