// Module materialdata: material tables of every ply of every section, the
// temperature axis and the calibration curves of the resin laws.
//
// Index orders.  Per-ply tables: (slot, ply, section), plies 1..nplies from
// the bottom, sections 1..nsec.  Curve tables: (temperature row 1..ntempdata,
// curve point, column).
//
// Temperature blocks of peprops and psprops.  The leading extent of each
// table is R x ntempdata with a fixed block length R (R_e >= 9 for peprops,
// R_s >= 10 for psprops); block t of a column occupies rows (t-1) R + 1 ..
// t R, whatever the number of values a material gives (a strength block of
// n < 10 values fills rows 1..n of its block and leaves the rest 0).  Block 1
// therefore always starts at row 1: "the first nine (ten) rows" of a column
// are the constants (strengths) at the first temperature, and nothing of
// another temperature or ply.  With one temperature and R_e = 9, R_s = 10 the
// table is exactly the nine-row (ten-row) table per ply and section; for
// every other layout, routines that take the whole table as such a table
// must be given a compact copy of block 1, never the raw storage.
#pragma once

#include "core/fortran.hpp"
#include "core/table.hpp"

namespace zk::materialdata {

inline int modelid = 0;      // resin law selector of umat_resin
inline int ntempdata = 0;    // entries of temperatures (>= 1 once a card was read)
inline int nflowdata = 0;    // points of the plastic-flow curve
inline int nsecantdata = 0;  // points of the secant-modulus curve
inline int nalpha1data = 0;  // points of the three coefficient curves of the cubic law
inline int nalpha2data = 0;
inline int nalpha3data = 0;
inline int nnormaldata = 0;  // points of the normal and shear nonlinearity curves
inline int nsheardata = 0;

// (nplies, nsec): material id of ply p of section s; 2147483647 = no material.
inline Table<int, 2> matidlist{job_table};
// (5, nplies, nsec): failure-initiation criterion code per failure mode
// (1 general, 2 fibre, 3 matrix, 4 delamination, 5 core); 0 = mode off.
inline Table<int, 3> pfflags{job_table};
// (5, nplies, nsec): damage-evolution flag per failure mode, same order.
inline Table<int, 3> peflags{job_table};
inline Table<double, 1> regularization;  // (n): viscous regularisation values
// (ntempdata): ascending temperatures in kelvin; one entry 1.797...e308 when none given.
inline Table<double, 1> temperatures;
// (12, nplies, nsec): maximum damage values, two sets of six in the mode order
// general, fibre, matrix, delamination, core, buckled delamination; -1.0 = not supplied.
inline Table<double, 3> pelimits{job_table};
// (R_e x ntempdata, nplies, nsec): per temperature block E1, E2, E3, nu12,
// nu13, nu23, G12, G13, G23, rows 10..R_e of a block 0 (see above).
inline Table<double, 3> peprops{job_table};
// (R_s x ntempdata, nplies, nsec): per temperature block Xt11, Xt22, Xt33,
// Xc11, Xc22, Xc33, X12, X13, X23, ILSS (positive magnitudes; see above).
inline Table<double, 3> psprops{job_table};
inline Table<double, 3> pfprops{job_table};  // (R_f, nplies, nsec): fracture toughnesses, card order
inline Table<double, 3> phprops{job_table};  // (R_h, nplies, nsec): hygrothermal constants, card order
// (R_d, nplies, nsec): failure-criterion parameters; the first 1.797...e308 ends the list.
inline Table<double, 3> pdprops{job_table};
// (R_c, 8, nplies, nsec): cure data in eight groups (1 gel point, 2 enthalpy,
// 3 expansion, 4 shrinkage, 5 cure limits, 6 glass transition, 7 cure rate,
// 8 shift parameters of the master curve), in the group order of the material
// card reader; the first 1.797...e308 of a group ends its values.
inline Table<double, 4> cuprops{job_table};
inline Table<double, 1> r_crit;            // (1): critical stress ratio of the resin fatigue law
inline Table<double, 1> i10;               // (1): the value of "+I10"
inline Table<double, 2> equivalentstress;  // (n, 2): equivalent-stress calibration pairs
// Curve tables (ntempdata, points, columns):
inline Table<double, 3> flowprops;    // (.., nflowdata, 3): plastic strain, two flow parameters
inline Table<double, 3> secantprops;  // (.., nsecantdata, 2): equivalent strain, secant modulus
inline Table<double, 3> normalprops;  // (.., nnormaldata, 2): abscissa, value
inline Table<double, 3> shearprops;   // (.., nsheardata, 2): abscissa, value
inline Table<double, 3> alpha1props;  // (.., nalpha1data, 2): abscissa, value
inline Table<double, 3> alpha2props;  // (.., nalpha2data, 2)
inline Table<double, 3> alpha3props;  // (.., nalpha3data, 2)

}  // namespace zk::materialdata
