// Element reference orientation data: collected per integration point in the
// growable lists during the initialisation step, turned into the element
// tables at its end.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "core/elementdata.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/listhandling.hpp"
#include "core/sectiondata.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "numerics/math.hpp"
#include "zelkor_entries/elementhandling.hpp"

namespace zk::elementhandling {
namespace {

using listhandling::ListStore;

constexpr int list_increment = listhandling::default_list_increment;
// Seven values per record: the orientation angle, then the three components of the rotated
// projected X axis and the three of its rotated in-plane normal, as laid out by reference_record.
constexpr int record_length = 7;
// Kinds that are not shells of the stress recovery.
constexpr int excluded_kinds[] = {0, 6, 7, 9, 10, 11};

Vec3 column(CMat m, int j) noexcept { return {m(0, j), m(1, j), m(2, j)}; }

// The reference record of an element: the angle of the first ply's fibre
// direction and the projected global X axis and its in-plane normal, both
// turned back by that angle.
SVec<record_length> reference_record(CMat tdirect, double ply_angle_d) noexcept {
    // The fibre direction v starts as unit X. It is turned by the ply angle (given in degrees)
    // about Z, then by the three Euler angles of tdirect about X, Y and Z in that order.
    static constexpr Vec3 x_axis{1.0, 0.0, 0.0}, y_axis{0.0, 1.0, 0.0}, z_axis{0.0, 0.0, 1.0};
    const Vec3 eul = math::euler_rotation(load<Mat3>(&tdirect(0, 0)));
    Vec3 v{1.0, 0.0, 0.0};
    v = times(math::rotation_matrix(z_axis, ply_angle_d * std::numbers::pi / 180.0), v);
    v = times(math::rotation_matrix(x_axis, eul[0] * math::deg_to_rad), v);
    v = times(math::rotation_matrix(y_axis, eul[1] * math::deg_to_rad), v);
    v = times(math::rotation_matrix(z_axis, eul[2] * math::deg_to_rad), v);
    // p is global X projected onto the element plane, n the element normal (third column of
    // tdirect), and q = n × p the in-plane vector perpendicular to p.
    const Vec3 p = math::coordinate_projection(column(tdirect, 0), column(tdirect, 1), x_axis);
    const Vec3 n = column(tdirect, 2);
    const Vec3 q{n[1] * p[2] - n[2] * p[1], n[2] * p[0] - n[0] * p[2], n[0] * p[1] - n[1] * p[0]};
    const double angle = abq_element_orientation(CVec(v.data(), 3), tdirect);
    // Both in-plane axes are rotated about n by minus the fibre angle, so they are expressed back
    // from the fibre direction.
    const Vec3 pr = math::coordinate_rotation(n, p, -angle);
    const Vec3 qr = math::coordinate_rotation(n, q, -angle);
    return {angle, pr[0], pr[1], pr[2], qr[0], qr[1], qr[2]};
}

// First slot (1-based, among 1..nslots) of every solver element number.
std::unordered_map<int, long> slots_by_number(long nslots) {
    std::unordered_map<int, long> slots;
    slots.reserve(static_cast<std::size_t>(nslots));
    for (long s = 1; s <= nslots; ++s) slots.emplace(elementdata::elemlist(s), s);  // keeps the first
    return slots;
}

// Frees all three lists of ind. element_reference_data calls it on every return after ind has been
// checked, so the lists are used once per collection.
void release_lists(int ind) noexcept {
    auto& store = ListStore::instance();
    store.integers(ind)->deallocate();
    store.reals(ind)->deallocate();
    store.complexes(ind)->deallocate();
}

}  // namespace

// Reports an error and returns 0 for an unknown list, a section outside the columns of
// plyorientation, or an empty ply table. For layid 1 it appends noel and, under the status
// condition below, its reference record. Unless nextid is -1 or 2 it appends the pair (noel,
// kspt), whose status then becomes the result.
int element_ref_orientation(int ind, CMat tdirect, CMat plyorientation, int noel, int kspt, int layid, int secid,
                            int nextid) {
    auto& store = ListStore::instance();
    if (store.integers(ind) == nullptr) {
        errorhandling::report_error_value(-3, "GetElementRefOrientation: list number out of range, ind =", ind);
        return 0;
    }
    // secid is a 1-based column of plyorientation; the rows are plies, and only the first row is
    // read below.
    if (layid == 1 && (secid < 1 || secid > plyorientation.cols)) {
        errorhandling::report_error_value(-3, "GetElementRefOrientation: section out of range, secid =", secid);
        return 0;
    }
    if (layid == 1 && plyorientation.rows < 1) {
        errorhandling::report_error_value(-3, "GetElementRefOrientation: no ply orientation, nplies =",
                                          plyorientation.rows);
        return 0;
    }
    int istatus = 0;
    if (layid == 1) {
        istatus = store.integers(ind)->append(noel, true, list_increment, not_supplied_int);
        // element_reference_data pairs the j-th integer entry with the j-th record. The record is
        // built and appended only when the integer append returns 1, which keeps the two lists in
        // step.
        if (istatus == 1) {
            const auto rec = reference_record(tdirect, plyorientation(0, secid - 1));
            const auto r = store.reals(ind)->append(std::span<const double>(rec), false, list_increment, largest_double);
            if (r) istatus = *r;
        }
    }
    // Any status from the appends above is replaced by the result of this append whenever it runs.
    if (nextid != -1 && nextid != 2)
        istatus = store.complexes(ind)->append(cplx(noel, kspt), true, list_increment,
                                               listhandling::not_supplied_cplx);
    return istatus;
}

// Checks the list index and the element tables. It resets nsectionpoints and elemreforientation to
// -1 and may build elemindices. It then copies the collected records into the columns of their
// element slots and sets each slot's section-point count from the collected pairs, then releases
// the lists.
ReferenceDataResult element_reference_data(int ind) {
    using namespace elementdata;
    using sectiondata::nsectionpoints;
    ReferenceDataResult out;
    auto& store = ListStore::instance();
    if (store.integers(ind) == nullptr) {
        errorhandling::report_error_value(-3, "GetElementReferenceData: list number out of range, ind =", ind);
        out.ierror = -1;
        return out;
    }
    const long ne = nelem;
    // On this path and the size check below, ierror is not set, unlike the bad list index and
    // unallocated-list cases.
    if (!nsectionpoints.allocated() || !elemreforientation.allocated() || !elemlist.allocated()) {
        errorhandling::report_error(-3, "GetElementReferenceData: element tables not allocated");
        release_lists(ind);
        return out;
    }
    // elemreforientation is indexed from 1 up to record_length in its first dimension and up to
    // nelem in its second, so both extents are checked before any write.
    if (ne < 0 || ne > elemlist.extent(0) || ne > nsectionpoints.extent(0) || ne > elemreforientation.extent(1) ||
        elemreforientation.extent(0) < record_length ||
        (!elemindices.allocated() && elemkind.allocated() && ne > elemkind.extent(0))) {
        errorhandling::report_error_value(-3, "GetElementReferenceData: tables smaller than the element count, nelem =",
                                          ne);
        release_lists(ind);
        return out;
    }

    // -1 marks slots that receive no record or count from the lists below.
    nsectionpoints.fill(-1);
    elemreforientation.fill(-1.0);
    // Built only when absent. Example: kinds {1, 6, 3} give elemindices(1) = 1, elemindices(2) = 3
    // and nshell = 2. When every element qualifies, the table is released again.
    if (!elemindices.allocated() && elemkind.allocated()) {
        elemindices.allocate(ne);
        elemindices.fill(-1);
        for (long s = 1; s <= ne; ++s)
            if (std::find(std::begin(excluded_kinds), std::end(excluded_kinds), elemkind(s)) ==
                std::end(excluded_kinds))
                elemindices(++out.nshell) = static_cast<int>(s);
        if (out.nshell == ne) elemindices.release();
    }

    auto* ints = store.integers(ind);
    auto* reals = store.reals(ind);
    auto* cplxs = store.complexes(ind);
    if (!ints->allocated() || !reals->allocated()) {
        out.ierror = -1;
        release_lists(ind);
        return out;
    }
    // Sized at least 1 so the copy target is never empty; size is queried with the same sentinel
    // that was passed to append.
    std::vector<int> elements(static_cast<std::size_t>(std::max(ints->size(not_supplied_int), 1)));
    std::vector<double> records(static_cast<std::size_t>(std::max(reals->size(largest_double), 1)));
    ints->copy_to(elements);
    reals->copy_to(records);

    const auto slots = slots_by_number(ne);
    const auto slot_of = [&](int number) -> long {
        const auto it = slots.find(number);
        return it == slots.end() ? -1 : it->second;
    };
    bool any = false;
    // If no collected number occurs in elemlist, nothing is written, and both tables keep their -1
    // fill.
    for (int number : elements) any = any || slot_of(number) > 0;
    if (any) {
        // Each element's column gets the record appended with it.
        const std::size_t nrec = records.size() / record_length;
        // The loop stops at the shorter of the element and record counts. When the same element
        // was collected twice, the later record overwrites the earlier one in its slot.
        for (std::size_t j = 0; j < elements.size() && j < nrec; ++j) {
            const long s = slot_of(elements[j]);
            if (s < 1) continue;
            for (int r = 0; r < record_length; ++r) elemreforientation(r + 1, s) = records[j * record_length + r];
        }
        if (!cplxs->allocated()) {
            out.ierror = -1;
        } else {
            std::vector<cplx> pairs(static_cast<std::size_t>(std::max(cplxs->size(listhandling::not_supplied_cplx), 1)));
            cplxs->copy_to(pairs);
            // Every slot starts at one section point. Each pair (number, point) then raises its
            // element's count to the largest truncated point seen.
            for (long s = 1; s <= ne; ++s) nsectionpoints(s) = 1;
            for (const cplx& p : pairs) {
                const double number = p.real(), point = std::trunc(p.imag());
                // NaN fails both comparisons, so non-finite parts are skipped along with values
                // outside the int range before the casts.
                if (!(std::abs(number) <= 2147483647.0) || !(std::abs(point) <= 2147483647.0)) continue;
                const long s = slot_of(static_cast<int>(number));
                if (s > 0) nsectionpoints(s) = std::max(nsectionpoints(s), static_cast<int>(point));
            }
        }
    }
    release_lists(ind);
    return out;
}

}  // namespace zk::elementhandling

namespace eh = zk::elementhandling;

extern "C" void getelementreforientation_(int* istatus, const int* ind, zk::Fixed<const double, 3, 3> /*t*/,
                                          zk::Fixed<const double, 3, 3> tdirect, const double* plyorientation,
                                          const int* noel, const int* kspt, const int* layid, const int* secid,
                                          const int* nplies, const int* nsec, const int* nextid) noexcept {
    zk::guarded_entry([&] {
        *istatus = eh::element_ref_orientation(*ind, zk::mat(tdirect), zk::mat(plyorientation, *nplies, *nsec),
                                               *noel, *kspt, *layid, *secid, *nextid);
    });
}

extern "C" void getelementreferencedata_(int* nshell, int* ierror, const int* ind) noexcept {
    zk::guarded_entry([&] {
        const auto r = eh::element_reference_data(*ind);
        *nshell = r.nshell;
        *ierror = r.ierror;
    });
}
