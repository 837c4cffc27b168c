// Module interaction: contact laws between an impactor and the struck plate.
//
// The contact stiffness and effective modulus of a contact pair, the contact
// radius and indentation depth for a force, the residual of the
// force-indentation equation that a root finder solves for the contact force,
// the nearest point of a structure to each impact centre, and the Hugoniot
// elastic limit.  Quantities in any consistent unit set.  Each routine reads
// fixed slots of its parameter vector args:
//   ContactLaw        (k, q, wiun, wpn, wpun, pwr, a0[, table]): 7 slots;
//                     flag 1 adds a stiffness table, ns = (n - 7)/2 abscissae
//                     in slots 8.. followed by ns stiffness values
//   ContactStiffness  (r1, r2, e1, nu1, xcurv, ycurv, e2, nu2, pwr,
//                      fmax | m, amax | v0, a0 | t, fx): 13 slots
//   ContactDepth      (f, reff, eeff[, eps]): 3, or 4 for flag 2
//   ContactRadius     (f, eeff, reff[, L]): 3, or 4 for flags 5 and 6
// A shorter vector is recorded with status -3 naming the routine and the
// count, and nothing of it is read.
#pragma once

#include <limits>

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::interaction {

inline constexpr int law_nargs = 7;
inline constexpr int stiffness_nargs = 13;
// Smallest force of the line contact (slot 13 of ContactStiffness), 2^-52.
inline constexpr double least_line_force = 2.220446049250313e-16;
inline constexpr double line_contact_c0 = 1.886;
// Rows (0-based) of an impactor's column of the impact load table.
inline constexpr int impact_rows = 12;

// Residual fx = k delta^pwr - xold of the force-indentation equation at the
// trial force xold and its slope dfx = -pwr c k delta^(pwr - 1) - 1, with the
// approach delta = q - wpn - a0 - xold c, c = |wiun + wpun|.  clflag 0 and 2:
// k from slot 1; 1: k interpolated (monotone cubic Hermite) in the table at
// xold when positive, else slot 1 (a table of fewer than two points or with
// abscissae not strictly increasing ends the process in the interpolation
// package).  An approach so negative that delta^pwr is not a number means no
// contact: the force is 0, fx = -xold, dfx = -1.  Any other NaN is kept and
// recorded (-1).  Unknown clflag: -3 "Unknown contact law flag", fx and dfx
// as they came in (a NaN in them replaced by 0 and -1).
void contact_law(double& fx, double& dfx, double xold, CVec args, int clflag);

// Contact stiffness k and effective modulus eeff (0 where the flag does not
// form it).  csflag 0 Hertz, 1 Hertz without the plate's Poisson factor,
// 2 power law through a measured maximum, 3 from mass, velocity and contact
// duration, 6 line contact under the force of slot 13 (bounded below by
// 2^-52).  csflag 4, 5 and unknown flags are recorded (-3); k is left as it
// came in.
void contact_stiffness(double& k, double& eeff, CVec args, int csflag) noexcept;

// Contact radius: cdflag 0 to 4 Hertz (3 f reff/(4 eeff))^(1/3), 5 and 6 the
// half-width sqrt(4 f reff/(pi L eeff)); else largest_double.
double contact_radius(CVec args, int cdflag) noexcept;

// Indentation depth: cdflag 0 Hertz (9 f^2/(16 reff eeff^2))^(1/3), 1 flat
// punch f/(2 reff eeff), 2 (pi/2) eps; else largest_double.
double contact_depth(CVec args, int cdflag) noexcept;

// Keeps in dprops (12 rows, one column per impactor) the nearest point of the
// structure to each impact centre (rows 2-4): row 5 its element, row 6 its
// distance (0: none seen yet), rows 8-11 half its element lengths
// (elemlength(1), elemlength(2) or elemlength(1) when that is 0), stored only
// when elemlength is given and neither length is -1.  The first point of an
// impactor is recorded like a nearer one; a distance of exactly 0 is kept as
// the smallest positive normal double, so the column never reads as empty.
void contact_area(Mat dprops, const Vec3& coord, int noel, const Vec3* elemlength = nullptr) noexcept;

// yc (1 - nu)/(1 - 2 nu)^2.
double hugoniot_elastic_limit(double yc, double nu) noexcept;

}  // namespace zk::interaction

// The entries (extern "C") are declared from python/interaction.pyf in the
// generated header "zelkor_entries/interaction.hpp". elemlength of contactarea_
// may be absent (null).
