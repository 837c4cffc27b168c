// Module math.
#pragma once

#include "math_geometry.hpp"
#include "math_interp.hpp"
#include "math_roots.hpp"
