// Module resin: resin property tables and the endochronic visco-plastic law.
//
// Temperatures are in kelvin.  Two property blocks given at two temperatures
// are interpolated linearly in temperature; above room temperature an
// optional temperature law replaces the Young's modulus; calibration curves
// tabulated at the two temperatures of materialdata::temperatures (the
// curve tables of materialdata, indexed (temperature row, point, column),
// column 1 the abscissa) are read at the current strain measure and
// temperature.
//
// Isotropic property vector (at least 21 values; 32 with the law):
//   1..9 block A: E, nu, num, Xt, np, gamma, Xc/Xt, a_woehler, exp_woehler
//   10 its temperature; 11..19 block B, 20 its temperature; 21 degr;
//   22..24 q, r, s; 25, 26 m, n; 27..29 tth0 < tth1 < tth2; 30 tg;
//   31 m3; 32 e3.  The law applies when nprops > 28 and temp > 293.15.
// Plastic property vector (at least 25 values; 36 with the law):
//   1..11 block A: Et, Ec, G, nut, nuc, alpha, Xt, Xc, np, a_woehler,
//   exp_woehler; 12 its temperature; 13..23 block B, 24 its temperature;
//   25 degr; 26..36 the law as above.  The law applies when nprops > 25.
// Temperature law of the modulus (H = temp - 273.15 in degrees Celsius):
//   temp <= tth0          ett (first value of the lower block when it lies
//                         below 293.0 K)
//   tth0 < temp < tth1    (m H + n) ert
//   tth1 < temp < tth2    (q H^2 + r H + s) ert
//   temp >= tth2          e2 - (e2 - e3) exp(-(H / (tg - 273.15))^m3),
//                         e2 the quadratic value at tth2
// with ert the first value of the block at exactly 293.0 K or 293.15 K.
// At temp = tth1 the isotropic routine keeps the interpolated E and the
// plastic routine takes ett.  Without the block the law needs, the modulus
// it would give is 0 and -3 is recorded.
//
// Unusable input (a short property vector, a temperature axis of other than
// two entries, a curve table that is unset or smaller than two temperature
// rows, its columns and its point count) is recorded with -3 naming the
// routine, and every result is 0.  Curve rows or temperatures that do not
// increase strictly, and cubic curves of fewer than two points, end the
// process through the interpolation package.
#pragma once

#include <array>
#include <cstddef>

#include "core/fortran.hpp"
#include "core/table.hpp"
#include "core/views.hpp"

namespace zk::resin {

inline constexpr double zero_kelvin = 273.15;

// A curve table over caller or shared storage: element (row, point, column),
// indices from 1, at data[(row-1) s0 + (point-1) s1 + (column-1) s2].
struct CurveTableView {
    const double* data = nullptr;
    std::array<extent_t, 3> extent{};
    std::array<extent_t, 3> stride{};

    static CurveTableView of(const Table<double, 3>& t) noexcept;
    static CurveTableView of(const FArray<const double, 3>& a) noexcept;
    double operator()(extent_t row, extent_t point, extent_t column) const noexcept {
        zk::detail::check_index("CurveTableView", 1, row, extent[0], 1);
        zk::detail::check_index("CurveTableView", 2, point, extent[1], 1);
        zk::detail::check_index("CurveTableView", 3, column, extent[2], 1);
        return data[(row - 1) * stride[0] + (point - 1) * stride[1] + (column - 1) * stride[2]];
    }
};

struct ResinConstants {
    double e, nu, num, gamma, degr, xt, xc, np, a_woehler, exp_woehler;
};

struct PlasticConstants {
    double et, ec, g, nut, nuc, a0, a1, alpha, degr, xt, xc, np, a_woehler, exp_woehler;
};

struct OrthotropicConstants {
    double e1, e2, e3, nu12, nu13, nu23, nu21, nu31, nu32, g12, g13, g23, xt, xc, np, a_woehler, exp_woehler,
        degr;
};

struct FlowParameters {
    double a0, a1;
};

// Signed equivalent strain of a strain vector of 3 (11, 22, 12), 4 (11, 22,
// 33, 12) or 6 components (engineering shears): the norm of the strain
// tensor with the sign of its trace (-0.0 negative).  Other lengths: -3, 0.
double equivalent_strain(CVec strain) noexcept;

// Value at x0 and temp of the two-temperature curve in rows 1 and 2 of
// `datafield` (ndata points, column 2 over column 1): monotone cubic
// Hermite when stype is "C" or "c", linear otherwise, in the strain and then
// over materialdata::temperatures, end intervals extended.
double external_data(const CurveTableView& datafield, int ndata, double x0, double temp, char stype);

// The two flow parameters of materialdata::flowprops (columns 2 and 3).
FlowParameters flow_parameters(double eqplaststrain, double temp);

// The secant modulus of materialdata::secantprops.
double modulus_from_table(double eqstrain, double temp);

// Isotropic resin constants; traces when noel equals debugdata::edebug.
ResinConstants resin_properties(CVec props, double temp, int noel) noexcept;

// Plasticity constants; a0, a1 from flow_parameters.
PlasticConstants resin_plastic_properties(CVec props, double temp, double eqplaststrain);

// Strain-dependent orthotropic constants at the strain endstran (6): the
// moduli reduced by the normal and shear nonlinearity curves
// (materialdata::normalprops, shearprops) read linearly at temp held within
// the temperature axis; no reduction when d >= 1 and degr < 1.  dt is only
// traced.
OrthotropicConstants resin_orthotropic_properties(CVec props, double temp, double dt, CVec endstran, int noel,
                                                  double d);

// One closed-form step of the endochronic visco-plastic law: equilibrium
// part, endochronic part (statev 1..6) and six Maxwell branches (statev
// 7..42, relaxation times 0.1 to 10000).  stran, dstrain and stress have 6
// components.  With matstate false only the reduced elastic law (E = 15,
// no softening) is evaluated and statev is left alone; props then needs 3
// values, else 11 and statev 42.  writesdv stores the new part stresses.
void endochrone_visco_plasticity(CVec stran, CVec dstrain, CVec props, Vec stress, Vec statev, double dtime,
                                 bool writesdv, bool matstate) noexcept;

namespace detail {

// Guards of the shared tables: true when usable, else -3 is recorded naming
// the routine and the table.
bool temperatures_usable(const char* routine) noexcept;
bool curve_usable(const char* routine, const char* name, const Table<double, 3>& table, int count,
                  int columns) noexcept;

// The two-temperature value of column `column` over column 1 of a checked
// table: interpolation at x0 in rows 1 and 2 (n points), then over
// materialdata::temperatures at temp.
double two_temperature_value(const CurveTableView& table, int n, int column, double x0, double temp,
                             bool cubic);

}  // namespace detail

}  // namespace zk::resin

// The entries (extern "C") are declared from python/resin.pyf in the generated
// header "zelkor_entries/resin.hpp".
