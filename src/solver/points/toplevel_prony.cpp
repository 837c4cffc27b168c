// The curing resin: visco-elastic material point, heat generation and
// expansion hooks.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "core/materialdata.hpp"
#include "core/sectiondata.hpp"
#include "core/stringhandling.hpp"
#include "mechanics/laws/prony.hpp"
#include "solver/cards/iohandling.hpp"
#include "solver/points/toplevel_prony.hpp"
#include "zelkor_entries/toplevel.hpp"

namespace zk::toplevel {

namespace {

// Number of groups the cure routines read from the curing table; cure_data refuses a table with
// fewer.
constexpr int cure_groups = 8;
// Slots 0 to 3 and 6, 7 before it hold the cure state: degree, rate, glass transition temperature,
// highest attainable degree, and the last chemical strains.
constexpr int first_branch_slot = 8;  // svar(9), from 0
// Slots from 500 on hold the tangent entries, the summed expansions and the log shift factors, so
// prony_props refuses counts whose branch states would reach this slot.
constexpr int last_branch_slot = 500;

// -3 "<text> in <routine>: <value>".
void report_named(const char* text, const char* routine, double value) noexcept {
    errorhandling::report(-3, "%s in %s: %g", text, routine, value);
}

}  // namespace

// Column-major lookup of row i of group g, both from 1. Example: n = 3, g = 2, i = 1 reads
// column[3]. A row outside 1..n, a missing table or the unset marker largest_double gives 0.
double CureData::value(int g, int i) const noexcept {
    if (!column || i < 1 || i > n) return 0.0;
    const double v = column[(i - 1) + n * (g - 1)];
    return v == largest_double ? 0.0 : v;
}

// The leading values of group g up to its first unset marker; with no table an empty view, which
// callers treat as no coefficients.
CVec CureData::group(int g) const noexcept {
    if (!column) return {};
    const double* v = column + n * (g - 1);
    return CVec(v, std::find(v, v + n, largest_double) - v);
}

// Ply and section ids come from the 'l' and 's' fields of a tagged name and are at least 1. The
// section id is mapped to its position in the section id list, or to 1 when it is not listed. An
// unallocated table gives an empty result silently; a table too small for the groups, ply or
// section is reported (-3) and also gives an empty one.
CureData cure_data(std::string_view cmname, const char* routine) {
    const auto& cu = materialdata::cuprops;
    if (!cu.allocated()) return {};
    // a tag needs its '@': names without one are read no further
    int ply = 1, id = 1;
    if (cmname.find('@') != std::string_view::npos) {
        const std::string_view name = stringhandling::trim(cmname);
        ply = std::max(iohandling::get_xid_from_string(name, 'l', -1), 1);
        id = std::max(iohandling::get_xid_from_string(name, 's', -1), 1);
    }
    extent_t sec = 1;
    if (const auto& ids = sectiondata::secidlist; ids.allocated()) {
        const extent_t nsec = std::min<extent_t>(extent(sectiondata::nsec), ids.extent(0));
        for (extent_t s = 1; s <= nsec; ++s)
            if (ids(s) == id) {
                sec = s;
                break;
            }
    }
    if (cu.extent(1) < cure_groups) {
        report_named("Curing table with fewer than eight groups", routine, static_cast<double>(cu.extent(1)));
        return {};
    }
    if (ply > cu.extent(2)) {
        report_named("Ply outside the curing table", routine, ply);
        return {};
    }
    if (sec > cu.extent(3)) {
        report_named("Section outside the curing table", routine, static_cast<double>(sec));
        return {};
    }
    // With no rows, cu(1, 1, ply, sec) is never formed; the data pointer is returned with zero
    // rows.
    if (cu.extent(0) == 0) return {cu.data(), 0};
    return {&cu(1, 1, ply, sec), cu.extent(0)};
}

double cure_update(Vec svar, const CureData& d, double t, double dtime, const char* routine) noexcept {
    // Highest degree of cure reachable at t, logistic in t - abs_klvn with group 5 rows 1 and 2.
    // When value(5, 2) equals value(5, 1) times (t - abs_klvn), it is 0.5.
    const double attainable = 1.0 / (1.0 + std::exp(d.value(5, 2) - d.value(5, 1) * (t - abs_klvn)));
    // svar[3] keeps the highest attainable degree met so far, so a later cooler step never lowers
    // the cap.
    const double degmax = std::max(svar[3], attainable);
    svar[3] = degmax;
    double rate = 0.0;
    // The degree advances only while it is below the cap. Otherwise, and when group 7 is shorter
    // than one coefficient block (reported), the rate is 0 and the degree is kept.
    if (svar[0] < degmax) {
        const CVec kinetics = d.group(7);
        if (kinetics.size() < prony::block_length) {
            report_named("Too few cure-rate coefficients", routine, static_cast<double>(kinetics.size()));
        } else {
            svar[0] = prony::func_degree(kinetics, t, svar[0], dtime, degmax);
            rate = prony::cure_rate(kinetics, t, svar[0], degmax);
        }
    }
    svar[1] = rate;
    const double tg0 = d.value(6, 1), tg1 = d.value(6, 2), lamb = d.value(6, 3);
    const double alpha = svar[0];
    // Glass transition temperature from the degree and group 6 (tg0, tg1, lamb), stored with
    // abs_klvn added. Alpha = 0 gives tg0; alpha = 1 gives den = lamb and so tg1. On a zero
    // denominator svar[2] keeps its old value.
    const double den = 1.0 - (1.0 - lamb) * alpha;
    if (den == 0.0)
        report_named("Zero denominator of the glass transition temperature", routine, alpha);
    else
        svar[2] = (tg1 - tg0) * lamb * alpha / den + tg0 + abs_klvn;
    return rate;
}

ShiftParams shift_params(const CureData& d) noexcept {
    ShiftParams s;
    const CVec g = d.group(8);
    // Up to eight values of group 8 fill two columns of four (c1, c2, a, tsh) in order. With six
    // values, the second column gets only its first two entries.
    const std::ptrdiff_t k = std::min<std::ptrdiff_t>(g.size(), 8);
    for (std::ptrdiff_t i = 0; i < k; ++i) s.col[i / 4][i % 4] = g[i];
    // With four values or fewer, both shift columns, and so both shift factors, are the same.
    if (k <= 4) s.col[1] = s.col[0];
    s.given = k > 0;
    return s;
}

// Above tg + tsh it uses -c1 (T - Tg) / (c2 + T - Tg). At or below, it uses a (1/T - 1/ref) - c1
// tsh / (c2 + tsh), which at T = ref equals the upper form there, so the two join. A zero
// denominator is reported and gives 0, meaning no shift.
double log_shift(const SVec<4>& col, double temp, double tg, const char* routine) noexcept {
    const double c1 = col[0], c2 = col[1], a = col[2], tsh = col[3];
    if (temp > tg + tsh) {
        const double den = c2 + temp - tg;
        if (den != 0.0) return -c1 * (temp - tg) / den;
    } else {
        const double den = c2 + tsh, ref = tg + tsh;
        if (den != 0.0 && ref != 0.0) return a * (1.0 / temp - 1.0 / ref) - c1 * tsh / den;
    }
    report_named("Zero denominator of the shift factor", routine, temp);
    return 0.0;
}

bool prony_props(PronyProps& p, CVec props, const char* routine) noexcept {
    using errorhandling::report;
    // Props hold five branch counts (0 to 4, truncated), five stiffness constants (5 to 9), then
    // one (weight, relaxation time) pair per branch, term by term.
    if (props.size() < 10) {
        report(-3, "Too few properties in %s: nprops = %ld", routine, static_cast<long>(props.size()));
        return false;
    }
    double pairs = 0.0;
    for (int t = 0; t < 5; ++t) {
        const double n = std::trunc(props[t]);
        // The test is negated so that a NaN count is refused as well.
        if (!(n >= 0.0)) {
            report_named("Negative Prony term count", routine, props[t]);
            return false;
        }
        if (n > last_branch_slot) {
            report_named("Too many Prony terms", routine, n);
            return false;
        }
        p.n[t] = static_cast<int>(n);
        p.c[t] = props[5 + t];
        pairs += n;
    }
    // Each term has one state per branch for each of its blocks (1, 4, 3, 3, 2). Counts 2, 1, 0,
    // 0, 1 give 8 + 2 + 4 + 2 = 16 slots.
    const long slots = first_branch_slot + p.n[0] + 4L * p.n[1] + 3L * p.n[2] + 3L * p.n[3] + 2L * p.n[4];
    if (slots > last_branch_slot) {
        report(-3, "Prony branch states beyond state variable 500 in %s: %ld", routine, slots);
        return false;
    }
    if (static_cast<double>(props.size()) < 10.0 + 2.0 * pairs) {
        report(-3, "Too few properties for the Prony terms in %s: nprops = %ld", routine,
               static_cast<long>(props.size()));
        return false;
    }
    p.pairs = props.data + 10;
    return true;
}

// All 36 entries are set from the five constants: c0 at 11, c1 at 12 and 13, c2 at 22 and 33, c3
// at 23, c4 on the fourth and fifth diagonal entries.
void prony_stiffness(Mat d, const SVec<5>& c) noexcept {
    for (std::ptrdiff_t j = 0; j < 6; ++j)
        for (std::ptrdiff_t i = 0; i < 6; ++i) d(i, j) = 0.0;
    d(0, 0) = c[0];
    d(0, 1) = d(1, 0) = d(0, 2) = d(2, 0) = c[1];
    d(1, 1) = d(2, 2) = c[2];
    d(1, 2) = d(2, 1) = c[3];
    d(3, 3) = d(4, 4) = c[4];
    // The last shear modulus is not a constant of its own; blocks 11 and 12 relax it with weights
    // 0.5 and -0.5 to match.
    d(5, 5) = 0.5 * (c[2] - c[3]);
}

namespace {

// The thirteen branch blocks in their state-variable order: stiffness term,
// strain component, stress component, shift column and weight.
struct Block {
    int term, strain, row, col;
    double weight;
};
// Each block owns one state per branch of its term; that state relaxes toward weight x pc x
// strain, and its change comes off stress component row.
constexpr Block blocks[13] = {
    {0, 0, 0, 0, 1.0}, {1, 1, 0, 1, 1.0}, {1, 2, 0, 1, 1.0}, {1, 0, 1, 0, 1.0}, {2, 1, 1, 1, 1.0},
    {3, 2, 1, 1, 1.0}, {1, 0, 2, 0, 1.0}, {3, 1, 2, 1, 1.0}, {2, 2, 2, 1, 1.0}, {4, 3, 3, 1, 1.0},
    {4, 4, 4, 1, 1.0}, {2, 5, 5, 1, 0.5}, {3, 5, 5, 1, -0.5}};
// The blocks of each term, and the shift column of the term's tangent entries
// (the C12 entries take that of the coupling with strain 11).
constexpr int term_blocks[5][4] = {{0, -1, -1, -1}, {1, 2, 3, 6}, {4, 8, 11, -1}, {5, 7, 12, -1}, {9, 10, -1, -1}};
// Term 1 mixes columns (its couplings with strains 22 and 33 use column 1), so relax_term computes
// both ratios for it.
constexpr int tangent_col[5] = {0, 0, 1, 1, 1};

// The part of a branch's distance to its relaxed value that one step of
// length dtime (not 0) removes with the shifted relaxation time x (backward
// Euler); a ratio that is not finite keeps the branch.
inline double step_ratio(double x, double dtime) noexcept {
    // Example: x = 9 and dtime = 1 give r = 0.1, a tenth of the distance removed. A very large x
    // moves the branch barely at all.
    const double r = dtime / (x + dtime);
    return std::isfinite(r) ? r : 0.0;
}

// The relaxing step of term T's branches: states updated in place from q,
// their changes taken off the stress increment ds, the tangent term d.
template <int T>
[[gnu::always_inline]] inline void relax_term(double* __restrict q, const int (&offset)[13],
                                              const double* __restrict pairs, int n, double c, const double (&a)[2],
                                              double dtime, const double (&e)[6], double (&ds)[6],
                                              double& d) noexcept {
    for (int j = 0; j < n; ++j) {
        // pairs holds this term's (weight, relaxation time) pairs; pc is the branch's share of the
        // term's stiffness c.
        const double pc = pairs[2 * j] * c, tau = pairs[2 * j + 1];
        double r[2] = {0.0, 0.0};
        if constexpr (T <= 1) r[0] = step_ratio(tau * a[0], dtime);
        if constexpr (T >= 1) r[1] = step_ratio(tau * a[1], dtime);
        // The tangent loses the share pc r of each relaxing branch, the backward Euler algorithmic
        // stiffness.
        d -= pc * r[tangent_col[T]];
        [&]<std::size_t... K>(std::index_sequence<K...>) {
            (
                [&] {
                    constexpr int b = term_blocks[T][K];
                    if constexpr (b >= 0) {
                        constexpr Block k = blocks[b];
                        double& qb = q[offset[b] + j];
                        // The state moves the fraction r toward its relaxed value. The same change
                        // is taken off the elastic stress increment of its row.
                        const double change = r[k.col] * (k.weight * pc * e[k.strain] - qb);
                        qb += change;
                        ds[k.row] -= change;
                    }
                }(),
                ...);
        }(std::make_index_sequence<4>{});
    }
}

inline void add_product(Vec stress, CMat d, CVec dstran) noexcept {
    for (std::ptrdiff_t i = 0; i < 6; ++i) {
        double s = 0.0;
        for (std::ptrdiff_t j = 0; j < 6; ++j) s += d(i, j) * dstran[j];
        stress[i] += s;
    }
}

}  // namespace

void prony_point(Vec stress, Mat ddsdde, Vec svar, CVec stran, CVec dstran, double dtime, double temp,
                 const PronyProps& p, const ShiftParams& s, const char* routine) noexcept {
    // offset is where each block's states start after first_branch_slot, in table order with
    // n[term] states each; start is each term's first pair. Counts 2, 1, 0, 0, 1 give offsets 0,
    // 2, 3, 4, 5, 5, 5, 6, 6, 6, 7, 8, 8.
    int offset[13];
    int start[5];
    for (int b = 0, o = 0; b < 13; ++b) {
        offset[b] = o;
        o += p.n[blocks[b].term];
    }
    for (int t = 0, o = 0; t < 5; ++t) {
        start[t] = o;
        o += p.n[t];
    }
    double* q = svar.data + first_branch_slot;
    SVec<5> d = p.c;
    // At or above abs_klvn + cure_cls every branch sits at its relaxed value under the long-term
    // stiffness. Below abs_klvn the instantaneous stiffness applies. Between the two, the branches
    // relax over the step.
    if (temp >= abs_klvn + cure_cls) {
        // fully relaxed: every branch at its relaxed value, long-term stiffness
        double e[6];
        for (int i = 0; i < 6; ++i) e[i] = stran[i] + dstran[i];
        for (int t = 0; t < 5; ++t)
            for (int j = 0; j < p.n[t]; ++j) {
                const double pc = p.pairs[2 * (start[t] + j)] * p.c[t];
                d[t] -= pc;
                for (const int b : term_blocks[t])
                    if (b >= 0) q[offset[b] + j] = blocks[b].weight * pc * e[blocks[b].strain];
            }
        prony_stiffness(ddsdde, d);
        add_product(stress, ddsdde, dstran);
    } else if (temp < abs_klvn) {
        // frozen: instantaneous stiffness, branches carried
        prony_stiffness(ddsdde, d);
        add_product(stress, ddsdde, dstran);
    } else {
        const double tg = svar[2];
        double la[2] = {0.0, 0.0};
        if (s.given) {
            la[0] = log_shift(s.col[0], temp, tg, routine);
            la[1] = log_shift(s.col[1], temp, tg, routine);
        }
        // Log shift factors are kept in svar 509 and 510 (from 1). The other two regimes leave
        // these slots as they were.
        svar[508] = la[0];
        svar[509] = la[1];
        constexpr double ln10 = 2.302585092994045684;
        // a = 10^la multiplies every relaxation time in the step ratio.
        const double a[2] = {std::exp(ln10 * la[0]), std::exp(ln10 * la[1])};
        double e[6], de[6];
        for (int i = 0; i < 6; ++i) {
            de[i] = dstran[i];
            e[i] = stran[i] + de[i];
        }
        // Elastic trial increment, written out as the instantaneous stiffness prony_stiffness(p.c)
        // times de.
        double ds[6] = {p.c[0] * de[0] + p.c[1] * (de[1] + de[2]), p.c[1] * de[0] + p.c[2] * de[1] + p.c[3] * de[2],
                        p.c[1] * de[0] + p.c[3] * de[1] + p.c[2] * de[2], p.c[4] * de[3], p.c[4] * de[4],
                        0.5 * (p.c[2] - p.c[3]) * de[5]};
        if (dtime != 0.0) {  // no time: the branches keep their states
            relax_term<0>(q, offset, p.pairs + 2 * start[0], p.n[0], p.c[0], a, dtime, e, ds, d[0]);
            relax_term<1>(q, offset, p.pairs + 2 * start[1], p.n[1], p.c[1], a, dtime, e, ds, d[1]);
            relax_term<2>(q, offset, p.pairs + 2 * start[2], p.n[2], p.c[2], a, dtime, e, ds, d[2]);
            relax_term<3>(q, offset, p.pairs + 2 * start[3], p.n[3], p.c[3], a, dtime, e, ds, d[3]);
            relax_term<4>(q, offset, p.pairs + 2 * start[4], p.n[4], p.c[4], a, dtime, e, ds, d[4]);
        }
        for (int i = 0; i < 6; ++i) stress[i] += ds[i];
        prony_stiffness(ddsdde, d);
    }
    // The first two diagonal tangent entries are kept in svar 501 and 502 (from 1) in every
    // regime.
    svar[500] = ddsdde(0, 0);
    svar[501] = ddsdde(1, 1);
}

namespace {

// umat_prony's point (the state variables are the cure state and the branches).
void umat_prony_point(const convention::Umat& u) {
    // Zeros ntens squared tangent entries; stress and state stay as they came.
    const auto neutral = [&] { std::fill_n(u.ddsdde.data, u.stress.size() * u.stress.size(), 0.0); };
    if (u.ntens != 6) {
        errorhandling::report_error_value(-3, "Unsupported component count in umat_prony: ntens =", u.ntens);
        return neutral();
    }
    if (u.nstatv < prony_nstatv) {
        errorhandling::report_error_value(-3, "Too few state variables in umat_prony: nstatv =", u.nstatv);
        return neutral();
    }
    PronyProps p;
    if (!prony_props(p, u.props, "umat_prony")) return neutral();
    const CureData d = cure_data(u.materl, "umat_prony");
    // Without curing data shift_params gives no columns, so the branches relax with unshifted
    // times.
    prony_point(u.stress, u.ddsdde, u.statev, u.stran, u.dstran, u.dtime, u.temp, p, shift_params(d), "umat_prony");
}

}  // namespace

}  // namespace zk::toplevel

using namespace zk;

extern "C" {

void umat_prony_(ZK_UMAT_ARGS(zk::convention::Entry), std::size_t n) noexcept {
    convention::umat<toplevel::umat_prony_point>(ZK_UMAT_NAMES, n);
}

void uexpan_prony_(zk::Fixed<double, 6> expan, zk::Fixed<double, 6> dexpandt, zk::Fixed<const double, 2> temp,
                   zk::Fixed<const double, 2> time, const double* dtime, const double*, const double*, double* svar,
                   const char* cmname, const int* nstatv, const int*, std::size_t cmname_len) noexcept {
    guarded_entry([&] {
        // Outputs start at zero, so each early return leaves no expansion; dexpandt and the shear
        // entries stay zero.
        std::fill_n(expan.data(), 6, 0.0);
        std::fill_n(dexpandt.data(), 6, 0.0);
        if (*nstatv < toplevel::uexpan_nstatv) {
            errorhandling::report_error_value(-3, "Too few state variables in uexpan_prony: nstatv =", *nstatv);
            return;
        }
        const toplevel::CureData d = toplevel::cure_data({cmname, cmname_len}, "uexpan_prony");
        if (!d.present()) return;
        const Vec sv(svar, *nstatv);
        // When time[1] is zero, the degree, rate and glass transition temperature start from zero.
        if (time[1] == 0.0) sv[0] = sv[1] = sv[2] = 0.0;
        const double t0 = temp[0], dtemp = temp[1];
        const double rate = toplevel::cure_update(sv, d, t0 + dtemp, *dtime, "uexpan_prony");
        // glassy below Tg; above it none before gelation, rubbery from the gel point on
        int first = -1;
        // Rows 1 to 3 of groups 3 and 4 apply below Tg; rows 4 to 6 apply at or above it once the
        // degree reaches the gel point value(1, 1). In between there is no expansion, and svar 7
        // and 8 (from 1) are zeroed.
        if (t0 < sv[2])
            first = 1;
        else if (sv[0] >= d.value(1, 1))
            first = 4;
        if (first < 0) {
            sv[6] = sv[7] = 0.0;
            return;
        }
        // Direct components only: thermal = coefficient x dtemp and chemical = coefficient x rate
        // x dtime. Their running sums go to svar 503 to 505 and 506 to 508 (from 1).
        for (int i = 0; i < 3; ++i) {
            const double thermal = d.value(3, first + i) * dtemp;
            const double chemical = d.value(4, first + i) * rate * *dtime;
            expan[i] = thermal + chemical;
            sv[502 + i] += thermal;
            sv[505 + i] += chemical;
            if (i < 2) sv[6 + i] = chemical;
        }
    });
}

void hetval_prony_(const char* cmname, zk::Fixed<const double, 2> temp, zk::Fixed<const double, 2>, const double* dtime,
                   double* svar, zk::Fixed<double, 2> flux, const double*, const double*,
                   std::size_t cmname_len) noexcept {
    guarded_entry([&] {
        flux[0] = 0.0;
        const toplevel::CureData d = toplevel::cure_data({cmname, cmname_len}, "hetval_prony");
        if (!d.present()) return;
        // Heat flux is group 2 row 1 times the cure rate at temp[0]; only the first four state
        // variables are passed.
        flux[0] = d.value(2, 1) * toplevel::cure_update(Vec(svar, 4), d, temp[0], *dtime, "hetval_prony");
    });
}

}  // extern "C"
