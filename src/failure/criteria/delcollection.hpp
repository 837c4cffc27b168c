// Module delcollection: delamination-onset criteria of a ply interface.
// Suffix l marks the lower ply, u the upper ply of the interface.
#pragma once

#include "core/views.hpp"

namespace zk::delcollection {

double lee(double s33, double s12, double s13, double xt33, double xc33, double ilss) noexcept;
double ochoa_engblom(double s33, double s13, double s23, double xt33, double xc33, double ilss) noexcept;
double hashin(double s33, double s13, double s23, double xt22, double xc22, double ilss) noexcept;
// gp: inclination parameters (p_perp_par+, p_perp_par-, p_perp_perp+, p_perp_perp-).
inline constexpr Vec4 puck_inclinations{0.3, 0.2, 0.15, 0.15};
double puck(double s33, double s13, double s23, double xt22, double xc22, double ilss,
            const Vec4& gp = puck_inclinations) noexcept;
double choi_chang(double s22l, double s13l, double s23u, double xt22l, double xc22l, double ilssl, double ilssu,
                  double da = 1.8) noexcept;
double chai(double s22l, double s13l, double s23u, double xt22l, double xc22l, double x23u, double ilssl,
            double df1, double df2, double df3) noexcept;

}  // namespace zk::delcollection

// The entries (extern "C") are declared from python/delcollection.pyf in the
// generated header "zelkor_entries/delcollection.hpp".
