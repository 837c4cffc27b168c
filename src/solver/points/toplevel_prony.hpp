// The curing resin (toplevel_prony.cpp).
//
// umat_prony: a curing thermoset resin as a transversely isotropic linear
// visco-elastic solid (axis 1 the symmetry axis, Nye order, engineering
// shears, six components).  Each of the stiffness terms C11, C12, C22, C23,
// C44 relaxes by its own Prony series; the relaxation times are shifted by
// factors whose reference is the point's glass transition temperature
// (svar 3).  Below abs_klvn the resin keeps its instantaneous stiffness and
// branch states, at and above abs_klvn + cure_cls it is fully relaxed.
// hetval_prony and uexpan_prony advance the point's cure state (svar 1 to 4)
// and give the reaction heat flux or the thermal and shrinkage strain
// increments.  The curing data come from materialdata::cuprops at the ply
// ("l" tag) and section ("s" tag, an id looked up in sectiondata::secidlist)
// of the material name; a value the card did not give (the largest double)
// or beyond the table's first extent reads as 0.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "solver/conventions.hpp"

namespace zk::toplevel {

inline constexpr double abs_klvn = 273.15;
inline constexpr double cure_cls = 300.0;
inline constexpr int prony_nstatv = 510;   // state variables umat_prony needs
inline constexpr int uexpan_nstatv = 508;  // state variables uexpan_prony needs

// The curing data of one ply and section; empty when cuprops is absent or the
// point lies outside it.
struct CureData {
    const double* column = nullptr;  // cuprops(1, 1, ply, section)
    std::ptrdiff_t n = 0;            // values per group (the table's first extent)
    bool present() const noexcept { return column != nullptr; }
    // Value i (from 1) of group g; 0 when not given.
    double value(int g, int i) const noexcept;
    // The given values of group g: those before its first largest double.
    CVec group(int g) const noexcept;
};
// The point's curing data after the tags of cmname.  Without cuprops nothing
// is recorded; a ply or section outside it, or a table of fewer than eight
// groups, is recorded (-3) naming the routine.  Both give empty data.
CureData cure_data(std::string_view cmname, const char* routine);

// Advances the cure state at temperature t over dtime: svar 4 the largest
// attainable degree (never decreasing), svar 1 the degree (FuncDegree on the
// kinetics of group 7 while below it), svar 2 the rate (0 when not advanced),
// svar 3 the DiBenedetto glass transition temperature in kelvin.  Returns the
// rate.  Fewer than eight kinetics values are recorded (-3) and keep the
// degree; a zero DiBenedetto denominator is recorded and keeps svar 3.
double cure_update(Vec svar, const CureData& d, double t, double dtime, const char* routine) noexcept;

// The shift parameters C1, C2, A, Tsh of the couplings with strain 11
// (column 0) and of all others (column 1), from the first eight values of
// group 8; a group of at most four values serves both.  given: the group has
// values (otherwise every shift factor is 1).
struct ShiftParams {
    SVec<4> col[2] = {};
    bool given = false;
};
ShiftParams shift_params(const CureData& d) noexcept;
// log10 of the shift factor of one column at temp with reference tg; a zero
// denominator is recorded (-3) and gives 0 (factor 1).
double log_shift(const SVec<4>& col, double temp, double tg, const char* routine) noexcept;

// The Prony material: term counts and instantaneous stiffnesses of C11, C12,
// C22, C23, C44 and the (weight, relaxation time) pairs from props(11).
struct PronyProps {
    int n[5] = {};
    SVec<5> c{};
    const double* pairs = nullptr;
};
// false, recorded (-3) naming the routine: fewer than 10 + 2 sum(n) values, a
// term count that is negative or not finite, or branch blocks reaching past
// state variable 500.
bool prony_props(PronyProps& p, CVec props, const char* routine) noexcept;
// The stiffness matrix of the five terms d (6 x 6, all of it written).
void prony_stiffness(Mat ddsdde, const SVec<5>& d) noexcept;
// One point update: stress (6) incremented, ddsdde (6 x 6) the tangent, the
// branch states from svar 9, svar 501-502 and, while relaxing, 509-510.
// svar holds at least 510 values.
void prony_point(Vec stress, Mat ddsdde, Vec svar, CVec stran, CVec dstran, double dtime, double temp,
                 const PronyProps& p, const ShiftParams& s, const char* routine) noexcept;

}  // namespace zk::toplevel

// The entries (extern "C") are declared from python/toplevel.pyf in the
// generated header "zelkor_entries/toplevel.hpp". umat_prony_ takes svar and
// cmname in the places of statev and materl; usermat_prony_ is
// abq_umat_to_ansys_usermat around it.
