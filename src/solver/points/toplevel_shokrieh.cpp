// The woven-ply fatigue material routine: the Shokrieh ply fatigue law at a
// point of one unidirectional ply or of two crossed plies.
#include <algorithm>
#include <array>
#include <span>

#include "core/debugdata.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/nonfinite.hpp"
#include "core/trace.hpp"
#include "failure/fatigue/fatigue.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "solver/points/toplevel_shokrieh.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace zk::toplevel {

namespace {

// These slot offsets are 0-based. ply1 1 and ply2 78 are slots 2 and 79 in the header's 1-based
// layout, and backup1 157 and backup2 234 are slots 158 and 235.
constexpr int ply_slots = fatigue::nstatev;       // 77 state variables per ply
constexpr int ply1 = 1, ply2 = ply1 + ply_slots;  // 0-based start of each ply's state
constexpr int half = 2 * ply_slots + 2;           // 156: the first half of the layout
constexpr int backup1 = half + ply1, backup2 = half + ply2;
constexpr double fresh_marker = 9.9e34;
constexpr double step_perturbation = 1e-6;  // of the woven tangent's central differences
constexpr double to_radians = 0.017453292519943295;

// The count must be either exactly the base count or anything from the temperature-law count
// upward; counts in between are refused.
bool usable_properties(std::ptrdiff_t nprops) noexcept {
    return nprops == fatigue::shokrieh_nprops || nprops >= fatigue::shokrieh_nprops_laws;
}

// The counts the layout needs; a failing one is recorded.
bool usable(std::ptrdiff_t ntens, std::ptrdiff_t nallstatv, std::ptrdiff_t nprops) noexcept {
    if (ntens != 3 && ntens != 4 && ntens != 6) {
        errorhandling::report_error_value(-3, "Unsupported number of stress components in umat_shokrieh:", ntens);
        return false;
    }
    if (nallstatv < shokrieh_nallstatv) {
        errorhandling::report_error_value(-3, "Too few state variables in umat_shokrieh:", nallstatv);
        return false;
    }
    if (!usable_properties(nprops)) {
        errorhandling::report_error_value(-3, "Unusable number of properties in umat_shokrieh:", nprops);
        return false;
    }
    return true;
}

// Slots 1 to nallstatv / 2 all zero, or the fresh-state marker in the last.
bool fresh(CVec statev) noexcept {
    // With 312 slots the zero test covers 0-based slots 0 to 155. The marker test reads only the
    // last slot, so it can mark a point fresh even when the first half is not zero.
    const std::ptrdiff_t n = statev.size();
    return std::all_of(statev.begin(), statev.begin() + n / 2, [](double x) { return x == 0.0; }) ||
           statev[n - 1] >= fresh_marker;
}

void initialise(Vec statev, bool cyclic) noexcept {
    // Outside the cyclic procedures, cycle number and last jump start at 1; inside them they start
    // at 0.
    const double start = cyclic ? 0.0 : 1.0;
    for (const int ply : {ply1, ply2}) {
        statev[ply] = start;       // cycle number
        statev[ply + 43] = start;  // last jump
        std::fill_n(statev.begin() + ply + 58, 15, 1.0);  // stiffness and strength factors
    }
    // The copy includes slot n/2 - 1 only when it falls inside the first 156 slots, as it does for
    // exactly 312 state variables.
    statev[statev.size() / 2 - 1] = 0.0;
    std::copy_n(statev.begin(), half, statev.begin() + half);
}

// The 3-D result of the ply law.
struct Result3D {
    Vec6 stress{};
    Mat6 tangent{};
};

class WovenCall {
public:
    WovenCall(Vec statev, CVec props, const ShokriehStep& step, int iszflag, int idcflag) noexcept
        : statev_(statev), props_(props), step_(step), iszflag_(iszflag), idcflag_(idcflag) {}

    // One ply: its state and backup at their places, stress in / out.
    Result3D ply(int state, int backup, const Vec6& stress, const Vec6& strain, const Vec6& dstrain) const noexcept {
        // r starts as the incoming stress. fatigue::shokrieh updates r.stress and r.tangent in
        // place and writes the ply's state and backup through the pointers.
        Result3D r{stress, {}};
        const fatigue::ShokriehIncrement inc{strain, dstrain, step_.time, step_.dtime, step_.temp, step_.dtemp,
                                             step_.noel, step_.jstep, step_.kinc, iszflag_, idcflag_};
        const fatigue::ShokriehOutcome o =
            fatigue::shokrieh({r.stress, r.tangent, statev_.data + state, statev_.data + backup}, props_, inc);
        // Outcomes gather in the mutable out_ across both plies of a woven call, so a bad value or
        // a refusal from either ply reaches the single outcome checked after both have run.
        if (o.bad) out_.bad.note(o.bad.what(), o.bad.value());
        out_.refused = out_.refused || o.refused;
        return r;
    }

    // What the plies met (see fatigue::ShokriehOutcome).
    const fatigue::ShokriehOutcome& outcome() const noexcept { return out_; }

    // Two plies at plus and minus angle (radians): the mean stress in element
    // axes and the central-difference tangent of the two linear ply maps.
    Result3D woven(double angle, const elementhandling::Input3D& in) const noexcept {
        std::array<Mat6, 2> t{}, c{};
        Result3D r;
        for (int k = 0; k < 2; ++k) {
            const double a = k == 0 ? angle : -angle;
            Mat6 ts{};
            // t[k] maps element strains into ply axes and ts maps element stresses. The transpose
            // of t[k] carries the ply stress back, and each ply adds half of it.
            lamina::nye_transformation(t[k], a, 6, 0, 1);
            lamina::nye_transformation(ts, a, 6, 0, 0);
            const Result3D p = ply(k == 0 ? ply1 : ply2, k == 0 ? backup1 : backup2, times(ts, in.stress),
                                   times(t[k], in.strain), times(t[k], in.dstrain));
            c[k] = p.tangent;
            const Vec6 back = transposed_times(t[k], p.stress);
            for (int i = 0; i < 6; ++i) r.stress[i] += 0.5 * back[i];
        }
        const auto mean = [&](const Vec6& e) {
            Vec6 s{};
            for (int k = 0; k < 2; ++k) {
                // mean is linear in e: it is the average over both plies of T^T C T e, using each
                // ply's own tangent.
                const Vec6 sk = transposed_times(t[k], times(c[k], times(t[k], e)));
                for (int i = 0; i < 6; ++i) s[i] += 0.5 * sk[i];
            }
            return s;
        };
        Vec6 total{};
        for (int i = 0; i < 6; ++i) total[i] = in.strain[i] + in.dstrain[i];
        // Because mean is linear, each central difference returns its column exactly up to
        // rounding. For column j the base total cancels, leaving mean of the unit vector in j; the
        // 1e-6 step only affects that rounding.
        for (int j = 0; j < 6; ++j) {
            Vec6 up = total, down = total;
            up[j] += step_perturbation;
            down[j] -= step_perturbation;
            const Vec6 su = mean(up), sd = mean(down);
            for (int i = 0; i < 6; ++i) r.tangent(i, j) = (su[i] - sd[i]) / (2.0 * step_perturbation);
        }
        return r;
    }

private:
    Vec statev_;
    CVec props_;
    const ShokriehStep& step_;
    int iszflag_, idcflag_;
    mutable fatigue::ShokriehOutcome out_;
};

const char* element_kind(std::ptrdiff_t ntens) noexcept {
    return ntens == 3 ? "Shell elements" : ntens == 4 ? "Axis elements" : "Solid elements";
}

}  // namespace

bool shokrieh_point(Vec stress, Vec statev, Mat ddsdde, double& sse, CVec stran, CVec dstran, CVec props,
                    const ShokriehStep& step) noexcept {
    const std::ptrdiff_t ntens = stress.size();
    // ddsdde is zeroed first so every refusal below leaves it zero.
    for (std::ptrdiff_t j = 0; j < ddsdde.cols; ++j)
        for (std::ptrdiff_t i = 0; i < ddsdde.rows; ++i) ddsdde(i, j) = 0.0;
    if (!usable(ntens, statev.size(), props.size())) return false;
    const bool tracing = step.noel == debugdata::edebug;
    // the point as it came (every slot a call writes), put back when the
    // increment is not taken: the angle and the plies' states (of a single
    // ply the first and the last slot of the second), in a first increment
    // (initialisation, cycle synchronisation) the backups and slot
    // nallstatv / 2 too
    const std::ptrdiff_t nsv = statev.size();
    // Only the slots this call can write are saved, so restore can put back the incoming point
    // when the increment is not taken.
    StateCopy<shokrieh_nallstatv + 8, 5> kept;
    if (step.kinc <= 1) {
        kept.keep(statev.data, shokrieh_nallstatv);
        // Slot nallstatv / 2 lies past slot 312 only for 626 or more state variables; otherwise it
        // is already inside the saved range.
        if (nsv / 2 - 1 >= shokrieh_nallstatv) kept.keep(&statev[nsv / 2 - 1], 1);
    } else if (props[148] == 0.0) {
        kept.keep(statev.data, ply2);
        // A single ply writes the angle and ply 1, plus 0-based slot 154 (slot 155), which the
        // largest_double substitution below can set.
        kept.keep(&statev[half - 2], 1);
    } else {
        // A woven point writes the angle and both plies, 0-based slots 0 to 154.
        kept.keep(statev.data, half - 1);
    }
    kept.keep(stress.data, static_cast<std::size_t>(ntens));
    kept.keep(&sse, 1);
    const int iszflag = ntens == 3 ? 0 : 1;
    // idcflag marks jstep(2) 6 or 7, the cyclic procedures; iszflag is 0 only for the 3-component
    // shell case.
    const int idcflag = step.jstep[1] == 6 || step.jstep[1] == 7 ? 1 : 0;
    Vec6 old{};
    // The incoming stress is copied because stress is overwritten by the condensed result, yet the
    // old values are still needed for the 3-D input and the energy.
    std::copy(stress.begin(), stress.end(), old.begin());
    const auto sv = [&](int slot) -> double& { return statev[slot - 1]; };

    if (tracing) {
        for (int k = 0; k < 2; ++k) trace_line("**************************************************");
        trace_line(" ---------------- START TopLevel  ----------------");
        trace_line("JSTEP(2)", step.jstep[1]);
        if (idcflag == 1) trace_line("THIS IS AN DC ANALYSIS");
        trace_line("STATEV(NALLSTATV)", statev[statev.size() - 1]);
    }
    // Initialisation runs only in an increment kinc <= 1, and only when fresh finds an all-zero
    // first half or the marker.
    if (step.kinc <= 1 && fresh(statev)) {
        if (tracing) trace_line("SET INITIAL VALUES");
        initialise(statev, idcflag == 1);
    }
    Vec6 total{};
    for (std::ptrdiff_t i = 0; i < ntens; ++i) total[i] = stran[i] + dstran[i];
    if (tracing) {
        trace_line(element_kind(ntens));
        trace_line(" -- Element No. ", step.noel);
        trace_line(" -- Section Point ", step.kspt);
        trace_line(" -- LAYER", step.kslay);
        trace_values(" -- Time ", step.time);
        trace_line(" -- Time + dtime", step.time[1] + step.dtime);
        trace_line(" -- StepTime + dtime", step.time[0] + step.dtime);
        trace_line(" -- Increment ", step.kinc);
        trace_values(" -- Old strain ", stran.span());
        trace_values(" -- dstran ", dstran.span());
        trace_values(" -- New strain ", {total.data(), static_cast<std::size_t>(ntens)});
        trace_values(" -- Stress ", stress.span());
        trace_values(" -- INPUT DDSDDE ", ddsdde.flat().span());
    }

    elementhandling::Input3D in;
    elementhandling::input_from_elem(in, CVec(old.data(), ntens), stran, dstran, Vec6{}, false, false, true);
    sv(1) = props[148];
    const double angle = props[148] * to_radians;
    if (tracing) {
        trace_values("Rewritten strains ", in.strain);
        trace_values("Rewritten strain increments ", in.dstrain);
        trace_values("Rewritten stresses ", in.stress);
        trace_line("Angle", angle);
    }

    const WovenCall call(statev, props, step, iszflag, idcflag);
    // A zero angle runs ply 1 alone on the expanded stress and strains; ply 2's slots are then not
    // passed to the law.
    const Result3D r = angle == 0.0 ? call.ply(ply1, backup1, in.stress, in.strain, in.dstrain)
                                    : call.woven(angle, in);
    for (const int slot : {78, 155})
        if (sv(slot) == 0.0) sv(slot) = largest_double;
    elementhandling::elem_output_from_3d(stress, ddsdde, r.stress, r.tangent, true);
    // Energy uses the average of old and new stress. For example, old 10, new 20 and dstran 0.1 in
    // one component add (10 + 5) x 0.1 = 1.5.
    for (std::ptrdiff_t i = 0; i < ntens; ++i) sse += (old[i] + 0.5 * (stress[i] - old[i])) * dstran[i];
    fatigue::ShokriehOutcome out = call.outcome();
    // The condensed stress and the updated sse are checked for non-finite values along with what
    // the plies reported.
    out.bad.check("stress", stress.span());
    out.bad.check("strain energy", sse);
    if (!out.taken()) {
        // restore returns statev, stress and sse to their incoming values; ddsdde is cleared again
        // because elem_output_from_3d has already filled it.
        kept.restore();
        for (std::ptrdiff_t j = 0; j < ddsdde.cols; ++j)
            for (std::ptrdiff_t i = 0; i < ddsdde.rows; ++i) ddsdde(i, j) = 0.0;
        out.bad.report("umat_shokrieh");
        return false;
    }

    if (tracing) {
        trace_line("SDV 78", sv(78));
        trace_line("SDV 155", sv(155));
        trace_values(" -- Tangent stiffness output ", ddsdde.flat().span());
        trace_values(" -- Stress output ", stress.span());
    }
    return true;
}

}  // namespace zk::toplevel

using namespace zk;

namespace {

// umat_shokrieh's point (nallstatv state variables).
void shokrieh_umat_point(const convention::Umat& u) {
    const int n = u.ntens;
    if (!toplevel::usable(n, u.nstatv, u.nprops)) {  // the caller's own values in the record
        // The counts are checked against the caller's arguments before any view is used. On
        // refusal only ddsdde is cleared, leaving stress and statev as they came.
        std::fill_n(u.ddsdde.data, u.stress.size() * u.stress.size(), 0.0);
        return;
    }
    // ShokriehStep carries only the step and increment arguments that the law and the traces read.
    const toplevel::ShokriehStep step{u.time, u.dtime, u.temp, u.dtemp, u.noel, u.kslay, u.kspt, u.jstep, u.kinc};
    toplevel::shokrieh_point(u.stress, u.statev, u.ddsdde, u.sse, u.stran, u.dstran, u.props, step);
}

}  // namespace

extern "C" void umat_shokrieh_(ZK_UMAT_ARGS(zk::convention::Entry), std::size_t n) noexcept {
    convention::umat<shokrieh_umat_point>(ZK_UMAT_NAMES, n);
}
