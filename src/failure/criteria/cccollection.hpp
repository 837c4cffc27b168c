// Module cccollection: crushing criteria of a sandwich core, judged at an
// upper, a middle and a lower point; each shear pair is ordered (23, 13).
#pragma once

#include "core/fortran.hpp"

namespace zk::cccollection {

struct CorePoint {
    double s33;
    Vec2 tau;  // (23, 13)
};

// Largest point index; a point with s33 > 0 contributes 1e-20.
double petras(const CorePoint& u, const CorePoint& m, const CorePoint& l, double xc33, double x13,
              double x23) noexcept;
double besant(const CorePoint& u, const CorePoint& m, const CorePoint& l, double xc33, double x13, double x23,
              double n) noexcept;

}  // namespace zk::cccollection

// The entries (extern "C") are declared from python/cccollection.pyf in the
// generated header "zelkor_entries/cccollection.hpp".
