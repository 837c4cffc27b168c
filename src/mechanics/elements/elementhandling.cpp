// Element kinds.
#include "core/entry.hpp"
#include "mechanics/elements/elementhandling.hpp"

#include <array>
#include <utility>

namespace zk::elementhandling {

int abq_element_kind(std::string_view name) noexcept {
    // Any other first letter gives -1 at once; "CPS4" passes this test but matches no prefix, so
    // it gives 0.
    if (name.empty() || (name.front() != 'S' && name.front() != 'C')) return -1;
    static constexpr std::array<std::pair<std::string_view, int>, 11> prefixes{{
        {"S4", 1}, {"S4R", 2}, {"S4R5", 3}, {"S8R", 4}, {"S8R5", 5}, {"S9R5", 6},
        {"S3", 7}, {"STRI", 8}, {"SC6", 9}, {"SC8", 10}, {"C3D", 11},
    }};
    int kind = 0;
    // There is no early exit, so the last matching prefix wins: "S4R5" matches S4, S4R and S4R5
    // and ends as 3.
    for (const auto& [prefix, code] : prefixes)
        if (name.starts_with(prefix)) kind = code;
    return kind;
}

}  // namespace zk::elementhandling

