// The failure-mode dispatchers: one criterion per mode, the row of the
// mode's table that the ply's code selects, with the parameters of the
// matrix criteria read from the ply's parameter list.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "failure/criteria/criteria.hpp"
#include "failure/damage/damage.hpp"
#include "zelkor_entries/damage.hpp"

namespace zk::damage {

namespace {

// The warnings of a code outside the table of its mode (80 characters each).
constexpr std::string_view general_default =
    "Warning: Default case in GeneralFailure subroutine.Please check your input param";
// Each warning is cut to exactly the message length.
constexpr std::string_view fiber_default =
    "Warning: Default case in FiberBreakage subroutine.Please check your input parame";
constexpr std::string_view matrix_default =
    "Warning: Default case in MatrixCracking subroutine. Please check your input para";
constexpr std::string_view delamination_default =
    "Warning: Default case in Delamination subroutine. Please check your input parame";
constexpr std::string_view core_default =
    "Warning: Default case in CoreCrushing subroutine. Please check your input parame";
// Editing a warning must keep its length exactly at message_length, or the build fails.
static_assert(general_default.size() == errorhandling::message_length &&
              fiber_default.size() == errorhandling::message_length &&
              matrix_default.size() == errorhandling::message_length &&
              delamination_default.size() == errorhandling::message_length &&
              core_default.size() == errorhandling::message_length);

// An unset entry anywhere in a parameter list restores every default.
constexpr double unset = -1.0;

// Failure starts at index 1. Example: 0.97 gives flag 0 with index 0.97, and NaN also gives flag
// 0.
Outcome judged(double index) noexcept { return {index >= 1.0 ? 1.0 : 0.0, index}; }

// Reports the warning with code -2 and answers a default Outcome.
Outcome refused(std::string_view warning) noexcept {
    errorhandling::report_error(-2, warning);
    return {};
}

// The last value of a list truncated towards zero; a value beyond the
// integers (or not a number) counts as 0, which selects the sweep.
int truncated(double v) noexcept {
    // Example: 2.7 gives 2, -1.5 gives -1 and 3e9 gives 0.
    return std::isfinite(v) && std::abs(v) < 2147483648.0 ? static_cast<int>(v) : 0;
}

// The settings of a parameter list of the given layout.
MatrixSettings matrix_settings(CVec params, MatrixLayout layout, const Strengths& x, double defreal) noexcept {
    // The defaults come first. The intra-laminar strengths seed xcs, which only spc3d's five-value
    // list replaces.
    MatrixSettings m;
    m.xcs = {x.x12, x.x13, x.x23};
    // Values up to the first defreal filler form the list.
    std::ptrdiff_t count = 0;
    while (count < params.size() && params[count] != defreal) ++count;
    // An empty list stands for the single value -1: all defaults.
    if (count == 0 || std::find(params.begin(), params.begin() + count, unset) != params.begin() + count) return m;
    const CVec v = params.sub(0, count);
    // In the lists that carry them, the last two values are the inclination angle and the flag.
    auto tail = [&] {
        m.sainc_deg = v[count - 2];
        m.gsflag = truncated(v[count - 1]);
    };
    // Each layout accepts fixed lengths only. Example: for inclinations, four values set the Puck
    // parameters, two or six set only the tail, and any other count keeps the defaults.
    switch (layout) {
        case MatrixLayout::inclinations:
            if (count == 4) std::copy_n(v.begin(), 4, m.puck.begin());
            if (count == 2 || count == 6) tail();
            break;
        case MatrixLayout::spc3d:
            if (count == 5) {
                std::copy_n(v.begin(), 3, m.xcs.begin());
                m.spc = {v[3], v[4]};
            }
            if (count == 2 || count == 7) tail();
            break;
        case MatrixLayout::vdi2014:
            if (count == 6) {
                std::copy_n(v.begin(), 4, m.vdi.begin());
                m.weakening = {v[4], v[5]};
            }
            if (count == 2 || count == 8) tail();
            break;
        case MatrixLayout::a0:
            if (count == 1) m.a0_deg = v[0];
            if (count == 2 || count == 3) tail();
            break;
        case MatrixLayout::none:  // the angle comes from the criterion's own search
            break;
        // Only the first value is read, as an angle in degrees. count is at least 1 here because
        // of the check above.
        case MatrixLayout::angle: m.angle = v[0] * failure::deg; break;
    }
    return m;
}

// The layout of a code's list; a code outside the table is read as an angle.
MatrixLayout layout_of(int mcflag) noexcept {
    // Codes absent from the matrix table read their list as a single angle.
    const MatrixRow* row = matrix_row(mcflag);
    return row ? row->layout : MatrixLayout::angle;
}

}  // namespace

// The ten strength values are taken in their stored order.
Strengths strengths_of(SVecView<const double, 10> c) noexcept {
    return {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]};
}

Props9 elastic_of(SVecView<const double, 9> c) noexcept {
    Props9 p;
    std::copy(c.begin(), c.end(), p.begin());
    return p;
}

// Code 0 evaluates nothing and answers a default Outcome. A code with no row reports its warning.
Outcome general_failure(const Vec6& s, const Strengths& x, int gpflag) noexcept {
    if (gpflag == 0) return {};
    const PlyRow* row = general_row(gpflag);
    return row ? judged(row->index({s, Props9{}, x})) : refused(general_default);
}

Outcome fiber_breakage(const Vec6& s, const Props9& e, const Strengths& x, int fbflag) noexcept {
    if (fbflag == 0) return {};
    const PlyRow* row = fibre_row(fbflag);
    return row ? judged(row->index({s, e, x})) : refused(fiber_default);
}

MatrixSettings matrix_settings(CVec params, int mcflag, const Strengths& x, double defreal) noexcept {
    return matrix_settings(params, layout_of(mcflag), x, defreal);
}

// Beyond the index and flag, the outcome carries the plane angle.
MatrixOutcome matrix_cracking(const Vec6& s, const Props9& e, const Strengths& x, CVec params, int mcflag,
                              double defreal) noexcept {
    MatrixOutcome r;
    if (mcflag == 0) return r;
    // the list is read before a code outside the table is refused
    const MatrixSettings m = matrix_settings(params, mcflag, x, defreal);
    // An unknown code still refuses after its list has been read.
    const MatrixRow* row = matrix_row(mcflag);
    if (!row) {
        static_cast<Outcome&>(r) = refused(matrix_default);
        return r;
    }
    const mccollection::PlaneResult p = row->index({s, e, x, m});
    static_cast<Outcome&>(r) = judged(p.index);
    // a plane criterion puts the angle of its governing plane into the slot
    r.angle = p.searched && p.index >= 1.0 && m.angle < 0.0 ? p.angle : m.angle;
    return r;
}

Outcome delamination(double s33i, const InterfacePly& lower, const InterfacePly& upper, int delflag) noexcept {
    if (delflag == 0) return {};
    const InterfaceRow* row = delamination_row(delflag);
    return row ? judged(row->index(s33i, lower, upper)) : refused(delamination_default);
}

// A known code answers a default Outcome without evaluating any criterion. Only unknown nonzero
// codes warn.
Outcome core_crushing(int ccflag) noexcept {
    if (ccflag == 0 || core_row(ccflag)) return {};
    return refused(core_default);
}

}  // namespace zk::damage

namespace {

using namespace zk::damage;

// Column (layer, isec) of a table of r rows per ply, after the ply and
// section indices were checked; false (with -3) when they do not fit.
struct Column {
    std::ptrdiff_t offset = 0;  // in plies: (layer - 1) + nlayer (isec - 1)
    bool ok = false;
};
// Reports -3 for a layer outside 1..last_layer or a section outside 1..nsec. Example: layer 3,
// nlayer 4 and isec 2 give offset 2 + 4 = 6.
Column column(std::string_view routine, int layer, int nlayer, int isec, int nsec, int last_layer) noexcept {
    if (layer < 1 || layer > last_layer) {
        zk::errorhandling::report(-3, "%.*s: ply index outside the section, layer = %d", static_cast<int>(routine.size()),
                                  routine.data(), layer);
        return {};
    }
    if (isec < 1 || isec > nsec) {
        zk::errorhandling::report(-3, "%.*s: section index outside the tables, isec = %d",
                                  static_cast<int>(routine.size()), routine.data(), isec);
        return {};
    }
    return {(layer - 1) + static_cast<std::ptrdiff_t>(nlayer) * (isec - 1), true};
}

// Every ply of the section is allowed here.
Column column(std::string_view routine, const int* layer, const int* nlayer, const int* isec,
              const int* nsec) noexcept {
    return column(routine, *layer, *nlayer, *isec, *nsec, *nlayer);
}

void store(double* flag, double* index, const Outcome& r) noexcept {
    *flag = r.flag;
    *index = r.index;
}

}  // namespace

extern "C" {

// Both outputs are cleared first, so an index refusal leaves them at 0. psprops holds ten
// strengths per ply at 10 × offset.
void generalfailure_(double* fgp, double* rgp, zk::Fixed<const double, 6> plystress,
                     zk::Fixed<const double, 10, zk::adjustable, zk::adjustable> psprops, const double*,
                     const int* layer, const int* nlayer, const int* isec, const int* nsec,
                     const int* gpflag) noexcept {
    zk::guarded_entry([&] {
        *fgp = *rgp = 0.0;
        const Column c = column("GeneralFailure", layer, nlayer, isec, nsec);
        if (!c.ok) return;
        store(fgp, rgp, general_failure(zk::load<zk::Vec6>(plystress), strengths_of(psprops + 10 * c.offset), *gpflag));
    });
}

// The nine elastic values are read at 9 × offset, alongside the strengths.
void fiberbreakage_(double* ffb, double* rfb, zk::Fixed<const double, 6> plystress,
                    zk::Fixed<const double, 9, zk::adjustable, zk::adjustable> peprops,
                    zk::Fixed<const double, 10, zk::adjustable, zk::adjustable> psprops, const double*,
                    const int* layer, const int* nlayer, const int* isec, const int* nsec, const int* fbflag) noexcept {
    zk::guarded_entry([&] {
        *ffb = *rfb = 0.0;
        const Column c = column("FiberBreakage", layer, nlayer, isec, nsec);
        if (!c.ok) return;
        store(ffb, rfb,
              fiber_breakage(zk::load<zk::Vec6>(plystress), elastic_of(peprops + 9 * c.offset),
                             strengths_of(psprops + 10 * c.offset), *fbflag));
    });
}

// Each ply's parameter list has nprops values, found at nprops × offset.
void matrixcracking_(double* fmc, double* rmc, zk::Fixed<const double, 6> plystress,
                     zk::Fixed<const double, 9, zk::adjustable, zk::adjustable> peprops,
                     zk::Fixed<const double, 10, zk::adjustable, zk::adjustable> psprops, const double* pdprops,
                     const double*, const int* layer, const int* nlayer, const int* isec, const int* nsec,
                     const int* nprops, const int* mcflag, double* outtheta, const double* defreal) noexcept {
    zk::guarded_entry([&] {
        *fmc = *rmc = 0.0;
        const Column c = column("MatrixCracking", layer, nlayer, isec, nsec);
        if (!c.ok) return;
        const std::ptrdiff_t n = zk::extent(*nprops);
        const MatrixOutcome r = matrix_cracking(zk::load<zk::Vec6>(plystress), elastic_of(peprops + 9 * c.offset),
                                                strengths_of(psprops + 10 * c.offset),
                                                zk::CVec(pdprops + n * c.offset, n), *mcflag,
                                                zk::failure::opt(defreal, zk::largest_double));
        store(fmc, rmc, r);
        // Passes the index and plane angle on to outtheta.
        zk::failure::report_angle(outtheta, r.index, r.angle);
    });
}

// The lower ply is at offset and the upper at offset + 1. Orientation and thickness use the same
// offsets. Example: layer 2, nlayer 4 and isec 1 give offsets 1 and 2.
void delamination_(double* fdel, double* rdel, const double* s33i, zk::Fixed<const double, 6> lplystress,
                   zk::Fixed<const double, 6> uplystress,
                   zk::Fixed<const double, 9, zk::adjustable, zk::adjustable> peprops,
                   zk::Fixed<const double, 10, zk::adjustable, zk::adjustable> psprops, const double* plyorientation,
                   const double* plythickness, const int* layer, const int* nlayer, const int* isec, const int* nsec,
                   const int* delflag) noexcept {
    zk::guarded_entry([&] {
        *fdel = *rdel = 0.0;
        // the upper ply, layer + 1, must exist
        const Column c = column("Delamination", *layer, *nlayer, *isec, *nsec, zk::count_or(*nlayer - 1LL, 0));
        if (!c.ok) return;
        auto interface_ply = [&](zk::Fixed<const double, 6> stress, std::ptrdiff_t k) {
            return InterfacePly{zk::load<zk::Vec6>(stress), elastic_of(peprops + 9 * k), strengths_of(psprops + 10 * k),
                                plyorientation[k], plythickness[k]};
        };
        store(fdel, rdel,
              delamination(*s33i, interface_ply(lplystress, c.offset), interface_ply(uplystress, c.offset + 1),
                           *delflag));
    });
}

// Only the indices and the code are checked. Stress and strengths are not read.
void corecrushing_(double* fcc, double* rcc, zk::Fixed<const double, 6>,
                   zk::Fixed<const double, 10, zk::adjustable, zk::adjustable>, const double*, const int* layer,
                   const int* nlayer, const int* isec, const int* nsec, const int* ccflag) noexcept {
    zk::guarded_entry([&] {
        *fcc = *rcc = 0.0;
        if (!column("CoreCrushing", layer, nlayer, isec, nsec).ok) return;
        store(fcc, rcc, core_crushing(*ccflag));
    });
}

}  // extern "C"
