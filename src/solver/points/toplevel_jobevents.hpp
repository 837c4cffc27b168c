// The job events (toplevel_jobevents.cpp): the start, increments and end of
// an analysis read the job's files into the shared tables.
//
// The implicit protocol (lop): 0 or 4 job start, 1 increment set-up (not
// with the explicit flag), 7 increment set-up, 2 end of increment, 3 end of
// the analysis, anything else nothing.  The job's files are named by
// jobdata::jobfilepath (up to its first NUL, trailing blanks removed) with
// ".pes" or ".inp" (input deck), ".msg" and ".dat"; the card files lie in
// jobdata::joboutdir.  Errors are recorded and the events go on.  Between
// calls the events keep the impactors' force windows, their fill counts and
// the shell count of the last element-reference capture; the end of the
// analysis releases them with the job tables.
#pragma once

#include "core/fortran.hpp"

namespace zk::toplevel {

void job_event(int lop, double dtime, int kstep, int kinc, bool explicit_flag);
// 2: clears the transverse stresses; 3: releases the job tables.
void access_event(int lop);
// The explicit protocol: event k (0 analysis start, 1 step start, 2
// increment set-up, 3 increment start, 4 increment end, 5 step end, 6
// analysis end) as a job event with the explicit flag; a process of rank
// other than 0 passes on only events 4 and 5 once the step table exists.
void explicit_job_event(int k, int kstep, int kinc, double dtime, int mpi_rank);

}  // namespace zk::toplevel

// The entries (extern "C") are declared from python/toplevel.pyf in the
// generated header "zelkor_entries/toplevel.hpp". exflag of
// uexternaldb_iocontrol_ may be null (absent: the implicit protocol), mpi_rank
// of vuexternaldb_iocontrol_ (absent: the main process).
