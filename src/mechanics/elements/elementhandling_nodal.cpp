// Nodal tables of the shells: node blocks scattered into the element columns
// that hold their nodes, and nodal patches around an element.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/elementdata.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/nodaldata.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "zelkor_entries/elementhandling.hpp"

namespace zk::elementhandling {
namespace {

// Block entry (0-based) that wins for each node number: the last one for
// which `given(i)` holds.  Dense over the range of the numbers when that is
// not much larger than the block, hashed otherwise.
class NodeIndex {
public:
    // Example: 100 ids spanning 1..500 give range 500 ≤ 4·100 + 1024, so a 500-entry vector is
    // used. The two ids 1 and 1000000 go to the hash map.
    template <class Given>
    NodeIndex(VecView<const int> nodeid, Given given) {
        if (nodeid.empty()) return;
        const auto [lo, hi] = std::minmax_element(nodeid.begin(), nodeid.end());
        lo_ = *lo;
        // Computed in long long so the extreme int ids cannot overflow.
        const long long range = static_cast<long long>(*hi) - *lo + 1;
        dense_ = range <= 4LL * nodeid.size() + 1024;
        if (dense_) dense_table_.assign(static_cast<std::size_t>(range), -1);
        else hashed_.reserve(static_cast<std::size_t>(nodeid.size()));
        for (std::ptrdiff_t i = 0; i < nodeid.size(); ++i) {
            if (!given(i)) continue;
            // A later i overwrites an earlier one for the same id, which makes the last accepted
            // entry win.
            if (dense_) dense_table_[static_cast<std::size_t>(static_cast<long long>(nodeid[i]) - lo_)] = static_cast<int>(i);
            else hashed_[nodeid[i]] = static_cast<int>(i);
        }
    }
    // Returns -1 for ids outside the block, and for ids whose entries were all rejected by given.
    int operator()(int node) const noexcept {
        if (dense_) {
            const long long d = static_cast<long long>(node) - lo_;
            return d >= 0 && d < static_cast<long long>(dense_table_.size()) ? dense_table_[static_cast<std::size_t>(d)] : -1;
        }
        const auto it = hashed_.find(node);
        return it == hashed_.end() ? -1 : it->second;
    }

private:
    long long lo_ = 0;
    // An empty block leaves dense_ true with an empty table, so every lookup returns -1.
    bool dense_ = true;
    std::vector<int> dense_table_;
    std::unordered_map<int, int> hashed_;
};

// The shell slots of the scatter routines: the entries >= 1 among the first
// nshell of elemindices while it exists, else 1..nelem.  An entry or count
// beyond `columns` records -3 for `routine` and gives no slots.
class ShellSlots {
public:
    // count_ is the number of entries other than -1 anywhere in elemindices, but only the first
    // count_ entries are bound-checked and later visited.
    ShellSlots(std::string_view routine, long columns) {
        using namespace elementdata;
        if (elemindices.allocated()) {
            indexed_ = true;
            for (long i = 1; i <= elemindices.extent(0); ++i)
                if (elemindices(i) != -1) ++count_;
            for (long i = 1; i <= count_; ++i)
                if (elemindices(i) > columns) {
                    fail(routine, "shell slot outside the tables, elemindices entry =", elemindices(i));
                    return;
                }
        } else {
            count_ = nelem;
            if (count_ > columns) fail(routine, "tables smaller than the element count, nelem =", count_);
        }
    }
    long count() const noexcept { return count_; }
    // Slot of entry i (1-based), or 0 for an entry to skip.
    long slot(long i) const noexcept {
        // Without elemindices, entry i is element column i.
        if (!indexed_) return i;
        const int s = elementdata::elemindices(i);
        return s >= 1 ? s : 0;
    }

private:
    // Zeroing count_ makes the callers' loops over the slots do nothing.
    void fail(std::string_view routine, std::string_view what, long value) {
        errorhandling::report_error_value(-3, std::string(routine) + std::string(what), value);
        count_ = 0;
    }
    bool indexed_ = false;
    long count_ = 0;
};

// True when slot k (1-based) of column e is the first that holds its node.
bool first_slot(long k, long e) noexcept {
    // An element that repeats a node number in several slots is written only at the first of them.
    // The scan costs k - 1 reads.
    const int node = elementdata::elemnodes(k, e);
    for (long j = 1; j < k; ++j)
        if (elementdata::elemnodes(j, e) == node) return false;
    return true;
}

bool all_zero(const double* p, int n) noexcept {
    return std::all_of(p, p + n, [](double v) { return v == 0.0; });
}

}  // namespace

// Copies the block coordinates of each node into every shell column and slot that holds it. Nodes
// absent from the block keep their stored values, and a node listed twice takes its last block
// column.
void nodal_coordinates(CMat coordnp, VecView<const int> nodeid) {
    using namespace elementdata;
    using nodaldata::nodalcoords;
    if (nodeid.empty() || !elemnodes.allocated() || !nodalcoords.allocated()) return;
    const long ncoord = coordnp.rows;
    if (ncoord > nodalcoords.extent(0)) {
        errorhandling::report_error_value(-3, "GetNodalCoordinates: more coordinates than stored, ncoord =", ncoord);
        return;
    }
    if (coordnp.cols < nodeid.size()) {
        errorhandling::report_error_value(-3, "GetNodalCoordinates: fewer coordinate columns than nodes, nblock =",
                                          nodeid.size());
        return;
    }
    // Slot and column limits are the smaller of the two tables, so no access leaves either.
    const long nslots = std::min(elemnodes.extent(0), nodalcoords.extent(1));
    const ShellSlots shells("GetNodalCoordinates: ", std::min(elemnodes.extent(1), nodalcoords.extent(2)));
    if (shells.count() <= 0) return;
    const NodeIndex index(nodeid, [](std::ptrdiff_t) { return true; });
    for (long s = 1; s <= shells.count(); ++s) {
        const long e = shells.slot(s);
        if (e == 0) continue;
        for (long k = 1; k <= nslots; ++k) {
            const int i = index(elemnodes(k, e));
            if (i < 0 || !first_slot(k, e)) continue;
            for (long c = 0; c < ncoord; ++c) nodalcoords(c + 1, k, e) = coordnp(c, i);
        }
    }
}

// Writes each block node's translations into the element's curvature frame and its rotations
// through shell_traction_transformation, for every shell column that holds the node.
void nodes_motion(CMat ntraction, CMat nrotation, VecView<const int> nodeid, double defreal) {
    using namespace elementdata;
    using namespace nodaldata;
    if (nodeid.empty() || !elemnodes.allocated() || !nodesmotion.allocated() || !tcurvmatrices.allocated() ||
        !tnodalmatrices.allocated())
        return;
    const long ndim = nrotation.rows;
    if (ndim > 3) {
        errorhandling::report_error_value(-3, "GetNodesMotion: more than 3 rotations, ndim =", ndim);
        return;
    }
    if (ntraction.rows < 3 || ntraction.cols < nodeid.size() || nrotation.cols < nodeid.size()) {
        errorhandling::report_error_value(-3, "GetNodesMotion: fewer motion columns than nodes, nblock =",
                                          nodeid.size());
        return;
    }
    if (nodesmotion.extent(0) < 3 || ndof > nodesmotion.extent(0) || tcurvmatrices.extent(0) < 3 ||
        tcurvmatrices.extent(1) < 3 || tnodalmatrices.extent(0) < 3 || tnodalmatrices.extent(1) < 3) {
        errorhandling::report_error_value(-3, "GetNodesMotion: motion values beyond the table, ndof =", ndof);
        return;
    }
    const long nframes = tnodalmatrices.extent(2);
    const long nslots = std::min(elemnodes.extent(0), nodesmotion.extent(1));
    const ShellSlots shells("GetNodesMotion: ", std::min({elemnodes.extent(1), nodesmotion.extent(2),
                                                          tcurvmatrices.extent(2), tnodalmatrices.extent(3)}));
    if (shells.count() <= 0) return;

    // A block column counts as missing when every row equals defreal, the no-value marker.
    const auto missing = [&](CMat m, std::ptrdiff_t i) {
        for (std::ptrdiff_t r = 0; r < m.rows; ++r)
            if (m(r, i) != defreal) return false;
        return true;
    };
    // Rows 4 to nlim receive rotations. ndof = 5 fills rows 4 and 5 from nrot[0] and nrot[1], and
    // ndof ≤ 3 accepts no rotation entries at all.
    const long nlim = std::min(ndof, 6);
    // Translations and rotations are transformed independently, so each
    // group comes from the last block entry that gives it.
    const NodeIndex translations(nodeid, [&](std::ptrdiff_t i) { return !missing(ntraction.block(3, ntraction.cols), i); });
    const NodeIndex rotations(nodeid, [&](std::ptrdiff_t i) { return nlim > 3 && !missing(nrotation, i); });

    for (long s = 1; s <= shells.count(); ++s) {
        const long e = shells.slot(s);
        if (e == 0) continue;
        Mat3 tcurv{};
        for (int j = 0; j < 3; ++j)
            for (int r = 0; r < 3; ++r) tcurv(r, j) = tcurvmatrices(r + 1, j + 1, e);
        // An element whose curvature frame and nodal frames are all exactly zero, as for one that
        // received no frames, uses the identity for both transformations.
        bool identity = all_zero(tcurv.data(), 9);
        for (long k = 1; identity && k <= std::min<long>(nframes, max_nodes); ++k)
            for (int j = 1; j <= 3; ++j)
                for (int r = 1; r <= 3; ++r) identity = identity && tnodalmatrices(r, j, k, e) == 0.0;
        if (identity) tcurv = Mat3::identity();

        for (long k = 1; k <= nslots; ++k) {
            const int node = elemnodes(k, e);
            const int it = translations(node), ir = rotations(node);
            if ((it < 0 && ir < 0) || !first_slot(k, e)) continue;
            if (it >= 0) {
                for (int r = 0; r < 3; ++r) {
                    double v = 0.0;
                    // Row r of the stored translation is row r of tcurv times the block
                    // translation.
                    for (int j = 0; j < 3; ++j) v += tcurv(r, j) * ntraction(j, it);
                    nodesmotion(r + 1, k, e) = v;
                }
            }
            if (ir < 0) continue;
            // Translations for this slot are already written when a missing nodal frame is
            // reported.
            if (k > nframes) {
                errorhandling::report_error_value(-3, "GetNodesMotion: no nodal frame for the node slot, slot =", k);
                continue;
            }
            Mat3 ti = Mat3::identity();
            if (!identity)
                for (int j = 0; j < 3; ++j)
                    for (int r = 0; r < 3; ++r) ti(r, j) = tnodalmatrices(r + 1, j + 1, k, e);
            Vec3 ntrac{}, nrot{};
            for (long r = 0; r < ndim; ++r) nrot[r] = nrotation(r, ir);
            // The stored rotations are the values of nrot after this call with the slot's ti and
            // the element's tcurv; ntrac starts at zero.
            shell_traction_transformation(ntrac, nrot, ti, tcurv);
            for (long r = 4; r <= nlim; ++r) nodesmotion(r, k, e) = nrot[r - 4];
        }
    }
}

// ---- patches ----------------------------------------------------------------------

namespace {

// State shared by one patch search: column-major arrays, a running cost counter and a stop flag
// that ends every recursion level.
struct PatchRun {
    const double* coords;  // (3, nnodes, nelem)
    const int* nodes;      // (nnodes, nelem)
    int nnodes, nelem;
    long columns;  // npt of the caller
    long long work = 0;
    bool stopped = false;

    double coord(int c, int l, int e) const noexcept { return coords[c + 3 * (l + static_cast<std::ptrdiff_t>(nnodes) * e)]; }
    int node(int l, int e) const noexcept { return nodes[l + static_cast<std::ptrdiff_t>(nnodes) * e]; }

    // Two elements are neighbours when they share any nonzero node number. The full nnodes² cost
    // is counted even on an early match.
    bool neighbours(int a, int b) noexcept {
        work += static_cast<long long>(nnodes) * nnodes;
        for (int i = 0; i < nnodes; ++i) {
            const int n = node(i, a);
            if (n == 0) continue;
            for (int j = 0; j < nnodes; ++j)
                if (node(j, b) == n) return true;
        }
        return false;
    }
    // Passing either limit reports at level -1 and sets stopped, which ends the whole search, not
    // just this level.
    bool over_budget(int depth, int ntree) noexcept {
        if (depth <= patch_max_depth && work <= patch_max_work) return false;
        errorhandling::report_error_value(-1, "GetNodalPatch: expansion limit reached, ntree =", ntree);
        stopped = true;
        return true;
    }
};

// A column whose three coordinates are all -largest_double marks an unused column.
bool is_marker(const double* p) noexcept { return p[0] == -largest_double && p[1] == -largest_double && p[2] == -largest_double; }

// Removes exact duplicates (the later copy) and packs the points of the
// first `used` columns to the front; returns their number.
long pack(double* p, long used, long npt, PatchRun& run) noexcept {
    // Duplicates are found by exact equality at O(used²) cost. The columns after the kept points,
    // up to npt, are refilled with markers.
    long count = 0;
    run.work += used * used / 2 + used;
    for (long c = 0; c < used; ++c) {
        const double* q = p + 3 * c;
        if (is_marker(q)) continue;
        bool dup = false;
        for (long d = 0; d < count && !dup; ++d)
            dup = p[3 * d] == q[0] && p[3 * d + 1] == q[1] && p[3 * d + 2] == q[2];
        if (dup) continue;
        if (count != c) std::copy(q, q + 3, p + 3 * count);
        ++count;
    }
    std::fill(p + 3 * count, p + 3 * npt, -largest_double);
    return count;
}

// Gathers the patch of element elemid into the npt columns at p; returns
// the number of columns used.
long gather(PatchRun& run, double* p, long npt, int elemid, int levels, double tol, bool exflag, bool reset,
            int depth, int ntree) noexcept {
    // Only the top call honours reset; recursive calls pass false so the points already gathered
    // stay.
    if (reset) std::fill(p, p + 3 * npt, -largest_double);
    long count = 0;
    int added = -1;
    for (int ie = 0; ie < run.nelem && !run.stopped; ++ie) {
        // With exflag the element itself is included, and since it shares its own nodes, its nodes
        // are added.
        if (ie == elemid && !exflag) continue;
        // The neighbour found in the previous iteration is expanded before testing ie. Its points
        // go into the free tail and pack then merges them with exact duplicate removal.
        if (levels > 1 && added >= 0) {
            if (run.over_budget(depth + 1, ntree)) return count;
            // Deeper levels use a fixed 1e-10 tolerance and exclude their centre element, whose
            // nodes are already in the list.
            const long sub = gather(run, p + 3 * count, npt - count, added, levels - 1, 1e-10, false, false,
                                    depth + 1, ntree);
            if (run.stopped) return count + sub;
            count = pack(p, count + sub, npt, run);
        }
        added = -1;
        if (!run.neighbours(ie, elemid)) continue;
        added = ie;
        for (int l = 0; l < run.nnodes; ++l) {
            if (run.node(l, ie) == 0) continue;  // empty node slot
            const double x[3] = {run.coord(0, l, ie), run.coord(1, l, ie), run.coord(2, l, ie)};
            bool known = false;
            run.work += count;
            for (long c = 0; c < count && !known; ++c)
                known = std::hypot(p[3 * c] - x[0], p[3 * c + 1] - x[1], p[3 * c + 2] - x[2]) <= tol;
            if (known) continue;
            // Running out of columns reports -3 and stops the search, keeping the points gathered
            // so far.
            if (count >= npt) {
                errorhandling::report_error_value(-3, "GetNodalPatch: more patch points than columns, npt =", run.columns);
                run.stopped = true;
                return count;
            }
            std::copy(x, x + 3, p + 3 * count);
            ++count;
        }
        if (run.over_budget(depth, ntree)) return count;
    }
    return count;
}

}  // namespace

// gather writes raw triples, so the output must be contiguous with 3 rows. elemid is 0-based here
// and reported 1-based.
void nodal_patch(Mat nodalpatch, const double* nodalcoords, const int* elemnodes, int nnodes, int nelem, int elemid,
                 const PatchOptions& opt) noexcept {
    if (nodalpatch.rows < 3 || !nodalpatch.contiguous()) return;
    if (elemid < 0 || elemid >= nelem) {
        errorhandling::report_error_value(-3, "GetNodalPatch: element column out of range, elemid =", elemid + 1);
        return;
    }
    PatchRun run{nodalcoords, elemnodes, static_cast<int>(extent(nnodes)), nelem, static_cast<long>(nodalpatch.cols)};
    // An ntree of zero or less still gathers one level of neighbours.
    const int levels = opt.ntree > 0 ? opt.ntree : 1;
    gather(run, nodalpatch.data, nodalpatch.cols, elemid, levels, opt.tolerance, opt.exflag, opt.reset, 0, opt.ntree);
}

// For each patch column, copies the ndata values of a reference point within tolerance, or leaves
// zeros if none matches. Points are indexed node by node within each element.
void data_from_patch(Mat patchdata, const double* refdata, CMat patchcoords, const double* refcoords, int nnodes,
                     int nelem, double tolerance) noexcept {
    const std::ptrdiff_t ndata = patchdata.rows, ndim = patchcoords.rows;
    const std::ptrdiff_t npoints = extent(nnodes) * extent(nelem);
    for (std::ptrdiff_t j = 0; j < patchdata.cols; ++j) {
        for (std::ptrdiff_t r = 0; r < ndata; ++r) patchdata(r, j) = 0.0;
        if (j >= patchcoords.cols) continue;
        // the last match in element and node order wins: search from the back
        for (std::ptrdiff_t m = npoints - 1; m >= 0; --m) {
            double d2 = 0.0;
            for (std::ptrdiff_t c = 0; c < ndim; ++c) {
                const double d = patchcoords(c, j) - refcoords[c + ndim * m];
                d2 += d * d;
            }
            if (std::sqrt(d2) <= tolerance) {
                for (std::ptrdiff_t r = 0; r < ndata; ++r) patchdata(r, j) = refdata[r + ndata * m];
                break;
            }
        }
    }
}

}  // namespace zk::elementhandling

namespace eh = zk::elementhandling;

extern "C" void getnodalcoordinates_(const double* coordnp, const int* nodeid, const int* ncoord,
                                     const int* nblock) noexcept {
    // coordnp has ncoord rows and one column per block node.
    zk::guarded_entry([&] { eh::nodal_coordinates(zk::mat(coordnp, *ncoord, *nblock), zk::vec(nodeid, *nblock)); });
}

extern "C" void getnodesmotion_(zk::Fixed<const double, 3, zk::adjustable> ntraction, const double* nrotation,
                                const int* nodeid, const int* ndim, const int* nblock, const double* defreal) noexcept {
    zk::guarded_entry([&] {
        // A null defreal falls back to largest_double as the no-value marker.
        eh::nodes_motion(zk::mat(ntraction, *nblock), zk::mat(nrotation, *ndim, *nblock), zk::vec(nodeid, *nblock),
                         defreal ? *defreal : zk::largest_double);
    });
}

extern "C" void getnodalpatch_(zk::Fixed<double, 3, zk::adjustable> nodalpatch,
                               zk::Fixed<const double, 3, zk::adjustable, zk::adjustable> nodalcoords,
                               const int* elemnodes, const int* elemid, const int* npt, const int* nnodes,
                               const int* nelem, const double* tolerance, const int* exflag, const int* ntree,
                               const int* recursion) noexcept {
    zk::guarded_entry([&] {
        eh::PatchOptions opt;
        if (tolerance) opt.tolerance = *tolerance;
        if (exflag) opt.exflag = *exflag == 1;
        if (ntree) opt.ntree = *ntree;
        // A negative recursion skips the marker fill, so columns beyond those written keep their
        // previous contents.
        if (recursion) opt.reset = *recursion >= 0;
        eh::nodal_patch(zk::mat(nodalpatch, *npt), nodalcoords, elemnodes, *nnodes, *nelem,
                        zk::count_or(*elemid - 1LL, -1), opt);
    });
}

extern "C" void getdatafrompatch_(double* patchdata, const double* refdata, const double* patchcoords,
                                  const double* refcoords, const int* ndata, const int* npt, const int* ndim,
                                  const int* nnodes, const int* nelem, const double* tolerance) noexcept {
    zk::guarded_entry([&] {
        eh::data_from_patch(zk::mat(patchdata, *ndata, *npt), refdata, zk::mat(patchcoords, *ndim, *npt), refcoords,
                            *nnodes, *nelem, tolerance ? *tolerance : 1e-10);
    });
}
