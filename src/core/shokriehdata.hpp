// Module shokriehdata: fatigue cycle parameters per analysis step (column k
// = step k, 1..nsteps).
#pragma once

#include "core/table.hpp"

namespace zk::shokriehdata {

inline double dnf = 0.0;      // allowed cycle jump of umat_resin (set from Python)
inline double dnfshok = 0.0;  // cycle jump of GetShokrieh (set from Python)
// (c, nsteps): tabulated cycle numbers of step k; cycles(1, k) is also its
// current cycle number.
inline Table<double, 2> cycles{job_table};
// (r, nsteps): 1 not read, 2 fatigue flag, 3 cycle-jump algorithm, 4 load
// period, 5 calculation time, 6 maximum cycles, 7 and 8 minimum and maximum
// jump, 9 allowed jump of umat_resin, 10 maximum cycle, 11 limit of the
// gradual degradation.
inline Table<double, 2> cycleprops{job_table};

}  // namespace zk::shokriehdata
