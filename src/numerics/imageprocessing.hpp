// Module imageprocessing: in-plane coordinates of points in space and tests of
// plane points against a polygon, an ellipse, a rectangle, a circle or square
// and a line segment.
//
// A plane frame (xyplane, refcos) is a column-major 3 x 3 array whose columns
// are the plane's two in-plane base vectors and its normal, in global
// components.  Angles theta are in degrees.
#pragma once

#include "core/fortran.hpp"
#include "core/views.hpp"

namespace zk::imageprocessing {

// Coordinates of point projected onto the plane through origin, in the
// plane's base turned by theta about its normal.
Vec2 point_on_xy_plane(const Vec3& point, const Vec3& origin, const Mat3& xyplane, double theta) noexcept;

// 0 when (px, py) lies inside or on an edge of the polygon, -1 outside.
double polygon(double px, double py, CVec xx, CVec yy) noexcept;

double ellipse(double x, double y, double a, double b, const SVec<2>& xyorigin = {}) noexcept;
double rectangle(double x, double y, double a, double b, const SVec<2>& xyorigin = {}) noexcept;
double line(double x, double y, const SVec<2>& a, const SVec<2>& b, double proximity) noexcept;

// Whether point, projected onto the plane (refcoords, refcos) and turned by
// theta, lies in the shape shapeid centred at refcoords: 0 circle and 2
// square of radius max(a, b), 3 rectangle a x b, any other value the
// ellipse of half-axes a, b (edges count as inside).
bool projected_point_in_shape(const Vec3& point, double a, double b, double theta, const Vec3& refcoords,
                              const Mat3& refcos, int shapeid) noexcept;

}  // namespace zk::imageprocessing

// The entries (extern "C") are declared from python/imageprocessing.pyf in the
// generated header "zelkor_entries/imageprocessing.hpp". xypairs is npoints x
// 2; xyorigin may be null (absent): (0, 0); proximity may be null (absent):
// 1e-5.
