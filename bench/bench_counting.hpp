// Counting pieces of the C++ benchmarks that check the material-point paths:
// a replacement operator new that counts every heap allocation (and the
// timers of bench_kernels.hpp).  Include it in the one source file of a
// benchmark.
#pragma once

#include "bench_kernels.hpp"
#include "support/allocation_count.hpp"

namespace bench {
using counting::allocations;
}  // namespace bench
