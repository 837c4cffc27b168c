// The box-beam section analysis: properties and force flows of one
// thin-walled multi-cell beam cross-section under one load case.
//
// The section is idealised as booms (concentrated stiffness and mass at a
// point, `gurt`), straight walls between two booms (`wand`) and closed cells
// whose contours run along walls (`zelle`).  All of its data lives in the
// process-global tables below, allocated once by `initialize` and never
// released; the counts `ig`, `kw` and `az` tell how many rows are in use.
// Indices of booms, walls and cells start at 1, as do the table indices.
//
// Coordinates: x along the beam axis, y and z in the section plane,
// right-handed; units are consistent (force K, length L, mass M); angles in
// radians; strains and axial flows are positive in tension.
#pragma once

#include <string>
#include <vector>

#include "core/fortran.hpp"
#include "core/table.hpp"
#include "core/types.hpp"
#include "core/views.hpp"

namespace zk::boxbeam {

// ---- data modules --------------------------------------------------------------

namespace boxtypes = ::zk::types;  // the kind constants, same values as module types

inline constexpr std::size_t path_length = 240;

// Report files (names blank-padded; trailing blanks are not part of the name).
struct ReportFiles {
    char csinfopath[path_length] = {};  // section report
    char vbinfopath[path_length] = {};  // extra print of intermediate values
};
inline ReportFiles path;

// Capacities as requested from the initialiser; nothing reads them.
struct Requested {
    int maxgu = 0;  // booms
    int maxwa = 0;  // walls
    int maxze = 0;  // cells
};
inline Requested restr;

// Report control.
struct ReportControl {
    lgl druck = false_v;  // write the section report
    lgl exdru = false_v;  // with druck: also the extra print
    int klog = 0;         // channel of the report (the extra print uses 10 klog)
};
inline ReportControl steuer;

// The load case, referred to the origin of the reference system.
struct LoadCase {
    char kennz[80] = {};  // title; read and written by nothing
    double qqx = 0, qqy = 0, qqz = 0;  // axial force, shear forces along y and z
    double qmx = 0, qmy = 0, qmz = 0;  // torque, bending moments about y and z
};
inline LoadCase spanug;

// Results of one analysis.
struct SectionResults {
    double ys = 0, zs = 0;          // stiffness centre
    double yt = 0, zt = 0;          // mass centre
    double ymst = 0, zmst = 0;      // shear centre, principal axes through the stiffness centre
    double ymstac = 0, zmstac = 0;  // shear centre, reference system
    double bx = 0;                  // axial stiffness
    double alpha = 0;               // principal-axes angle
    double dyyste = 0, dzzste = 0;  // principal bending stiffnesses
    double dyy = 0, dzy = 0, dzz = 0;  // stiffness moments about the stiffness centre
    double dt = 0;                  // torsional stiffness
    double m = 0;                   // mass per beam length
    double iyys = 0, izzs = 0, izys = 0;  // mass moments about the shear centre (principal directions)
    double itt = 0;                 // polar mass moment about the mass centre
};
inline SectionResults quer;

namespace gurt {  // booms
inline int ig = 0;
inline Table<double, 1> yi, zi;  // position
inline Table<double, 1> bi;      // axial stiffness
inline Table<double, 1> myi;     // mass per beam length
}  // namespace gurt

namespace wand {  // walls
inline int kw = 0;
inline Table<int, 1> ig1, ig2;     // booms at the start and the end
inline Table<int, 1> it;           // type code (only echoed)
inline Table<double, 1> yk0, zk0;  // start point
inline Table<double, 1> yklk, zklk;  // end point
inline Table<double, 1> bk, gk;    // axial and shear stiffness per wall length
inline Table<double, 1> rhok;      // mass per beam length and wall length
inline Table<double, 1> e, th;     // read by nothing
}  // namespace wand

namespace zelle {  // cells
inline int az = 0;                 // 0: open section
inline Table<int, 1> iak;          // number of booms on the contour of cell k
inline Table<int, 2> ia;           // (maxg, maxz): ia(j, k) the j-th boom of cell k's contour
}  // namespace zelle

namespace kraft {  // flows per wall
inline Table<double, 1> nx0, nxl2, nxl;  // axial flows at start, middle, end
inline Table<double, 1> t0;              // (2 maxw): shear flows at the start; beyond kw: further unknowns
inline Table<double, 1> tl2, tl;         // shear flows at the middle and the end
}  // namespace kraft

namespace epigam {  // strains
inline Table<double, 2> epi;    // (maxw, 3): axial strain at start, middle, end
inline Table<double, 2> gam;    // (maxw, 3): shear strain at start, middle, end
inline Table<double, 1> epigu;  // (maxg): axial strain of each boom
}  // namespace epigam

// ---- allocation and initialisation ------------------------------------------------

// Each allocator creates only its absent tables (an allocated table keeps its
// extents and contents); negative sizes count as 0.  Exhausted memory or a
// byte count that overflows ends the process with the allocation message.
void allocate_wall_data(int maxw) noexcept;
void allocate_cap_data(int maxg) noexcept;
void allocate_cell_data(int maxz, int maxg) noexcept;
void allocate_force_data(int maxw) noexcept;
void allocate_epigam_data(int maxw, int maxg) noexcept;
void allocate_all(int maxw, int maxg, int maxz) noexcept;

inline constexpr int default_capacity = 100;

// Sizes and clears the tables: counts, results and load case 0, rows 1 to
// the sizes given cleared.  The tables keep the extents of their first
// allocation: rows beyond a smaller size keep their contents, and sizes above
// the allocation clear only up to it and record status -3 with both sizes.
void initialize(int nw = default_capacity, int ng = default_capacity, int nz = default_capacity) noexcept;

// Rows usable in every table of a kind (0 while unallocated).
struct Capacities {
    extent_t walls = 0, booms = 0, cells = 0;
};
Capacities capacities() noexcept;
bool tables_allocated() noexcept;

// ---- analysis ----------------------------------------------------------------------

// Runs the section analysis on the tables and leaves its results in quer,
// kraft and epigam.  Without tables it does nothing; counts beyond the
// capacities are recorded (status -3) and nothing is computed.
void get_equivalent_xsection();

// Equivalent forces at the start (node 1), the middle (2) and the end (3) of
// each of the first maxw walls, as for a three-node element with quadratic
// shape functions: pknt(k, j, d) along x (d = 1) from the axial flows, along
// y and z (d = 2, 3) from the shear flows, whose start values are t0 and
// whose middle and end values are those of the tables; spx, spy, spz their
// sums.  maxw beyond the walls of the tables or of t0 is recorded (status -3)
// and nothing is computed.
struct NodalForces {
    Table<double, 3> pknt;
    double spx = 0, spy = 0, spz = 0;
};
void equivalent_nodal_forces(int maxw, CVec t0, NodalForces& out) noexcept;

// ---- equation solver ------------------------------------------------------------

inline constexpr int tvert_bad_size = -1;

// Solves n unknowns from n + 1 linear equations of which one depends on the
// others: a(r, c) (0-based view) is the coefficient of unknown c in equation
// r, b the right-hand sides.  Row-pivoting elimination; the last unknown
// comes from the better of the two remaining rows, and is 1 when both leave it
// free.  Returns 0, or i (1 <= i <= n - 1) when the pivot of step i is at most
// eps in magnitude, or n / n + 1 when the last unknown cannot be determined
// from the chosen row; then x is untouched.  `a` receives the reduced rows and
// multipliers, ip (n + 1 row numbers counted from 1) the row order.  n < 1,
// or a, b, ip, x too small for n: nothing is touched and the result is
// tvert_bad_size (-1).
int tvert(Mat a, int n, double eps, CVec b, VecView<int> ip, Vec x);

// Sum over i = 0 .. n - 1 of a[i la] b[i lb], in that order; n <= 0 gives 0.
// The terms stop at the first position outside either view.
double qvskpx(CVec a, CVec b, int n, int la, int lb) noexcept;

// ---- section builder ----------------------------------------------------------
//
// The way a section reaches the tables after `initialize`: booms, walls
// (between two booms, end points at the booms' positions), cells (the booms
// of the contour in order round it), the load case and the report settings.

struct Boom {
    double y = 0, z = 0;
    double stiffness = 0;  // bi
    double mass = 0;       // myi
};

struct Wall {
    int from = 0, to = 0;  // boom numbers, 1 .. number of booms
    double stiffness = 0;  // bk
    double shear = 0;      // gk
    double density = 0;    // rhok
    int type = 0;          // it
};

struct Section {
    std::vector<Boom> booms;
    std::vector<Wall> walls;
    std::vector<std::vector<int>> cells;  // contours: boom numbers in order
};

struct Load {
    double qx = 0, qy = 0, qz = 0, mx = 0, my = 0, mz = 0;
};

struct ReportSettings {
    bool druck = false, exdru = false;
    int klog = 0;
    std::string section_file, extra_file;
};

// Places the section in the tables: counts, boom, wall and cell rows.
// Refused with status -3 (recorded; the tables unchanged) when a count
// exceeds its capacity, a boom number lies outside 1 .. number of booms or a
// contour is longer than the boom capacity.  Whether the sides of a contour
// are walls is checked by the analysis.
int place_section(const Section& s) noexcept;
void place_load(const Load& l) noexcept;
// Refused with status -3 when a file name is longer than 240 characters.
int place_report(const ReportSettings& r) noexcept;

// Everything the tables hold after an analysis, over their whole extents.
struct TableContents {
    Requested requested;
    int ig = 0, kw = 0, az = 0;
    SectionResults quer;
    std::vector<double> nx0, nxl2, nxl, t0, tl2, tl;
    std::vector<Vec3> epi, gam;
    std::vector<double> epigu;
    extent_t ia_rows = 0, ia_cols = 0;
};
TableContents read_results();

}  // namespace zk::boxbeam
