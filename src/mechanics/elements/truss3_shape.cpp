// Shape functions of the 3-node line.
#include "core/entry.hpp"
#include "mechanics/elements/shape_checks.hpp"
#include "mechanics/elements/truss3.hpp"

namespace zk::truss3 {

double sf(double xi, int inode) noexcept {
    // Nodes 1..3 become kernel indices 0..2; anything else records the text and gives 0 before the
    // kernel is reached.
    if (!detail::shape_index_ok(inode, nodes, "Warning: Overflow in Truss3SF.")) return 0.0;
    return value(xi, inode - 1);
}

double first_deriv_sf(double xi, int inode) noexcept {
    // The same check with its own text; the derivative takes no ordinal.
    if (!detail::shape_index_ok(inode, nodes, "Warning: Overflow in Truss3FirstDerivSF.")) return 0.0;
    return first(xi, inode - 1);
}

}  // namespace zk::truss3

