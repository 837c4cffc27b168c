// Cure kinetics and Prony-branch relaxation.
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "core/error_report.hpp"
#include "mechanics/laws/prony.hpp"
#include "zelkor_entries/prony.hpp"

namespace zk::prony {
namespace {

// The coefficients as whole blocks; reports the routine and nc when there is
// no block at all.
bool has_block(std::ptrdiff_t nc, const char* routine) noexcept {
    // A count of at least one whole block passes; a shorter count records -3 with the routine name
    // and nc, and the caller then returns 0.
    if (nc >= block_length) return true;
    const errorhandling::ErrorText text("%s: fewer than 8 cure-rate coefficients, nc =", routine);
    errorhandling::report_error_value(-3, text, static_cast<long>(nc));
    return false;
}

double rate(const double* curvefit, std::ptrdiff_t nc, double t, double degree, double degmax) noexcept {
    // Only whole blocks count: a count of two and a half blocks gives nb = 2, and the remainder is
    // never read.
    const std::ptrdiff_t nb = nc / block_length;
    std::ptrdiff_t k = 0;
    while (k < nb - 1 && !(t < curvefit[block_length * k + 7])) ++k;
    // Entry 7 of each block acts as its upper temperature bound. The first block whose bound
    // exceeds t is taken, and the last block otherwise; with bounds 350 and 400 over three blocks,
    // t = 380 picks block 1 and t = 450 picks block 2.
    const double* c = curvefit + block_length * k;
    // Clamping the degree at degmax keeps degmax - a from going negative inside pow.
    const double a = std::min(degree, degmax);
    const double rt = gas_constant * t;
    // Two Arrhenius terms: c0, c1 scaled by the remaining degree to the power c4, plus c2, c3
    // scaled by a^c5 and the remaining degree to the power c6.
    return c[0] * std::exp(-c[1] / rt) * std::pow(degmax - a, c[4]) +
           c[2] * std::exp(-c[3] / rt) * std::pow(a, c[5]) * std::pow(degmax - a, c[6]);
}

// nc as the caller gave it (a negative count is reported as given).
double cure_rate_of(const double* curvefit, std::ptrdiff_t nc, double t, double degree, double degmax) noexcept {
    if (!has_block(nc, "CureRate")) return 0.0;
    return rate(curvefit, nc, t, degree, degmax);
}

double func_degree_of(const double* curvefit, std::ptrdiff_t nc, double t1, double degree0, double timestep,
                      double degmax) noexcept {
    if (!has_block(nc, "FuncDegree")) return 0.0;
    const auto r = [&](double degree) { return rate(curvefit, nc, t1, degree, degmax); };
    // The loop starts from an explicit Euler estimate and then iterates degree = degree0 +
    // timestep * rate(degree), the implicit Euler step, as a fixed point.
    double r_old = r(degree0);
    double degree = degree0 + timestep * r_old;
    for (int pass = 0; pass < max_degree_passes; ++pass) {
        // The rate is read at the clamped degree, but the degree that is returned is not clamped
        // to degmax.
        const double r_new = r(std::min(degree, degmax));
        degree = degree0 + timestep * r_new;
        // A zero previous rate ends the loop at once, before the relative test divides by it;
        // otherwise an absolute change below 1e-6 or a relative change of at most 1e-10 ends it.
        if (r_old == 0.0 || std::abs(r_new - r_old) < 1e-6 || std::abs((r_new - r_old) / r_old) <= 1e-10)
            return degree;
        r_old = r_new;
    }
    // After max_degree_passes without convergence, -1 is recorded and the last iterate is still
    // returned.
    errorhandling::report_error(-1, "FuncDegree: the cure-degree iteration did not converge in 1000 passes");
    return degree;
}

}  // namespace

double cure_rate(CVec curvefit, double t, double degree, double degmax) noexcept {
    return cure_rate_of(curvefit.data, curvefit.size(), t, degree, degmax);
}

double func_degree(CVec curvefit, double t1, double degree0, double timestep, double degmax) noexcept {
    return func_degree_of(curvefit.data, curvefit.size(), t1, degree0, timestep, degmax);
}

double relaxation(double dold, double tau, double shift, double timestep, double stiffness, double pprony,
                  double strain) noexcept {
    // Implicit Euler step of (d - dold) / timestep = (pprony stiffness strain - d) / tau_shifted,
    // solved for d. For example, tau 1, shift 2, timestep 2, dold 1 and pprony stiffness strain 3
    // give (2 + 6) / 4 = 2.
    const double tau_shifted = tau * shift;
    return (tau_shifted * dold + timestep * pprony * stiffness * strain) / (tau_shifted + timestep);
}

}  // namespace zk::prony


extern "C" double curerate_(const double* curvefit, const double* t, const double* degree, const double* degmax,
                            const int* nc) noexcept {
    // Every argument arrives by pointer. The int count nc is widened to ptrdiff_t, so a negative
    // value reaches has_block unchanged.
    return zk::guarded_value(0.0, [&] { return zk::prony::cure_rate_of(curvefit, *nc, *t, *degree, *degmax); });
}

extern "C" double funcdegree_(const double* curvefit, const double* t1, const double* degree0,
                              const double* timestep, const double* degmax, const int* nc) noexcept {
    // Same pattern as curerate_, with the count last, after degmax.
    return zk::guarded_value(0.0, [&] {
        return zk::prony::func_degree_of(curvefit, *nc, *t1, *degree0, *timestep, *degmax);
    });
}

