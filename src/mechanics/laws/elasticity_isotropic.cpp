// Isotropic laws on three-dimensional states: the nonlinear isotropic law,
// the fitted deviatoric/volumetric law, the tensor laws with their
// visco-elastic selection, and the cubic law over the Alpha curves.
#include <algorithm>
#include <cmath>

#include "core/entry.hpp"
#include "core/error_report.hpp"
#include "core/materialdata.hpp"
#include "core/trace.hpp"
#include "mechanics/laminates/lamina.hpp"
#include "mechanics/laws/elasticity.hpp"
#include "mechanics/laws/resin.hpp"
#include "zelkor_entries/elasticity.hpp"

namespace zk::elasticity {

using errorhandling::ErrorText;
using errorhandling::report_error;

namespace md = materialdata;

namespace detail {

// Convergence tolerance of the Poisson-ratio iteration, a single-precision 0.01.
constexpr double iteration_tolerance = static_cast<double>(0.01f);
constexpr double numax = 0.46;       // upper bound of the Poisson ratio
constexpr int max_passes = 6;        // further passes of the iteration
constexpr double nueff_cap = 0.47;   // cap of the strain-dependent Poisson ratio

// One modulus of the dev/vol law: exponential decay up to the limit, rational
// decay above it.
struct Branch {
    // modulus and rate define the exponential piece, creep and creep_rate the rational piece, and
    // limit the switch point; for the tension g branch both pieces give about 1128.5 at 0.0587, so
    // the switch is continuous.
    double modulus, rate, creep, creep_rate, limit;
    double at(double norm) const noexcept {
        return norm <= limit ? modulus * std::exp(-rate * norm) : creep / (1.0 + creep_rate * norm);
    }
};

struct DevVolSet {
    Branch g, k;
};

// tension is used when the strain trace is at least zero and compression otherwise, while shear
// serves both signs.
constexpr DevVolSet tension{{2541.75978925, 13.8361690875, 71171243.2236, 1074682.92535, 0.0586801786795},
                            {4871.70629979, 13.732719812, 189806025.077, 1484162.32322,
                             static_cast<double>(0.0591222197f)}};
constexpr DevVolSet compression{{2844.74195527, 10.8020389124, 94899909.3371, 1084488.43482, 0.0568363759446},
                                {7992.37025439, 10.7642249043, 759238107.839, 3077414.06005, 0.0570360383455}};
constexpr Branch shear{2692.3559712, 19.3641099237, 4447152.2077, 88218.6212448, 0.04327625};

// The symmetric strain tensor of six Nye components with engineering shears.
Mat3 strain_tensor(const double* e) noexcept {
    // Engineering shears are halved into the tensor off-diagonals.
    Mat3 t{};
    t(0, 0) = e[0];
    t(1, 1) = e[1];
    t(2, 2) = e[2];
    t(0, 1) = t(1, 0) = e[3] / 2.0;
    t(0, 2) = t(2, 0) = e[4] / 2.0;
    t(1, 2) = t(2, 1) = e[5] / 2.0;
    return t;
}

// The trace is supplied by the caller and only the diagonal is shifted by a third of it.
Mat3 deviator(const Mat3& eps, double trace) noexcept {
    Mat3 dev = eps;
    for (int i = 0; i < 3; ++i) dev(i, i) -= trace / 3.0;
    return dev;
}

double frobenius(const Mat3& m) noexcept {
    // Sums all nine entries, so each off-diagonal value counts twice.
    double s = 0.0;
    for (double v : m) s += v * v;
    return std::sqrt(s);
}

void write_nye(double* stress, const Mat3& s) noexcept {
    // Writes the six Nye components into stress.
    const Vec6 v = lamina::six_components(s, Notation::nye);
    std::copy(v.begin(), v.end(), stress);
}

// The isotropic stiffness with a normal block from E and nu and diagonal
// shear entries `shear_entry` (ntens x ntens, cleared first).
void isotropic_stiffness(Mat c, int ndi, double e, double nu, double shear_entry) noexcept {
    // E = 100 and nu = 0.25 give f = 160, a diagonal of 120 and off-diagonals of 40; nu = 0.5
    // divides by zero, and shear_entry fills the diagonal from row ndi to the end.
    for (std::ptrdiff_t j = 0; j < c.cols; ++j)
        for (std::ptrdiff_t i = 0; i < c.rows; ++i) c(i, j) = 0.0;
    const double f = e / ((1.0 - 2.0 * nu) * (1.0 + nu));
    for (int i = 0; i < ndi; ++i)
        for (int j = 0; j < ndi; ++j) c(i, j) = i == j ? (1.0 - nu) * f : nu * f;
    for (std::ptrdiff_t i = ndi; i < c.rows; ++i) c(i, i) = shear_entry;
}

// ntens 6 and ndi 3 and props of at least `needed` values, else -3 naming the
// routine and the value, and the stress (ntens values) zero.
bool three_dimensional(const char* routine, double* stress, int ntens, int ndi, int nprops, int needed) noexcept {
    // The stress is cleared before either check, so every failure leaves zeros behind.
    std::fill_n(stress, extent(ntens), 0.0);
    if (ntens != 6 || ndi != 3) {
        report_error(-3, ErrorText("%s: needs ntens 6 and ndi 3, got ntens=%d ndi=%d", routine, ntens, ndi), routine,
                     {ntens, ndi});
        return false;
    }
    // The property count is checked only once the dimensions pass.
    if (nprops < needed) {
        report_error(-3, ErrorText("%s: props holds %d values, needs %d", routine, nprops, needed), routine,
                     {nprops, needed});
        return false;
    }
    return true;
}

}  // namespace detail

Mat3 lame_stress(double spureps, CMat dev, double g, double komp) noexcept {
    Mat3 s{};
    for (std::ptrdiff_t j = 0; j < dev.cols; ++j)
        for (std::ptrdiff_t i = 0; i < dev.rows; ++i) s(i, j) = 2.0 * g * dev(i, j) + (i == j ? komp * spureps : 0.0);
    return s;
}

Moduli kaestner_moduli(double normdev, double normvol, double g, double gammag, double gammak, double komp) noexcept {
    // Hyperbolic decay: gammag = 10 and normdev = 0.1 halve g.
    return {g / (1.0 + gammag * std::abs(normdev)), komp / (1.0 + gammak * std::abs(normvol))};
}

Moduli krause_moduli(double normdev, double normvol, double g, double gammag, double gammak, double komp) noexcept {
    // Exponential decay: the same gammag = 10 and normdev = 0.1 leave g e^-1, about 0.368 g.
    return {g * std::exp(-gammag * std::abs(normdev)), komp * std::exp(-gammak * std::abs(normvol))};
}

Moduli non_const_poisson_moduli(double normdev, double e, double g, double nu, double num, double gamma) noexcept {
    // num = 0 leaves nueff = nu; the 0.47 cap keeps 1 - 2 nueff at least 0.06, away from the pole
    // of k; nueff = 0.25 gives k = 5/3 geff.
    const double geff = g / (1.0 + std::sqrt(2.0) * gamma * normdev);
    double nueff = nu + num * (e - 2.0 * geff * (1.0 + nu + num * e) / (1.0 + 2.0 * num * geff));
    nueff = std::min(nueff, detail::nueff_cap);
    return {geff, 2.0 * geff * (1.0 + nueff) / (3.0 * (1.0 - 2.0 * nueff))};
}

}  // namespace zk::elasticity

namespace el = zk::elasticity;
namespace md = zk::materialdata;
using namespace zk::elasticity::detail;

namespace {

using zk::errorhandling::ErrorText;
using zk::errorhandling::report_error;

// The tensor laws fill an ndi x ndi block of a 3 x 3 result: ndi 0 .. 3.
template <class Law>
void tensor_law(const char* routine, double* stresstens, const double* endstrandev, int ndi, Law law) {
    // All nine entries are cleared first; ndi 0 leaves the whole result zero, and endstrandev is
    // read as an ndi x ndi view.
    std::fill_n(stresstens, 9, 0.0);
    if (ndi < 0 || ndi > 3) {
        report_error(-3, ErrorText("%s: ndi=%d, needs 0 to 3", routine, ndi), routine, {ndi, 0});
        return;
    }
    const zk::Mat3 s = law(zk::CMat{endstrandev, ndi, ndi});
    std::copy(s.begin(), s.end(), stresstens);
}

}  // namespace

extern "C" {

void getlamestress_(const double* spureps, const double* endstrandev, const double* g, const double* komp,
                    zk::Fixed<double, 3, 3> stresstens, const int* ndi) noexcept {
    zk::guarded_entry([&] {
        // Constant moduli: the law is linear in the deviator and the trace.
        tensor_law("GetLameStress", stresstens, endstrandev, *ndi,
                   [&](zk::CMat dev) { return el::lame_stress(*spureps, dev, *g, *komp); });
    });
}

void getkaestnerstress_(const double* normdev, const double* normvol, const double* spureps,
                        const double* endstrandev, const double* g, const double* gammag, const double* gammak,
                        const double* komp, zk::Fixed<double, 3, 3> stresstens, const int* ndi) noexcept {
    zk::guarded_entry([&] {
        // The moduli are reduced by the two norms first, then fed to the linear law.
        tensor_law("GetKaestnerStress", stresstens, endstrandev, *ndi, [&](zk::CMat dev) {
            const auto m = el::kaestner_moduli(*normdev, *normvol, *g, *gammag, *gammak, *komp);
            return el::lame_stress(*spureps, dev, m.g, m.k);
        });
    });
}

void getkrausestress_(const double* normdev, const double* normvol, const double* spureps, const double* endstrandev,
                      const double* g, const double* gammag, const double* gammak, const double* komp,
                      zk::Fixed<double, 3, 3> stresstens, const int* ndi) noexcept {
    zk::guarded_entry([&] {
        tensor_law("GetKrauseStress", stresstens, endstrandev, *ndi, [&](zk::CMat dev) {
            const auto m = el::krause_moduli(*normdev, *normvol, *g, *gammag, *gammak, *komp);
            return el::lame_stress(*spureps, dev, m.g, m.k);
        });
    });
}

// The second argument, the volumetric norm, is not read because this law reduces by normdev only.
void getstressfromnonconstpoisson_(const double* normdev, const double*, const double* spureps,
                                   const double* endstrandev, const double* e, const double* g, const double* nu,
                                   const double* num, const double* gamma, zk::Fixed<double, 3, 3> stresstens,
                                   const int* ndi) noexcept {
    zk::guarded_entry([&] {
        tensor_law("GetStressFromNonConstPoisson", stresstens, endstrandev, *ndi, [&](zk::CMat dev) {
            const auto m = el::non_const_poisson_moduli(*normdev, *e, *g, *nu, *num, *gamma);
            return el::lame_stress(*spureps, dev, m.g, m.k);
        });
    });
}

void getstressfromnonlinearisotropic_(double* stress, const double* strain, const double* props, const int* ntens,
                                      const int* ndi, const int* nprops) noexcept {
    zk::guarded_entry([&] {
        if (!el::detail::three_dimensional("GetStressFromNonlinearIsotropic", stress, *ntens, *ndi, *nprops, 5))
            return;
        const double eini = props[0], gamman = props[1], gini = props[2], nuini = props[3], gammas = props[4];
        // These norms take the engineering shears as given, not halved.
        const double normshear = std::sqrt(strain[3] * strain[3] + strain[4] * strain[4] + strain[5] * strain[5]);
        const double normnormal = std::sqrt(strain[0] * strain[0] + strain[1] * strain[1] + strain[2] * strain[2]);
        const double g = gini / (1.0 + gammas * normshear);
        // E depends on nu through sqrt(1 + nu^2), and nu grows by 4e-5 per unit of modulus loss up
        // to numax, so the two are iterated together.
        const auto modulus = [&](double nu) { return eini / (1.0 + gamman * normnormal / std::sqrt(1.0 + nu * nu)); };
        const auto poisson = [&](double e) { return std::min(nuini + 4e-5 * (eini - e), numax); };
        // Two evaluations come before the loop so that both relative changes exist; the loop runs
        // only while both exceed the tolerance, stopping as soon as either settles, and adds at
        // most max_passes passes.
        double e_prev = modulus(nuini);
        double nu_prev = poisson(e_prev);
        double e = modulus(nu_prev);
        double nu = poisson(e);
        for (int pass = 0; pass < max_passes; ++pass) {
            if (!(std::abs(nu_prev - nu) / nu > iteration_tolerance && std::abs(e_prev - e) / e > iteration_tolerance))
                break;
            // Each extra pass is traced.
            zk::trace_line("Iteration ", pass);
            e_prev = e;
            nu_prev = nu;
            e = modulus(nu);
            nu = poisson(e);
        }
        zk::Mat6 c{};
        // g is the shear diagonal itself, so the shear stress is g times the engineering shear
        // strain.
        el::detail::isotropic_stiffness(c, 3, e, nu, g);
        for (int i = 0; i < 6; ++i) {
            double s = 0.0;
            for (int j = 0; j < 6; ++j) s += c(i, j) * strain[j];
            stress[i] = s;
        }
    });
}

void getstressfromdevvoldecomposition_(double* stress, const double* strain, const double* props, const int* ntens,
                                       const int* ndi, const int* nprops, double* ddsdde) noexcept {
    zk::guarded_entry([&] {
        static constexpr const char* routine = "GetStressFromDevVolDecomposition";
        // ddsdde is cleared over ntens x ntens before the dimension check, so a rejected call
        // returns a zero tangent as well.
        const auto n = zk::extent(*ntens);
        zk::Mat c{ddsdde, n, n};
        std::fill_n(ddsdde, n * n, 0.0);
        if (!el::detail::three_dimensional(routine, stress, *ntens, *ndi, *nprops, 5)) return;
        const zk::Mat3 eps = el::detail::strain_tensor(strain);
        const double spureps = zk::lamina::trace(zk::CVec{strain, n});
        const zk::Mat3 dev = el::detail::deviator(eps, spureps);
        // normvol is the norm of the normal strains, not of the trace; normdevshear uses the
        // halved tensor shears.
        const double normvol = std::sqrt(eps(0, 0) * eps(0, 0) + eps(1, 1) * eps(1, 1) + eps(2, 2) * eps(2, 2));
        const double normdevnormal = std::sqrt(dev(0, 0) * dev(0, 0) + dev(1, 1) * dev(1, 1) + dev(2, 2) * dev(2, 2));
        const double normdevshear = std::sqrt(eps(0, 1) * eps(0, 1) + eps(0, 2) * eps(0, 2) + eps(1, 2) * eps(1, 2));
        // A trace of exactly zero selects the tension set.
        const el::detail::DevVolSet& set = spureps >= 0.0 ? el::detail::tension : el::detail::compression;
        const double g = set.g.at(normdevnormal);
        const double k = set.k.at(normvol);
        const double gshear = el::detail::shear.at(normdevshear);
        // The stress is g dev_ii + k trace, whose derivative by eps_jj is g (delta_ij - 1/3) + k:
        // k + 2g/3 on the diagonal and k - g/3 off it.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) c(i, j) = i == j ? k + 2.0 / 3.0 * g : k - g / 3.0;
        // The variant test comes after the normal block is filled, so an unsupported variant
        // leaves that block in ddsdde with a zero stress.
        if (props[4] != 1.0) {
            // The fitted law exists for variant 1 only: no stress, no shear tangent.
            zk::errorhandling::report_error(
                -2, ErrorText("%s: unsupported variant props(5)=%g", routine, props[4]), routine, {0, 0});
            return;
        }
        zk::Mat3 s{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) s(i, j) = i == j ? g * dev(i, i) + k * spureps : gshear * eps(i, j);
        el::detail::write_nye(stress, s);
        for (int i = 3; i < 6; ++i) c(i, i) = gshear / 2.0;
    });
}

void getstressfromisotropicviscoelasticity_(double* stress, const double* strain, const double* props,
                                            const int* ntens, const int* ndi, const int* nprops) noexcept {
    zk::guarded_entry([&] {
        static constexpr const char* routine = "GetStressFromIsotropicViscoElasticity";
        if (!el::detail::three_dimensional(routine, stress, *ntens, *ndi, *nprops, 5)) return;
        // model is compared exactly with 0, 1, 2 and 3; any other value reports -2 and leaves the
        // stress zero.
        const double e = props[0], gamma = props[1], nu = props[2], num = props[3], model = props[4];
        // The tensor laws on the strain tensor, written out for the Nye result:
        // s_ii = 2 g dev_ii + k trace, s_ij = 2 g eps_ij = g gamma_ij.
        const double spureps = strain[0] + strain[1] + strain[2];
        const double d[3] = {strain[0] - spureps / 3.0, strain[1] - spureps / 3.0, strain[2] - spureps / 3.0};
        // Half of each squared engineering shear equals twice the squared tensor shear, so normdev
        // is the Frobenius norm of the deviator tensor.
        const double normdev = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] +
                                         0.5 * (strain[3] * strain[3] + strain[4] * strain[4] + strain[5] * strain[5]));
        // normvol is the absolute trace.
        const double normvol = std::abs(spureps);
        const double g = e / (2.0 * (1.0 + nu));
        const double komp = e / (3.0 * (1.0 - 2.0 * nu));
        const double gammag = 1.224744871391589 * gamma / (1.0 + nu);
        const double gammak = gamma / (1.0 - 2.0 * nu);
        el::Moduli m{};
        if (model == 0.0) {
            m = {g, komp};
        } else if (model == 1.0) {
            m = el::kaestner_moduli(normdev, normvol, g, gammag, gammak, komp);
        } else if (model == 2.0) {
            m = el::krause_moduli(normdev, normvol, g, gammag, gammak, komp);
        } else if (model == 3.0) {
            m = el::non_const_poisson_moduli(normdev, e, g, nu, num, gamma);
        } else {
            zk::errorhandling::report_error(-2, ErrorText("%s: unsupported model %g", routine, model), routine,
                                            {0, 0});
            return;
        }
        // The shear rows use m.g times the engineering shear, equal to 2 g times the tensor shear.
        for (int i = 0; i < 3; ++i) stress[i] = 2.0 * m.g * d[i] + m.k * spureps;
        for (int i = 3; i < 6; ++i) stress[i] = m.g * strain[i];
    });
}

void getstressfromcubicelasticity_(double* stress, const double* endstran, const double* props, const int* ntens,
                                   const int* ndi, const int* nprops, const double*, const int*) noexcept {
    zk::guarded_entry([&] {
        static constexpr const char* routine = "GetStressFromCubicElasticity";
        namespace rs = zk::resin;
        if (!el::detail::three_dimensional(routine, stress, *ntens, *ndi, *nprops, 2)) return;
        // The temperature and all three Alpha curves must be usable before any strain is read.
        if (!rs::detail::temperatures_usable(routine) ||
            !rs::detail::curve_usable(routine, "alpha1props", md::alpha1props, md::nalpha1data, 2) ||
            !rs::detail::curve_usable(routine, "alpha2props", md::alpha2props, md::nalpha2data, 2) ||
            !rs::detail::curve_usable(routine, "alpha3props", md::alpha3props, md::nalpha3data, 2))
            return;
        const zk::Mat3 eps = el::detail::strain_tensor(endstran);
        const double spur = zk::lamina::trace(zk::CVec{endstran, 6});
        // vol + devnormal + devshear rebuilds eps: the trace part, the deviatoric diagonal and the
        // off-diagonals.
        zk::Mat3 vol{}, devnormal{}, devshear = eps;
        for (int i = 0; i < 3; ++i) {
            vol(i, i) = spur / 3.0;
            devnormal(i, i) = eps(i, i) - spur / 3.0;
            devshear(i, i) = 0.0;
        }
        // copysign gives -1 only for a negative trace or -0.0, so the volumetric and normal curves
        // are read at signed norms while the shear curve takes the plain norm.
        const double sgn = std::copysign(1.0, spur);
        const double temp = props[0], degr = props[1];
        const auto coefficient = [&](const zk::Table<double, 3>& t, int n, double x) {
            // Each curve is evaluated at the given norm and the temperature props[0].
            return rs::external_data(rs::CurveTableView::of(t), n, x, temp, 'C');
        };
        const double a1 = coefficient(md::alpha1props, md::nalpha1data, sgn * el::detail::frobenius(vol));
        const double a2 = coefficient(md::alpha2props, md::nalpha2data, sgn * el::detail::frobenius(devnormal));
        const double a3 = coefficient(md::alpha3props, md::nalpha3data, el::detail::frobenius(devshear));
        zk::Mat3 s{};
        // degr scales the whole stress tensor.
        for (int k = 0; k < 9; ++k) s[k] = degr * (a1 * vol[k] + a2 * devnormal[k] + a3 * devshear[k]);
        el::detail::write_nye(stress, s);
    });
}

}  // extern "C"
