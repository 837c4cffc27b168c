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

// The nine constants from materialdata::peprops at the ply and section held
// (truncated) in state variables 21 and 22; false, recorded -3 naming
// `routine`, when the table is absent, statev is shorter than 22 or an index
// lies outside the table.
bool constants_from_table(lamina::Props9& p, CVec statev, const char* routine) noexcept;

// ndi, nshr not negative and ndi + nshr <= ntens, else recorded -3 naming
// `routine` and the value.
bool component_split(int ndi, int nshr, int ntens, const char* routine) noexcept;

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

// ---- fibre, plasticity, hyperelastic, porosity and endochronic points --------
//
// umat_fiber: orthotropic ply from the property vector with a fibre
// maximum-stress index in state variable 3 (never decreasing, capped at 1),
// a stiffness knock-down once it reached 1 and optional temperature
// dependence between two property sets; state variable 12 receives the
// largest double.  usermat_fiber: the elastic ply in the ANSYS USERMAT list
// (cyclic order for six components), incremental.  umat_hail: isotropic von
// Mises plasticity with a tabulated isotropic hardening (radial return,
// consistent tangent) and a tensile hydrostatic cut-off.  umat_hyper: linear
// anisotropic law from the elastic table, the constants or a packed triangle,
// complex-step tangent.  umat_porosity: orthotropic incremental law, stiffness
// times 0.001 (single precision) when state variable 1 is 1.  umat_krause:
// the endochronic resin law with a central-difference tangent.
//
// Counts that would take a routine outside its arrays are recorded (-3,
// naming the routine and the value) and leave a neutral result: a zero
// tangent, the state variables as they came, and the stress a zero stiffness
// gives (zero for the total-strain laws umat_fiber, umat_hyper, umat_krause;
// unchanged for the incremental ones).  No heap work per call for ntens up
// to 6 and hardening tables up to 64 rows.
namespace zk::toplevel {

// The eleven working properties of umat_fiber at the temperature t (the two
// property sets of a vector of 24 or more values ordered by temperature and
// interpolated linearly; a shorter vector gives its first eleven values,
// missing ones 0).
SVec<11> fiber_properties(CVec props, double t) noexcept;

// umat_hail's hydrostatic cut-off switch: one value for the process (atomic),
// set by the first point whose mean stress exceeds its props(4); a job start
// clears it.
bool hail_cutoff_active() noexcept;
void reset_hail_cutoff() noexcept;

}  // namespace zk::toplevel

extern "C" {
void umat_fiber_(double* stress, double* statev, double* ddsdde, double* sse, double* spd, double* scd,
                const double* rpl, const double* ddsddt, const double* drplde, const double* drpldt,
                const double* stran, const double* dstran, const double* time, const double* dtime,
                const double* temp, const double* dtemp, const double* predef, const double* dpred,
                const char* materl, const int* ndi, const int* nshr, const int* ntens, const int* nstatv,
                const double* props, const int* nprops, const double* coords, const double* drot, double* pnewdt,
                const double* celent, const double* dfgrd0, const double* dfgrd1, const int* noel,
                const int* npt, const int* kslay, const int* kspt, const int* jstep, const int* kinc,
                std::size_t materl_len) noexcept;
void umat_hail_(double* stress, double* statev, double* ddsdde, double* sse, double* spd, double* scd,
               const double* rpl, const double* ddsddt, const double* drplde, const double* drpldt,
               const double* stran, const double* dstran, const double* time, const double* dtime,
               const double* temp, const double* dtemp, const double* predef, const double* dpred,
               const char* materl, const int* ndi, const int* nshr, const int* ntens, const int* nstatv,
               const double* props, const int* nprops, const double* coords, const double* drot, double* pnewdt,
               const double* celent, const double* dfgrd0, const double* dfgrd1, const int* noel,
               const int* npt, const int* kslay, const int* kspt, const int* jstep, const int* kinc,
               std::size_t materl_len) noexcept;
void umat_hyper_(double* stress, double* statev, double* ddsdde, double* sse, double* spd, double* scd,
                const double* rpl, const double* ddsddt, const double* drplde, const double* drpldt,
                const double* stran, const double* dstran, const double* time, const double* dtime,
                const double* temp, const double* dtemp, const double* predef, const double* dpred,
                const char* materl, const int* ndi, const int* nshr, const int* ntens, const int* nstatv,
                const double* props, const int* nprops, const double* coords, const double* drot, double* pnewdt,
                const double* celent, const double* dfgrd0, const double* dfgrd1, const int* noel,
                const int* npt, const int* kslay, const int* kspt, const int* jstep, const int* kinc,
                std::size_t materl_len) noexcept;
void umat_krause_(double* stress, double* statev, double* ddsdde, double* sse, double* spd, double* scd,
                 const double* rpl, const double* ddsddt, const double* drplde, const double* drpldt,
                 const double* stran, const double* dstran, const double* time, const double* dtime,
                 const double* temp, const double* dtemp, const double* predef, const double* dpred,
                 const char* materl, const int* ndi, const int* nshr, const int* ntens, const int* nstatv,
                 const double* props, const int* nprops, const double* coords, const double* drot, double* pnewdt,
                 const double* celent, const double* dfgrd0, const double* dfgrd1, const int* noel,
                 const int* npt, const int* kslay, const int* kspt, const int* jstep, const int* kinc,
                 std::size_t materl_len) noexcept;
void umat_porosity_(double* stress, double* statev, double* ddsdde, double* sse, double* spd, double* scd,
                   const double* rpl, const double* ddsddt, const double* drplde, const double* drpldt,
                   const double* stran, const double* dstran, const double* time, const double* dtime,
                   const double* temp, const double* dtemp, const double* predef, const double* dpred,
                   const char* materl, const int* ndi, const int* nshr, const int* ntens, const int* nstatv,
                   const double* props, const int* nprops, const double* coords, const double* drot, double* pnewdt,
                   const double* celent, const double* dfgrd0, const double* dfgrd1, const int* noel,
                   const int* npt, const int* kslay, const int* kspt, const int* kinc,
                   std::size_t materl_len) noexcept;
void usermat_fiber_(const int* matid, const int* elemid, const int* kdomintpt, const int* klayer, const int* ksectpt,
                    const int* ldstep, const int* isubst, int* keycut, const int* ndirect, const int* nshear,
                    const int* ncomp, const int* nstatev, const int* nprop, const double* time, const double* dtime,
                    const double* temp, const double* dtemp, double* stress, double* ustatev, double* dsdepl,
                    double* sedel, double* sedpl, double* epseq, const double* strain, const double* dstrain,
                    const double* epspl, const double* prop, const double* coords, double* var0,
                    const double* defgrad_t, const double* defgrad, double* tsstif, double* epszz, double* var1,
                    double* var2, double* var3, double* var4, double* var5, double* var6, double* var7,
                    double* var8) noexcept;
}
