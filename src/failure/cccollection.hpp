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

extern "C" {
void ccpetras_(double* rcc, const double* s33u, const double* s33m, const double* s33l, zk::Fixed<const double, 2> taou,
               zk::Fixed<const double, 2> taom, zk::Fixed<const double, 2> taol, const double* xc33, const double* x13,
               const double* x23) noexcept;
void ccbesant_(double* rcc, const double* s33u, const double* s33m, const double* s33l, zk::Fixed<const double, 2> taou,
               zk::Fixed<const double, 2> taom, zk::Fixed<const double, 2> taol, const double* xc33, const double* x13,
               const double* x23, const double* besantexponent) noexcept;
}
