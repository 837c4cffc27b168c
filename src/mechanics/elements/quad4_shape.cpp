// Shape functions of the 4-node quadrilateral.
#include "core/entry.hpp"
#include "mechanics/elements/quad4.hpp"
#include "mechanics/elements/shape_checks.hpp"

namespace zk::quad4 {

// inode 1 to 4 maps to index 0 to 3 only after the check. For example, inode 3 at (1, 1) gives 2 *
// 2 / 4 = 1.
double sf(double xi, double eta, int inode) noexcept {
    if (!detail::shape_index_ok(inode, nodes, "Warning: Overflow in Quad4SF.")) return 0.0;
    return value(xi, eta, inode - 1);
}

// idvar 1 gives the xi derivative and 2 the eta derivative. For example, inode 1 at the origin
// gives -0.25 for either.
double first_deriv_sf(double xi, double eta, int inode, int idvar) noexcept {
    static constexpr const char* overflow[2] = {"Warning: Overflow in Quad4FirstDerivSF.Xi.",
                                                "Warning: Overflow in Quad4FirstDerivSF.Eta."};
    if (!detail::first_deriv_args_ok(inode, idvar, nodes, "Warning: Invalid 1st ordinal in Quad4FirstDerivSF.",
                                     overflow))
        return 0.0;
    return first(xi, eta, inode - 1, idvar - 1);
}

}  // namespace zk::quad4

