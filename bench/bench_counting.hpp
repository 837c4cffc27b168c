// Counting pieces of the C++ benchmarks that check the material-point paths:
// a replacement operator new that counts every heap allocation (and the
// timers of bench_kernels.hpp).  Include it in the one source file of a
// benchmark.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench_kernels.hpp"

namespace bench {
inline std::atomic<long> allocations{0};

}  // namespace bench

void* operator new(std::size_t n) {
    bench::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
