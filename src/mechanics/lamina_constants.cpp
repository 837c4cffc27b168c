// Ply elastic constants.
#include "mechanics/lamina.hpp"

#include <algorithm>
#include <array>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"

namespace zk::lamina {

// The element count of el selects the layout, and out is written only for the supported counts 2,
// 5 and 9.
bool get_nye_properties(SVec<9>& out, CVec el) noexcept {
    switch (el.size()) {
    case 2: {
        // For example, E = 200 and nu = 0.25 give G = 200 / 2.5 = 80 in all three shear slots.
        const double e = el[0], nu = el[1], g = e / (2.0 * (1.0 + nu));
        const std::array<double, 9> v{e, e, e, nu, nu, nu, g, g, g};
        std::copy(v.begin(), v.end(), out.begin());
        return true;
    }
    case 5: {
        const double e1 = el[0], e2 = el[1];
        double nu12, nu23, g12, g23;
        // A third value of at most 1 is read as a Poisson ratio; a larger one is read as a shear
        // modulus.
        if (el[2] <= 1.0) {  // (E1, E2, nu12, nu23, G12)
            nu12 = el[2];
            nu23 = el[3];
            g12 = el[4];
            g23 = e2 / (2.0 * (1.0 + nu23));
        } else {  // (E1, E2, G12, G23, nu12)
            g12 = el[2];
            // A G23 of 0 becomes E2 / 2, which makes the formula two lines below give nu23 = 0.
            g23 = el[3] == 0.0 ? e2 / 2.0 : el[3];
            nu12 = el[4];
            nu23 = e2 / (2.0 * g23) - 1.0;
        }
        const std::array<double, 9> v{e1, e2, e2, nu12, nu12, nu23, g12, g12, g23};
        std::copy(v.begin(), v.end(), out.begin());
        return true;
    }
    case 9: {
        if (el[6] <= 1.0 && el[7] <= 1.0 && el[8] <= 1.0) {
            // (E1, E2, E3, G12, G13, G23, nu12, nu13, nu23)
            static constexpr std::array<int, 9> k{0, 1, 2, 6, 7, 8, 3, 4, 5};
            // k maps each output slot to its input slot: out[3] = el[6] (nu12) and out[6] = el[3]
            // (G12).
            for (int i = 0; i < 9; ++i) out[i] = el[k[i]];
        } else {
            std::copy(el.begin(), el.end(), out.begin());
        }
        return true;
    }
    default:
        // out is left as it was.
        zk::errorhandling::report_error(-2, "Unsupported input in GetNyeProperties");
        return false;
    }
}

}  // namespace zk::lamina

extern "C" void getnyeproperties_(double* nyeprops, const double* elastic, const int* nelastic) noexcept {
    zk::guarded_entry([&] {
        // Only the supported counts read the values.
        zk::SVec<9> out;
        // nyeprops is written only after a successful expansion, so an unsupported count leaves
        // the caller's array unchanged.
        if (zk::lamina::get_nye_properties(out, zk::vec(elastic, *nelastic))) std::copy(out.begin(), out.end(), nyeprops);
    });
}
