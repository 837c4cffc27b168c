// Module quad8: shape functions of the 8-node (serendipity) quadrilateral:
// the four corners (-1,-1), (1,-1), (1,1), (-1,1), then the mid-sides
// (0,-1), (1,0), (0,1), (-1,0).
#pragma once

#include <array>

namespace zk::quad8 {

inline constexpr int nodes = 8;
inline constexpr std::array<std::array<double, 2>, nodes> node_coords{
    {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}}};

// Node a (0-based, a < nodes), coordinates d, dd (0 xi, 1 eta), unchecked.
double value(double xi, double eta, int a) noexcept;
double first(double xi, double eta, int a, int d) noexcept;
double second(double xi, double eta, int a, int d, int dd) noexcept;

// Node inode and ordinals idvar, iidvar 1-based.  The ordinals are checked
// first, then the node; one out of range records a warning (-2) and gives 0.
double sf(double xi, double eta, int inode) noexcept;
double first_deriv_sf(double xi, double eta, int inode, int idvar) noexcept;
double second_deriv_sf(double xi, double eta, int inode, int idvar, int iidvar) noexcept;

}  // namespace zk::quad8

extern "C" {
double quad8sf_(const double* xi, const double* eta, const int* inode) noexcept;
double quad8firstderivsf_(const double* xi, const double* eta, const int* inode, const int* idvar) noexcept;
double quad8secondderivsf_(const double* xi, const double* eta, const int* inode, const int* idvar,
                           const int* iidvar) noexcept;
}
