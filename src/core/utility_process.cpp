// Process arrival table.
#include <algorithm>

#include "core/jobdata.hpp"
#include "core/entry.hpp"
#include "core/utility_process.hpp"
#include "zelkor_entries/utility.hpp"

namespace zk::utility {
namespace {

// Slot i holds i, marking participant i as not yet arrived.
void arm(Table<int, 1>& t) noexcept {
    for (extent_t i = 1; i <= t.extent(0); ++i) t(i) = static_cast<int>(i);
}

}  // namespace

// For example, with maxid 3 the table is {1,2,3}. lock(2) gives {1,-1,3} and returns false;
// lock(1) then lock(3) returns true. A repeated procid is no longer found and returns false. A
// call with a different maxid re-creates the table and discards earlier arrivals.
bool process_lock(int procid, int maxid) noexcept {
    auto& table = jobdata::processid;
    const extent_t slots = extent(maxid);
    if (!table.allocated() || table.extent(0) != slots) {
        table.allocate(slots);
        arm(table);
    }
    if (maxid <= 0) return false;
    auto s = table.span();
    auto it = std::find(s.begin(), s.end(), procid);
    if (it == s.end()) return false;
    *it = -1;
    return std::all_of(s.begin(), s.end(), [](int v) { return v == -1; });
}

// Keeps the table's size and resets every slot.
void process_unlock() noexcept {
    if (jobdata::processid.allocated()) arm(jobdata::processid);
}

}  // namespace zk::utility

extern "C" {

// ierror is set to 0 before the table is re-armed.
void processunlock_(int* ierror) noexcept {
    zk::guarded_entry([&] {
        *ierror = 0;
        zk::utility::process_unlock();
    });
}

}  // extern "C"
