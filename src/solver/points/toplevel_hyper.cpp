// The hyperelastic, porosity and endochronic material routines: umat_hyper,
// umat_porosity and umat_krause (UMAT list).
#include <algorithm>
#include <complex>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/utility_arrays.hpp"
#include "mechanics/laws/elasticity.hpp"
#include "mechanics/laws/resin.hpp"
#include "numerics/small_buffer.hpp"
#include "solver/points/toplevel_hyper.hpp"
#include "solver/points/toplevel_lamina.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace {

using namespace zk;

constexpr double degr = 0.0010000000474974513;  // stiffness factor of a porous point (0.001, single precision)
constexpr double delta = 1e-8;                  // strain perturbation of umat_krause's tangent

// The stiffness of umat_hyper into c (ntens x ntens): from the elastic table
// (one property), the constants (2 to 9) or the packed upper triangle, column
// by column (otherwise).  False when the services refused (recorded).
bool hyper_stiffness(Mat c, CVec props, CVec statev, int ntens) noexcept {
    const auto np = props.size();
    if (np >= 1 && np <= 9) {
        Props9 p{};
        const bool constants = np == 1 ? toplevel::constants_from_table(p, statev, "umat_hyper")
                                       : lamina::get_nye_properties(p, props);
        return constants && lamina::nye_stiffness(c, p, ntens);
    }
    utility::unpacked_triangle(c, props, 'F', true);
    utility::symmetrize(c, c);
    return true;
}

// umat_hyper's point.
void hyper_point(const convention::Umat& u) {
    const int n = u.ntens, np = u.nprops, ndi = u.ndi;
    u.spd = 0.0;
    u.scd = 0.0;
    const std::ptrdiff_t nn = u.stress.size();
    std::fill(u.ddsdde.data, u.ddsdde.data + nn * nn, 0.0);
    SmallBuffer<double, 6> s0(nn);
    std::copy_n(u.stress.data, nn, s0.data());
    const Vec s = u.stress;
    std::fill(s.begin(), s.end(), 0.0);
    u.sse = 0.0;
    if (!toplevel::component_split(ndi, u.nshr, n, "umat_hyper")) return;
    if (u.nstatv < std::max<long long>(ndi, 3LL + u.nshr)) {
        errorhandling::report_error_value(-3, "Too few state variables for the stress in umat_hyper: nstatv =",
                                          u.nstatv);
        return;
    }
    if (np < 1 || (np > 9 && np < static_cast<long long>(n) * (n + 1) / 2)) {
        errorhandling::report_error_value(-3, "Unsupported number of properties in umat_hyper: nprops =", np);
        return;
    }
    ScratchMat<36> c(n, n);
    if (!hyper_stiffness(c, u.props, u.statev, n)) return;
    const CVec e0 = u.stran, de = u.dstran;
    lamina::stress_vector(s, c, e0, de, ndi, true, false);
    u.sse = lamina::specific_strain_energy(0.0, s, CVec(s0.data(), nn), e0, de, ndi, true, false);

    // the complex-valued anisotropic law with C, column by column, as its
    // properties; C itself when it reproduces the increment exactly
    const double* cfull = c.data();
    auto law = [&](std::complex<double>* sc, const std::complex<double>* x) {
        elasticity::anisotropic_stress(sc, x, cfull, n, n * n, elasticity::Packing::upper_columns,
                                       "cGetStressFromAnisotropicHyperelasticity");
    };
    elasticity::TangentInput in{s, CVec(s0.data(), nn), de, ndi, false, c, std::nullopt};
    elasticity::numerical_tangent<std::complex<double>>(u.ddsdde, law, in);

    for (int i = 0; i < ndi; ++i) u.statev[i] = u.stress[i];
    for (int i = 0; i < u.nshr; ++i) u.statev[3 + i] = u.stress[ndi + i];
}

// umat_porosity's point (its list has no jstep).
void porosity_point(const convention::Umat& u) {
    const int n = u.ntens;
    u.sse = 0.0;
    u.spd = 0.0;
    u.scd = 0.0;
    const std::ptrdiff_t nn = u.stress.size();
    std::fill_n(u.ddsdde.data, nn * nn, 0.0);
    if (u.nstatv < 1) {
        errorhandling::report_error_value(-3, "Too few state variables in umat_porosity: nstatv =", u.nstatv);
        return;
    }
    const Mat c = u.ddsdde;
    if (!lamina::generalized_on_axis(c, u.props, n, 1)) return;  // recorded; stress as it came
    if (u.statev[0] == 1.0)
        for (double& v : c.flat())
            if (v != 0.0) v *= degr;
    lamina::stress_vector(u.stress, c, u.dstran, u.dstran, n, false, false);
}

// umat_krause's point.
void krause_point(const convention::Umat& u) {
    const int n = u.ntens;
    const std::ptrdiff_t nn = u.stress.size();
    std::fill(u.ddsdde.data, u.ddsdde.data + nn * nn, 0.0);
    const char* fault = n != 6 ? "Unsupported ntens in umat_krause: ntens ="
                        : u.nstatv < 42 ? "Too few state variables in umat_krause: nstatv ="
                        : u.nprops < 11 ? "Too few properties in umat_krause: nprops ="
                                        : nullptr;
    if (fault) {
        errorhandling::report_error_value(-3, fault, n != 6 ? n : u.nstatv < 42 ? u.nstatv : u.nprops);
        std::fill_n(u.stress.data, nn, 0.0);
        return;
    }
    const CVec e0 = u.stran, pv = u.props;
    const Vec sv = u.statev;
    resin::endochrone_visco_plasticity(e0, u.dstran, pv, u.stress, sv, u.dtime, true, true);
    // central differences at the state just written, without a time
    // increment and without storing the state
    const Mat dd = u.ddsdde;
    for (int i = 0; i < 6; ++i) {
        Vec6 forward = load<Vec6>(u.dstran.data), backward = forward, sf{}, sb{};
        forward[i] += delta;
        backward[i] -= delta;
        resin::endochrone_visco_plasticity(e0, forward, pv, sf, sv, 0.0, false, true);
        resin::endochrone_visco_plasticity(e0, backward, pv, sb, sv, 0.0, false, true);
        for (int r = 0; r < 6; ++r) dd(r, i) = (sf[r] - sb[r]) / (2.0 * delta);
    }
}

}  // namespace

extern "C" {

void umat_hyper_(ZK_UMAT_ARGS(zk::convention::Entry), std::size_t n) noexcept {
    convention::umat<hyper_point>(ZK_UMAT_NAMES, n);
}

void umat_porosity_(ZK_UMAT_POINT_ARGS(zk::convention::Entry), const int* kinc, std::size_t n) noexcept {
    guarded_entry([&] { porosity_point(convention::umat_view(ZK_UMAT_POINT_NAMES, convention::no_step, *kinc, n)); });
}

void umat_krause_(ZK_UMAT_ARGS(zk::convention::Entry), std::size_t n) noexcept {
    convention::umat<krause_point>(ZK_UMAT_NAMES, n);
}

}  // extern "C"
