// The fibre ply materials (toplevel_fiber.cpp): umat_fiber, an orthotropic ply
// from the property vector with a fibre maximum-stress index in state
// variable 3 (never decreasing, capped at 1), a stiffness knock-down once it
// reached 1 and optional temperature dependence between two property sets;
// state variable 12 receives the largest double.  usermat_fiber: the elastic
// ply in the ANSYS USERMAT list (cyclic order for six components),
// incremental.
//
// Counts that would take a routine outside its arrays are recorded (-3,
// naming the routine and the value) and leave a neutral result: a zero
// tangent, the state variables as they came, and the stress a zero stiffness
// gives (zero for umat_fiber; unchanged for usermat_fiber).  No heap work per
// call for ntens up to 6.
#pragma once

#include "core/views.hpp"
#include "solver/conventions.hpp"

namespace zk::toplevel {

// The eleven working properties of umat_fiber at the temperature t (the two
// property sets of a vector of 24 or more values ordered by temperature and
// interpolated linearly; a shorter vector gives its first eleven values,
// missing ones 0).
SVec<11> fiber_properties(CVec props, double t) noexcept;

}  // namespace zk::toplevel

// The entries (extern "C") are declared from python/toplevel.pyf in the
// generated header "zelkor_entries/toplevel.hpp". usermat_fiber_ has its own
// elastic law, no bridge.
