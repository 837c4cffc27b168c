// Module delisio: delaminations in a laminate strip.
//
// Under compression a rectangular delamination (half-length a along the load,
// half-width b across, centre offset e) splits the strip into two
// sub-laminates that may buckle and shed load into the intact side strips;
// the energy release rates for growth in length and width follow from finite
// extensions of the delamination (energy_release_rate).  Under tension a
// delamination grows from a ply crack, driven by the energy of the stress the
// crack releases.  Growth histories follow Paris-type laws; the no-growth
// allowables step the strain until the rate reaches the toughness.
//
// Section quantities are in laminate order: strains (e0x, e0y, g0xy, kx, ky,
// kxy), forces (Nx, Ny, Nxy, Mx, My, Mxy), stiffness [[A, B], [B, D]].  A
// material vector `props` holds the nine ply constants, the static toughness
// (10) and two growth-law constants (11, 12); every ply of a strip has the
// thickness tply.  Interface i lies between plies i and i + 1.
//
// Divisions by the strip force, the strain, the sub-laminate force, W - 2b and
// the side widths follow IEEE arithmetic.  Indices and counts that do not fit
// record -3 with a message naming the routine and the value.
//
// The extern "C" entries, declared from the signature file, are the library
// routines as the Python face reaches them; their optional arguments may be
// null (absent).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "mechanics/laminates/laminate.hpp"

namespace zk::delisio {

using ForceCases = SMat<3, 6>;        // rows: laminate, sub-laminate 1, sub-laminate 2
using SubLaminates = std::array<Mat6, 2>;  // plies below the interface first

// ---- energies of the strip under compression -------------------------------------

// area/2 s^T K s over the strain's components (K at least as large).
double linear_elastic_energy(CVec strain, CMat k, double area) noexcept;
// 1/2 s^T K s with row stresszero and column strainzero of K taken as zero
// (0: none).  Values outside 0..n record -3 and give 0.
double reduced_elastic_energy(CVec strain, CMat k, int stresszero, int strainzero) noexcept;

struct SubEnergy {
    double energy = 0.0;
    double nsub = 0.0;  // membrane force of the sub-laminate
    bool buckled = false;
};
// Energy of a sub-laminate of size 2 a_el x 2 b_el straining with the
// laminate (dof) under its own forces; buckled at forces(1) <= N_cr.
// buckfactor: knock-down of the critical strain (1 = none); r: post-buckling
// membrane stiffness over A11 (0 = no further load).
SubEnergy energy_sublaminat(const Mat6& abd, const Vec6& dof, double a_el, double b_el, const Vec6& forces,
                            std::optional<double> buckfactor = {}, std::optional<double> r = {}) noexcept;

struct SideForces {
    double left = 0.0, right = 0.0;
};
// Forces of the side strips (widths wl, wr) beside a delaminated zone of
// half-width b carrying nsub, so that both add up to n11 w - 2 b nsub.
SideForces momentum_balance(double n11, double nsub, double b, double wr, double wl, double w, double e) noexcept;

struct Transfer {
    double nleft = 0.0, nright = 0.0;  // side-strip forces
    double nsub1 = 0.0, nsub2 = 0.0;   // sub-laminate forces after the transfer
    double deltadof = 0.0;             // strain change of the transfer
    double ie1 = 0.0, ie2 = 0.0;       // work of the sub-laminate forces
};
// Load shed by buckled sub-laminates into the side strips.
Transfer force_transfer(const Mat6& abd, const SubLaminates& sub, const ForceCases& forces, double nsub1in,
                        double nsub2in, double leftwidth, double rightwidth, double damagewidth, double w,
                        double e, std::optional<double> r = {}) noexcept;

// End shortening over the delaminated length 2a from the side strips.
double equiv_disp(const Mat6& abd, double a, double b, double width, const Vec6& dof, double nleft, double nright,
                  double l, double r) noexcept;

struct Rates {
    double gx = 0.0, gy = 0.0, gy_left = 0.0, gy_right = 0.0;
};
struct RateOptions {
    std::optional<double> e, da, db, buckfactor, r;  // 0, 0.1, 0.1, 1, 0 when absent
};
// Energy release rates for growth in length, in width and in width towards
// the left and the right side, by finite extensions da and db.
Rates energy_release_rate(const Vec6& dof, const Mat6& abd, const SubLaminates& sub, double a, double b, double width,
                          double length, const ForceCases& forcecases, const RateOptions& opt = {}) noexcept;

// ---- growth laws -------------------------------------------------------------------

// cf deltag^nf
double growth_rate_paris(double deltag, double cf, double nf) noexcept;
// n < 0: n = (c1 / deltag)^c2; otherwise deltag = c1 n^(1/c2).
void growth_initiation_paris(double& deltag, double& n, double c1, double c2) noexcept;

// ---- laminate strips ------------------------------------------------------------------

// A strip: ply angles (degrees, ply 1 first), one ply thickness, the
// material vector (at least 12 values), length, width and the offset of
// the delamination centre across the width.
struct Strip {
    CVec layup;
    double tply = 0.0;
    CVec props;
    double length = 0.0, width = 0.0, extensdmg = 0.0;
};

// Growth of the delamination at `interface` under compression, one column of
// results (13 x columns) per pass, column 0 the initial state (full length
// and width).  A jump below 1 records -3 and writes column 0 only; an
// interface outside 1..n-1, negative totalcycles, fewer than 12 material
// values or an empty results view record -3 and write nothing.
void dela_comp_growth(Mat results, const Strip& strip, const Vec6& dof, int interface, double dmgwidth,
                      double dmglength, int totalcycles, std::optional<int> jump = {},
                      std::optional<double> dmgincrement = {});

struct AllowableOptions {
    std::optional<double> increment;   // strain step (0.001 in magnitude)
    std::optional<double> dmgincrement;  // compression: finite extension (0.1)
    std::optional<double> loadcycles;  // absent: static toughness
};
// Per delaminated interface the compressive strain (and force) at which the
// delamination starts to grow, recording (strain, gx, gy, Nx, gy_left,
// gy_right) of every step in eps_th (ninter x 6 x 100, column-major).
// Returns the laminate's allowable: the largest per-interface value (NaN
// passed over), minus the largest double with no delamination.  Skipped
// interfaces give 0, a delamination that never grows within 100 steps NaN.
// Writes the toughness line (and the notice lines of an invalid cycle
// number) to standard output.
// Fewer than 12 material values or more interfaces than the stack has
// record -3 and give no result (nothing written).
std::optional<double> find_allowable_nogrowth_comp(Vec allowables, Vec forceallowables, double* eps_th,
                                                   const Strip& strip, CMat dmgsizes, const AllowableOptions& opt = {});

// ---- tension ------------------------------------------------------------------------

// (E_full - E_red) / n of the membrane strain dof_r (first three values) under
// a_r with the normal stress `dir` released; n = 1 for an outer ply
// (outer == 1), else 2.  dir outside 0..3 records -3 and gives 0.
double serr_dela_tension(const Vec6& dof_r, const Mat3& a_r, int dir, std::optional<int> outer = {}) noexcept;

// Growth history (13 x 1000) of a delamination at the crack of ply ncrack.
// jump absent: totalcycles / 10, at least 1; paris_ng absent: (1, 0).  A jump
// of 0 or more than 999 jumps record -3 and write column 0 only; a ply
// outside 1..n or fewer than 12 material values record -3 and write nothing.
void dela_tension(Mat results, const Strip& strip, const Vec6& dof, int ncrack, double dmgwidth, double dmglength,
                  double l_crack, int totalcycles, std::optional<int> jump = {},
                  std::optional<Vec2> paris_ng = {});

// Per cracked ply (fibercrack != 0) the tensile strain and force at which the
// delamination starts to grow; returns their smallest (NaN passed over),
// 0 with no cracked ply.  Uncracked plies give 0, never growing NaN.
// Fewer than 12 material values record -3 and give no result.
std::optional<double> find_allowable_nogrowth_tension(Vec allowables, Vec forceallowables, const Strip& strip,
                                                      CVec fibercrack, CMat dmgsizes, const AllowableOptions& opt = {});

// ---- shared by the strip routines ----------------------------------------------------

// An optional argument of an entry: null is absent.
template <class T>
std::optional<T> optional_arg(const T* p) noexcept {
    return p ? std::optional<T>(*p) : std::nullopt;
}

// The plies of a strip as a laminate stack: every ply with the thickness tply
// and the constants props(1..9).
class StripPlies {
public:
    StripPlies(CVec layup, double tply, CVec props);
    const laminate::Stack& stack() const noexcept { return stack_; }

private:
    std::vector<double> elastic_, thickness_;
    laminate::Stack stack_;
};

// [[A, B], [B, D]] of a stack.
Mat6 stiffness(const laminate::Stack& s) noexcept;

// Fewer than 12 material values record -3 (the routine names itself) and
// return false.
bool enough_props(const Strip& strip, const char* routine) noexcept;

// The toughness for a number of load cycles: props(10) when absent or 1;
// above 1 the onset value props(11) cycles^(1 / props(12)); below 1 the two
// notice lines and props(10).
double growth_threshold(CVec props, std::optional<double> loadcycles);

// A real as Fortran's list-directed output writes it (G25.17 form, without
// the separating blank).
std::string list_directed(double x);
// One line on standard output (flushed).
void print_line(const std::string& line);

// Mode I rate of a fibre crack of half length b_crack: (sigma sqrt(pi b))^2 / E1.
double fiber_tension_lefm(double sigma11_ply, double b_crack, double e1) noexcept;

}  // namespace zk::delisio

// The entries (extern "C") are declared from python/delisio.pyf in the
// generated header "zelkor_entries/delisio.hpp".
