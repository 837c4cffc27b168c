// Transverse stresses of layered shell elements recovered from equilibrium:
// the transverse normal stress through the thickness of an element and the
// transverse shear stresses at the ply points of one integration point.
#include <algorithm>
#include <utility>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "numerics/small_buffer.hpp"
#include "zelkor_entries/elementhandling.hpp"

namespace zk::elementhandling {
namespace {

constexpr double g = 0.5773502691896257;  // 1/sqrt(3)
// Integration points in the order of gpid: 2 x 2 Gauss points of the 8-node
// element, the stored points of the 6-node triangle (eleven decimals).
constexpr double quad_points[4][2] = {{-g, -g}, {g, -g}, {g, g}, {-g, g}};
constexpr double tria_points[4][2] = {
    {0.16666666667, 0.16666666667}, {0.16666666667, 0.66666666667}, {0.66666666667, 0.16666666667}, {0.0, 0.0}};

struct Admission {
    int nodes = 0;   // 0: the element is not treated
    int points = 0;  // integration points
    double weight = 0.0;
};

bool any_nonzero(const double* p, std::ptrdiff_t n) noexcept {
    return std::any_of(p, p + n, [](double v) { return v != 0.0; });
}

// Node count, integration points and weight of an element by its kind; the
// 4-node kinds count as 8-node elements when their slots 5 to 8 carry a
// non-zero coordinate and a non-zero motion value.
Admission admit(int kind, const TransverseTables& t, std::ptrdiff_t e) noexcept {
    switch (kind) {
        case 1:
        case 2:
        case 3: {
            if (t.nnodes != 8) return {};
            // node slots 5 to 8 of the element (8 slots per element)
            bool coords = false, motion = false;
            for (std::ptrdiff_t k = 8 * e + 4; k < 8 * e + 8; ++k) {
                coords = coords || any_nonzero(&t.nodalcoords(0, k), 3);
                motion = motion || any_nonzero(&t.nodesmotion(0, k), t.nodesmotion.rows);
            }
            if (!coords || !motion) return {};
            return {8, 4, 0.25};
        }
        case 4:
        case 5:
            return {8, 4, 0.25};
        case 8:
            return {6, 3, 1.0 / 3.0};
        default:
            return {};
    }
}

bool refuse(std::string_view text, long value) noexcept {
    errorhandling::report_error_value(-3, text, value);
    return false;
}

// Element column elemid (1-based, not 0) inside the tables, and every table
// as large as its extents say; otherwise records -3.
bool tables_fit(const TransverseTables& t, int elemid) noexcept {
    const std::ptrdiff_t nelem = t.tnormalstress.cols;
    if (elemid < 0 || elemid > nelem || t.elemkind.size() < nelem)
        return refuse("GetShellTransverseStresses: elemid outside the tables, elemid =", elemid);
    const std::ptrdiff_t nnodes = t.nnodes, ns = t.sections.count();
    if (t.nodalcoords.cols < nnodes * nelem || t.nodesmotion.cols < nnodes * nelem ||
        t.tshearstress.cols < 8 * nelem || t.sestress.rows < 6 || t.sestress_points < 4 ||
        t.sestress.cols < t.tshearstress.rows * t.sestress_points * nelem ||
        t.elemsectionpoints.size() < nelem || t.elemcurvatures.rows < 2 || t.elemcurvatures.cols < nelem ||
        t.sehmatrix.rows < 2 || t.sehmatrix.cols < 2 * ns || t.sefmatrix.rows < t.tnormalstress.rows ||
        t.sefmatrix.cols < 4 * ns || t.plyzcoord.rows < t.tnormalstress.rows || t.plyzcoord.cols < ns ||
        t.sections.orientation.rows < t.sections.nplies() || t.sections.orientation.cols < ns)
        return refuse("GetShellTransverseStresses: tables smaller than their extents, nelem =",
                      static_cast<long>(nelem));
    return true;
}

// The parts of element column e a call fills: s33 when switched on and its
// column is all zero, the shear slice of point gpid when switched on and all
// zero (a gpid outside 1..4 leaves the shear switched on, to be refused).
struct Parts {
    Vec s33;
    Mat slice;
    bool normal = false, shear = false;
};

Parts parts_to_fill(const TransverseTables& t, std::ptrdiff_t e, int gpid, int itnsflag, int itshrflag) noexcept {
    const std::ptrdiff_t nzcoord = t.tnormalstress.rows, nintpoint = t.tshearstress.rows;
    Parts p;
    p.s33 = t.tnormalstress.col(e);
    p.normal = itnsflag != 0 && nzcoord > 0 && !any_nonzero(p.s33.data, nzcoord);
    const bool gp_ok = gpid >= 1 && gpid <= 4;
    p.slice = Mat(t.tshearstress.data + t.tshearstress.ld * 2 * (4 * e + (gp_ok ? gpid - 1 : 0)), nintpoint, 2,
                  t.tshearstress.ld);
    p.shear = itshrflag != 0;
    if (p.shear && gp_ok)
        p.shear = !any_nonzero(p.slice.col(0).data, nintpoint) && !any_nonzero(p.slice.col(1).data, nintpoint);
    return p;
}

// The point, section and counts of a computing call fit the tables;
// otherwise records -3.
bool arguments_fit(const TransverseTables& t, std::ptrdiff_t e, const Admission& adm, bool shear, int gpid,
                   int secid) noexcept {
    const std::ptrdiff_t nplies = t.sections.nplies(), nsec = t.sections.count();
    const std::ptrdiff_t nzcoord = t.tnormalstress.rows, nintpoint = t.tshearstress.rows;
    if (shear && !(gpid >= 1 && gpid <= 4))
        return refuse("GetShellTransverseStresses: gpid outside 1..4, gpid =", gpid);
    if (secid < 1 || secid > nsec)
        return refuse("GetShellTransverseStresses: secid outside the tables, secid =", secid);
    if (nzcoord < 2 * nplies + 1)
        return refuse("GetShellTransverseStresses: too few through-thickness points, nzcoord =",
                      static_cast<long>(nzcoord));
    const int spt = t.elemsectionpoints[e];
    if (spt < 1) return refuse("GetShellTransverseStresses: no section points, nsectionpoints =", spt);
    if (nplies * spt > nintpoint)
        return refuse("GetShellTransverseStresses: ply points beyond nintpoint, nsectionpoints =", spt);
    if (t.nnodes < adm.nodes)
        return refuse("GetShellTransverseStresses: fewer node slots than nodes, nnodes =",
                      static_cast<long>(t.nnodes));
    return true;
}

// An admitted element in motion and its section.
struct Shell {
    SVec<shell_dofs> u;                   // displacements
    std::ptrdiff_t e = 0, s = 0;          // element and section columns
    Admission adm;
    int spt = 0;                          // section points per ply
    double kmax = 0.0, kmin = 0.0;        // principal curvatures
    bool curved = false;
    Mat2 h;                               // section shear stiffness
    CMat ncoords;                         // nodal coordinates
    CVec z;                               // the section's through-thickness points
    std::ptrdiff_t m = 0;                 // the section's own plies
    const double (*points)[2] = nullptr;  // integration points
};

Shell shell_of(const TransverseTables& t, std::ptrdiff_t e, const Admission& adm, int secid,
               const SVec<shell_dofs>& u) noexcept {
    Shell sh;
    sh.u = u;
    sh.e = e;
    sh.s = secid - 1;
    sh.adm = adm;
    sh.spt = t.elemsectionpoints[e];
    const double k1 = t.elemcurvatures(0, e), k2 = t.elemcurvatures(1, e);
    sh.curved = k1 != 0.0 || k2 != 0.0;
    sh.kmax = std::max(k1, k2), sh.kmin = std::min(k1, k2);
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) sh.h(i, j) = t.sehmatrix(i, 2 * sh.s + j);
    sh.ncoords = CMat(&t.nodalcoords(0, t.nnodes * e), 3, adm.nodes, t.nodalcoords.ld);
    sh.z = t.plyzcoord.col(sh.s);
    // The section's own plies: heights beyond its top are not part of it.
    sh.m = std::max<std::ptrdiff_t>(laminate::used_plies(t.sections.list.col(sh.s), t.sections.marker), 0);
    sh.points = adm.nodes == 8 ? quad_points : tria_points;
    return sh;
}

// The stored distribution tables of the section of a flat element.
CMat flat_fg(const TransverseTables& t, const Shell& sh) noexcept {
    return CMat(t.sefmatrix.data + t.sefmatrix.ld * 4 * sh.s, t.tnormalstress.rows, 4, t.sefmatrix.ld);
}

// Room for the distribution tables of all sections.
using SectionsFg = SmallBuffer<double, 4 * 65>;
SectionsFg sections_fg(const TransverseTables& t) {
    return SectionsFg((2 * t.sections.nplies() + 1) * 4 * t.sections.count());
}

// The distribution tables of the section of a curved element, those of all
// sections rebuilt into f with its curvatures (csflag 0 for the normal, 1
// for the shear stress).
CMat curved_fg(const TransverseTables& t, const Shell& sh, SectionsFg& f, int csflag) {
    const std::ptrdiff_t nz = 2 * t.sections.nplies() + 1, f_cols = 4 * t.sections.count();
    laminate::arbitrary_section_fg(Mat(f.data(), nz, f_cols), t.sections, t.plyzcoord, csflag, 1,
                                   {sh.kmax, sh.kmin});
    return CMat(f.data() + nz * 4 * sh.s, nz, 4);
}

// Derivatives of the shear forces: at the centre of an 8-node element with
// itnsflag 2, else averaged over the integration points.
std::pair<Vec2, Vec2> shear_force_derivatives(const Shell& sh, int itnsflag) noexcept {
    Vec2 dqdx{}, dqdy{};
    if (itnsflag == 2 && sh.adm.nodes == 8) {
        dqdx = shell_x_deriv_shear_forces(sh.u, sh.h, sh.ncoords, 0.0, 0.0);
        dqdy = shell_y_deriv_shear_forces(sh.u, sh.h, sh.ncoords, 0.0, 0.0);
        return {dqdx, dqdy};
    }
    for (int p = 0; p < sh.adm.points; ++p) {
        const Vec2 dx = shell_x_deriv_shear_forces(sh.u, sh.h, sh.ncoords, sh.points[p][0], sh.points[p][1]);
        const Vec2 dy = shell_y_deriv_shear_forces(sh.u, sh.h, sh.ncoords, sh.points[p][0], sh.points[p][1]);
        for (int i = 0; i < 2; ++i) dqdx[i] += dx[i], dqdy[i] += dy[i];
    }
    for (int i = 0; i < 2; ++i) dqdx[i] *= sh.adm.weight, dqdy[i] *= sh.adm.weight;
    return {dqdx, dqdy};
}

// Membrane contribution of the curved plies to s33 at the section's
// through-thickness points, summed over the four point slots: s11 with
// (kmin, kmax), s22 with (kmax, kmin).
void curved_membrane_sum(const TransverseTables& t, const Shell& sh, SmallBuffer<double, 65>& sum) {
    const std::ptrdiff_t nplies = t.sections.nplies(), nintpoint = t.tshearstress.rows, m = sh.m;
    SmallBuffer<double, 65> sint(2 * nplies + 1), comp(2 * nplies);
    SmallBuffer<double, 6 * 64> sbt(6 * 2 * nplies);
    SmallBuffer<int, 32> counts(nplies);
    for (std::ptrdiff_t k = 0; k < nplies; ++k) counts[k] = sh.spt;
    const CVec zm = sh.z.sub(0, 2 * m + 1);
    for (int p = 0; p < 4; ++p) {
        const std::ptrdiff_t col = nintpoint * (t.sestress_points * sh.e + p);
        const CMat sp(t.sestress.data + t.sestress.ld * col, 6, nplies * sh.spt, t.sestress.ld);
        laminate::ply_bottom_top_stress(Mat(sbt.data(), 6, 2 * nplies), sp, VecView<const int>(counts.data(), nplies));
        for (int c = 0; c < 2; ++c) {
            for (std::ptrdiff_t i = 0; i < 2 * m; ++i) comp[i] = sbt[6 * i + c];
            const double ki = c == 0 ? sh.kmin : sh.kmax, kj = c == 0 ? sh.kmax : sh.kmin;
            laminate::integral_of_membrane_normal_stress(Vec(sint.data(), 2 * m + 1), CVec(comp.data(), 2 * m), zm,
                                                         ki, kj);
            for (std::ptrdiff_t i = 0; i <= 2 * m; ++i) sum[i] += sint[i];
        }
    }
}

// s33 through the thickness from the shear-force derivatives.
void fill_normal_stress(const TransverseTables& t, const Shell& sh, Vec s33, int itnsflag) {
    const auto [dqdx, dqdy] = shear_force_derivatives(sh, itnsflag);
    const std::ptrdiff_t m = sh.m;
    if (!sh.curved) {
        laminate::normal_stress_from_bottom(s33.sub(0, 2 * m + 1), dqdx, dqdy, sh.z, flat_fg(t, sh));
        return;
    }
    SectionsFg f = sections_fg(t);
    const CMat fs = curved_fg(t, sh, f, 0);
    SmallBuffer<double, 65> sum(2 * t.sections.nplies() + 1);
    curved_membrane_sum(t, sh, sum);
    for (std::ptrdiff_t i = 0; i <= 2 * m; ++i)
        s33[i] = sh.adm.weight * sum[i] -
                 (fs(i, 0) * dqdy[0] + fs(i, 1) * dqdy[1] + fs(i, 2) * dqdx[0] + fs(i, 3) * dqdx[1]);
}

// The shear stresses of the ply points at point gpid from the shear forces.
void fill_shear_stress(const TransverseTables& t, const Shell& sh, Mat slice, int gpid) {
    const double xi = sh.points[gpid - 1][0], eta = sh.points[gpid - 1][1];
    ShellBMatrix b;
    shell_b_matrix(b, sh.ncoords, xi, eta);
    double eps7 = 0.0, eps8 = 0.0;
    for (int j = 0; j < shell_dofs; ++j) eps7 += b(6, j) * sh.u[j], eps8 += b(7, j) * sh.u[j];
    const Vec2 q{sh.h(0, 0) * eps7 + sh.h(0, 1) * eps8, sh.h(1, 0) * eps7 + sh.h(1, 1) * eps8};
    const Mat out = slice.block(t.sections.nplies() * sh.spt, 2);
    const CVec orientation = t.sections.orientation.col(sh.s);
    if (!sh.curved) {
        laminate::ext2d_shear_stress(out, q, orientation, flat_fg(t, sh), sh.spt);
        return;
    }
    SectionsFg f = sections_fg(t);
    laminate::ext2d_shear_stress(out, q, orientation, curved_fg(t, sh, f, 1), sh.spt);
}

}  // namespace

void shell_transverse_stresses(const TransverseTables& t, int elemid, int gpid, int secid, int itnsflag,
                               int itshrflag) {
    if (elemid == 0 || !tables_fit(t, elemid)) return;
    const std::ptrdiff_t e = elemid - 1;
    const Admission adm = admit(t.elemkind[e], t, e);
    if (adm.nodes == 0) return;
    const Parts parts = parts_to_fill(t, e, gpid, itnsflag, itshrflag);
    if (!parts.normal && !parts.shear) return;
    if (!arguments_fit(t, e, adm, parts.shear, gpid, secid)) return;
    // An element at rest keeps its tables.
    const SVec<shell_dofs> u = displacement_vector(
        CMat(&t.nodesmotion(0, t.nnodes * e), t.nodesmotion.rows, adm.nodes, t.nodesmotion.ld));
    if (!any_nonzero(u.data(), shell_dofs)) return;
    const Shell sh = shell_of(t, e, adm, secid, u);
    if (parts.normal) fill_normal_stress(t, sh, parts.s33, itnsflag);
    if (parts.shear) fill_shear_stress(t, sh, parts.slice, gpid);
}

}  // namespace zk::elementhandling

extern "C" void getshelltransversestresses_(double* tnormalstress,
                                            zk::Fixed<double, zk::adjustable, 2, 4, zk::adjustable> tshearstress,
                                            zk::Fixed<const double, 3, zk::adjustable, zk::adjustable> nodalcoords,
                                            const double* nodesmotion,
                                            zk::Fixed<const double, 6, zk::adjustable, 4, zk::adjustable> sestress,
                                            zk::Fixed<const double, 2, 2, zk::adjustable> sehmatrix,
                                            zk::Fixed<const double, zk::adjustable, 4, zk::adjustable> sefmatrix,
                                            const double* plyorientation, const double* plythickness,
                                            const double* plyzcoord,
                                            zk::Fixed<const double, 9, zk::adjustable, zk::adjustable> plyelastic,
                                            const int* elemsectionpoints,
                                            zk::Fixed<const double, 2, zk::adjustable> elemcurvatures,
                                            const int* elemkind, const int* sectionlist, const int* elemid,
                                            const int* gpid, const int* secid, const int* itnsflag,
                                            const int* itshrflag, const int* nplies, const int* nsec,
                                            const int* nzcoord, const int* nintpoint, const int* ndof,
                                            const int* nnodes, const int* nelem) noexcept {
    zk::guarded_entry([&] {
        using zk::extent;
        const std::ptrdiff_t np = extent(*nplies), ns = extent(*nsec), nz = extent(*nzcoord), ni = extent(*nintpoint),
                             nd = extent(*ndof), nn = extent(*nnodes), ne = extent(*nelem);
        zk::elementhandling::TransverseTables t;
        t.tnormalstress = zk::Mat(tnormalstress, nz, ne);
        t.tshearstress = zk::Mat(tshearstress, ni, 2 * 4 * ne);
        t.nodalcoords = zk::CMat(nodalcoords, 3, nn * ne);
        t.nodesmotion = zk::CMat(nodesmotion, nd, nn * ne);
        t.sestress = zk::CMat(sestress, 6, ni * 4 * ne);
        t.sehmatrix = zk::CMat(sehmatrix, 2, 2 * ns);
        t.sefmatrix = zk::CMat(sefmatrix, nz, 4 * ns);
        t.plyzcoord = zk::CMat(plyzcoord, nz, ns);
        t.sections = {zk::MatView<const int>(sectionlist, np, ns), zk::CMat(plyorientation, np, ns),
                      zk::CMat(plythickness, np, ns), plyelastic};
        t.elemsectionpoints = zk::VecView<const int>(elemsectionpoints, ne);
        t.elemcurvatures = zk::CMat(elemcurvatures, 2, ne);
        t.elemkind = zk::VecView<const int>(elemkind, ne);
        t.nnodes = nn;
        zk::elementhandling::shell_transverse_stresses(t, *elemid, *gpid, *secid, *itnsflag, *itshrflag);
    });
}
