// The small solver hooks: output variables, characteristic lengths,
// prescribed motions and multi-point constraints.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/debugdata.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/jobdata.hpp"
#include "core/stringhandling.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "numerics/small_buffer.hpp"
#include "solver/cards/iohandling.hpp"
#include "solver/points/toplevel_hooks.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace zk::toplevel {

namespace {

// Entry (k, j, l) of a column-major 3-D array (0-based).
double at(const FArray<const double, 3>& x, std::ptrdiff_t k, std::ptrdiff_t j, std::ptrdiff_t l) noexcept {
    // Adds each index times its stride, so the strides the caller gives decide the layout; all
    // three indices are 0-based and are not checked against the extents.
    return x.data[k * x.stride[0] + j * x.stride[1] + l * x.stride[2]];
}

// Rows first .. first + count - 1 of u: a view into u when u has them all,
// else `pad` (count x u.cols, zero-filled) with the rows u has copied in.
CMat rows_or_padded(CMat u, std::ptrdiff_t first, std::ptrdiff_t count, Mat pad) noexcept {
    // All requested rows exist, so no copy is made: the view starts `first` rows into u and keeps
    // u's leading dimension, e.g. six rows with first 3 and count 3 gives rows 3 to 5.
    if (first + count <= u.rows) return CMat(u.data + first, count, u.cols, u.ld);
    // Only rows first to u.rows - 1 are copied; the remaining rows of pad keep their zeros. For
    // example, with four rows, first 3 and count 2, row 3 goes to pad row 0 and pad row 1 stays
    // zero.
    for (std::ptrdiff_t j = 0; j < u.cols; ++j)
        for (std::ptrdiff_t r = first; r < u.rows; ++r) pad(r - first, j) = u(r, j);
    return pad;
}

// kinc + 1 is a multiple of nupdate (any increment when nupdate is 0), as
// mLimit(kinc + 1, nupdate) == nupdate; in 8 bytes, so the last increment
// number does not overflow.
bool update_increment(int kinc, int nupdate) noexcept {
    // Example: with nupdate 5, kinc 4 gives 5 % 5 == 0 (update) and kinc 5 gives 6 % 5 == 1 (no
    // update).
    return nupdate == 0 || (static_cast<long long>(kinc) + 1) % nupdate == 0;
}

}  // namespace

bool step_type(int kstep, const char* routine, int& type) noexcept {
    const auto& st = jobdata::stepid;
    // An unallocated table means there is no step information, so this returns false without
    // recording anything.
    if (!st.allocated()) return false;
    if (!st.contains(kstep)) {
        errorhandling::report(-3, "Step number outside the step table in %s: %d", routine, kstep);
        return false;
    }
    // type is written only on success; on every false return the caller's value is left unchanged.
    type = st(kstep);
    return true;
}

void uvarm_report(int noel, int npt, int kstep, int kinc, CVec coord) noexcept {
    int type = 0;
    // Reports only once per point: in increment 1 of an initialisation step, and only when the
    // step number is in the table.
    if (!step_type(kstep, "uvarm_report", type) || type != jobdata::step_initialization || kinc != 1) return;
    if (coord.size() < 3) {
        errorhandling::report_error_value(-3, "Fewer than 3 coordinates in uvarm_report:", coord.size());
        return;
    }
    // The path is a fixed-width, blank-padded field, so trailing blanks are cut before the
    // extension is added.
    const std::string_view stem = stringhandling::ctrim_view({jobdata::jobfilepath, sizeof jobdata::jobfilepath});
    if (stem.empty()) return;
    constexpr std::string_view extension = ".rst";
    // The stem is at most the field's size, so stem plus ".rst" always fits; the buffer has no
    // terminating null and is passed on with its length.
    char path[sizeof jobdata::jobfilepath + extension.size()];
    std::memcpy(path, stem.data(), stem.size());
    std::memcpy(path + stem.size(), extension.data(), extension.size());
    iohandling::get_gauss_point_report({path, stem.size() + extension.size()}, {coord[0], coord[1], coord[2]},
                                       noel, npt);
}

void vucharlength_cel(Mat charlength, int jeltype, FArray<const double, 3> coordnode,
                      FArray<const double, 3> tdirect) noexcept {
    // Zeroed column by column through charlength(0, j), so the view's leading dimension is
    // respected.
    for (std::ptrdiff_t j = 0; j < charlength.cols; ++j)
        std::fill_n(&charlength(0, j), charlength.rows, 0.0);
    // Any element type other than 3 or 6 keeps the zeros.
    if (jeltype != 3 && jeltype != 6) return;
    const int nodes = jeltype == 3 ? 4 : 8;
    if (coordnode.extent[1] < nodes) {
        errorhandling::report_error_value(-3, "Too few nodes for the element type in vucharlength_cel:",
                                          static_cast<long>(coordnode.extent[1]));
        return;
    }
    if (coordnode.extent[2] < 3) {
        errorhandling::report_error_value(-3, "Fewer than 3 coordinates per node in vucharlength_cel:",
                                          static_cast<long>(coordnode.extent[2]));
        return;
    }
    // At most three lengths are written; any columns past the third stay zero.
    const std::ptrdiff_t ncols = std::min<std::ptrdiff_t>(charlength.cols, 3);
    const std::ptrdiff_t nblock = charlength.rows;
    for (std::ptrdiff_t k = 0; k < nblock; ++k) {
        Mat3 dir{};
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) dir(r, c) = at(tdirect, k, r, c);
        SMat<3, 8> x{};
        // x has room for eight nodes; for type 3 only its first four columns are filled and seen
        // through the 3 x nodes view.
        for (int j = 0; j < nodes; ++j)
            for (int r = 0; r < 3; ++r) x(r, j) = at(coordnode, k, j, r);
        const CMat nodal(x.data(), 3, nodes);
        const Vec3 len = jeltype == 3 ? elementhandling::quad4_lengths(dir, nodal)
                                      : elementhandling::hex8_lengths(dir, nodal);
        for (std::ptrdiff_t c = 0; c < ncols; ++c) charlength(k, c) = len[c];
    }
}

void vdisp_nullify(int kstep, int kinc, CMat coordnp, CMat u, VecView<const int> jnodeuid) {
    const bool update = update_increment(kinc, debugdata::nupdate);
    int type = 0;
    // Step 0 returns before the table lookup, so it records nothing.
    if (kstep == 0 || !step_type(kstep, "vdisp_nullify", type)) return;
    // Every increment 1 stops here; coordinates are recorded only in step 1 when that step is an
    // initialisation.
    if (kinc == 1) {
        if (kstep == 1 && type == jobdata::step_initialization) elementhandling::nodal_coordinates(coordnp, jnodeuid);
        return;
    }
    const bool moving = type != jobdata::step_initialization && type != jobdata::step_structresponse &&
                        type != jobdata::step_relaxation && type != jobdata::step_dic;
    // Motions are recorded only from increment 2 of step 2 onward, for moving step types and on
    // update increments.
    if (kinc < 2 || kstep < 2 || !moving || !update) return;
    // The rotation block has at least two rows: mdof 6 gives 3, mdof 4 gives max(1, 2) = 2.
    const std::ptrdiff_t nrot = std::max<std::ptrdiff_t>(u.rows - 3, 2);
    // A pad gets rows only when u is too short. With mdof 4, tpad has 0 rows and rpad 2, and rpad
    // row 1 is passed on as zeros.
    ScratchMat<96> tpad(u.rows < 3 ? 3 : 0, u.cols), rpad(u.rows < 3 + nrot ? nrot : 0, u.cols);
    elementhandling::nodes_motion(rows_or_padded(u, 0, 3, tpad), rows_or_padded(u, 3, nrot, rpad), jnodeuid, 0.0);
}

void mpc_nullify(Vec a, VecView<int> jdof, int& lmpc) noexcept {
    std::fill(a.begin(), a.end(), 0.0);
    std::fill(jdof.begin(), jdof.end(), 0);
    lmpc = 0;
}

}  // namespace zk::toplevel

using namespace zk;

extern "C" {

void uvarm_report_(double*, zk::Fixed<const double, 3, 3>, zk::Fixed<const double, 3, 3>, zk::Fixed<const double, 2>,
                   const double*, const char*, const char*, const int*, const int* noel, const int* npt, const int*,
                   const int*, const int* kstep, const int* kinc, const int*, const int*, const double* coord,
                   const int*, const int*, const int*, const int*, std::size_t, std::size_t) noexcept {
    // coord is read as exactly three values, the count uvarm_report checks for.
    guarded_entry([&] { toplevel::uvarm_report(*noel, *npt, *kstep, *kinc, CVec(coord, 3)); });
}

void vucharlength_cel_(const int* nblock, const int*, const int*, const int* ncomp, const int* ndim, const int* nnode,
                       const int*, const int*, const int*, const int*, zk::Fixed<const int, 3> jeltype, const int*,
                       const double*, const double*, const double*, const char*, const double*, const double* coordnode,
                       zk::Fixed<const double, zk::adjustable, 3, 3> tdirect,
                       zk::Fixed<const double, zk::adjustable, 3, 3>, const double*, const double*, const double*,
                       double* charlength, std::size_t) noexcept {
    guarded_entry([&] {
        const std::ptrdiff_t nb = extent(*nblock);
        // Only the first entry of jeltype selects the element type; charlength is viewed as nblock
        // x ncomp.
        toplevel::vucharlength_cel(Mat(charlength, nb, *ncomp), jeltype[0],
                                   FArray<const double, 3>(coordnode, {nb, extent(*nnode), extent(*ndim)}),
                                   FArray<const double, 3>(tdirect, {nb, 3, 3}));
    });
}

void vdisp_nullify_(const int* nblock, const int* mdof, const int* ncoord, const int* kstep, const int* kinc,
                    const double*, const double*, const double*, const double*, const char*, const int*, const int*,
                    const int* jnodeuid, const double*, const double* coordnp, const double* u, const double*,
                    const double*, const double*, const double*, zk::Fixed<const double, 3, 3, zk::adjustable>, double*,
                    std::size_t) noexcept {
    // rval is left as the solver passed it
    guarded_entry([&] {
        // Both arrays are column-major with one column per node of the block: rows are coordinates
        // or degrees of freedom.
        toplevel::vdisp_nullify(*kstep, *kinc, mat(coordnp, *ncoord, *nblock), mat(u, *mdof, *nblock),
                                vec(jnodeuid, *nblock));
    });
}

void mpc_nullify_(double*, double* a, int* jdof, const int* mdof, const int* n, const int*,
                  zk::Fixed<const double, 6, zk::adjustable>, const double*, const double*, const int*, int* lmpc,
                  const int*, const int*, zk::Fixed<const double, 2>, const int*, const int*, const double*,
                  const double*, const int*, zk::Fixed<const double, 3, 3, zk::adjustable>) noexcept {
    // ue is returned as given
    guarded_entry([&] {
        const std::ptrdiff_t m = extent(*mdof), nn = extent(*n);
        // a is taken as mdof * mdof * n values and jdof as mdof * n, so every entry of both is
        // zeroed.
        toplevel::mpc_nullify(Vec(a, m * m * nn), VecView<int>(jdof, m * nn), *lmpc);
    });
}

}  // extern "C"
