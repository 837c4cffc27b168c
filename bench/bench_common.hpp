// Timing helpers and the bare kernels the C++ benchmarks measure beside the
// library routines.
#pragma once

#include <chrono>

namespace bench {

// Nanoseconds per call of one round of reps calls.
template <class F>
double ns_per_call(F&& f, int reps) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; ++i) f(i);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / reps;
}

inline volatile double sink;

// The bare kernel: y = a x for a column-major 6 x 6 matrix, called through a
// function like the library entries are.
__attribute__((noinline)) inline void matvec6(const double* __restrict a, const double* __restrict x,
                                              double* __restrict y) {
    double acc[6] = {};
    for (int j = 0; j < 6; ++j)
        for (int k = 0; k < 6; ++k) acc[k] += a[k + 6 * j] * x[j];
    for (int k = 0; k < 6; ++k) y[k] = acc[k];
}

}  // namespace bench
