// The state of one run of the section analysis: its work arrays and the
// values that one stage hands to the next.  Private to the analysis.
#pragma once

#include "boxbeam/boxbeam.hpp"
#include "boxbeam/boxbeam_report.hpp"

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

// Work arrays, allocated fresh (zero-filled) for every call and sized by the
// section's own counts (at least 1 each), not by the capacities of the
// tables: `walls`, `booms` and `cells` rows, and `sides` entries in the wall
// list of a cell (the longest contour).
struct Workspace {
    extent_t maxw, maxg, maxz;
    Table<double, 1> lk, skyk, skzk;
    Table<double, 1> deltyk, deltzk, fstsym, fstszm, ruk, truyk, truzk, ddqyk, ddqzk, sstyk, sstzk;
    WallLists ial, iala, ibeta;
    Table<double, 2> c, cc;
    Table<double, 1> rv;
    Table<int, 1> irv;
    Table<double, 1> zfa, scale;
    Table<double, 1> t0_load;  // the load case's start flows, for the nodal forces

    Workspace(extent_t walls, extent_t booms, extent_t cells, extent_t sides) noexcept;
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
    // the shear-flow system
    int igaz = 0, igaz1 = 0, kwp1 = 0, kwp2 = 0;
    double qys = 0, qzs = 0;  // principal shear forces Qy*, Qz* of the load case
    double rmx = 0;           // moment of the varying parts of the load case's flows

    Analysis(extent_t walls, extent_t booms, extent_t cells, extent_t sides) noexcept
        : w(walls, booms, cells, sides) {}

    // Principal coordinates (y*, z*) of a point.
    double ystar(double y, double z) const noexcept;
    double zstar(double y, double z) const noexcept;
    // Axial strain of the load case at a point.
    double strain_at(double y, double z) const noexcept { return e0 + ky * zstar(y, z) + kz * ystar(y, z); }
};

// Stages, in the order of the analysis; each writes its report blocks.  The
// shear-flow stages return false when the analysis ends there.
void echo_input(Report& r);
void section_quantities(Analysis& a, Report& r);
void axial_flows(Analysis& a, Report& r);
bool assemble_shear_system(Analysis& a, Report& r);
bool shear_centre(Analysis& a, Report& r);
bool load_case_flows(Analysis& a, Report& r);
void mass_moments(Analysis& a, Report& r);
bool torsional_stiffness(Analysis& a, Report& r);
// A wall's record of flows and strains at its start, middle and end.
void wall_record(Report& r, int k, double f0, double f2, double fl, double s0, double s2, double sl);
// Nodal forces of the first maxw walls from the start flows t0 (and the
// middle and end flows of the tables), printed.
void knkrft(int maxw, CVec t0, Report& r);

}  // namespace zk::boxbeam
