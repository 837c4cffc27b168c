// The isotropic plasticity material (toplevel_plasticity.cpp): umat_hail,
// von Mises plasticity with a tabulated isotropic hardening (radial return,
// consistent tangent) and a tensile hydrostatic cut-off.
//
// Counts that would take it outside its arrays are recorded (-3, naming the
// routine and the value) and leave a neutral result: a zero tangent, the
// state variables and the stress as they came.  No heap work per call for
// ntens up to 6 and hardening tables up to 64 rows.
#pragma once

#include "solver/conventions.hpp"

namespace zk::toplevel {

// umat_hail's hydrostatic cut-off switch: one value for the process (atomic),
// set by the first point whose mean stress exceeds its props(4); a job start
// clears it.
bool hail_cutoff_active() noexcept;
void reset_hail_cutoff() noexcept;

}  // namespace zk::toplevel

// The entries umat_hail_ (extern "C") are declared from python/toplevel.pyf in
// the generated header "zelkor_entries/toplevel.hpp".
