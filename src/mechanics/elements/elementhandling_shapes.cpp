// Shape-function matrices of the triangle, the quadrilaterals and the brick.
#include <algorithm>

#include "core/entry.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "mechanics/elements/hex8.hpp"
#include "mechanics/elements/quad4.hpp"
#include "mechanics/elements/quad8.hpp"
#include "mechanics/elements/tria6.hpp"

namespace zk::elementhandling {

// Rows are nodes. Columns hold N, N,xi, N,eta, then N,xixi, N,etaeta, N,xieta; the second
// derivatives of tria6 take no xi, eta arguments.
SMat<6, 6> tria6_shape_matrix(double xi, double eta) noexcept {
    SMat<6, 6> m{};
    for (int a = 0; a < tria6::nodes; ++a) {
        m(a, 0) = tria6::value(xi, eta, a);
        m(a, 1) = tria6::first(xi, eta, a, 0);
        m(a, 2) = tria6::first(xi, eta, a, 1);
        m(a, 3) = tria6::second(a, 0, 0);
        m(a, 4) = tria6::second(a, 1, 1);
        m(a, 5) = tria6::second(a, 0, 1);
    }
    return m;
}

// Only the value and the two natural first derivatives per node; there are no second-derivative
// columns.
SMat<4, 3> quad4_shape_matrix(double xi, double eta) noexcept {
    SMat<4, 3> m{};
    for (int a = 0; a < quad4::nodes; ++a) {
        m(a, 0) = quad4::value(xi, eta, a);
        m(a, 1) = quad4::first(xi, eta, a, 0);
        m(a, 2) = quad4::first(xi, eta, a, 1);
    }
    return m;
}

// The six columns per node are copied in the order quad8::derivatives returns them.
SMat<8, 6> quad8_shape_matrix(double xi, double eta) noexcept {
    SMat<8, 6> m{};
    for (int a = 0; a < quad8::nodes; ++a) {
        const auto d = quad8::derivatives(xi, eta, a);
        for (int c = 0; c < 6; ++c) m(a, c) = d[c];
    }
    return m;
}

// Column 0 holds N and columns 1–3 the natural first derivatives. Columns 7 and 8 hold the mixed
// second derivatives by (xi, eta) and (xi, zeta); columns 4–6 stay zero from m{}.
SMat<8, 9> hex8_shape_matrix(double xi, double eta, double zeta) noexcept {
    SMat<8, 9> m{};
    for (int a = 0; a < hex8::nodes; ++a) {
        m(a, 0) = hex8::value(xi, eta, zeta, a);
        for (int d = 0; d < 3; ++d) m(a, 1 + d) = hex8::first(xi, eta, zeta, a, d);
        m(a, 7) = hex8::second(xi, eta, zeta, a, 0, 1);
        m(a, 8) = hex8::second(xi, eta, zeta, a, 0, 2);
    }
    return m;
}

}  // namespace zk::elementhandling

