// The sensor materials (toplevel_sensor.cpp): umat_sensor and vumat_sensor,
// a material of vanishing isotropic stiffness whose points mirror the
// impactor's record into their state variables and hand their two
// properties to the impactor's load record dprops (12 rows).
#pragma once

#include <cstddef>

#include "core/fortran.hpp"
#include "core/views.hpp"
#include "solver/conventions.hpp"

namespace zk::toplevel {

// The vanishing isotropic stiffness (E 1e-20, nu 0.49) over ntens
// components, the first ndi direct: lambda + 2 G and lambda in the direct
// block, G on the shear diagonal, 0 elsewhere.
inline constexpr double sensor_lambda = 1.6442953020134214e-19;
inline constexpr double sensor_direct = 1.711409395973153e-19;
inline constexpr double sensor_shear = 3.355704697986577e-21;
void sensor_stiffness(Mat c, int ndi) noexcept;
// State variables of a sensor point (all others 0): 1-3 the impactor's
// displacement, velocity and acceleration, in impact steps (stepid 3) with
// more than five state variables 4-6 its force, radius and depth.
void sensor_state(Vec statev, CVec cprops, int stepid) noexcept;
// With exactly two properties: load-shape code 1 becomes -1, rows 8 and 9
// the properties, rows 10 and 11 zero; otherwise dprops is untouched.
void sensor_load_record(Vec dprops, CVec props) noexcept;

}  // namespace zk::toplevel

// The entries umat_sensor_ and vumat_sensor_ (extern "C") are declared from
// python/toplevel.pyf in the generated header "zelkor_entries/toplevel.hpp".
