#include "math_interp.hpp"
