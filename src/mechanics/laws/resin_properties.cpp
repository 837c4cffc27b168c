// Resin constants: equivalent strain, two-block interpolation in
// temperature, the temperature law of the modulus and the strain-dependent
// orthotropic form.
#include <cmath>

#include "core/debugdata.hpp"
#include "core/entry.hpp"
#include "core/error_report.hpp"
#include "core/materialdata.hpp"
#include "core/trace.hpp"
#include "mechanics/laws/resin.hpp"
#include "zelkor_entries/resin.hpp"

namespace zk::resin {

using errorhandling::ErrorText;
using errorhandling::report_error;

namespace md = materialdata;

namespace {

// The room-temperature block is matched by exact equality with one of these two values, so a block
// at 293.1 does not count.
constexpr double room_temperature = 293.0;      // block temperatures taken as room temperature:
constexpr double room_temperature_k = 293.15;   // exactly these two
constexpr int resin_values = 9;                 // values of an isotropic block
constexpr int plastic_values = 11;              // values of a plastic block
// 21 = two blocks of 9 values, each followed by its temperature (20 slots), plus degr in slot 21;
// the law adds 11 coefficients from slot 22, giving 32.
constexpr int resin_min_props = 21;
constexpr int resin_law_props = 32;
constexpr int resin_law_first = 22;             // q of the law in the isotropic vector
// 25 = two blocks of 11 values plus their temperatures (24 slots), plus degr; the law's 11
// coefficients start at slot 26, giving 36.
constexpr int plastic_min_props = 25;
constexpr int plastic_law_props = 36;
constexpr int plastic_law_first = 26;

// The two property blocks of a vector, ordered by temperature, and the
// values interpolated at temp.
template <int N>
struct Blocks {
    // The interpolated values, or the nearer block's values copied unchanged when temp lies
    // outside [t1, t2].
    SVec<N> value{};
    double t1 = 0.0, t2 = 0.0;
    // Read only to pick the trace label.
    int side = 0;                         // -1 below t1, +1 above t2, 0 between
    const double* room = nullptr;         // the block at room temperature, if any
    // lower_cold is set only when the lower block itself lies below 293.0 K; the upper block is
    // never considered.
    const double* lower_cold = nullptr;   // the lower block when it lies below 293.0 K
};

// Block A occupies props[0..N-1] with its temperature at props[N], and block B starts at props[N +
// 1]. For example, t1 = 293 and t2 = 353 at temp = 323 give w = 0.5.
template <int N>
Blocks<N> interpolate_blocks(const double* props, double temp) noexcept {
    const double* a = props;
    const double* b = props + N + 1;
    const double ta = a[N], tb = b[N];
    // the block of lower temperature first; equal temperatures: the second block
    const double* b1 = ta < tb ? a : b;
    const double* b2 = ta < tb ? b : a;
    Blocks<N> r;
    r.t1 = b1[N];
    r.t2 = b2[N];
    if (temp < r.t1) {
        r.side = -1;
        for (int i = 0; i < N; ++i) r.value[i] = b1[i];
    } else if (temp > r.t2) {
        r.side = 1;
        for (int i = 0; i < N; ++i) r.value[i] = b2[i];
    } else {
        const double w = (temp - r.t1) / (r.t2 - r.t1);
        for (int i = 0; i < N; ++i) r.value[i] = b1[i] + (b2[i] - b1[i]) * w;
    }
    // Either block can be the room block; the lower one is checked first.
    auto at_room = [](double t) { return t == room_temperature || t == room_temperature_k; };
    r.room = at_room(r.t1) ? b1 : at_room(r.t2) ? b2 : nullptr;
    r.lower_cold = r.t1 < room_temperature ? b1 : nullptr;
    return r;
}

// Coefficients of the temperature law, from slot `first` (1-based: q).
struct TemperatureLaw {
    double q, r, s, m, n, tth0, tth1, tth2, tg, m3, e3;

    // first is 1-based, so c starts at props[first - 1] and the 11 values run through props[first
    // + 9]. The callers check the vector length first.
    explicit TemperatureLaw(const double* props, int first) noexcept {
        const double* c = props + (first - 1);
        q = c[0], r = c[1], s = c[2], m = c[3], n = c[4];
        tth0 = c[5], tth1 = c[6], tth2 = c[7], tg = c[8], m3 = c[9], e3 = c[10];
    }
};

enum class LawBranch { cold, linear, quadratic, decay, at_tth1 };

// The tests run in order, so temp exactly at tth1 falls through to at_tth1, and temp at or above
// tth2 is decay even before the quadratic test. With tth0, tth1, tth2 = 300, 350, 400: 350 gives
// at_tth1 and 400 gives decay.
LawBranch branch_of(const TemperatureLaw& law, double temp) noexcept {
    if (temp <= law.tth0) return LawBranch::cold;
    if (temp < law.tth1) return LawBranch::linear;
    if (temp >= law.tth2) return LawBranch::decay;
    if (temp > law.tth1) return LawBranch::quadratic;
    return LawBranch::at_tth1;
}

// The modulus of the law on a branch that scales the room-temperature value ert.
double law_modulus(const TemperatureLaw& law, LawBranch branch, double temp, double ert) noexcept {
    // h is temp in degrees Celsius. The callers pass only the linear, quadratic and decay branches
    // here, so the default case handles decay alone.
    const double h = temp - zero_kelvin;
    switch (branch) {
    case LawBranch::linear:
        return (law.m * h + law.n) * ert;
    case LawBranch::quadratic:
        return (law.q * h * h + law.r * h + law.s) * ert;
    default: {  // decay from the quadratic value at tth2 towards e3
        // e2 is the quadratic value at tth2 and does not depend on temp. For positive m3 the
        // exponential shrinks as h / (tg - 273.15) grows, moving the result from e2 towards e3.
        const double hc = law.tth2 - zero_kelvin;
        const double e2 = (law.q * hc * hc + law.r * hc + law.s) * ert;
        return e2 - (e2 - law.e3) * std::exp(-std::pow(h / (law.tg - zero_kelvin), law.m3));
    }
    }
}

// room selects the message about the missing room-temperature block; otherwise the message names
// the missing block below 293.0 K.
void report_missing_block(const char* routine, bool room) noexcept {
    report_error(-3,
                 room ? ErrorText("%s: no property block at 293.0 K or 293.15 K", routine)
                      : ErrorText("%s: no property block below 293.0 K", routine),
                 "TEMP");
}

// The shortfall is recorded with both nprops and the needed count as integer values.
bool props_usable(const char* routine, extent_t nprops, int needed) noexcept {
    if (nprops >= needed) return true;
    report_error(-3, ErrorText("%s: props holds %d values, needs %d", routine, static_cast<int>(nprops), needed),
                 "NPROPS", {static_cast<int>(nprops), needed});
    return false;
}

// Isotropic vector: at least 21 values, 32 when the law applies.
bool law_applies_resin(extent_t nprops, double temp) noexcept { return nprops > 28 && temp > room_temperature_k; }

// The required count depends on temp. Twenty-nine to thirty-one values pass at 290 K (21 needed)
// but are rejected above 293.15 K, where the law applies and 32 are needed.
bool resin_props_usable(const char* routine, CVec props, double temp) noexcept {
    return props_usable(routine, props.size(),
                        law_applies_resin(props.size(), temp) ? resin_law_props : resin_min_props);
}

// Assumes the caller has already checked the vector length.
ResinConstants resin_constants_unchecked(CVec props, double temp, int noel) noexcept {
    const auto blocks = interpolate_blocks<resin_values>(props.data, temp);
    const auto& v = blocks.value;
    ResinConstants c{};
    c.e = v[0], c.nu = v[1], c.num = v[2], c.xt = v[3], c.np = v[4], c.gamma = v[5];
    // The block's seventh value is a ratio, so Xc = (Xc/Xt) * Xt, with both factors interpolated
    // separately.
    c.xc = v[6] * v[3];
    c.a_woehler = v[7], c.exp_woehler = v[8];
    // degr (slot 21) is shared by both blocks and is not interpolated.
    c.degr = props[resin_min_props - 1];

    const bool tracing = noel == debugdata::edebug;
    if (tracing) {
        trace_line("temp", temp);
        trace_line("T1", blocks.t1);
        trace_line("T2", blocks.t2);
        trace_line(blocks.side < 0 ? "E1 =" : blocks.side > 0 ? "E2 =" : "E =", c.e);
    }
    // On the cold branch E becomes the cold lower block's first value. At exactly tth1 the
    // interpolated E is kept. Every other branch scales the room block's E by the law, and a
    // missing block gives E = 0 after recording -3.
    if (law_applies_resin(props.size(), temp)) {
        const TemperatureLaw law(props.data, resin_law_first);
        const LawBranch branch = branch_of(law, temp);
        if (branch == LawBranch::cold) {
            if (blocks.lower_cold != nullptr) {
                c.e = blocks.lower_cold[0];
            } else {
                report_missing_block("GetResinProperties", false);
                c.e = 0.0;
            }
        } else if (branch != LawBranch::at_tth1) {
            if (blocks.room != nullptr) {
                c.e = law_modulus(law, branch, temp, blocks.room[0]);
            } else {
                report_missing_block("GetResinProperties", true);
                c.e = 0.0;
            }
        }
    }
    if (tracing) trace_line("E =", c.e);
    return c;
}

}  // namespace

// Shear entries are engineering strains, so 0.5 g is the tensor component, counted twice in the
// norm. A vector of more than six entries uses its first six.
double equivalent_strain(CVec strain) noexcept {
    double e[3] = {}, g[3] = {};
    switch (strain.size()) {
    case 3:
        e[0] = strain[0], e[1] = strain[1], g[0] = strain[2];
        break;
    case 4:
        e[0] = strain[0], e[1] = strain[1], e[2] = strain[2], g[0] = strain[3];
        break;
    default:
        if (strain.size() < 6) {
            report_error(-3,
                         ErrorText("EquivalentStrain: ntens %d is not 3, 4 or at least 6",
                                   static_cast<int>(strain.size())),
                         "NTENS", {static_cast<int>(strain.size()), 0});
            return 0.0;
        }
        for (int i = 0; i < 3; ++i) e[i] = strain[i], g[i] = strain[3 + i];
    }
    double sum = 0.0;
    // Example with three components (0.01, -0.03, 0.02): 1e-4 + 9e-4 + 2 * 0.01^2 = 1.2e-3, whose
    // root is about 0.0346; the trace is -0.02, so -0.0346 is returned.
    for (int i = 0; i < 3; ++i) sum += e[i] * e[i] + 2.0 * (0.5 * g[i]) * (0.5 * g[i]);
    const double norm = std::sqrt(sum);
    // signbit makes a trace of -0.0 negative, while +0.0 gives a positive result.
    return std::signbit(e[0] + e[1] + e[2]) ? -norm : norm;
}

ResinConstants resin_properties(CVec props, double temp, int noel) noexcept {
    // A short vector gives all-zero constants.
    if (!resin_props_usable("GetResinProperties", props, temp)) return {};
    return resin_constants_unchecked(props, temp, noel);
}

PlasticConstants resin_plastic_properties(CVec props, double temp, double eqplaststrain) {
    static constexpr const char* routine = "GetResinPlasticProperties";
    // Any value beyond slot 25 switches the law on and then requires all 36.
    const bool law_applies = props.size() > plastic_min_props;
    // The checks run in order: vector length, temperature axis, then a flowprops table with three
    // columns. The first failure returns all zeros, and flow_parameters is never reached.
    if (!props_usable(routine, props.size(), law_applies ? plastic_law_props : plastic_min_props) ||
        !detail::temperatures_usable(routine) ||
        !detail::curve_usable(routine, "flowprops", md::flowprops, md::nflowdata, 3))
        return {};

    const auto blocks = interpolate_blocks<plastic_values>(props.data, temp);
    const auto& v = blocks.value;
    PlasticConstants c{};
    c.et = v[0], c.ec = v[1], c.g = v[2], c.nut = v[3], c.nuc = v[4], c.alpha = v[5];
    c.xt = v[6], c.xc = v[7], c.np = v[8], c.a_woehler = v[9], c.exp_woehler = v[10];
    c.degr = props[plastic_min_props - 1];

    if (law_applies) {
        const TemperatureLaw law(props.data, plastic_law_first);
        const LawBranch branch = branch_of(law, temp);
        double et = 0.0;
        // Unlike the isotropic routine, exactly tth1 also takes the cold block's Et here.
        if (branch == LawBranch::cold || branch == LawBranch::at_tth1) {
            if (blocks.lower_cold != nullptr)
                et = blocks.lower_cold[0];
            else
                report_missing_block(routine, false);
        } else if (blocks.room != nullptr) {
            et = law_modulus(law, branch, temp, blocks.room[0]);
        }
        c.et = et;
        if (blocks.room != nullptr) {
            // Ec and G follow Et in proportion to their room-temperature values
            const double ratio = et / blocks.room[0];
            c.ec = blocks.room[1] * ratio;
            c.g = blocks.room[2] * ratio;
        } else {
            report_missing_block(routine, true);
            c.ec = c.g = 0.0;
        }
    }
    // a0 and a1 are read from flowprops at eqplaststrain and temp.
    const auto flow = flow_parameters(eqplaststrain, temp);
    c.a0 = flow.a0;
    c.a1 = flow.a1;
    return c;
}

OrthotropicConstants resin_orthotropic_properties(CVec props, double temp, double dt, CVec endstran, int noel,
                                                  double d) {
    static constexpr const char* routine = "GetResinOrthotropicProperties";
    if (!resin_props_usable(routine, props, temp) || !detail::temperatures_usable(routine)) return {};
    // The reduction is skipped only when d >= 1 and degr < 1; then each factor is 0 and every
    // modulus stays unreduced.
    const bool nonlinear = !(d >= 1.0 && props[resin_min_props - 1] < 1.0);
    // The two curve tables are checked only when they will be read.
    if (nonlinear && (!detail::curve_usable(routine, "normalprops", md::normalprops, md::nnormaldata, 2) ||
                      !detail::curve_usable(routine, "shearprops", md::shearprops, md::nsheardata, 2)))
        return {};

    // The base constants go through the isotropic path, including the temperature law and its
    // tracing.
    const ResinConstants base = resin_constants_unchecked(props, temp, noel);
    const double t_first = md::temperatures(1), t_last = md::temperatures(2);
    // temp is held inside the axis so the curves are not extrapolated in temperature: with an axis
    // of 293 and 353, temp 400 reads at 353.
    const double temp_ev = std::fmax(t_first, std::fmin(temp, t_last));
    const auto normal = CurveTableView::of(md::normalprops);
    const auto shear = CurveTableView::of(md::shearprops);
    const bool tracing = noel == debugdata::edebug;
    if (tracing) {
        trace_line("eta", 0.0);
        trace_line("dt", dt);
    }

    double modulus[3];
    for (int i = 0; i < 3; ++i) {
        const double eps = endstran[i];
        const double factor =
            nonlinear ? detail::two_temperature_value(normal, md::nnormaldata, 2, eps, temp_ev, false) : 0.0;
        if (tracing) {
            trace_line("endstran(i)", i + 1, eps);
            if (nonlinear) trace_line("alpha_0", factor);
        }
        // A zero strain returns base.e directly. Otherwise, for example, E = 3000, strain 0.02 and
        // factor 50 give 3000 / 2 = 1500.
        modulus[i] = eps == 0.0 ? base.e : base.e / (std::abs(eps) * factor + 1.0);
    }
    // The isotropic shear modulus from the base E and nu, reduced below by the shear curve.
    const double g0 = base.e / (2.0 * (1.0 + base.nu));
    double shear_modulus[3];
    for (int k = 0; k < 3; ++k) {
        const double gam = endstran[3 + k];
        const double factor =
            nonlinear ? detail::two_temperature_value(shear, md::nsheardata, 2, gam, temp_ev, false) : 0.0;
        if (tracing && nonlinear && k == 0) trace_line("alpha 12 ohne vr", factor);
        shear_modulus[k] = g0 / (std::abs(gam) * factor + 1.0);
    }

    OrthotropicConstants c{};
    c.e1 = modulus[0], c.e2 = modulus[1], c.e3 = modulus[2];
    const double two_nu = 2.0 * base.nu;
    // nu21 = 2 nu E2 / (E1 + E2) and nu12 = 2 nu E1 / (E1 + E2). Each pair sums to 2 nu and
    // satisfies nu12 / E1 = nu21 / E2; equal moduli give nu for both.
    c.nu21 = two_nu / (c.e1 / c.e2 + 1.0);
    c.nu12 = two_nu - c.nu21;
    c.nu31 = two_nu / (c.e1 / c.e3 + 1.0);
    c.nu13 = two_nu - c.nu31;
    c.nu32 = two_nu / (c.e2 / c.e3 + 1.0);
    c.nu23 = two_nu - c.nu32;
    c.g12 = shear_modulus[0], c.g13 = shear_modulus[1], c.g23 = shear_modulus[2];
    c.xt = base.xt, c.xc = base.xc, c.np = base.np;
    c.a_woehler = base.a_woehler, c.exp_woehler = base.exp_woehler, c.degr = base.degr;
    return c;
}

}  // namespace zk::resin

namespace rs = zk::resin;

extern "C" {

void getresinproperties_(const double* props, const int* nprops, const double* temp, double* e, double* nu,
                         double* num, double* gamma, double* degr, double* xt, double* xc, double* np,
                         double* a_woehler, double* exp_woehler, const int* noel) noexcept {
    zk::guarded_entry([&] {
        // A rejected input yields zero constants, and those zeros are written to every output.
        const auto c = rs::resin_properties(zk::vec(props, *nprops), *temp, *noel);
        *e = c.e, *nu = c.nu, *num = c.num, *gamma = c.gamma, *degr = c.degr;
        *xt = c.xt, *xc = c.xc, *np = c.np, *a_woehler = c.a_woehler, *exp_woehler = c.exp_woehler;
    });
}

void getresinplasticproperties_(const double* props, const int* nprops, const double* temp,
                                const double* eqplaststrain, double* et, double* ec, double* g, double* nut,
                                double* nuc, double* a0, double* a1, double* alpha, double* degr, double* xt,
                                double* xc, double* np, double* a_woehler, double* exp_woehler) noexcept {
    zk::guarded_entry([&] {
        // Same pattern: the constants struct is copied field by field into the caller's scalars.
        const auto c = rs::resin_plastic_properties(zk::vec(props, *nprops), *temp, *eqplaststrain);
        *et = c.et, *ec = c.ec, *g = c.g, *nut = c.nut, *nuc = c.nuc, *a0 = c.a0, *a1 = c.a1;
        *alpha = c.alpha, *degr = c.degr, *xt = c.xt, *xc = c.xc, *np = c.np;
        *a_woehler = c.a_woehler, *exp_woehler = c.exp_woehler;
    });
}

void getresinorthotropicproperties_(const double* props, const int* nprops, const double* temp, const double* dt,
                                    zk::Fixed<const double, 6> /*stran*/, zk::Fixed<const double, 6> endstran,
                                    double* e1, double* e2, double* e3, double* nu12, double* nu13, double* nu23,
                                    double* nu21, double* nu31, double* nu32, double* g12, double* g13, double* g23,
                                    double* xt, double* xc, double* np, double* a_woehler, double* exp_woehler,
                                    double* degr, const int* noel, const double* d) noexcept {
    zk::guarded_entry([&] {
        // Only endstran is passed on; the six components are wrapped as a vector of fixed length.
        const auto c = rs::resin_orthotropic_properties(zk::vec(props, *nprops), *temp, *dt, zk::vec(endstran),
                                                        *noel, *d);
        *e1 = c.e1, *e2 = c.e2, *e3 = c.e3, *nu12 = c.nu12, *nu13 = c.nu13, *nu23 = c.nu23;
        *nu21 = c.nu21, *nu31 = c.nu31, *nu32 = c.nu32, *g12 = c.g12, *g13 = c.g13, *g23 = c.g23;
        *xt = c.xt, *xc = c.xc, *np = c.np, *a_woehler = c.a_woehler, *exp_woehler = c.exp_woehler;
        *degr = c.degr;
    });
}

}  // extern "C"
