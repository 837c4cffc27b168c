// Module math: declarations of its library routines.
#pragma once

#include "math_interp.hpp"
