// Module loaddata: the impactors' load records.
#pragma once

#include "core/table.hpp"

namespace zk::loaddata {

inline int nimp = 0;  // number of impactors

// (12, nimp): load record of impactor k in column k.  Rows: 1 load-shape
// code, 2..4 load centre x, y, z, 5 nearest element, 6 distance of the
// nearest point, 7 distance of the second-nearest point, 8 and 9 effective
// lengths at the nearest point, 10 and 11 at the next point, 12 not used.
inline Table<double, 2> dprops{job_table};

}  // namespace zk::loaddata
