// Module bukdata: buckling records of the sub-laminates cut out by the
// delaminations, per ply interface record j (1..max(1, nplies - 1)), damage
// and section.
#pragma once

#include "core/table.hpp"

namespace zk::bukdata {

// (4, m, ndmg, nsec): 1 delaminated interface bounding the sub-laminate,
// 2 and 3 its first and last ply, 4 side (0 below, 1 above); 0 = no record.
inline Table<int, 4> bukintdatalist{job_table};
// (12, m, ndmg, nsec): 1 buckling strain, 2 knock-down factor, 3 buckling
// load nx, 4 and 5 half-axes, 6 angle, 7..12 buckling mode; 0 = no record.
inline Table<double, 4> bukrealdatalist{job_table};

}  // namespace zk::bukdata
