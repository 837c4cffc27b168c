// Bridge from the numerical toolkit to the first-error record (module
// errorhandling).
#include "error_report.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "fortran.hpp"

// The first-error record's report routine. Its arrays carry their own
// extents; pyerr absent (null) selects the latch mode.
extern "C" void xerr_(const int* lop, const char* xerrmsg, zk::FArray<int, 1> intv,
                      zk::FArray<double, 1> realv, zk::FArray<int, 2> asciim, const int* pyerr,
                      std::size_t xerrmsg_len) noexcept;

namespace zk::numerics {

void report_error(int status, std::string_view message) noexcept {
    std::array<char, 80> msg;
    msg.fill(' ');
    std::copy_n(message.data(), std::min(message.size(), msg.size()), msg.data());
    std::array<int, 2> intv{};
    std::array<double, 2> realv{};
    std::array<int, 16> names{};  // two names of eight codes
    xerr_(&status, msg.data(), zk::FArray<int, 1>(intv.data(), {2}),
          zk::FArray<double, 1>(realv.data(), {2}), zk::FArray<int, 2>(names.data(), {8, 2}),
          nullptr, msg.size());
}

}  // namespace zk::numerics
