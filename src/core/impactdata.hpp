// Module impactdata: the state of the impactors of an impact analysis.
#pragma once

#include "core/table.hpp"

namespace zk::impactdata {

// (20, nimp): state record of impactor k in column k.  Rows: 1 contact force,
// 2 contact radius, 3 contact depth, 4 displacement, 5 velocity,
// 6 acceleration, 7 mass, 8..10 time-integration parameters (alpha, beta,
// gamma; all -1 central difference, -2 weighted update, all 0 no advance),
// 11 and 12 force and radius of the previous increment, 13 working value of
// the implicit impactor element, 14 running maximum of the force (starts as
// the impactor's number k, which the impactor elements read back as its
// identifier), 15 running maximum of the depth (starts at 1e-10),
// 16 end-of-impact flag (1.0 once over), 17 and 18 contact-law parameters,
// 19 mid-increment velocity, 20 previous time increment or update weight.
inline Table<double, 2> cprops{job_table};
// (nsvars - 20, nimp): contact state of the implicit impactor element.
inline Table<double, 2> csvars;

inline constexpr int record_rows = 20;
inline constexpr double gravity = 9.80665;

// Puts the start values into column k of cprops (indices from 1; the column
// must exist): 0 everywhere except row 6 (gravity), row 14 (k) and row 15 (1e-10).
inline void start_record(int k) noexcept {
    for (int r = 1; r <= record_rows; ++r) cprops(r, k) = 0.0;
    cprops(6, k) = gravity;
    cprops(14, k) = static_cast<double>(k);
    cprops(15, k) = 1e-10;
}

}  // namespace zk::impactdata
