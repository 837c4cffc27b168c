// A material parameter degraded by strain with one of the nonlinear laws.
#include <cmath>

#include "core/entry.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laws/nlcollection.hpp"

namespace zk::lamina {

double mat_param_by_curve_fitting(double l, double eta, double stress0, double strain0, double dstrain,
                                  int nlflag) noexcept {
    // The law takes the magnitude of the total strain, so equal tension and compression degrade
    // alike; for example, eta 2 and total strain -0.05 give l / 1.1 under law 1.
    const double e = std::abs(strain0 + dstrain);
    switch (nlflag) {
    case 1:
        return l / (1.0 + eta * e);
    case 2:
        return l * std::exp(-eta * e);
    case 3: {
        // The Hahn-Tsai law takes the start values and l, and the result scales l by one minus
        // what fp_hahn_tsai returns.
        const SVec<nlcollection::hahn_tsai_nargs> args{stress0, strain0, l, eta};
        return l * (1.0 - nlcollection::fp_hahn_tsai(args, nlcollection::hahn_tsai_solve));
    }
    // Any other flag, zero included, leaves the parameter undegraded.
    default:
        return l;
    }
}

}  // namespace zk::lamina

