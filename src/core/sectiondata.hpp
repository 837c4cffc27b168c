// Module sectiondata: laminate sections and per-element ply stress storage.
//
// Index orders: section tables by section 1..nsec, plies 1..nplies from the
// bottom; through-thickness point tables have 2 nplies + 1 rows (for ply p
// rows 2p-1, 2p, 2p+1 are its bottom, middle and top); per-element tables by
// element slot 1..nelem (the position in elementdata::elemlist).
#pragma once

#include "core/table.hpp"

namespace zk::sectiondata {

inline int nsec = 0;    // number of sections
inline int nplies = 0;  // largest number of plies of any section

// (nelem): largest section-point number seen per element slot.
inline Table<int, 1> nsectionpoints{job_table};
inline Table<int, 1> secidlist{job_table};  // (nsec): section id of section s
// (2, nsec): stress-recovery switches: 1 transverse normal, 2 transverse shear.
inline Table<int, 2> seflags{job_table};
inline Table<double, 1> xcstrength{job_table};      // (nsec): compressive strength
inline Table<double, 2> plythickness{job_table};    // (nplies, nsec)
inline Table<double, 2> plyorientation{job_table};  // (nplies, nsec): degrees
inline Table<double, 2> plyzcoord{job_table};       // (2 nplies + 1, nsec): from the mid-plane
inline Table<double, 3> sehmatrix{job_table};       // (2, 2, nsec): transverse-shear matrix, order (23, 13)
inline Table<double, 3> sefmatrix{job_table};       // (2 nplies + 1, 4, nsec): 2x2 F matrix per point
inline Table<double, 4> seuser{job_table};          // section user data (not used by the library)
inline Table<double, 4> seprops{job_table};         // section properties (not used by the library)
// (6, P, G, nelem): ply stress in Nye order at ply point k, integration point
// g and element slot e; P = max(nsectionpoints) x nplies, G = 27 or 4.
inline Table<double, 4> sestress{job_table};
inline Table<double, 4> sestrain{job_table};       // as sestress: ply strain
inline Table<double, 2> tnormalstress{job_table};  // (2 nplies + 1, nelem): transverse normal stress
// (nplies x max(nsectionpoints), 2, 4, nelem): transverse shear stresses
// (23, 13) per ply point, in-plane point and element slot.
inline Table<double, 4> tshearstress{job_table};

}  // namespace zk::sectiondata
