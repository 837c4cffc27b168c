// Shape functions of the 6-node triangle.
#include "core/entry.hpp"
#include "mechanics/shape_checks.hpp"
#include "mechanics/tria6.hpp"

namespace zk::tria6 {

// Each function is 1 at its own node and 0 at the other five. For node 3 at (0.5, 0), 4 * 0.5 *
// 0.5 = 1. Any a above 4 takes the last case.
double value(double xi, double eta, int a) noexcept {
    const double l = 1.0 - xi - eta;
    switch (a) {
        case 0: return l * (2.0 * l - 1.0);
        case 1: return 2.0 * xi * (xi - 0.5);
        case 2: return 2.0 * eta * (eta - 0.5);
        case 3: return 4.0 * xi * l;
        case 4: return 4.0 * xi * eta;
        default: return 4.0 * eta * l;
    }
}

// Any d other than 0 gives the eta derivative. For node 0, dL/dxi = dL/deta = -1, so the
// derivative is -(4L - 1) = 4 xi + 4 eta - 3 in both directions.
double first(double xi, double eta, int a, int d) noexcept {
    if (d == 0) {
        switch (a) {
            case 0: return 4.0 * xi + 4.0 * eta - 3.0;
            case 1: return 4.0 * xi - 1.0;
            case 2: return 0.0;
            case 3: return 4.0 - 8.0 * xi - 4.0 * eta;
            case 4: return 4.0 * eta;
            default: return -4.0 * eta;
        }
    }
    switch (a) {
        case 0: return 4.0 * xi + 4.0 * eta - 3.0;
        case 1: return 0.0;
        case 2: return 4.0 * eta - 1.0;
        case 3: return -4.0 * xi;
        case 4: return 4.0 * xi;
        default: return 4.0 - 4.0 * xi - 8.0 * eta;
    }
}

// d + dd selects the column, so (0, 1) and (1, 0) share the mixed entry. Example: node 3, with
// function 4 xi L, has the row -8, -4, 0.
double second(int a, int d, int dd) noexcept {
    // (xi xi, xi eta, eta eta) per node
    static constexpr double table[nodes][3] = {{4, 4, 4}, {4, 0, 0}, {0, 0, 4}, {-8, -4, 0}, {0, 4, 0}, {0, -4, -8}};
    return table[a][d + dd];
}

double sf(double xi, double eta, int inode) noexcept {
    if (!detail::shape_index_ok(inode, nodes, "Warning: Overflow in Tria6SF.")) return 0.0;
    return value(xi, eta, inode - 1);
}

double first_deriv_sf(double xi, double eta, int inode, int idvar) noexcept {
    static constexpr const char* overflow[2] = {"Warning: Overflow in Tria6.Xi.", "Warning: Overflow in Tria6.Eta."};
    // idvar is checked first because the node check takes its message from overflow[idvar - 1],
    // which would be read outside the array for a bad ordinal.
    if (!detail::shape_index_ok(idvar, 2, "Warning: Invalid ordinal in Tria6FirstDerivSF.")) return 0.0;
    if (!detail::shape_index_ok(inode, nodes, overflow[idvar - 1])) return 0.0;
    return first(xi, eta, inode - 1, idvar - 1);
}

// The position is ignored because quadratic shape functions have constant second derivatives.
double second_deriv_sf(double, double, int inode, int idvar, int iidvar) noexcept {
    static constexpr const char* overflow[2][2] = {
        {"Overflow in Tria6.XiXi.", "Warning: Overflow in Tria6.XiEta."},
        {"Warning: Overflow in Tria6.EtaXi.", "Warning: Overflow in Tria6.EtaEta."}};
    if (!detail::shape_index_ok(idvar, 2, "Warning: Invalid 1st ordinal in Tria6")) return 0.0;
    if (!detail::shape_index_ok(iidvar, 2, "Warning: Invalid 2nd ordinal in Tria6.")) return 0.0;
    if (!detail::shape_index_ok(inode, nodes, overflow[idvar - 1][iidvar - 1])) return 0.0;
    return second(inode - 1, idvar - 1, iidvar - 1);
}

}  // namespace zk::tria6

extern "C" double tria6sf_(const double* xi, const double* eta, const int* inode) noexcept {
    // The pointers are dereferenced only inside the lambda handed to zk::guarded_value, which also
    // receives 0.0.
    return zk::guarded_value(0.0, [&] { return zk::tria6::sf(*xi, *eta, *inode); });
}

extern "C" double tria6firstderivsf_(const double* xi, const double* eta, const int* inode,
                                     const int* idvar) noexcept {
    return zk::guarded_value(0.0, [&] { return zk::tria6::first_deriv_sf(*xi, *eta, *inode, *idvar); });
}

extern "C" double tria6secondderivsf_(const double* xi, const double* eta, const int* inode, const int* idvar,
                                      const int* iidvar) noexcept {
    return zk::guarded_value(0.0, [&] { return zk::tria6::second_deriv_sf(*xi, *eta, *inode, *idvar, *iidvar); });
}
