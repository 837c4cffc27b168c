// Test-only library routine that calls back a user material routine.
#pragma once

#include <cstddef>

#include "core/fortran.hpp"

extern "C" {
using umat_callback = void (*)(int*, zk::Fixed<double, 6>, double*, zk::Fixed<double, 6, 6>, double*, double*,
                               double*, double*, zk::Fixed<double, 6>, zk::Fixed<double, 6>, double*,
                               zk::Fixed<double, 6>, zk::Fixed<double, 6>, zk::Fixed<double, 2>, double*, double*,
                               double*, zk::Fixed<double, 1>, zk::Fixed<double, 1>, char*, int*, int*, int*, int*,
                               double*, int*, zk::Fixed<double, 3>, zk::Fixed<double, 3, 3>, double*, double*,
                               zk::Fixed<double, 3, 3>, zk::Fixed<double, 3, 3>, int*, int*, int*, int*,
                               zk::Fixed<int, 4>, int*, std::size_t);

// Follows the Fortran character convention: the length of materl comes as a trailing size_t, as
// the callback's name length does. stress, statev, sse, spd, scd and pnewdt are handed to each
// call of the routine, so its writes reach the caller; props is copied and read only.
void umatdrive_(umat_callback dfunc, const char* materl, zk::Fixed<double, 6> stress, double* statev,
                const double* props, double* sse, double* spd, double* scd, double* pnewdt, const int* ncalls,
                const int* nstatv, const int* nprops, std::size_t materl_len) noexcept;
}
