// Test-only library routine that calls back a user material routine.
#pragma once

#include <cstddef>

extern "C" {
using umat_callback = void (*)(int*, double*, double*, double*, double*, double*, double*, double*, double*,
                               double*, double*, double*, double*, double*, double*, double*, double*, double*,
                               double*, char*, int*, int*, int*, int*, double*, int*, double*, double*, double*,
                               double*, double*, double*, int*, int*, int*, int*, int*, int*, std::size_t);

void umatdrive_(umat_callback dfunc, const char* materl, double* stress, double* statev, const double* props,
                double* sse, double* spd, double* scd, double* pnewdt, const int* ncalls, const int* nstatv,
                const int* nprops, std::size_t materl_len) noexcept;
}
