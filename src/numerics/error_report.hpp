// Reports of the numerical toolkit to the first-error record.
#pragma once

#include <string_view>

namespace zk::numerics {

// Records status and message (blank-padded to 80 characters) with the
// standard context of two integers, two reals and two empty names, as
// every reporting library routine does. The record keeps only the first
// report since its last reset.
void report_error(int status, std::string_view message) noexcept;

}  // namespace zk::numerics
