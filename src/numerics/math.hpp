#include "math_norms.hpp"
