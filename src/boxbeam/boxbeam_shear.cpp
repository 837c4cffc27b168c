// Shear flows: the per-wall coefficients, the closed-cell equation system and
// its solves; the shear centre, the twist, the mass moments about the shear
// centre and the torsional stiffness.
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>

#include "boxbeam/boxbeam_analysis.hpp"
#include "core/errorhandling.hpp"

namespace zk::boxbeam {

namespace {

// Sum of coefficient `v` over the walls of list `l` of `lists`.
double list_sum(const WallLists& lists, extent_t l, const Table<double, 1>& v) noexcept {
    double s = 0;
    // Each list entry is a wall number used as the index into v; an empty list (count 0) gives 0.
    for (int j = 1; j <= lists.count(l); ++j) s += v(lists.walls(j, l));
    return s;
}

// 1 / the largest magnitude among the wall coefficients of row `row`, or 1.
double row_scale(Analysis& a, int row) noexcept {
    // Divides the wall columns 1..kw of the row by their largest magnitude and returns the factor,
    // so callers multiply the row's right-hand-side entries by the same factor. Example:
    // coefficients 0.5 and -4 give m = 4 and f = 0.25, so they become 0.125 and -1. An all-zero
    // row keeps f = 1.
    double m = 0;
    for (int k = 1; k <= wand::kw; ++k) m = std::max(m, std::fabs(a.w.c(row, k)));
    const double f = m == 0 ? 1.0 : 1.0 / m;
    for (int k = 1; k <= wand::kw; ++k) a.w.c(row, k) *= f;
    return f;
}

// Sizes of one solve. Matrix columns 1..n hold the unknowns' coefficients and column rc the
// negative right-hand side, all read from the first rows of w.c.
struct Solve {
    int rows;        // rows of the system (printed)
    int n;           // unknowns
    int rc;          // right-hand-side column
    int error_rows;  // rows of the error vector
};

// The solve step shared by the four solves: `before` runs after the control
// print, just before the elimination.  False after a solver failure.
template <class Before>
bool solve(Analysis& a, Report& r, const Solve& s, Before before) {
    auto& w = a.w;
    if (r.extra()) {
        r.empty(3);
        r.line(Record{}.at(6, "KONTROLLAUSDRUCK GLEICHUNGSSYSTEM:"));
        r.empty();
        r.line(Record{}.at(6, "ANZAHL DER GLEICHUNGEN =").at(30, form_i(s.rows, 4)));
        r.line(Record{}.at(10, "ANZAHL DER SPALTEN =").at(30, form_i(s.rc - 1, 4)));
        r.empty(2);
        r.line(Record{}.at(6, "KOEFFIZIENTENMATRIX ( + LETZTE SPALTE = NEGATIVE RECHTE SEITE):"));
        r.empty();
        for (int i = 1; i <= s.rows; ++i) r.values13(&w.c(i, 1), s.rc, w.c.extent(0));
    }
    // tvert eliminates in place, so it gets the copy cc. That leaves c intact for the error vector
    // below and for the later solves, which rewrite only columns kwp1 and kwp2.
    for (int j = 1; j <= s.rc; ++j)
        for (int i = 1; i <= s.rows; ++i) w.cc(i, j) = w.c(i, j);
    // Column rc stores the negative right-hand side, so rv takes it negated.
    for (int i = 1; i <= s.rows; ++i) w.rv(i) = -w.cc(i, s.rc);
    before();
    // tvert uses only the first n + 1 rows and needs at least that many; rows beyond them affect
    // nothing but the error vector. A pivot at or below 1e-30 makes it return the failing step,
    // which is reported below. The unknowns land in kraft::t0.
    const int ifail = tvert(Mat(w.cc.data(), s.rows, s.n, w.cc.extent(0)), s.n, 1e-30, CVec(w.rv.data(), s.rows),
                            VecView<int>(w.irv.data(), s.rows), Vec(kraft::t0.data(), s.n));
    if (ifail != 0) {
        r.line(Record{}.at(2, "ABBRUCH DER REDUKTION IN SCHRITT").at(34, form_i(ifail, 3)).at(37,
                                                                                            ". PIVOTELEMENT IST ZU KLEIN"));
        return false;
    }
    if (r.extra()) {
        r.empty(3);
        r.line(Record{}.at(6, "LOESUNGEN DES GLEICHUNGSSYSTEMS:"));
        r.empty();
        r.values13(kraft::t0.data(), s.n);
        r.line(Record{}.at(1, "0").at(2, "FEHLERVEKTOR, LIEFERT HINWEISE UEBER DIE GENAUIGKEIT DER LOESUNG DES "
                                         "STATISCH UNBESTIMMTEN PROBLEMS"));
        r.empty();
        const CVec x(kraft::t0.data(), s.n);
        for (int i = 1; i <= s.error_rows; ++i) {
            // The view starts at c(i, 1). Stepping by extent(0), its n elements are c(i, 1..n),
            // and the view ends on the last of them.
            const CVec row(&w.c(i, 1), (s.n - 1) * w.c.extent(0) + 1);
            // Column rc is the negative right-hand side, so adding it to the row times x gives row
            // i's residual.
            const double e = std::fabs(w.c(i, s.rc) + qvskpx(row, x, s.n, static_cast<int>(w.c.extent(0)), 1));
            r.line(Record{}.at(2, d16(e)));
        }
    }
    return true;
}

bool solve(Analysis& a, Report& r, const Solve& s) {
    // Used by the solves that need nothing done between the control print and the elimination.
    return solve(a, r, s, [] {});
}

// Ends the process: the contour of cell i runs from boom b1 to boom b2, which
// no wall joins.
[[noreturn]] void missing_wall(Report& r, int i, int b1, int b2) {
    // The German message is printed only when the report is on; r.end ends the process with the
    // English text either way.
    if (r.on()) {
        r.line(Record{}.at(1, "0").at(5, "F E H L E R M E L D U N G:"));
        r.empty();
        r.line(Record{}
                   .at(6, "IN ZELLE")
                   .at(14, form_i(i, 4))
                   .at(20, "WURDE DIE WAND ZWISCHEN DEN GURTEN")
                   .at(54, form_i(b1, 4))
                   .at(60, "UND")
                   .at(63, form_i(b2, 4))
                   .at(69, "NICHT DEFINIERT !!"));
    }
    char text[128];
    // snprintf cuts the text to fit the 128-byte buffer.
    std::snprintf(text, sizeof text, "GetEquivalentXSection: cell %d: no wall joins booms %d and %d\n", i, b1, b2);
    r.end(text);
}

// The rows of the cells: the walls of each cell's contour (along it or
// against it) and the enclosed area.
void cell_rows(Analysis& a, Report& r) {
    using namespace wand;
    using namespace gurt;
    // Needs w.ruk filled for every wall, which assemble_shear_system does before calling this.
    // Cell i owns row ig + i, after the ig boom rows. Its coefficients are lk/gk, signed by the
    // wall's direction along the contour, and zfa(i) gets the signed sum of the walls' ruk.
    auto& w = a.w;
    const int az = zelle::az;
    for (int i = 1; i <= az; ++i) {
        const int ll = ig + i;
        double zf = 0;
        const int sides = zelle::iak(i);
        for (int j = 1; j <= sides; ++j) {
            // Consecutive booms of the contour form a side, and the last boom wraps to the first:
            // booms 4, 7, 9 give sides 4-7, 7-9 and 9-4.
            const int b1 = zelle::ia(j, i), b2 = zelle::ia(j < sides ? j + 1 : 1, i);
            int found = 0;
            // Stops at the first wall joining the two booms in either direction; later walls
            // between the same booms are not used.
            for (int k = 1; k <= kw && found == 0; ++k) {
                if (ig1(k) == b1 && ig2(k) == b2) {
                    w.iala.append(i, k);
                    w.c(ll, k) = w.lk(k) / gk(k);
                    zf += w.ruk(k);
                    found = k;
                } else if (ig1(k) == b2 && ig2(k) == b1) {
                    w.ibeta.append(i, k);
                    w.c(ll, k) = -w.lk(k) / gk(k);
                    zf -= w.ruk(k);  // against the contour: its area counts negative
                    found = k;
                }
            }
            if (found == 0) missing_wall(r, i, b1, b2);
        }
        w.zfa(i) = zf;
    }
}

}  // namespace

// Fills w.c. Rows 1..ig are the boom equilibria, ig+1..ig+az the cells and igaz1 the moment row.
// Columns 1..kw are the walls. Each solve later fills kw+1 (kwp1) and kw+2 (kwp2) as a right-hand
// side or, in the closed-section solves, as the twist unknown's column. Returns false when there
// are too many walls for the solver.
bool assemble_shear_system(Analysis& a, Report& r) {
    using namespace wand;
    using namespace gurt;
    const auto& q = quer;
    auto& w = a.w;
    const int az = zelle::az;
    a.igaz = ig + az;
    a.igaz1 = a.igaz + 1;
    a.kwp1 = kw + 1;
    a.kwp2 = kw + 2;
    // qy and qz turned through the angle of cosa and sina into the principal axes used by dyyste
    // and dzzste.
    a.qys = a.cosa * a.qy + a.sina * a.qz;
    a.qzs = a.cosa * a.qz - a.sina * a.qy;

    if (r.extra()) {
        r.line(Record{}.at(1, "0").at(5, "WAND").at(16, "SSTYK").at(34, "SSTZK").at(52, "DSIYK").at(70, "DSIZK"));
        r.empty();
    }
    a.rmx = 0;
    for (int k = 1; k <= kw; ++k) {
        const double lk = w.lk(k);
        double h1 = w.skyk(k) - q.zs * lk, h2 = w.skzk(k) - q.ys * lk;
        w.sstyk(k) = a.cosa * h1 - a.sina * h2;
        w.sstzk(k) = a.sina * h1 + a.cosa * h2;
        w.deltyk(k) = -(bk(k) / q.dyyste) * w.sstyk(k);
        w.deltzk(k) = -(bk(k) / q.dzzste) * w.sstzk(k);
        r.x_wall(k);
        r.x("SSTYK", {w.sstyk(k)});
        r.x("SSTZK", {w.sstzk(k)});
        r.x("DYYSTE", {q.dyyste});
        r.x("DZZSTE", {q.dzzste});
        r.x("DELTYK", {w.deltyk(k)});
        r.x("DELTZK", {w.deltzk(k)});
        r.x_empty();
        // (zklk + 2·zk0)/3 is the point one third of the way from the wall's start toward its end.
        // dsiyk and dsizk scale its rotated offset from (ys, zs) by lk²/2.
        h1 = (zklk(k) + 2 * zk0(k)) / 3 - q.zs;
        h2 = (yklk(k) + 2 * yk0(k)) / 3 - q.ys;
        const double dsiyk = (lk * lk / 2) * (a.cosa * h1 - a.sina * h2);
        const double dsizk = (lk * lk / 2) * (a.sina * h1 + a.cosa * h2);
        // fstsym and fstszm equal lk/2 times the rotated offset from (ys, zs) of the point a
        // quarter of the way along the wall, (zklk + 3·zk0)/4, written here with every term times
        // 4.
        h1 = zklk(k) + 3 * zk0(k) - 4 * q.zs;
        h2 = yklk(k) + 3 * yk0(k) - 4 * q.ys;
        w.fstsym(k) = (lk / 8) * (a.cosa * h1 - a.sina * h2);
        w.fstszm(k) = (lk / 8) * (a.cosa * h2 + a.sina * h1);
        // Cross product of the wall's direction with the offset of its start from (ys, zs): twice
        // the signed area of the triangle they span. Example: a wall (y, z) = (1, 0) to (1, 2)
        // with ys = zs = 0 gives 2·1 - 0·0 = 2, for a triangle of area 1.
        w.ruk(k) = (zklk(k) - zk0(k)) * (yk0(k) - q.ys) - (yklk(k) - yk0(k)) * (zk0(k) - q.zs);
        w.truyk(k) = dsiyk * w.ruk(k) / lk;
        w.truzk(k) = dsizk * w.ruk(k) / lk;
        w.ddqyk(k) = dsiyk * (bk(k) / gk(k)) / q.dyyste;
        w.ddqzk(k) = dsizk * (bk(k) / gk(k)) / q.dzzste;
        if (r.extra())
            r.line(Record{}
                       .at(2, form_i(k, 6))
                       .at(8, form_d(w.sstyk(k), 18, 9))
                       .at(26, form_d(w.sstzk(k), 18, 9))
                       .at(44, form_d(dsiyk, 18, 9))
                       .at(62, form_d(dsizk, 18, 9)));
        w.c(a.igaz1, k) = w.ruk(k);
        // the principal components, as in every other term of the system
        a.rmx += bk(k) * (w.truzk(k) * a.qys / q.dzzste + w.truyk(k) * a.qzs / q.dyyste);
    }
    // The moment row's factor is stored after the az cell factors, at az + 1.
    w.scale(az + 1) = row_scale(a, a.igaz1);

    // Each wall leaves its start boom ig1 with -1 and enters its end boom ig2 with +1. ial(i)
    // lists the walls ending at boom i, which the right-hand sides sum over. Boom rows are not
    // scaled.
    for (int i = 1; i <= ig; ++i)
        for (int k = 1; k <= kw; ++k) {
            if (ig1(k) == i) {
                w.c(i, k) = -1;
            } else if (ig2(k) == i) {
                w.c(i, k) = 1;
                w.ial.append(i, k);
            }
        }

    cell_rows(a, r);
    for (int i = 1; i <= az; ++i) w.scale(i) = row_scale(a, ig + i);

    // tvert needs at least n + 1 rows. The shear-centre solve has igaz rows and kw unknowns, and
    // the closed-section solves have igaz1 rows and kw + 1 unknowns, so both need kw ≤ igaz - 1.
    if (kw > a.igaz - 1) {
        errorhandling::report(-3, "GetEquivalentXSection: %d walls, more than ig + az - 1 = %d", kw, a.igaz - 1);
        return false;
    }
    return true;
}

// Makes two passes, one per principal direction. Pass 1 writes ymst from deltyk, ddqyk and dyyste;
// pass 2 writes zmst from the z-terms. Each pass solves the boom and cell rows, then takes the
// moment of the resulting flows. The results are rotated by cosa and sina and shifted by (ys, zs)
// into ymstac and zmstac.
bool shear_centre(Analysis& a, Report& r) {
    using namespace gurt;
    using namespace wand;
    auto& q = quer;
    auto& w = a.w;
    for (int pass = 1; pass <= 2; ++pass) {
        const auto& delta = pass == 1 ? w.deltyk : w.deltzk;
        const auto& ddq = pass == 1 ? w.ddqyk : w.ddqzk;
        for (int i = 1; i <= ig; ++i) {
            const double bend = pass == 1 ? bi(i) * a.zstar(yi(i), zi(i)) / q.dyyste
                                          : bi(i) * a.ystar(yi(i), zi(i)) / q.dzzste;
            w.c(i, a.kwp1) = list_sum(w.ial, i, delta) - bend;
        }
        for (int i = 1; i <= zelle::az; ++i)
            w.c(ig + i, a.kwp1) = w.scale(i) * (list_sum(w.ibeta, i, ddq) - list_sum(w.iala, i, ddq));
        // rows = igaz leaves out the moment row, and n = kw leaves out the twist unknown.
        if (!solve(a, r, {a.igaz, kw, a.kwp1, a.igaz})) return false;
        double sum = 0;
        for (int k = 1; k <= kw; ++k) {
            if (pass == 1)
                sum += kraft::t0(k) * w.ruk(k) - w.truyk(k) * (bk(k) / q.dyyste);
            else
                sum += w.truzk(k) * (bk(k) / q.dzzste) - kraft::t0(k) * w.ruk(k);
        }
        (pass == 1 ? q.ymst : q.zmst) = sum;
    }
    q.ymstac = q.ys + a.cosa * q.ymst - a.sina * q.zmst;
    q.zmstac = q.zs + a.sina * q.ymst + a.cosa * q.zmst;

    r.empty(3);
    r.line(Record{}.at(54, "BEZOGEN AUF").at(91, "BEZOGEN AUF"));
    r.line(Record{}.at(48, "STEIFIGKEITSMITTELPUNKT").at(93, "BEZUGSSYSTEM"));
    r.empty();
    for (auto [col, label, star, ref_label, ref] :
         {std::tuple{9, "KOORDINATEN DES SCHUBMITTELPUNKTS:   YM* =", q.ymst, "YM =", q.ymstac},
          {46, "ZM* =", q.zmst, "ZM =", q.zmstac}})
        r.line(Record{}.at(col, label).at(52, d16(star)).at(70, "(L)").at(84, ref_label).at(89, d16(ref)).at(107,
                                                                                                          "(L)"));
    r.empty(2);
    return true;
}

// Solves the flows of the load case. Column kwp2 is the right-hand side and, in a closed section,
// column kwp1 holds the coefficients of unknown kw + 1, the specific twist theta. It then derives
// each wall's flows at mid-length and at its end, and the shear strains.
bool load_case_flows(Analysis& a, Report& r) {
    using namespace gurt;
    using namespace wand;
    const auto& q = quer;
    auto& w = a.w;
    const int az = zelle::az;
    // Torque about the shear centre: mx plus the moments of qz and qy at the lever arms ymstac and
    // zmstac.
    const double mt = a.mx - q.ymstac * a.qz + q.zmstac * a.qy;
    const double h11 = a.qzs / q.dyyste, h22 = a.qys / q.dzzste;
    for (int i = 1; i <= ig; ++i) {
        const double sumy = list_sum(w.ial, i, w.deltyk), sumz = list_sum(w.ial, i, w.deltzk);
        w.c(i, a.kwp2) = a.qys * sumz + a.qzs * sumy - bi(i) * h11 * a.zstar(yi(i), zi(i)) -
                         bi(i) * h22 * a.ystar(yi(i), zi(i));
        // Boom equilibrium has no twist term.
        w.c(i, a.kwp1) = 0;
    }
    for (int i = 1; i <= az; ++i) {
        const int ll = ig + i;
        const double sumy = list_sum(w.iala, i, w.ddqyk), sumz = list_sum(w.iala, i, w.ddqzk);
        const double sumby = list_sum(w.ibeta, i, w.ddqyk), sumbz = list_sum(w.ibeta, i, w.ddqzk);
        w.c(ll, a.kwp2) = w.scale(i) * ((sumby - sumy) * a.qzs - (sumz - sumbz) * a.qys);
        // The twist enters each cell row through its signed area sum zfa, scaled like the rest of
        // the row.
        w.c(ll, a.kwp1) = w.scale(i) * -w.zfa(i);
    }
    w.c(a.igaz1, a.kwp2) = w.scale(az + 1) * (q.zmst * a.qys - mt - a.rmx - q.ymst * a.qzs);

    // With no cell the section is open: there is no twist unknown (n = kw), and the moment row is
    // left out of the error vector.
    const bool closed = az > 0;
    const bool solved =
        solve(a, r, {a.igaz1, closed ? kw + 1 : kw, a.kwp2, closed ? a.igaz1 : a.igaz}, [&] {
            if (!closed)
                r.line(Record{}.at(1, "0").at(2, "DRILLWINKEL KANN NICHT BERECHNET WERDEN, DA OFFENES PROFIL "
                                                 "\"KEINE\" DRILLSTEIFIGKEIT BESITZT."));
        });
    if (!solved) return false;

    r.empty(3);
    r.line(Record{}
               .at(3, "WAND")
               .at(14, "S  C  H  U  B  F  L  U  E  S  S  E    (K/L)")
               .at(81, "S C H U B V E R Z E R R U N G E N"));
    r.line(Record{}
               .at(17, "TK(0)")
               .at(33, "TK(LK/2)")
               .at(54, "TK(LK)")
               .at(77, "GAMK(0)")
               .at(94, "GAMK(LK/2)")
               .at(114, "GAMK(LK)"));
    r.empty();
    using kraft::t0, kraft::tl2, kraft::tl;
    for (int k = 1; k <= kw; ++k) {
        // tl2 and tl subtract from t0 the flow built up along the wall up to its middle and up to
        // its end.
        tl2(k) = t0(k) - (w.fstszm(k) * h22 + w.fstsym(k) * h11) * bk(k);
        tl(k) = t0(k) - (w.sstzk(k) * h22 + w.sstyk(k) * h11) * bk(k);
        auto& gam = epigam::gam;
        // A wall with gk = 0 gets strains of 0 instead of a division by zero.
        const bool free = gk(k) == 0;
        gam(k, 1) = free ? 0.0 : t0(k) / gk(k);
        gam(k, 2) = free ? 0.0 : tl2(k) / gk(k);
        gam(k, 3) = free ? 0.0 : tl(k) / gk(k);
        wall_record(r, k, t0(k), tl2(k), tl(k), gam(k, 1), gam(k, 2), gam(k, 3));
        r.x_wall(k);
        r.x("T0", {t0(k)});
        r.x("TL2", {tl2(k)});
        r.x("TL", {tl(k)});
        r.x("GK", {gk(k)});
        r.x("ZWA", {gam(k, 1)});
        r.x("ZWB", {gam(k, 2)});
        r.x("ZWC", {gam(k, 3)});
        r.x_empty();
        // Kept in t0_load because any later solve, such as the one in torsional_stiffness, writes
        // kraft::t0 again.
        w.t0_load(k) = t0(k);
    }
    if (closed) {
        r.empty(3);
        r.line(Record{}.at(1, "0").at(21, "SPEZIFISCHE VERDREHUNG THETA =").at(52, d16(t0(kw + 1))).at(70, "(1/L)"));
    }
    return true;
}

void mass_moments(Analysis& a, Report& r) {
    auto& q = quer;
    // (h1, h2) is the offset of (ys, zs) from (yt, zt). Together with ymst and zmst it enters the
    // q.m terms that move the rotated moments to the shear centre.
    const double h1 = q.ys - q.yt, h2 = q.zs - q.zt;
    const double sa = a.sina, ca = a.cosa;
    // iyyd, izzd and izyd are turned into the principal axes by cos2, sin2, sin2al and cos2al.
    q.iyys = a.iyyd * a.cos2 + a.izzd * a.sin2 - a.izyd * a.sin2al +
             q.m * q.zmst * (q.zmst + 2 * h2 * ca - 2 * h1 * sa);
    q.izys = 0.5 * a.sin2al * (a.iyyd - a.izzd) + a.izyd * a.cos2al +
             q.m * (q.zmst * q.ymst - (h1 * q.ymst - h2 * q.zmst) * sa + ca * (h2 * q.ymst + h1 * q.zmst));
    q.izzs = a.izzd * a.cos2 + a.iyyd * a.sin2 + a.izyd * a.sin2al +
             q.m * q.ymst * (q.ymst + 2 * h1 * ca + 2 * h2 * sa);

    r.empty(2);
    r.line(Record{}.at(19, "MASSENTRAEGHEITSMOMENTE:").at(48, "( BEZOGEN AUF EIN ZU DEN HAUPTACHSEN"));
    r.line(Record{}.at(50, "PARALLELES SYSTEM IM SCHUBMITTELPUNKT )"));
    r.empty();
    for (auto [label, v] : {std::pair{"IYY =", q.iyys}, {"IZY =", q.izys}, {"IZZ =", q.izzs}})
        r.line(Record{}.at(46, label).at(51, d16(v)).at(69, "(M*L)"));
    r.empty(2);
    r.empty();
    r.line(Record{}.at(11, "POLARES MASSENTRAEGHEITSMOMENTE:").at(48, "( BEZOGEN AUF DEN SCHWERPUNKT )"));
    r.empty();
    r.line(Record{}.at(46, "IT  =").at(51, d16(q.itt)).at(69, "(M*L)"));
    r.empty(2);
}

// Applies a unit torque. Every right-hand side is zero except the moment row's -scale(az + 1), a
// negated unit moment scaled like its row, and column kwp1 carries the cells' twist coefficients.
// The solved twist per unit torque gives dt = 1/theta; for example, theta = 0.004 gives dt = 250.
// An open section keeps dt = 0, and a failed solve closes the report.
bool torsional_stiffness(Analysis& a, Report& r) {
    auto& q = quer;
    auto& w = a.w;
    const int ig = gurt::ig, kw = wand::kw, az = zelle::az;
    q.dt = 0;
    if (az > 0) {
        for (int i = 1; i <= ig; ++i) w.c(i, a.kwp1) = w.c(i, a.kwp2) = 0;
        for (int i = 1; i <= az; ++i) {
            w.c(ig + i, a.kwp1) = -w.scale(i) * w.zfa(i);
            w.c(ig + i, a.kwp2) = 0;
        }
        w.c(a.igaz1, a.kwp1) = 0;
        w.c(a.igaz1, a.kwp2) = -w.scale(az + 1);
        if (!solve(a, r, {a.igaz1, kw + 1, a.kwp2, a.igaz1})) {
            r.close_report();
            return false;
        }
        q.dt = 1 / kraft::t0(kw + 1);
    }
    r.empty(2);
    r.line(Record{}.at(27, "TORSIONSSTEIFIGKEIT DT =").at(51, d16(q.dt)).at(69, "(K * L**2)"));
    return true;
}

}  // namespace zk::boxbeam
