// Ply elastic constants.
#include "mechanics/laminates/lamina.hpp"
#include "zelkor_entries/lamina.hpp"

#include <algorithm>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"

namespace zk::lamina {

// Reports error code -2 with a message naming GetNyeProperties; it is noexcept, so the report
// never throws back into the caller.
void unsupported_nye_input() noexcept {
    zk::errorhandling::report_error(-2, "Unsupported input in GetNyeProperties");
}

}  // namespace zk::lamina

extern "C" void getnyeproperties_(zk::Fixed<double, 9> nyeprops, const double* elastic, const int* nelastic) noexcept {
    zk::guarded_entry([&] {
        // Only the supported counts read the values.
        zk::SVec<9> out;
        // nyeprops is written only when get_nye_properties returns true, so an unsupported count
        // leaves the caller's nine values as they were.
        if (zk::lamina::get_nye_properties(out, zk::vec(elastic, *nelastic))) zk::store(nyeprops, out);
    });
}
