"""A call holds what it parses for as long as it runs, releases what it made
and does not return (on every exit: a refused argument, a failed check, a
failing callback, success) and never releases what it does not own."""
import gc
import os
import sys
import weakref

import numpy as np
import pytest

ELEMENT_TYPES = [np.dtype(c) for c in "?bhilqpBHILQPefdgFDGSUVO"]

UMAT_NAMES = ("stress", "statev", "sse", "spd", "scd", "rpl", "ddsddt", "drplde", "drpldt", "stran", "dstran",
              "time", "dtime", "temp", "dtemp", "predef", "dpred", "materl", "ndi", "nshr", "props", "coords", "drot",
              "pnewdt", "celent", "dfgrd0", "dfgrd1", "noel", "npt", "kslay", "kspt", "jstep", "kinc")


def umat_arguments(nstatv=8):
    """The arguments of a lamina point by name (a fibre along 1, in the elastic range)."""
    props = np.array([140000.0, 9000.0, 9000.0, 0.3, 0.3, 0.45, 4500.0, 4500.0, 3100.0])
    eye = np.asfortranarray(np.eye(3))
    values = (np.zeros(6), np.zeros(nstatv), 0.0, 0.0, 0.0, 0.0, np.zeros(6), np.zeros(6), 0.0,
              np.zeros(6), np.array([1e-4, 0, 0, 0, 0, 0.0]), np.zeros(2), 0.1, 293.0, 0.0, np.zeros(1),
              np.zeros(1), "PLY", 3, 3, props, np.zeros(3), eye, 1.0, 1.0, eye, eye, 1, 1, 1, 1,
              np.array([1, 0, 0, 0], dtype=np.int32), 1)
    return dict(zip(UMAT_NAMES, values))


def references(objects):
    return [sys.getrefcount(t) for t in ELEMENT_TYPES] + [sys.getrefcount(a) for a in objects]


def repeated(call, times):
    outcome = None
    for _ in range(times):
        try:
            call()
            outcome = "returned"
        except Exception as e:  # the refusal the case expects
            outcome = type(e).__name__
    return outcome


# ---------------------------------------------------------------- what a call makes

def _raise(*a):
    raise ZeroDivisionError("from the callback")


class CodeLess:
    """A callable whose __code__ (an array here) has no co_argcount."""
    __code__ = np.zeros(1)

    def __call__(self, *a):
        return 0.5


LEAK_CASES = {
    # the hidden result is made before the second array is refused
    "hidden result, later array refused": (
        lambda zk, a: zk.utility.int_getpairs(a[0], None), [np.arange(3, dtype=np.int32)], "TypeError"),
    # the copies of stress and statev are made before the check of nstatv fails
    "input-and-result copies, later check failed": (
        lambda zk, a: zk.toplevel.umat_lamina(**dict(umat_arguments(), statev=a[0]), nstatv=7),
        [np.zeros(100)], "error"),
    "input-and-result copies, later conversion refused": (
        lambda zk, a: zk.toplevel.umat_lamina(**dict(umat_arguments(), stress=a[0], stran=object())),
        [np.zeros(6)], "TypeError"),
    "copy flag set, later check failed": (
        lambda zk, a: zk.toplevel.umat_lamina(**dict(umat_arguments(), statev=a[0]), nstatv=7,
                                              overwrite_statev=1),
        [np.zeros(8)], "error"),
    "successful call": (
        lambda zk, a: zk.toplevel.umat_lamina(**dict(umat_arguments(), stress=a[0], statev=a[1])),
        [np.zeros(6), np.zeros(8)], "returned"),
    "failing callback": (
        lambda zk, a: zk.math.fpsafe(_raise, 1.0, a[0], 1e-9, 10, 0), [np.zeros(4)], "ZeroDivisionError"),
    "callback returning what cannot be converted": (
        lambda zk, a: zk.math.fpsafe(lambda x, fargs, nfun: "x", 1.0, a[0], 1e-9, 10, 0),
        [np.zeros(4)], "ValueError"),
    # the object read for the callback's argument count has none
    "callable whose code has no argument count": (
        lambda zk, a: zk.math.fpsafe(a[0], 1.0, a[1], 1e-9, 10, 0), [CodeLess(), np.zeros(4), CodeLess.__code__], "returned"),
    # the caller's array, passed as it is, was released once per refusal
    "caller's array refused by its extents": (
        lambda zk, a: zk.math.hadamardproduct(a[0], a[1]), [np.ones((1, 1)), np.empty(0)], "ValueError"),
}


@pytest.mark.parametrize("case", sorted(LEAK_CASES))
def test_call_keeps_reference_counts(zk, record, case):
    call, arrays, outcome = LEAK_CASES[case]
    assert repeated(lambda: call(zk, arrays), 1) == outcome
    gc.collect()
    before = references(arrays)
    repeated(lambda: call(zk, arrays), 300)
    assert references(arrays) == before


@pytest.mark.no_sanitizer
def test_refused_calls_keep_the_process_size(zk):
    """A thousand calls refused after their copies of a statev of 10^5
    values were made (1.6 MB each) leave the resident size as it was."""
    def resident():
        with open("/proc/self/statm") as f:
            return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

    kwargs = umat_arguments(100000)
    repeated(lambda: zk.toplevel.umat_lamina(**kwargs, nstatv=7), 10)
    before = resident()
    repeated(lambda: zk.toplevel.umat_lamina(**kwargs, nstatv=7), 1000)
    assert resident() - before < 32 << 20


# ---------------------------------------------------------------- what a call parses

class Emptying:
    """A number, an array-like or a copy flag whose conversion empties every
    dictionary that holds it under `name` (the call's keyword dictionary and
    the caller's) and records, at each conversion, whether every watched
    argument is still alive."""

    def __init__(self, name, value, watched, seen):
        self.name, self.value, self.watched, self.seen = name, value, watched, seen

    def _converting(self):
        for r in gc.get_referrers(self):
            if type(r) is dict and r.get(self.name) is self:
                r.clear()
        self.seen.append([n for n, ref in self.watched if ref() is None])
        return self.value

    def __float__(self):
        return float(self._converting())

    def __index__(self):
        return int(self._converting())

    def __array__(self, dtype=None):
        return np.asarray(self._converting(), dtype=dtype)


def _through_type(f, kwargs):
    return type(f).__call__(f, **kwargs)


def _as_vector(f, kwargs):
    return f(**kwargs)


# (routine, plain arguments, the argument whose conversion empties, call path, expected result)
EMPTYING_CASES = {
    "type's call, keywords parsed here": (
        "math.vectoramplify", dict(a=np.arange(4.0), c=2.5), "c", _through_type, 2.5 * np.arange(4.0)),
    "type's call, an array-like": (
        "math.vectoramplify", dict(a=np.arange(4.0), c=2.5), "a", _through_type, 2.5 * np.arange(4.0)),
    "type's call, a copy flag in the standard parser": (
        "math.vectoramplify", dict(a=np.arange(4.0), c=2.5, overwrite_a=0), "overwrite_a", _through_type,
        2.5 * np.arange(4.0)),
    "vector call": (
        "math.vectoramplify", dict(a=np.arange(4.0), c=2.5), "c", _as_vector, 2.5 * np.arange(4.0)),
    "vector call, a copy flag in the standard parser": (
        "math.vectoramplify", dict(a=np.arange(4.0), c=2.5, overwrite_a=0), "overwrite_a", _as_vector,
        2.5 * np.arange(4.0)),
}


@pytest.mark.parametrize("case", sorted(EMPTYING_CASES))
def test_call_holds_its_arguments(zk, case):
    routine, plain, emptying, path, expected = EMPTYING_CASES[case]
    mod, name = routine.split(".")
    f = getattr(getattr(zk, mod), name)
    for _ in range(3):
        watched, seen = [], []
        kwargs = {}
        for key, value in plain.items():
            arg = Emptying(key, value, watched, seen) if key == emptying else \
                np.array(value) if isinstance(value, np.ndarray) else value
            if not isinstance(arg, (int, float)):
                watched.append((key, weakref.ref(arg)))
            kwargs[key] = arg
        del arg
        result = path(f, kwargs)
        assert seen and seen == [[]] * len(seen)   # every argument alive at every conversion
        np.testing.assert_array_equal(result, expected)


def test_call_of_many_parameters_holds_its_arguments(zk, record):
    """A routine of more than 30 parameters is called through the type's
    call from its second call on (the interpreter hands it a dictionary);
    pnewdt is converted before statev and stress are."""
    f = zk.toplevel.umat_lamina
    plain = f(**umat_arguments())
    for _ in range(3):
        watched, seen = [], []
        kwargs = umat_arguments()
        kwargs["pnewdt"] = Emptying("pnewdt", 1.0, watched, seen)
        for key in ("stress", "statev", "props", "drot"):
            watched.append((key, weakref.ref(kwargs[key])))
        result = f(**kwargs)
        assert seen == [[]]
        for got, want in zip(result, plain):
            np.testing.assert_array_equal(got, want)
