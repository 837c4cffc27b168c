// The fibre ply materials: umat_fiber (UMAT list) and usermat_fiber (ANSYS
// USERMAT list).
#include <algorithm>
#include <string_view>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/nonfinite.hpp"
#include "core/trace.hpp"
#include "failure/criteria/gpcollection.hpp"
#include "interp/interp.hpp"
#include "solver/points/toplevel_fiber.hpp"
#include "solver/points/toplevel_lamina.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace zk::toplevel {

namespace {

constexpr int mynstatv = 12;             // state variables umat_fiber expects
constexpr double abqinputmax = 9.9e34;   // a last state variable this large is the fresh-state marker
constexpr std::ptrdiff_t set_size = 11;  // nine constants, Xt, Xc

// The working set of fiber_properties: the nine constants into c, Xt and Xc
// into x (in the same unit as umat_fiber, so that the values go straight to
// the stiffness).
void working_set(CVec props, double t, double* c, double* x) noexcept {
    auto put = [&](std::ptrdiff_t i, double v) { (i < 9 ? c[i] : x[i - 9]) = v; };
    if (props.size() <= 23) {
        for (std::ptrdiff_t i = 0; i < set_size; ++i) put(i, i < props.size() ? props[i] : 0.0);
        return;
    }
    // set 1 belongs to the lower temperature; with equal temperatures the
    // set given second is set 1
    const double* first = props.data;
    const double* second = props.data + 12;
    double t1 = props[11], t2 = props[23];
    if (!(t2 > t1)) {
        std::swap(first, second);
        std::swap(t1, t2);
    }
    if (!(t > t1)) {  // at or below t1 (and a temperature that is not a number)
        for (std::ptrdiff_t i = 0; i < set_size; ++i) put(i, first[i]);
    } else if (!(t < t2)) {
        for (std::ptrdiff_t i = 0; i < set_size; ++i) put(i, second[i]);
    } else {  // t1 < t < t2: both temperatures are numbers and increase strictly
        double sets[2 * set_size], out[set_size];
        std::copy_n(first, set_size, sets);
        std::copy_n(second, set_size, sets + set_size);
        const double temps[2] = {t1, t2};
        interp::interp_linear(set_size, 2, temps, sets, 1, &t, out);
        for (std::ptrdiff_t i = 0; i < set_size; ++i) put(i, out[i]);
    }
}

}  // namespace

SVec<11> fiber_properties(CVec props, double t) noexcept {
    SVec<11> tp{};
    working_set(props, t, tp.data(), tp.data() + 9);
    return tp;
}

namespace {

// umat_fiber's point.
void fiber_point(const convention::Umat& u) {
    const int n = u.ntens, np = u.nprops;
    u.spd = 0.0;
    u.scd = 0.0;
    const Vec s = u.stress;
    const Mat c = u.ddsdde;
    // the neutral result of a refused call: zero stress, tangent and energy
    auto neutral = [&] {
        std::fill(s.begin(), s.end(), 0.0);
        std::ranges::fill(c.flat(), 0.0);
        u.sse = 0.0;
    };
    auto refuse = [&](const char* text, int value) {
        errorhandling::report_error_value(-3, text, value);
        neutral();
    };
    if (u.kinc <= 1 && u.nstatv < mynstatv)
        trace_line("****WARNING: To less nstatev allocated for material ", u.materl.substr(0, 80));
    if (u.nstatv < mynstatv) return refuse("Too few state variables in umat_fiber: nstatv =", u.nstatv);
    if (np < 9) return refuse("Too few properties in umat_fiber: nprops =", np);
    double& marker = u.statev[u.nstatv - 1];
    const double marker_in = marker;
    if (u.kinc <= 1 && marker >= abqinputmax) marker = 0.0;

    const CVec pv = u.props;
    Props9 p;
    double x[2];  // Xt, Xc
    working_set(pv, u.temp + u.dtemp, p.data(), x);
    // knock-down after fibre failure; only 12 and 25 values carry a factor
    if (np >= 12 && u.statev[2] >= 1.0) {
        const double f = np == 12 ? pv[11] : np == 25 ? pv[24] : 1.0;
        for (double& v : p) v *= f;
    }
    // the point's tangent is the caller's contiguous ntens x ntens block
    detail::lamina_point_contiguous(n, s.data, c.data, u.sse, u.stran.data, u.dstran.data, p);
    if (np > 9) {
        // without Xc (ten values) a compressive stress gives no index
        const double s11 = n > 0 ? u.stress[0] : 0.0;
        const double index = np == 10 && s11 <= 0.0 ? 0.0 : gpcollection::max_nominal(s11, x[0], x[1]);
        NonFinite bad;
        if (!bad.check("failure index", index)) {  // the state as it came
            marker = marker_in;
            bad.report("umat_fiber");
            return neutral();
        }
        u.statev[2] = std::max(u.statev[2], std::min(index, 1.0));
    }
    u.statev[11] = largest_double;
}

// usermat_fiber's point: the elastic ply of the constants prop,
// incremental, cyclic order for six components.
void fiber_usermat_point(const convention::Usermat& v) {
    const int n = v.ncomp;
    v.sedel = 0.0;
    v.keycut = 0;
    v.sedpl = 0.0;
    v.epseq = 0.0;
    v.epszz = 0.0;
    const std::ptrdiff_t nn = v.stress.size();
    std::fill_n(v.dsdepl.data, nn * nn, 0.0);
    Props9 p{};
    if (!lamina::get_nye_properties(p, v.prop)) return;  // recorded; stress as it came
    // the transverse shear stiffnesses: G13, and G23 for a shell or
    // plane point (ndirect 2 or 3, at most four components)
    const auto transverse = [&] {
        v.tsstif[0] = p[7];
        if ((v.ndirect == 2 || v.ndirect == 3) && n <= 4) v.tsstif[1] = p[8];
    };
    const Mat c = v.dsdepl;
    if (n == 6) {
        Mat6 nye{};
        lamina::nye_stiffness(nye, p, 6);
        const Mat6 cyc = to_notation(nye, Notation::nye, Notation::cyclic);
        std::copy(cyc.begin(), cyc.end(), v.dsdepl.data);
    } else if (!lamina::nye_stiffness(c, p, n)) {
        return transverse();  // another count: recorded, stress as it came, no stiffness
    }
    Vec6 s0{};
    const Vec s = v.stress;
    std::copy(s.begin(), s.end(), s0.begin());
    const CVec de = v.dstrain;
    lamina::stress_vector(s, c, de, de, v.ndirect, false, false);
    v.sedel = lamina::specific_strain_energy(0.0, s, CVec(s0.data(), n), de, de, v.ndirect, false, false);
    if (v.ndirect == 2 && n == 3) v.epszz = -(p[4] / p[0]) * v.stress[0] - (p[5] / p[1]) * v.stress[1];
    transverse();
}

}  // namespace

}  // namespace zk::toplevel

using namespace zk;

extern "C" {

void umat_fiber_(ZK_UMAT_ARGS(zk::convention::Entry), std::size_t n) noexcept {
    convention::umat<toplevel::fiber_point>(ZK_UMAT_NAMES, n);
}

void usermat_fiber_(ZK_USERMAT_ARGS(zk::convention::Entry)) noexcept {
    convention::usermat<toplevel::fiber_usermat_point>(ZK_USERMAT_NAMES);
}

}  // extern "C"
