// Module fatigue: cycle jumps and the Shokrieh-type progressive fatigue of a
// unidirectional ply.
//
//  * Cycle jumps: the cycle counter of a fatigue step (five jump algorithms
//    over the step's parameters and the shared cycle table) and the cycles a
//    stress component may jump before its residual strength or stiffness has
//    fallen by a given fraction.
//  * Shokrieh model data: the property vector of the material (two data sets
//    at their own temperatures, optional temperature laws of the moduli)
//    expanded at a temperature.
//  * Resin fatigue: a pressure-sensitive equivalent stress and the linear
//    damage sum of a Woehler curve with a mean-stress correction.
//  * GetShokrieh: the material law of a ply point under cyclic load: static
//    failure and sudden degradation within every load cycle, gradual
//    degradation of strength and stiffness at the end of each cycle and the
//    next cycle jump.  Its state is the 77-slot vector below.
//
// The routines work on fixed-size values and the caller's arrays only; none
// allocates, so they run at every material point.  Trace lines go to
// standard output for the debug element (debugdata::edebug; the cycle
// counter, which has no element, when edebug is 1).
#pragma once

#include <cmath>
#include <limits>
#include <span>

#include "core/fortran.hpp"
#include "core/nonfinite.hpp"
#include "core/views.hpp"
#include "failure/damage/degradation.hpp"

namespace zk::fatigue {

using degradation::lg4;

// x rounded to single precision (beyond its range: an infinity of x's sign).
inline double single_precision(double x) noexcept {
    if (std::abs(x) > std::numeric_limits<float>::max()) return std::isnan(x) ? x : std::copysign(INFINITY, x);
    return static_cast<float>(x);
}

// ---- cycle jumps --------------------------------------------------------------

// The step's parameters as the cycle counter takes them.
struct CycleStep {
    double maxcycle = 0.0;     // largest cycle number of the step (algorithms 2, 4)
    double time = 0.0;         // step time (algorithms 2, 3)
    double time_calc = 0.0;    // calculation time (algorithm 2)
    double time_period = 0.0;  // load period (algorithms 2, 3)
    double njimp_min = 0.0;    // jump of algorithm 1
    double njimp_max = 0.0;    // not used
    double njimp_zul = largest_double;  // allowed jump (algorithm 4); the largest double: none
    int ncycles = 0;           // tabulated cycles of the step (algorithm 3)
    int nmaxcycles = 0;        // not used
    int istep = 1;             // column of shokriehdata::cycles
    int nstep = 1;             // number of steps of the job
    int jumpalgo = 1;
    int stepflag = 1;          // 1 in a fatigue step; another value resets the counter to 1
};

// What cycle_count did with the jump.
enum class Counted {
    taken,       // the algorithm's jump (the unknown algorithm's incoming one)
    refused,     // njimp 0, -3: a step or row outside the table, or
                 // algorithm 3 in the last step when the step has no
                 // tabulated cycles (ncycles < 1)
    not_finite,  // njimp 0, -3: a cycle row or tabulated cycle that is not finite
};
// Chooses the jump njimp and advances n by it.  An unknown algorithm records
// -2 "Unknown cycle jump flag in CycleCount" and advances n by the incoming
// njimp.  Algorithms 3 and 5 with no cycle table: njimp 0, nothing recorded.
Counted cycle_count(double& njimp, double& n, const CycleStep& p) noexcept;

// One stress component's data for the allowable jump.
struct JumpComponent {
    double speak = 0.0;  // peak of the cycle (the bottom is passed apart: it may be replaced)
    double ft = 1.0, fc = 1.0;  // static tensile and compressive strength (fc by magnitude)
    double f0 = 1.0;            // static strength the residual strength is measured against
    double e0 = 1.0;            // undamaged modulus
    double eps_f = 1.0;         // failure strain
    double a = 1.0, b = -0.1, u = 1.0, v = 1.0;
    double nm = 0.0;            // consumed fraction of the fatigue life
    double alpha = 1.0, beta = 1.0, gamma = 1.0, lambda = 1.0;
    double x_n = 1.0, e_n = 1.0;  // current residual strength and modulus
    double de = 1.0;              // not used
    double df = 1.0;              // current strength factor
    double degr_fac = 0.0;        // df equal to it: already failed
    double njimp_dtol = 0.9;      // fraction of x_n and e_n the jump may reach
};
// The cycles the component may still pass; 1e8 for a failed component
// (sbottom then untouched), else a zero sbottom becomes 1e-8.
double allowable_cycle_jump(const JumpComponent& c, double& sbottom) noexcept;

// ---- Shokrieh model data, fatigue life and equivalent stress ------------------

// The Shokrieh data at one temperature (per stress component in Nye order
// where six values are given).
struct ShokriehProps {
    Vec9 eprops{};     // E1, E2, E3, G12, G13, G23, nu12, nu13, nu23
    Vec9 xfprops{};    // Xt1, -Xc1, Xt2, -Xc2, Xt3, -Xc3, S12, S13, S23
    Vec9 epsfprops{};  // failure strains
    Vec6 alpha_t{}, alpha_c{}, beta_t{}, beta_c{}, lambda{}, gamma{}, a{}, b{}, u{}, v{};
    double eta = 0.0;
    double degr_fac = 0.0;
};
// Values 150 (and 159 with temperature laws, nprops > 150) of a property
// vector.
inline constexpr int shokrieh_nprops = 150;
inline constexpr int shokrieh_nprops_laws = 159;
// The data at temp from props (nprops = props.size()); compressive
// strengths are taken by magnitude.  A vector shorter than 150 values (159
// with temperature laws) gives zeros and false.
bool shokrieh_properties(ShokriehProps& out, CVec props, double temp) noexcept;

// The pressure-sensitive equivalent stress of a resin stress state (Nye).
double equivalent_fatigue_stress(const Vec6& stress, double xt, double xc, double np) noexcept;

// nf = the life of the cycle (eq_min, eq_max) by the Woehler curve at the
// critical stress ratio materialdata::r_crit(1); life += dn/nf (dn in single
// precision), never lowered, at most 1.  Without r_crit: nf the largest
// double, life kept.  Returns the damage increment dn/nf it applied (0
// without r_crit), for the caller to test.
double fatigue_life(double eq_min, double eq_max, double a_woehler, double exp_woehler, double dn, double& nf,
                    double& life, int noel) noexcept;

// ---- Shokrieh ply fatigue --------------------------------------------------------

inline constexpr int nstatev = 77;

// One call of the material law at a point.  stress (in/out), ddsdde (out,
// 6 x 6 column-major), statev and statev_backup (in/out, 77 slots) are the
// caller's; the step is kstep[0].
struct ShokriehPoint {
    SVecView<double, 6> stress;
    SVecView<double, 36> ddsdde;
    SVecView<double, nstatev> statev;
    SVecView<double, nstatev> statev_backup;
};
struct ShokriehIncrement {
    Vec6 stran;
    Vec6 dstran;
    SVec<2> time;
    double dtime = 0.0, temp = 293.15, dtemp = 0.0;
    int noel = 0;
    SVecView<const int, 4> kstep;
    int kinc = 1;
    int iszflag = 1;
    int idcflag = 0;
};
// What one call met: the first value that was not finite (the stress, a
// failure index, a cycle number or jump, dnfshok), or a count that
// CycleCount refused (recorded there): the cycle synchronisation refused for
// any reason, an end-of-cycle count for a tabulated cycle that is not
// finite.  The call then has written part of its state; its caller puts the
// point back (see getshokrieh_ and module toplevel's umat_shokrieh).
struct ShokriehOutcome {
    NonFinite bad;
    bool refused = false;
    bool taken() const noexcept { return !bad && !refused; }
};
// props too short (see shokrieh_properties): stress and ddsdde zero, the
// state unchanged.
ShokriehOutcome shokrieh(const ShokriehPoint& pt, CVec props, const ShokriehIncrement& inc) noexcept;

}  // namespace zk::fatigue

// The entries (extern "C") are declared from python/fatigue.pyf in the
// generated header "zelkor_entries/fatigue.hpp".
