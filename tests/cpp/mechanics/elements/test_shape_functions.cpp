// The node-table forms of the shape functions (used node by node by the
// element kinematics) agree with the checked 1-based forms.
#include <gtest/gtest.h>

#include "core/errorhandling.hpp"
#include "mechanics/elements/hex8.hpp"
#include "mechanics/elements/quad4.hpp"
#include "mechanics/elements/quad8.hpp"
#include "mechanics/elements/tria6.hpp"

TEST(ShapeFunctionTables, UncheckedFormsEqualCheckedForms) {
    zk::errorhandling::reset_error_record(true);
    const double xi = 0.31, eta = -0.27, zeta = 0.6;
    for (int a = 0; a < zk::quad8::nodes; ++a) {
        EXPECT_EQ(zk::quad8::value(xi, eta, a), zk::quad8::sf(xi, eta, a + 1));
        EXPECT_EQ(zk::hex8::value(xi, eta, zeta, a), zk::hex8::sf(xi, eta, zeta, a + 1));
        for (int d = 0; d < 2; ++d) {
            EXPECT_EQ(zk::quad8::first(xi, eta, a, d), zk::quad8::first_deriv_sf(xi, eta, a + 1, d + 1));
            for (int dd = 0; dd < 2; ++dd)
                EXPECT_EQ(zk::quad8::second(xi, eta, a, d, dd), zk::quad8::second_deriv_sf(xi, eta, a + 1, d + 1, dd + 1));
        }
    }
    for (int a = 0; a < zk::tria6::nodes; ++a)
        EXPECT_EQ(zk::tria6::second(a, 0, 1), zk::tria6::second_deriv_sf(0.1, 0.2, a + 1, 2, 1));
    for (int a = 0; a < zk::quad4::nodes; ++a)
        EXPECT_EQ(zk::quad4::first(xi, eta, a, 1), zk::quad4::first_deriv_sf(xi, eta, a + 1, 2));
    EXPECT_EQ(zk::errorhandling::errstat, 0);
}
