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

// ---- the resin material --------------------------------------------------------
//
// umat_resin: a pure polymer resin at one point (UMAT list; Nye order,
// engineering shears; nstresscomp 6, or 4 for plane strain).  The law is the
// job's materialdata::modelid (0 secant-modulus isotropic, 1 Kaestner, 2
// Krause, 3 non-constant Poisson ratio, 4 paraboloid plasticity, 5 dev/vol
// hyperelastic, 6 cubic, 7 strain-dependent orthotropic); a polymer criterion
// from the tag at characters 10 to 20 of the name ("_GPHASTRAIN", "_GPHA",
// "_GPRA", "_GPBA", "_GPDP"); fatigue cycles when characters 29 to 36 read
// "_FATIGUE" or step jstep(1) of shokriehdata::cycleprops is a fatigue step.
// The point's history is statev (at least 22 slots).  spannung is updated in
// place, tangente written; sse, spd, scd and pnewdt are left alone.  Fewer
// than 22 state variables (with the warning line in increment 1), another
// component count or an unknown model record -3 and leave spannung and
// statev as they are, tangente zero.  Traces for noel = debugdata::edebug.
extern "C" {
void umat_resin_(double* spannung, double* statev, double* tangente, double* sse, double* spd, double* scd,
                 const double* rpl, const double* ddsddt, const double* drplde, const double* drpldt,
                 const double* dehnung, const double* ddehnung, const double* time, const double* dtime,
                 const double* temp, const double* dtemp, const double* predef, const double* dpred,
                 const char* materl, const int* nnormal, const int* nshr, const int* nstresscomp, const int* nstatv,
                 const double* props, const int* nprops, const double* coords, const double* drot, double* pnewdt,
                 const double* celent, const double* dfgrd0, const double* dfgrd1, const int* noel, const int* npt,
                 const int* kslay, const int* kspt, const int* jstep, const int* kinc,
                 std::size_t materl_len) noexcept;
}
