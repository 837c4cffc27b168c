// The sensor materials.
#include <algorithm>
#include <cstdio>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/impactdata.hpp"
#include "core/jobdata.hpp"
#include "mechanics/loads/interaction.hpp"
#include "solver/points/toplevel_sensor.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace zk::toplevel {

// Every entry is written, so c needs no clearing. With the header's constants and ndi 3, ntens 4
// (plane strain), the 3 x 3 direct block has 1.711e-19 on the diagonal and 1.644e-19 off it, and
// c(3,3) is 3.356e-21. These are lambda + 2G, lambda and G for E 1e-20 and nu 0.49.
void sensor_stiffness(Mat c, int ndi) noexcept {
    for (std::ptrdiff_t j = 0; j < c.cols; ++j)
        for (std::ptrdiff_t i = 0; i < c.rows; ++i) {
            double v = 0.0;
            if (i < ndi && j < ndi)
                v = i == j ? sensor_direct : sensor_lambda;
            else if (i == j)
                v = sensor_shear;
            c(i, j) = v;
        }
}

void sensor_state(Vec statev, CVec cprops, int stepid) noexcept {
    std::fill(statev.begin(), statev.end(), 0.0);
    // statev needs at least three slots; sensor_usable checks nstatv >= 3 before either caller
    // gets here.
    for (int i = 0; i < 3; ++i) statev[i] = cprops[3 + i];
    // The force, radius and depth rows are copied only when statev has six or more slots; a
    // shorter statev in an impact step keeps just the first three.
    if (stepid == jobdata::step_impact && statev.size() > 5)
        for (int i = 0; i < 3; ++i) statev[3 + i] = cprops[i];
}

void sensor_load_record(Vec dprops, CVec props) noexcept {
    // Any other property count leaves dprops as it is. Repeating a call with the same props
    // changes nothing after the first, since -1 no longer matches 1.
    if (props.size() != 2) return;
    if (dprops[0] == 1.0) dprops[0] = -1.0;
    dprops[7] = props[0];
    dprops[8] = props[1];
    dprops[9] = dprops[10] = 0.0;
}

}  // namespace zk::toplevel

using namespace zk;

namespace {

// Component counts and state size of a sensor point; false (recorded, -3)
// when the point cannot be served.
bool sensor_usable(const char* routine, int ndi, int nshr, int ntens, int nstatv) noexcept {
    const char* what = nullptr;
    long long value = 0;
    // The sum is formed in long long so large ndi and nshr cannot overflow int before the
    // comparison.
    const long long split = static_cast<long long>(ndi) + nshr;
    if (ndi < 0 || nshr < 0 || split > ntens) {
        what = "component counts ndi + nshr =";
        value = split;
    } else if (nstatv < 3) {
        what = "too few state variables, nstatv =";
        value = nstatv;
    }
    // Only the first failing test is reported; the component test comes before the state-size
    // test.
    if (what == nullptr) return true;
    errorhandling::report(-3, "Unsupported sensor point in %s: %s %lld", routine, what, value);
    return false;
}

// umat_sensor's point: the impactor's record cprops mirrored into the state
// variables, the properties into its load record dprops.
void sensor_point(const convention::Umat& u, int stepid, CVec cprops, Vec dprops) {
    const int n = u.ntens;
    const std::ptrdiff_t nn = u.stress.size();
    u.spd = 0.0;
    u.scd = 0.0;
    u.sse = 0.0;
    // Outputs are cleared before the check, so a refused point returns zero stress, tangent and
    // energies.
    std::fill_n(u.ddsdde.data, nn * nn, 0.0);
    std::fill_n(u.stress.data, nn, 0.0);
    if (!sensor_usable("umat_sensor", u.ndi, u.nshr, n, u.nstatv)) return;
    const Mat c = u.ddsdde;
    toplevel::sensor_stiffness(c, u.ndi);
    // secant update: stress = C (stran + dstran), sse = stress . strain / 2
    double energy = 0.0;
    // Stress is the full secant product C (stran + dstran), not an update of the old stress. A
    // unit direct strain in component 1 alone gives 1.711e-19, 1.644e-19 and 1.644e-19 in the
    // direct block.
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += c(i, j) * (u.stran[j] + u.dstran[j]);
        u.stress[i] = s;
        energy += s * (u.stran[i] + u.dstran[i]);
    }
    u.sse = 0.5 * energy;
    toplevel::sensor_load_record(dprops, u.props);
    toplevel::sensor_state(u.statev, cprops, stepid);
}

// vumat_sensor's block: the vanishing stiffness on each point, the state
// variables 1 to 6 of the impactor's record, the load record as above.
void sensor_block(const convention::Vumat& b, int stepid, CVec cprops, Vec dprops) {
    const std::ptrdiff_t nb = b.nblock;
    const int ntens = b.ntens;
    b.clear_outputs();
    if (!sensor_usable("vumat_sensor", b.ndir, b.nshr, ntens, b.nstatev)) return;
    // cbuf is a fixed 6 x 6 buffer, so more than six components cannot be held.
    if (ntens > 6) {
        errorhandling::report_error_value(-3, "Unsupported sensor point in vumat_sensor: ntens =", ntens);
        return;
    }
    Mat6 cbuf{};
    const Mat c(cbuf.data(), ntens, ntens);
    toplevel::sensor_stiffness(c, b.ndir);
    const Mat strain = b.straininc;
    const CMat sold = b.stressold;
    const Mat snew = b.stressnew;
    const Mat state = b.statenew;
    const bool shell = b.ndir == 3 && b.nshr == 1;
    SVec<6> row{};
    for (std::ptrdiff_t k = 0; k < nb; ++k) {
        Vec6 ds{};
        for (int i = 0; i < ntens; ++i)
            for (int j = 0; j < ntens; ++j) ds[i] += c(i, j) * strain(k, j);
        // the thickness strain of a plane-stress point: -(nu/E) (ds11 + ds22)
        if (shell) strain(k, 2) = -4.9e19 * (ds[0] + ds[1]);
        double work = 0.0;
        for (int i = 0; i < ntens; ++i) {
            snew(k, i) = sold(k, i) + ds[i];
            work += (snew(k, i) + sold(k, i)) * strain(k, i);
        }
        // Internal energy per unit mass grows by the trapezoid 0.5 (new + old stress) . strain
        // increment, divided by the point's density.
        b.enerinternnew[k] = b.enerinternold[k] + 0.5 * work / b.density[k];
        // This runs for each point of the block with the same props. After the first call the code
        // is already -1 and the rows already hold the properties.
        toplevel::sensor_load_record(dprops, b.props);
        // state variables 1 to 6 and zeros
        const std::ptrdiff_t ns = state.cols;
        for (std::ptrdiff_t i = 0; i < ns; ++i) state(k, i) = 0.0;
        const std::ptrdiff_t used = std::min<std::ptrdiff_t>(ns, 6);
        // The state is built in a six-slot buffer and copied back. sensor_state therefore sees at
        // most six slots, and it writes the impact rows only when statev holds six or more.
        toplevel::sensor_state(Vec(row.data(), used), cprops, stepid);
        for (std::ptrdiff_t i = 0; i < used; ++i) state(k, i) = row[i];
    }
}

}  // namespace

extern "C" {

void umat_sensor_(ZK_UMAT_POINT_ARGS(zk::convention::Entry), const int* kinc, const int* stepid,
                  zk::Fixed<const double, zk::impactdata::record_rows> cprops,
                  zk::Fixed<double, zk::interaction::impact_rows> dprops, std::size_t n) noexcept {
    guarded_entry([&] {
        sensor_point(convention::umat_view(ZK_UMAT_POINT_NAMES, convention::no_step, *kinc, n), *stepid,
                     CVec(cprops, impactdata::record_rows), Vec(dprops, interaction::impact_rows));
    });
}

void vumat_sensor_(ZK_VUMAT_ARGS(zk::convention::Entry), const int* stepid,
                   zk::Fixed<const double, zk::impactdata::record_rows> cprops,
                   zk::Fixed<double, zk::interaction::impact_rows> dprops, std::size_t n) noexcept {
    guarded_entry([&] {
        sensor_block(convention::vumat_view(ZK_VUMAT_NAMES, n), *stepid, CVec(cprops, impactdata::record_rows),
                     Vec(dprops, interaction::impact_rows));
    });
}

}  // extern "C"
