// Creation and release of the shared tables.
#include "core/datahandling.hpp"
#include "core/entry.hpp"
#include "zelkor_entries/datahandling.hpp"

#include <algorithm>

namespace zk::datahandling {

void allocate_element_data(int knodes, int kelem) noexcept {
    using namespace elementdata;
    elemlist.allocate_if_absent(kelem);
    elemkind.allocate_if_absent(kelem);
    elemnodes.allocate_if_absent(knodes, kelem);
    elemcurvatures.allocate_if_absent(2, kelem);
    elemreforientation.allocate_if_absent(7, kelem);
    sectiondata::nsectionpoints.allocate_if_absent(kelem);
}

void allocate_nodal_data(int kdof, int knodes, int kelem) noexcept {
    using namespace nodaldata;
    nodesmotion.allocate_if_absent(kdof, knodes, kelem);
    nodalcoords.allocate_if_absent(3, knodes, kelem);
    tnodalmatrices.allocate_if_absent(3, 3, 8, kelem);
    tcurvmatrices.allocate_if_absent(3, 3, kelem);
}

// Tables that already exist keep their extents, so a later call with more plies or damages does
// not resize them.
void allocate_damage_data(int kplies, int ksec, int kdmg) noexcept {
    using namespace damagedata;
    // Number of ply interfaces, never below 1: kplies 4 gives 3, and kplies 1 gives 1.
    const int m = kplies > 1 ? kplies - 1 : 1;  // ply interfaces
    // ndmg only grows and is at least 1: with ndmg 3 and kdmg 2 it stays 3, and with kdmg 0 it
    // becomes 1.
    ndmg = std::max({ndmg, 1, kdmg});
    // The -1 marker is set only when this call creates damagedds.
    if (damagedds.allocate_if_absent(1)) damagedds(1) = -1;
    generaldds.allocate_if_absent(3, kplies, ndmg);
    fiberdds.allocate_if_absent(3, kplies, ndmg);
    matrixdds.allocate_if_absent(3, kplies, ndmg);
    delamdds.allocate_if_absent(3, m, ndmg);
    coredds.allocate_if_absent(3, kplies, ndmg);
    userdds.allocate_if_absent(3, kplies, ndmg);
    // The six extent tables are zeroed only once. The marker then becomes 0, so later calls keep
    // their contents.
    if (damagedds.size() > 0 && damagedds(1) == -1) {
        damagedds(1) = 0;
        for (auto* t : {&generaldds, &fiberdds, &matrixdds, &delamdds, &coredds, &userdds}) t->fill(0.0);
    }
    dmgplane.allocate_if_absent(10, ndmg);  // new storage is zero-filled
    // The buckling records are sized by interface, damage and section count, using the same m and
    // ndmg as delamdds.
    bukdata::bukintdatalist.allocate_if_absent(4, m, ndmg, ksec);
    bukdata::bukrealdatalist.allocate_if_absent(12, m, ndmg, ksec);
}

void deallocate_job_tables() noexcept { release_job_tables(); }

}  // namespace zk::datahandling

extern "C" {

void allocateelementdata_(int* istat, const int* knodes, const int* kelem) noexcept {
    zk::guarded_entry([&] {
        *istat = 0;
        zk::datahandling::allocate_element_data(*knodes, *kelem);
    });
}

void allocatenodaldata_(int* istat, const int* kdof, const int* knodes, const int* kelem) noexcept {
    zk::guarded_entry([&] {
        *istat = 0;
        zk::datahandling::allocate_nodal_data(*kdof, *knodes, *kelem);
    });
}

void allocatedamagedata_(int* istat, const int* kplies, const int* ksec, const int* kdmg) noexcept {
    zk::guarded_entry([&] {
        *istat = 0;
        zk::datahandling::allocate_damage_data(*kplies, *ksec, *kdmg);
    });
}

void deallocall_(int* istat) noexcept {
    zk::guarded_entry([&] {
        *istat = 0;
        zk::datahandling::deallocate_job_tables();
    });
}

}  // extern "C"
