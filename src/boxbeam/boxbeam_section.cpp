// The first stages of the analysis: the input echo, the section stiffness,
// mass and principal axes, and the axial flows and strains of the load case.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>

#include "boxbeam/boxbeam_analysis.hpp"

namespace zk::boxbeam {

// Fresh allocation gives zero-filled arrays. ial gets maxg lists of up to maxw entries, iala and
// ibeta maxz lists of up to sides entries; c and cc get maxg + maxz + 1 rows and maxw + 2 columns,
// rv and irv one entry per row.
Workspace::Workspace(extent_t walls, extent_t booms, extent_t cells, extent_t sides) noexcept
    : maxw(walls), maxg(booms), maxz(cells) {
    for (auto* t : {&lk, &skyk, &skzk, &deltyk, &deltzk, &fstsym, &fstszm, &ruk, &truyk, &truzk, &ddqyk, &ddqzk,
                    &sstyk, &sstzk, &t0_load})
        t->allocate(maxw);
    ial.allocate(maxg, maxw);
    // a contour may meet a wall more than once: room for every side
    iala.allocate(maxz, sides);
    ibeta.allocate(maxz, sides);
    c.allocate(maxg + maxz + 1, maxw + 2);  // zero-filled: the cleared matrix
    cc.allocate(maxg + maxz + 1, maxw + 2);
    rv.allocate(maxg + maxz + 1);
    irv.allocate(maxg + maxz + 1);
    zfa.allocate(maxz);
    scale.allocate(maxz + 1);
}

// Offsets from the stiffness centre rotated by the principal angle; valid only after
// section_quantities has set quer.ys, quer.zs, sina and cosa. With alpha = 0, y* = y - ys and z* =
// z - zs.
double Analysis::ystar(double y, double z) const noexcept {
    return cosa * (y - quer.ys) + sina * (z - quer.zs);
}
double Analysis::zstar(double y, double z) const noexcept {
    return cosa * (z - quer.zs) - sina * (y - quer.ys);
}

namespace {

// Integrals along a straight wall of the squared and mixed offsets from a
// centre, (a, b) being the start's offset in z and y, (dz, dy) its extent.
struct WallMoments {
    double dyyk, dzzk, dzyk;
};
// Along the wall the offset runs linearly from a to a + dz, and the integral of its square over
// unit length is a^2 + a dz + dz^2/3, scaled by lk; a = 0, dz = 3, lk = 3 gives 9. The mixed term
// is ab + (a dy + b dz)/2 + dz dy/3.
WallMoments wall_moments(double lk, double a, double b, double dz, double dy) noexcept {
    return {lk * (dz * dz / 3 + a * a + a * dz), lk * (dy * dy / 3 + b * b + b * dy),
            lk * (dz * dy / 3 + a * b + (b * dz + dy * a) / 2)};
}

void heading(Report& r, const char* title, const char* underline) {
    r.empty(3);
    r.line(Record{}.at(2, title));
    r.line(Record{}.at(2, underline));
    r.empty();
}

// "label value unit" records of the result blocks.
void value_line(Report& r, int col, const char* label, double v, const char* unit, int at = 52) {
    // The value goes in 16 columns at column at, and the unit two columns after it.
    r.line(Record{}.at(col, label).at(at, d16(v)).at(at + 18, unit));
}

}  // namespace

void echo_input(Report& r) {
    // The whole echo is skipped when the report is off.
    if (!r.on()) return;
    heading(r, "GURTPARAMETER", "=============");
    r.line(Record{}.at(2, "NR").at(13, "YI").at(25, "ZI").at(37, "BI").at(49, "MYI"));
    for (int i = 1; i <= gurt::ig; ++i)
        r.line(Record{}
                   .at(1, form_i(i, 3))
                   .at(4, form_f(gurt::yi(i), 12, 3))
                   .at(16, form_f(gurt::zi(i), 12, 3))
                   .at(28, form_e(gurt::bi(i), 12, 3))
                   .at(40, form_e(gurt::myi(i), 12, 3)));

    heading(r, "WANDPARAMETER", "=============");
    r.line(Record{}
               .at(2, "NR")
               .at(9, "IG1")
               .at(17, "IG2")
               .at(25, "TYPE")
               .at(33, "MAT")
               .at(45, "YK1")
               .at(57, "ZK1")
               .at(69, "YK2")
               .at(81, "ZK2")
               .at(93, "BK")
               .at(105, "GK")
               .at(117, "RHO"));
    for (int k = 1; k <= wand::kw; ++k) {
        using namespace wand;
        r.line(Record{}
                   .at(1, form_i(k, 3))
                   .at(4, form_i(ig1(k), 8))
                   .at(12, form_i(ig2(k), 8))
                   .at(20, form_i(it(k), 8))
                   .at(28, form_i(k, 8))  // the walls have no material number: the wall's own
                   .at(36, form_f(yk0(k), 12, 3))
                   .at(48, form_f(zk0(k), 12, 3))
                   .at(60, form_f(yklk(k), 12, 3))
                   .at(72, form_f(zklk(k), 12, 3))
                   .at(84, form_e(bk(k), 12, 3))
                   .at(96, form_e(gk(k), 12, 3))
                   .at(108, form_e(rhok(k), 12, 3)));
    }

    heading(r, "ZELLENPARAMETER", "===============");
    r.line(Record{}.at(2, "NR").at(9, "IG1").at(17, "IG2").at(25, "IG3").at(33, "IG4"));
    for (int i = 1; i <= zelle::az; ++i) {
        Record rec;
        rec.at(1, form_i(i, 3));
        for (int j = 1; j <= 4; ++j)  // the first four entries, 0 beyond the table
            rec.at(4 + 8 * (j - 1), form_i(zelle::ia.contains(j, i) ? zelle::ia(j, i) : 0, 8));
        r.line(rec);
    }

    const auto& l = spanug;
    r.empty(2);
    r.line(Record{}.at(6, "KRAEFTE UND MOMENTE BEZOGEN AUF QUERSCHNITTSKOORDINATEN:"));
    r.line(Record{}.at(4, "QX =").at(9, d16(l.qqx)).at(30, "QY =").at(35, d16(l.qqy)).at(56, "QZ =").at(61,
                                                                                                      d16(l.qqz)));
    r.line(Record{}.at(4, "MX =").at(9, d16(l.qmx)).at(30, "MY =").at(35, d16(l.qmy)).at(56, "MZ =").at(61,
                                                                                                      d16(l.qmz)));
    r.empty(3);
    r.line(Record{}.at(1, "+").at(21, "Q U E R S C H N I T T S G R O E S S E N"));
    r.line(Record{}.at(21, std::string(39, '-')));
    r.empty(2);
}

namespace {

// Static moments of the stiffness about the axes (sy about y, sz about z).
struct StaticMoments {
    double sy = 0, sz = 0;
};

// Axial stiffness, mass, wall lengths and the stiffness and mass centres.
StaticMoments section_centres(Analysis& a) {
    using namespace gurt;
    using namespace wand;
    // Adds onto quer's accumulators, which section_quantities zeroes first. Booms contribute
    // stiffness and mass as points; walls contribute stiffness and density per length times lk,
    // with the wall midpoint as lever. sy weights z and sz weights y, so ys = sz / bx.
    auto& q = quer;
    auto& w = a.w;
    double sy = 0, sz = 0;

    // The load is copied so that later stages can rotate my and mz without touching spanug.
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
        // lk is stored once here and reused by second_moments.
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
    // Dividing by bx and m turns the static moments into centre coordinates: booms of stiffness 1
    // at y = 0 and y = 4 give ys = 2.
    q.ys = sz / q.bx;
    q.zs = sy / q.bx;
    q.yt = q.yt / q.m;
    q.zt = q.zt / q.m;
    return {sy, sz};
}

// Second moments of stiffness and mass about the centres, with the extra
// print of every wall's terms.
void second_moments(Analysis& a, Report& r, StaticMoments m) {
    using namespace gurt;
    using namespace wand;
    // Stiffness and mass second moments are taken about the stiffness centre (ys, zs), while itt
    // is the polar mass moment about the mass centre (yt, zt); both need section_centres to have
    // run.
    auto& q = quer;
    auto& w = a.w;
    const double sy = m.sy, sz = m.sz;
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
        r.x_wall(i);
        r.x("PHIK,ZKLK,ZK0", {dz, zklk(i), zk0(i)});
        r.x("LAMK,YKLK,YK0", {dy, yklk(i), yk0(i)});
        r.x("SZ", {sz});
        r.x("SY", {sy});
        r.x("BX", {q.bx});
        r.x("H1", {zk0(i) - q.zs});
        r.x("H2", {yk0(i) - q.ys});
        r.x("BI", {bi.contains(i) ? bi(i) : 0.0});  // read at the wall's number; 0 beyond the table
        r.x("BK", {bk(i)});
        r.x("DYYK", {s.dyyk});
        r.x("DZZK", {s.dzzk});
        r.x("DZYK", {s.dzyk});
        r.x("DYY", {q.dyy});
        r.x("DZY", {q.dzy});
        r.x("DZZ", {q.dzz});
        r.x_empty();
        a.iyyd += rhok(i) * s.dyyk;
        a.izyd += rhok(i) * s.dzyk;
        a.izzd += rhok(i) * s.dzzk;
        r.x("IYYD", {a.iyyd});
        r.x("IZYD", {a.izyd});
        r.x("IZZD", {a.izzd});
        r.x_empty();
        const WallMoments t = wall_moments(w.lk(i), zk0(i) - q.zt, yk0(i) - q.yt, dz, dy);
        // dzzk + dyyk is the integral of the squared distance from the mass centre along the wall,
        // the wall's polar share.
        q.itt += rhok(i) * (t.dzzk + t.dyyk);
        r.x("ITT", {q.itt});
        r.x_empty();
    }
}

// Moments about the reference system and the principal axes.
void principal_axes(Analysis& a, Report& r) {
    auto& q = quer;
    // Parallel-axis shift to the reference origin: with zs = 2 and bx = 10, dyyvrt = dyy + 40.
    a.dyyvrt = q.dyy + q.zs * q.zs * q.bx;
    a.dzyvrt = q.dzy + q.ys * q.zs * q.bx;
    a.dzzvrt = q.dzz + q.ys * q.ys * q.bx;
    // ditt is the polar mass moment about the stiffness centre, the sum of the two axis moments.
    a.ditt = a.izzd + a.iyyd;
    // printed under the reference system: ditt shifted by m (ys^2 + zs^2)
    a.dittvrt = a.ditt + q.m * (q.ys * q.ys + q.zs * q.zs);

    // The principal moments are the eigenvalues of the 2 by 2 stiffness tensor; the branch on d
    // keeps dyyste on the axis that alpha turns y into. With dyy = 3, dzz = 1, dzy = 0: d = -2,
    // root = 2, dyyste = 3, dzzste = 1, alpha = 0.
    const double d = q.dzz - q.dyy;
    const double root = std::sqrt(4 * q.dzy * q.dzy + d * d);
    if (!(d < 0)) {
        q.dyyste = (q.dyy + q.dzz - root) / 2;
        q.dzzste = (q.dyy + q.dzz + root) / 2;
    } else {
        q.dyyste = (q.dyy + q.dzz + root) / 2;
        q.dzzste = (q.dyy + q.dzz - root) / 2;
    }
    // When d is negligible beside dzy the quotient would be huge or undefined, so alpha is set
    // directly to plus or minus pi/4: positive when dzy > 0 with d >= 0, or dzy < 0 with d < 0.
    if (std::fabs(d) > 1e-30 * std::fabs(q.dzy))
        q.alpha = 0.5 * std::atan(2 * q.dzy / d);
    else if (q.dzy != 0)
        q.alpha = ((q.dzy > 0) == !(d < 0)) ? std::numbers::pi / 4 : -std::numbers::pi / 4;
    else
        q.alpha = 0.3926991;  // every direction is principal
    // Kept in the analysis state; ystar and zstar use sina and cosa.
    a.sina = std::sin(q.alpha);
    a.cosa = std::cos(q.alpha);
    a.sin2 = a.sina * a.sina;
    a.cos2 = a.cosa * a.cosa;
    a.sin2al = std::sin(2 * q.alpha);
    a.cos2al = std::cos(2 * q.alpha);
    a.degrees = q.alpha * 180 / 3.141592654;
    r.x("H1", {root});
    r.x("H2", {d});
    r.x("DZY", {q.dzy});
    r.x("ALPHA", {q.alpha});
    r.x("SINA", {a.sina});
    r.x("COSA", {a.cosa});
    r.x_empty();
}

void print_section_quantities(const Analysis& a, Report& r) {
    const auto& q = quer;
    // These lines print only with the extra print on; the rest of the block follows the report.
    if (r.extra()) {
        r.line(Record{}.at(1, "0").at(21, "DEHNSTEIFIGKEIT DES TRAEGERS =").at(52, d16(q.bx)).at(70, "(K)"));
        value_line(r, 8, "GESAMTMASSE PRO EINHEIT DER TRAEGERLAENGE =", q.m, "(M/L)");
        r.empty();
        value_line(r, 3, "KOORDINATEN DES STEIFIGKEITSMITTELPUNKTS:   YS =", q.ys, "(L)");
        value_line(r, 47, "ZS =", q.zs, "(L)");
        r.empty();
        value_line(r, 15, "KOORDINATEN DES SCHWERPUNKTS:   YT =", q.yt, "(L)");
        value_line(r, 47, "ZT =", q.zt, "(L)");
        r.empty(3);
    }
    for (auto [label, dyy, dzy, dzz] : {std::tuple{"STEIFIGKEITSMOMENTE 2.GRADES:   DYY =", q.dyy, q.dzy, q.dzz},
                                        {"STEIFIGKEITSMOM (BEZUGSSYSTEM): DYY =", a.dyyvrt, a.dzyvrt, a.dzzvrt}}) {
        value_line(r, 14, label, dyy, "(K * L**2)");
        value_line(r, 46, "DZY =", dzy, "(K * L**2)");
        value_line(r, 46, "DZZ =", dzz, "(K * L**2)");
        r.empty(2);
    }
    for (auto [about, v] : {std::pair{"( BEZ. AUF SCHWERPUNKT )", a.ditt}, {"( BEZUGSSYSTEM )", a.dittvrt}}) {
        r.empty();
        r.line(Record{}.at(11, "MASSENTRAEGHEITSMOMENT UM LAENGSACHSE:").at(54, about));
        value_line(r, 46, "IT  =", v, "(M*L)", 51);
        r.empty(2);
    }
    r.line(Record{}
               .at(1, "0")
               .at(32, "HAUPTACHSENWINKEL =")
               .at(52, d16(q.alpha))
               .at(70, "(RADIAN)")
               .at(81, "=")
               .at(82, form_f(a.degrees, 9, 2))
               .at(93, "(GRAD)"));
    r.empty();
    value_line(r, 13, "STEIFIGKEITSMOMENTE 2.GRADES:   DYY* =", q.dyyste, "(K * L**2)");
    value_line(r, 45, "DZZ* =", q.dzzste, "(K * L**2)");
    r.empty(3);
}

}  // namespace

// Zeroes the accumulators, then runs the steps in the order they depend on: centres and wall
// lengths, second moments about those centres, principal axes from those moments, then the print.
void section_quantities(Analysis& a, Report& r) {
    auto& q = quer;
    q.bx = q.m = q.yt = q.zt = q.dyy = q.dzy = q.dzz = q.itt = 0;
    a.iyyd = a.izyd = a.izzd = 0;
    const StaticMoments m = section_centres(a);
    second_moments(a, r, m);
    principal_axes(a, r);
    print_section_quantities(a, r);
}

void axial_flows(Analysis& a, Report& r) {
    using namespace gurt;
    using namespace wand;
    const auto& q = quer;
    // Moments moved from the reference origin to the stiffness centre, where qx acts with no
    // lever.
    a.msy = a.my - a.qx * q.zs;
    a.msz = a.mz + a.qx * q.ys;
    r.x("H1, MY, ZS, QX", {a.msy, a.my, q.zs, a.qx});
    r.x("H2, MZ ,YS ,QX", {a.msz, a.mz, q.ys, a.qx});
    r.x("H3", {a.degrees});
    r.x_empty();
    // a.my and a.mz are overwritten with the principal moments; the curvatures then divide by the
    // matching principal stiffness. With no moments, qx = 10 and bx = 5, every point has strain 2.
    a.my = a.cosa * a.msy + a.sina * a.msz;
    a.mz = a.cosa * a.msz - a.sina * a.msy;
    a.e0 = a.qx / q.bx;
    a.ky = a.my / q.dyyste;
    a.kz = -a.mz / q.dzzste;

    r.line(Record{}.at(1, "0").at(3, "GURT").at(10, "LAENGSKRAFT (K)").at(38, "DEHNUNG"));
    r.line(Record{}.at(15, "N(I)").at(39, "EPS(I)"));
    r.empty();
    for (int i = 1; i <= ig; ++i) {
        // Boom force is the strain at the boom point times its stiffness; epigu then divides the
        // stiffness back out.
        const double force = a.strain_at(yi(i), zi(i)) * bi(i);
        // A boom without stiffness is given strain 0 rather than 0/0.
        epigam::epigu(i) = bi(i) == 0 ? 0.0 : force / bi(i);
        r.line(Record{}.at(2, form_i(i, 4)).at(9, d16(force)).at(33, d16(epigam::epigu(i))));
    }
    r.x("H1, MY, ZS, QX", {a.e0, a.my, q.zs, a.qx});
    r.x("H2, MZ ,YS ,QX", {a.ky, a.mz, q.ys, a.qx});
    r.x("H3", {a.kz});
    r.x_empty();

    r.empty(3);
    r.line(Record{}
               .at(3, "WAND")
               .at(14, "L A E N G S K R A F T F L U E S S E    (K/L)")
               .at(81, "D   E   H   N   U   N   G   E   N"));
    r.line(Record{}
               .at(17, "NK(0)")
               .at(33, "NK(LK/2)")
               .at(54, "NK(LK)")
               .at(77, "EPSK(0)")
               .at(94, "EPSK(LK/2)")
               .at(114, "EPSK(LK)"));
    r.empty();
    for (int i = 1; i <= kw; ++i) {
        // Flows at the wall's start, midpoint and end, each the strain there times the wall's
        // stiffness per length; a wall with |bk| below 1e-9 gets strains 0.
        const double ym = (yk0(i) + yklk(i)) / 2, zm = (zk0(i) + zklk(i)) / 2;
        kraft::nx0(i) = a.strain_at(yk0(i), zk0(i)) * bk(i);
        kraft::nxl2(i) = a.strain_at(ym, zm) * bk(i);
        kraft::nxl(i) = a.strain_at(yklk(i), zklk(i)) * bk(i);
        const bool stiff = std::fabs(bk(i)) >= 1e-9;
        epigam::epi(i, 1) = stiff ? kraft::nx0(i) / bk(i) : 0.0;
        epigam::epi(i, 2) = stiff ? kraft::nxl2(i) / bk(i) : 0.0;
        epigam::epi(i, 3) = stiff ? kraft::nxl(i) / bk(i) : 0.0;
        wall_record(r, i, kraft::nx0(i), kraft::nxl2(i), kraft::nxl(i), epigam::epi(i, 1), epigam::epi(i, 2),
                    epigam::epi(i, 3));
    }
}

// One record per wall: the flows at start, middle and end, then the three strains, in columns
// matching the heading printed in axial_flows.
void wall_record(Report& r, int k, double f0, double f2, double fl, double s0, double s2, double sl) {
    r.line(Record{}
               .at(2, form_i(k, 4))
               .at(9, d16(f0))
               .at(28, d16(f2))
               .at(47, d16(fl))
               .at(71, d16(s0))
               .at(90, d16(s2))
               .at(109, d16(sl)));
}

}  // namespace zk::boxbeam
