// Module math.
#pragma once

#include "math_geometry.hpp"
