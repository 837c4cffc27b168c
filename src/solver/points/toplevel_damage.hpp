// The damage framework at a ply point (toplevel_damage.cpp).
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
#pragma once

#include <cstddef>
#include <string_view>

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::toplevel {

inline constexpr int damage_slots = 40;
using DamageBlock = SVec<damage_slots>;
// The explicit table of a point: temperature, stress and strain in Voigt
// order, three characteristic element lengths.
using DamageTable = SVec<16>;

// The built-in maximum damages, used when the ply's pelimits column holds a
// -1 (or pelimits is absent): general, fibre, matrix, delamination, core,
// buckled delamination, twice (the sets differ in the fibre value only).
inline constexpr SVec<12> builtin_dmax{0.999, 0.999, 0.995, 0.7, 0.999, 0.999,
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
// A call that meets a value that is not finite (the ply stress, a failure
// index, a fracture angle, the element length, a damage of the data sets,
// the input of the fracture-plane degradation) records -3 "gen_damage:
// <what> not finite (<value>); state kept", writes neither the field
// variables nor the explicit ply stress and returns false: block then holds
// a partial update, and the caller keeps the block it had stored.
bool damage_point(DamageBlock& block, Mat field, const DamagePoint& p);

// Increment number of an explicit call: the smallest integer not below
// steptime / dt - 2.220446049250313e-16; 0 when dt is 0 or the quotient is
// not finite or does not fit a 4-byte integer.
int explicit_increment(double steptime, double dt) noexcept;

// The fresh-state marker (the largest double) in the last entry of an
// all-zero state vector; false (nothing changed) otherwise.
bool mark_fresh_state(Vec statev) noexcept;

}  // namespace zk::toplevel

extern "C" {
// table may be null (absent)
void gen_damage_(double* field, double* statev, zk::Fixed<const double, 3, 3> tdirect, zk::Fixed<const double, 3, 3> t,
                 const double* celent, zk::Fixed<const double, 2> time, const double* dtime, const char* cmname,
                 const int* nfield, const int* nstatv, const int* noel, const int* npt, const int* layer,
                 const int* kspt, const int* kstep, const int* kinc, const double* coord,
                 zk::Fixed<const double, 16> table, std::size_t cmname_len) noexcept;
void usdfld_dmg_(double* field, double* statev, double* pnewdt, zk::Fixed<const double, 3, 3> tdirect,
                 zk::Fixed<const double, 3, 3> t, const double* celent, zk::Fixed<const double, 2> time,
                 const double* dtime, const char* cmname, const char* orname, const int* nfield, const int* nstatv,
                 const int* noel, const int* npt, const int* layer, const int* kspt, const int* kstep, const int* kinc,
                 const int* ndi, const int* nshr, const double* coord, const int* jmac, const int* jmatyp,
                 const int* matlayo, const int* laccfla, const int* threadid, std::size_t cmname_len,
                 std::size_t orname_len) noexcept;
void vusdfld_dmg_(const int* nblock, const int* nstatev, const int* nfieldv, const int* nprops, const int* ndir,
                  const int* nshr, const int* jelem, const int* kintpt, const int* klayer, const int* ksecpt,
                  const int* kstep, const double* temp, const double* steptime, const double* totaltime,
                  const double* dt, const char* cmname, const double* coordmp,
                  zk::Fixed<const double, zk::adjustable, 3, 3> tdirect,
                  zk::Fixed<const double, zk::adjustable, 3, 3> t, const double* charlength, const double* props,
                  const double* stateold, const double* stressold, const double* strainold, double* statenew,
                  double* field, const int* threadid, std::size_t cmname_len) noexcept;
}
