// Module damagedata: the damage data set.
//
// Index orders: extent tables (3, ply, damage), delamination (3, interface,
// damage) with interfaces 1..max(1, nplies - 1) (interface i between plies i
// and i+1); position records (value, damage); outlines (value, ply, mode,
// damage) with modes 1 general, 2 fibre, 3 matrix, 4 delamination, 5 core,
// 6 user.
#pragma once

#include "core/table.hpp"

namespace zk::damagedata {

inline int ndmg = 0;  // number of damages

// (1): first-use marker: -1 when created by allocatedamagedata, 0 once the
// extent tables were cleared.
inline Table<int, 1> damagedds{job_table};
// (3, nplies, ndmg): rows 1 and 2 the half-axes a, b of the ellipse of damage
// d in ply p; row 3 not read.
inline Table<double, 3> generaldds{job_table};
inline Table<double, 3> fiberdds{job_table};
inline Table<double, 3> matrixdds{job_table};
// (3, max(1, nplies - 1), ndmg): rows 1 and 2 half-axes, row 3 interface angle.
inline Table<double, 3> delamdds{job_table};
inline Table<double, 3> coredds{job_table};
inline Table<double, 3> userdds;
inline Table<double, 2> dmgshape{job_table};  // shape parameters (not used by the library)
// (n, ndmg): rows 1..3 reference point x, y, z, the last value given the
// in-plane angle in degrees; padded with -1.797...e308.
inline Table<double, 2> dmgplane{job_table};
// (n, nplies, 6, ndmg): polygon outline x, y, z per point, the rest 1.797...e308.
inline Table<double, 4> dmgpoints{job_table};

}  // namespace zk::damagedata
