"""Root finders of module math with Python callbacks: what the function
receives, how its argument list is sized, capsules, failing callbacks, nested
calls and calls from several threads.

A function that returns None hands nothing back, so the library reads the
neutral values it started with: f and f' at 0 for bdsafe and nrsafe (the
search ends at x1 after the two bracket calls), the new iterate of fpsafe at
the current one (the search ends after one call).  Searches driven by the
values a function returns are in test_rootfinders_python.py."""
import ctypes
import time

import numpy as np
import pytest

from conftest import failing_calls_growth, run_in_threads


# every test starts and ends with a clear first-error record
pytestmark = pytest.mark.usefixtures("record")


def test_fpsafe_function_sees_the_iterate(zk):
    seen = []

    def g(xnew, fargs, nfun, na):
        seen.append((xnew, fargs.copy(), type(fargs), fargs.dtype, nfun, na))
        fargs[1] = 99.0  # a private copy of args

    args = np.array([0.0, 2.0, 3.0])
    assert zk.math.fpsafe(g, 1.5, args, 1e-10, 50, 7) == (1.5, 0)
    assert len(seen) == 1
    xnew, fargs, kind, dtype, nfun, na = seen[0]
    assert xnew == 1.5 and fargs.tolist() == [1.5, 2.0, 3.0]
    assert kind is np.ndarray and dtype == np.float64 and (nfun, na) == (7, 3)
    assert args.tolist() == [0.0, 2.0, 3.0]


@pytest.mark.parametrize("name", ["bdsafe", "nrsafe"])
def test_bracket_function_sees_its_arguments(zk, name):
    seen = []

    def f(fl, df, x, args, nfun, na):
        seen.append((fl, df, x, nfun, na))
        args[0] = 42.0  # the caller's own array when it needed no conversion
        return None     # nothing handed back

    args = np.array([1.0, 2.0])
    root, istat = getattr(zk.math, name)(f, 0.5, 3.0, args, 1e-10, 100, 4)
    assert (root, istat) == (0.5, 0)
    assert seen == [(0.0, 0.0, 0.5, 4, 2), (0.0, 0.0, 3.0, 4, 2)]
    assert args[0] == 42.0
    assert zk.errorhandling.errstat == 0


class Recorder:
    def __init__(self):
        self.calls = []

    def __call__(self, *a):
        self.calls.append(a)


def _f3(xnew, fargs, nfun):
    _got.append(("f3", xnew, nfun))


def _f4(xnew, fargs, nfun, na):
    _got.append(("f4", nfun, na))


def _f5x(xnew, fargs, nfun, a, b):
    _got.append(("f5x", nfun, a, b))


def _f6x(xnew, fargs, nfun, na, a, b):
    _got.append(("f6x", nfun, na, a, b))


def _fstar(*a):
    _got.append(("star",) + a)


def _fdefault(xnew, fargs, nfun, na=-1, more=-2):
    _got.append(("default", na, more))


_got = []


@pytest.mark.parametrize("func,extra,expected", [
    (_f3, None, ("f3", 2.0, 5)),
    (_f4, None, ("f4", 5, 1)),
    (_f5x, ("a", "b"), ("f5x", 5, "a", "b")),
    (_f6x, ("a", "b"), ("f6x", 5, 1, "a", "b")),
    (_fstar, None, ("star",)),
    (_fstar, ("a",), ("star",)),
    (_fdefault, None, ("default", 1, -2)),
])
def test_argument_list_follows_the_function(zk, func, extra, expected):
    _got.clear()
    kw = {} if extra is None else {"dfunc_extra_args": extra}
    zk.math.fpsafe(func, 2.0, [0.0], 1e-10, 10, 5, **kw)
    assert _got == [expected]


def test_callable_object_receives_all_values_and_extras(zk):
    r = Recorder()
    zk.math.nrsafe(r, 1.0, 2.0, [0.5], 1e-10, 10, 3, dfunc_extra_args=("e",))
    assert len(r.calls) == 2
    fl, df, x, args, nfun, na, e = r.calls[0]
    assert (fl, df, x, nfun, na, e) == (0.0, 0.0, 1.0, 3, 1, "e")


def test_function_needing_more_arguments_is_refused(zk, zerror, capfd):
    called = []

    def f(a, b, c, d, e):
        called.append(1)

    with pytest.raises(zerror, match=r"^failed in processing argument list for call-back dfunc\.$"):
        zk.math.fpsafe(f, 1.0, [0.0], 1e-10, 10, 0)
    assert not called
    assert "create_cb_arglist: Failed to build argument list" in capfd.readouterr().err
    with pytest.raises(TypeError):
        zk.math.fpsafe(_f3, 1.0, [0.0], 1e-10, 10, 0, dfunc_extra_args=[1, 2])
    with pytest.raises(zerror, match="failed in processing argument list"):
        zk.math.bdsafe(42, 1.0, 2.0, [0.0], 1e-10, 10, 0)


def _named_capsule():
    pycapsule_new = ctypes.pythonapi.PyCapsule_New
    pycapsule_new.restype = ctypes.py_object
    pycapsule_new.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
    return pycapsule_new(ctypes.cast(ctypes.pythonapi.Py_IncRef, ctypes.c_void_p).value, b"name", None)


@pytest.mark.parametrize("name", ["fpsafe", "nrsafe", "bdsafe"])
def test_capsules_of_other_routines_are_refused(zk, zerror, name):
    m = zk.math
    for capsule in (m.gssafe._cpointer, m.fpsafe._cpointer, m.bdsafe._cpointer,
                    zk.utility.int_inc._cpointer, _named_capsule()):
        args = (capsule, 1.0, [0.5], 1e-10, 10, 0) if name == "fpsafe" else \
            (capsule, 0.0, 1.0, [0.5], 1e-10, 10, 0)
        with pytest.raises(zerror, match="capsule given for call-back dfunc does not hold a routine"):
            getattr(m, name)(*args)
        with pytest.raises(zerror):
            getattr(m, name)(*args, dfunc_extra_args=(1,))


@pytest.mark.parametrize("name,raise_at", [("fpsafe", 1), ("nrsafe", 1), ("nrsafe", 2), ("bdsafe", 2)])
def test_failing_function_abandons_the_search(zk, capfd, name, raise_at):
    calls = []

    def f(*a):
        calls.append(a)
        if len(calls) == raise_at:
            raise ValueError("no value here")

    args = (f, 1.0, [0.5], 1e-10, 10, 0) if name == "fpsafe" else (f, 0.0, 1.0, [0.5], 1e-10, 10, 0)
    with pytest.raises(ValueError, match="^no value here$"):
        getattr(zk.math, name)(*args)
    assert len(calls) == raise_at
    err = capfd.readouterr().err
    assert ("capi_return is NULL\nCall-back cb_dfunc_in_%s__user__routines failed.\n" % name) in err
    assert zk.errorhandling.errstat == 0
    # the thread's record was restored: the next call works
    assert zk.math.bdsafe(lambda *a: None, 0.25, 1.0, [0.0], 1e-10, 10, 0) == (0.25, 0)


def test_nested_calls_find_their_own_function(zk):
    log = []

    def inner_g(xnew, fargs, nfun):
        log.append(("inner_g", nfun, fargs.tolist()))

    def inner_bad(fa, d0, a, args, nfun):
        log.append(("inner_bad", nfun))
        raise KeyError("inner")

    def outer(fl, df, x, args, nfun):
        log.append(("outer", nfun, x))
        assert zk.math.fpsafe(inner_g, x + 10.0, [0.0, 5.0], 1e-10, 10, 2) == (x + 10.0, 0)
        with pytest.raises(KeyError):
            zk.math.bdsafe(inner_bad, 0.0, 1.0, [0.0], 1e-10, 10, 3)
        with pytest.raises(ValueError):  # fails after installing its record
            zk.math.fpsafe(inner_g, "not a number", [0.0], 1e-10, 10, 4)
        log.append(("outer after inner", nfun))

    assert zk.math.nrsafe(outer, 1.0, 2.0, [0.0], 1e-10, 10, 1) == (1.0, 0)
    assert log == [("outer", 1, 1.0), ("inner_g", 2, [11.0, 5.0]), ("inner_bad", 3),
                   ("outer after inner", 1),
                   ("outer", 1, 2.0), ("inner_g", 2, [12.0, 5.0]), ("inner_bad", 3),
                   ("outer after inner", 1)]


def test_failure_inside_a_nested_call_reaches_the_outer_call(zk):
    def inner(*a):
        raise RuntimeError("deep")

    def outer(*a):
        zk.math.fpsafe(inner, 1.0, [0.0], 1e-10, 10, 0)

    with pytest.raises(RuntimeError, match="deep"):
        zk.math.bdsafe(outer, 0.0, 1.0, [0.0], 1e-10, 10, 0)


def test_calls_from_several_threads_keep_their_functions(zk):
    def worker(tag):
        mine = []

        def f(fl, df, x, args, nfun):
            time.sleep(0)  # let the other threads run while this record is active
            mine.append((nfun, args[0]))
            if x == 2.0:  # nested call from inside this thread's callback
                zk.math.fpsafe(lambda xn, fa, nf: mine.append((nf, fa[1])), 0.0, [0.0, tag], 1e-9, 5, tag)

        for k in range(300):
            assert zk.math.nrsafe(f, 1.0, 2.0, [float(tag)], 1e-10, 10, tag) == (1.0, 0)
            if k % 50 == 0:
                with pytest.raises(ZeroDivisionError):
                    zk.math.bdsafe(lambda *a: 1 / 0, 0.0, 1.0, [0.0], 1e-9, 5, tag)
        assert mine and all(entry == (tag, float(tag)) for entry in mine)

    assert not run_in_threads(worker, range(6))


@pytest.mark.no_sanitizer
def test_repeated_failures_do_not_leak():
    growth, same = failing_calls_growth(
        "m = _zelkor.math\nextra = ('a', np.zeros(3))\nargs = np.zeros(4)",
        "m.fpsafe(f, 1.0, args, 1e-9, 10, 0, dfunc_extra_args=extra) if i % 3 == 0 else "
        "m.nrsafe(f, 0.0, 1.0, args, 1e-9, 10, 0) if i % 3 == 1 else m.bdsafe(f, 0.0, 1.0, args, 1e-9, 10, 0)",
        ["extra", "args"])
    assert same
    assert growth < 1 << 20, growth
