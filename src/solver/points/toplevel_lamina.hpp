// The elastic lamina as a material point (toplevel_lamina.cpp): umat_lamina
// (implicit solver, UMAT list), vumat_lamina (explicit solver, a block of
// points, VUMAT list), hypela_lamina (Marc HYPELA2 list, zeros), and through
// the bridges of module wrapper usermat_lamina (ANSYS USERMAT list) and
// upermat_lamina (Peridigm block; toplevel_bridged.cpp).  Vectors of
// umat_lamina are in Nye order with engineering shear strains; those of
// vumat_lamina in cyclic order (11, 22, 33, 12, 23, 13) with tensor shear
// strains, one row per point.
//
// The point update runs on fixed-size scratch on the stack: no heap work per
// call, no shared mutable state, so solvers may call it from several threads
// on separate points.
#pragma once

#include "core/views.hpp"
#include "failure/damage/degradation.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "solver/conventions.hpp"

namespace zk::toplevel {

// One elastic ply point: stiffness of the nine constants for ntens 3, 4 or 6
// (degraded by the ply-discount factors when given), stress = D (stran +
// dstran), sse = stress . (stran + dstran) / 2, ddsdde = D.  Another ntens
// records the stiffness routine's error and leaves stress, ddsdde and sse
// zero.  stress, stran, dstran hold ntens values, ddsdde ntens x ntens.
bool lamina_point(Vec stress, Mat ddsdde, double& sse, CVec stran, CVec dstran, const Props9& p,
                  const degradation::Factors* discount = nullptr) noexcept;
namespace detail {
// lamina_point's kernel on contiguous storage, undegraded
bool lamina_point_contiguous(int ntens, double* stress, double* ddsdde, double& sse, const double* stran,
                             const double* dstran, const Props9& p) noexcept;
}  // namespace detail

// umat_lamina's point, what its entry does: stress and ddsdde (Nye order) of
// the nine constants props (nprops 9; the elastic table at the ply and
// section of statev 21 and 22 for nprops 1), degraded in a DIC step, from
// stran + dstran; sse the specific strain energy, spd = scd = 0; statev 1 to
// 6 the stress when nstatv > 5.  A count that does not fit is recorded and
// gives zero stress and ddsdde.
void umat_lamina(const convention::Umat& u);

// The ply-discount factors of a DIC step from the state variables (flags 8
// to 12, residual factor 18; statev holds at least 18 values).
degradation::Factors dic_discount(CVec statev) noexcept;

// ndi, nshr not negative and ndi + nshr <= ntens, else recorded -3 naming
// `routine` and the value.
bool component_split(int ndi, int nshr, int ntens, const char* routine) noexcept;

// The nine constants of the shared elastic table at the ply and section held
// in state variables 21 and 22 (statev: at least 22 values); false, recorded
// (-3) naming the routine, when they are unusable.
bool constants_from_table(Props9& p, CVec statev, const char* routine) noexcept;

}  // namespace zk::toplevel

// The entries (extern "C") are declared from python/toplevel.pyf in the
// generated header "zelkor_entries/toplevel.hpp". The lamina entries have the
// argument lists of solver/conventions.hpp; usermat_lamina_ is
// abq_umat_to_ansys_usermat around umat_lamina, upermat_lamina_
// abq_umat_to_peridigm_upermat around it.
