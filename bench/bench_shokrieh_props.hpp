// The Shokrieh property vector the fatigue benchmarks share: two data sets
// (293 K and 353 K, the second at 0.9 of the first) of a carbon/epoxy ply.
#pragma once

#include <vector>

namespace bench {

inline std::vector<double> shokrieh_props() {
    std::vector<double> props(150, 1.0);
    for (int set = 0; set < 2; ++set) {
        double* s = props.data() + 74 * set;
        const double v[18] = {140e3, 9e3, 9e3, 4.6e3, 4.6e3, 3.1e3, 0.3, 0.3, 0.45,
                              2000, 50, 50, 1200, 200, 200, 80, 80, 60};
        for (int k = 0; k < 18; ++k) s[k] = v[k] * (set == 0 ? 1.0 : 0.9);
        for (int k = 49; k <= 60; k += 2) s[k] = -0.1;
        s[60] = 40.0;
        s[73] = set == 0 ? 293.0 : 353.0;
    }
    return props;
}

}  // namespace bench
