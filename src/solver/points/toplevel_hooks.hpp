// The small solver hooks (toplevel_hooks.cpp).
//
// Hooks the solvers call besides the material and element routines, in the
// solvers' argument lists: UVARM (uvarm_report), VUCHARLENGTH
// (vucharlength_cel), VDISP (vdisp_nullify) and MPC (mpc_nullify).  They read
// the job's step types (jobdata::stepid), report path (jobdata::jobfilepath)
// and update interval (debugdata::nupdate).  Without a step table they do
// nothing; a step number outside an allocated one is recorded (-3).
#pragma once

#include <cstddef>

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::toplevel {

// The type of step kstep in jobdata::stepid: false without a step table
// (nothing recorded) or for a step outside it (recorded, -3, "Step number
// outside the step table in <routine>: <kstep>").
bool step_type(int kstep, const char* routine, int& type) noexcept;

// In increment 1 of a step of type 0 (initialisation): point npt of element
// noel at coord (3 values, read only then; fewer are recorded, -3) appended
// to the report "<jobfilepath>.rst" (the path stem without its trailing
// blanks, at its own length; a blank stem writes nothing).
void uvarm_report(int noel, int npt, int kstep, int kinc, CVec coord) noexcept;

// charlength (nblock x ncomp) zeroed, then for element type 3 (four-node
// shell) the edge and diagonal lengths of nodes 1 to 4 in the plane of the
// entry's material directions, for type 6 (eight-node brick) the lengths of
// nodes 1 to 8 along them, in columns 1 to min(ncomp, 3).  coordnode is
// (nblock, nnode, ndim), tdirect (nblock, 3, 3).  Fewer than 4 (type 3) or 8
// (type 6) nodes or fewer than 3 coordinates are recorded (-3) and give
// zeros.
void vucharlength_cel(Mat charlength, int jeltype, FArray<const double, 3> coordnode,
                      FArray<const double, 3> tdirect) noexcept;

// Prescribes nothing; records the node block into the shells' nodal tables:
// its coordinates (coordnp, ncoord x nblock) in increment 1 of step 1 when
// that step initialises, its motions (u, mdof x nblock: translations in rows
// 1 to 3, rotations from row 4) in increment 2 on of a step from 2 on whose
// type is not 0, 2, 4 or 5, every nupdate-th increment (kinc + 1 a multiple
// of nupdate, or nupdate 0).  The rotation block has max(mdof - 3, 2) rows;
// rows that u lacks (mdof below 5) are handed on as zeros, which the motion
// routine takes as not given, and so are missing translation rows.
void vdisp_nullify(int kstep, int kinc, CMat coordnp, CMat u, VecView<const int> jnodeuid);

// The constraint switched off: a and jdof zero, lmpc 0.
void mpc_nullify(Vec a, VecView<int> jdof, int& lmpc) noexcept;

}  // namespace zk::toplevel

// The entries uvarm_report_, vucharlength_cel_, vdisp_nullify_ and mpc_nullify_
// (extern "C") are declared from python/toplevel.pyf in the generated header
// "zelkor_entries/toplevel.hpp".
