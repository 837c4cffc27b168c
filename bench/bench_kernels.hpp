// Shared pieces of the C++ benchmarks: an optimisation barrier, the bare
// 6 x 6 matrix-vector kernel they compare against, and per-call timers.
#pragma once

#include <chrono>

namespace bench {

constexpr int calls = 200'000;
constexpr int rounds = 25;

template <class T>
void keep(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}

inline volatile double sink;

// The bare kernel as a routine of its own, as the library's routines are.
[[gnu::noinline]] inline void matrix_vector6(const double* a, const double* x, double* y) noexcept {
    for (int i = 0; i < 6; ++i) y[i] = 0.0;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) y[i] += a[i + 6 * j] * x[j];
}

// Seconds per call of body(i) over n calls (default `calls`).
double seconds_per_call(int n, auto&& body) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (int i = 0; i < n; ++i) body(i);
    return std::chrono::duration<double>(Clock::now() - start).count() / n;
}
double seconds_per_call(auto&& body) { return seconds_per_call(calls, body); }

// Nanoseconds per call of one round of reps calls.
template <class F>
double ns_per_call(F&& f, int reps) {
    return seconds_per_call(reps, f) * 1e9;
}

}  // namespace bench
