// Logical operators, membership tests, increment, exchange and range tests.
#include <limits>
#include <utility>

#include "core/utility.hpp"
#include "core/entry.hpp"
#include "zelkor_entries/utility.hpp"

using zk::lgl;
using zk::to_lgl;

namespace {

// Increment with wrap-around on integer overflow (two's complement), so the
// result is defined for every input.
int wrapping_add(int a, int b) noexcept {
    return static_cast<int>(static_cast<unsigned>(a) + static_cast<unsigned>(b));
}

}  // namespace

extern "C" {

void iinc_(int* i, const int* step) noexcept { zk::guarded_entry([&] { *i = wrapping_add(*i, step ? *step : 1); }); }
void finc_(double* f, const double* step) noexcept { zk::guarded_entry([&] { *f += step ? *step : 1.0; }); }

}  // extern "C"
