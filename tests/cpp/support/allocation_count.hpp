// Counts every heap allocation of the program that includes it: a
// replacement operator new and the matching deletes.  Include it in one
// source file of a program (the C++ test binary, a benchmark).
//
// The replacements are kept out of line.  GCC pairs a call of the replaceable
// operator new with the operator delete that releases its pointer
// (-Wmismatched-new-delete); a replacement delete inlined where the pointer
// came from operator new (the release of a new-expression whose constructor
// throws, in this source file) would show it free() on a pointer of operator
// new, which is a pair only in this file.  Called out of line, every new is
// paired with its delete, and inside the replacements malloc and free pair.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace counting {
inline std::atomic<long> allocations{0};
}  // namespace counting

[[gnu::noinline]] void* operator new(std::size_t n) {
    counting::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
