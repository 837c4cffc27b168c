"""Interpolation, integration and derivatives of module math."""
import textwrap

import numpy as np
import pytest
from scipy.interpolate import PchipInterpolator

from conftest import run_python


# ---------------------------------------------------------------- cubic Hermite

def _datasets():
    rng = np.random.default_rng(20261214)
    sets = []
    for n in (2, 3, 4, 7, 25, 200):
        x = np.cumsum(rng.uniform(0.05, 2.0, n)) - 3.0
        sets.append(("monotone-%d" % n, x, np.cumsum(rng.uniform(0.0, 3.0, n))))
        sets.append(("random-%d" % n, x, rng.normal(0.0, 5.0, n)))
    x = np.arange(12.0)
    sets.append(("flats", x, np.array([0, 1, 1, 1, 0, 0, 2, 2, 5, 4, 4, 4.0])))
    sets.append(("steps", np.linspace(-1, 1, 9), np.array([0, 0, 0, 0, 1, 1, 1, 1, 1.0])))
    return sets


DATASETS = _datasets()


def _close(a, b, rtol=1e-12):
    a, b = np.asarray(a, float), np.asarray(b, float)
    scale = max(1.0, float(np.max(np.abs(b))) if b.size else 1.0)
    np.testing.assert_allclose(a, b, rtol=rtol, atol=rtol * scale)


@pytest.mark.parametrize("name,x,y", DATASETS, ids=[d[0] for d in DATASETS])
def test_cubic_hermite_matches_scipy(zk, name, x, y):
    ref = PchipInterpolator(x, y, extrapolate=True)
    rng = np.random.default_rng(len(x))
    span = x[-1] - x[0]
    # knots, points inside every interval, and beyond both ends
    inner = (x[:-1, None] + np.array([0.1, 0.37, 0.5, 0.81])[None, :] * np.diff(x)[:, None]).ravel()
    p = np.concatenate([x, inner, [x[0] - 0.3 * span, x[0] - 1e-3, x[-1] + 1e-3, x[-1] + 0.4 * span]])
    _close(zk.math.cubichermitianinterpolation(x, y, p), ref(p))
    # any order of the evaluation points gives the same values
    perm = rng.permutation(p.size)
    _close(zk.math.cubichermitianinterpolation(x, y, p[perm]), ref(p[perm]))

    # slopes: recovered per interval from the values at h/3 and 2h/3
    h = np.diff(x)
    f1, f2 = y[:-1], y[1:]
    v1 = zk.math.cubichermitianinterpolation(x, y, x[:-1] + h / 3)
    v2 = zk.math.cubichermitianinterpolation(x, y, x[:-1] + 2 * h / 3)
    # Hermite basis at t = 1/3 and 2/3: v = f1 H00 + f2 H01 + h (d1 H10 + d2 H11)
    def basis(t):
        return (2 * t**3 - 3 * t**2 + 1, -2 * t**3 + 3 * t**2, t**3 - 2 * t**2 + t, t**3 - t**2)
    a00, a01, a10, a11 = basis(1 / 3)
    b00, b01, b10, b11 = basis(2 / 3)
    r1 = (v1 - f1 * a00 - f2 * a01) / h
    r2 = (v2 - f1 * b00 - f2 * b01) / h
    det = a10 * b11 - a11 * b10
    dl = (r1 * b11 - a11 * r2) / det
    dr = (a10 * r2 - r1 * b10) / det
    dref = ref.derivative()(x)
    _close(dl, dref[:-1], rtol=1e-9)
    _close(dr, dref[1:], rtol=1e-9)

    # integrals: inside, across, reversed and extrapolated limits
    for a, b in [(x[0], x[-1]), (x[0] + 0.3 * span, x[-1] - 0.2 * span), (x[-1], x[0]),
                 (x[0] - 0.5 * span, x[-1] + 0.5 * span), (inner[1], inner[2]), (x[-1] + 1, x[-1] + 2),
                 (x[0] - 2, x[0] - 1), (x[1], x[1])]:
        _close(zk.math.cubichermitianintegration(x, y, a, b), ref.integrate(a, b))


@pytest.mark.parametrize("name,x,y", DATASETS[:8], ids=[d[0] for d in DATASETS[:8]])
def test_arc_length_integrates_slope_curve(zk, name, x, y):
    d = PchipInterpolator(x, y).derivative()(x)
    g = PchipInterpolator(x, np.sqrt(1 + d * d), extrapolate=True)
    a, b = x[0] - 0.5, x[-1] - 0.25 * (x[-1] - x[0])
    _close(zk.math.cubichermitianarclength(x, y, a, b), g.integrate(a, b), rtol=1e-11)


def test_cubic_hermite_straight_line(zk):
    x = [0.0, 1.0, 2.0, 3.0]
    p = [-1.0, 0.0, 1.5, 3.0, 7.25]
    np.testing.assert_allclose(zk.math.cubichermitianinterpolation(x, x, p), p, atol=1e-14)


@pytest.mark.parametrize("x,y,a,b,expected", [
    ([0, 1, 2, 3], [0, 1, 2, 3], 0, 3, 4.5),
    ([0, 1, 2, 3], [0, 1, 2, 3], 3, 0, -4.5),
    ([0, 1, 2, 3], [0, 1, 2, 3], -1, 4, 7.5),
    ([0, 1, 2, 3], [0, 1, 2, 3], 0.5, 2.5, 3.0),
    ([0, 1, 2, 3], [0, 1, 2, 3], 1.2, 1.7, 0.725),
    ([0, 1, 2, 3], [0, 1, 2, 3], -1, 1, 0.0),
    ([0, 1, 2, 3], [0, 1, 2, 3], 5, 5, 0.0),
    ([0, 1, 2, 3, 4], [0, 1, 4, 9, 16], 0, 1, 0.375),
    ([0, 1, 2, 3, 4], [0, 1, 4, 9, 16], 0, 4, 64 / 3),
    ([0, 1, 2, 3, 4], [0, 1, 4, 9, 16], 0.5, 3.5, 14.2413),
    ([0, 1, 2, 3, 4], [0, 1, 4, 9, 16], 3.5, 5, 27.2734),
])
def test_cubic_hermite_integration_cases(zk, x, y, a, b, expected):
    r = zk.math.cubichermitianintegration(np.array(x, float), np.array(y, float), a, b)
    assert r == pytest.approx(expected, abs=1e-4 if expected in (14.2413, 27.2734) else 1e-13)


def test_cubic_hermite_arc_length_of_line(zk):
    assert zk.math.cubichermitianarclength([0.0, 1.0, 2.0], [0.0, 2.0, 4.0], 0.0, 2.0) == \
        pytest.approx(2 * np.sqrt(5), rel=1e-15)


# ---------------------------------------------------------------- linear and nearest

def test_linear_interpolation_cases(zk):
    m = zk.math
    np.testing.assert_array_equal(m.linearinterpolation([0.0, 1, 2], [0.0, 10, 40], [0.5, 1, 3, -1]),
                                  [5.0, 10.0, 70.0, -10.0])
    np.testing.assert_array_equal(m.linearinterpolation([0.0, 1, 2], [0.0, 10, 20], [0.5, 3.0]), [5.0, 30.0])
    assert m.linearinterpolation([0.0, 1], [1.0, 2], []).shape == (0,)


def test_linear_interpolation_matches_numpy_inside(zk):
    rng = np.random.default_rng(3)
    x = np.cumsum(rng.uniform(0.01, 1, 500))
    y = rng.normal(size=500)
    p = rng.uniform(x[0], x[-1], 2000)
    p[:5] = x[[0, 1, 17, 250, -1]]
    np.testing.assert_allclose(zk.math.linearinterpolation(x, y, p), np.interp(p, x, y), rtol=1e-13, atol=1e-13)
    # the interval search does not depend on the order of the points
    order = np.argsort(p)
    np.testing.assert_array_equal(zk.math.linearinterpolation(x, y, p[order]),
                                  zk.math.linearinterpolation(x, y, p)[order])


@pytest.mark.parametrize("x,y,p,expected", [
    ([0.0, 1.0], [5.0, 7.0], [0.5, -3.0, 0.49, 10.0], [7.0, 5.0, 5.0, 7.0]),
    ([1.0, 2.0, 3.0, 4.0], [10.0, 20.0, 30.0, 40.0], [2.4, 2.5, -7.0, 9.0, 3.0], [20.0, 30.0, 10.0, 40.0, 30.0]),
    ([4.0, 3.0, 2.0, 1.0], [40.0, 30.0, 20.0, 10.0], [2.4, 2.5, -7.0, 9.0], [20.0, 30.0, 10.0, 40.0]),
    ([3.0], [8.0], [-1.0, 5.0], [8.0, 8.0]),
])
def test_nearest_interpolation_cases(zk, x, y, p, expected):
    np.testing.assert_array_equal(zk.math.nearestinterpolation(x, y, p), expected)


# ---------------------------------------------------------------- trapezoid and derivatives

@pytest.mark.parametrize("x,y,expected", [
    ([0.0, 1.0, 3.0], [1.0, 1.0, 2.0], 4.0),
    ([0.0, 1.0, 2.0], [0.0, 1.0, 4.0], 3.0),
    ([2.0], [5.0], 0.0),
    ([0.0, 2.0, 1.0], [1.0, 1.0, 1.0], 1.0),   # a decreasing stretch counts negatively
])
def test_trapezoid_integration(zk, x, y, expected):
    assert zk.math.trapezoidintegration(x, y) == expected


def test_trapezoid_matches_numpy(zk):
    rng = np.random.default_rng(5)
    x, y = np.sort(rng.uniform(size=300)), rng.normal(size=300)
    assert zk.math.trapezoidintegration(x, y) == pytest.approx(np.trapz(y, x), rel=1e-13)


@pytest.mark.parametrize("y,x,expected", [
    ([0.0, 1.0, 9.0], [0.0, 1.0, 3.0], [1.0, 3.0, 4.0]),
    ([0.0, 1.0, 4.0], [0.0, 1.0, 2.0], [1.0, 2.0, 3.0]),
    ([1.0, 3.0], [0.0, 2.0], [1.0, 1.0]),
])
def test_central_step_derivative(zk, y, x, expected):
    np.testing.assert_allclose(zk.math.centralstepderivative(y, x), expected, rtol=1e-15)


def test_complex_step_derivative(zk):
    h = 1e-30
    x = np.array([0.3, 1.0, 2.5]) + 1j * h
    np.testing.assert_allclose(zk.math.complexstepderivative(np.sin(x), x), np.cos(x.real), rtol=1e-15)
    with np.errstate(invalid="ignore"):
        r = zk.math.complexstepderivative([1.0, 2.0], [3.0, 4.0])
    assert np.isnan(r).all()


def test_gradient(zk):
    dy = np.arange(6.0).reshape(2, 3)
    dx = np.array([1.0, 2.0, 4.0])
    np.testing.assert_array_equal(zk.math.gradient(dy, dx), dy / dx)
    with pytest.raises(ValueError):
        zk.math.gradient(dy, [1.0, 2.0])


def test_partial_curve_length(zk):
    assert zk.math.partialcurvelength(0.0) == 1.0
    assert zk.math.partialcurvelength(-2.0) == pytest.approx(np.sqrt(5.0), rel=1e-16)


# ---------------------------------------------------------------- binding checks

def test_extent_checks(zk, zerror):
    m = zk.math
    with pytest.raises(ValueError, match="failed to create array from the 2nd argument `y`"):
        m.trapezoidintegration([0.0, 1.0, 2.0], [1.0, 2.0])
    with pytest.raises(zerror, match=r"\(shape\(y, 0\) == size\(x\)\) failed for 2nd argument y"):
        m.trapezoidintegration([], [7.0])
    with pytest.raises(zerror, match=r"\(shape\(y, 0\) == size\(x\)\) failed for 2nd argument y"):
        m.cubichermitianarclength([], [7.0], 0.0, 1.0)
    with pytest.raises(zerror, match=r"\(shape\(y, 0\) == n\) failed for 1st keyword n"):
        m.centralstepderivative([0.0, 1, 2], [0.0, 1, 2], n=2)
    for args in (([1.0], [1.0]), ([1.0, 2.0], [1.0, 2.0], 1), ([1.0], [1.0, 2.0], 0)):
        with pytest.raises((zerror, ValueError)):  # fewer than two samples never reach the library
            m.centralstepderivative(*args)
    with pytest.raises(zerror, match=r"size\(x\) >= 2"):
        m.linearinterpolation([1.0], [2.0], [0.5])


# ---------------------------------------------------------------- process endings

def _block(routine, message, nerr):
    start = message[:20].ljust(20)
    return "\n".join([
        " ***MESSAGE FROM ROUTINE %s IN LIBRARY SLATEC." % routine,
        " ***POTENTIALLY RECOVERABLE ERROR, PROG ABORTED, TRACEBACK REQUESTED",
        " *  " + message,
        " *  ERROR NUMBER = %d" % nerr,
        " *   ",
        " ***END OF MESSAGE",
        " ",
        " ***JOB ABORT DUE TO UNRECOVERED ERROR.",
        "0          ERROR MESSAGE SUMMARY",
        " LIBRARY    SUBROUTINE MESSAGE START             NERR     LEVEL     COUNT",
        " SLATEC     %-8s   %s%10d%10d%10d" % (routine, start, nerr, 1, 1),
        "",
    ]) + "\n"


NOT_INCREASING = _block("DPCHIM", "X-ARRAY NOT STRICTLY INCREASING", -3)
TOO_FEW = _block("DPCHIM", "NUMBER OF DATA POINTS LESS THAN TWO", -1)
NO_POINTS = _block("DPCHFE", "NUMBER OF EVALUATION POINTS LESS THAN ONE", -4)
LINEAR = " \nINTERP_LINEAR - Fatal error!\n  Independent variable array T_DATA is not strictly increasing.\n"


@pytest.mark.parametrize("call,expected", [
    ("cubichermitianinterpolation([0.0, 1.0, 1.0], [0.0, 1.0, 2.0], [0.5])", NOT_INCREASING),
    ("cubichermitianinterpolation([0.0], [1.0], [0.5])", TOO_FEW),
    ("cubichermitianinterpolation([0.0, 1.0], [1.0, 2.0], [])", NO_POINTS),
    ("cubichermitianintegration([0.0, 1.0, 1.0], [0.0, 1.0, 2.0], 0.0, 1.0)", NOT_INCREASING),
    ("cubichermitianintegration([2.0], [1.0], 0.0, 1.0)", TOO_FEW),
    ("cubichermitianarclength([0.0, 2.0, 1.0], [0.0, 1.0, 2.0], 0.0, 1.0)", NOT_INCREASING),
    ("cubichermitianarclength([0.0], [0.0], 0.0, 1.0)", TOO_FEW),
    ("linearinterpolation([0.0, 1.0, 1.0], [0.0, 1.0, 2.0], [0.5])", LINEAR),
    ("linearinterpolation([1.0, 0.0], [0.0, 1.0], [])", LINEAR),
])
def test_rejected_data_end_the_process(call, expected):
    code = textwrap.dedent("""
        import _zelkor
        r = _zelkor.math.%s
        print("returned", r)
    """) % call
    res = run_python(code)
    assert res.returncode == 1
    assert res.stdout == expected
    assert res.stderr == "STOP 1\n"


def test_message_block_lines_line_up():
    lines = NOT_INCREASING.splitlines()
    assert len(lines) == 12 and len(lines[9]) == len(lines[10]) == 73
