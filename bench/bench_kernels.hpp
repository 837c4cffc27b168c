// Shared pieces of the C++ benchmarks: an optimisation barrier, the bare
// 6 x 6 matrix-vector kernel they compare against, and per-call timers.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <ctime>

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

// Thread CPU seconds per call of body(i) over `calls` calls: the time the
// thread waits for a core of the loaded machine does not count.
double cpu_seconds_per_call(int calls, auto&& body) {
    timespec t0, t1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    for (int i = 0; i < calls; ++i) body(i);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    return ((t1.tv_sec - t0.tv_sec) + 1e-9 * (t1.tv_nsec - t0.tv_nsec)) / calls;
}

// Nanoseconds per call of one round of reps calls.
template <class F>
double ns_per_call(F&& f, int reps) {
    return seconds_per_call(reps, f) * 1e9;
}

// One call of body(result) per benchmark call on a strain vector of six
// whose first entry changes from call to call (result: R doubles).
template <int R, class Body>
auto on_varying_strain(double* strain, Body body) {
    return [strain, body](int i) {
        strain[0] = 1e-3 + 1e-12 * i;
        keep(strain[0]);
        double result[R];
        body(result);
        keep(result);
    };
}

// The bare kernel as a benchmark call: a (6 x 6) times a strain vector of six
// whose first entry changes from call to call.
inline auto matrix_vector6_kernel(const double* a, double* strain) {
    return on_varying_strain<6>(strain, [a, strain](double* s) { matrix_vector6(a, strain, s); });
}

// The best thread CPU time per call of each kernel over interleaved rounds of
// n calls each, so that all see the same machine load.
template <class... Kernels>
std::array<double, sizeof...(Kernels)> best_of_rounds_n(int n, Kernels&... kernels) {
    std::array<double, sizeof...(Kernels)> best;
    best.fill(1e300);
    for (int round = 0; round < rounds; ++round) {
        std::size_t k = 0;
        ((best[k] = std::min(best[k], cpu_seconds_per_call(n, kernels)), ++k), ...);
    }
    return best;
}
template <class... Kernels>
std::array<double, sizeof...(Kernels)> best_of_rounds(Kernels&... kernels) {
    return best_of_rounds_n(calls, kernels...);
}

// One round of reps calls of the bare kernel on a fixed full matrix and
// vector: nanoseconds per call.
inline double matrix_vector6_round(int reps) {
    double a[36], v[6];
    for (int i = 0; i < 36; ++i) a[i] = 1.0 + 0.01 * i;
    for (int i = 0; i < 6; ++i) v[i] = 0.5 - 0.1 * i;
    return ns_per_call(
        [&](int i) {
            v[0] = 1e-9 * i;
            double y[6];
            matrix_vector6(a, v, y);
            sink = y[0] + y[5];
        },
        reps);
}

}  // namespace bench
