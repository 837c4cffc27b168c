// Entries of module boxbeamio.
#include "boxbeam/boxbeamio.hpp"
#include "boxbeam/boxbeam.hpp"
#include "zelkor_entries/boxbeamio.hpp"

#include "core/entry.hpp"

// A null count takes default_capacity, and guarded_entry keeps any exception from leaving the C
// entry.
extern "C" void box_initialize_(const int* nw, const int* ng, const int* nz) noexcept {
    zk::guarded_entry([&] {
        constexpr int absent = zk::boxbeam::default_capacity;
        zk::boxbeam::initialize(nw ? *nw : absent, ng ? *ng : absent, nz ? *nz : absent);
    });
}

extern "C" void box_getxsection_() noexcept {
    zk::guarded_entry([] { zk::boxbeam::get_equivalent_xsection(); });
}
