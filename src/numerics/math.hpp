// Module math.
#pragma once

#include "math_roots.hpp"
