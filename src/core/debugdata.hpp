// Module debugdata: diagnostics switches set from the step card.
#pragma once

namespace zk::debugdata {

inline int nupdate = 0;  // update interval (increments) of the explicit increment-end housekeeping
inline int edebug = 0;   // element whose trace lines are written; 0 traces nothing
inline int ndebug = 0;   // node debug number (stored only)
inline int fdebug = 0;   // file debug number (stored only)
inline int verbose = 0;  // verbosity level (stored only)
inline int unitid = 0;   // output unit of verbose output (stored only)

}  // namespace zk::debugdata
