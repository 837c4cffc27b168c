// Module sldcollection: surface-load, concentrated-load and amplitude hooks.
//
// The hooks turn the impactors of an impact analysis into loads on the
// struck structure.  Impactor k has the state record cprops(:, k) (20 rows:
// 1 contact force, 2 contact radius, 18 the length over which deload spreads
// the force) and the load record dprops(:, k) (12 rows):
//   1      load-shape code (LoadShape, stored as a real)
//   2..4   x, y, z of the impact centre
//   5      element number of the point nearest to the centre
//   6      distance of that point
//   7      largest distance seen for a point of that same element
//   8, 9   effective lengths at the nearest point
//   10, 11 effective lengths at the farthest point of the nearest element
// The element window of impactor k, the extent of the element around its
// centre, is Lr = dprops(8) + dprops(10), Ls = dprops(9) + dprops(11).
//
// Amplitude tables: xydata holds n = ndata / 2 abscissae followed by the n
// ordinates.  Tables that the cubic Hermite package refuses (fewer than two
// points, abscissae that do not increase strictly) end the process through
// that package's error path.
//
// Nothing here allocates: a solver calls the load hooks at every loaded
// integration point.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::sldcollection {

inline constexpr int load_record_rows = 12;  // rows of a load record dprops(:, k)

// Load-shape codes (row 1 of a load record; set by cload from keywords).
enum LoadShape : int {
    shape_point = 1,       // "POINT": a concentrated load (cload)
    shape_uniform = 2,     // "UNIFORM"
    shape_pyramidal = 3,   // "PYRAMIDAL"
    shape_parabolic = 4,   // "PARABOLIC"
    shape_hertzian = 5,    // "HERTZIAN"
    shape_automatic = 6,   // "AUTOMATIC": Hertzian or parabolic
    shape_sine = 7,        // "SINE": adds nothing in dsload
    shape_cosine = 8,      // "COSINE"
    shape_edge = 9,        // "EDGE": an edge load (deload)
};

// ---- surface-pressure shapes -------------------------------------------------
// F the force, (rcorr, scorr) the point and (r0, s0) the load centre in the
// surface, lr and ls the element lengths, a and b the contact radii.  No
// shape clips its value: outside its support it may turn negative (or NaN
// under the Hertzian root).

double uniform_surface_load(double f, double lr, double ls) noexcept;
double pyramidal_surface_load(double f, double rcorr, double scorr, double r0, double s0, double lr,
                              double ls) noexcept;
double sine_surface_load(double f, double rcorr, double scorr, double r0, double s0, double lr,
                         double ls) noexcept;
double cosine_surface_load(double f, double rcorr, double scorr, double r0, double s0, double lr,
                           double ls) noexcept;
double parabolic_surface_load(double f, double rcorr, double scorr, double r0, double s0, double lr,
                              double ls) noexcept;
double hertzian_surface_load(double f, double rcorr, double scorr, double r0, double s0, double a,
                             double b) noexcept;

// ---- load hooks -----------------------------------------------------------------

// Traction of a surface point (one call per integration point): writes the
// direction into t_user (3) and returns the magnitude.  dircos (3 x 3) holds
// the two surface directions and the normal as columns; cprops (20 x nimp)
// and dprops (12 x nimp) the impactors, nimp the smaller number of columns
// (rows read: cprops 1 and 2, dprops 1 to 11).  Keeps the nearest-point bookkeeping in dprops rows 5 to 11 in
// steps of type 0, 2 and 3 and adds the impactors' pressures in steps of
// type 2 and 3 (jobdata::stepid at kstep).  noel is the solver's element
// number (0: none); at a point of an SC6, SC8 or C3D element the sum is
// negated.  With impactors and no step type for kstep, -3 is recorded and
// the step counts as one of no listed type.
double dsload(Vec t_user, int kstep, CVec coords, CMat dircos, CMat cprops, Mat dprops, int noel) noexcept;

// Traction of an edge point: t_user (3) = -dircos(:, 3); the magnitude sums
// cprops(1, i) / (2 cprops(18, i)) over the impactors whose decimal number
// occurs in sname, halving the running sum after each such impactor when
// sname holds "SYMX", "SYMY" or "SYM2" (rows read: cprops 1 and 18).
double deload(Vec t_user, CMat dircos, std::string_view sname, CMat cprops) noexcept;

// Magnitude of a concentrated load.  ldflag 0 is first set from the
// keywords in sname (the last one found wins); without one, -2 is recorded
// and 0 returned.
double cload(double& ldflag, double cforce, std::string_view sname) noexcept;

// Amplitude from the table at xvalue by the monotone cubic Hermite curve,
// end cubics continued; 0 when skip.  An odd table length records -2.
double camplitude(CVec xydata, double xvalue, bool skip);

// Amplitude with a loading and an unloading branch; `passed` is the
// caller's state: the largest x reached on the loading branch, or
// largest_double (the largest double) once unloading.
double chysteresis(double& passed, CVec xydata, double xvalue, bool skip);

}  // namespace zk::sldcollection

// The entries (extern "C") are declared from python/sldcollection.pyf in the
// generated header "zelkor_entries/sldcollection.hpp". skip may be null
// (absent): false; elemid of dsload_ may be null (absent): 0.
