// Fatigue cycle jumps: the cycle counter of a fatigue step and the allowable
// jump of one stress component.
#include <algorithm>
#include <cmath>

#include "core/debugdata.hpp"
#include "core/entry.hpp"
#include "core/error_report.hpp"
#include "core/errorhandling.hpp"
#include "core/shokriehdata.hpp"
#include "core/trace.hpp"
#include "failure/fatigue/fatigue.hpp"
#include "zelkor_entries/fatigue.hpp"

namespace zk::fatigue {

namespace {

namespace sd = shokriehdata;

// Row `row` of column `col` of the cycle table, when both lie inside it and
// the row and the entry are finite; otherwise records -3 naming the index or
// the entry and gives nothing.
Counted table_entry(double& value, double row, int col) noexcept {
    // The column is checked first, and its limit is extent(1), so col is 1-based like the row.
    if (col < 1 || col > sd::cycles.extent(1)) {
        errorhandling::report_error_value(-3, "Step outside the cycle table in CycleCount:", col);
        return Counted::refused;
    }
    // A non-finite row is caught before the range test and the index cast, neither of which could
    // handle it.
    if (!std::isfinite(row)) {
        errorhandling::report_error(-3, "Cycle row not finite in CycleCount");
        return Counted::not_finite;
    }
    if (row < 1.0 || row > static_cast<double>(sd::cycles.extent(0))) {
        // The clamp keeps the conversion to long in range. For example, a row of 1e30 is reported
        // as 9e18.
        errorhandling::report_error_value(-3, "Cycle row outside the table in CycleCount:",
                                          static_cast<long>(std::clamp(row, -9e18, 9e18)));
        return Counted::refused;
    }
    // The cast truncates, so row 2.7 reads row 2.
    const double entry = sd::cycles(static_cast<extent_t>(row), col);
    if (!std::isfinite(entry)) {
        errorhandling::report_error(-3, errorhandling::ErrorText("Tabulated cycle not finite in CycleCount: %g", entry));
        return Counted::not_finite;
    }
    value = entry;
    return Counted::taken;
}

// The smallest entry of the whole cycle table above n, or the largest double.
double next_tabulated(double n) noexcept {
    // When no entry exceeds n, the largest double is returned, and algorithm 4 then applies no
    // tabulated cap.
    double best = largest_double;
    for (double c : sd::cycles.span())
        if (c > n && c < best) best = c;
    return best;
}

}  // namespace

Counted cycle_count(double& njimp, double& n, const CycleStep& p) noexcept {
    const bool tracing = debugdata::edebug == 1;
    if (tracing) {
        trace_line("StepFlag", p.stepflag);
        trace_line("Allocated cycles?", trace_logical(sd::cycles.allocated()));
    }
    // Any step flag other than 1 sets both the jump and the counter to 1, and no algorithm runs.
    if (p.stepflag != 1) {
        njimp = 1.0;
        n = 1.0;
        return Counted::taken;
    }
    Counted taken = Counted::taken;
    if (tracing) {
        trace_line("jumpAlgo", p.jumpalgo);
        trace_line("njimp_zul", p.njimp_zul);
    }
    auto trace_jump = [&] {
        if (!tracing) return;
        trace_line("njimp", njimp);
        trace_line("n+njimp", n + njimp);
    };
    switch (p.jumpalgo) {
    case 1:
        njimp = p.njimp_min;
        break;
    case 2: {
        // cycle numbers spaced logarithmically over the step: N(t) = exp(k t),
        // k such that N reaches maxcycle at time_calc - time_period
        const double k = std::log(p.maxcycle) / (p.time_calc - p.time_period);
        // For example, maxcycle 1e6, time_calc 11 and time_period 1 give k = ln(1e6)/10. At time 5
        // this is round(1000) - round(251.19) = 749 cycles.
        const double now = std::round(std::exp(k * p.time));
        const double before = std::round(std::exp(k * (p.time - p.time_period)));
        // The jump is never less than one cycle.
        njimp = std::max(1.0, now - before);
        break;
    }
    case 3: {
        // the tabulated cycle of the period the step time falls in (the time
        // rounded to whole units in single precision)
        njimp = 0.0;
        if (!sd::cycles.allocated()) break;
        const double t = single_precision(std::round(p.time));
        // i is the 1-based period index. For example, time 7.4 with period 2 rounds to 7 and gives
        // i = floor(3.5) + 1 = 4.
        const double i = std::floor(t / p.time_period) + 1.0;
        double c;
        if (!std::isfinite(i)) {
            taken = table_entry(c, i, p.istep);
        } else if (i <= p.ncycles) {
            taken = table_entry(c, i, p.istep);
        } else if (p.istep < p.nstep) {
            taken = table_entry(c, 1.0, p.istep + 1);
        } else if (p.ncycles < 1) {
            // the last step without tabulated cycles: no row of its own to fall back on
            errorhandling::report_error_value(-3, "No tabulated cycles of the last step in CycleCount: ncycles =",
                                              p.ncycles);
            taken = Counted::refused;
        } else {
            taken = table_entry(c, i - 1.0, p.istep);
        }
        // The jump lands n exactly on the tabulated cycle. A refused or non-finite entry leaves
        // njimp at 0.
        if (taken == Counted::taken) njimp = c - n;
        break;
    }
    case 4: {
        // The allowed jump is truncated and then increased by one, so 41.7 gives 42. The largest
        // double means no allowed jump and gives 0.
        njimp = p.njimp_zul == largest_double ? 0.0 : std::trunc(p.njimp_zul) + 1.0;
        if (tracing) trace_line("njimp", njimp);
        if (sd::cycles.allocated()) {
            const double n_ind = next_tabulated(n);
            if (tracing) {
                trace_line("n_individual", n_ind);
                trace_line("n_individual-n", n_ind - n);
            }
            trace_jump();
            // Both caps only shorten the jump. For example, n = 100, njimp = 50, a next tabulated
            // cycle of 120 and maxcycle 110 give 20 and then 10.
            if (n + njimp > n_ind) njimp = n_ind - n;
        }
        trace_jump();
        if (n + njimp >= p.maxcycle) njimp = p.maxcycle - n;
        trace_jump();
        break;
    }
    case 5: {
        njimp = 0.0;
        if (!sd::cycles.allocated()) break;
        if (tracing) trace_values("allocated Cycles", sd::cycles.span());
        double c;
        if ((taken = table_entry(c, 1.0, p.istep)) != Counted::taken) break;
        if (tracing) trace_line("nNew in CycleCount", c);
        njimp = c == n ? 0.0 : c - n;
        if (tracing) trace_line("cycle jump for this block is ", njimp);
        break;
    }
    default:
        errorhandling::report_error(-2, "Unknown cycle jump flag in CycleCount");
        break;
    }
    // n advances on every path that gets past the step-flag check. The increment is 0 after a
    // refusal, and the default branch uses the njimp the caller passed in.
    n += njimp;
    if (tracing) trace_line("new cycle number", n);
    return taken;
}

double allowable_cycle_jump(const JumpComponent& c, double& sbottom) noexcept {
    if (c.df == c.degr_fac) return 1e8;  // already degraded suddenly
    // The replacement is written back to the caller, and it keeps the stress ratio smin/smax from
    // being exactly zero.
    if (sbottom == 0.0) sbottom = 1e-8;
    const double m = std::max(std::abs(c.speak), std::abs(sbottom));
    double u;
    // A peak below 1 takes the curve value at 1e8 cycles, so lg_nf becomes exactly 8.
    if (c.speak < 1.0) {
        u = c.a * std::pow(1e8, c.b);
    } else {
        const double smax = std::max(c.speak, sbottom), smin = std::min(c.speak, sbottom);
        const double q = smin / smax;
        // For example, a peak of 100 and a bottom of 10 give q = 0.1, an amplitude of 45 and a
        // mean of 55.
        const double sigma_a = (1.0 - q) * smax / 2.0, sigma_m = (1.0 + q) * smax / 2.0;
        u = (sigma_a / c.ft) /
            (std::pow(1.0 - sigma_m / c.ft, c.u) * std::pow(std::abs(c.fc) / c.ft + sigma_m / c.ft, c.v));
        // The normalised stress is kept at or above the curve value at 10 cycles, a * 10^b.
        u = std::max(u, c.a * std::pow(10.0, c.b));
    }
    // lg_nf inverts u = a * nf^b.
    const double lg_nf = std::log10(u / c.a) / c.b;
    const double nf = std::pow(10.0, lg_nf);
    const double l = lg_nf + lg4;
    // d_r is the life fraction at which the residual strength falls to njimp_dtol * x_n. The
    // strength law is solved for this fraction and then turned into the cycle count n_r.
    const double d_r =
        std::pow(1.0 - std::pow((c.njimp_dtol * c.x_n - m) / (c.f0 - m), c.alpha), 1.0 / c.beta);
    const double n_r = std::pow(10.0, d_r * l - lg4);
    // m / eps_f serves as the modulus of the applied stress, and the stiffness law is solved the
    // same way as the strength law.
    const double e_m = m / c.eps_f;
    const double d_e =
        std::pow(1.0 - std::pow((c.njimp_dtol * c.e_n - e_m) / (c.e0 - e_m), c.gamma), 1.0 / c.lambda);
    const double n_e = std::pow(10.0, d_e * l - lg4);
    // The cycles already consumed, nm * nf, are taken off, with at least 1. The min keeps an
    // infinite nf out of that product.
    return std::min(n_e, n_r) - std::max(1.0, c.nm * std::min(nf, largest_double));
}

}  // namespace zk::fatigue

using namespace zk;

extern "C" {

// sbottom is in/out because a zero bottom comes back as 1e-8. de is forwarded even though the jump
// ignores it.
void allowablecyclejump_(const double* speak, double* sbottom, const double* ft, const double* fc, const double* f0,
                         const double* e0, const double* eps_f, const double* a, const double* b, const double* u,
                         const double* v, const double* nm, double* cjimp, const double* alpha, const double* beta,
                         const double* gamma, const double* lambda, const double* x_n, const double* e_n,
                         const double* de, const double* df, const double* degr_fac,
                         const double* njimp_dtol) noexcept {
    guarded_entry([&] {
        const fatigue::JumpComponent c{*speak, *ft, *fc, *f0, *e0, *eps_f, *a, *b, *u, *v, *nm, *alpha, *beta,
                                       *gamma, *lambda, *x_n, *e_n, *de, *df, *degr_fac, *njimp_dtol};
        *cjimp = fatigue::allowable_cycle_jump(c, *sbottom);
    });
}

// The Counted result is discarded, so a C caller sees a refusal only through the recorded error
// and the zero jump.
void cyclecount_(double* njimp, double* n, const double* maxcycle, const double* time, const double* time_calc,
                 const double* time_period, const double* njimp_min, const double* njimp_max,
                 const double* njimp_zul, const int* ncycles, const int* nmaxcycles, const int* istep,
                 const int* nstep, const int* jumpalgo, const int* stepflag) noexcept {
    guarded_entry([&] {
        fatigue::cycle_count(*njimp, *n,
                             {*maxcycle, *time, *time_calc, *time_period, *njimp_min, *njimp_max, *njimp_zul,
                              *ncycles, *nmaxcycles, *istep, *nstep, *jumpalgo, *stepflag});
    });
}

}  // extern "C"
