// Module elementhandling: element kinds, element tables and element kinematics.
#pragma once

#include <cstddef>
#include <string_view>

namespace zk::elementhandling {

// Element-kind code of a solver element type name (elementdata::ElementKind):
// -1 unless the name begins with "S" or "C"; otherwise 0, replaced by the
// code of every prefix of the list "S4" 1, "S4R" 2, "S4R5" 3, "S8R" 4,
// "S8R5" 5, "S9R5" 6, "S3" 7, "STRI" 8, "SC6" 9, "SC8" 10, "C3D" 11 that the
// name begins with, the last match winning.  Case-sensitive.
int abq_element_kind(std::string_view elemtype) noexcept;

}  // namespace zk::elementhandling

extern "C" {
int getabqelementkind_(const char* elemtype, std::size_t elemtype_len) noexcept;
}
