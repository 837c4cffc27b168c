// The analysis: section stiffness, mass and principal axes, then the axial
// flows and strains of the load case.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "boxbeam/boxbeam_analysis.hpp"
#include "core/errorhandling.hpp"

namespace zk::boxbeam {

Workspace::Workspace(extent_t walls, extent_t booms, extent_t cells) noexcept
    : maxw(walls), maxg(booms), maxz(cells) {
    for (auto* t : {&lk, &skyk, &skzk, &deltyk, &deltzk, &fstsym, &fstszm, &ruk, &truyk, &truzk, &ddqyk, &ddqzk,
                    &sstyk, &sstzk})
        t->allocate(maxw);
    ial.allocate(maxg, maxw);
    iala.allocate(maxz, maxw);
    ibeta.allocate(maxz, maxw);
    c.allocate(maxg + maxz + 1, maxw + 2);  // zero-filled: the cleared matrix
    cc.allocate(maxg + maxz + 1, maxw + 2);
    rv.allocate(maxg + maxz + 1);
    irv.allocate(maxg + maxz + 1);
    zfa.allocate(maxz);
    scale.allocate(maxz + 1);
}

double Analysis::ystar(double y, double z) const noexcept {
    return cosa * (y - quer.ys) + sina * (z - quer.zs);
}
double Analysis::zstar(double y, double z) const noexcept {
    return cosa * (z - quer.zs) - sina * (y - quer.ys);
}

// Integrals along a straight wall of the squared and mixed offsets from a
// centre, (a, b) being the start's offset in z and y, (dz, dy) its extent.
namespace {
struct WallMoments {
    double dyyk, dzzk, dzyk;
};
WallMoments wall_moments(double lk, double a, double b, double dz, double dy) noexcept {
    return {lk * (dz * dz / 3 + a * a + a * dz), lk * (dy * dy / 3 + b * b + b * dy),
            lk * (dz * dy / 3 + a * b + (b * dz + dy * a) / 2)};
}
}  // namespace

void section_quantities(Analysis& a) noexcept {
    using namespace gurt;
    using namespace wand;
    auto& q = quer;
    auto& w = a.w;
    q.bx = q.m = q.yt = q.zt = q.dyy = q.dzy = q.dzz = q.itt = 0;
    a.iyyd = a.izyd = a.izzd = 0;
    double sy = 0, sz = 0;

    a.qx = spanug.qqx;
    a.qy = spanug.qqy;
    a.qz = spanug.qqz;
    a.mx = spanug.qmx;
    a.my = spanug.qmy;
    a.mz = spanug.qmz;

    for (int i = 1; i <= ig; ++i) {
        q.bx += bi(i);
        sy += bi(i) * zi(i);
        sz += bi(i) * yi(i);
        q.m += myi(i);
        q.yt += myi(i) * yi(i);
        q.zt += myi(i) * zi(i);
    }
    for (int i = 1; i <= kw; ++i) {
        const double dy = yklk(i) - yk0(i), dz = zklk(i) - zk0(i);
        w.lk(i) = std::sqrt(dy * dy + dz * dz);
        q.bx += bk(i) * w.lk(i);
        q.m += rhok(i) * w.lk(i);
        w.skyk(i) = w.lk(i) * (zk0(i) + zklk(i)) / 2;
        w.skzk(i) = w.lk(i) * (yk0(i) + yklk(i)) / 2;
        sy += bk(i) * w.skyk(i);
        sz += bk(i) * w.skzk(i);
        q.yt += rhok(i) * w.skzk(i);
        q.zt += rhok(i) * w.skyk(i);
    }
    q.ys = sz / q.bx;
    q.zs = sy / q.bx;
    q.yt = q.yt / q.m;
    q.zt = q.zt / q.m;

    for (int i = 1; i <= ig; ++i) {
        const double dz = zi(i) - q.zs, dy = yi(i) - q.ys;
        q.dyy += bi(i) * dz * dz;
        q.dzy += bi(i) * dz * dy;
        q.dzz += bi(i) * dy * dy;
        a.iyyd += myi(i) * dz * dz;
        a.izyd += myi(i) * dz * dy;
        a.izzd += myi(i) * dy * dy;
        q.itt += myi(i) * ((yi(i) - q.yt) * (yi(i) - q.yt) + (zi(i) - q.zt) * (zi(i) - q.zt));
    }
    for (int i = 1; i <= kw; ++i) {
        const double dz = zklk(i) - zk0(i), dy = yklk(i) - yk0(i);
        const WallMoments s = wall_moments(w.lk(i), zk0(i) - q.zs, yk0(i) - q.ys, dz, dy);
        q.dyy += bk(i) * s.dyyk;
        q.dzy += bk(i) * s.dzyk;
        q.dzz += bk(i) * s.dzzk;
        a.iyyd += rhok(i) * s.dyyk;
        a.izyd += rhok(i) * s.dzyk;
        a.izzd += rhok(i) * s.dzzk;
        const WallMoments t = wall_moments(w.lk(i), zk0(i) - q.zt, yk0(i) - q.yt, dz, dy);
        q.itt += rhok(i) * (t.dzzk + t.dyyk);
    }

    a.dyyvrt = q.dyy + q.zs * q.zs * q.bx;
    a.dzyvrt = q.dzy + q.ys * q.zs * q.bx;
    a.dzzvrt = q.dzz + q.ys * q.ys * q.bx;
    a.ditt = a.izzd + a.iyyd;
    a.dittvrt = a.ditt + q.m * (q.ys * q.ys + q.zs * q.zs);

    const double d = q.dzz - q.dyy;
    const double r = std::sqrt(4 * q.dzy * q.dzy + d * d);
    if (!(d < 0)) {
        q.dyyste = (q.dyy + q.dzz - r) / 2;
        q.dzzste = (q.dyy + q.dzz + r) / 2;
    } else {
        q.dyyste = (q.dyy + q.dzz + r) / 2;
        q.dzzste = (q.dyy + q.dzz - r) / 2;
    }
    if (std::fabs(d) > 1e-30 * std::fabs(q.dzy))
        q.alpha = 0.5 * std::atan(2 * q.dzy / d);
    else if (q.dzy != 0)
        q.alpha = ((q.dzy > 0) == !(d < 0)) ? std::numbers::pi / 4 : -std::numbers::pi / 4;
    else
        q.alpha = 0.3926991;  // every direction is principal
    a.sina = std::sin(q.alpha);
    a.cosa = std::cos(q.alpha);
    a.sin2 = a.sina * a.sina;
    a.cos2 = a.cosa * a.cosa;
    a.sin2al = std::sin(2 * q.alpha);
    a.cos2al = std::cos(2 * q.alpha);
    a.degrees = q.alpha * 180 / 3.141592654;
}

void axial_flows(Analysis& a) noexcept {
    using namespace gurt;
    using namespace wand;
    const auto& q = quer;
    a.msy = a.my - a.qx * q.zs;
    a.msz = a.mz + a.qx * q.ys;
    a.my = a.cosa * a.msy + a.sina * a.msz;
    a.mz = a.cosa * a.msz - a.sina * a.msy;
    a.e0 = a.qx / q.bx;
    a.ky = a.my / q.dyyste;
    a.kz = -a.mz / q.dzzste;

    for (int i = 1; i <= ig; ++i) {
        const double force = a.strain_at(yi(i), zi(i)) * bi(i);
        epigam::epigu(i) = bi(i) == 0 ? 0.0 : force / bi(i);
    }
    for (int i = 1; i <= kw; ++i) {
        const double ym = (yk0(i) + yklk(i)) / 2, zm = (zk0(i) + zklk(i)) / 2;
        kraft::nx0(i) = a.strain_at(yk0(i), zk0(i)) * bk(i);
        kraft::nxl2(i) = a.strain_at(ym, zm) * bk(i);
        kraft::nxl(i) = a.strain_at(yklk(i), zklk(i)) * bk(i);
        const bool stiff = std::fabs(bk(i)) >= 1e-9;
        epigam::epi(i, 1) = stiff ? kraft::nx0(i) / bk(i) : 0.0;
        epigam::epi(i, 2) = stiff ? kraft::nxl2(i) / bk(i) : 0.0;
        epigam::epi(i, 3) = stiff ? kraft::nxl(i) / bk(i) : 0.0;
    }
}

namespace {

// Counts beyond the capacities (or a contour longer than its column) would
// address rows outside the tables.
bool counts_fit() noexcept {
    const Capacities cap = capacities();
    const int ig = gurt::ig, kw = wand::kw, az = zelle::az;
    bool fit = ig >= 0 && ig <= cap.booms && kw >= 0 && kw <= cap.walls && az >= 0 && az <= cap.cells;
    int bad_cell = 0;
    for (int k = 1; fit && k <= az; ++k)
        if (zelle::iak(k) < 0 || zelle::iak(k) > zelle::ia.extent(0)) {
            fit = false;
            bad_cell = k;
        }
    if (!fit) {
        char text[160];
        if (bad_cell != 0)
            std::snprintf(text, sizeof text, "GetEquivalentXSection: cell %d lists %d booms, capacity %ld", bad_cell,
                          zelle::iak(bad_cell), static_cast<long>(zelle::ia.extent(0)));
        else
            std::snprintf(text, sizeof text, "GetEquivalentXSection: counts %d %d %d exceed the tables' %ld %ld %ld",
                          ig, kw, az, static_cast<long>(cap.booms), static_cast<long>(cap.walls),
                          static_cast<long>(cap.cells));
        errorhandling::report_error(-3, text);
    }
    return fit;
}

}  // namespace

void get_equivalent_xsection() {
    if (!tables_allocated() || !counts_fit()) return;
    const extent_t maxw = std::max<extent_t>({1, wand::kw, wand::yk0.extent(0)});
    const extent_t maxg = std::max<extent_t>({1, gurt::ig, gurt::myi.extent(0)});
    const extent_t maxz = std::max<extent_t>({1, zelle::az, zelle::iak.extent(0)});
    Analysis a(maxw, maxg, maxz);
    section_quantities(a);
    axial_flows(a);
}

}  // namespace zk::boxbeam
