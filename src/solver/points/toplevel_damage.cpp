// The damage framework at a ply point: gen_damage with its solver entries
// usdfld_dmg (implicit) and vusdfld_dmg (explicit, a block of points), and the
// state initialisation gen_sdvini.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>

#include "core/damagedata.hpp"
#include "core/elementdata.hpp"
#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/jobdata.hpp"
#include "core/loaddata.hpp"
#include "core/materialdata.hpp"
#include "core/nodaldata.hpp"
#include "core/nonfinite.hpp"
#include "core/sectiondata.hpp"
#include "failure/damage/damage.hpp"
#include "failure/damage/degradation.hpp"
#include "mechanics/elements/elementhandling.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/loads/interaction.hpp"
#include "numerics/signalprocessing.hpp"
#include "numerics/small_buffer.hpp"
#include "solver/cards/iohandling.hpp"
#include "solver/points/toplevel_damage.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace zk::toplevel {

namespace {

using jobdata::step_dic;
using jobdata::step_fatigue;
using jobdata::step_impact;
using jobdata::step_initialization;
using jobdata::step_relaxation;
using jobdata::step_structresponse;

// -3 "gen_damage: <what> <value>".
void refuse(std::string_view what, double value) noexcept {
    errorhandling::report(-3, "gen_damage: %.*s %.15g", static_cast<int>(what.size()), what.data(), value);
}
// -3 "gen_damage: <table> <what> <value>".
void refuse_table(std::string_view table, std::string_view what, double value) noexcept {
    errorhandling::report(-3, "gen_damage: %.*s %.*s %.15g", static_cast<int>(table.size()), table.data(),
                          static_cast<int>(what.size()), what.data(), value);
}

// A slot read as an index: its truncation, or INT_MIN (never an index) when
// it is not finite or lies beyond the 4-byte integers.
int slot_index(double v) noexcept {
    return std::isfinite(v) && std::abs(v) < 2147483648.0 ? static_cast<int>(v) : INT_MIN;
}

// Position (1-based) of value among the first count entries of list, -1
// when it is not there or the list is absent.
int find_location(const Table<int, 1>& list, long count, int value) noexcept {
    if (!list.allocated()) return -1;
    const long n = std::min<long>(count, static_cast<long>(list.extent(0)));
    for (long k = 1; k <= n; ++k)
        if (list(k) == value) return static_cast<int>(k);
    return -1;
}

bool any_nonzero(const double* p, std::ptrdiff_t n) noexcept {
    return std::any_of(p, p + n, [](double v) { return v != 0.0; });
}

Vec6 six(const double* p) noexcept { return load<Vec6>(p); }

// The type of step kstep; none while the step table is absent (no job), none
// and -3 when kstep lies outside it.
std::optional<int> step_type(int kstep) noexcept {
    const auto& st = jobdata::stepid;
    if (!st.allocated()) return std::nullopt;
    if (!st.contains(kstep)) {
        refuse("step outside the step table, kstep =", kstep);
        return std::nullopt;
    }
    return st(kstep);
}

// The point and what the steps share.  The field variables are written
// only by a call in which nothing was not finite: by the failure evaluation
// or, at the end, as zeros.
struct State {
    DamageBlock& b;
    const DamagePoint& p;
    Mat field;
    bool fields_written = false;
    bool table = false;  // the explicit table is present
    int ply = 0, sec = 0, ielem = 0, ispt = 1;
    NonFinite bad{};  // the first value that was not finite
    double& s(int k) noexcept { return b[k - 1]; }
    double s(int k) const noexcept { return b[k - 1]; }
    Vec6 table_stress() const noexcept { return to_notation(six(p.table->data() + 1), Notation::voigt, Notation::nye); }
};

// Ply and section of the point within the section counts; -3 otherwise.
bool ply_section_ok(State& st) noexcept {
    if (st.ply < 1 || st.ply > sectiondata::nplies) {
        refuse("ply outside the sections, slot 21 =", st.s(21));
        return false;
    }
    if (st.sec < 1 || st.sec > sectiondata::nsec) {
        refuse("section outside the sections, slot 22 =", st.s(22));
        return false;
    }
    return true;
}

// Column (ply, sec) of a per-ply table of at least `rows` rows: null when
// the table is absent, null and -3 (ok = false) when it does not cover it.
template <class T>
const T* ply_column(const Table<T, 3>& t, std::string_view name, extent_t rows, int ply, int sec, bool& ok) noexcept {
    if (!t.allocated()) return nullptr;
    if (t.extent(0) < rows) {
        refuse_table(name, "has too few rows, rows =", static_cast<double>(t.extent(0)));
    } else if (ply > t.extent(1)) {
        refuse_table(name, "does not cover the ply, ply =", ply);
    } else if (sec > t.extent(2)) {
        refuse_table(name, "does not cover the section, section =", sec);
    } else {
        return &t(1, ply, sec);
    }
    ok = false;
    return nullptr;
}
// The same for a per-section table of plies (nplies, nsec).
const double* section_column(const Table<double, 2>& t, std::string_view name, int last_ply, int sec,
                             bool& ok) noexcept {
    if (!t.allocated()) return nullptr;
    if (last_ply > t.extent(0)) {
        refuse_table(name, "does not cover the ply, ply =", last_ply);
    } else if (sec > t.extent(1)) {
        refuse_table(name, "does not cover the section, section =", sec);
    } else {
        return &t(1, sec);
    }
    ok = false;
    return nullptr;
}

// The columns of the point's ply that the failure evaluation reads.
struct PlyColumns {
    const int* pfflags = nullptr;                // 5 criterion codes
    const double* psprops = nullptr;             // strengths (10)
    const double* peprops = nullptr;             // elastic constants (9)
    const double* upper_psprops = nullptr;       // of ply + 1 (below the top ply)
    const double* upper_peprops = nullptr;
    CVec pdprops;                                // criterion parameters, empty when absent
    SVec<12> dmax = builtin_dmax;  // maximum damages
    const int* peflags = nullptr;                // 5 evolution flags, null: all 0
    const double* pfprops = nullptr;             // fracture toughnesses (rows 1-5), null: none
    bool pfprops_short = false;                  // a table of fewer than five rows
    const double* orientation = nullptr;         // plies 1.. of the section, null: none
    const double* thickness = nullptr;
    int itns = 0, itshr = 0;  // recovery switches of the section
    bool seflags = false;     // the switches are given
};

// False when the evaluation cannot run: a required table absent (nothing
// recorded) or a table that does not cover the point (recorded).
bool evaluation_columns(PlyColumns& c, int ply, int sec) noexcept {
    using namespace materialdata;
    bool ok = true;
    c.pfflags = ply_column(pfflags, "pfflags", 5, ply, sec, ok);
    c.psprops = ply_column(psprops, "psprops", 10, ply, sec, ok);
    c.peprops = ply_column(peprops, "peprops", 9, ply, sec, ok);
    const bool below_top = ply < sectiondata::nplies;
    if (below_top) {
        c.upper_psprops = ply_column(psprops, "psprops", 10, ply + 1, sec, ok);
        c.upper_peprops = ply_column(peprops, "peprops", 9, ply + 1, sec, ok);
    }
    if (const double* pd = ply_column(pdprops, "pdprops", 0, ply, sec, ok)) c.pdprops = CVec(pd, pdprops.extent(0));
    const double* limits = ply_column(pelimits, "pelimits", 12, ply, sec, ok);
    c.peflags = ply_column(peflags, "peflags", 5, ply, sec, ok);
    // the toughnesses serve the fracture-energy degradation only: a card
    // without "+Fracture" leaves a table of one row, which means none here
    if (pfprops.allocated() && pfprops.extent(0) < 5)
        c.pfprops_short = true;
    else
        c.pfprops = ply_column(pfprops, "pfprops", 5, ply, sec, ok);
    const int top = below_top ? ply + 1 : ply;
    c.orientation = section_column(sectiondata::plyorientation, "plyorientation", top, sec, ok);
    c.thickness = section_column(sectiondata::plythickness, "plythickness", top, sec, ok);
    const auto& sf = sectiondata::seflags;
    if (sf.allocated()) {
        if (sf.extent(0) < 2 || sec > sf.extent(1)) {
            refuse_table("seflags", "does not cover the section, section =", sec);
            ok = false;
        } else {
            c.itns = sf(1, sec);
            c.itshr = sf(2, sec);
            c.seflags = true;
        }
    }
    if (!ok || !c.pfflags || !c.psprops || !c.peprops) return false;
    if (limits && std::none_of(limits, limits + 12, [](double v) { return v == -1.0; }))
        std::copy_n(limits, 12, c.dmax.begin());
    return true;
}

// ---- first increment --------------------------------------------------------------

void first_step_bookkeeping(State& st, std::optional<int> type) {
    const DamagePoint& p = st.p;
    // the impactors' nearest point of the structure, once per point
    const auto& dp = loaddata::dprops;
    if (st.ply == 1 && dp.allocated()) {
        const int nimp = loaddata::nimp;
        if (nimp < 0 || nimp > dp.extent(1)) {
            refuse("impactor count outside dprops, nimp =", nimp);
        } else {
            const Vec3 lengths = st.table ? load<Vec3>(p.table->data() + 13) : Vec3{};
            interaction::contact_area(Mat(loaddata::dprops.data(), dp.extent(0), nimp), p.coord, p.noel,
                                      st.table ? &lengths : nullptr);
        }
    }
    // the element reference data of the initialisation step
    const auto& po = sectiondata::plyorientation;
    if (p.npt == 1 && type && po.allocated() && (elementdata::nelem == 0 || *type == step_initialization)) {
        // the reference record of ply 1 reads the section's orientation
        if (st.ply == 1 && (st.sec < 1 || st.sec > sectiondata::nsec || st.sec > po.extent(1))) {
            refuse("section outside the sections, slot 22 =", st.s(22));
            return;
        }
        const auto& st_table = jobdata::stepid;
        const int next = st_table.contains(2) ? st_table(2) : step_fatigue;  // a one-step job: the default type
        elementhandling::element_ref_orientation(1, p.tdirect, CMat(po.data(), po.extent(0), po.extent(1)), p.noel,
                                                 st.ispt, st.ply, st.sec, next);
    }
}

// Largest section-point number of the point's element.
void count_section_points(const State& st) noexcept {
    if (elementdata::nelem <= 0) return;
    const int e = find_location(elementdata::elemlist, elementdata::nelem, st.p.noel);
    auto& nsp = sectiondata::nsectionpoints;
    if (e < 1 || !nsp.allocated()) return;
    if (e > nsp.extent(0)) {
        refuse("element slot outside nsectionpoints, slot =", e);
        return;
    }
    nsp(e) = std::max(nsp(e), st.ispt);
}

// ---- stored ply stresses ----------------------------------------------------------

// Whether sestress-like storage t holds (ply point ipp, point npt, element e).
bool holds(const Table<double, 4>& t, std::string_view name, long long ipp, int npt, int e) noexcept {
    if (t.extent(0) < 6) {
        refuse_table(name, "has too few rows, rows =", static_cast<double>(t.extent(0)));
    } else if (ipp < 1 || ipp > t.extent(1)) {
        refuse_table(name, "does not hold the ply point, ipp =", static_cast<double>(ipp));
    } else if (npt < 1 || npt > t.extent(2)) {
        refuse_table(name, "does not hold the integration point, npt =", npt);
    } else if (e > t.extent(3)) {
        refuse_table(name, "does not hold the element slot, slot =", e);
    } else {
        return true;
    }
    return false;
}

// Section points per ply of element slot e (1 while nsectionpoints is absent).
std::optional<long long> points_per_ply(int e) noexcept {
    const auto& nsp = sectiondata::nsectionpoints;
    if (!nsp.allocated()) return 1;
    if (e < 1 || e > nsp.extent(0)) {
        refuse("element slot outside nsectionpoints, slot =", e);
        return std::nullopt;
    }
    return nsp(e);
}

long long ply_point(const State& st, long long n) noexcept {
    return (std::max(st.p.layer, 1) - 1LL) * n + st.ispt;
}

// The shell stress recovery of the point's element from the shared tables.
void recover_transverse(const State& st, const PlyColumns& c) {
    using namespace sectiondata;
    const auto& nc = nodaldata::nodalcoords;
    const auto& nm = nodaldata::nodesmotion;
    const auto& pe = materialdata::peprops;
    const auto& ml = materialdata::matidlist;
    const auto& ec = elementdata::elemcurvatures;
    const auto& ek = elementdata::elemkind;
    struct Need {
        bool allocated;
        std::string_view name;
    };
    const Need needs[] = {{tshearstress.allocated(), "tshearstress"}, {nc.allocated(), "nodalcoords"},
                          {nm.allocated(), "nodesmotion"},           {sestress.allocated(), "sestress"},
                          {sehmatrix.allocated(), "sehmatrix"},      {sefmatrix.allocated(), "sefmatrix"},
                          {plyzcoord.allocated(), "plyzcoord"},      {plyorientation.allocated(), "plyorientation"},
                          {plythickness.allocated(), "plythickness"}, {pe.allocated(), "peprops"},
                          {ml.allocated(), "matidlist"},             {ec.allocated(), "elemcurvatures"}};
    for (const Need& n : needs) {
        if (n.allocated) continue;
        errorhandling::report(-3, "gen_damage: shell stress recovery without %.*s", static_cast<int>(n.name.size()),
                              n.name.data());
        return;
    }
    const extent_t np = ml.extent(0), ns = ml.extent(1);
    // the layouts the recovery reads the tables in
    const bool fits = tshearstress.extent(1) == 2 && tshearstress.extent(2) == 4 && sestress.extent(2) >= 4 &&
                      sestress.extent(1) == tshearstress.extent(0) && sehmatrix.extent(0) == 2 &&
                      sehmatrix.extent(1) == 2 && sefmatrix.extent(1) == 4 && nm.extent(1) == nc.extent(1) &&
                      plyorientation.extent(0) >= np &&
                      plyorientation.extent(1) >= ns && plythickness.extent(0) >= np &&
                      plythickness.extent(1) >= ns && pe.extent(0) >= 9 && pe.extent(1) >= np && pe.extent(2) >= ns;
    if (!fits) {
        errorhandling::report_error(-3, "gen_damage: tables of the shell stress recovery do not fit together");
        return;
    }
    // the first nine rows of every elastic column, compact when the table
    // holds further temperature blocks
    SmallBuffer<double, 9 * 32> compact(pe.extent(0) == 9 ? 1 : 9 * np * ns);
    const double* elastic = pe.data();
    if (pe.extent(0) != 9) {
        for (extent_t s = 1; s <= ns; ++s)
            for (extent_t k = 1; k <= np; ++k)
                std::copy_n(&pe(1, k, s), 9, compact.data() + 9 * ((k - 1) + np * (s - 1)));
        elastic = compact.data();
    }
    elementhandling::TransverseTables t;
    t.tnormalstress = Mat(tnormalstress.data(), tnormalstress.extent(0), tnormalstress.extent(1));
    t.tshearstress = Mat(tshearstress.data(), tshearstress.extent(0), 8 * tshearstress.extent(3));
    t.nodalcoords = CMat(nc.data(), nc.extent(0), nc.extent(1) * nc.extent(2));
    t.nodesmotion = CMat(nm.data(), nm.extent(0), nm.extent(1) * nm.extent(2));
    t.sestress =
        CMat(sestress.data(), sestress.extent(0), sestress.extent(1) * sestress.extent(2) * sestress.extent(3));
    t.sestress_points = sestress.extent(2);
    t.sehmatrix = CMat(sehmatrix.data(), 2, 2 * sehmatrix.extent(2));
    t.sefmatrix = CMat(sefmatrix.data(), sefmatrix.extent(0), 4 * sefmatrix.extent(2));
    t.plyzcoord = CMat(plyzcoord.data(), plyzcoord.extent(0), plyzcoord.extent(1));
    t.sections = {MatView<const int>(ml.data(), np, ns),
                  CMat(plyorientation.data(), np, ns, plyorientation.extent(0)),
                  CMat(plythickness.data(), np, ns, plythickness.extent(0)), elastic};
    t.elemsectionpoints = VecView<const int>(nsectionpoints.data(), nsectionpoints.extent(0));
    t.elemcurvatures = CMat(ec.data(), ec.extent(0), ec.extent(1));
    t.elemkind = VecView<const int>(ek.data(), ek.extent(0));
    t.nnodes = nc.extent(1);
    elementhandling::shell_transverse_stresses(t, st.ielem, st.p.npt, st.sec, c.itns, c.itshr);
}

// The stresses of an interface point's neighbours.
struct Interface {
    bool present = false;
    Vec6 lower{}, upper{};
};

// Step 6: the stored ply stress of the point replaces slots 1-6 when it is
// not all zero; at the top point of a ply below the top ply the stresses of
// the two plies' middle points are returned.
Interface stored_stresses(State& st, const PlyColumns& c) {
    using namespace sectiondata;
    Interface out;
    if (!nsectionpoints.allocated()) return out;
    const DamagePoint& p = st.p;
    if (!(st.s(23) > 0.0))
        st.s(23) = elementdata::nelem > 0 ? find_location(elementdata::elemlist, elementdata::nelem, p.noel) : -1;
    st.ielem = slot_index(st.s(23));
    if (st.ielem < 0 && st.ielem != INT_MIN) return out;  // not an element of the list
    const auto& ek = elementdata::elemkind;
    if (st.ielem < 1 || st.ielem > nsectionpoints.extent(0) || (ek.allocated() && st.ielem > ek.extent(0))) {
        refuse("element slot outside the element tables, slot 23 =", st.s(23));
        return out;
    }
    const int e = st.ielem, ply = st.ply, npt = p.npt;
    const long long n = nsectionpoints(e);
    const int kind = ek.allocated() ? ek(e) : elementdata::kind_other;
    const bool shell =
        (kind >= elementdata::kind_s4 && kind <= elementdata::kind_s8r5) || kind == elementdata::kind_stri;
    if (shell && tnormalstress.allocated() && c.seflags) recover_transverse(st, c);

    // the point's place in its ply: top, bottom or middle
    long long z;
    if (st.ispt == n) {
        z = 2LL * ply + 1;
        out.present = ply != nplies;
    } else if (st.ispt == 1 || n == 0) {
        z = 2LL * ply - 1;
    } else {
        z = 2LL * ply;
    }
    const long long ipp = ply_point(st, n);
    const long long mid_lower = ply * n - n / 2, mid_upper = (ply + 1) * n - n / 2;
    Vec6 own{};
    if (sestress.allocated()) {
        if (!holds(sestress, "sestress", ipp, npt, e)) return {};
        own = six(&sestress(1, ipp, npt, e));
        if (out.present) {
            if (!holds(sestress, "sestress", mid_lower, npt, e) || !holds(sestress, "sestress", mid_upper, npt, e))
                return {};
            out.lower = six(&sestress(1, mid_lower, npt, e));
            out.upper = six(&sestress(1, mid_upper, npt, e));
        }
    }
    // the transverse stresses of the shell stress recovery
    if (kind <= elementdata::kind_stri) {
        const auto& tn = tnormalstress;
        if (tn.allocated() && e <= tn.extent(1) && any_nonzero(&tn(1, e), tn.extent(0))) {
            const long long top = out.present ? 2LL * ply + 2 : z;
            if (std::max(z, top) > tn.extent(0)) {
                refuse_table("tnormalstress", "does not hold the point, z =", static_cast<double>(std::max(z, top)));
            } else {
                own[2] = tn(z, e);
                if (out.present) {
                    out.lower[2] = tn(2LL * ply, e);
                    out.upper[2] = tn(2LL * ply + 2, e);
                }
            }
        }
        const auto& ts = tshearstress;
        if (ts.allocated() && ts.extent(1) >= 2 && npt >= 1 && npt <= ts.extent(2) && e <= ts.extent(3)) {
            const long long last = out.present ? std::max({ipp, mid_lower, mid_upper}) : ipp;
            const long long first = out.present ? std::min({ipp, mid_lower, mid_upper}) : ipp;
            // column 1 holds the 23, column 2 the 13 component
            for (int col = 2; col >= 1; --col) {
                if (!any_nonzero(&ts(1, col, npt, e), ts.extent(0))) continue;
                if (first < 1 || last > ts.extent(0)) {
                    refuse_table("tshearstress", "does not hold the ply point, ipp =", static_cast<double>(ipp));
                    break;
                }
                const int slot = col == 2 ? 4 : 5;
                own[slot] = ts(ipp, col, npt, e);
                if (out.present) {
                    out.lower[slot] = ts(mid_lower, col, npt, e);
                    out.upper[slot] = ts(mid_upper, col, npt, e);
                }
            }
        }
    }
    if (any_nonzero(own.data(), 6)) std::copy(own.begin(), own.end(), &st.s(1));
    return out;
}

// ---- failure evaluation -----------------------------------------------------------

// Characteristic lengths of a brick element along the material directions.
void brick_lengths(const State& st) noexcept {
    const auto& ek = elementdata::elemkind;
    auto& el = elementdata::elemlength;
    const auto& nc = nodaldata::nodalcoords;
    const int e = st.ielem;
    if (e < 1 || !ek.allocated() || !el.allocated() || !nc.allocated() || e > ek.extent(0)) return;
    if (ek(e) != elementdata::kind_sc8 && ek(e) != elementdata::kind_c3d) return;
    if (el.extent(0) < 3 || e > el.extent(1)) {
        refuse("element slot outside elemlength, slot =", e);
        return;
    }
    if (nc.extent(0) < 3 || nc.extent(1) < 8 || e > nc.extent(2)) {
        refuse("element slot outside nodalcoords, slot =", e);
        return;
    }
    const bool unset = el(1, e) == -1.0 && el(2, e) == -1.0 && el(3, e) == -1.0;
    if (!unset && st.s(35) == st.p.celent) return;
    const Vec3 len = elementhandling::hex8_lengths(st.p.tdirect, CMat(&nc(1, 1, e), 3, 8, nc.extent(0)));
    std::copy(len.begin(), len.end(), &el(1, e));
}

// The Bogenfeld law on stress, strain and lengths that are finite (its
// state in slots 27-30 then holds what the law gives, its 0/0 at zero
// traction included); 0 and the first value noted otherwise.
double bogenfeld_finite(State& st, Vec sdv, const Vec6& s, const Vec6& eps, const Vec3& len, CVec props) noexcept {
    if (!st.bad.check("ply stress", s) || !st.bad.check("ply strain", eps) ||
        !st.bad.check("element length", len) || !st.bad.check("fracture toughness", props.span()))
        return 0.0;
    return degradation::bogenfeld(sdv, s, eps, len, props);
}

// Step 12b: the matrix damage of the Bogenfeld fracture-plane degradation.
double bogenfeld_damage(State& st, const PlyColumns& c) noexcept {
    const double props_[5] = {st.s(25), c.pfprops[1], c.pfprops[2], c.pfprops[3], c.pfprops[4]};
    const CVec props(props_, 5);
    const Vec sdv(&st.s(27), 4);
    const auto& ss = sectiondata::sestress;
    const auto& se = sectiondata::sestrain;
    const auto& el = elementdata::elemlength;
    if (ss.allocated() && se.allocated() && el.allocated()) {
        const int e = st.ielem;
        const auto n = points_per_ply(e);
        if (!n) return 0.0;
        const long long ipp = ply_point(st, *n);
        if (e < 1 || e > el.extent(1) || el.extent(0) < 3) {
            refuse("element slot outside elemlength, slot =", e);
            return 0.0;
        }
        if (!holds(ss, "sestress", ipp, st.p.npt, e) || !holds(se, "sestrain", ipp, st.p.npt, e)) return 0.0;
        const Vec6 s = to_notation(six(&ss(1, ipp, st.p.npt, e)), Notation::nye, Notation::voigt);
        const Vec6 eps = to_notation(six(&se(1, ipp, st.p.npt, e)), Notation::nye, Notation::voigt);
        return bogenfeld_finite(st, sdv, s, eps, load<Vec3>(&el(1, e)), props);
    }
    if (!st.table) return 0.0;
    const double* tb = st.p.table->data();
    return bogenfeld_finite(st, sdv, six(tb + 1), six(tb + 7), load<Vec3>(tb + 13), props);
}

// Steps 6 to 13.
void failure_evaluation(State& st) {
    if (!ply_section_ok(st)) return;
    PlyColumns c;
    if (!evaluation_columns(c, st.ply, st.sec)) return;
    const Interface itf = stored_stresses(st, c);

    // the criteria on slots 1-6
    const Vec6 s = six(&st.s(1));
    if (!st.bad.check("ply stress", s)) return;
    const damage::Strengths x = damage::strengths_of(c.psprops);
    const Props9 e = damage::elastic_of(c.peprops);
    const damage::Outcome gp = damage::general_failure(s, x, c.pfflags[0]);
    const damage::Outcome fb = damage::fiber_breakage(s, e, x, c.pfflags[1]);
    const damage::MatrixOutcome mc = damage::matrix_cracking(s, e, x, c.pdprops, c.pfflags[2]);
    const double angle = mc.index >= 1.0 ? mc.angle : -1.0;  // the angle of a failing plane
    const damage::Outcome cc = damage::core_crushing(c.pfflags[4]);
    damage::Outcome del;
    if (itf.present && c.orientation && c.thickness) {
        const int k = st.ply - 1;
        const damage::InterfacePly lower{itf.lower, e, x, c.orientation[k], c.thickness[k]};
        const damage::InterfacePly upper{itf.upper, damage::elastic_of(c.upper_peprops),
                                         damage::strengths_of(c.upper_psprops), c.orientation[k + 1],
                                         c.thickness[k + 1]};
        del = damage::delamination(s[2], lower, upper, c.pfflags[3]);
    }

    // flags (never decreasing) and the indices of this evaluation
    const double flags[5] = {gp.flag, fb.flag, mc.flag, del.flag, cc.flag};
    const double indices[5] = {gp.index, fb.index, mc.index, del.index, cc.index};
    if (!st.bad.check("failure index", indices)) return;
    for (int k = 0; k < 5; ++k) {
        st.s(7 + k) = std::max(st.s(7 + k), flags[k]);
        st.s(13 + k) = indices[k];
    }
    st.s(12) = std::max(st.s(12), 0.0);
    // the fracture plane of the first matrix failure
    if (st.s(24) == -1.0 && st.s(25) == -1.0 && st.s(9) == 1.0 && angle != -1.0) {
        if (!st.bad.check("fracture angle", angle)) return;
        st.s(24) = angle;
        st.s(25) = lamina::phi_measured_from_xz_plane(angle, true);
    }
    st.s(26) = 400.0 * st.s(8) + 40.0 * st.s(9) + 4.0 * st.s(10);
    brick_lengths(st);

    double dmc = 0.0;
    const std::ptrdiff_t nfield = st.field.cols;
    if (nfield > 4) {
        const bool bogenfeld = nfield > 6 && c.peflags && c.peflags[2] == 2 && st.s(25) != -1.0;
        if (bogenfeld && c.pfprops_short)
            refuse_table("pfprops", "has too few rows, rows =",
                         static_cast<double>(materialdata::pfprops.extent(0)));
        // a damage that is not a number (the law's 0/0 at zero strain across
        // the plane) raises neither field 7 nor slot 20 below
        if (bogenfeld && c.pfprops) dmc = bogenfeld_damage(st, c);
        if (st.bad) return;
        for (std::ptrdiff_t k = 0; k < nfield; ++k) st.field(0, k) = 0.0;
        for (int k = 0; k < 5; ++k) st.field(0, k) = c.peflags && c.peflags[k] != 0 ? st.s(7 + k) : 0.0;
        if (bogenfeld && c.pfprops) {
            st.field(0, 5) = st.s(25) / std::numbers::pi;
            st.field(0, 6) = std::max(0.0, signalprocessing::limit(dmc, 0.0, c.dmax[2]));
        }
        st.fields_written = true;
    }
    // stiffness factors (only ever decreasing)
    st.s(18) = std::min(st.s(18), 1.0);
    st.s(19) = std::min(st.s(19), 1.0 - signalprocessing::limit(0.0, 0.0, c.dmax[1]));
    st.s(20) = std::min(st.s(20), 1.0 - signalprocessing::limit(dmc, 0.0, c.dmax[2]));
}

// Step 14: damage 1 of the point's ply grows to cover a failed point.
void grow_damage(State& st) noexcept {
    if (std::none_of(&st.s(7), &st.s(7) + 5, [](double v) { return v >= 1.0; })) return;
    if (damagedata::ndmg < 1) return;  // no damage to grow
    if (!ply_section_ok(st)) return;
    damage::update_dds(load<SVec<5>>(&st.s(7)), st.p.coord, {0.0, 0.0, 0.0}, st.p.tdirect, st.ply, st.sec, 1);
}

// Step 16: the explicit ply stress into the storage of the point.
void store_explicit_stress(const State& st) noexcept {
    auto& ss = sectiondata::sestress;
    const int e = st.ielem;
    if (!ss.allocated() || e <= 0) return;
    const auto n = points_per_ply(e);
    if (!n) return;
    const long long ipp = ply_point(st, *n);
    if (!holds(ss, "sestress", ipp, st.p.npt, e)) return;
    const Vec6 s = st.table_stress();
    std::copy(s.begin(), s.end(), &ss(1, ipp, st.p.npt, e));
}

std::string_view trimmed(std::string_view s) noexcept {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

}  // namespace

bool table_present(const double* table) noexcept {
    return table != nullptr && std::any_of(table, table + 16, [](double v) { return v != -1.0; });
}

int explicit_increment(double steptime, double dt) noexcept {
    if (dt == 0.0) return 0;
    const double q = std::ceil(steptime / dt - 2.220446049250313e-16);
    return std::isfinite(q) && q > -2147483649.0 && q < 2147483648.0 ? static_cast<int>(q) : 0;
}

bool mark_fresh_state(Vec statev) noexcept {
    if (statev.empty() || any_nonzero(statev.data, statev.size())) return false;
    statev[statev.size() - 1] = largest_double;
    return true;
}

namespace {

// The end of a call: the field variables and the explicit ply stress; when
// the call met a value that was not finite only its record (the caller keeps
// the block it stored).
inline bool finish(State& st) {
    if (st.bad) {
        st.bad.report("gen_damage");
        return false;
    }
    if (st.field.cols > 4 && !st.fields_written)
        for (std::ptrdiff_t k = 0; k < st.field.cols; ++k) st.field(0, k) = 0.0;
    if (st.table) store_explicit_stress(st);
    return true;
}

}  // namespace

bool damage_point(DamageBlock& block, Mat field, const DamagePoint& p) {
    State st{block, p, field};
    st.table = p.table != nullptr && table_present(p.table->data());
    if (st.table) {
        const Vec6 s = st.table_stress();
        st.bad.check("ply stress", s);
        std::copy(s.begin(), s.end(), &st.s(1));
    }
    // ply and section at the first call
    if (st.s(21) == 0.0 || st.s(22) == 0.0) {
        st.s(21) = std::max(1, std::min(p.layer, sectiondata::nplies));
        st.s(22) = 1.0;
        const std::string_view name = trimmed(p.cmname);
        const int ltag = iohandling::get_xid_from_string(name, 'l');
        if (ltag > 0) st.s(21) = std::max(st.s(21), static_cast<double>(ltag));
        const int stag = iohandling::get_xid_from_string(name, 's');
        if (stag > 0) st.s(22) = find_location(sectiondata::secidlist, sectiondata::nsec, stag);
    }
    if (field.cols > 6 && std::any_of(&st.s(27), &st.s(27) + 4, [](double v) { return v == 0.0; }))
        std::fill_n(&st.s(27), 4, -1.0);
    if (st.s(24) == 0.0 && st.s(25) == 0.0) st.s(24) = st.s(25) = -1.0;
    if (st.s(35) == 0.0 && st.bad.check("element length", p.celent)) st.s(35) = p.celent;
    if (st.s(18) == 0.0 && st.s(19) == 0.0 && st.s(20) == 0.0) st.s(18) = st.s(19) = st.s(20) = 1.0;
    st.ispt = std::max(p.kspt, 1);
    st.ply = slot_index(st.s(21));
    st.sec = slot_index(st.s(22));
    st.ielem = slot_index(st.s(23));

    const std::optional<int> type = step_type(p.kstep);
    const bool later = p.kstep > 1;
    if (p.kstep == 1 && p.kinc == 1) first_step_bookkeeping(st, type);
    if (!type) return finish(st);
    const int ty = *type;
    if ((ty == -1 || ty == step_structresponse) && p.kinc == 1 && p.npt == 1) count_section_points(st);
    if (ty == step_initialization || ty == step_dic) {
        if (damagedata::ndmg > 0 && ply_section_ok(st)) {
            damage::damage_from_dds(Vec(&st.s(7), 12), p.coord, p.tdirect, st.ply, st.sec);
            st.bad.check("damage of the data sets", {&st.s(7), 12});
        }
    }
    if (later && ty != step_initialization && ty != step_structresponse && ty != step_relaxation && ty != step_dic)
        failure_evaluation(st);
    if (!st.bad && later && ty != step_initialization && ty != step_fatigue && ty != step_structresponse &&
        ty != step_impact && ty != step_dic)
        grow_damage(st);
    return finish(st);
}

}  // namespace zk::toplevel

using namespace zk;

namespace {

constexpr int slots = toplevel::damage_slots;

void run_gen_damage(double* field, double* statev, const double* tdirect, const double* t, double celent,
                    std::string_view cmname, int nfield, int nstatv, int noel, int npt, int layer, int kspt, int kstep,
                    int kinc, const double* coord, const double* table) {
    if (nstatv < slots) return;
    toplevel::DamagePoint p;
    p.tdirect = load<Mat3>(tdirect);
    p.t = load<Mat3>(t);
    p.celent = celent;
    p.cmname = cmname;
    p.noel = noel, p.npt = npt, p.layer = layer, p.kspt = kspt, p.kstep = kstep, p.kinc = kinc;
    p.coord = load<Vec3>(coord);
    toplevel::DamageTable tb;
    if (table != nullptr) {
        tb = load<toplevel::DamageTable>(table);
        p.table = &tb;
    }
    double* last = statev + (nstatv - slots);
    toplevel::DamageBlock block = load<toplevel::DamageBlock>(last);
    if (toplevel::damage_point(block, Mat(field, 1, nfield), p)) store(last, block);
}

}  // namespace

extern "C" {

void gen_damage_(double* field, double* statev, zk::Fixed<const double, 3, 3> tdirect, zk::Fixed<const double, 3, 3> t,
                 const double* celent, zk::Fixed<const double, 2>, const double*, const char* cmname, const int* nfield,
                 const int* nstatv, const int* noel, const int* npt, const int* layer, const int* kspt,
                 const int* kstep, const int* kinc, const double* coord, zk::Fixed<const double, 16> table,
                 std::size_t cmname_len) noexcept {
    guarded_entry([&] {
        run_gen_damage(field, statev, tdirect, t, *celent, {cmname, cmname_len}, *nfield, *nstatv, *noel, *npt,
                       *layer, *kspt, *kstep, *kinc, coord, table);
    });
}

void usdfld_dmg_(double* field, double* statev, double*, zk::Fixed<const double, 3, 3> tdirect,
                 zk::Fixed<const double, 3, 3> t, const double* celent, zk::Fixed<const double, 2>, const double*,
                 const char* cmname, const char*, const int* nfield, const int* nstatv, const int* noel, const int* npt,
                 const int* layer, const int* kspt, const int* kstep, const int* kinc, const int*, const int*,
                 const double* coord, const int*, const int*, const int*, const int*, const int*,
                 std::size_t cmname_len, std::size_t) noexcept {
    guarded_entry([&] {
        run_gen_damage(field, statev, tdirect, t, *celent, {cmname, cmname_len}, *nfield, *nstatv, *noel, *npt,
                       *layer, *kspt, *kstep, *kinc, coord, nullptr);
    });
}

void vusdfld_dmg_(const int* nblock, const int* nstatev, const int* nfieldv, const int*, const int* ndir,
                  const int* nshr, const int* jelem, const int* kintpt, const int* klayer, const int* ksecpt,
                  const int* kstep, const double* temp, const double* steptime, const double*, const double* dt,
                  const char* cmname, const double* coordmp, zk::Fixed<const double, zk::adjustable, 3, 3> tdirect,
                  zk::Fixed<const double, zk::adjustable, 3, 3> t, const double* charlength, const double*,
                  const double* stateold, const double* stressold, const double* strainold, double* statenew,
                  double* field, const int*, std::size_t cmname_len) noexcept {
    guarded_entry([&] {
        const std::ptrdiff_t nb = extent(*nblock), ns = extent(*nstatev), nf = extent(*nfieldv);
        const int kinc = toplevel::explicit_increment(*steptime, *dt);
        if (nb == 0 || ns == 0) return;
        std::copy_n(stateold, nb * ns, statenew);
        if (ns < slots) return;  // gen_damage does nothing: fields untouched
        // stress and strain components beyond the given ones count as 0
        const std::ptrdiff_t ncomp = std::min<std::ptrdiff_t>(extent(static_cast<long long>(*ndir) + *nshr), 6);
        toplevel::DamagePoint p;
        p.cmname = {cmname, cmname_len};
        p.npt = *kintpt, p.layer = *klayer, p.kspt = *ksecpt, p.kstep = *kstep, p.kinc = kinc;
        for (std::ptrdiff_t k = 0; k < nb; ++k) {
            auto row = [&](const double* a, std::ptrdiff_t j) { return a[k + nb * j]; };
            Vec6 s{}, e{};
            for (std::ptrdiff_t i = 0; i < ncomp; ++i) s[i] = row(stressold, i), e[i] = row(strainold, i);
            s = to_notation(s, Notation::cyclic, Notation::voigt);
            e = to_notation(e, Notation::cyclic, Notation::voigt);
            toplevel::DamageTable table;
            table[0] = temp[k];
            for (int i = 0; i < 6; ++i) table[1 + i] = s[i], table[7 + i] = e[i];
            for (int i = 0; i < 3; ++i) {
                table[13 + i] = row(charlength, i);
                p.coord[i] = row(coordmp, i);
            }
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i) {
                    p.tdirect(i, j) = row(tdirect, i + 3 * j);
                    p.t(i, j) = row(t, i + 3 * j);
                }
            p.celent = row(charlength, 0);
            p.noel = jelem[k];
            p.table = &table;
            toplevel::DamageBlock block;
            for (int j = 0; j < slots; ++j) block[j] = statenew[k + nb * (ns - slots + j)];
            if (!toplevel::damage_point(block, Mat(field + k, 1, nf, nb), p)) continue;  // the point as it came
            for (int j = 0; j < slots; ++j) statenew[k + nb * (ns - slots + j)] = block[j];
        }
    });
}

}  // extern "C"
