// Module boxbeamio: the two entries through which Python reaches the box-beam
// section analysis (its typed API is in boxbeam/boxbeam.hpp).
#pragma once

extern "C" {
// Sizes (walls, booms, cells; 100 each when absent) and clears the tables.
void box_initialize_(const int* nw, const int* ng, const int* nz) noexcept;
// Runs the section analysis on the tables.
void box_getxsection_() noexcept;
}
