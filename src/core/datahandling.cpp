// Creation and release of the shared tables.
#include "core/datahandling.hpp"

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

void allocate_damage_data(int kplies, int ksec, int kdmg) noexcept {
    using namespace damagedata;
    const int m = kplies > 1 ? kplies - 1 : 1;  // ply interfaces
    ndmg = std::max({ndmg, 1, kdmg});
    if (damagedds.allocate_if_absent(1)) damagedds(1) = -1;
    generaldds.allocate_if_absent(3, kplies, ndmg);
    fiberdds.allocate_if_absent(3, kplies, ndmg);
    matrixdds.allocate_if_absent(3, kplies, ndmg);
    delamdds.allocate_if_absent(3, m, ndmg);
    coredds.allocate_if_absent(3, kplies, ndmg);
    userdds.allocate_if_absent(3, kplies, ndmg);
    if (damagedds.size() > 0 && damagedds(1) == -1) {
        damagedds(1) = 0;
        for (auto* t : {&generaldds, &fiberdds, &matrixdds, &delamdds, &coredds, &userdds}) t->fill(0.0);
    }
    dmgplane.allocate_if_absent(10, ndmg);  // new storage is zero-filled
    bukdata::bukintdatalist.allocate_if_absent(4, m, ndmg, ksec);
    bukdata::bukrealdatalist.allocate_if_absent(12, m, ndmg, ksec);
}

namespace {
template <class... T>
void release_all(T&... t) noexcept {
    (t.release(), ...);
}
}  // namespace

void deallocate_job_tables() noexcept {
    release_all(jobdata::stepid);
    {
        using namespace materialdata;
        release_all(matidlist, pfflags, peflags, pelimits, peprops, psprops, pfprops, phprops, pdprops, cuprops);
    }
    {
        using namespace sectiondata;
        release_all(secidlist, seflags, nsectionpoints, xcstrength, plythickness, plyorientation, plyzcoord,
                    sefmatrix, sehmatrix, seuser, seprops, sestress, sestrain, tnormalstress, tshearstress);
    }
    {
        using namespace nodaldata;
        release_all(nodesmotion, nodalcoords, tnodalmatrices, tcurvmatrices);
    }
    {
        using namespace elementdata;
        release_all(elemlist, elemkind, elemnodes, elemlength, elemindices, elemcurvatures, elemreforientation);
    }
    release_all(impactdata::cprops, loaddata::dprops);
    {
        using namespace damagedata;
        release_all(damagedds, generaldds, fiberdds, matrixdds, coredds, delamdds, dmgshape, dmgplane, dmgpoints);
    }
    release_all(bukdata::bukintdatalist, bukdata::bukrealdatalist);
    release_all(shokriehdata::cycles, shokriehdata::cycleprops);
}

}  // namespace zk::datahandling

extern "C" {

void allocateelementdata_(int* istat, const int* knodes, const int* kelem) noexcept {
    *istat = 0;
    zk::datahandling::allocate_element_data(*knodes, *kelem);
}

void allocatenodaldata_(int* istat, const int* kdof, const int* knodes, const int* kelem) noexcept {
    *istat = 0;
    zk::datahandling::allocate_nodal_data(*kdof, *knodes, *kelem);
}

void allocatedamagedata_(int* istat, const int* kplies, const int* ksec, const int* kdmg) noexcept {
    *istat = 0;
    zk::datahandling::allocate_damage_data(*kplies, *ksec, *kdmg);
}

void deallocall_(int* istat) noexcept {
    *istat = 0;
    zk::datahandling::deallocate_job_tables();
}

}  // extern "C"
