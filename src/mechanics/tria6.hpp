// Module tria6: shape functions of the 6-node triangle in area coordinates
// (xi, eta), L = 1 - xi - eta.  Nodes: the corners (0,0), (1,0), (0,1), then
// the mid-sides of the edges 1-2, 2-3, 3-1.
#pragma once

#include <array>

namespace zk::tria6 {

inline constexpr int nodes = 6;
inline constexpr std::array<std::array<double, 2>, nodes> node_coords{
    {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {0.5, 0.0}, {0.5, 0.5}, {0.0, 0.5}}};

// Node a (0-based, a < nodes), coordinates d, dd (0 xi, 1 eta), unchecked.
double value(double xi, double eta, int a) noexcept;
double first(double xi, double eta, int a, int d) noexcept;
double second(int a, int d, int dd) noexcept;  // constant over the element

// Node inode and ordinals idvar, iidvar 1-based.  The ordinals are checked
// first, then the node; one out of range records a warning (-2) and gives 0.
double sf(double xi, double eta, int inode) noexcept;
double first_deriv_sf(double xi, double eta, int inode, int idvar) noexcept;
double second_deriv_sf(double xi, double eta, int inode, int idvar, int iidvar) noexcept;

}  // namespace zk::tria6

extern "C" {
double tria6sf_(const double* xi, const double* eta, const int* inode) noexcept;
double tria6firstderivsf_(const double* xi, const double* eta, const int* inode, const int* idvar) noexcept;
double tria6secondderivsf_(const double* xi, const double* eta, const int* inode, const int* idvar,
                           const int* iidvar) noexcept;
}
