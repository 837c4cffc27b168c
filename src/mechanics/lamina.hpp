// Module lamina: ply constants, stiffness and stress measures.
#pragma once


#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::lamina {

// Expands the elastic values of a ply into the nine constants E1, E2, E3,
// nu12, nu13, nu23, G12, G13, G23:
//   2 values  (E, nu): isotropic, G = E / (2 (1 + nu));
//   5 values  (E1, E2, nu12, nu23, G12) when the third is <= 1, else
//             (E1, E2, G12, G23, nu12) with nu23 = E2 / (2 G23) - 1 (a G23
//             of 0 taken as E2 / 2); transversely isotropic about axis 1;
//   9 values  copied, or read as (E1, E2, E3, G12, G13, G23, nu12, nu13,
//             nu23) and reordered when the last three are all <= 1.
// Any other count: reports -2 "Unsupported input in GetNyeProperties" to the
// first-error record, leaves `nyeprops` unwritten and returns false.
bool get_nye_properties(SVec<9>& nyeprops, CVec elastic) noexcept;

}  // namespace zk::lamina

extern "C" {
void getnyeproperties_(double* nyeprops, const double* elastic, const int* nelastic) noexcept;
}
