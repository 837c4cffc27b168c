// Module tria6: shape functions of the 6-node triangle in area coordinates
// (xi, eta), L = 1 - xi - eta.  Nodes: the corners (0,0), (1,0), (0,1), then
// the mid-sides of the edges 1-2, 2-3, 3-1.
#pragma once

#include <array>

#include "core/views.hpp"

namespace zk::tria6 {

inline constexpr int nodes = 6;
inline constexpr std::array<Vec2, nodes> node_coords{
    {{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}, {0.5, 0.0}, {0.5, 0.5}, {0.0, 0.5}}};

// Node a (0-based, a < nodes), coordinates d, dd (0 xi, 1 eta), unchecked.
inline double value(double xi, double eta, int a) noexcept {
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

inline double first(double xi, double eta, int a, int d) noexcept {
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

inline double second(int a, int d, int dd) noexcept {
    // (xi xi, xi eta, eta eta) per node
    static constexpr double table[nodes][3] = {{4, 4, 4}, {4, 0, 0}, {0, 0, 4}, {-8, -4, 0}, {0, 4, 0}, {0, -4, -8}};
    return table[a][d + dd];
}

// Node inode and ordinals idvar, iidvar 1-based.  The ordinals are checked
// first, then the node; one out of range records a warning (-2) and gives 0.
double sf(double xi, double eta, int inode) noexcept;
double first_deriv_sf(double xi, double eta, int inode, int idvar) noexcept;
double second_deriv_sf(double xi, double eta, int inode, int idvar, int iidvar) noexcept;

}  // namespace zk::tria6

