// Temporary stand-in for the first-error record until module errorhandling
// is merged (weak, so the real definition wins): keeps the first non-zero
// status and its message, prints nothing.
#include <algorithm>
#include <cstddef>

#include "fortran.hpp"

namespace {
int fallback_status = 0;
char fallback_message[80];
}  // namespace

extern "C" __attribute__((weak)) void xerr_(const int* lop, const char* xerrmsg, zk::FArray<int, 1>,
                      zk::FArray<double, 1>, zk::FArray<int, 2>, const int*,
                      std::size_t xerrmsg_len) noexcept {
    if (fallback_status != 0) return;
    fallback_status = *lop;
    std::fill_n(fallback_message, 80, ' ');
    std::copy_n(xerrmsg, std::min<std::size_t>(xerrmsg_len, 80), fallback_message);
}
