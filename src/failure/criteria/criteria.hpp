// Conventions shared by the failure criteria of the five collections
// (gpcollection, fbcollection, mccollection, delcollection, cccollection).
//
// - Axes: 1 fibre, 2 in-plane transverse, 3 thickness; tensor shear stresses.
// - Strengths are positive magnitudes; the index reaches 1 at failure.
// - Angles from callers are in degrees (converted with `deg`); plane angles
//   inside the fracture-plane search and `outtheta` are in radians.
// - An optional argument of an entry is absent when its pointer is null and
//   then takes the library default.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "core/views.hpp"
#include "failure/criteria/gpcollection.hpp"
#include "numerics/math.hpp"

namespace zk::failure {

inline constexpr double deg = 0.017453292519943295;  // pi / 180
inline constexpr double pi = 3.141592653589793;
inline constexpr double default_a0_deg = 53.0;     // fracture angle under transverse compression
inline constexpr double default_sainc_deg = 5.0;   // step of the plane sweep
inline constexpr std::size_t larc_buffer = 200;    // history of the LaRC plane searches
inline constexpr std::size_t plane_buffer = 100;   // history of the other plane searches
inline constexpr double max_sweep_samples = 1.0e6;

// Value of an optional argument: *p when given, else the library default.
template <class T>
constexpr T opt(const T* p, T fallback) noexcept {
    return p ? *p : fallback;
}

// Records a note of a criterion (status -1, zero context) into a clear
// first-error record.
void note(std::string_view message) noexcept;

// The stress exposure: the positive root r of Q r^2 + L r = 1, inverted,
// 2 Q / (sqrt(L^2 + 4 Q) - L).  A negative discriminant records the note
// `negative_root` (none when empty) and gives 0.  Where the denominator is 0
// (Q = 0, L >= 0: zero stress in particular) the quotient is 0/0; the limit
// of the root, L, is returned, or 0 with zero_when_flat.
double stress_exposure(double q, double l, std::string_view negative_root, bool zero_when_flat = false) noexcept;

// Puck's action-plane index for the tractions (sn, tl, tt) of a plane:
// normal, shear along the fibres, transverse shear.  xt, xc: transverse
// strengths; x_par: the shear strength along the fibres; gp: inclinations
// (p_perp_par+, p_perp_par-, p_perp_perp+, p_perp_perp-).  Without shear the
// inclination term is 0.
double puck_action_plane(double sn, double tl, double tt, double xt, double xc, double x_par,
                         const Vec4& gp) noexcept;

// Nye components (11, 22, 33, 12, 13, 23) of a stress vector of 3 (11, 22,
// 12), 4 (11, 22, 33, 12) or six components; no more than the view holds is
// read, missing components are 0.
Vec6 nye_from_vector(CVec v) noexcept;

// Result of a fracture-plane search: the largest plane index and its angle
// (radians).
struct PlaneMaximum {
    double angle = 0.0;
    double index = 0.0;
};

// The index (and angle) of a criterion that searches planes where no plane
// governs: a stress component that is not finite, or a search in which no
// plane gives an index that is a number.  It is not "no failure" (0): the
// index compares false with 1, and the dispatchers keep their flag rule.
inline constexpr double undefined_index = std::numeric_limits<double>::quiet_NaN();

// Whether every stress component is finite; a criterion that searches planes
// returns undefined_index otherwise, in every branch and search mode.
inline bool finite_stress(const gpcollection::PlyStress& s) noexcept {
    return std::isfinite(s.s11) && std::isfinite(s.s22) && std::isfinite(s.s33) && std::isfinite(s.s12) &&
           std::isfinite(s.s13) && std::isfinite(s.s23);
}

// Whether a sweep with step dx (radians) over [xlow, xup] may run: bounds and
// step finite, dx positive, and at most a million samples.
// Otherwise a note "<routine>: plane sweep step <dx> not usable" is recorded.
bool sweep_step_usable(std::string_view routine, double xlow, double xup, double dx) noexcept;
// Records that note.
void note_unusable_step(std::string_view routine, double dx) noexcept;

// History entries a search of [xlow, xup] with step dx can use, at most N:
// the golden bracket shrinks by the golden ratio per step, so a few more
// than log(length / dx) / log(1.618) steps reach the tolerance; a sweep
// keeps only its best point.  The result equals that of a full history.
std::ptrdiff_t history_needed(std::size_t n, double xlow, double xup, double dx, int gsflag) noexcept;

// The fracture-plane search on [xlow, xup] with step dx (radians): golden mode
// when gsflag is 1, else a sweep that keeps the first largest positive value.
// The result is that of the search record (IniGoldenSearch, GSSAFE) of N
// history entries (larc_buffer or plane_buffer) with the upper bound as its
// default value, found without the record, except where no plane gives an
// index that is a number: then index and angle are undefined_index (the
// record's sweep would give 0, "no failure").  A golden search whose result
// is not a number gives undefined_index as its angle too.  A sweep without a
// positive index evaluates f again, from xlow on, until a plane index is a
// number (the first plane, unless none is).  A sweep whose step is not
// usable (sweep_step_usable) returns index 0 at angle 0 without evaluating f.
// golden_points: history_needed(N, xlow, xup, dx, 1) when a caller searching
// many times has it already, else negative.
template <std::size_t N, class F>
PlaneMaximum plane_search(std::string_view routine, F&& f, double xlow, double xup, double dx, int gsflag,
                          std::ptrdiff_t golden_points = -1) {
    static_assert(N >= 8);
    constexpr PlaneMaximum none{undefined_index, undefined_index};
    if (gsflag == 1) {
        if (golden_points < 0) golden_points = history_needed(N, xlow, xup, dx, 1);
        const auto [x, y] = math::golden_maximum(f, xlow, xup, dx, xup, golden_points);
        return std::isnan(y) ? none : PlaneMaximum{x, y};
    }
    if (!sweep_step_usable(routine, xlow, xup, dx)) return {};
    // A usable step takes at most max_sweep_samples + 1 samples, unless the
    // additions no longer move the abscissa (far from zero): such a sweep
    // ends at the bound, with the note and no index.
    constexpr long long bound = 2 * static_cast<long long>(max_sweep_samples) + 8;
    long long samples = 0;
    auto counted = [&f, &samples](double theta) {
        ++samples;
        return f(theta);
    };
    const auto [x, y] = math::sweep_maximum(counted, xlow, xup, dx, bound);
    if (samples == bound) {
        note_unusable_step(routine, dx);
        return {};
    }
    if (y > 0.0) return {x, y};
    // no positive index: "no failure" where some plane is defined at all
    double theta = xlow;
    for (long long k = 0; k < samples; ++k, theta += dx)
        if (!std::isnan(f(theta))) return {x, y};
    return none;
}

// The outtheta rule: a negative outtheta receives the angle of the governing
// plane when the final index is at least 1.
inline void report_angle(double* outtheta, double index, double angle) noexcept {
    if (outtheta && *outtheta < 0.0 && index >= 1.0) *outtheta = angle;
}

// Strength chosen by the sign of a normal stress: tensile for s >= 0.
constexpr double by_sign(double s, double tensile, double compressive) noexcept {
    return s >= 0.0 ? tensile : compressive;
}

constexpr double sq(double x) noexcept { return x * x; }

// The N values of an optional array argument: p[0..N) when given, else fallback.
template <int N>
SVec<N> given_or(const double* p, const SVec<N>& fallback) noexcept {
    SVec<N> a = fallback;
    if (p) std::copy_n(p, static_cast<std::size_t>(N), a.begin());
    return a;
}

}  // namespace zk::failure
