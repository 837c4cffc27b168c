// Module toplevel: the material routines in the solvers' own conventions,
// and the job events that read a job's files into the shared tables.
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

// ---- job events ------------------------------------------------------------------
//
// The implicit protocol (lop): 0 or 4 job start, 1 increment set-up (not
// with the explicit flag), 7 increment set-up, 2 end of increment, 3 end of
// the analysis, anything else nothing.  The job's files are named by
// jobdata::jobfilepath (up to its first NUL, trailing blanks removed) with
// ".pes" or ".inp" (input deck), ".msg" and ".dat"; the card files lie in
// jobdata::joboutdir.  Errors are recorded and the events go on.  Between
// calls the events keep the impactors' force windows, their fill counts and
// the shell count of the last element-reference capture; the end of the
// analysis releases them with the job tables.
void job_event(int lop, double dtime, int kstep, int kinc, bool explicit_flag);
// 2: clears the transverse stresses; 3: releases the job tables.
void access_event(int lop);
// The explicit protocol: event k (0 analysis start, 1 step start, 2
// increment set-up, 3 increment start, 4 increment end, 5 step end, 6
// analysis end) as a job event with the explicit flag; a process of rank
// other than 0 passes on only events 4 and 5 once the step table exists.
void explicit_job_event(int k, int kstep, int kinc, double dtime, int mpi_rank);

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
// exflag may be null (absent: the implicit protocol)
void uexternaldb_iocontrol_(const int* lop, const int* lrestart, const double* time, const double* dtime,
                            const int* kstep, const int* kinc, const int* exflag) noexcept;
void uaccess_iocontrol_(const int* lop, const double* dtime) noexcept;
// mpi_rank may be null (absent: the main process)
void vuexternaldb_iocontrol_(const int* k, const int* i_array, const int* niarray, const double* r_array,
                             const int* nrarray, const int* mpi_rank) noexcept;
}
