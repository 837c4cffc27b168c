// Module jobdata: the running analysis job.
#pragma once

#include "core/table.hpp"

namespace zk::jobdata {

// Step-type codes of stepid.
enum StepType : int {
    step_initialization = 0,
    step_fatigue = 1,  // also the code every step starts with
    step_structresponse = 2,
    step_impact = 3,
    step_relaxation = 4,
    step_dic = 5,
};

inline int stepcount = 0;  // largest step number the explicit job-event routine has seen
inline int nsteps = 0;     // number of step records of the input deck
inline int solverid = 0;   // solver kind (1 once a deck was scanned)
// (nsteps): step-type code of step k, indexed by the solver's step number.
inline Table<int, 1> stepid{job_table};
// (maxid): arrival table of processlock; slot i holds i until participant i
// arrives, then -1.
inline Table<int, 1> processid;
// Blank-padded fixed-width texts (code-0 characters until first set).
inline char jobname[256] = {};      // job name (read by nothing in the library)
inline char joboutdir[256] = {};    // directory of the card files
inline char jobfilepath[256] = {};  // path stem of the solver's files

}  // namespace zk::jobdata
