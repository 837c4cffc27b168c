// Module toplevel: the routines the solvers call in their own conventions,
// one header per family (and its .cpp of the same name):
//
//   toplevel_lamina          the elastic lamina (umat_lamina, vumat_lamina,
//                            hypela_lamina; usermat_lamina and upermat_lamina
//                            through the bridges, toplevel_bridged.cpp)
//   toplevel_fiber           umat_fiber, usermat_fiber
//   toplevel_plasticity      umat_hail
//   toplevel_hyper           umat_hyper, umat_porosity, umat_krause
//   toplevel_resin           umat_resin, usermat_resin
//   toplevel_prony           the curing resin: umat_prony, usermat_prony,
//                            uexpan_prony, hetval_prony
//   toplevel_shokrieh        umat_shokrieh, usermat_shokrieh
//   toplevel_sensor          umat_sensor, vumat_sensor
//   toplevel_damage_laminae  vumat_cartesian, vumat_bogenfeld
//   toplevel_damage          the damage framework: gen_damage, usdfld_dmg,
//                            vusdfld_dmg
//   toplevel_elements        uel_truss, vuel_truss, uel_impact, vuel_impact
//   toplevel_hooks           uvarm_report, vucharlength_cel, vdisp_nullify,
//                            mpc_nullify
//   toplevel_jobevents       uexternaldb_iocontrol, vuexternaldb_iocontrol
//
// The material points' argument lists are those of solver/conventions.hpp.
// Text lengths follow as trailing std::size_t.
#pragma once

#include "solver/points/toplevel_lamina.hpp"
#include "solver/points/toplevel_fiber.hpp"
#include "solver/points/toplevel_plasticity.hpp"
#include "solver/points/toplevel_hyper.hpp"
#include "solver/points/toplevel_resin.hpp"
#include "solver/points/toplevel_prony.hpp"
#include "solver/points/toplevel_shokrieh.hpp"
#include "solver/points/toplevel_sensor.hpp"
#include "solver/points/toplevel_damage_laminae.hpp"
#include "solver/points/toplevel_damage.hpp"
#include "solver/points/toplevel_elements.hpp"
#include "solver/points/toplevel_hooks.hpp"
#include "solver/points/toplevel_jobevents.hpp"
