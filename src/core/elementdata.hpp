// Module elementdata: the element table.  Per-element tables by element slot
// 1..nelem (the position of the element in elemlist).
#pragma once

#include "core/table.hpp"

namespace zk::elementdata {

// Element-kind codes of elemkind (see getabqelementkind).
enum ElementKind : int {
    kind_unhandled = -1,  // a name beginning with neither S nor C
    kind_other = 0,       // other names beginning with S or C
    kind_s4 = 1,
    kind_s4r = 2,
    kind_s4r5 = 3,
    kind_s8r = 4,
    kind_s8r5 = 5,
    kind_s9r5 = 6,
    kind_s3 = 7,
    kind_stri = 8,
    kind_sc6 = 9,
    kind_sc8 = 10,
    kind_c3d = 11,
};

inline int nsens = 0;  // declared counter; not used by the library
inline int nelem = 0;  // number of elements

inline Table<int, 1> elemlist{job_table};     // (nelem): the solver's element number of each slot
inline Table<int, 1> elemkind{job_table};     // (nelem): element-kind code of each slot
inline Table<int, 1> elemindices{job_table};  // (n): slots of the shells handled by the stress recovery
inline Table<int, 2> elemnodes{job_table};    // (nnodes, nelem): the solver's node numbers
// (3, nelem): characteristic lengths along the material directions; -1.0 = not yet computed.
inline Table<double, 2> elemlength{job_table};
inline Table<double, 2> elemcurvatures{job_table};  // (2, nelem): principal curvatures of a shell
// (7, nelem): 1 in-plane angle (degrees), 2..4 and 5..7 two reference
// vectors; -1 = no reference.
inline Table<double, 2> elemreforientation{job_table};

}  // namespace zk::elementdata
