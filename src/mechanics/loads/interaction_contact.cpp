// Contact laws of module interaction.
#include "mechanics/loads/interaction.hpp"
#include "zelkor_entries/interaction.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/entry.hpp"
#include "core/errorhandling.hpp"
#include "numerics/math.hpp"

namespace zk::interaction {

namespace {

// Leaves any non-NaN value unchanged.
double nan_to(double v, double replacement) noexcept { return std::isnan(v) ? replacement : v; }

// Effective modulus of the pair; without the plate's Poisson factor when
// plate_poisson is false.
double effective_modulus(CVec a, bool plate_poisson) noexcept {
    // Slots 3 and 4 hold the impactor's modulus and Poisson ratio; slots 7 and 8 hold the plate's.
    // For example, e1 = e2 = 200 with nu = 0.3 gives terms 0.00455 each, so eeff ≈ 109.9.
    const double e1 = a[2], nu1 = a[3], e2 = a[6], nu2 = a[7];
    const double plate = plate_poisson ? (1.0 - nu2 * nu2) / e2 : 1.0 / e2;
    return 1.0 / ((1.0 - nu1 * nu1) / e1 + plate);
}

}  // namespace

void contact_law(double& fx, double& dfx, double xold, CVec args, int clflag) {
    // The flag is checked before the vector length, so an unknown flag keeps the incoming fx and
    // dfx.
    if (clflag < 0 || clflag > 2) {
        errorhandling::report_error(-3, "Unknown contact law flag");
        fx = nan_to(fx, 0.0);
        dfx = nan_to(dfx, -1.0);
        return;
    }
    if (args.size() < law_nargs) {
        errorhandling::report_error_value(-3, "ContactLaw: fewer than 7 arguments, numargs =", args.size());
        fx = 0.0;
        dfx = 0.0;
        return;
    }
    double k = args[0];
    const double q = args[1], wiun = args[2], wpn = args[3], wpun = args[4], pwr = args[5], a0 = args[6];
    const double c = std::abs(wiun + wpun);
    if (clflag == 1) {
        // Integer division drops an odd trailing slot. For example, size 12 gives ns = 2:
        // abscissae in slots 8–9 and stiffnesses in slots 10–11.
        const std::ptrdiff_t ns = (args.size() - law_nargs) / 2;
        const CVec x = vec(args.data + law_nargs, ns);
        double kt = 0.0;
        math::cubic_hermitian_interpolation(x, vec(args.data + law_nargs + ns, ns), {&xold, 1}, {&kt, 1});
        // A non-positive interpolated stiffness falls back to slot 1.
        if (kt > 0.0) k = kt;
    }
    const double delta = q - wpn - a0 - xold * c;
    const double power = std::pow(delta, pwr);
    // A negative base raised to a non-integer power is NaN. For example, delta = -0.1 with pwr =
    // 1.5 means no contact. With an integer pwr the power stays finite and counts as contact.
    if (delta < 0.0 && std::isnan(power)) {  // no contact: no force
        fx = -xold;
        dfx = -1.0;
        return;
    }
    fx = k * power - xold;
    // This is d(fx)/d(xold): delta falls by c per unit of xold.
    dfx = -(pwr * c * k * std::pow(delta, pwr - 1.0)) - 1.0;
    if (std::isnan(fx) || std::isnan(dfx))
        errorhandling::report_error(-1, "ContactLaw: the contact-force equation is not a number");
}

void contact_stiffness(double& k, double& eeff, CVec a, int csflag) noexcept {
    // eeff is zeroed first, so flags that do not form it, and short vectors, leave 0.
    eeff = 0.0;
    if (a.size() < stiffness_nargs) {
        errorhandling::report_error_value(-3, "ContactStiffness: fewer than 13 arguments, numargs =", a.size());
        return;
    }
    const double r1 = a[0], r2 = a[1], xcurv = a[4], pwr = a[8];
    // Only case 6 reads the clamped slot 13.
    const double fx = std::clamp(a[12], least_line_force, largest_double);
    switch (csflag) {
    case 0:
    case 1:
        eeff = effective_modulus(a, csflag == 0);
        // Here 1/R = 1/r1 + xcurv. For example, r1 = 10 with xcurv = 0 gives k = 4/3·eeff·√10.
        k = 4.0 / 3.0 * eeff * std::sqrt(1.0 / (1.0 / r1 + xcurv));
        return;
    case 2:
        // k = fmax / (amax - a0)^pwr, from slots 10–12.
        k = a[9] / std::pow(a[10] - a[11], pwr);
        return;
    case 3:
        eeff = effective_modulus(a, false);
        // Slots 10–12 are read as mass, velocity and contact duration.
        k = std::pow(a[9], pwr - 0.5) * std::pow(a[10], 1.0 - pwr) / std::pow(a[11], pwr + 1.0);
        return;
    case 4:
        errorhandling::report_error(-3, "Goldsmith is not implemented so far.");
        return;
    case 5:
        errorhandling::report_error(-3, "Goldsmith + Sun et. al is not implemented so far.");
        return;
    case 6: {
        eeff = effective_modulus(a, true);
        const double pi = std::numbers::pi;
        // alpha is the contact half-width under the force fx. It enters a logarithmic stiffness
        // with the constant 1.886.
        const double alpha = std::sqrt(4.0 * fx * r1 / (pi * eeff));
        k = pi * eeff * r2 / (std::log(r2 / alpha) + line_contact_c0);
        return;
    }
    default:
        errorhandling::report_error(-3, "Unknown contact stiffness flag");
    }
}

double contact_radius(CVec a, int cdflag) noexcept {
    const bool strip = cdflag == 5 || cdflag == 6;
    // A flag outside 0–6 returns largest_double without any report.
    if (cdflag < 0 || cdflag > 6) return largest_double;
    if (a.size() < (strip ? 4 : 3)) {
        errorhandling::report_error_value(-3, "ContactRadius: too few arguments, numargs =", a.size());
        return largest_double;
    }
    const double f = a[0], eeff = a[1], reff = a[2];
    if (strip) return std::sqrt(4.0 * f * reff / (std::numbers::pi * a[3] * eeff));
    return std::cbrt(3.0 * f * reff / (4.0 * eeff));
}

double contact_depth(CVec a, int cdflag) noexcept {
    if (cdflag < 0 || cdflag > 2) return largest_double;
    if (a.size() < (cdflag == 2 ? 4 : 3)) {
        errorhandling::report_error_value(-3, "ContactDepth: too few arguments, numargs =", a.size());
        return largest_double;
    }
    const double f = a[0], reff = a[1], eeff = a[2];
    switch (cdflag) {
    case 0:
        return std::cbrt(9.0 * f * f / (16.0 * reff * eeff * eeff));
    case 1:
        return f / (2.0 * reff * eeff);
    default:
        // Only flag 2 reaches this branch after the range check.
        return std::numbers::pi / 2.0 * a[3];
    }
}

void contact_area(Mat dprops, const Vec3& coord, int noel, const Vec3* elemlength) noexcept {
    // -1 marks absent lengths. A second length of 0 falls back to the first.
    double lr = -1.0, ls = -1.0;
    if (elemlength != nullptr) {
        lr = (*elemlength)[0];
        ls = (*elemlength)[1] == 0.0 ? lr : (*elemlength)[1];
    }
    const bool lengths = lr != -1.0 && ls != -1.0;
    // A record with fewer than 12 rows is left untouched.
    if (dprops.rows < impact_rows) return;
    for (std::ptrdiff_t k = 0; k < dprops.cols; ++k) {
        const double dx = coord[0] - dprops(1, k), dy = coord[1] - dprops(2, k), dz = coord[2] - dprops(3, k);
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        // Index 5 is row 6, the distance. A column that is set and not strictly nearer is skipped;
        // a NaN distance fails the comparison and is skipped too.
        if (dprops(5, k) != 0.0 && !(d < dprops(5, k))) continue;
        dprops(4, k) = noel;
        dprops(5, k) = std::max(d, std::numeric_limits<double>::min());
        if (lengths) {
            // Indices 7–10 are rows 8–11: both the nearest-point and far-point pairs receive the
            // half lengths.
            dprops(7, k) = dprops(9, k) = lr / 2.0;
            dprops(8, k) = dprops(10, k) = ls / 2.0;
        }
    }
}

double hugoniot_elastic_limit(double yc, double nu) noexcept {
    const double d = 1.0 - 2.0 * nu;
    // For example, nu = 0.25 gives d = 0.5 and a limit of 0.75/0.25 · yc = 3 yc.
    return yc * (1.0 - nu) / (d * d);
}

}  // namespace zk::interaction

extern "C" void contactarea_(zk::Fixed<double, zk::interaction::impact_rows, zk::adjustable> dprops,
                             zk::Fixed<const double, 3> coord, const int* noel, const int* nimp,
                             zk::Fixed<const double, 3> elemlength) noexcept {
    zk::guarded_entry([&] {
        zk::Vec3 c, l;
        // Copies into local Vec3 values. A null elemlength is passed on as nullptr, and dprops is
        // viewed with nimp columns.
        std::copy_n(coord.data(), 3, c.begin());
        if (elemlength != nullptr) std::copy_n(elemlength.data(), 3, l.begin());
        zk::interaction::contact_area(zk::mat(dprops, *nimp), c, *noel,
                                      elemlength != nullptr ? &l : nullptr);
    });
}

