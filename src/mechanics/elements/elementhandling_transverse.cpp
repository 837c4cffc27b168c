// Transverse stresses of layered shell elements recovered from equilibrium:
// the transverse normal stress through the thickness of an element and the
// transverse shear stresses at the ply points of one integration point.
#include <algorithm>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "mechanics/laminates/laminate.hpp"
#include "numerics/small_buffer.hpp"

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

}  // namespace

void shell_transverse_stresses(const TransverseTables& t, int elemid, int gpid, int secid, int itnsflag,
                               int itshrflag) {
    if (elemid == 0) return;
    const std::ptrdiff_t nelem = t.tnormalstress.cols;
    if (elemid < 0 || elemid > nelem || t.elemkind.size() < nelem) {
        refuse("GetShellTransverseStresses: elemid outside the tables, elemid =", elemid);
        return;
    }
    const std::ptrdiff_t e = elemid - 1;
    const std::ptrdiff_t nnodes = t.nnodes, ndof = t.nodesmotion.rows;
    const std::ptrdiff_t ns = t.sections.count();
    if (t.nodalcoords.cols < nnodes * nelem || t.nodesmotion.cols < nnodes * nelem ||
        t.tshearstress.cols < 8 * nelem || t.sestress.rows < 6 || t.sestress_points < 4 ||
        t.sestress.cols < t.tshearstress.rows * t.sestress_points * nelem ||
        t.elemsectionpoints.size() < nelem || t.elemcurvatures.rows < 2 || t.elemcurvatures.cols < nelem ||
        t.sehmatrix.rows < 2 || t.sehmatrix.cols < 2 * ns || t.sefmatrix.rows < t.tnormalstress.rows ||
        t.sefmatrix.cols < 4 * ns || t.plyzcoord.rows < t.tnormalstress.rows || t.plyzcoord.cols < ns ||
        t.sections.orientation.rows < t.sections.nplies() || t.sections.orientation.cols < ns) {
        refuse("GetShellTransverseStresses: tables smaller than their extents, nelem =", static_cast<long>(nelem));
        return;
    }
    const Admission adm = admit(t.elemkind[e], t, e);
    if (adm.nodes == 0) return;

    // A computing call: a switch on and its part of the tables all zero.
    const std::ptrdiff_t nzcoord = t.tnormalstress.rows, nintpoint = t.tshearstress.rows;
    const Vec s33col = t.tnormalstress.col(e);
    const bool normal = itnsflag != 0 && nzcoord > 0 && !any_nonzero(s33col.data, nzcoord);
    const bool gp_ok = gpid >= 1 && gpid <= 4;
    const Mat slice(t.tshearstress.data + t.tshearstress.ld * 2 * (4 * e + (gp_ok ? gpid - 1 : 0)), nintpoint, 2,
                    t.tshearstress.ld);
    bool shear = itshrflag != 0;
    if (shear && gp_ok)
        shear = !any_nonzero(slice.col(0).data, nintpoint) && !any_nonzero(slice.col(1).data, nintpoint);
    if (!normal && !shear) return;

    const std::ptrdiff_t nplies = t.sections.nplies(), nsec = t.sections.count();
    if (shear && !gp_ok) {
        refuse("GetShellTransverseStresses: gpid outside 1..4, gpid =", gpid);
        return;
    }
    if (secid < 1 || secid > nsec) {
        refuse("GetShellTransverseStresses: secid outside the tables, secid =", secid);
        return;
    }
    if (nzcoord < 2 * nplies + 1) {
        refuse("GetShellTransverseStresses: too few through-thickness points, nzcoord =",
               static_cast<long>(nzcoord));
        return;
    }
    const int spt = t.elemsectionpoints[e];
    if (spt < 1) {
        refuse("GetShellTransverseStresses: no section points, nsectionpoints =", spt);
        return;
    }
    if (nplies * spt > nintpoint) {
        refuse("GetShellTransverseStresses: ply points beyond nintpoint, nsectionpoints =", spt);
        return;
    }
    if (nnodes < adm.nodes) {
        refuse("GetShellTransverseStresses: fewer node slots than nodes, nnodes =",
               static_cast<long>(nnodes));
        return;
    }

    // Displacements; an element at rest keeps its tables.
    const SVec<shell_dofs> u = displacement_vector(
        CMat(&t.nodesmotion(0, nnodes * e), ndof, adm.nodes, t.nodesmotion.ld));
    if (!any_nonzero(u.data(), shell_dofs)) return;

    const double k1 = t.elemcurvatures(0, e), k2 = t.elemcurvatures(1, e);
    const bool curved = k1 != 0.0 || k2 != 0.0;
    const double kmax = std::max(k1, k2), kmin = std::min(k1, k2);
    const std::ptrdiff_t s = secid - 1;
    Mat2 h;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) h(i, j) = t.sehmatrix(i, 2 * s + j);
    const CMat ncoords(&t.nodalcoords(0, nnodes * e), 3, adm.nodes, t.nodalcoords.ld);
    const CVec z = t.plyzcoord.col(s);
    // The section's own plies: heights beyond its top are not part of it.
    const std::ptrdiff_t m = std::max<std::ptrdiff_t>(laminate::used_plies(t.sections.list.col(s), t.sections.marker), 0);
    const auto& points = adm.nodes == 8 ? quad_points : tria_points;
    const std::ptrdiff_t nz = 2 * nplies + 1, f_cols = 4 * nsec;

    if (normal) {
        Vec2 dqdx{}, dqdy{};
        if (itnsflag == 2 && adm.nodes == 8) {
            dqdx = shell_x_deriv_shear_forces(u, h, ncoords, 0.0, 0.0);
            dqdy = shell_y_deriv_shear_forces(u, h, ncoords, 0.0, 0.0);
        } else {
            for (int p = 0; p < adm.points; ++p) {
                const Vec2 dx = shell_x_deriv_shear_forces(u, h, ncoords, points[p][0], points[p][1]);
                const Vec2 dy = shell_y_deriv_shear_forces(u, h, ncoords, points[p][0], points[p][1]);
                for (int i = 0; i < 2; ++i) dqdx[i] += dx[i], dqdy[i] += dy[i];
            }
            for (int i = 0; i < 2; ++i) dqdx[i] *= adm.weight, dqdy[i] *= adm.weight;
        }
        if (!curved) {
            laminate::normal_stress_from_bottom(s33col.sub(0, 2 * m + 1), dqdx, dqdy, z,
                                                CMat(t.sefmatrix.data + t.sefmatrix.ld * 4 * s, nzcoord, 4,
                                                     t.sefmatrix.ld));
        } else {
            SmallBuffer<double, 4 * 65> f(nz * f_cols);
            laminate::arbitrary_section_fg(Mat(f.data(), nz, f_cols), t.sections, t.plyzcoord, 0, 1, {kmax, kmin});
            const CMat fs(f.data() + nz * 4 * s, nz, 4);
            // membrane contribution of the curved plies, summed over the four
            // point slots: s11 with (kmin, kmax), s22 with (kmax, kmin)
            SmallBuffer<double, 65> sum(nz), sint(nz), comp(2 * nplies);
            SmallBuffer<double, 6 * 64> sbt(6 * 2 * nplies);
            SmallBuffer<int, 32> counts(nplies);
            for (std::ptrdiff_t k = 0; k < nplies; ++k) counts[k] = spt;
            const CVec zm = z.sub(0, 2 * m + 1);
            for (int p = 0; p < 4; ++p) {
                const std::ptrdiff_t col = nintpoint * (t.sestress_points * e + p);
                const CMat sp(t.sestress.data + t.sestress.ld * col, 6, nplies * spt, t.sestress.ld);
                laminate::ply_bottom_top_stress(Mat(sbt.data(), 6, 2 * nplies), sp,
                                                VecView<const int>(counts.data(), nplies));
                for (int c = 0; c < 2; ++c) {
                    for (std::ptrdiff_t i = 0; i < 2 * m; ++i) comp[i] = sbt[6 * i + c];
                    const double ki = c == 0 ? kmin : kmax, kj = c == 0 ? kmax : kmin;
                    laminate::integral_of_membrane_normal_stress(Vec(sint.data(), 2 * m + 1), CVec(comp.data(), 2 * m),
                                                                 zm, ki, kj);
                    for (std::ptrdiff_t i = 0; i <= 2 * m; ++i) sum[i] += sint[i];
                }
            }
            for (std::ptrdiff_t i = 0; i <= 2 * m; ++i)
                s33col[i] = adm.weight * sum[i] -
                            (fs(i, 0) * dqdy[0] + fs(i, 1) * dqdy[1] + fs(i, 2) * dqdx[0] + fs(i, 3) * dqdx[1]);
        }
    }

    if (shear) {
        const double xi = points[gpid - 1][0], eta = points[gpid - 1][1];
        ShellBMatrix b;
        shell_b_matrix(b, ncoords, xi, eta);
        double eps7 = 0.0, eps8 = 0.0;
        for (int j = 0; j < shell_dofs; ++j) eps7 += b(6, j) * u[j], eps8 += b(7, j) * u[j];
        const Vec2 q{h(0, 0) * eps7 + h(0, 1) * eps8, h(1, 0) * eps7 + h(1, 1) * eps8};
        const CVec orientation = t.sections.orientation.col(s);
        const Mat out = slice.block(nplies * spt, 2);
        if (!curved) {
            laminate::ext2d_shear_stress(out, q, orientation,
                                         CMat(t.sefmatrix.data + t.sefmatrix.ld * 4 * s, nzcoord, 4, t.sefmatrix.ld),
                                         spt);
        } else {
            SmallBuffer<double, 4 * 65> f(nz * f_cols);
            laminate::arbitrary_section_fg(Mat(f.data(), nz, f_cols), t.sections, t.plyzcoord, 1, 1, {kmax, kmin});
            laminate::ext2d_shear_stress(out, q, orientation, CMat(f.data() + nz * 4 * s, nz, 4), spt);
        }
    }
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
