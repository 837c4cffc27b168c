"""Golden-section maximum search of module math: the reverse-communication
protocol driven from Python, its two modes and its single steps."""
import math

import numpy as np
import pytest

STEP = 5.0 * math.pi / 180.0  # the criteria's default search step
H = math.pi / 2.618033988749895


def search(m, f, xlow, xup, dx, gsflag, npoints=100, default=None):
    """Runs one search as the failure criteria do; returns the result, the
    abscissae handed out and the final phase."""
    x, y, xmove, lplimits, incr, subcall, golden, finish = m.inigoldensearch(xlow, xup, dx, gsflag, npoints)
    ymove = np.zeros(4)
    xi, yi = np.array(0.0), np.array(0.0)
    xdir, increment, proc = (np.array(v, dtype=np.int32) for v in (0, incr, subcall))
    isgolden, update, fin = (np.array(v, dtype=np.int8) for v in (golden, 0, finish))
    asked = []
    while not fin:
        m.gssafe(xi, yi, dx, x, y, xmove, ymove, lplimits, xdir, increment, proc, isgolden, update, fin,
                 xup if default is None else default)
        if update:
            asked.append(float(xi))
            yi[()] = f(float(xi))
        assert len(asked) <= npoints + 1
    return float(xi), float(yi), asked, int(proc)


def test_inigoldensearch(zk):
    x, y, xmove, lplimits, incr, subcall, golden, finish = zk.math.inigoldensearch(0.0, 1.0, 1e-6, 1, 20)
    assert x[:4].tolist() == [0.0, 1.0, 0.38196601125010515, 0.6180339887498949]
    assert not x[4:].any() and x.shape == (20,) and not y.any() and y.shape == (20,)
    assert xmove.tolist() == x[:4].tolist()
    assert lplimits.tolist() == [1e-6, 1.0]
    assert (incr, subcall, golden, finish) == (0, 0, 1, 0)
    x, y, xmove, lplimits, incr, subcall, golden, finish = zk.math.inigoldensearch(0.0, 1.0, 1e-6, 0, 20)
    assert not x.any() and not xmove.any()
    assert lplimits.tolist() == [0.0, 1.0]
    assert golden == 0


@pytest.mark.parametrize("f,fifth_in", [
    (lambda x: x * math.exp(-x), (0.0, H + H / 1.618033988749895)),  # value at h is larger
    (lambda x: -(x - 2.5) ** 2, (H, math.pi)),                        # value at h is smaller
])
def test_golden_mode_sequence(zk, f, fifth_in):
    xi, yi, asked, proc = search(zk.math, f, 0.0, math.pi, STEP, 1)
    assert asked[:4] == [0.0, math.pi, H, H + H / 1.618033988749895]
    assert fifth_in[0] <= asked[4] <= fifth_in[1]
    assert len(asked) == 13  # twelve evaluations and the vertex
    assert proc == 3
    # the result is the parabola's vertex and the caller's value there
    assert xi == asked[-1] and yi == f(xi)


def test_golden_mode_on_a_parabola_finds_its_vertex(zk):
    xi, yi, _, _ = search(zk.math, lambda x: 3.0 - (x - 1.3) ** 2, 0.0, math.pi, STEP, 1)
    assert xi == pytest.approx(1.3, abs=1e-12)
    assert yi == pytest.approx(3.0)


def test_golden_mode_constant_function_returns_the_default(zk):
    xi, yi, asked, proc = search(zk.math, lambda x: 2.0, 0.0, math.pi, STEP, 1, default=7.5)
    assert (xi, yi, proc) == (7.5, 2.0, 3)
    assert asked[-1] == 7.5


@pytest.mark.parametrize("tol", [0.0, -1.0])
def test_golden_mode_without_tolerance_runs_out_of_history(zk, tol):
    f = lambda x: math.sin(x)
    xi, yi, asked, proc = search(zk.math, f, 0.0, math.pi, tol, 1, npoints=20)
    assert len(asked) == 20 and proc == -1
    assert xi == asked[-1] and yi == f(xi)


def test_sweep_mode_samples(zk):
    f = lambda x: 1.0 - (x - 1.0) ** 2
    xi, yi, asked, proc = search(zk.math, f, 0.0, math.pi, STEP, 0)
    expected, s = [], 0.0
    while s <= math.pi:  # 37 samples, STEP apart
        expected.append(s)
        s += STEP
    assert asked == expected and len(asked) == 37
    assert asked[-1] < math.pi
    assert proc == 2
    assert xi == expected[11] and yi == f(expected[11])


@pytest.mark.parametrize("f,expected", [
    (lambda x: -1.0 - x, (0.0, 0.0)),            # nothing above the starting pair (0, 0)
    (lambda x: 0.0, (0.0, 0.0)),
    (lambda x: min(x, 1.0), (12 * STEP, 1.0)),   # first of the equal largest values
    (lambda x: math.nan if x < 2.0 else 0.5, None),
])
def test_sweep_mode_best_sample(zk, f, expected):
    xi, yi, asked, _ = search(zk.math, f, 0.0, math.pi, STEP, 0)
    if expected is None:  # a NaN never replaces the best sample
        first = next(a for a in asked if a >= 2.0)
        assert (xi, yi) == (first, 0.5)
    else:
        assert xi == pytest.approx(expected[0], abs=1e-12) and yi == expected[1]


def test_getnextfromgoldensearch_first_step(zk):
    m = zk.math
    x, y, xmove, *_ = m.inigoldensearch(0.0, 1.0, 1e-3, 1, 10)
    ymove = np.zeros(4)
    xnext, dx, x2, xmove2, ymove2, xdir, increment = m.getnextfromgoldensearch(x, y, xmove, ymove, 0, 0)
    assert (xnext, dx, xdir, increment) == (0.0, 0.0, 0, 1)
    assert x2 is not x and xmove2 is not xmove and ymove2 is not ymove
    out = m.getnextfromgoldensearch(x, y, xmove, ymove, 0, 0, overwrite_x=1)
    assert out[2] is x


def test_equal_interior_values_keep_the_upper_part(zk):
    m = zk.math
    x, y, xmove, *_ = m.inigoldensearch(0.0, 1.0, 1e-3, 1, 10)
    y[:4] = [1.0, 1.0, 5.0, 5.0]
    ymove = np.zeros(4)
    increment = 0
    for _ in range(4):
        xnext, dx, x, xmove_new, ymove, xdir, increment = m.getnextfromgoldensearch(
            x, y, xmove, ymove, 0, increment)
    assert increment == 4 and xdir == 0
    a, b, c, d = xmove
    xnext, dx, x, xmove, ymove, xdir, increment = m.getnextfromgoldensearch(x, y, xmove, ymove, 0, 4)
    assert xdir == 1 and increment == 5
    assert xmove.tolist() == [c, b, d, d + (b - c) / 2.618033988749895 / 1.618033988749895]
    assert dx == b - c and xnext == xmove[3] == x[4]
    assert ymove.tolist() == [5.0, 1.0, 5.0, 5.0]


def test_getmaximumfromgoldensearch(zk):
    m = zk.math
    f = lambda v: -(v - 1.2) ** 2
    xmove = np.array([0.0, 3.0, 1.0, 2.0])
    ymove = np.array([f(v) for v in xmove])
    assert m.getmaximumfromgoldensearch(np.zeros(4), xmove, ymove, 9.0, 0, 1) == pytest.approx(1.2)
    assert m.getmaximumfromgoldensearch(np.zeros(4), xmove, np.ones(4), 9.0, 0, 1) == 9.0


def test_gssafe_scalars_and_arrays(zk):
    m = zk.math
    x, y, xmove, lplimits, *_ = m.inigoldensearch(0.0, 1.0, 0.1, 0, 10)
    state = [np.array(0, dtype=np.int32) for _ in range(3)]
    flags = [np.array(0, dtype=np.int8) for _ in range(3)]
    # Python floats for xi and yi: the call runs, their new values are lost
    m.gssafe(0.5, 0.0, 0.1, x, y, xmove, np.zeros(4), lplimits, *state, *flags, 1.0)
    assert int(state[2]) == 1 and int(flags[1]) == 1
    with pytest.raises(TypeError, match="input 'list' object is not an array"):
        m.gssafe(np.array(0.0), np.array(0.0), 0.1, [0.0] * 10, y, xmove, np.zeros(4), lplimits,
                 *state, *flags, 1.0)


@pytest.mark.parametrize("call", [
    lambda m: m.inigoldensearch(0.0, 1.0, 0.1, 1, 3),
    lambda m: m.inigoldensearch(0.0, 1.0, 0.1, 1, -5),
    lambda m: m.getnextfromgoldensearch(np.zeros(5), np.zeros(5), np.zeros(4), np.zeros(4), 0, 5),
    lambda m: m.getnextfromgoldensearch(np.zeros(5), np.zeros(5), np.zeros(4), np.zeros(4), 0, -1),
    lambda m: m.getmaximumfromgoldensearch(np.zeros(5), np.zeros(4), np.zeros(4), 1.0, 1, 0),
    lambda m: m.getmaximumfromgoldensearch(np.zeros(5), np.zeros(4), np.zeros(4), 1.0, 1, 6),
    lambda m: m.gssafe(np.array(0.0), np.array(0.0), 0.1, np.zeros(5), np.zeros(5), np.zeros(4),
                       np.zeros(4), np.zeros(2), np.array(0, np.int32), np.array(6, np.int32),
                       np.array(1, np.int32), np.array(1, np.int8), np.array(0, np.int8),
                       np.array(0, np.int8), 1.0),
    lambda m: m.gssafe(np.array(0.0), np.array(0.0), 0.1, np.zeros(3), np.zeros(3), np.zeros(4),
                       np.zeros(4), np.zeros(2), np.array(0, np.int32), np.array(0, np.int32),
                       np.array(0, np.int32), np.array(1, np.int8), np.array(0, np.int8),
                       np.array(0, np.int8), 1.0),
])
def test_history_indices_outside_the_record_are_refused(zk, zerror, call):
    with pytest.raises(zerror, match="failed for"):
        call(zk.math)


@pytest.mark.parametrize("increment,proc", [(0, 1), (5, 0)])
def test_gssafe_ends_a_search_whose_history_index_has_no_entry(zk, increment, proc):
    # indices the checks let through but the phase cannot use end the search
    x = np.zeros(5)
    state = [np.array(v, dtype=np.int32) for v in (0, increment, proc)]
    flags = [np.array(v, dtype=np.int8) for v in (1, 1, 0)]
    zk.math.gssafe(np.array(0.0), np.array(0.0), 0.1, x, np.zeros(5), np.zeros(4), np.zeros(4),
                   np.array([0.0, 1.0]), *state, *flags, 1.0)
    assert int(state[2]) == -1 and int(flags[1]) == 0 and int(flags[2]) == 1
    assert not x.any()
