// The elastic lamina material routines.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/entry.hpp"
#include "core/error_report.hpp"
#include "core/errorhandling.hpp"
#include "core/jobdata.hpp"
#include "core/materialdata.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "solver/points/toplevel_hooks.hpp"
#include "solver/points/toplevel_lamina.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace zk::toplevel {

namespace {

bool supported(int ntens) noexcept { return ntens == 3 || ntens == 4 || ntens == 6; }

}  // namespace

bool constants_from_table(Props9& p, CVec statev, const char* routine) noexcept {
    using errorhandling::report;
    const auto& pe = materialdata::peprops;
    if (!pe.allocated() || pe.extent(0) < 9) {
        report(-3, "No elastic table for %s: nprops = 1", routine);
        return false;
    }
    if (statev.size() < 22) {
        report(-3, "Too few state variables in %s: nstatv = %ld", routine, static_cast<long>(statev.size()));
        return false;
    }
    const double sv21 = statev[20], sv22 = statev[21];
    if (!std::isfinite(sv21) || std::trunc(sv21) < 1 || std::trunc(sv21) > static_cast<double>(pe.extent(1))) {
        report(-3, "Ply index out of range in %s: statev(21) = %g", routine, sv21);
        return false;
    }
    if (!std::isfinite(sv22) || std::trunc(sv22) < 1 || std::trunc(sv22) > static_cast<double>(pe.extent(2))) {
        report(-3, "Section index out of range in %s: statev(22) = %g", routine, sv22);
        return false;
    }
    const auto ply = static_cast<extent_t>(sv21), sec = static_cast<extent_t>(sv22);
    return lamina::get_nye_properties(p, CVec(&pe(1, ply, sec), 9));
}

namespace {

// The step type of step jstep1 is the DIC type; an unknown step number is
// recorded (no table: no step of that type).
bool dic_step(int jstep1) noexcept {
    int type = 0;
    return step_type(jstep1, "umat_lamina", type) && type == jobdata::step_dic;
}

}  // namespace

degradation::Factors dic_discount(CVec sv) noexcept {
    degradation::Flags dds{};
    dds[0] = sv[7];
    dds[2] = sv[8];
    dds[4] = sv[9];
    dds[6] = sv[10];
    dds[7] = sv[11];
    return degradation::falcom(dds, sv[17], 5, true);
}

namespace {

// The point update for ntens = N into the contiguous N x N stiffness c.
// Only the orthotropic pattern of the stiffness (ortho_slot) is non-zero, and
// the ply discount scales entries of that pattern only: the stress is the
// product with the pattern's terms.
template <int N>
[[gnu::always_inline]] inline void orthotropic_point(double* stress, double* c, double& sse, const double* stran, const double* dstran,
                       const Props9& p, const degradation::Factors* discount) noexcept {
    constexpr bool plane = N == 3;
    lamina::OrthoStiffness k = lamina::ortho_stiffness(p, plane);
    const Mat cm(c, N, N);
    lamina::put_ortho_stiffness(cm, k, N, plane);
    if (discount) {
        degradation::degrade_stiffness(cm, *discount, N);
        for (int j = 0; j < N; ++j)
            for (int i = 0; i <= j; ++i)
                if (const int slot = lamina::ortho_slot(i, j, N, plane); slot >= 0) k[slot] = c[i + N * j];
    }
    double eps[N];
    for (int i = 0; i < N; ++i) eps[i] = stran[i] + dstran[i];
    double energy = 0.0;
    for (int i = 0; i < N; ++i) {
        double s = 0.0;
        for (int j = 0; j < N; ++j)
            if (const int slot = lamina::ortho_slot(i, j, N, plane); slot >= 0) s += k[slot] * eps[j];
        stress[i] = s;
        energy += s * eps[i];
    }
    sse = 0.5 * energy;
}

// Another count: the stiffness routine's own report and a zero result (the
// constants are not read).
bool unsupported_point(Vec stress, Mat c, double& sse, int ntens) noexcept {
    lamina::nye_stiffness(c, Props9{}, ntens);
    std::fill(stress.begin(), stress.end(), 0.0);
    sse = 0.0;
    return false;
}

// lamina_point on raw storage: stress, stran, dstran of ntens values, the
// contiguous ntens x ntens stiffness c.
[[gnu::always_inline]] inline bool point_update(int ntens, double* stress, double* c, double& sse, const double* stran, const double* dstran,
                  const Props9& p, const degradation::Factors* discount) noexcept {
    switch (ntens) {
    case 3: orthotropic_point<3>(stress, c, sse, stran, dstran, p, discount); return true;
    case 4: orthotropic_point<4>(stress, c, sse, stran, dstran, p, discount); return true;
    case 6: orthotropic_point<6>(stress, c, sse, stran, dstran, p, discount); return true;
    default: {
        const std::ptrdiff_t n = extent(ntens);
        return unsupported_point(Vec(stress, n), Mat(c, n, n), sse, ntens);
    }
    }
}

}  // namespace

namespace detail {
bool lamina_point_contiguous(int ntens, double* stress, double* ddsdde, double& sse, const double* stran,
                             const double* dstran, const Props9& p) noexcept {
    return point_update(ntens, stress, ddsdde, sse, stran, dstran, p, nullptr);
}
}  // namespace detail

bool lamina_point(Vec stress, Mat ddsdde, double& sse, CVec stran, CVec dstran, const Props9& p,
                  const degradation::Factors* discount) noexcept {
    const int ntens = static_cast<int>(stress.size());
    if (!supported(ntens)) return unsupported_point(stress, ddsdde, sse, ntens);
    if (ddsdde.contiguous())
        return point_update(ntens, stress.data, ddsdde.data, sse, stran.data, dstran.data, p, discount);
    double c[36];
    point_update(ntens, stress.data, c, sse, stran.data, dstran.data, p, discount);
    for (int j = 0; j < ntens; ++j)
        for (int i = 0; i < ntens; ++i) ddsdde(i, j) = c[i + ntens * j];
    return true;
}

bool component_split(int ndi, int nshr, int ntens, const char* routine) noexcept {
    using errorhandling::ErrorText;
    if (ndi < 0) {
        errorhandling::report_error_value(-3, ErrorText("Negative ndi in %s:", routine), ndi);
        return false;
    }
    if (nshr < 0) {
        errorhandling::report_error_value(-3, ErrorText("Negative nshr in %s:", routine), nshr);
        return false;
    }
    const long long split = static_cast<long long>(ndi) + nshr;
    if (split > ntens) {
        errorhandling::report_error_value(-3, ErrorText("ndi + nshr larger than ntens in %s:", routine), split);
        return false;
    }
    return true;
}

namespace {

// The component split of a UMAT call: ndi direct and nshr shear components
// within ntens, and, when the stress is copied into the state variables,
// within nstatv as well.
bool split_usable(int ndi, int nshr, int ntens, int nstatv) noexcept {
    if (!component_split(ndi, nshr, ntens, "umat_lamina")) return false;
    if (nstatv > 5 && (ndi > nstatv || 3LL + nshr > nstatv)) {
        errorhandling::report_error_value(-3, "Too few state variables for the stress in umat_lamina:", nstatv);
        return false;
    }
    return true;
}

// umat_lamina on the values of a call, inlined into its entry and its
// out-of-line form alike.
[[gnu::always_inline]] inline void lamina_umat_point(const convention::Umat& u) {
    double* const stress = u.stress.data;
    double* const statev = u.statev.data;
    double* const ddsdde = u.ddsdde.data;
    const int n = u.ntens, ndi = u.ndi, nshr = u.nshr, nstatv = u.nstatv, nprops = u.nprops;
    u.spd = 0.0;
    u.scd = 0.0;
    u.sse = 0.0;
    const auto neutral = [&] {
        const std::ptrdiff_t nn = extent(n);
        std::fill_n(ddsdde, nn * nn, 0.0);
        std::fill_n(stress, extent(n), 0.0);
    };
    if (!split_usable(ndi, nshr, n, nstatv)) return neutral();
    const CVec sv(statev, nstatv);
    Props9 p{};
    if (nprops != 1) {
        // an unsupported count is recorded by the constants routine: zero results
        if (!lamina::get_nye_properties(p, u.props)) return neutral();
    } else {
        // filled out of line: p itself never leaves this routine and may stay in registers
        Props9 q{};
        if (!constants_from_table(q, sv, "umat_lamina")) return neutral();
        p = q;
    }
    // all nine constants zero: no material, no stiffness (its inverse
    // compliance would be no number), as in the explicit laminae
    if (p[0] == 0.0 && p[1] == 0.0 && p[2] == 0.0 && p[3] == 0.0 && p[4] == 0.0 && p[5] == 0.0 && p[6] == 0.0 &&
        p[7] == 0.0 && p[8] == 0.0) {
        errorhandling::report_error(-3, "All properties zero in umat_lamina: no stiffness");
        return neutral();
    }
    degradation::Factors discount{};
    bool degrade = false;
    if (dic_step(u.jstep[0])) {
        if (sv.size() < 18)
            errorhandling::report_error_value(-3, "Too few state variables for the DIC step in umat_lamina:", nstatv);
        else {
            discount = dic_discount(sv);
            degrade = true;
        }
    }
    point_update(n, stress, ddsdde, u.sse, u.stran.data, u.dstran.data, p, degrade ? &discount : nullptr);
    if (nstatv > 5) {
        for (int i = 0; i < ndi; ++i) statev[i] = stress[i];
        for (int i = 0; i < nshr; ++i) statev[3 + i] = stress[ndi + i];
    }
}

}  // namespace

void umat_lamina(const convention::Umat& u) { lamina_umat_point(u); }

namespace {

// hypela_lamina's point: zeros and no error.
void hypela_point(const convention::Hypela2& h) {
    h.error_code = 0;
    std::fill(h.d.data, h.d.data + h.d.rows * h.d.cols, 0.0);
    std::fill(h.g.begin(), h.g.end(), 0.0);
    std::fill(h.s.begin(), h.s.end(), 0.0);
}

// vumat_lamina's block: stressold + C increment (cyclic order, tensor
// shears), the thickness strain of a plane-stress point, the internal energy.
void lamina_block(const convention::Vumat& b) {
    const std::ptrdiff_t nb = b.nblock;
    const int ntens = b.ntens;
    b.clear_outputs();
    if (b.ndir < 0 || b.nshr < 0) {
        errorhandling::report_error_value(-3, "Negative component count in vumat_lamina:", std::min(b.ndir, b.nshr));
        return;
    }
    if (ntens != 3 && ntens != 4 && ntens != 6) {
        errorhandling::report_error(-2, "Unsupported dimension in GetNyeStiffnessMatrix");
        return;
    }
    Props9 p{};
    lamina::get_nye_properties(p, b.props);
    Mat6 c{};
    if (ntens == 6) {
        Mat6 nye{};
        lamina::nye_stiffness(nye, p, 6);
        c = to_notation(nye, Notation::nye, Notation::cyclic);
    } else {
        lamina::nye_stiffness(Mat(c.data(), ntens, ntens), p, ntens, 0);
    }
    const Mat cm(c.data(), ntens, ntens);
    const Mat strain = b.straininc;
    const CMat sold = b.stressold;
    const Mat snew = b.stressnew;
    const bool shell = b.ndir == 3 && b.nshr == 1;
    for (std::ptrdiff_t k = 0; k < nb; ++k) {
        Vec6 e{};
        for (int i = 0; i < ntens; ++i) e[i] = strain(k, i) * (i >= b.ndir ? 2.0 : 1.0);
        Vec6 ds{};
        for (int i = 0; i < ntens; ++i)
            for (int j = 0; j < ntens; ++j) ds[i] += cm(i, j) * e[j];
        if (shell) {
            // thickness strain increment of the plane-stress point
            const double ezz = elementhandling::plane_stress_eps_zz(p[2], p[4] * p[2] / p[0],
                                                                    p[5] * p[2] / p[1], ds[0], ds[1]);
            strain(k, 2) = ezz;
            e[2] = ezz;
        }
        double work = 0.0;
        for (int i = 0; i < ntens; ++i) {
            snew(k, i) = sold(k, i) + ds[i];
            work += (snew(k, i) + sold(k, i)) * e[i];
        }
        b.enerinternnew[k] = b.enerinternold[k] + 0.5 * work / b.density[k];
    }
}

}  // namespace

}  // namespace zk::toplevel

using namespace zk;

extern "C" {

void umat_lamina_(ZK_UMAT_ARGS(zk::convention::Entry), std::size_t n) noexcept {
    convention::umat<toplevel::lamina_umat_point>(ZK_UMAT_NAMES, n);
}


void vumat_lamina_(ZK_VUMAT_ARGS(zk::convention::Entry), std::size_t n) noexcept {
    convention::vumat<toplevel::lamina_block>(ZK_VUMAT_NAMES, n);
}

void hypela_lamina_(ZK_HYPELA2_ARGS(zk::convention::Entry), std::size_t len) noexcept {
    convention::hypela2<toplevel::hypela_point>(ZK_HYPELA2_NAMES, len);
}

}  // extern "C"
