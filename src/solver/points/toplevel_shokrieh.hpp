// The woven-ply fatigue material (toplevel_shokrieh.cpp).
//
// umat_shokrieh (UMAT list, nallstatv state variables) runs the Shokrieh ply
// fatigue law (fatigue::shokrieh) at a point of a unidirectional ply, weave
// angle props(149) = 0, or of a woven ply taken as two unidirectional plies
// at plus and minus the weave angle (degrees).  The element's 3, 4 or 6
// components are expanded to 3-D (4: axisymmetric) and the result condensed
// back.  State slots (1-based; at least 312):
//   1        weave angle, rewritten at every call
//   2-78     the 77 slots of ply 1, 79-155 those of ply 2
//   156      0 after initialisation (slot nallstatv / 2)
//   157-312  slots 1-156 as initialised; 158-234 and 235-311 hold the plies'
//            states at the start of the current cycle
// A point is initialised in an increment kinc <= 1 while slots 1 to
// nallstatv / 2 are all zero or slot nallstatv holds the fresh-state marker
// (at least 9.9e34): cycle number and last jump of both plies 1 (0 in a step
// of the solver's cyclic procedures, jstep(2) 6 or 7), every stiffness and
// strength factor 1, then the copy into 157-312.  Each woven ply receives
// as its incoming stress the element's old stress in its own axes.  Trace
// lines for the element debugdata::edebug ("Angle": the angle in radians).
#pragma once

#include <cstddef>

#include "core/views.hpp"
#include "solver/conventions.hpp"

namespace zk::toplevel {

inline constexpr int shokrieh_nallstatv = 312;  // state variables the layout needs

// The step and increment arguments of a call.
struct ShokriehStep {
    SVec<2> time;
    double dtime = 0.0, temp = 0.0, dtemp = 0.0;
    int noel = 0, kslay = 0, kspt = 0;
    SVecView<const int, 4> jstep;
    int kinc = 0;
};

// One point: stress (ntens = stress.size() values, in: the old stress, out:
// the new), ddsdde (ntens x ntens, out), sse (the increment's energy added),
// statev (in/out), stran and dstran (ntens values), props (150 values, or at
// least 159 with the temperature laws).  An ntens other than 3, 4 or 6, fewer
// than 312 state variables or another property count are recorded (-3,
// naming the routine and the value) and leave stress, statev and sse as they
// are and ddsdde zero; the return value is then false.  So does an increment
// in which a ply meets a value that is not finite (its stress or failure
// index, a cycle number or jump, dnfshok, a new state value), or whose cycle
// synchronisation the cycle counter refuses: -3 "umat_shokrieh: <what> not
// finite (<value>); state kept" in the first case, the counter's record in
// the second.
bool shokrieh_point(Vec stress, Vec statev, Mat ddsdde, double& sse, CVec stran, CVec dstran, CVec props,
                    const ShokriehStep& step) noexcept;

}  // namespace zk::toplevel

// The entries (extern "C") are declared from python/toplevel.pyf in the
// generated header "zelkor_entries/toplevel.hpp". umat_shokrieh_ takes
// nallstatv in the place of nstatv; usermat_shokrieh_ is
// abq_umat_to_ansys_usermat around it (toplevel_bridged.cpp).
