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

// ---- damage framework at a ply point -------------------------------------------------
//
// gen_damage keeps the damage state of one ply point in the last 40 state
// variables (the damage block; slot k is statev(nstatv - 40 + k)) and in the
// field variables, driven by the step type of jobdata::stepid: damage from
// the predefined data sets in initialisation and DIC steps, the failure-mode
// dispatchers in later steps of the other types, growth of damage 1 from
// failed points in later steps other than 0 to 3 and 5.  usdfld_dmg (USDFLD
// list) calls it without a table, vusdfld_dmg (VUSDFLD list) once per point
// of a block with the point's explicit table; gen_sdvini (SDVINI list) marks
// a fresh point.  The shared tables are read as the running job left them: a
// table that is absent means "none" (the steps that need it are skipped and
// nothing is recorded); a ply, section, element slot, point or count that
// does not fit an allocated table records -3 naming gen_damage and the value,
// and the steps that need it are skipped.  No heap work per call once the
// point's ply and section are known, apart from the once-per-element shell
// stress recovery of large sections.
#include <string_view>

namespace zk::toplevel {

inline constexpr int damage_slots = 40;
using DamageBlock = SVec<damage_slots>;
// The explicit table of a point: temperature, stress and strain in Voigt
// order, three characteristic element lengths.
using DamageTable = SVec<16>;

// The built-in maximum damages, used when the ply's pelimits column holds a
// -1 (or pelimits is absent): general, fibre, matrix, delamination, core,
// buckled delamination, twice (the sets differ in the fibre value only).
inline constexpr std::array<double, 12> builtin_dmax{0.999, 0.999, 0.995, 0.7, 0.999, 0.999,
                                                     0.999, 0.97,  0.995, 0.7, 0.999, 0.999};

struct DamagePoint {
    Mat3 tdirect{};  // material directions at the point (columns)
    Mat3 t{};
    double celent = 0.0;
    std::string_view cmname;  // material name with its "_l@n@" and "_s@n@" tags
    int noel = 0, npt = 0, layer = 0, kspt = 0, kstep = 0, kinc = 0;
    Vec3 coord{};
    const DamageTable* table = nullptr;  // the explicit table when present
};

// Whether a passed table counts as present: some entry differs from -1.
bool table_present(const double* table) noexcept;

// One point: block holds the last 40 state variables (updated in place),
// field is the 1 x nfield row of the point's field variables (any stride).
void damage_point(DamageBlock& block, Mat field, const DamagePoint& p);

// Increment number of an explicit call: the smallest integer not below
// steptime / dt - 2.220446049250313e-16; 0 when dt is 0 or the quotient is
// not finite or does not fit a 4-byte integer.
int explicit_increment(double steptime, double dt) noexcept;

// The fresh-state marker (the largest double) in the last entry of an
// all-zero state vector; false (nothing changed) otherwise.
bool mark_fresh_state(Vec statev) noexcept;

}  // namespace zk::toplevel

extern "C" {
void gen_sdvini_(double* statev, const double* coords, const int* nstatv, const int* ncrds, const int* noel,
                 const int* npt, const int* layer, const int* kspt) noexcept;
// table may be null (absent)
void gen_damage_(double* field, double* statev, const double* tdirect, const double* t, const double* celent,
                 const double* time, const double* dtime, const char* cmname, const int* nfield, const int* nstatv,
                 const int* noel, const int* npt, const int* layer, const int* kspt, const int* kstep,
                 const int* kinc, const double* coord, const double* table, std::size_t cmname_len) noexcept;
void usdfld_dmg_(double* field, double* statev, double* pnewdt, const double* tdirect, const double* t,
                 const double* celent, const double* time, const double* dtime, const char* cmname,
                 const char* orname, const int* nfield, const int* nstatv, const int* noel, const int* npt,
                 const int* layer, const int* kspt, const int* kstep, const int* kinc, const int* ndi,
                 const int* nshr, const double* coord, const int* jmac, const int* jmatyp, const int* matlayo,
                 const int* laccfla, const int* threadid, std::size_t cmname_len, std::size_t orname_len) noexcept;
void vusdfld_dmg_(const int* nblock, const int* nstatev, const int* nfieldv, const int* nprops, const int* ndir,
                  const int* nshr, const int* jelem, const int* kintpt, const int* klayer, const int* ksecpt,
                  const int* kstep, const double* temp, const double* steptime, const double* totaltime,
                  const double* dt, const char* cmname, const double* coordmp, const double* tdirect,
                  const double* t, const double* charlength, const double* props, const double* stateold,
                  const double* stressold, const double* strainold, double* statenew, double* field,
                  const int* threadid, std::size_t cmname_len) noexcept;
}
