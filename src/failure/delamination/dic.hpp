// Module dic: evaluation of compression specimens whose average compressive
// stress is measured across the width (digital image correlation), and two
// correction factors of such evaluations.
//
// The routines run once per evaluated specimen, so they favour clarity:
// scratch arrays follow the number of measured points.
//
// The extern "C" entries, declared from the signature file, are the library
// routines as the Python face reaches them.
#pragma once

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "mechanics/laminates/laminate.hpp"

namespace zk::dic {

// Hysteresis of the peak search on the normalised measured curve.
inline constexpr double peak_hysteresis = 0.05;

// Scales the measured distribution so that its critical point reaches the
// compressive strength.  fresult (4): failure load |load| F, failure strain
// |displacement| F / length, failure stress |load| F / (t width) and the
// coordinate magnitude of the failure point; distribution (n x 2): the
// measured and the weighted stress magnitudes in ascending coordinate order,
// times F.  Only magnitudes of stresses, coordinates, load and displacement
// enter.
//
// Inputs the evaluation cannot judge are settled as follows: no measured
// point records -3 and leaves zeros; equal stresses everywhere, or fewer
// than two maxima, take the one-maximum rule (smallest weighted stress);
// when all maxima share the highest value, the second maximum is the next of
// them in position order.  Zero length, width or thickness give non-finite
// results.  Both valley walks reaching the ends record the note (status -1)
// and the evaluation carries on from the left end.
void compr_failure(Vec fresult, Mat distribution, CVec avgcomprstress, CVec coords, CVec plythickness,
                   double alpha, double comprstrength, double load, double displacement, double length,
                   double width);

// Influence of buckled sub-laminates: (2c)^c with c = 1 - (thickest run of
// plies with equal knock-down) / t, 1 for c = 0.  bukreal is 12 x (n - 1)
// (row 2 the knock-down), bukint 4 x (n - 1) (rows 2 and 3 the first and
// last ply).  A record holding 0 or -1 is no buckled sub-laminate; a ply
// range outside 1..n records -3 and is passed over; no ply records -3 and
// gives 1.
double dmg_influence_factor(CVec plythickness, CMat bukreal, MatView<const int> bukint);

// Strength factor of a central open hole:
// (x^(x+1) - x^2) kt + |(A11 + A12) / (2 A22 ((kt - 3)^2 + 1)) - nu_xy|,
// x = 2 radius / width, nu_xy of the laminate from the inverse of its
// laminate matrix.  An empty stack records -3 and gives 0.
double central_open_hole_factor(const laminate::Stack& s, double kt, double radius, double width) noexcept;

}  // namespace zk::dic

// The entries (extern "C") are declared from python/dic.pyf in the generated
// header "zelkor_entries/dic.hpp".
