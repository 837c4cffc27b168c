// Module fracture: the mixed-mode fracture toughness weighted by the
// tractions on a plane, and whether a crack plane is open or closed.
//
// A traction is (normal, shear 1, shear 2).  Toughnesses come as three (one
// per traction component) or four values (normal traction in tension, in
// compression, then the two shears).
#pragma once

#include "core/views.hpp"

namespace zk::fracture {

// Four toughnesses: (max(t1, 0)^2 gc1 + max(-t1, 0)^2 gc2 + t2^2 gc3 +
// t3^2 gc4) / |t|^2; three: (t1^2 gc1 + t2^2 gc2 + t3^2 gc3) / |t|^2.  A zero
// traction gives NaN.
double mixed_mode_err4(const Vec3& t, const double* gc) noexcept;
double mixed_mode_err3(const Vec3& t, const double* gc) noexcept;
// The form that n selects (4: split normal traction, else three values);
// fewer than three toughnesses record -3 naming n and give 0.
double equivalent_mixed_mode_err(const Vec3& t, CVec gc) noexcept;

// 1 (open) or -1 (closed): the sign of the normal traction on face baseid
// of the frame turned by phi about nrot (svoigt in Voigt order).  A zero
// normal traction is open; a face other than 1 to 3 is recorded by the face
// routine and reported open.
int crack_status(const Vec6& svoigt, const Vec3& nrot, double phi, int baseid) noexcept;

}  // namespace zk::fracture

// The entries (extern "C") are declared from python/fracture.pyf in the
// generated header "zelkor_entries/fracture.hpp".
