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

// The entries (extern "C") are declared from python/toplevel.pyf in the
// generated header "zelkor_entries/toplevel.hpp". table may be null (absent).
