// The explicit continuum-damage laminae (toplevel_damage_laminae.cpp).
//
// vumat_cartesian: a unidirectional ply as a damaging orthotropic continuum in
// its material axes (nine failure modes, crack-band bilinear softening, mode
// damages mapped onto property damages, Matzenmiller stiffness, strain-rate
// stress terms, element deletion by the fibre damage).  vumat_bogenfeld:
// fibre softening in tension and compression and inter-fibre damage on the
// Wiegand fracture plane applied as a fourth-order tensor.  Both work on a
// block of points in cyclic order with tensor shear strains; the state
// variables are their only memory (slot 19 the point status).  The property
// forms with 1, 2 to 9 or 21 values give an elastic update (stressold + C
// increment, state copied).
#pragma once

#include "core/views.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "solver/conventions.hpp"

namespace zk::toplevel {

// One explicit material call (the VUMAT list).
using VumatBlock = convention::Vumat;

// The elastic constants and stiffness (cyclic order, ntens x ntens at the top
// left) of a property form: 1 value the shared table at point 1's ply and
// section, 2 to 9 the expanded constants, 21 a packed triangle of the 6 x 6
// Nye stiffness (six components only), more the nine constants of the full
// form (E11, E22, E33, G12, G13, G23, nu12, nu13, nu23).  false, recorded,
// when the form cannot be used.
struct ElasticForm {
    Props9 p{};
    Mat6 c{};
    bool constants = true;  // p holds the constants (not for the packed form)
};
bool elastic_form(ElasticForm& f, const VumatBlock& b, const char* routine) noexcept;
// stressnew = stressold, statenew = stateold, the energies carried.
void carry_block(const VumatBlock& b) noexcept;
// vumat_cartesian needs ndir 3, nshr 3, 82 state variables and 1 to 9, 21 or
// at least 39 properties; vumat_bogenfeld 3, 4 or 6 components, 47 state
// variables and 1 to 9, 21 or at least 29 properties.  false, recorded (-3).
bool damage_usable(const char* routine, int ndir, int nshr, int nstatev, int nprops, bool cartesian) noexcept;
void vumat_cartesian(const VumatBlock& b) noexcept;
void vumat_bogenfeld(const VumatBlock& b) noexcept;

}  // namespace zk::toplevel

// The entries vumat_cartesian_ and vumat_bogenfeld_ (extern "C") are declared
// from python/toplevel.pyf in the generated header
// "zelkor_entries/toplevel.hpp".
