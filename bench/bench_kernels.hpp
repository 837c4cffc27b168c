// Shared pieces of the C++ benchmarks: an optimisation barrier, the bare
// 6 x 6 matrix-vector kernel they compare against, and a per-call timer.
#pragma once

#include <chrono>

namespace bench {

template <class T>
void keep(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

// The bare kernel as a routine of its own, as the library's routines are.
[[gnu::noinline]] inline void matrix_vector6(const double* a, const double* x, double* y) noexcept {
    for (int i = 0; i < 6; ++i) y[i] = 0.0;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) y[i] += a[i + 6 * j] * x[j];
}

// Seconds per call of body(i) over `calls` calls.
double seconds_per_call(int calls, auto&& body) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i) body(i);
    return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

}  // namespace bench
