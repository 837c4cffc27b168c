// Two-temperature calibration curves: the caller's table, the flow and the
// secant-modulus curves of materialdata.
#include <span>

#include "core/entry.hpp"
#include "core/error_report.hpp"
#include "core/materialdata.hpp"
#include "mechanics/laws/resin.hpp"
#include "numerics/math.hpp"
#include "numerics/small_buffer.hpp"
#include "zelkor_entries/resin.hpp"

namespace zk::resin {

using errorhandling::ErrorText;
using errorhandling::report_error;

namespace md = materialdata;

// Strides are column-major: 1 for the row, extent(0) for the point and extent(0)·extent(1) for the
// column. For example, a 2×5×3 table gets the strides {1, 2, 10}.
CurveTableView CurveTableView::of(const Table<double, 3>& t) noexcept {
    return {t.data(), {t.extent(0), t.extent(1), t.extent(2)}, {1, t.extent(0), t.extent(0) * t.extent(1)}};
}

// The caller's array keeps its own data pointer and strides; only the extents are converted to
// zk's extent type.
CurveTableView CurveTableView::of(const FArray<const double, 3>& a) noexcept {
    return {a.data, {zk::extent(a.extent[0]), zk::extent(a.extent[1]), zk::extent(a.extent[2])}, a.stride};
}

namespace {

// The curve (x(i), y(i)), i < n, at p: monotone cubic Hermite or linear,
// end pieces extended.
double interpolate(const double* x, const double* y, int n, double p, bool cubic) {
    double value = 0.0;
    // A negative n gives an empty span rather than a huge size_t length.
    const std::span<const double> xs(x, n > 0 ? static_cast<std::size_t>(n) : 0u);
    // There is one query point p, and the result is written into value through one-element spans.
    if (cubic)
        math::cubic_hermitian_interpolation(xs, {y, n}, {&p, 1}, {&value, 1});
    else
        math::linear_interpolation(xs, {y, n}, {&p, 1}, {&value, 1});
    return value;
}

// Row `row` of a table at x0: column `column` over column 1, n points.
double row_value(const CurveTableView& t, int row, int n, int column, double x0, bool cubic) {
    // The view is strided, so the row's abscissae (column 1) and ordinates are copied into
    // contiguous arrays for the interpolation package. The point index p is 1-based.
    SmallBuffer<double, 64> x(n), y(n);
    for (int p = 1; p <= n; ++p) {
        x[static_cast<std::size_t>(p - 1)] = t(row, p, 1);
        y[static_cast<std::size_t>(p - 1)] = t(row, p, column);
    }
    return interpolate(x.data(), y.data(), n, x0, cubic);
}

// The table needs two rows (one per temperature), at least ndata points and at least two columns
// (abscissa and value). Otherwise -3 is reported with ndata and the actual point extent.
bool datafield_usable(const CurveTableView& t, int ndata) noexcept {
    if (t.extent[0] >= 2 && t.extent[1] >= ndata && t.extent[2] >= 2) return true;
    report_error(-3, "GetExternalData: datafield is smaller than (2, ndata, 2)", "DATAFIEL",
                 {ndata, static_cast<int>(t.extent[1])});
    return false;
}

}  // namespace

namespace detail {

// md::temperatures supplies the abscissae of the final interpolation across rows 1 and 2, so it
// must be allocated and hold exactly two entries.
bool temperatures_usable(const char* routine) noexcept {
    if (md::temperatures.allocated() && md::temperatures.extent(0) == 2) return true;
    report_error(-3, ErrorText("%s: temperatures must hold exactly two entries", routine), "TEMPERAT",
                 {static_cast<int>(md::temperatures.extent(0)), 0});
    return false;
}

// The curve must be allocated, have two temperature rows, at least count points and at least
// columns columns. The table's name serves as the report key.
bool curve_usable(const char* routine, const char* name, const Table<double, 3>& t, int count,
                  int columns) noexcept {
    if (t.allocated() && t.extent(0) >= 2 && t.extent(1) >= count && t.extent(2) >= columns) return true;
    report_error(-3, ErrorText("%s: shared table %s is unset or too small", routine, name), name,
                 {count, static_cast<int>(t.extent(1))});
    return false;
}

// Each temperature row is evaluated at x0, then the two results are interpolated at temp. For
// example, with linear interpolation, temperatures 20 and 80 with row values 10 and 16 give 13 at
// temp 50.
double two_temperature_value(const CurveTableView& t, int n, int column, double x0, double temp,
                             bool cubic) {
    const double y[2] = {row_value(t, 1, n, column, x0, cubic), row_value(t, 2, n, column, x0, cubic)};
    return interpolate(md::temperatures.data(), y, 2, temp, cubic);
}

}  // namespace detail

// A failed check has already been reported and yields 0. Only column 2 of the caller's table is
// read. stype 'C' or 'c' selects cubic; anything else selects linear.
double external_data(const CurveTableView& datafield, int ndata, double x0, double temp, char stype) {
    if (!detail::temperatures_usable("GetExternalData") || !datafield_usable(datafield, ndata)) return 0.0;
    const bool cubic = stype == 'C' || stype == 'c';
    return detail::two_temperature_value(datafield, ndata, 2, x0, temp, cubic);
}

// Columns 2 and 3 of flowprops give a0 and a1, always by cubic interpolation. A failed check
// returns {0, 0}.
FlowParameters flow_parameters(double eqplaststrain, double temp) {
    static constexpr const char* routine = "GetFlowParameters";
    if (!detail::temperatures_usable(routine) ||
        !detail::curve_usable(routine, "flowprops", md::flowprops, md::nflowdata, 3))
        return {0.0, 0.0};
    const auto t = CurveTableView::of(md::flowprops);
    return {detail::two_temperature_value(t, md::nflowdata, 2, eqplaststrain, temp, true),
            detail::two_temperature_value(t, md::nflowdata, 3, eqplaststrain, temp, true)};
}

// Column 2 of secantprops is interpolated cubically. A failed check returns 0.
double modulus_from_table(double eqstrain, double temp) {
    static constexpr const char* routine = "GetModulusFromTable";
    if (!detail::temperatures_usable(routine) ||
        !detail::curve_usable(routine, "secantprops", md::secantprops, md::nsecantdata, 2))
        return 0.0;
    return detail::two_temperature_value(CurveTableView::of(md::secantprops), md::nsecantdata, 2, eqstrain, temp,
                                         true);
}

}  // namespace zk::resin

namespace rs = zk::resin;

extern "C" {

// rvalue is zeroed first so it holds 0 if the evaluation does not complete. An empty stype passes
// ' ', which selects linear interpolation.
void getexternaldata_(zk::FArray<const double, 3> datafield, const int* ndata, const double* x0, const double* temp,
                      double* rvalue, const char* stype, std::size_t stype_len) noexcept {
    zk::guarded_entry([&] {
        *rvalue = 0.0;
        *rvalue = rs::external_data(rs::CurveTableView::of(datafield), *ndata, *x0, *temp,
                                    stype_len > 0 ? stype[0] : ' ');
    });
}

void getflowparameters_(const double* eqplaststrain, double* a0, double* a1, const double* temp) noexcept {
    zk::guarded_entry([&] {
        // The entry takes temp as its last argument, after the outputs.
        const auto p = rs::flow_parameters(*eqplaststrain, *temp);
        *a0 = p.a0;
        *a1 = p.a1;
    });
}

}  // extern "C"
