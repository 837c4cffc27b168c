// Process arrival table (module utility): jobdata::processid records which
// of maxid numbered participants have arrived.  In-process only: no file, no
// operating-system lock, no waiting.
#pragma once

#include "core/fortran.hpp"

namespace zk::utility {

// Participant procid of maxid arrives; true when every participant has
// arrived.  The table is (re-)created with slot i = i when absent or of
// another size; an arrival marks the first slot holding procid with -1.
bool process_lock(int procid, int maxid) noexcept;
// Re-arms the table (slot i = i) when it exists.
void process_unlock() noexcept;

}  // namespace zk::utility

// The entries (extern "C") are declared from python/utility.pyf in the
// generated header "zelkor_entries/utility.hpp".
