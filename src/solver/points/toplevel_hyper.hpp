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

extern "C" {
zk_umat_entry umat_hyper_;
zk_umat_entry umat_krause_;
void umat_porosity_(ZK_UMAT_POINT_ARGS(zk::convention::Entry), const int* kinc, std::size_t materl_len) noexcept;
}
