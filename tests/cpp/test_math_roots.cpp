// Root finders through their extern "C" entries with compiled callbacks, and
// the golden-section search through its C++ interface.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "errorhandling.hpp"
#include "math_roots.hpp"

namespace {

// Each callback appends the argument it was handed, in call order, so tests can count evaluations
// or check exactly where the search sampled.
std::vector<double> seen;  // abscissae (or iterates) the callback was called with
// Compared after the push, when seen.size() is at least 1, so the value 0 never matches and
// disables abandoning.
int abandon_at = 0;        // call number at which the callback asks to abandon

// f(x) = x - args[0] with slope 1, so the root is args[0]; the two trailing int pointers are taken
// but unused.
extern "C" void shifted_line(double* f, double* df, double* x, double* args, int*, int*) {
    seen.push_back(*x);
    *f = *x - args[0];
    *df = 1.0;
}

// Root is sqrt(2), bracketed by [0, 2]; df lets the Newton finder take full steps.
extern "C" void square_minus_two(double* f, double* df, double* x, double*, int*, int*) {
    seen.push_back(*x);
    *f = *x * *x - 2.0;
    *df = 2.0 * *x;
}

extern "C" void cos_minus_x(double* f, double* df, double* x, double*, int*, int*) {
    seen.push_back(*x);
    *f = std::cos(*x) - *x;
    *df = -std::sin(*x) - 1.0;
    // f and df are already written when abandon is requested, so the call itself completes before
    // the search stops.
    if (static_cast<int>(seen.size()) == abandon_at) zk_callback_abandon();
}

// Fixed-point callbacks get the current iterate in fargs[0], not the caller's args[0], which is
// why FixedPoint sees 1.0 first although it passes args {0.0, 5.0}.
extern "C" void cos_map(double* xnew, double* fargs, int*, int*) {
    seen.push_back(fargs[0]);
    *xnew = std::cos(fargs[0]);
    if (static_cast<int>(seen.size()) == abandon_at) zk_callback_abandon();
}

// g(x) = args(2) + x / 2; scribbles over the iterate slot of its copy
extern "C" void half_map(double* xnew, double* fargs, int* na, int*) {
    seen.push_back(fargs[0]);
    *xnew = (*na > 1 ? fargs[1] : 0.0) + 0.5 * fargs[0];
    // Overwriting the iterate slot lets FixedPointWorksOnAPrivateCopyOfItsArguments check that the
    // caller's array stays untouched.
    fargs[0] = -1.0;
}

struct Roots : ::testing::Test {
    void SetUp() override {
        seen.clear();
        abandon_at = 0;
        // Every test starts from a fresh error record, so an errstat or message left by one test
        // cannot satisfy another's expectation.
        zk::reset_error_record(true);
    }
    void TearDown() override { zk::reset_error_record(true); }
    static std::string message() {
        // errstring is a fixed buffer of message_length characters padded with blanks; trailing
        // blanks are cut, and an all-blank buffer gives npos + 1 = 0, an empty string.
        std::string m(zk::errorhandling::errstring, zk::errorhandling::message_length);
        return m.substr(0, m.find_last_not_of(' ') + 1);
    }
};

// The -99 sentinels show whether a routine wrote its result; AbandonedSearchStopsAtThatCall relies
// on root staying -99.
struct Bracket {
    double root = -99.0;
    int istat = -99;
};

// Every scalar goes by pointer as the extern "C" entry expects; na is the argument count and nfun
// is always 0.
Bracket bdsafe(zk_bracket_callback f, double x1, double x2, double xacc, int maxit, std::vector<double> args) {
    Bracket b;
    const int na = static_cast<int>(args.size()), nfun = 0;
    bdsafe_(f, &x1, &x2, &b.root, args.data(), &xacc, &maxit, &na, &nfun, &b.istat);
    return b;
}

Bracket nrsafe(zk_bracket_callback f, double x1, double x2, double xacc, int maxit, std::vector<double> args) {
    Bracket b;
    const int na = static_cast<int>(args.size()), nfun = 0;
    nrsafe_(f, &x1, &x2, &b.root, args.data(), &xacc, &maxit, &na, &nfun, &b.istat);
    return b;
}

// root is both the starting iterate and the result, since fpsafe_ updates it in place.
Bracket fpsafe(zk_fixpoint_callback g, double xs, double xacc, int maxit, std::vector<double> args) {
    Bracket b;
    b.root = xs;
    const int na = static_cast<int>(args.size()), nfun = 0;
    fpsafe_(g, &b.root, args.data(), &xacc, &maxit, &na, &nfun, &b.istat);
    return b;
}

TEST_F(Roots, BrentLandsOnLineRootWithSecantStep) {
    const Bracket b = bdsafe(shifted_line, 0.0, 3.0, 1e-10, 100, {1.0});
    EXPECT_EQ(b.root, 1.0);
    EXPECT_EQ(b.istat, 0);
    // Endpoints first: f(0) = -1 and f(3) = 2, then the secant step 0 - (-1)(3 - 0)/(2 - (-1)) = 1
    // hits the root exactly on the third call.
    EXPECT_EQ(seen, (std::vector<double>{0.0, 3.0, 1.0}));
    EXPECT_EQ(zk::errorhandling::errstat, 0);
}

TEST_F(Roots, BrentConvergesOnTranscendentalRoot) {
    const Bracket b = bdsafe(cos_minus_x, 0.0, 1.0, 1e-12, 100, {});
    EXPECT_NEAR(b.root, 0.7390851332151607, 1e-11);
    EXPECT_EQ(b.istat, 0);
}

TEST_F(Roots, BrentWarnsWhenTheLastPassConverges) {
    // x - 1 on [0, 3] converges in pass 2
    const Bracket b = bdsafe(shifted_line, 0.0, 3.0, 1e-10, 2, {1.0});
    EXPECT_EQ(b.root, 1.0);
    // Converging on the final allowed pass still counts as running out: istat 1, errstat -1 and
    // the warning, although the root is exact.
    EXPECT_EQ(b.istat, 1);
    EXPECT_EQ(zk::errorhandling::errstat, -1);
    EXPECT_EQ(message(), "Warning in BrentsMethod: Max iterations exceeded.");
}

TEST_F(Roots, BrentIterationLimitsOfZeroAndBelow) {
    Bracket b = bdsafe(shifted_line, 0.0, 3.0, 1e-10, 0, {1.0});
    // With limit 0 only the two endpoints are evaluated and x2 comes back with the warning; a
    // negative limit also returns x2 but with istat 0 and no warning.
    EXPECT_EQ(b.root, 3.0);
    EXPECT_EQ(b.istat, 1);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(zk::errorhandling::errstat, -1);
    zk::reset_error_record(true);
    b = bdsafe(shifted_line, 0.0, 3.0, 1e-10, -1, {1.0});
    EXPECT_EQ(b.root, 3.0);
    EXPECT_EQ(b.istat, 0);
    EXPECT_EQ(zk::errorhandling::errstat, 0);
}

TEST_F(Roots, BracketEnds) {
    // f(x1) = 0 returns x1 at once, even when f(x2) = 0 too
    for (auto finder : {bdsafe, nrsafe}) {
        seen.clear();
        // A degenerate bracket [1, 1] still costs exactly two evaluations and returns x1.
        const Bracket b = finder(shifted_line, 1.0, 1.0, 1e-10, 100, {1.0});
        EXPECT_EQ(b.root, 1.0);
        EXPECT_EQ(seen.size(), 2u);
        seen.clear();
        EXPECT_EQ(finder(shifted_line, 0.0, 1.0, 1e-10, 100, {1.0}).root, 1.0);
        EXPECT_EQ(seen.size(), 2u);
    }
    EXPECT_EQ(zk::errorhandling::errstat, 0);
}

TEST_F(Roots, UnbracketedRoot) {
    const Bracket b = bdsafe(shifted_line, 2.0, 3.0, 1e-10, 100, {1.0});
    // Without a sign change bdsafe stops after the endpoints, leaves root at 0 and istat 0, and
    // records errstat -2.
    EXPECT_EQ(b.root, 0.0);
    EXPECT_EQ(b.istat, 0);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(zk::errorhandling::errstat, -2);
    EXPECT_EQ(message(), "Error in BISECTION: Root must be bracketed.");
    // nrsafe reports and goes on
    zk::reset_error_record(true);
    seen.clear();
    const Bracket n = nrsafe(shifted_line, 2.0, 3.0, 1e-10, 100, {1.0});
    EXPECT_EQ(zk::errorhandling::errstat, -2);
    // Unlike bdsafe, nrsafe records the same error but goes on evaluating past the endpoints.
    EXPECT_GT(seen.size(), 2u);
    EXPECT_TRUE(n.istat == 0 || n.istat == 1);
}

TEST_F(Roots, NewtonConverges) {
    const Bracket b = nrsafe(square_minus_two, 0.0, 2.0, 1e-12, 100, {});
    EXPECT_NEAR(b.root, std::numbers::sqrt2, 1e-12);
    EXPECT_EQ(b.istat, 0);
    EXPECT_EQ(zk::errorhandling::errstat, 0);
}

TEST_F(Roots, NewtonWithoutPassesReturnsTheMidpoint) {
    for (int maxit : {0, -5}) {
        seen.clear();
        zk::reset_error_record(true);
        // Bracket [0, 3]: both endpoints plus the midpoint 1.5 make three calls, and 1.5 is
        // returned with the warning for 0 and any negative limit.
        const Bracket b = nrsafe(square_minus_two, 0.0, 3.0, 1e-12, maxit, {});
        EXPECT_EQ(b.root, 1.5);
        EXPECT_EQ(b.istat, 1);
        EXPECT_EQ(seen.size(), 3u);
        EXPECT_EQ(message(), "Warning in subroutine RTSAFE: Max iterations exceeded.");
        EXPECT_EQ(zk::errorhandling::errstat, -1);
    }
}

TEST_F(Roots, FixedPoint) {
    const Bracket b = fpsafe(cos_map, 1.0, 1e-12, 200, {0.0, 5.0});
    EXPECT_NEAR(b.root, 0.7390851332151607, 1e-11);
    EXPECT_EQ(b.istat, 0);
    EXPECT_EQ(seen.front(), 1.0);
}

TEST_F(Roots, FixedPointIterationLimits) {
    // negative limit: one call, its value, and always the warning
    Bracket b = fpsafe(cos_map, 0.0, 1e-12, -1, {0.0});
    EXPECT_EQ(b.root, 1.0);
    EXPECT_EQ(b.istat, 1);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(message(), "Warning in FixPointIteration:Max iterations exceeded.");
    // limit 0: at most two calls
    zk::reset_error_record(true);
    seen.clear();
    b = fpsafe(cos_map, 0.0, 1e-12, 0, {0.0});
    EXPECT_EQ(seen.size(), 2u);
    // Limit 0 gives two calls, 0 then 1, so the result is cos(cos(0)) = cos(1).
    EXPECT_EQ(b.root, std::cos(1.0));
    EXPECT_EQ(b.istat, 1);
    // limit n: at most n + 2 calls
    seen.clear();
    // With xacc 0 convergence cannot stop the loop early, so the count 9 shows the n + 2 ceiling
    // for n = 7.
    fpsafe(cos_map, 0.0, 0.0, 7, {0.0});
    EXPECT_EQ(seen.size(), 9u);
}

TEST_F(Roots, FixedPointWorksOnAPrivateCopyOfItsArguments) {
    std::vector<double> args{123.0, 2.0};
    const int na = 2, nfun = 0, maxit = 200;
    const double xacc = 1e-13;
    double xs = 0.0;
    int istat = -1;
    fpsafe_(half_map, &xs, args.data(), &xacc, &maxit, &na, &nfun, &istat);
    EXPECT_NEAR(xs, 4.0, 1e-12);  // x = 2 + x/2
    EXPECT_EQ(args, (std::vector<double>{123.0, 2.0}));
    // a long argument list (kept on the heap) alike
    std::vector<double> many(12, 7.0);
    many[1] = 3.0;
    // many[1] = 3 gives x = 3 + x/2, whose fixed point is 6; the other ten entries only lengthen
    // the list.
    const Bracket l = fpsafe(half_map, 0.0, 1e-13, 200, many);
    EXPECT_NEAR(l.root, 6.0, 1e-12);
    // an empty argument array still carries the iterate
    seen.clear();
    const Bracket b = fpsafe(half_map, 8.0, 1e-13, 200, {});
    // With no arguments half_map adds 0, so x = x/2 shrinks from 8 towards 0.
    EXPECT_NEAR(b.root, 0.0, 1e-12);
    EXPECT_EQ(seen.front(), 8.0);
}

TEST_F(Roots, AbandonedSearchStopsAtThatCall) {
    abandon_at = 3;
    Bracket b = bdsafe(cos_minus_x, 0.0, 1.0, 1e-12, 100, {});
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(b.root, -99.0);  // nothing of the search is returned
    seen.clear();
    b = nrsafe(cos_minus_x, 0.0, 1.0, 1e-12, 100, {});
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(b.root, -99.0);
    seen.clear();
    b = fpsafe(cos_map, 1.0, 1e-12, 100, {0.0});
    EXPECT_EQ(seen.size(), 3u);
    // fpsafe keeps the starting iterate 1.0 while bdsafe and nrsafe leave root unwritten; none of
    // the three records an error.
    EXPECT_EQ(b.root, 1.0);
    EXPECT_EQ(zk::errorhandling::errstat, 0);
    // the request was taken: the next search runs to its end
    abandon_at = 0;
    seen.clear();
    EXPECT_NEAR(bdsafe(cos_minus_x, 0.0, 1.0, 1e-12, 100, {}).root, 0.7390851332151607, 1e-11);
}

TEST(GoldenSearch, FindsTheMaximumInBothModes) {
    auto f = [](double x) { return 1.0 - (x - 1.0) * (x - 1.0); };
    const double step = 5.0 * std::numbers::pi / 180.0;
    // The step is 5 degrees, so [0, pi] has 36 intervals; mode 1 fits a parabola, exact here, and
    // finds x = 1.
    auto [xg, yg] = zk::search_maximum<100>(f, 0.0, std::numbers::pi, step, 1);
    EXPECT_NEAR(xg, 1.0, 1e-12);  // the parabola is exact for a quadratic
    EXPECT_EQ(yg, f(xg));
    int samples = 0;
    auto counted = [&](double x) {
        ++samples;
        return f(x);
    };
    auto [xs, ys] = zk::search_maximum<100>(counted, 0.0, std::numbers::pi, step, 0);
    // Mode 0 samples all 37 grid points and keeps the best: 11 steps (about 0.960) lies nearer 1
    // than 12 steps (about 1.047).
    EXPECT_EQ(samples, 37);
    EXPECT_NEAR(xs, 11 * step, 1e-12);
    EXPECT_EQ(ys, f(xs));
}

TEST(GoldenSearch, RoutinesStayInsideShortRecords) {
    std::array<double, 2> x{7.0, 7.0}, y{};
    std::array<double, 4> xmove{}, ymove{};
    std::array<double, 2> lplimits{};
    int incr = 5, subcall = 5, xdir = 0;
    zk::lgl golden = 0, finish = 1;
    // x and y have only two slots; the call writes the upper limit 1.0 into x[1] and the
    // golden-section ratio (sqrt5 - 1)/2 into xmove[3].
    zk::ini_golden_search(x, y, xmove, lplimits, incr, subcall, golden, finish, 0.0, 1.0, 0.1, 1);
    EXPECT_EQ(x[1], 1.0);
    EXPECT_NEAR(xmove[3], 0.6180339887498949, 1e-15);
    double xnext = -1.0, dx = -1.0;
    int increment = 2;  // x(3) does not exist: nothing happens
    zk::next_from_golden_search(xnext, dx, x, y, xmove, ymove, xdir, increment);
    EXPECT_EQ(increment, 2);
    EXPECT_EQ(xnext, -1.0);
}

}  // namespace
