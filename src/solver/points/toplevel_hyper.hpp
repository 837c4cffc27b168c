// The hyperelastic, porosity and endochronic materials (toplevel_hyper.cpp):
// umat_hyper, a linear anisotropic law from the elastic table, the constants
// or a packed triangle, complex-step tangent; umat_porosity, an orthotropic
// incremental law, stiffness times 0.001 (single precision) when state
// variable 1 is 1; umat_krause, the endochronic resin law with a
// central-difference tangent.
//
// Counts that would take a routine outside its arrays are recorded (-3,
// naming the routine and the value) and leave a neutral result: a zero
// tangent, the state variables as they came, and the stress a zero stiffness
// gives (zero for the total-strain laws umat_hyper and umat_krause; unchanged
// for umat_porosity).  No heap work per call for ntens up to 6.
#pragma once

#include <cstddef>

#include "solver/conventions.hpp"

// The entries umat_hyper_, umat_krause_ and umat_porosity_ (extern "C") are
// declared from python/toplevel.pyf in the generated header
// "zelkor_entries/toplevel.hpp".
