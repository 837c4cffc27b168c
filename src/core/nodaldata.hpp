// Module nodaldata: per element, its nodes' coordinates, motions and frames.
// Per-element tables by element slot 1..nelem; node slots 1..nnodes are the
// positions of the nodes in the element's connectivity.
#pragma once

#include "core/table.hpp"

namespace zk::nodaldata {

inline int nnodes = 0;  // nodes per element
inline int ndof = 0;    // degrees of freedom per node

inline Table<double, 4> tnodalmatrices{job_table};  // (3, 3, 8, nelem): frame of each of up to eight nodes
inline Table<double, 3> tcurvmatrices{job_table};   // (3, 3, nelem): frame along the principal curvature
inline Table<double, 3> nodalcoords{job_table};     // (3, nnodes, nelem): x, y, z of each node
// (ndof, nnodes, nelem): translations in components 1..3, rotations in 4..ndof.
inline Table<double, 3> nodesmotion{job_table};

}  // namespace zk::nodaldata
