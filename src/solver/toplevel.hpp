// Module toplevel: the material routines in the solvers' own conventions.
//
// The elastic lamina as a material point: umat_lamina (implicit solver,
// UMAT list), vumat_lamina (explicit solver, a block of points, VUMAT list)
// and hypela_lamina (Marc HYPELA2 list, zeros).  Vectors of umat_lamina are
// in Nye order with engineering shear strains; those of vumat_lamina in
// cyclic order (11, 22, 33, 12, 23, 13) with tensor shear strains, one row per
// point.  Text lengths follow as trailing std::size_t.
//
// The point update runs on fixed-size scratch on the stack: no heap work per
// call, no shared mutable state, so solvers may call it from several threads
// on separate points.
#pragma once

#include <cstddef>
#include <span>

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "failure/degradation.hpp"
#include "mechanics/lamina.hpp"

namespace zk::toplevel {

// One elastic ply point: stiffness of the nine constants for ntens 3, 4 or 6
// (degraded by the ply-discount factors when given), stress = D (stran +
// dstran), sse = stress . (stran + dstran) / 2, ddsdde = D.  Another ntens
// records the stiffness routine's error and leaves stress, ddsdde and sse
// zero.  stress, stran, dstran hold ntens values, ddsdde ntens x ntens.
bool lamina_point(Vec stress, Mat ddsdde, double& sse, CVec stran, CVec dstran, const lamina::Props9& p,
                  const degradation::Factors* discount = nullptr) noexcept;

// The ply-discount factors of a DIC step from the state variables (flags 8
// to 12, residual factor 18; statev holds at least 18 values).
degradation::Factors dic_discount(CVec statev) noexcept;

}  // namespace zk::toplevel

extern "C" {
void umat_lamina_(double* stress, double* statev, double* ddsdde, double* sse, double* spd, double* scd,
                  const double* rpl, const double* ddsddt, const double* drplde, const double* drpldt,
                  const double* stran, const double* dstran, const double* time, const double* dtime,
                  const double* temp, const double* dtemp, const double* predef, const double* dpred,
                  const char* materl, const int* ndi, const int* nshr, const int* ntens, const int* nstatv,
                  const double* props, const int* nprops, const double* coords, const double* drot, double* pnewdt,
                  const double* celent, const double* dfgrd0, const double* dfgrd1, const int* noel,
                  const int* npt, const int* kslay, const int* kspt, const int* jstep, const int* kinc,
                  std::size_t materl_len) noexcept;
void vumat_lamina_(const int* nblock, const int* ndir, const int* nshr, const int* nstatev, const int* nfieldv,
                   const int* nprops, const int* lanneal, const double* steptime, const double* totaltime,
                   const double* dt, const char* cmname, const double* coordmp, const double* charlength,
                   const double* props, const double* density, double* straininc, const double* relspininc,
                   const double* tempold, const double* stretchold, const double* defgradold, const double* fieldold,
                   const double* stressold, const double* stateold, const double* enerinternold,
                   const double* enerinelasold, const double* tempnew, const double* stretchnew,
                   const double* defgradnew, const double* fieldnew, double* stressnew, double* statenew,
                   double* enerinternnew, double* enerinelasnew, std::size_t cmname_len) noexcept;
void hypela_lamina_(double* d, double* g, const double* e, const double* de, double* s, const double* t,
                    const double* dt, const int* ngens, const int* n, const int* nn, const int* kcus,
                    const int* matus, const int* ndi, const int* nshear, const double* disp, const double* dispt,
                    const double* coord, const double* ffn, const double* frotn, const double* strechn,
                    const double* eigvn, const double* ffn1, const double* frotn1, const double* strechn1,
                    const double* eigvn1, const int* ncrd, const int* itel, const int* ndeg, const int* ndm,
                    const int* nnode, const int* jtype, const int* lclass, const int* ifr, const int* ifu,
                    const int* nstats, const int* isunit, const int* idata, const double* rdata, const char* cdata,
                    const int* len_idata, const int* len_rdata, const int* len_cdata, int* error_code,
                    std::size_t cdata_len) noexcept;
}

// ---- small solver hooks (toplevel_hooks.cpp) ------------------------------------
//
// Hooks the solvers call besides the material and element routines, in the
// solvers' argument lists: UVARM (uvarm_report), VUCHARLENGTH
// (vucharlength_cel), VDISP (vdisp_nullify) and MPC (mpc_nullify).  They read
// the job's step types (jobdata::stepid), report path (jobdata::jobfilepath)
// and update interval (debugdata::nupdate).  Without a step table they do
// nothing; a step number outside an allocated one is recorded (-3).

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

extern "C" {
void uvarm_report_(double* uvar, const double* tdirect, const double* t, const double* time, const double* dtime,
                   const char* cmname, const char* orname, const int* nuvarm, const int* noel, const int* npt,
                   const int* layer, const int* kspt, const int* kstep, const int* kinc, const int* ndi,
                   const int* nshr, const double* coord, const int* jmac, const int* jmatyp, const int* matlayo,
                   const int* laccfla, std::size_t cmname_len, std::size_t orname_len) noexcept;
void vucharlength_cel_(const int* nblock, const int* nfieldv, const int* nprops, const int* ncomp, const int* ndim,
                       const int* nnode, const int* nstatev, const int* ksecpt, const int* klayer, const int* kintpt,
                       const int* jeltype, const int* jelem, const double* totaltime, const double* steptime,
                       const double* dt, const char* cmname, const double* coordmp, const double* coordnode,
                       const double* tdirect, const double* t, const double* props, const double* field,
                       const double* stateold, double* charlength, std::size_t cmname_len) noexcept;
void vdisp_nullify_(const int* nblock, const int* mdof, const int* ncoord, const int* kstep, const int* kinc,
                    const double* steptime, const double* totaltime, const double* dtnext, const double* dt,
                    const char* cbname, const int* jbctype, const int* jdof, const int* jnodeuid, const double* amp,
                    const double* coordnp, const double* u, const double* v, const double* a, const double* rf,
                    const double* rmass, const double* rotaryi, double* rval, std::size_t cbname_len) noexcept;
void mpc_nullify_(double* ue, double* a, int* jdof, const int* mdof, const int* n, const int* jtype, const double* x,
                  const double* u, const double* uinit, const int* maxdof, int* lmpc, const int* kstep,
                  const int* kinc, const double* time, const int* nt, const int* nf, const double* temp,
                  const double* field, const int* ltran, const double* tran) noexcept;
}

// ---- woven-ply fatigue material (toplevel_shokrieh.cpp) ------------------------
//
// umat_shokrieh (UMAT list, nallstatv state variables) runs the Shokrieh ply
// fatigue law (fatigue::shokrieh) at a point of a unidirectional ply, weave
// angle props(149) = 0, or of a woven ply taken as two unidirectional plies
// at plus and minus the weave angle (degrees).  The element's 3, 4 or 6
// components are expanded to 3-D (4: axisymmetric) and the result condensed
// back.  State slots (1-based; at least 312):
//   1        weave angle, rewritten at every call
//   2-78     the 77 slots of ply 1, 79-155 those of ply 2
//   156      0 after initialisation (slot nallstatv / 2)
//   157-312  slots 1-156 as initialised; 158-234 and 235-311 hold the plies'
//            states at the start of the current cycle
// A point is initialised in an increment kinc <= 1 while slots 1 to
// nallstatv / 2 are all zero or slot nallstatv holds the fresh-state marker
// (at least 9.9e34): cycle number and last jump of both plies 1 (0 in a step
// of the solver's cyclic procedures, jstep(2) 6 or 7), every stiffness and
// strength factor 1, then the copy into 157-312.  Each woven ply receives
// as its incoming stress the element's old stress in its own axes.  Trace
// lines for the element debugdata::edebug ("Angle": the angle in radians).

namespace zk::toplevel {

inline constexpr int shokrieh_nallstatv = 312;  // state variables the layout needs

// The step and increment arguments of a call.
struct ShokriehStep {
    std::span<const double, 2> time;
    double dtime = 0.0, temp = 0.0, dtemp = 0.0;
    int noel = 0, kslay = 0, kspt = 0;
    std::span<const int, 4> jstep;
    int kinc = 0;
};

// One point: stress (ntens = stress.size() values, in: the old stress, out:
// the new), ddsdde (ntens x ntens, out), sse (the increment's energy added),
// statev (in/out), stran and dstran (ntens values), props (150 values, or at
// least 159 with the temperature laws).  An ntens other than 3, 4 or 6, fewer
// than 312 state variables or another property count are recorded (-3,
// naming the routine and the value) and leave stress, statev and sse as they
// are and ddsdde zero; the return value is then false.
bool shokrieh_point(Vec stress, Vec statev, Mat ddsdde, double& sse, CVec stran, CVec dstran, CVec props,
                    const ShokriehStep& step) noexcept;

}  // namespace zk::toplevel

extern "C" {
void umat_shokrieh_(double* stress, double* statev, double* ddsdde, double* sse, double* spd, double* scd,
                    const double* rpl, const double* ddsddt, const double* drplde, const double* drpldt,
                    const double* stran, const double* dstran, const double* time, const double* dtime,
                    const double* temp, const double* dtemp, const double* predef, const double* dpred,
                    const char* materl, const int* ndi, const int* nshr, const int* ntens, const int* nallstatv,
                    const double* props, const int* nprops, const double* coords, const double* drot,
                    double* pnewdt, const double* celent, const double* dfgrd0, const double* dfgrd1,
                    const int* noel, const int* npt, const int* kslay, const int* kspt, const int* jstep,
                    const int* kinc, std::size_t materl_len) noexcept;
}
