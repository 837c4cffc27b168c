"""Arrays a Python function keeps from the routines that call it back: the
root finders (math.fpsafe, nrsafe, bdsafe), the numerical tangent
(elasticity.getnumericaltangent, central differences and complex step) and
the bridges between solver conventions (module wrapper).

A function may keep any array it is given and read or write it at any later
time: it holds what it held when the function returned, and a write through
it changes no other object.  The caller's own array reaches the function as
a view whose NumPy base is that array (nothing copied); the library's own
storage (fpsafe's work copy of args, the tangent's stress and strain
vectors, every array of a bridge) as arrays of their own, whose changes
reach the library when the function returns.  An array of its own the
function kept nothing of (no reference, view, memoryview or weak reference)
is filled again and handed at the next evaluation of the same call; one the
function kept or changed is left to it, and the next evaluation gets a new
one.  The routines give what they give with a function that keeps nothing,
bit for bit.

What a kept array reaches after the call is looked at in a fresh
interpreter, so that a fault ends that process, not the test run."""
import json
import math
import os
import textwrap
import warnings

import numpy as np
import pytest

from conftest import run_in_threads, run_python

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

pytestmark = pytest.mark.usefixtures("record")

# Runs one routine with a function that keeps nothing and with one that keeps
# every array it is given (with a copy of what it holds when the function
# returns); drops the caller's input when asked, makes other arrays of the
# kept arrays' sizes, then reads and writes the kept arrays.
KEEPING = """
import gc, json, sys
sys.path.insert(0, {tests!r})
import numpy as np
import _zelkor
from fixtures.conventions import peridigm_args, usermat_args
m, el, w = _zelkor.math, _zelkor.elasticity, _zelkor.wrapper

def plain({params}):
{body}

kept = []

def keeping({params}):
    result = plain({params})
    kept.extend((v, v.copy()) for v in ({params}) if isinstance(v, np.ndarray))
    return result

def values(result):
    return [np.asarray(v) for v in (result if isinstance(result, tuple) else (result,))]

call = lambda fn, given: {call}
expected = call(plain, {given})
given = {given}
result = call(keeping, given)
{drop}
gc.collect()
assert [v.tobytes() for v in values(result)] == [v.tobytes() for v in values(expected)], (result, expected)
assert kept
others = [np.full(kept[i % len(kept)][0].shape, 7, kept[i % len(kept)][0].dtype) for i in range(1000)]
for k, held in kept:  # each holds what it held when the function returned
    assert k.tobytes() == held.tobytes(), (k, held)
for k, held in kept:
    k[...] = -1
assert all((o == 7).all() for o in others)
assert all((k == -1).all() for k, held in kept)
print(json.dumps([v.tolist() for v in values(result)]))
"""

BRACKET = dict(params="fl, df, x, args, nfun", body="    return x * x - args[1], 2.0 * x")
FIXED_POINT = dict(params="xnew, fargs, nfun",  # Heron's square root of fargs[1], counting its calls in fargs[2]
                   body="    fargs[2] += 1.0\n    return 0.5 * (fargs[0] + fargs[1] / fargs[0])")
LAW = dict(params="s, d, p, ndi", body="    s[:] = d * p[0]")
UMAT = dict(params=", ".join("a%d" % k for k in range(32)), body="    a0[...] += 1.0")  # the stress
TANGENT = "el.getnumericaltangent(fn, given, np.zeros(6), np.zeros(6), np.full(6, 1e-3), 3, 1, nmflag=%d)"

ROOT2, ROOT7, DIAGONAL = [math.sqrt(2.0), 0], [math.sqrt(7.0), 0], [(100.0 * np.eye(6)).tolist()]
LIST, ARRAY = "[1.0, 2.0, 3.0] * 100", "np.array([1.0, 2.0, 3.0] * 100)"

# name: (function, call, the caller's input, whether the caller drops it after the call, oracle of the result)
ROUTINES = {
    "nrsafe, list": (BRACKET, "m.nrsafe(fn, 0.0, 2.0, given, 1e-12, 50, 1)", LIST, False, ROOT2),
    "nrsafe, caller's array": (BRACKET, "m.nrsafe(fn, 0.0, 2.0, given, 1e-12, 50, 1)", ARRAY, False, ROOT2),
    "nrsafe, caller's array dropped": (BRACKET, "m.nrsafe(fn, 0.0, 2.0, given, 1e-12, 50, 1)", ARRAY, True, ROOT2),
    "bdsafe, list": (BRACKET, "m.bdsafe(fn, 0.0, 2.0, given, 1e-12, 50, 1)", LIST, False, ROOT2),
    "bdsafe, caller's array": (BRACKET, "m.bdsafe(fn, 0.0, 2.0, given, 1e-12, 50, 1)", ARRAY, False, ROOT2),
    "bdsafe, caller's array dropped": (BRACKET, "m.bdsafe(fn, 0.0, 2.0, given, 1e-12, 50, 1)", ARRAY, True, ROOT2),
    "fpsafe": (FIXED_POINT, "m.fpsafe(fn, 1.0, given, 1e-13, 100, 1)", "[0.0, 7.0] + [0.0] * 298", False, ROOT7),
    "tangent, central differences": (LAW, TANGENT % 0, "np.array([100.0, 0.3])", True, DIAGONAL),
    "tangent, complex step": (LAW, TANGENT % 1, "np.array([100.0, 0.3])", True, DIAGONAL),
    # the bridges' arrays of their own (copy-back directives), no oracle: the same result only
    "bridge UMAT under Peridigm": (UMAT, "w.abq_umat_to_peridigm_upermat(fn, **given)", "peridigm_args()", True,
                                   None),
    "bridge UMAT under USERMAT": (UMAT, "w.abq_umat_to_ansys_usermat(fn, **given)", "usermat_args()", True, None),
}


@pytest.mark.parametrize("name", list(ROUTINES))
def test_kept_arrays_reach_nothing_else(name):
    function, call, given, drop, oracle = ROUTINES[name]
    r = run_python(KEEPING.format(tests=TESTS, call=call, given=given, drop="del given" if drop else "", **function))
    assert r.returncode == 0, r.stderr[-3000:]
    if oracle is not None:
        np.testing.assert_allclose(json.loads(r.stdout), oracle, rtol=1e-9, atol=1e-9)


# ---------------------------------------------------------------- the caller's array

@pytest.mark.parametrize("finder", ["nrsafe", "bdsafe"])
def test_caller_array_reaches_the_function_as_a_view_of_it(zk, finder):
    args = np.array([1.0, 2.0, 0.0])
    seen = []

    def f(fl, df, x, a, nfun):
        seen.append(a)
        a[2] = x  # lands in the caller's array
        return x * x - a[1], 2.0 * x

    root, istat = getattr(zk.math, finder)(f, 0.0, 2.0, args, 1e-12, 50, 0)
    assert istat == 0 and root == pytest.approx(math.sqrt(2.0), abs=1e-10)
    assert len(seen) > 2 and all(a.base is args and not a.flags.owndata for a in seen)
    assert args[2] == seen[-1][2] and args[2] == pytest.approx(math.sqrt(2.0), abs=1e-6)


@pytest.mark.parametrize("finder", ["nrsafe", "bdsafe"])
def test_converted_argument_is_the_base_of_the_view(zk, finder):
    seen = []

    def f(fl, df, x, a, nfun):
        seen.append(a)
        return x - 1.0, 1.0

    getattr(zk.math, finder)(f, 0.0, 2.0, [1.0, 2.0], 1e-12, 50, 0)  # a list: converted to an array
    assert len({id(a.base) for a in seen}) == 1
    base = seen[0].base
    assert type(base) is np.ndarray and base.flags.owndata and base.tolist() == [1.0, 2.0]


@pytest.mark.parametrize("finder", ["nrsafe", "bdsafe"])
def test_read_only_array_gives_a_read_only_view(zk, finder):
    args = np.array([1.0, 2.0])
    args.flags.writeable = False

    def f(fl, df, x, a, nfun):
        assert a.base is args and not a.flags.writeable
        a[0] = 5.0

    with pytest.raises(ValueError, match="read-only"):
        getattr(zk.math, finder)(f, 0.0, 2.0, args, 1e-12, 50, 0)
    assert args.tolist() == [1.0, 2.0]


def test_nested_searches_and_threads_see_their_own_arrays(zk):
    def worker(tag):
        outer_args, inner_args = np.full(3, float(tag)), np.full(2, -float(tag))
        seen = []

        def inner(fl, df, x, a, nfun):
            seen.append(("inner", a))
            return x - 0.5, 1.0

        def outer(fl, df, x, a, nfun):
            seen.append(("outer", a))
            zk.math.bdsafe(inner, 0.0, 1.0, inner_args, 1e-12, 50, 0)
            zk.math.bdsafe(inner, 0.0, 1.0, a, 1e-12, 50, 0)  # the outer view handed on
            return x - 0.25, 1.0

        for _ in range(20):
            seen.clear()
            assert zk.math.nrsafe(outer, 0.0, 1.0, outer_args, 1e-12, 50, tag)[0] == pytest.approx(0.25)
            assert seen and all(a.base is (outer_args if who == "outer" or a.size == 3 else inner_args)
                                for who, a in seen)

    assert not run_in_threads(worker, range(1, 7))


# ---------------------------------------------------------------- the library's storage

def test_fixed_point_writes_reach_the_work_copy(zk):
    # the function counts its calls in fargs[1] and halves the iterate until
    # the fifth call: only a count carried from call to call ends the search
    kept = []

    def g(xnew, fargs, nfun):
        fargs[1] += 1.0
        kept.append(fargs)
        return fargs[0] / 2.0 if fargs[1] < 5.0 else fargs[0]

    args = np.zeros(2)
    assert zk.math.fpsafe(g, 1.0, args, 0.0, 50, 0) == (0.0625, 0)
    assert [k.tolist() for k in kept] == [[1.0, 1.0], [0.5, 2.0], [0.25, 3.0], [0.125, 4.0], [0.0625, 5.0]]
    assert args.tolist() == [0.0, 0.0] and all(k.base is None for k in kept)


@pytest.mark.parametrize("nmflag", [0, 1])
def test_tangent_arrays_of_the_law(zk, nmflag):
    # the stress the law writes reaches the library: a linear law's tangent
    props = np.array([100.0, 0.25])
    seen = []

    def law(s, d, p, ndi):
        seen.append((s, d, p))
        s[:] = d * p[0] + d[::-1] * p[1]

    t = zk.elasticity.getnumericaltangent(law, props, np.zeros(6), np.zeros(6), np.full(6, 1e-3), 3, 1,
                                          nmflag=nmflag)
    np.testing.assert_allclose(t, 100.0 * np.eye(6) + 0.25 * np.eye(6)[::-1], rtol=1e-9, atol=1e-9)
    assert len(seen) == (6 if nmflag == 1 else 12)
    kind = np.complex128 if nmflag == 1 else np.float64
    for s, d, p in seen:
        assert p.base is props  # the caller's array
        assert s.dtype == d.dtype == kind and s.base is None and d.base is None  # the library's vectors


# ---------------------------------------------------------------- a function keeping its argument list

KEEPING_LISTS = """
import gc, math, sys
sys.path.insert(0, {tests!r})
import numpy as np
import _zelkor
from callback_inputs import keeps_its_arguments
m = _zelkor.math

value = {value}

class Keeps(keeps_its_arguments()):
    def __float__(self):  # what the search reads: the function value (fpsafe: the new iterate)
        self.held = [np.copy(v) for v in self.args]  # the list as the function received it
        return float(value(self.args))

def plain({params}):
    return value(({params}))

call = lambda fn: {call}
expected = call(plain)
result = call(Keeps)
assert result == expected, (result, expected)
kept = list(Keeps.kept)
assert len(kept) > 2 and len({{id(e.args) for e in kept}}) == len(kept)  # each call had a list of its own
assert len({{id(e.args[{array}]) for e in kept}}) == len(kept)
gc.collect()
others = [np.full(300, 7.0) for _ in range(1000)]
for e in kept:  # each list as the function received it
    assert [np.asarray(v).tobytes() for v in e.args] == [v.tobytes() for v in e.held]
for e in kept:
    e.args[{array}][...] = -1
assert all((o == 7).all() for o in others)
print(len(kept))
"""

# finder: (the value the search reads, the function's parameters, call, position of the array)
LISTS = {
    "nrsafe": ("lambda a: a[2] * a[2] - a[3][1]", "fl, df, x, args, nfun, na",
               "m.nrsafe(fn, 0.0, 2.0, [1.0, 2.0] * 150, 1e-12, 50, 1)", 3),
    "bdsafe": ("lambda a: a[2] * a[2] - a[3][1]", "fl, df, x, args, nfun, na",
               "m.bdsafe(fn, 0.0, 2.0, np.array([1.0, 2.0] * 150), 1e-12, 50, 1)", 3),
    "fpsafe": ("lambda a: math.cos(a[1][0])", "xnew, fargs, nfun, na", "m.fpsafe(fn, 1.0, [0.0] * 300, 1e-12, 200, 1)",
               1),
}


@pytest.mark.parametrize("finder", list(LISTS))
def test_function_keeping_its_argument_list(finder):
    value, params, call, array = LISTS[finder]
    code = KEEPING_LISTS.format(tests=TESTS, value=value, params=params, call=call, array=array)
    r = run_python(textwrap.dedent(code))
    assert r.returncode == 0, r.stderr[-3000:]
    assert int(r.stdout) > 2


# ---------------------------------------------------------------- arrays handed again

# Runs one routine with a function that keeps, of every other evaluation's
# arrays of their own (those without a base: not the caller's), what `keep`
# makes of each (nothing when keep is None).  Every evaluation first checks
# that what was kept before still holds what its array held when the
# function returned (a weak reference that died holds nothing), and notes
# the object and buffer of each of its arrays; an evaluation after one that
# kept nothing is handed the same arrays again, one after an evaluation that
# kept something new ones.
REUSING = """
import gc, json, sys, weakref
sys.path.insert(0, {tests!r})
import numpy as np
import _zelkor
from fixtures.conventions import peridigm_args
m, el, w = _zelkor.math, _zelkor.elasticity, _zelkor.wrapper

def plain({params}):
{body}

keep = {keep}
handed, kept = [], []

def held(thing):
    if isinstance(thing, weakref.ref):
        thing = thing()
    return None if thing is None else np.asarray(thing).tobytes()

def check_kept():
    for thing, values in kept:
        got = held(thing)
        assert got == values or (got is None and isinstance(thing, weakref.ref)), (thing, values)

def fn({params}):
    check_kept()
    result = plain({params})
    own = [v for v in ({params}) if isinstance(v, np.ndarray) and v.base is None]
    assert own
    if keep is not None and len(handed) % 2 == 0:
        kept.extend((keep(v), v.tobytes()) for v in own)
    handed.append([(id(v), v.__array_interface__["data"][0]) for v in own])
    return result

def values(result):
    return [np.asarray(v) for v in (result if isinstance(result, tuple) else (result,))]

call = lambda fn, given: {call}
expected = call(plain, {given})
result = call(fn, {given})
assert [v.tobytes() for v in values(result)] == [v.tobytes() for v in values(expected)], (result, expected)
assert len(handed) > 2
for n in range(1, len(handed)):
    again = keep is None or n % 2 == 0  # the evaluation before kept nothing
    assert [a == b for a, b in zip(handed[n - 1], handed[n])] == [again] * len(handed[n]), (n, handed)
gc.collect()
others = [np.full(300, 7.0) for _ in range(1000)]
check_kept()
assert (keep is None) == (not kept)
print(json.dumps([v.tolist() for v in values(result)]))
"""

KEEPS = {  # what the function keeps of an array
    "nothing": "None",
    "the array": "lambda a: a",
    "a view": "lambda a: a[...]",
    "a memoryview": "memoryview",
    "a weak reference": "weakref.ref",
}
# name: (function, call, the caller's input, oracle of the result)
REUSED = {
    "fpsafe": (FIXED_POINT, "m.fpsafe(fn, 1.0, given, 1e-13, 100, 1)", "[0.0, 7.0] + [0.0] * 298", ROOT7),
    "tangent, central differences": (LAW, TANGENT % 0, "np.array([100.0, 0.3])", DIAGONAL),
    "tangent, complex step": (LAW, TANGENT % 1, "np.array([100.0, 0.3])", DIAGONAL),
    "bridge UMAT under Peridigm": (UMAT, "w.abq_umat_to_peridigm_upermat(fn, **given)", "peridigm_args()", None),
}


@pytest.mark.parametrize("keep", list(KEEPS))
@pytest.mark.parametrize("name", list(REUSED))
def test_arrays_handed_again_only_when_nothing_kept_them(name, keep):
    function, call, given, oracle = REUSED[name]
    code = REUSING.format(tests=TESTS, call=call, given=given, keep=KEEPS[keep], **function)
    r = run_python(code)
    assert r.returncode == 0, r.stderr[-3000:]
    if oracle is not None:
        np.testing.assert_allclose(json.loads(r.stdout), oracle, rtol=1e-9, atol=1e-9)


# what a function does to the array it was given (fpsafe's work copy of
# [x]) before it returns, keeping nothing of it
CHANGES = {
    "made read-only": "a.flags.writeable = False",
    "marked unaligned": "a.flags.aligned = False",
    "byte order swapped": "a.dtype = a.dtype.newbyteorder()",
    "element type with metadata": "a.dtype = np.dtype(a.dtype, metadata={'unit': 'MPa'})",
    "element type of another size": "a.dtype = np.float32",
    "given a second extent": "a.shape = (1, 1)",
    "stride of its unit extent changed": "a.strides = (16,)",
    "resized and back": "a.resize(5, refcheck=False); a.resize(1, refcheck=False)",
    "buffer replaced": "a.data = bytearray(8)",
}


@pytest.mark.parametrize("change", list(CHANGES))
def test_array_the_function_changed_is_not_handed_again(zk, change):
    # cos's fixed point: every evaluation is handed an array as a new one
    # is, holding the search's iterate, whatever the function did to the
    # array of the evaluation before
    seen = []

    def g(xnew, a, nfun):
        seen.append((type(a), a.dtype.str, a.dtype.metadata, a.shape, a.strides, a.base, a.flags.owndata,
                     a.flags.writeable, a.flags.aligned, a.flags.f_contiguous))
        x = math.cos(a[0])
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)  # assigning the buffer
            exec(CHANGES[change], {"np": np, "a": a})
        return x

    x, istat = zk.math.fpsafe(g, 1.0, [0.0], 1e-12, 200, 0)
    assert istat == 0 and x == pytest.approx(0.7390851332151607, abs=1e-10)
    assert len(seen) > 2
    assert set(seen) == {(np.ndarray, "<f8", None, (1,), (8,), None, True, True, True, True)}
    assert zk.math.fpsafe(lambda xnew, fargs, nfun: math.cos(fargs[0]), 1.0, [0.0], 1e-12, 200, 0) == (x, istat)


def test_threads_and_nested_searches_fill_their_own_arrays(zk):
    # each search's function finds its own search's values in the array it
    # is handed again, whatever the other threads and the nested search do
    def worker(tag):
        def inner(xnew, fargs, nfun):
            assert fargs[1] == -tag
            return 0.5 * (fargs[0] + 2.0 / fargs[0])

        def outer(xnew, fargs, nfun):
            assert fargs[1] == tag and fargs[2] == fargs[3] == float(tag)
            ids.add(id(fargs))
            assert zk.math.fpsafe(inner, 1.0, [0.0, -float(tag)], 1e-13, 100, 0)[0] == pytest.approx(math.sqrt(2.0))
            return 0.5 * (fargs[0] + tag / fargs[0])

        for _ in range(10):
            ids = set()
            root, istat = zk.math.fpsafe(outer, 1.0, [0.0, float(tag), tag, tag], 1e-13, 100, 0)
            assert istat == 0 and root == pytest.approx(math.sqrt(tag)) and len(ids) == 1

    assert not run_in_threads(worker, range(1, 7))
