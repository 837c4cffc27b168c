"""Root finders of module math driven by a plain Python function: what the
function returns is what the search reads (fpsafe: the new iterate; nrsafe,
bdsafe: a tuple (f, df) or the function value alone, derivative 0).  Roots
and fixed points are checked against SciPy's brentq and newton."""
import math
import threading

import numpy as np
import pytest
from scipy import optimize

# (name, f, f', bracket)
FUNCTIONS = [
    ("cubic", lambda x: x**3 - 2.0 * x - 5.0, lambda x: 3.0 * x**2 - 2.0, (2.0, 3.0)),
    ("exp", lambda x: math.exp(x) - 2.0, math.exp, (0.0, 1.0)),
    ("power law", lambda x: 1e4 * x**1.5 - 50.0, lambda x: 1.5e4 * x**0.5, (0.0, 1.0)),
    ("cos", lambda x: math.cos(x) - x, lambda x: -math.sin(x) - 1.0, (0.0, 1.0)),
    ("decreasing", lambda x: 2.0 - x**2, lambda x: -2.0 * x, (0.5, 3.0)),
]


# every test starts and ends with a clear first-error record
pytestmark = pytest.mark.usefixtures("record")


def as_callback(f, df, returns):
    def dfunc(fl, d, x, args, nfun):
        if returns == "pair":
            return f(x), df(x)
        if returns == "value":
            return f(x)
        return (f(x),)  # a 1-tuple: the value, derivative left at 0
    return dfunc


@pytest.mark.parametrize("name,f,df,bracket", FUNCTIONS, ids=[c[0] for c in FUNCTIONS])
@pytest.mark.parametrize("finder,returns", [("nrsafe", "pair"), ("nrsafe", "value"), ("bdsafe", "pair"),
                                             ("bdsafe", "value"), ("bdsafe", "tuple1")])
def test_roots_match_scipy(zk, finder, returns, name, f, df, bracket):
    expected = optimize.brentq(f, *bracket, xtol=1e-14)
    root, istat = getattr(zk.math, finder)(as_callback(f, df, returns), *bracket, [0.0], 1e-12, 200, 0)
    assert istat == 0
    assert root == pytest.approx(expected, abs=1e-9)
    assert zk.errorhandling.errstat == 0
    if finder == "nrsafe" and returns == "pair":
        newton = optimize.newton(f, 0.5 * sum(bracket) + 0.1, fprime=df, tol=1e-14)
        assert root == pytest.approx(newton, abs=1e-9)


@pytest.mark.parametrize("g,args,expected", [
    (lambda x, fargs: math.cos(x), [0.0], optimize.brentq(lambda x: math.cos(x) - x, 0.0, 1.0, xtol=1e-14)),
    (lambda x, fargs: math.exp(-x), [0.0], optimize.brentq(lambda x: math.exp(-x) - x, 0.0, 1.0, xtol=1e-14)),
    (lambda x, fargs: 0.5 * (x + fargs[1] / x), [0.0, 7.0], math.sqrt(7.0)),  # Heron, a = fargs[1]
])
def test_fixed_points_match_scipy(zk, g, args, expected):
    def dfunc(xnew, fargs, nfun):
        assert xnew == fargs[0]  # the current iterate
        return g(fargs[0], fargs)

    xs, istat = zk.math.fpsafe(dfunc, 1.0, args, 1e-13, 500, 0)
    assert istat == 0 and zk.errorhandling.errstat == 0
    assert xs == pytest.approx(expected, abs=1e-11)
    assert xs == pytest.approx(optimize.fixed_point(lambda x: g(x, args), 1.0, xtol=1e-13), abs=1e-10)


@pytest.mark.parametrize("finder,call,message", [
    ("nrsafe", (lambda fl, d, x, a, n: (math.cos(x) - x, -math.sin(x) - 1.0), 0.0, 1.0, [0.0], 1e-15, 1, 0),
     "Warning in subroutine RTSAFE: Max iterations exceeded."),
    ("bdsafe", (lambda fa, d, x, a, n: math.cos(x) - x, 0.0, 1.0, [0.0], 1e-15, 2, 0),
     "Warning in BrentsMethod: Max iterations exceeded."),
    ("fpsafe", (lambda xn, fargs, n: math.cos(fargs[0]), 1.0, [0.0], 1e-15, 3, 0),
     "Warning in FixPointIteration:Max iterations exceeded."),
])
def test_iteration_limits(zk, record, finder, call, message):
    x, istat = getattr(zk.math, finder)(*call)
    assert istat == 1
    assert 0.0 <= x <= 1.0
    assert record() == (-1, message)


@pytest.mark.parametrize("finder", ["nrsafe", "bdsafe"])
def test_unbracketed_root_is_reported(zk, record, finder):
    root, istat = getattr(zk.math, finder)(lambda fl, d, x, a, n: (x * x + 1.0, 2.0 * x), 3.0, 4.0, [0.0],
                                           1e-12, 50, 0)
    assert record() == (-2, "Error in BISECTION: Root must be bracketed.")
    if finder == "bdsafe":
        assert (root, istat) == (0.0, 0)


@pytest.mark.parametrize("finder", ["fpsafe", "nrsafe", "bdsafe"])
@pytest.mark.parametrize("returned,error,text", [
    ("abc", ValueError, "double_from_pyobj failed in converting argument {arg} of call-back function "
                        "cb_dfunc_in_{finder}__user__routines to C double"),
    (object(), TypeError, "double_from_pyobj failed in converting argument {arg}"),
    ((1.0, "x"), ValueError, "double_from_pyobj failed in converting argument {arg2}"),
])
def test_unconvertible_return_values_raise(zk, capfd, finder, returned, error, text):
    calls = []

    def dfunc(*a):
        calls.append(a)
        return returned

    args = (dfunc, 1.0, [0.0], 1e-10, 10, 0) if finder == "fpsafe" else (dfunc, 0.0, 1.0, [0.0], 1e-10, 10, 0)
    arg, arg2 = {"fpsafe": ("xnew", "xnew"), "nrsafe": ("fl", "df"), "bdsafe": ("fa", "d0")}[finder]
    if finder == "fpsafe" and isinstance(returned, tuple):
        returned = (returned[1],)  # its one value is the one that fails
        arg2 = arg
    with pytest.raises(error) as info:
        getattr(zk.math, finder)(*args)
    assert text.format(arg=arg, arg2=arg2, finder=finder) in str(info.value)
    assert len(calls) == 1
    assert "Call-back cb_dfunc_in_%s__user__routines failed." % finder in capfd.readouterr().err
    assert zk.errorhandling.errstat == 0


def test_raising_function_stops_the_search(zk):
    calls = []

    def f(fl, d, x, a, n):
        calls.append(x)
        if len(calls) == 4:
            raise ArithmeticError("at the fourth call")
        return x * x - 2.0, 2.0 * x

    with pytest.raises(ArithmeticError, match="at the fourth call"):
        zk.math.nrsafe(f, 0.0, 2.0, [0.0], 1e-12, 50, 0)
    assert len(calls) == 4
    # and the next search runs normally
    assert zk.math.nrsafe(lambda fl, d, x, a, n: (x * x - 2.0, 2.0 * x), 0.0, 2.0, [0.0], 1e-12, 50, 0)[0] == \
        pytest.approx(math.sqrt(2.0), abs=1e-10)


def test_nested_searches_use_their_own_function(zk):
    # outer root of sqrt(x) - 0.5, where sqrt(x) is itself the root t of t*t - x
    def inner_root(x):
        t, istat = zk.math.bdsafe(lambda fa, d, t, args, n: t * t - args[0], 0.0, 2.0, [x], 1e-14, 200, 2)
        assert istat == 0
        return t

    def outer(fl, d, x, args, n):
        assert n == 1
        s = inner_root(x)
        return s - 0.5, 0.5 / s if s > 0.0 else 1.0

    root, istat = zk.math.nrsafe(outer, 0.01, 1.0, [0.0], 1e-12, 100, 1)
    assert istat == 0 and root == pytest.approx(0.25, abs=1e-9)
    xs, istat = zk.math.fpsafe(lambda xn, fargs, n: math.cos(inner_root(fargs[0] ** 2)), 1.0, [0.0], 1e-12, 500, 3)
    assert xs == pytest.approx(optimize.brentq(lambda x: math.cos(x) - x, 0.0, 1.0, xtol=1e-14), abs=1e-9)


def test_threads_each_find_their_own_root(zk):
    results, errors = {}, []

    def worker(tag):
        try:
            for _ in range(200):
                r, istat = zk.math.nrsafe(lambda fl, d, x, args, n: (x * x - args[0], 2.0 * x), 0.0, 10.0,
                                          [float(tag)], 1e-12, 100, tag)
                assert istat == 0
            results[tag] = r
        except Exception as e:  # pragma: no cover - reported below
            errors.append((tag, e))

    threads = [threading.Thread(target=worker, args=(t,)) for t in range(1, 7)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    assert {t: pytest.approx(math.sqrt(t), abs=1e-9) for t in range(1, 7)} == results


@pytest.mark.parametrize("finder,returns", [("fpsafe", "return xnew"), ("nrsafe", "return fl,df"),
                                             ("bdsafe", "return fa,d0")])
def test_protocol_is_documented(zk, finder, returns):
    doc = getattr(zk.math, finder).__doc__
    section = doc[doc.index("Call-back functions"):]
    assert returns in section
    assert "What dfunc returns is what the search reads" in section
