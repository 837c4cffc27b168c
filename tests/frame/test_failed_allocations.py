"""A failed allocation is MemoryError, in a call of any routine that calls
back a Python function, in a conversion (one that refuses its value, one
through the first item of a sequence), in the stores of in/out scalars after
one was refused, in the default fill of an omitted array and in reading the
representation and documentation of the module's objects: whichever
single allocation of the call fails, the call raises MemoryError or gives
what it gives when none fails, bit for bit (its results, the arrays it
writes into, or its exception's type, text and cause), and never ends the
process.  Deleting an attribute (an attribute of one's own, a routine, a
data attribute) raises MemoryError with the attribute as it was, or gives
what it gives when none fails.

Each routine that calls back (the root finders, the numerical tangent in both
modes, the four bridges) is called with a function of required parameters,
one whose parameters all have defaults, a callable object and an exception
class: the argument list is sized from the callable's attributes (a failed
reading once left the list empty), then every evaluation makes the
function's arguments, converts what it returns and copies back the arrays of
its own."""
import importlib.util
import json
import os
import re

import pytest

from conftest import SANITIZED, run_python
from subprocess_bound import SUBPROCESS_SECONDS

TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# One driver process per group of calls: it runs each call once undisturbed
# (its reference, and the warm-up of what a first call prepares), counts the
# call's allocations and then forks one child per allocation
# (allocation_sweep).  A call makes its inputs afresh, before its
# allocations are counted; its fingerprint is what it returned or raised and
# what its inputs hold afterwards.
SWEEP = r"""
import functools, json, math, os, re, sys, time
sys.path.insert(0, %(tests)r)
import numpy as np
import _zelkor
from allocation_sweep import allocation_count, outcome, sweep
from fixtures.conventions import peridigm_args, umat_lamina_call, usermat_args

m, el, w = _zelkor.math, _zelkor.elasticity, _zelkor.wrapper
SAME, MEMORY, OTHER, SOUGHT = 10, 11, 12, 13
NAMES = {SAME: "undisturbed", MEMORY: "MemoryError", OTHER: "another outcome", SOUGHT: "the sought MemoryError"}


def encode(v):
    # bit for bit: arrays by element type, shape and bytes, floats by their bits
    if isinstance(v, np.ndarray):
        return ("array", v.dtype.str, v.shape, v.tobytes().hex())
    if isinstance(v, float):
        return ("float", v.hex())
    if isinstance(v, (tuple, list)):
        return tuple(encode(x) for x in v)
    if isinstance(v, dict):
        return tuple((k, encode(x)) for k, x in sorted(v.items()))
    return (type(v).__name__, repr(v))


def fingerprint(value, raised, inputs):
    if raised is not None:
        cause = raised.__cause__
        return repr(("raised", type(raised).__name__, str(raised), type(cause).__name__, encode(inputs)))
    return repr(("returned", encode(value), encode(inputs)))


# ---- callables of each kind for a routine's parameters

def function(n, body, defaults=False):
    names = ["a%%d" %% k for k in range(n)]
    params = ", ".join(x + "=None" if defaults else x for x in names)
    scope = {"np": np}
    exec("def f(%%s):\n    a = [%%s]\n%%s" %% (params, ", ".join(names), body), scope)
    return scope["f"]


def callable_object(body):
    scope = {"np": np}
    exec("class Callable:\n    def __call__(self, *a):\n%%s" %% "\n".join("    " + l for l in body.splitlines()),
         scope)
    return scope["Callable"]()


KINDS = ("required parameters", "defaults", "callable object", "exception class")


def callables(n, body):
    # body: statements over the list a of the arguments, ending in "return ..."
    lines = "\n".join("    " + l for l in body.splitlines())
    return {"required parameters": function(n, lines), "defaults": function(n, lines, defaults=True),
            "callable object": callable_object(lines), "exception class": result_class(body)}


def result_class(body):
    # an exception class that does the body's work when it is made (in its
    # own frame: no Python function below it) and whose float value is what
    # the body returns
    scope = {"np": np}
    init = "\n".join("        " + re.sub(r"^return ", "self.value = ", l) for l in body.splitlines())
    exec("class Result(Exception):\n    def __init__(self, *a):\n%%s\n"
         "    def __float__(self):\n"
         "        return float(self.value[0] if isinstance(self.value, tuple) else self.value)\n" %% init, scope)
    return scope["Result"]


# a group may name, by case, a pattern of the text of a MemoryError that
# only a given allocation's failure raises (one the sweep must reach), and
# the cases whose inputs a MemoryError leaves as they were
SOUGHT_TEXTS = {}
KEPT_BY_MEMORY_ERROR = set()

%(cases)s

report = {}
began = time.monotonic()
for name, make in CASES.items():
    inputs = make()
    fresh = make()
    try:
        value, raised = fresh[0](), None
    except Exception as e:
        value, raised = None, e
    reference = fingerprint(value, raised, fresh[1])

    run = inputs[0]
    before = encode(inputs[1])

    def judge(value, raised, inputs=inputs, reference=reference, name=name, before=before):
        if isinstance(raised, MemoryError):
            if name in KEPT_BY_MEMORY_ERROR and encode(inputs[1]) != before:
                sys.stderr.write("%%s: MemoryError, inputs changed: %%s\n" %% (name, encode(inputs[1])))
                return OTHER
            sought = SOUGHT_TEXTS.get(name)
            return SOUGHT if sought is not None and re.search(sought, str(raised)) else MEMORY
        got = fingerprint(value, raised, inputs[1])
        if got == reference:
            return SAME
        sys.stderr.write("%%s: %%s\n  instead of %%s\n" %% (name, got[:600], reference[:600]))
        return OTHER

    count = allocation_count(run, judge, SAME, limit=1 << 16)
    seen = {}
    bad = {}
    for n, status in sorted(sweep(run, judge, range(count + 4)).items()):
        got = outcome(status, NAMES)
        seen[got] = seen.get(got, 0) + 1
        if got not in ("undisturbed", "MemoryError", "the sought MemoryError"):
            bad[n] = got
    report[name] = {"count": count, "outcomes": seen, "bad": dict(list(bad.items())[:20]),
                    "reference": reference[:200], "sought": name in SOUGHT_TEXTS}
print(json.dumps({"cases": report, "seconds": time.monotonic() - began}))
"""

# ---- the calls: name -> a function returning (call, the inputs it writes into)

# The root finders: x*x - 2 and its derivative (nrsafe, bdsafe; args[0] is
# 2), Heron's step towards the square root of fargs[1] (fpsafe).
ROOT_FINDERS = r'''
BRACKET = "return a[2] * a[2] - a[3][0], 2.0 * a[2]"
HERON = "return 0.5 * (a[1][0] + a[1][1] / a[1][0])"


def finder(routine, kind, body, n, args):
    def make():
        f = callables(n, body)[kind]
        given = np.array(args)
        if routine == "fpsafe":
            return functools.partial(m.fpsafe, f, 1.0, given, 1e-10, 50, 0), [given]
        return functools.partial(getattr(m, routine), f, 0.0, 2.0, given, 1e-10, 50, 0), [given]
    return make


CASES = {}
for kind in KINDS:
    CASES["nrsafe, " + kind] = finder("nrsafe", kind, BRACKET, 5, [2.0])
    CASES["bdsafe, " + kind] = finder("bdsafe", kind, BRACKET, 5, [2.0])
    CASES["fpsafe, " + kind] = finder("fpsafe", kind, HERON, 3, [1.0, 2.0])
'''

# The numerical tangent of a linear law (stress = props[0] * strain) in both
# modes.
TANGENT = r'''
LAW = "a[0][:] = a[1] * a[2][0]\nreturn None"


def tangent(kind, nmflag):
    def make():
        f = callables(4, LAW)[kind]
        props = np.array([100.0, 0.3])
        return functools.partial(el.getnumericaltangent, f, props, np.zeros(3), np.zeros(3), np.full(3, 1e-3), 3,
                                 1, nmflag=nmflag), [props]
    return make


CASES = {}
for kind in KINDS:
    for nmflag in (0, 1):
        CASES["getnumericaltangent nmflag %d, %s" % (nmflag, kind)] = tangent(kind, nmflag)
'''

# The bridges with a material function that adds 1 to the stress it is given
# (the copy-back of an array of its own).
BRIDGES = r'''
def bridge(routine, kind, required, stress):
    def make():
        f = callables(required, "a[%d][...] += 1.0\nreturn None" % stress)[kind]
        if routine == "abq_umat_to_peridigm_upermat":
            args = peridigm_args(npoint=1, nstatev=2)
        elif routine == "abq_umat_to_ansys_usermat":
            args = usermat_args(6, nstatev=2)
        else:
            args = umat_lamina_call()
            args.update(statev=np.zeros(2), sse=np.zeros(1), spd=np.zeros(1), scd=np.zeros(1), pnewdt=np.ones(1))
            if routine == "muesli_to_abq_umat":
                args["matid"] = 1
        return functools.partial(getattr(w, routine), f, **args), args
    return make


CASES = {}
for kind in KINDS:
    CASES["UMAT under Peridigm, " + kind] = bridge("abq_umat_to_peridigm_upermat", kind, 32, 0)
    CASES["UMAT under USERMAT, " + kind] = bridge("abq_umat_to_ansys_usermat", kind, 32, 0)
    CASES["USERMAT under UMAT, " + kind] = bridge("ansys_usermat_to_abq_umat", kind, 36, 12)
    CASES["MUESLI under UMAT, " + kind] = bridge("muesli_to_abq_umat", kind, 33, 1)
'''

# Conversions: refused values (the message raised with the pending type, or
# with a class of its hierarchy that takes a message), and values converted
# through the first item of a sequence.
CONVERSIONS = r'''
class Sequence(list):
    """A sequence whose own value is not its first item's."""

    def __float__(self):
        return sum([1.25, 1.25])


P = functools.partial
CASES = {
    "dceil(object())": lambda: (P(m.dceil, object()), []),
    "droundsf(1.0, object())": lambda: (P(m.droundsf, 1.0, object()), []),
    "str2int of a text that is not ASCII": lambda: (P(_zelkor.stringhandling.str2int, "\u00c4\u00d6"), []),
    "dceil of a nested list": lambda: (P(m.dceil, [[2.5]]), []),
    "dceil of a sequence with a value of its own": lambda: (P(m.dceil, Sequence([7.0])), []),
    "a callback's return refused": lambda: (P(m.fpsafe, lambda x, fargs, nfun: object(), 1.0, [0.0], 1e-9, 10, 0),
                                            []),
}
'''

# Attributes of the module and routine objects: the representation of a
# routine (its name read), the documentation of a module object, kept as it
# was first read while a table was allocated since, and deletions, each of
# an attribute whose state (missing, or its value and whether it is the same
# object) is among the inputs: one of one's own (set before under a name of
# its own: the reference call deletes its own), a routine and a data
# attribute, whose deletion is refused.
ATTRIBUTES = r'''
def kept_documentation():
    _zelkor.jobdata.__doc__
    _zelkor.jobdata.stepid = [1, 2]
    return functools.partial(getattr, _zelkor.jobdata, "__doc__"), []


class Attribute:
    def __init__(self, owner, name):
        self.owner, self.name = owner, name
        self.value = getattr(owner, name)

    def __repr__(self):
        try:
            value = getattr(self.owner, self.name)
        except AttributeError:
            return "missing"
        return repr((value is self.value, encode(value)))


OWN = []  # the attributes of one's own set so far


def deletion(owner, name=None):
    # deleting owner.name, or an attribute of one's own set under a new name
    def make():
        attribute = name
        if attribute is None:
            attribute = "own%d" % len(OWN)
            OWN.append(attribute)
            setattr(owner, attribute, [1.5])
        return functools.partial(delattr, owner, attribute), [Attribute(owner, attribute)]
    return make


CASES = {
    "repr of a routine": lambda: (functools.partial(repr, m.dceil), []),
    "documentation of a module object": kept_documentation,
    "del of a module object's own attribute": deletion(m),
    "del of a routine object's own attribute": deletion(m.dceil),
    "del of a routine": deletion(m, "dceil"),
    "del of a data attribute": deletion(_zelkor.jobdata, "nsteps"),
}
KEPT_BY_MEMORY_ERROR = {name for name in CASES if name.startswith("del ")}
'''

# In/out scalars given as arrays, under numpy.errstate(all="raise") for the
# whole driver: the first store is refused (1e-8 into the float16 array of
# speak_t underflows), and every later store still runs and allocates (its
# views of the value and of the array), so that a failure there is raised as
# MemoryError, not dropped for the refusal held aside (which would leave
# that array as it was).
INOUT_STORES = r'''
from fixtures.gradual import GRADUAL_LAW, ZERO_PEAK_START, inout_arrays

np.seterr(all="raise")


def refused_first_store():
    arrays = inout_arrays(ZERO_PEAK_START, {"speak_t": np.float16})
    return functools.partial(_zelkor.degradation.gradualdegradation, **arrays, **GRADUAL_LAW), arrays


CASES = {"gradualdegradation, the first in/out scalar refused": refused_first_store}
'''

# The default fill of an omitted array (startvec, all 1.0) takes its two
# index buffers from Python's raw allocator, so the sweep fails each of them:
# MemoryError with the fill's text is among the outcomes (buffers from the C
# library's malloc, which no sweep fails, failed into the module's error).
DEFAULT_FILLS = r'''
CASES = {"poweriteration, startvec omitted":
         lambda: (functools.partial(m.poweriteration, np.array([[2.0, 1.0], [1.0, 2.0]])), [])}
SOUGHT_TEXTS = {"poweriteration, startvec omitted": r"^Initialization of .* startvec failed"}
'''

GROUPS = {"root finders": ROOT_FINDERS, "numerical tangent": TANGENT, "bridges": BRIDGES,
          "conversions": CONVERSIONS, "attributes": ATTRIBUTES, "in/out stores": INOUT_STORES,
          "default fills": DEFAULT_FILLS}


@pytest.mark.skipif(importlib.util.find_spec("_testcapi") is None, reason="needs CPython's _testcapi")
@pytest.mark.parametrize("group", list(GROUPS))
def test_single_failed_allocation_is_memory_error(group):
    r = run_python(SWEEP % {"tests": TESTS, "cases": GROUPS[group]}, timeout=SUBPROCESS_SECONDS)
    assert r.returncode == 0, r.stderr[-3000:]
    report = json.loads(r.stdout.splitlines()[-1])["cases"]
    bad = {name: case["bad"] for name, case in report.items() if case["bad"]}
    assert not bad, (bad, r.stderr[-3000:])
    assert not re.search(r"Sanitizer|runtime error:", r.stderr), r.stderr[-3000:]
    for name, case in report.items():
        # the sweep went over the call: some allocation failed it (the
        # sought one among them)
        sought = case["outcomes"].get("the sought MemoryError", 0)
        assert case["outcomes"].get("MemoryError", 0) + sought > 0, (name, case)
        assert sought > 0 or not case["sought"], (name, case)
