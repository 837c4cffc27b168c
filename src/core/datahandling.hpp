// Module datahandling: creation and release of the shared tables outside the
// card readers.  The creators only create absent tables; an allocated table
// keeps its extents and contents (except for the clearing of the damage
// extents on first use).  istat is always 0.
#pragma once

#include "core/bukdata.hpp"
#include "core/damagedata.hpp"
#include "core/elementdata.hpp"
#include "core/impactdata.hpp"
#include "core/jobdata.hpp"
#include "core/loaddata.hpp"
#include "core/materialdata.hpp"
#include "core/nodaldata.hpp"
#include "core/sectiondata.hpp"
#include "core/shokriehdata.hpp"

namespace zk::datahandling {

// elemlist(kelem), elemkind(kelem), elemnodes(knodes, kelem),
// elemcurvatures(2, kelem), elemreforientation(7, kelem), nsectionpoints(kelem).
void allocate_element_data(int knodes, int kelem) noexcept;
// nodesmotion(kdof, knodes, kelem), nodalcoords(3, knodes, kelem),
// tnodalmatrices(3, 3, 8, kelem), tcurvmatrices(3, 3, kelem).
void allocate_nodal_data(int kdof, int knodes, int kelem) noexcept;
// The damage data set and its buckling records.
void allocate_damage_data(int kplies, int ksec, int kdmg) noexcept;
// Releases the job tables (those declared with the job_table mark); the curve
// tables, temperatures, regularisation and calibration values, userdds,
// csvars, processid and the error context stay.
void deallocate_job_tables() noexcept;

}  // namespace zk::datahandling

// The entries (extern "C") are declared from python/datahandling.pyf in the
// generated header "zelkor_entries/datahandling.hpp".
