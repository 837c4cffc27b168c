// Counts every heap allocation of the program that includes it: a
// replacement operator new and the matching deletes.  Include it in one
// source file of a program (the C++ test binary, a benchmark).
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace counting {
inline std::atomic<long> allocations{0};
}  // namespace counting

void* operator new(std::size_t n) {
    counting::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
