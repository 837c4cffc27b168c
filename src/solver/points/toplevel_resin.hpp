// The resin material (toplevel_resin.cpp).
//
// umat_resin: a pure polymer resin at one point (UMAT list; Nye order,
// engineering shears; nstresscomp 6, or 4 for plane strain).  The law is the
// job's materialdata::modelid (0 secant-modulus isotropic, 1 Kaestner, 2
// Krause, 3 non-constant Poisson ratio, 4 paraboloid plasticity, 5 dev/vol
// hyperelastic, 6 cubic, 7 strain-dependent orthotropic); a polymer criterion
// from the tag at characters 10 to 20 of the name ("_GPHASTRAIN", "_GPHA",
// "_GPRA", "_GPBA", "_GPDP"); fatigue cycles when characters 29 to 36 read
// "_FATIGUE" or step jstep(1) of shokriehdata::cycleprops is a fatigue step.
// The point's history is statev (at least 22 slots).  spannung (the list's
// stress) is updated in place, tangente (ddsdde) written; sse, spd, scd and
// pnewdt are left alone.  Fewer than 22 state variables (with the warning
// line in increment 1), another component count or an unknown model record
// -3 and leave spannung and statev as they are, tangente zero.  Traces for
// noel = debugdata::edebug.
#pragma once

#include "solver/conventions.hpp"

// The entries (extern "C") are declared from python/toplevel.pyf in the
// generated header "zelkor_entries/toplevel.hpp". usermat_resin_ is
// abq_umat_to_ansys_usermat around umat_resin: the material name reaching it is
// "ABQ_WRAPPER" (no criterion tag), the step ldstep, six components.
