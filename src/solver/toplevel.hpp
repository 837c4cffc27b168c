// Module toplevel: the material routines in the solvers' own conventions.
//
// The elastic lamina as a material point: umat_lamina (implicit solver,
// UMAT list), vumat_lamina (explicit solver, a block of points, VUMAT list),
// hypela_lamina (Marc HYPELA2 list, zeros), and through the bridges of
// module wrapper usermat_lamina (ANSYS USERMAT list) and upermat_lamina
// (Peridigm block).  Vectors of umat_lamina are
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
// The ANSYS USERMAT argument list of the usermat_<model> entries (one
// declaration per member below).  Six-component vectors and dsdepl are in
// cyclic order (11, 22, 33, 12, 23, 13).
using zk_usermat_entry = void(const int* matid, const int* elemid, const int* kdomintpt, const int* klayer,
                              const int* ksectpt, const int* ldstep, const int* isubst, int* keycut,
                              const int* ndirect, const int* nshear, const int* ncomp, const int* nstatev,
                              const int* nprop, const double* time, const double* dtime, const double* temp,
                              const double* dtemp, double* stress, double* ustatev, double* dsdepl, double* sedel,
                              double* sedpl, double* epseq, const double* strain, const double* dstrain,
                              const double* epspl, const double* prop, const double* coords, double* var0,
                              const double* defgrad_t, const double* defgrad, double* tsstif, double* epszz,
                              double* var1, double* var2, double* var3, double* var4, double* var5, double* var6,
                              double* var7, double* var8) noexcept;

// abq_umat_to_ansys_usermat around umat_lamina.
zk_usermat_entry usermat_lamina_;
// abq_umat_to_peridigm_upermat around umat_lamina.
void upermat_lamina_(double* stressnew, double* statenew, const double* stressold, const double* stateold,
                     const double* straininc, const double* props, const double* steptime, const double* totaltime,
                     const double* dt, const int* matid, const int* npoint, const int* ndir, const int* nshr,
                     const int* nstatev, const int* nprops) noexcept;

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
