// Tabulated amplitudes: monotone cubic Hermite curve through an x-y table,
// with a loading and an unloading branch for the hysteresis amplitude.
#include <algorithm>
#include <span>

#include "core/entry.hpp"
#include "core/error_report.hpp"
#include "mechanics/loads/sldcollection.hpp"
#include "numerics/math.hpp"
#include "numerics/small_buffer.hpp"
#include "zelkor_entries/sldcollection.hpp"

namespace zk::sldcollection {

using errorhandling::report_error;

namespace {

constexpr std::string_view odd_table = "Warning: Mismatch between x- and y-values in %S";

// Monotone cubic Hermite curve through (x(i), y(i)), i < n, at xvalue.
double hermite_at(const double* x, const double* y, std::ptrdiff_t n, double xvalue) {
    double value = 0.0;
    math::cubic_hermitian_interpolation(CVec(x, n), CVec(y, n),
                                  std::span<const double>(&xvalue, 1), std::span<double>(&value, 1));
    return value;
}

}  // namespace

double camplitude(CVec xydata, double xvalue, bool skip) {
    if (skip) return 0.0;
    if (xydata.size() % 2 != 0) {
        report_error(-2, odd_table, "ZLK_AMPL");
        return 0.0;
    }
    const std::ptrdiff_t n = xydata.size() / 2;
    return hermite_at(xydata.data, xydata.data + n, n, xvalue);
}

double chysteresis(double& passed, CVec xydata, double xvalue, bool skip) {
    if (skip) return 0.0;
    if (xydata.size() % 2 != 0) {
        report_error(-2, odd_table, "ZLK_HYST");
        return 0.0;
    }
    const std::ptrdiff_t n = xydata.size() / 2;

    bool reversed = true;
    if (passed == largest_double) {
        // unloading already
    } else if (passed > xvalue) {
        passed = largest_double;  // x fell below the largest value reached: unloading from now on
    } else {
        passed = std::max(passed, xvalue);
        reversed = false;
    }

    // the working table: as given, or its rows in reverse order
    SmallBuffer<double, 128> work(reversed ? 2 * n : 0);
    const double* x = xydata.data;
    const double* y = xydata.data + n;
    if (reversed) {
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            work[static_cast<std::size_t>(i)] = x[n - 1 - i];
            work[static_cast<std::size_t>(n + i)] = y[n - 1 - i];
        }
        x = work.data();
        y = work.data() + n;
    }

    // the branch: as many leading rows as the table has rises, plus one
    std::ptrdiff_t tp = n > 0 ? 1 : 0;
    for (std::ptrdiff_t i = 1; i < n; ++i)
        if (x[i] > x[i - 1]) ++tp;
    if (tp < 2) return hermite_at(x, y, tp, xvalue);  // refused by the package

    const auto [lo, hi] = std::minmax_element(x, x + tp);
    const double at = xvalue > *hi ? *hi : std::max(xvalue, *lo);
    return hermite_at(x, y, tp, at);
}

}  // namespace zk::sldcollection

namespace sl = zk::sldcollection;

extern "C" {

void camplitude_(double* amp, const double* xydata, const double* xvalue, const int* ndata,
                 const zk::lgl* skip) noexcept {
    zk::guarded_entry([&] {
        *amp = 0.0;
        *amp = sl::camplitude(zk::vec(xydata, *ndata), *xvalue, skip != nullptr && *skip != 0);
    });
}

void chysteresis_(double* amp, double* passed, const double* xydata, const double* xvalue, const int* ndata,
                  const zk::lgl* skip) noexcept {
    zk::guarded_entry([&] {
        *amp = 0.0;
        *amp = sl::chysteresis(*passed, zk::vec(xydata, *ndata), *xvalue, skip != nullptr && *skip != 0);
    });
}

}  // extern "C"
