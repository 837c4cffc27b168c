/*
 * Tests the elasticity entry points. Compile-time checks confirm the stress laws share the
 * StressLaw signature. Further tests cover the packed anisotropic law in real and complex form,
 * and guards that refuse a wrong tensor size or a short property list. Most tests drive
 * getnumericaltangent_ with test laws cast to StressRoutine. Shared counters (calls, last_step,
 * seen_step) show how many law calls each mode makes, which step it applies, when a reference
 * tangent is returned instead, and that an abandoned law call stops the tangent. Tests that count
 * calls reset the counter first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "core/callback.hpp"
#include "mechanics/laws/elasticity.hpp"
#include "support/error_record.hpp"
#include "zelkor_entries/elasticity.hpp"

namespace el = zk::elasticity;

// The laws with the stress-function argument list are stress functions of
// the numerical tangent, real or complex.
static_assert(std::is_same_v<decltype(&fgetstressfromanisotropichyperelasticity_), el::StressLaw<double>>);
static_assert(std::is_same_v<decltype(&cgetstressfromanisotropichyperelasticity_),
                             el::StressLaw<std::complex<double>>>);
static_assert(std::is_same_v<decltype(&getstressfromorthotropicelasticity_), el::StressLaw<double>>);
static_assert(std::is_same_v<decltype(&getstressfromnonlinearisotropic_), el::StressLaw<double>>);
static_assert(std::is_same_v<decltype(&getstressfromisotropicviscoelasticity_), el::StressLaw<double>>);

// The real law is given the upper triangle row by row, and the complex law column by column. Since
// C(i, j) = 1 + i + j, both must return C x.
TEST(Elasticity, PackedTwinsOnASevenComponentVector) {
    // ntens 7: 28 packed values, C(i, j) = 1 + i + j
    const int n = 7, ndi = 3, np = 28;
    std::vector<double> rows, cols;
    for (int i = 0; i < n; ++i)
        for (int j = i; j < n; ++j) rows.push_back(1 + i + j);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i <= j; ++i) cols.push_back(1 + i + j);
    double x[7] = {1, -1, 2, 0, 0.5, 0, 3}, s[7];
    std::complex<double> cx[7], cs[7];
    // Only component 4 carries an imaginary part of 1e-30. So each output's imaginary part divided
    // by 1e-30 is column 4 of C, that is 1 + i + 4.
    for (int i = 0; i < n; ++i) cx[i] = {x[i], i == 4 ? 1e-30 : 0.0};
    fgetstressfromanisotropichyperelasticity_(s, x, rows.data(), &n, &ndi, &np);
    cgetstressfromanisotropichyperelasticity_(cs, cx, cols.data(), &n, &ndi, &np);
    for (int i = 0; i < n; ++i) {
        double expected = 0;
        for (int j = 0; j < n; ++j) expected += (1 + i + j) * x[j];
        EXPECT_DOUBLE_EQ(s[i], expected);
        EXPECT_DOUBLE_EQ(cs[i].real(), expected);
        EXPECT_DOUBLE_EQ(cs[i].imag() / 1e-30, 1 + i + 4);
    }
}

TEST(Elasticity, GuardsRecordAndClear) {
    const int ntens = 4, ndi = 3, np = 5, six = 6;
    double props[8] = {1, 2, 3, 0.3, 1, 0, 0, 0};
    double strain[6] = {1, 1, 1, 1, 1, 1}, stress[6] = {9, 9, 9, 9, 9, 9};
    {
        ErrorRecord record;
        // The nonlinear isotropic law accepts only ntens 6 with ndi 3. Here ntens is 4, so
        // stress[0] must be zeroed.
        getstressfromnonlinearisotropic_(stress, strain, props, &ntens, &ndi, &np);
        EXPECT_EQ(record.status(), -3);
        EXPECT_EQ(record.text(), "GetStressFromNonlinearIsotropic: needs ntens 6 and ndi 3, got ntens=4 ndi=3");
        EXPECT_EQ(stress[0], 0.0);
        EXPECT_EQ(stress[4], 9.0);  // nothing written past ntens
    }
    {
        ErrorRecord record;
        const int three = 3;
        // nprops 3 is short of the 5 properties the viscoelastic law reads.
        getstressfromisotropicviscoelasticity_(stress, strain, props, &six, &ndi, &three);
        EXPECT_EQ(record.status(), -3);
        EXPECT_EQ(record.text(), "GetStressFromIsotropicViscoElasticity: props holds 3 values, needs 5");
    }
    {
        ErrorRecord record;
        const int four = 4;
        double stresstens[9];
        const double dev[16] = {};
        const double x = 1.0;
        // ndi 4 lies outside the range 0 to 3 that getlamestress_ accepts.
        getlamestress_(&x, dev, &x, &x, stresstens, &four);
        EXPECT_EQ(record.status(), -3);
        EXPECT_EQ(record.text(), "GetLameStress: ndi=4, needs 0 to 3");
    }
    {
        ErrorRecord record;
        const int five = 5;
        double g[5] = {7, 7, 7, 7, 7};
        // The count 5 is refused and g is zeroed; the text is not checked.
        getderivatef_(zk::FArray<double, 1>(g, {5}), strain, &five, props, props);
        EXPECT_EQ(record.status(), -3);
        EXPECT_EQ(g[0], 0.0);
    }
}

// ---- numerical tangent ------------------------------------------------------------

namespace {

// Shared 6x6 matrix stored by columns, with entry (i, j) at i + 6j. fill_c writes it, and both the
// laws and the expectations read it.
double full_c[36];
// Law calls made since a test last reset it.
int calls = 0;
// Perturbation of component 0 seen on recording_law's first call.
double last_step = 0.0;

// Diagonal entries are 10 + i and off-diagonal entries 0.1(i+1)(j+2), so the matrix is not
// symmetric: (0,1) is 0.3 and (1,0) is 0.4.
void fill_c() {
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) full_c[i + 6 * j] = i == j ? 10.0 + i : 0.1 * (i + 1) * (j + 2);
}

// stress = C x + b x^3 (element-wise), b = 50; counts its calls
void cubic_law(double* stress, const double* strain, const double* props, const int* ntens, const int* ndi,
               const int* nprops) noexcept {
    ++calls;
    fgetstressfromanisotropichyperelasticity_(stress, strain, props, ntens, ndi, nprops);
    // Adding 50 x^3 per component makes the exact tangent C plus 150 x_i^2 on the diagonal.
    for (int i = 0; i < *ntens; ++i) stress[i] += 50.0 * strain[i] * strain[i] * strain[i];
}

void counting_complex(std::complex<double>* stress, const std::complex<double>* strain, const double* props,
                      const int* ntens, const int* ndi, const int* nprops) noexcept {
    ++calls;
    cgetstressfromanisotropichyperelasticity_(stress, strain, props, ntens, ndi, nprops);
}

// records the perturbation of component 0 in the forward call
void recording_law(double* stress, const double* strain, const double*, const int* ntens, const int*,
                   const int*) noexcept {
    // calls++ == 0 is true only on the first call after a reset. strain[0] - 3.0 is the step only
    // because the test sets x[0] to 3.0.
    if (calls++ == 0) last_step = strain[0] - 3.0;
    for (int i = 0; i < *ntens; ++i) stress[i] = strain[i];
}

void failing_law(double*, const double*, const double*, const int*, const int*, const int*) noexcept {
    ++calls;
    // Counts the call, then abandons; the tangent tests expect no law call after it.
    zk_callback_abandon();
}

// Casts a test law to the untyped StressRoutine the entry takes. In these tests the last argument
// is 1 for complex laws, and 0 or null for real laws.
template <class F>
auto untyped(F f) {
    return reinterpret_cast<StressRoutine>(f);
}

}  // namespace

TEST(NumericalTangent, ComplexStepAndCentralDifferencesOfTheLinearLaw) {
    fill_c();
    const int n = 6, ndi = 3, np = 36, one = 1;
    double x[6] = {0.01, -0.02, 0.03, 0.001, 0, -0.004}, zero6[6] = {};
    double t[36];
    const double tiny = 1e-200;
    calls = 0;
    const zk::lgl no = 0;
    getnumericaltangent_(t, untyped(&counting_complex), full_c, zero6, zero6, x, &n, &ndi, &np, &no, nullptr, &tiny,
                         &one);
    // The complex step calls the law once per column: six calls, matching C to rounding with a
    // step of 1e-200.
    EXPECT_EQ(calls, 6);
    for (int k = 0; k < 36; ++k) EXPECT_NEAR(t[k], full_c[k], 1e-13 * 20);
    const double h = 1e-6;
    getnumericaltangent_(t, untyped(&fgetstressfromanisotropichyperelasticity_), full_c, zero6, zero6, x, &n, &ndi,
                         &np, &no, nullptr, &h, nullptr);
    // Central differences with h = 1e-6 match the linear law to 1e-8.
    for (int k = 0; k < 36; ++k) EXPECT_NEAR(t[k], full_c[k], 1e-8);
}

TEST(NumericalTangent, CentralDifferencesOfACubicLawAndTheirCallCount) {
    fill_c();
    const int n = 6, ndi = 3, np = 36, zero = 0;
    double x[6] = {2.5, -3.0, 0.3, 0.001, 0, -0.004}, zero6[6] = {};
    double t[36];
    const zk::lgl no = 0;
    calls = 0;
    getnumericaltangent_(t, untyped(&cubic_law), full_c, zero6, zero6, x, &n, &ndi, &np, &no, nullptr, nullptr,
                         &zero);
    // Central differences call the law twice per column: 2 x 6 = 12.
    EXPECT_EQ(calls, 12);
    for (int j = 0; j < 6; ++j) {
        // relative to the column: the step is the square root of the machine
        // epsilon, so rounding of the large diagonal entry bounds the accuracy
        const double scale = std::abs(full_c[j + 6 * j] + 150.0 * x[j] * x[j]);
        for (int i = 0; i < 6; ++i) {
            const double expected = full_c[i + 6 * j] + (i == j ? 150.0 * x[i] * x[i] : 0.0);
            EXPECT_NEAR(t[i + 6 * j], expected, 1e-7 * scale) << i << "," << j;
        }
    }
}

TEST(NumericalTangent, StepRaisedInCentralDifferences) {
    const int n = 1, ndi = 1, np = 0;
    double x[1] = {3.0}, zero1[1] = {}, t[1];
    const zk::lgl no = 0;
    const double h = 2.2e-16;
    calls = 0;
    getnumericaltangent_(t, untyped(&recording_law), nullptr, zero1, zero1, x, &n, &ndi, &np, &no, nullptr, &h,
                         nullptr);
    // The given h of 2.2e-16 is replaced by tangent_step_scale times the entry 3.0. The
    // expectation repeats the same floating-point sum, so exact equality holds.
    EXPECT_EQ(last_step, 3.0 + el::tangent_step_scale * 3.0 - 3.0);
    // The identity law has slope 1 whatever the step.
    EXPECT_DOUBLE_EQ(t[0], 1.0);
}

// When s1 - s0 equals tg applied to x exactly, tg is returned and the law is never called. One ulp
// off in s1[2], the law's own tangent is computed instead with six complex-step calls.
TEST(NumericalTangent, ReferenceTangentShortcutOnExactEquality) {
    fill_c();
    const int n = 6, ndi = 3, np = 36, one = 1;
    double x[6] = {0.5, 0.25, -1, 0.125, 0, 2}, s0[6] = {}, s1[6] = {}, t[36];
    double tg[36];
    for (int k = 0; k < 36; ++k) tg[k] = full_c[k] * 3;  // not the law's own tangent
    for (int i = 0; i < 6; ++i)  // tgref dx in the tangent's own order; shears doubled (istensor)
        for (int j = 0; j < 6; ++j) s1[i] += tg[i + 6 * j] * (j >= 3 ? 2 * x[j] : x[j]);
    const zk::lgl yes = 1;
    calls = 0;
    getnumericaltangent_(t, untyped(&counting_complex), full_c, s1, s0, x, &n, &ndi, &np, &yes, tg, nullptr, &one);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(t[7], tg[7]);
    // Moving s1[2] by one ulp is enough to break the exact equality.
    s1[2] = std::nextafter(s1[2], 1e300);
    getnumericaltangent_(t, untyped(&counting_complex), full_c, s1, s0, x, &n, &ndi, &np, &yes, tg, nullptr, &one);
    EXPECT_EQ(calls, 6);
    EXPECT_NEAR(t[7], full_c[7], 1e-12);
}

TEST(NumericalTangent, AFailingLawAbandonsTheTangent) {
    const int n = 6, ndi = 3, np = 0;
    double x[6] = {}, zero6[6] = {}, t[36];
    const zk::lgl no = 0;
    calls = 0;
    getnumericaltangent_(t, untyped(&failing_law), nullptr, zero6, zero6, x, &n, &ndi, &np, &no, nullptr, nullptr,
                         nullptr);
    // The law abandons on its first call, so the tangent makes no second call.
    EXPECT_EQ(calls, 1);
    ErrorRecord record;
    const zk::lgl yes = 1;
    const int negative = -1;
    // With ndi -1 and the flag on, the entry is refused before any law call: calls stays 1, status
    // is -3 and t[0] is zeroed.
    getnumericaltangent_(t, untyped(&failing_law), nullptr, zero6, zero6, x, &n, &negative, &np, &yes, nullptr,
                         nullptr, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(record.status(), -3);
    EXPECT_EQ(t[0], 0.0);
}

namespace {
// Last nonzero imaginary part any strain component brought into step_recorder.
double seen_step = 0.0;
void step_recorder(std::complex<double>* stress, const std::complex<double>* strain, const double*, const int* ntens,
                   const int*, const int*) noexcept {
    for (int i = 0; i < *ntens; ++i) {
        if (strain[i].imag() != 0.0) seen_step = strain[i].imag();
        stress[i] = strain[i];
    }
}
}  // namespace

TEST(NumericalTangent, ComplexStepKeepsTheStepAsGiven) {
    const int n = 2, ndi = 2, np = 0, one = 1;
    const zk::lgl no = 0;
    double zero2[2] = {}, t[4];
    // Two entries, an optional step argument, and the imaginary step the law must see.
    struct Case {
        double x0, x1;
        const double* h;
        double step;
    };
    const double zero_h = 0.0, tiny = 2.2e-16;
    // With no step argument, the step is tangent_step_scale times the largest signed entry: 0.01
    // over -0.5, and -0.25 over -0.5. All-zero entries or h = 0 give the 1e-8 floor. A given tiny
    // h of 2.2e-16 is kept as it is, unlike with central differences.
    for (const Case& c : {Case{0.01, -0.5, nullptr, 0.01 * el::tangent_step_scale},  // the largest signed entry
                          Case{0.0, 0.0, nullptr, 1e-8}, Case{1.0, 1.0, &zero_h, 1e-8},
                          Case{-0.25, -0.5, nullptr, -0.25 * el::tangent_step_scale}, Case{3.0, 4.0, &tiny, 2.2e-16}}) {
        double x[2] = {c.x0, c.x1};
        getnumericaltangent_(t, untyped(&step_recorder), nullptr, zero2, zero2, x, &n, &ndi, &np, &no, nullptr, c.h,
                             &one);
        EXPECT_EQ(seen_step, c.step);
        EXPECT_DOUBLE_EQ(t[0], 1.0);  // a negative step gives the same columns
        // With the identity law, the off-diagonal entry stays exactly zero.
        EXPECT_EQ(t[1], 0.0);
    }
}

TEST(NumericalTangent, ManyFailingCallsOnTheHeapPath) {
    // ntens 8 takes the work vectors from the heap: every abandoned call releases them
    const int n = 8, ndi = 3, np = 0;
    double x[8] = {}, zero8[8] = {}, t[64];
    const zk::lgl no = 0;
    calls = 0;
    for (int k = 0; k < 100000; ++k)
        getnumericaltangent_(t, untyped(&failing_law), nullptr, zero8, zero8, x, &n, &ndi, &np, &no, nullptr, nullptr,
                             nullptr);
    // One law call per abandoned tangent: 100000 in all.
    EXPECT_EQ(calls, 100000);
}
