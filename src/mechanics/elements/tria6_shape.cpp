// Shape functions of the 6-node triangle.
#include "core/entry.hpp"
#include "mechanics/elements/shape_checks.hpp"
#include "mechanics/elements/tria6.hpp"

namespace zk::tria6 {

double sf(double xi, double eta, int inode) noexcept {
    // inode 1..6 becomes kernel index 0..5. A value of 0 or 7 records the overflow text and
    // returns 0 without evaluating.
    if (!detail::shape_index_ok(inode, nodes, "Warning: Overflow in Tria6SF.")) return 0.0;
    return value(xi, eta, inode - 1);
}

double first_deriv_sf(double xi, double eta, int inode, int idvar) noexcept {
    // This table is indexed by idvar - 1 only after first_deriv_args_ok has confirmed that idvar
    // is 1 or 2, so the lookup stays in bounds.
    static constexpr const char* overflow[2] = {"Warning: Overflow in Tria6.Xi.", "Warning: Overflow in Tria6.Eta."};
    if (!detail::first_deriv_args_ok(inode, idvar, nodes, "Warning: Invalid ordinal in Tria6FirstDerivSF.",
                                     overflow))
        return 0.0;
    return first(xi, eta, inode - 1, idvar - 1);
}

// Second derivatives of the quadratic triangle are constant, so the coordinates are unused.
double second_deriv_sf(double, double, int inode, int idvar, int iidvar) noexcept {
    static constexpr const char* overflow[2][2] = {
        {"Overflow in Tria6.XiXi.", "Warning: Overflow in Tria6.XiEta."},
        {"Warning: Overflow in Tria6.EtaXi.", "Warning: Overflow in Tria6.EtaEta."}};
    if (!detail::second_deriv_args_ok(inode, idvar, iidvar, nodes, "Warning: Invalid 1st ordinal in Tria6",
                                      "Warning: Invalid 2nd ordinal in Tria6.", overflow))
        return 0.0;
    // The table column is d + dd, so the mixed orders share one column. For example, inode 4 with
    // idvar 1, iidvar 2 reads table[3][1] = -4.
    return second(inode - 1, idvar - 1, iidvar - 1);
}

}  // namespace zk::tria6

