// The truss and impactor user elements.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/impactdata.hpp"
#include "core/jobdata.hpp"
#include "core/loaddata.hpp"
#include "core/utility_arrays.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "mechanics/loads/interaction.hpp"
#include "mechanics/loads/permcollection.hpp"
#include "numerics/math.hpp"
#include "numerics/small_buffer.hpp"
#include "solver/points/toplevel_elements.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace zk::toplevel {

namespace {

// The impactor bar: practically no stiffness and mass.
constexpr TrussProps impactor_bar{1e-20, 1e-20, 0.001};
constexpr int static_general = 1, static_riks = 2, dynamic_fixed = 11, dynamic_auto = 12;
constexpr int explicit_dynamic = 17, frequency = 41;
constexpr int axial_load = 1001, explicit_axial_load = 123;
constexpr int table_rows = 50;                       // force table of the root search
constexpr int law_args = 7 + 2 * table_rows;         // ContactLaw argument list
constexpr int stiffness_args = 14;                   // ContactStiffness argument list
constexpr double brent_accuracy = 0.001;
constexpr int brent_iterations = 100;

bool static_procedure(int proc) noexcept { return proc == static_general || proc == static_riks; }
bool dynamic_procedure(int proc) noexcept { return proc == dynamic_fixed || proc == dynamic_auto; }

// Bar geometry: transformation te (rows: axial displacement of node 1 and 2),
// reference length (not positive: least_length).
struct Bar {
    SMat<2, 6> te{};
    double l0 = 0.0;
};

Bar bar_of(CMat x) noexcept {
    Bar b;
    b.te = elementhandling::truss3_transformation(x);
    b.l0 = elementhandling::truss3_length(x);
    if (!(b.l0 > 0.0)) b.l0 = least_length;
    return b;
}

// te x for the six values of x (stride between them).
Vec2 axial(const SMat<2, 6>& te, const double* x) noexcept {
    Vec2 r{};
    for (int i = 0; i < 6; ++i) {
        r[0] += te(0, i) * x[i];
        r[1] += te(1, i) * x[i];
    }
    return r;
}

// tet (f1, f2), element i.
double nodal(const SMat<2, 6>& te, int i, double f1, double f2) noexcept { return te(0, i) * f1 + te(1, i) * f2; }

// Step type of step kstep; -1 without a step table (no job started: none,
// nothing recorded) and, recorded, for a step outside the table.
int step_type(int kstep, const char* routine) noexcept {
    const auto& st = jobdata::stepid;
    if (!st.allocated()) return -1;
    if (!st.contains(kstep)) {
        errorhandling::report(-3, "Step number outside the step table in %s: %d", routine, kstep);
        return -1;
    }
    return st(kstep);
}

// ---- contact laws of the impactor --------------------------------------------

using StiffnessArgs = SVec<stiffness_args>;

// The contact-stiffness list of the element's properties, each value in the
// slot that means it: r1 = R1 (props(7)), r2 = L (props(8)), e1 and nu1 of
// the impactor (props(1), props(2)), xcurv the plate's curvature term
// (props(9)), ycurv 0 (read by no law), e2 and nu2 of the plate (props(10),
// props(3)), pwr the exponent argument (props(4)); slots 10 to 14 are 0.
StiffnessArgs stiffness_args_of(CVec props) noexcept {
    return {props[6], props[7], props[0], props[1], props[8], 0.0, props[9], props[2], props[3]};
}

struct Contact {
    double k = 0.0, eeff = 0.0;
};

Contact stiffness(const StiffnessArgs& a, int law) noexcept {
    Contact c;
    interaction::contact_stiffness(c.k, c.eeff, CVec(a.data(), stiffness_args), law);
    return c;
}

// The unloading and reloading law through the measured maximum: slots 10 and
// 11 the running maximum force and depth, 9 the exponent, 12 the permanent
// indentation.
double unloading_stiffness(StiffnessArgs a, CVec cprops, double n, double a0) noexcept {
    a[8] = n;
    a[9] = cprops[13];
    a[10] = cprops[14];
    a[11] = a0;
    return stiffness(a, 2).k;
}

struct ForceState {
    double force = 0.0, radius = 0.0, depth = 0.0;
};

// Radius and depth of a contact force (no force, no contact area).
ForceState contact_of(double f, double eeff, CVec props, int law) noexcept {
    if (f == 0.0) return {};
    const double ra[4] = {f, eeff, props[6], 2.0 * props[7]};
    const double da[3] = {f, props[6], eeff};
    return {f, interaction::contact_radius(CVec(ra, 4), law), interaction::contact_depth(CVec(da, 3), 0)};
}

void invalid_procedure() noexcept { errorhandling::report_error(-3, "Error: Invalid root finding procedure"); }

// k x^n for a positive approach x, else 0.
double power_force(double k, double x, double n) noexcept { return x > 0.0 ? k * std::pow(x, n) : 0.0; }

double impact_velocity(CVec props, const char* routine) noexcept {
    const double v0 = std::sqrt(2.0 * props[4] / props[5]);
    if (std::isfinite(v0)) return v0;
    errorhandling::report(-3, "Invalid impactor mass or energy in %s: mass = %g", routine, props[5]);
    return 0.0;
}

// ---- compliance records of the implicit impactor ---------------------------------

// Column of csvars named by v (an impactor number): 0 for none (v = 0, or no
// table), recorded when it lies outside the table.
extent_t csvars_column(double v) noexcept {
    const auto& cs = impactdata::csvars;
    if (v == 0.0 || !cs.allocated()) return 0;
    if (std::isfinite(v) && std::trunc(v) >= 1 && std::trunc(v) <= static_cast<double>(cs.extent(1)))
        return static_cast<extent_t>(v);
    errorhandling::report_error_value(-3, "Impactor column outside the compliance records in uel_impact:", v);
    return 0;
}

// The recording column: cprops(14), else svars(20).
extent_t recording_column(CVec cprops, CVec svars) noexcept {
    const auto& cs = impactdata::csvars;
    const double v = cprops[13];
    if (std::isfinite(v) && std::trunc(v) >= 1 && std::trunc(v) <= static_cast<double>(cs.extent(1)))
        return static_cast<extent_t>(v);
    if (svars.size() >= 20) {
        const double w = svars[19];
        if (std::isfinite(w) && std::trunc(w) >= 1 && std::trunc(w) <= static_cast<double>(cs.extent(1)))
            return static_cast<extent_t>(w);
    }
    errorhandling::report_error_value(-3, "No compliance column for the impactor in uel_impact: cprops(14) =", v);
    return 0;
}

// Slots of the compliance table in the state variables (nsvars even, at
// least two slots), else 0.
std::ptrdiff_t table_slots(std::ptrdiff_t nsvars) noexcept {
    return nsvars >= 24 && nsvars % 2 == 0 ? nsvars / 2 - 10 : 0;
}

// Structural-response step: the plate's answer to a unit contact force.
void record_compliance(const convention::Uel& c, Vec cprops) {
    auto& cs = impactdata::csvars;
    Vec sv = c.svars;
    cprops[0] = cprops[1] = 0.0;
    std::ptrdiff_t n = table_slots(sv.size());
    if (n > 0 && !(cprops[14] > 0.0 && std::isfinite(cprops[14]))) {
        errorhandling::report_error_value(-3, "Smallest time increment not positive in uel_impact:", cprops[14]);
        n = 0;
    }
    auto finish = [&](double compliance) {
        cprops[12] = compliance;
        cprops[14] = largest_double;
        c.pnewdt = 0.8;
    };
    if (n == 0) {
        if (!cs.allocated()) return finish(sv[15]);
        const extent_t k = recording_column(cprops, sv);
        if (k > 0) finish(cs(1, k));
        return;
    }
    if (!cs.allocated() || cs.extent(0) != 2 * n) cs.allocate(2 * n, extent(loaddata::nimp));
    const extent_t k = recording_column(cprops, sv);
    if (k == 0) return;
    const Vec col(&cs(1, k), 2 * n);
    if (std::all_of(col.begin(), col.end(), [](double x) { return x == 0.0; }))
        utility::linspace(col.sub(0, n), c.dtime, cprops[14], true);
    for (std::ptrdiff_t i = n; i < 2 * n; ++i) {
        if (col[i] != 0.0) continue;
        col[i] = sv[15];
        // 0-based: the abscissa of this slot is i - n, of the next min(i + 1 - n, n - 1)
        const double ratio = col[std::min(i + 1 - n, n - 1)] / col[i - n];
        if (ratio < 1.0) {
            c.pnewdt = ratio;
            return;
        }
        break;
    }
    finish(col[0]);
}

// Force of the root search (jprops(1) = 2) for the approach p over the
// reference r.
double searched_force(const convention::Uel& c, CVec cprops, const Contact& hertz, const StiffnessArgs& sargs, double p,
                      double r, double e, double g) {
    SVec<law_args> la{};
    double upper = (p - r - least_length) / (e + g);
    la[0] = hertz.k;
    la[1] = p;
    la[2] = e;
    la[3] = r;
    la[4] = g;
    la[5] = 1.5;
    const int clflag = c.jprops[2];
    if (clflag == 1) {
        if (!(upper > 0.0)) return 0.0;
        la[0] = 0.0;
        la[5] = 1.0;
        const Vec forces(la.data() + 7, table_rows);
        utility::linspace(forces, 0.0, upper, true);
        for (int i = 0; i < table_rows; ++i) {
            StiffnessArgs a = sargs;
            a[12] = forces[i];
            la[7 + table_rows + i] = stiffness(a, c.jprops[1]).k;
        }
    } else if (clflag == 2) {
        if (c.props.size() < 13) {
            errorhandling::report_error_value(-3, "Too few properties for jprops(3) = 2 in uel_impact: nprops =",
                                              static_cast<long>(c.props.size()));
            return 0.0;
        }
        la[0] = c.props[11];
        la[5] = c.props[12];
    } else if (cprops[15] != 0.0 && c.jprops[1] != 0) {
        const double a0 = permcollection::tan_sun_nonlinear(cprops[14], c.props[11]);
        const double n = cprops[13] == c.svars[16] ? 2.5 : 1.5;
        la[0] = unloading_stiffness(sargs, cprops, n, a0);
        la[5] = n;
        la[6] = a0;
        if (a0 != 0.0) upper -= a0 / (e + g);
    }
    if (!(upper > 0.0)) return 0.0;
    const CVec args(la.data(), law_args);
    const auto f = [&](double x, double& fx, double& dfx) {
        fx = 0.0;
        dfx = 0.0;
        interaction::contact_law(fx, dfx, x, args, clflag);
    };
    return math::brent_root(f, 0.0, upper, brent_accuracy, brent_iterations).root;
}

}  // namespace

// ---- checks of a solver call -------------------------------------------------

namespace {

// The first need of an element call that is not met: recorded (-3) naming
// the routine and the count; true when all are met.
struct Need {
    const char* text;
    int value;
    bool ok;
};

bool all_met(const char* routine, std::initializer_list<Need> needs) noexcept {
    for (const auto& n : needs) {
        if (n.ok) continue;
        errorhandling::report(-3, "Unsupported element call in %s: %s = %d", routine, n.text, n.value);
        return false;
    }
    return true;
}

}  // namespace

bool uel_usable(const char* routine, bool impact, int mcrd, int nnode, int ndofel, int mlvarx, int nrhs,
                int nprops, int njprop, int nsvars, int ndload, int mdload) noexcept {
    return all_met(routine, {{"mcrd", mcrd, mcrd >= 3},
                             {"nnode", nnode, nnode >= 2},
                             {"ndofel", ndofel, ndofel == 6},
                             {"mlvarx", mlvarx, mlvarx >= 6},
                             {"nrhs", nrhs, nrhs >= 1},
                             {"nprops", nprops, nprops >= (impact ? 12 : 3)},
                             {"njprop", njprop, !impact || njprop >= 3},
                             {"nsvars", nsvars, nsvars >= (impact ? 18 : 12)},
                             {"ndload", ndload, ndload <= mdload}});
}

bool vuel_usable(const char* routine, bool impact, int ncrd, int nnode, int ndofel, int nprops, int njprops,
                 int nsvars) noexcept {
    return all_met(routine, {{"ncrd", ncrd, ncrd >= 3},
                             {"nnode", nnode, nnode >= 2},
                             {"ndofel", ndofel, ndofel == 6},
                             {"nprops", nprops, nprops >= (impact ? 12 : 3)},
                             {"njprops", njprops, !impact || njprops >= 2},
                             {"nsvars", nsvars, nsvars >= (impact ? 18 : 2)}});
}

// ---- the truss elements --------------------------------------------------------

void uel_truss(const convention::Uel& c, const TrussProps& p) noexcept {
    const Bar b = bar_of(c.coords);
    const auto& te = b.te;
    const std::ptrdiff_t nrhs = c.rhs.cols;
    const auto ue = axial(te, c.u.data);
    Vec2 due[2] = {};
    for (std::ptrdiff_t j = 0; j < std::min<std::ptrdiff_t>(nrhs, 2); ++j) due[j] = axial(te, &c.du(0, j));
    const double ak = p.e * p.area / b.l0;
    const double am = 0.5 * p.area * p.rho * b.l0;
    for (std::ptrdiff_t j = 0; j < nrhs; ++j)
        for (int i = 0; i < 6; ++i) c.rhs(i, j) = 0.0;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) c.amatrx(i, j) = 0.0;

    const double elong = ue[1] - ue[0];
    const double force = ak * elong;
    const double alpha = c.params[0], beta = c.params[1];
    const int proc = c.lflags[0], op = c.lflags[2];
    Vec sv = c.svars, en = c.energy;

    auto add_stiffness = [&](double factor) {  // factor tet K te, K = ak [[1, -1], [-1, 1]]
        for (int j = 0; j < 6; ++j)
            for (int i = 0; i < 6; ++i)
                c.amatrx(i, j) += factor * ak * (te(0, i) - te(1, i)) * (te(0, j) - te(1, j));
    };
    auto lumped_mass = [&](double m) {
        for (int i = 0; i < 6; ++i) c.amatrx(i, i) += m;
    };
    auto internal = [&](int i) { return nodal(te, i, -force, force); };
    auto kinetic = [&] {
        double t = 0.0;
        for (int i = 0; i < 6; ++i) t += 0.5 * am * c.v[i] * c.v[i];
        return t;
    };
    // the axial increment of column j as a nodal right-hand side
    auto perturbation_rhs = [&](std::ptrdiff_t j) {
        const double df = ak * (due[j][1] - due[j][0]);
        for (int i = 0; i < 6; ++i) c.rhs(i, j) = nodal(te, i, df, -df);
        return df;
    };
    auto perturbation_energy = [&](double df) {
        const double d = due[0][1] - due[0][0];
        en[1] = 0.5 * force * d + 0.5 * elong * df + 0.5 * d * df;
    };
    auto rhs_into_state = [&] {
        std::fill(sv.begin(), sv.end(), 0.0);
        for (int i = 0; i < 6; ++i) sv[i] = c.rhs(i, 0);
    };

    switch (op) {
    case 1:
        if (static_procedure(proc)) {
            add_stiffness(1.0);
            if (c.lflags[3] == 0) {
                double local[2][2] = {{force, -force}, {0.0, 0.0}};
                for (int i = 0; i < c.ndload; ++i) {
                    if (c.jdltyp[i] != axial_load) continue;
                    local[0][1] += c.adlmag[i];
                    en[7] += (c.adlmag[i] - 0.5 * c.ddlmag[i]) * due[0][1];
                    if (nrhs == 2) local[1][1] += c.ddlmag[i];
                }
                for (std::ptrdiff_t j = 0; j < std::min<std::ptrdiff_t>(nrhs, 2); ++j)
                    for (int i = 0; i < 6; ++i) c.rhs(i, j) = nodal(te, i, local[j][0], local[j][1]);
                en[1] = 0.5 * force * elong;
            } else {
                perturbation_energy(perturbation_rhs(0));
            }
        } else if (dynamic_procedure(proc)) {
            add_stiffness(1.0 + alpha);
            const double h = beta * c.dtime * c.dtime;
            if (h != 0.0 && std::isfinite(am / h))
                lumped_mass(am / h);
            else
                errorhandling::report_error_value(-3, "Zero or invalid beta dtime^2 in uel_truss:", h);
            for (int i = 0; i < 6; ++i) {
                const double f = internal(i);
                c.rhs(i, 0) = -am * c.a[i] - ((1.0 + alpha) * f - alpha * sv[i]);
                sv[i + 6] = sv[i];
                sv[i] = f;
            }
            en[0] = kinetic();
            en[1] = 0.5 * force * elong;
        }
        break;
    case 2:
        add_stiffness(1.0);
        break;
    case 4:
        lumped_mass(am);
        break;
    case 5:
        for (int i = 0; i < 6; ++i)
            c.rhs(i, 0) = -am * c.a[i] - (1.0 + alpha) * internal(i) + 0.5 * alpha * (sv[i] + sv[i + 6]);
        break;
    case 6:
        lumped_mass(am);
        for (int i = 0; i < 6; ++i) {
            c.rhs(i, 0) = -internal(i);
            sv[i] = internal(i);
        }
        en[0] = kinetic();
        en[1] = 0.5 * force * elong;
        break;
    case 100:
        if (static_procedure(proc)) {
            perturbation_energy(perturbation_rhs(0));
            rhs_into_state();
        } else if (proc == frequency) {
            for (std::ptrdiff_t j = 0; j < std::min<std::ptrdiff_t>(nrhs, 2); ++j) perturbation_rhs(j);
            rhs_into_state();
        }
        break;
    default:
        break;
    }
}

namespace {

// Axis of bar k of an explicit block: direction cosines of node 2 - node 1
// and the reference length (coincident nodes: zero cosines, recorded as the
// transformation routine records them, and least_length).
struct Axis {
    double c[3] = {};
    double l0 = least_length;
};

// Squared distance between the two nodes of bar k (node 2 - node 1 in d).
double block_span(const convention::Vuel& c, std::ptrdiff_t k, Vec3& d) noexcept {
    const std::ptrdiff_t node2 = c.nblock, coord = c.nblock * c.nnode;
    double dd = 0.0;
    for (int i = 0; i < 3; ++i) {
        d[i] = c.coords[k + node2 + coord * i] - c.coords[k + coord * i];
        dd += d[i] * d[i];
    }
    return dd;
}

void note_coincident_nodes() noexcept {
    errorhandling::report_error(-2, "GetTruss3TransformationMatrix: the two nodes coincide");
}

Axis block_axis(const convention::Vuel& c, std::ptrdiff_t k) noexcept {
    Axis ax;
    Vec3 d;
    const double l0 = std::sqrt(block_span(c, k, d));
    if (!(l0 > 0.0)) {
        note_coincident_nodes();
        return ax;
    }
    ax.l0 = l0;
    for (int i = 0; i < 3; ++i) ax.c[i] = d[i] / l0;
    return ax;
}

// Reference length of bar k alone (coincident nodes recorded as above).
double block_length(const convention::Vuel& c, std::ptrdiff_t k) noexcept {
    Vec3 d;
    const double l0 = std::sqrt(block_span(c, k, d));
    if (l0 > 0.0) return l0;
    note_coincident_nodes();
    return least_length;
}

// Elongation of bar k: the axial displacement of node 2 less that of node 1.
double block_elongation(const convention::Vuel& c, const Axis& ax, std::ptrdiff_t k) noexcept {
    double e = 0.0;
    for (int i = 0; i < 3; ++i) e += ax.c[i] * (c.u(k, 3 + i) - c.u(k, i));
    return e;
}

}  // namespace

void vuel_truss(const convention::Vuel& c, const TrussProps& p) noexcept {
    if (c.lflags[0] != explicit_dynamic) return;
    const std::ptrdiff_t nb = c.nblock;
    constexpr double factorstable = 0.99;
    switch (c.lflags[2]) {
    case 1: {  // lumped mass: 0.5 rho A L0 on the diagonal, 0 elsewhere
        double* const diag = c.amass.data;  // amass(:, 1, 1)
        const double half = 0.5 * p.rho * p.area;
        for (std::ptrdiff_t k = 0; k < nb; ++k) diag[k] = half * block_length(c, k);
        // the other 35 columns of nblock values, each written once: a copy
        // of the first on the diagonal, else zero
        for (int j = 1; j < 36; ++j) {
            double* const col = c.amass.data + nb * j;
            if (j % 7 == 0)
                std::copy_n(diag, nb, col);
            else
                std::fill_n(col, nb, 0.0);
        }
        break;
    }
    case 2: {
        // m / kc = rho A L0 / (E (A L0 / L) / L) = (rho A / (E A)) L^2, and
        // no damping (xi 0): dt = 0.99 (sqrt(xi^2 + 1) - xi) sqrt(m / kc)
        const double dt_per_length = factorstable * std::sqrt((p.rho * p.area) / (p.e * p.area));
        for (std::ptrdiff_t k = 0; k < nb; ++k) {
            const Axis ax = block_axis(c, k);
            double len = ax.l0 + block_elongation(c, ax, k);
            if (!(len > 0.0)) len = least_length;
            const double area = p.area * ax.l0 / len;
            c.dtimestable[k] = dt_per_length * len;
            const double f = std::log(len / ax.l0) * p.e * area;
            for (int i = 0; i < 3; ++i) {
                c.rhs(k, i) = -f * ax.c[i];
                c.rhs(k, 3 + i) = f * ax.c[i];
            }
            c.energy(k, 2) += 0.5 * (c.svars(k, 1) + f) * (len - c.svars(k, 0));
            c.svars(k, 0) = len;
            c.svars(k, 1) = f;
        }
        break;
    }
    case 3:
        if (c.jdltyp != explicit_axial_load) break;
        for (std::ptrdiff_t k = 0; k < nb; ++k) {
            const Axis ax = block_axis(c, k);
            for (int i = 0; i < 3; ++i) {
                c.rhs(k, i) = 0.0;
                c.rhs(k, 3 + i) = c.adlmag[k] * ax.c[i];
            }
        }
        break;
    default:
        break;
    }
}

// ---- the impactor elements -------------------------------------------------------

namespace {

// A structural-response step of the implicit impactor: the trial contact of a
// dynamic procedure and the compliance records.
void impact_structural_step(const convention::Uel& c, Vec cprops, const StiffnessArgs& sargs, bool dynamic) {
    const CVec props = c.props;
    Vec sv = c.svars;
    const std::ptrdiff_t nsvars = sv.size();
    if (dynamic) {
        const double trial = cprops[12] == 0.0 ? 1.0 : 0.0;
        const Contact ct = stiffness(sargs, c.jprops[1]);
        const ForceState st = contact_of(trial, ct.eeff, props, c.jprops[1]);
        cprops[0] = trial;
        cprops[1] = st.radius;
    } else {
        cprops[0] = cprops[1] = 0.0;
    }
    if (cprops[12] == 0.0 && sv[15] != 0.0) record_compliance(c, cprops);
    if (sv[13] == 0.0) {
        sv[13] = cprops[12];
        if (nsvars >= 20) sv[19] = cprops[13];
        if (impactdata::csvars.allocated() && nsvars > 20) {
            const extent_t k = csvars_column(cprops[13]);
            if (k > 0) {
                const auto& cs = impactdata::csvars;
                const std::ptrdiff_t rows = std::min<std::ptrdiff_t>(nsvars - 20, cs.extent(0));
                std::copy_n(&cs(1, k), rows, sv.begin() + 20);
            }
        }
    }
}

// The plate compliance at the increment: svars(14), or interpolated in the
// recorded table (kept in svars(19)).
double plate_compliance(const convention::Uel& c) {
    Vec sv = c.svars;
    double g = sv[13];
    if (const std::ptrdiff_t n = table_slots(sv.size()); c.kinc != 0 && n > 0) {
        SmallBuffer<double, 32> x(n), y(n);
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            x[i] = sv[20 + n - 1 - i];
            y[i] = sv[20 + 2 * n - 1 - i];
        }
        math::cubic_hermitian_interpolation(CVec(x.data(), n), CVec(y.data(), n), CVec(&c.dtime, 1), Vec(&g, 1));
        sv[18] = g;
    }
    return g;
}

// What the contact force of an impact increment depends on besides the call:
// the integration parameters, the contact reference and the impactor and
// plate compliances.
struct ImpactTerms {
    double alpha, beta, r, e, g;
};

// The contact state of a dynamic impact increment: none before the contact
// or for an unusable mass, else the force of the contact law jprops(1).
ForceState impact_force(const convention::Uel& c, CVec cprops, const StiffnessArgs& sargs, const ImpactTerms& t) {
    const CVec props = c.props;
    const double m = cprops[6];
    const double alpha = t.alpha, beta = t.beta, r = t.r, e = t.e, g = t.g;
    if (!(std::isfinite(m) && m != 0.0)) {
        errorhandling::report_error_value(-3, "Zero or invalid impactor mass in uel_impact:", m);
        return {};
    }
    const double dt = c.dtime;
    const double p = cprops[3] + cprops[4] * dt + dt * dt * ((0.5 - beta) * cprops[5] + beta * c.svars[12]) +
                     alpha * beta * dt * dt * cprops[10] / m;
    if (p < r && c.kinc != 0) return {};
    if (!(p > r && c.kinc != 0)) return {cprops[0], cprops[1], cprops[2]};
    const Contact hertz = stiffness(sargs, c.jprops[1]);
    const double eg = e + g;
    const bool compliant = eg != 0.0 && std::isfinite(eg);
    double f = 0.0;
    switch (c.jprops[0]) {
    case 0:
        f = cprops[0];
        break;
    case 1:
    case 2:
        if (!compliant) {
            errorhandling::report_error_value(-3, "Zero or invalid compliance e + g in uel_impact:", eg);
        } else if (c.jprops[0] == 2) {
            f = searched_force(c, cprops, hertz, sargs, p, r, e, g);
        } else if (hertz.k > 0.0 && std::isfinite(hertz.k)) {
            // closed form of F = k x^3, x^2 = (p - r) - (e + g) F
            const double x = math::cubic_roots(hertz.k, 1.0 / eg, 0.0, -(p - r) / eg).x3;
            f = hertz.k * x * x * x;
        } else {
            errorhandling::report_error_value(-3, "Invalid contact stiffness in uel_impact:", hertz.k);
        }
        break;
    default:
        invalid_procedure();
        break;
    }
    return contact_of(f, hertz.eeff, props, c.jprops[1]);
}

}  // namespace

void uel_impact(const convention::Uel& c, Vec cprops) {
    uel_truss(c, impactor_bar);
    const Bar b = bar_of(c.coords);
    const auto ue = axial(b.te, c.u.data);
    const auto due = axial(b.te, &c.du(0, 0));
    const double e0 = ue[1] - ue[0], d = due[1] - due[0];
    const CVec props = c.props;
    Vec sv = c.svars;
    const std::ptrdiff_t nsvars = sv.size();
    const int proc = c.lflags[0], op = c.lflags[2];
    const bool dynamic = op == 1 && dynamic_procedure(proc);
    if (op == 1 && (static_procedure(proc) || dynamic_procedure(proc)))
        sv[15] = e0;
    else if (op == 100 && static_procedure(proc))
        sv[15] = d;

    const int s = step_type(c.kstep, "uel_impact");
    if (s < 0) return;
    if (s == jobdata::step_initialization && c.kinc != 0) {
        std::fill_n(sv.begin() + 13, 5, 0.0);
        cprops[6] = props[5];
        cprops[16] = props[6];
        cprops[17] = props[7];
        sv[12] = cprops[5];
        cprops[3] = std::min(props[10], 0.0);
        cprops[4] = impact_velocity(props, "uel_impact");
    }
    const double delay = std::max(props[10], 0.0);
    const bool waiting = c.time[0] < delay;
    for (int i = 0; i < 3; ++i) cprops[7 + i] = waiting ? 0.0 : c.params[i];
    const double alpha = waiting ? 0.0 : c.params[0], beta = c.params[1];
    const double m = cprops[6];
    double e = (1.0 + alpha) * beta * c.dtime * c.dtime / m;
    const StiffnessArgs sargs = stiffness_args_of(props);

    if (s == jobdata::step_structresponse) return impact_structural_step(c, cprops, sargs, dynamic);
    if (s != jobdata::step_impact) return;

    const double g = plate_compliance(c);
    // contact reference
    double r = sv[14];
    if (c.kinc > 1 && d != 0.0) {
        if (cprops[12] == 0.0) cprops[12] = sv[15];
        r = cprops[12];
    }
    // impactor compliance handed back by the job protocol
    if (cprops[10] >= 0.0 && nsvars >= 20) {
        auto& cs = impactdata::csvars;
        if (!cs.allocated() || cs.extent(0) > 1) cs.allocate(1, extent(loaddata::nimp));
        if (const extent_t k = csvars_column(sv[19]); k > 0) {
            double& slot = cs(1, k);
            if (cprops[0] < 0.0 && -cprops[0] != cprops[10]) {
                e = -cprops[0];
                slot = e;
                cprops[0] = 0.0;
            } else if (slot > 0.0) {
                e = slot;
            }
        }
    }
    if (waiting || !dynamic) return;  // before the contact, and static procedures keep the stored values

    const ForceState fs = impact_force(c, cprops, sargs, {alpha, beta, r, e, g});
    if (c.kinc == 1 || d != 0.0 || (c.kinc > 0 && cprops[0] == 0.0 && cprops[10] == 0.0)) {
        cprops[0] = fs.force;
        cprops[1] = fs.radius;
        cprops[2] = fs.depth;
        sv[14] = sv[15];
        sv[16] = std::max(fs.force, sv[16]);
    } else {  // a repeated increment: the negative force marks it for the job protocol
        cprops[0] = -cprops[10];
        cprops[1] = cprops[11];
    }
}

void vuel_impact(const convention::Vuel& c, Vec cprops) noexcept {
    vuel_truss(c, impactor_bar);
    if (c.lflags[0] != explicit_dynamic || c.lflags[2] != 2) return;
    const std::ptrdiff_t nb = c.nblock;
    for (std::ptrdiff_t k = 0; k < nb; ++k) c.svars(k, 15) = block_elongation(c, block_axis(c, k), k);
    if (!jobdata::stepid.allocated()) return;
    const CVec props = c.props;
    const double delay = std::max(props[10], 0.0);
    const bool waiting = c.time[0] < delay;
    const double scheme = waiting ? 0.0 : (c.jprops.size() == 4 && c.jprops[3] != 1) ? -2.0 : -1.0;
    for (int i = 7; i < 10; ++i) cprops[i] = scheme;
    if (scheme == -2.0) cprops[19] = props.size() > 12 ? props[12] : 0.5;

    const int s = step_type(c.kstep, "vuel_impact");
    const StiffnessArgs sargs = stiffness_args_of(props);
    const int proc = c.jprops[0], law = c.jprops[1];
    for (std::ptrdiff_t k = 0; k < nb; ++k) {
        if (s == jobdata::step_initialization && c.kinc != 0) {
            cprops[6] = props[5];
            c.svars(k, 12) = cprops[5];
            for (int i = 13; i < 18; ++i) c.svars(k, i) = 0.0;
            cprops[16] = props[6];
            cprops[17] = props[7];
            const double v0 = impact_velocity(props, "vuel_impact");
            cprops[3] = std::min(props[10], 0.0);
            cprops[4] = v0;
            cprops[18] = v0 - 0.5 * c.dtimecur * cprops[5];
        } else if (s == jobdata::step_impact && !waiting) {
            const double w = cprops[3], t = c.svars(k, 14);
            ForceState fs{cprops[0], cprops[1], cprops[2]};
            if (w <= t) {
                if (proc == 0 && c.kinc != 0)
                    fs = contact_of(cprops[0], stiffness(sargs, law).eeff, props, law);
                else if (proc != 0 && w < t && c.kinc != 0)
                    fs = {};
            } else if (c.kinc != 0) {
                const Contact hertz = stiffness(sargs, law);
                double f = 0.0;
                if (proc == 0) {
                    f = cprops[0];
                } else if (proc == 1 || (proc == 2 && cprops[15] == 0.0)) {
                    f = power_force(hertz.k, w - t, 1.5);
                } else if (proc == 2) {
                    const double a0 = permcollection::tan_sun_nonlinear(cprops[14], props[11]);
                    const double n = cprops[13] == c.svars(k, 16) ? 2.5 : 1.5;
                    f = power_force(unloading_stiffness(sargs, cprops, n, a0), w - t - a0, n);
                } else {
                    invalid_procedure();
                }
                fs = contact_of(f, hertz.eeff, props, law);
            }
            c.svars(k, 14) = c.svars(k, 15);
            cprops[0] = fs.force;
            cprops[1] = fs.radius;
            cprops[2] = fs.depth;
            c.svars(k, 16) = std::max(fs.force, c.svars(k, 16));
        }
    }
}

namespace {

// An element call that can be served: its counts usable (else recorded,
// -3); an implicit call has rhs and amatrx zeroed first, an explicit one
// that cannot be served its rhs, masses and stable increments.
bool served(const convention::Uel& c, const char* routine, bool impact) noexcept {
    std::fill_n(c.rhs.data, c.rhs.size(), 0.0);
    std::fill_n(c.amatrx.data, c.amatrx.size(), 0.0);
    return uel_usable(routine, impact, c.mcrd, c.nnode, c.ndofel, c.mlvarx, c.nrhs, c.nprops, c.njprop, c.nsvars,
                      c.ndload, c.mdload);
}

bool served(const convention::Vuel& c, const char* routine, bool impact) noexcept {
    if (vuel_usable(routine, impact, c.ncrd, c.nnode, c.ndofel, c.nprops, c.njprops, c.nsvars)) return true;
    std::fill_n(c.rhs.data, c.rhs.size(), 0.0);
    std::fill_n(c.amass.data, c.amass.size(), 0.0);
    std::fill_n(c.dtimestable.data, c.nblock, 0.0);
    return false;
}

void truss_element(const convention::Uel& c) noexcept {
    if (served(c, "uel_truss", false)) uel_truss(c, {c.props[0], c.props[1], c.props[2]});
}

void impact_element(const convention::Uel& c, Fixed<double, impactdata::record_rows> cprops) {
    if (served(c, "uel_impact", true)) uel_impact(c, Vec(cprops, impactdata::record_rows));
}

void truss_block(const convention::Vuel& c) noexcept {
    if (served(c, "vuel_truss", false)) vuel_truss(c, {c.props[0], c.props[1], c.props[2]});
}

void impact_block(const convention::Vuel& c, Fixed<double, impactdata::record_rows> cprops) noexcept {
    if (served(c, "vuel_impact", true)) vuel_impact(c, Vec(cprops, impactdata::record_rows));
}

}  // namespace

}  // namespace zk::toplevel

extern "C" {

void uel_truss_(ZK_UEL_ARGS(zk::convention::Entry)) noexcept {
    zk::convention::uel<zk::toplevel::truss_element>(ZK_UEL_NAMES);
}

void uel_impact_(ZK_UEL_ARGS(zk::convention::Entry), zk::Fixed<double, zk::impactdata::record_rows> cprops) noexcept {
    zk::convention::uel<zk::toplevel::impact_element>(ZK_UEL_NAMES, cprops);
}

void vuel_truss_(ZK_VUEL_ARGS(zk::convention::Entry)) noexcept {
    zk::convention::vuel<zk::toplevel::truss_block>(ZK_VUEL_NAMES);
}

void vuel_impact_(ZK_VUEL_ARGS(zk::convention::Entry), zk::Fixed<double, zk::impactdata::record_rows> cprops) noexcept {
    zk::convention::vuel<zk::toplevel::impact_block>(ZK_VUEL_NAMES, cprops);
}

}  // extern "C"
