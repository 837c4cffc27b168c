// The truss and impactor user elements (toplevel_elements.cpp).
//
// uel_truss and vuel_truss: a two-node bar in space (three translations per
// node, ndofel 6) with properties E, rho, A; the implicit element answers the
// solver's requests (lflags) with rhs, amatrx, svars and energy, the explicit
// one with lumped mass, a log-strain force, the stable increment and an axial
// load on a block of bars.  uel_impact and vuel_impact: the impactor bar
// (practically without stiffness and mass) whose elongation follows the
// plate under a rigid impactor; they compute contact force, radius and depth
// into the impactor's record cprops (20 rows, one column of
// impactdata.cprops).  A length that is not positive is replaced by the
// least_length, so every result stays finite.
#pragma once

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "solver/conventions.hpp"

namespace zk::toplevel {

inline constexpr double least_length = 2.220446049250313e-16;

struct TrussProps {
    double e = 0.0, rho = 0.0, area = 0.0;
};

// The element's request checks of the solver boundary (element shape, counts,
// state size); false (recorded, -3) when the call cannot be served.
// The impactor elements need 12 properties, uel_impact 3 integer properties
// and 18 state variables, vuel_impact 2 integer properties and 18.
bool uel_usable(const char* routine, bool impact, int mcrd, int nnode, int ndofel, int mlvarx, int nrhs,
                int nprops, int njprop, int nsvars, int ndload, int mdload) noexcept;
bool vuel_usable(const char* routine, bool impact, int ncrd, int nnode, int ndofel, int nprops, int njprops,
                 int nsvars) noexcept;

void uel_truss(const convention::Uel& c, const TrussProps& p) noexcept;
void vuel_truss(const convention::Vuel& c, const TrussProps& p) noexcept;
// cprops: the impactor's 20-row record, updated.
// uel_impact interpolates a compliance table (a table whose time increments
// do not rise ends the process in the interpolation package) and may allocate.
void uel_impact(const convention::Uel& c, Vec cprops);
void vuel_impact(const convention::Vuel& c, Vec cprops) noexcept;

}  // namespace zk::toplevel

// The entries (extern "C") are declared from python/toplevel.pyf in the
// generated header "zelkor_entries/toplevel.hpp". The element entries have the
// argument lists of solver/conventions.hpp; the impactor's take its record
// cprops after the list.
