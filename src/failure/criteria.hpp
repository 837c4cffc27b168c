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

#include <cmath>
#include <string_view>
#include <utility>

#include "numerics/math_roots.hpp"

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

// The positive root r of Q r^2 + L r = 1, inverted: 2 Q / (sqrt(L^2 + 4 Q) - L).
// A negative discriminant records `negative_root` and gives 0.  Where Q = 0
// and L >= 0 (zero stress in particular) the quotient is 0/0; its limit
// max(L, 0) is returned instead.
double stress_exposure(double q, double l, std::string_view negative_root) noexcept;

// Result of a fracture-plane search: the largest plane index and its angle
// (radians).
struct PlaneMaximum {
    double angle = 0.0;
    double index = 0.0;
};

// Whether a sweep with step dx (radians) over [xlow, xup] may run: dx must be
// positive and finite and the sweep must take at most a million samples.
// Otherwise a note "<routine>: plane sweep step <dx> not usable" is recorded.
bool sweep_step_usable(std::string_view routine, double xlow, double xup, double dx) noexcept;

// The fracture-plane search on [xlow, xup] with step dx (radians): golden mode
// when gsflag is 1, else a sweep that keeps the first largest positive value.
// N is the history length of the search (larc_buffer or plane_buffer); the
// upper bound is the search's default value.  A sweep whose step is not
// usable (sweep_step_usable) returns index 0 at angle 0 without evaluating f.
template <std::size_t N, class F>
PlaneMaximum plane_search(std::string_view routine, F&& f, double xlow, double xup, double dx, int gsflag) {
    if (gsflag != 1 && !sweep_step_usable(routine, xlow, xup, dx)) return {};
    const auto [x, y] = math::search_maximum<N>(std::forward<F>(f), xlow, xup, dx, gsflag);
    return {x, y};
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

}  // namespace zk::failure
