/*
 * start_record(2) rewrites column 2 of the 20 by 2 table cprops with its start values, here shown
 * by overwriting a column filled with 5.0.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "core/errorhandling.hpp"
#include "core/impactdata.hpp"
#include "core/materialdata.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "mechanics/laminates/lamina.hpp"

TEST(ImpactTables, StartRecord) {
    namespace id = zk::impactdata;
    id::cprops.allocate(20, 2);
    id::cprops.fill(5.0);
    id::start_record(2);
    const double want[20] = {0, 0, 0, 0, 0, 9.80665, 0, 0, 0, 0, 0, 0, 0, 2, 1e-10, 0, 0, 0, 0, 0};
    for (int r = 1; r <= 20; ++r) EXPECT_EQ(id::cprops(r, 2), want[r - 1]) << "row " << r;
    // Column 1 keeps its fill, so only the given record is started.
    EXPECT_EQ(id::cprops(1, 1), 5.0);
    id::cprops.release();
}
