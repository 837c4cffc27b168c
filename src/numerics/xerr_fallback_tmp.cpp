// TEMPORARY (delete when module errorhandling is merged): a minimal
// latch-mode stand-in for xerr_ so that the numerical toolkit links on its
// own. Weak, so the real definition takes precedence.
#include <algorithm>
#include <cstddef>

#include "fortran.hpp"

namespace {
int tmp_errstat = 0;
char tmp_errstring[80];
}  // namespace

extern "C" __attribute__((weak)) void xerr_(const int* lop, const char* xerrmsg,
                                            zk::FArray<int, 1>, zk::FArray<double, 1>,
                                            zk::FArray<int, 2>, const int*,
                                            std::size_t xerrmsg_len) noexcept {
    if (tmp_errstat != 0) return;
    tmp_errstat = *lop;
    std::fill_n(tmp_errstring, 80, ' ');
    std::copy_n(xerrmsg, std::min<std::size_t>(xerrmsg_len, 80), tmp_errstring);
}
