// Module boxbeamio: the two entries through which Python reaches the box-beam
// section analysis (its typed API is in boxbeam/boxbeam.hpp): box_initialize_
// sizes (walls, booms, cells; 100 each when absent) and clears the tables,
// box_getxsection_ runs the section analysis on the tables.  They are
// declared from python/boxbeamio.pyf in the generated header
// "zelkor_entries/boxbeamio.hpp".
#pragma once
