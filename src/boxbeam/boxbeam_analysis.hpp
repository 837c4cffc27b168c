// The state of one run of the section analysis: its work arrays and the
// values that one stage hands to the next.  Private to the analysis.
#pragma once

#include "boxbeam/boxbeam.hpp"

namespace zk::boxbeam {

// Lists of wall numbers, `count(l)` entries in column l of `walls`.
struct WallLists {
    Table<int, 2> walls;
    Table<int, 1> count;
    void allocate(extent_t lists, extent_t capacity) noexcept {
        walls.allocate(capacity, lists);
        count.allocate(lists);
    }
    void append(extent_t list, int wall) noexcept { walls(++count(list), list) = wall; }
};

// Work arrays, allocated fresh (zero-filled) for every call.
struct Workspace {
    extent_t maxw, maxg, maxz;
    Table<double, 1> lk, skyk, skzk;
    Table<double, 1> deltyk, deltzk, fstsym, fstszm, ruk, truyk, truzk, ddqyk, ddqzk, sstyk, sstzk;
    WallLists ial, iala, ibeta;
    Table<double, 2> c, cc;
    Table<double, 1> rv;
    Table<int, 1> irv;
    Table<double, 1> zfa, scale;

    Workspace(extent_t walls, extent_t booms, extent_t cells) noexcept;
};

struct Analysis {
    Workspace w;
    // load copies (my and mz become the principal moments)
    double qx = 0, qy = 0, qz = 0, mx = 0, my = 0, mz = 0;
    // mass moments about axes through the stiffness centre parallel to y and z
    double iyyd = 0, izyd = 0, izzd = 0;
    double sina = 0, cosa = 1, sin2 = 0, cos2 = 1, sin2al = 0, cos2al = 1;
    // only reported
    double dyyvrt = 0, dzyvrt = 0, dzzvrt = 0, ditt = 0, dittvrt = 0, degrees = 0;
    double msy = 0, msz = 0, e0 = 0, ky = 0, kz = 0;

    Analysis(extent_t walls, extent_t booms, extent_t cells) noexcept : w(walls, booms, cells) {}

    // Principal coordinates (y*, z*) of a point.
    double ystar(double y, double z) const noexcept;
    double zstar(double y, double z) const noexcept;
    // Axial strain of the load case at a point.
    double strain_at(double y, double z) const noexcept { return e0 + ky * zstar(y, z) + kz * ystar(y, z); }
};

// Stages, in the order of the analysis.
void section_quantities(Analysis& a) noexcept;
void axial_flows(Analysis& a) noexcept;

}  // namespace zk::boxbeam
