// Counting pieces of the C++ benchmarks that check the material-point paths:
// a replacement operator new that counts every heap allocation, and a timer
// of thread CPU time (the machine's other load does not count).  Include it
// in the one source file of a benchmark.
#pragma once

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <new>

namespace bench {
inline std::atomic<long> allocations{0};

// Thread CPU seconds per call of body(i) over `calls` calls.
double cpu_seconds_per_call(int calls, auto&& body) {
    timespec t0, t1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    for (int i = 0; i < calls; ++i) body(i);
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    return ((t1.tv_sec - t0.tv_sec) + 1e-9 * (t1.tv_nsec - t0.tv_nsec)) / calls;
}
}  // namespace bench

void* operator new(std::size_t n) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
