"""The module's creation under exhausted memory: whichever single allocation
fails, the creation gives the whole module or MemoryError (NumPy's C API
read included, whose failure NumPy's own reader prints and replaces by
ImportError), prints nothing, and never ends the process or leaves a module
with a part missing.  Much of that rests on f2py's runtime as the build
corrects it (zelkor_f2py.py --runtime), which refuses a runtime that lacks a
text it corrects."""
import importlib.util
import json
import os
import re
import subprocess
import sys

import numpy.f2py
import pytest

from conftest import module_tables, run_python
from subprocess_bound import SUBPROCESS_SECONDS

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TESTS = os.path.join(ROOT, "tests")
RUNTIME = os.path.join(os.path.dirname(numpy.f2py.__file__), "src", "fortranobject.c")

# The sweeps below go in parts, each a test of its own with a driver process
# of its own, which pytest-xdist spreads over its workers: part k of a sweep
# of CHUNKS parts takes the allocations k, k + CHUNKS, k + 2 CHUNKS, ...
# (every part the same count of children, whatever the part of the creation
# the allocations fall in), and together the parts take every allocation.
#
# One driver process: it imports NumPy, loads the extension's library without
# running its initialiser, counts the allocations of one creation and then
# forks one child per allocation of its part (allocation_sweep).  Each child
# makes that allocation fail, creates the module from the place the import
# system finds (_imp.create_dynamic) and leaves with os._exit, its outcome as
# its status.
# No step of the import system's search runs in a child: once the module's
# file is found, every allocation is the creation's (and the few of create_dynamic
# before the initialiser, which fail as MemoryError too).  What the children
# print on standard error goes to a file of the driver, reported as
# "printed"; the judge's own notes go to the driver's standard error.
SWEEP = r"""
import ctypes, importlib.util, json, os, sys, tempfile, time, _imp
sys.path.insert(0, %(tests)r)
import numpy
from allocation_sweep import allocation_count, outcome, sweep

found = importlib.util.find_spec("_zelkor")
assert found is not None and "_zelkor" not in sys.modules
ctypes.CDLL(found.origin)  # loaded here once: a child runs the initialiser only
WHOLE, MEMORY, OTHER, PART = 10, 11, 13, 14
NAMES = {WHOLE: "module", MEMORY: "MemoryError", PART: "a module with a part missing", OTHER: "another exception"}
GOOD = ("module", "MemoryError")
NOTES = os.dup(2)  # the driver's standard error, for the judge's notes


def contents(m):
    # every module object's names, every routine object's name; the kind
    # constants of `types` read-only, as views and as attributes (not
    # __file__, which the import machinery sets after the initialiser and
    # leaves out when it cannot)
    parts = []
    for key, value in sorted(vars(m).items()):
        if key == "__file__":
            continue
        if type(value).__name__ != "fortran":
            parts.append(key)
            continue
        own = value.__dict__
        parts.append((key, sorted(own), sorted(str(v.__dict__.get("__name__")) for v in own.values()
                                                if type(v).__name__ == "fortran")))
    types = m.types
    for name, view in sorted(vars(types).items()):
        if not isinstance(view, numpy.ndarray):
            parts.append(name)
            continue
        refused = False
        try:
            setattr(types, name, 0)
        except AttributeError:
            refused = True
        parts.append((name, view.flags.writeable, refused))
    return repr(parts)


def create():
    return _imp.create_dynamic(found)


def judged_by(reference):
    def judge(m, raised):
        if raised is None:
            return WHOLE if reference is None or contents(m) == reference else PART
        if isinstance(raised, MemoryError):
            return MEMORY
        os.write(NOTES, ("%%r (cause %%r)\n" %% (raised, raised.__cause__)).encode())
        return OTHER
    return judge


# what the module holds, from a child whose creation nothing disturbs
r, w = os.pipe()
pid = os.fork()
if pid == 0:
    os.close(r)
    os.write(w, contents(create()).encode())
    os._exit(WHOLE)
os.close(w)
with os.fdopen(r, "rb") as f:
    reference = f.read().decode()
assert outcome(os.waitpid(pid, 0)[1], NAMES) == "module" and reference

# the allocations of one creation, and a few after the last, which fail
# nothing: those of this part
count = allocation_count(create, judged_by(None), WHOLE)
began = time.monotonic()
seen, bad = {}, {}
with tempfile.TemporaryFile() as printed:
    os.dup2(printed.fileno(), 2)
    try:
        statuses = sweep(create, judged_by(reference), range(%(chunk)d, count + 16, %(chunks)d))
    finally:
        os.dup2(NOTES, 2)
    printed.seek(0)
    text = printed.read().decode(errors="replace")
sys.stderr.write(text)  # a sanitizer's report among it, seen by the test as well
for n, status in sorted(statuses.items()):
    got = outcome(status, NAMES)
    seen[got] = seen.get(got, 0) + 1
    if got not in GOOD:
        bad[n + 1] = got
print(json.dumps({"count": count, "outcomes": seen, "seconds": time.monotonic() - began,
                  "bad": dict(sorted(bad.items())[:40]), "printed": text[:3000]}))
"""


# The parts of each sweep: each part takes a few seconds, tens on the
# sanitizer build on a slow core.
CREATION_CHUNKS = 4
IMPORT_CHUNKS = 2
NEEDS_TESTCAPI = pytest.mark.skipif(importlib.util.find_spec("_testcapi") is None, reason="needs CPython's _testcapi")


@NEEDS_TESTCAPI
@pytest.mark.parametrize("chunk", range(CREATION_CHUNKS))
def test_creation_survives_any_single_failed_allocation(chunk):
    # Python's own allocator bypassed: every object is the C allocator's (the
    # sanitizer's, on that build), which sees a use after release at once
    env = dict(os.environ, PYTHONMALLOC="malloc")
    code = SWEEP % {"tests": TESTS, "chunk": chunk, "chunks": CREATION_CHUNKS}
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                       timeout=SUBPROCESS_SECONDS, env=env)
    assert r.returncode == 0, r.stderr[-3000:]
    report = json.loads(r.stdout.splitlines()[-1])
    # the allocation (from 1) that failed: what the creation gave instead
    assert report["bad"] == {}, (report, r.stderr[-3000:])
    assert report["printed"] == "", report
    assert not re.search(r"Sanitizer|runtime error:", r.stderr), r.stderr[-3000:]
    # the sweep went over the whole creation: every routine object is made,
    # and each part has its share of the failures, so that all of them
    # together have more than one per routine
    routines = sum(len(t["routines"]) for t in module_tables().values())
    assert report["count"] > routines and report["outcomes"].get("MemoryError", 0) * CREATION_CHUNKS > routines, \
        report


# The import through the import system, as a user imports it (in parts, as
# above): each of the first allocations of `import _zelkor` fails in turn
# (the search, the module's lock, and the creation's start, NumPy's C API
# read among it), and of the import of a module of pure Python beside it.
# A failure other than MemoryError is the import system's when the pure
# module's import fails the same way at the same allocation (CPython 3.11
# cannot make the module's lock: "RuntimeError: can't allocate lock"); the
# rest of the creation is the sweep above.
IMPORT_SWEEP = r"""
import functools, importlib, json, sys
sys.path.insert(0, %(tests)r)
sys.path.insert(0, %(pure)r)
sys.dont_write_bytecode = True
import numpy
from allocation_sweep import outcome, sweep

WHOLE, MEMORY, OTHER = 10, 11, 13
CLASSES = (RuntimeError, SystemError, ImportError, KeyError, AttributeError, OSError)
NAMES = {WHOLE: "module", MEMORY: "MemoryError", OTHER: "another exception",
         **{20 + k: c.__name__ for k, c in enumerate(CLASSES)}}


def judge(m, raised):
    if raised is None:
        return WHOLE
    if isinstance(raised, MemoryError):
        return MEMORY
    return next((20 + k for k, c in enumerate(CLASSES) if type(raised) is c), OTHER)


def outcomes(name):
    statuses = sweep(functools.partial(importlib.import_module, name), judge, range(%(chunk)d, %(count)d, %(chunks)d))
    return {n: outcome(s, NAMES) for n, s in statuses.items()}


print(json.dumps([outcomes("_zelkor"), outcomes("zk_pure_probe")]))
"""


@NEEDS_TESTCAPI
@pytest.mark.parametrize("chunk", range(IMPORT_CHUNKS))
def test_import_system_failures_are_told_apart(tmp_path, chunk):
    (tmp_path / "zk_pure_probe.py").write_text("x = 1\n")
    r = run_python(IMPORT_SWEEP % {"tests": TESTS, "pure": str(tmp_path), "count": 1024, "chunk": chunk,
                                   "chunks": IMPORT_CHUNKS}, timeout=SUBPROCESS_SECONDS)
    assert r.returncode == 0 and r.stderr == "", r.stderr[-3000:]
    ours, pure = json.loads(r.stdout.splitlines()[-1])
    bad = {n: (got, pure[n]) for n, got in ours.items() if got not in ("module", "MemoryError") and got != pure[n]}
    assert bad == {}, bad


# NumPy's C API that cannot be read: what the import of numpy.core.
# _multiarray_umath, or its attribute _ARRAY_API, gives instead (code run
# before the module is imported), and the last line the import prints on
# standard error: an ordinary failure is printed and replaced by NumPy's
# ImportError; an exception that is no Exception (None) is raised as it is,
# unprinted.
C_API_FAILURES = {
    "NumPy blocked": ("""
class Block:
    def find_spec(self, name, path=None, target=None):
        if name.split(".")[0] == "numpy":
            raise ImportError("blocked")
sys.meta_path.insert(0, Block())
""", "ImportError: blocked"),
    "not a capsule": ("""
import numpy.core._multiarray_umath as umath
umath._ARRAY_API = "no capsule"
""", "RuntimeError: _ARRAY_API is not PyCapsule object"),
    "interrupted": ("""
import builtins, numpy
real = builtins.__import__
def interrupted(name, *args, **kwargs):
    if name == "numpy.core._multiarray_umath":
        raise KeyboardInterrupt("interrupted")
    return real(name, *args, **kwargs)
builtins.__import__ = interrupted
""", None),
}


@pytest.mark.parametrize("case", list(C_API_FAILURES))
def test_unreadable_c_api_fails_the_import(case):
    setup, printed = C_API_FAILURES[case]
    r = run_python("import sys\n" + setup + """
try:
    import _zelkor
except BaseException as e:
    print(repr((type(e).__name__, str(e), type(e.__cause__).__name__, "_zelkor" in sys.modules)))
""", timeout=SUBPROCESS_SECONDS)
    assert r.returncode == 0, r.stderr[-3000:]
    if printed is None:
        assert r.stderr == ""
        assert r.stdout == repr(("KeyboardInterrupt", "interrupted", "NoneType", False)) + "\n"
    else:
        assert r.stderr.splitlines()[-1:] == [printed], r.stderr[-3000:]
        assert r.stdout == repr(("ImportError", "numpy.core.multiarray failed to import", "NoneType", False)) + "\n"


@pytest.mark.parametrize("old, new, found", [
    # a text that is not there: the routine name made otherwise
    ('PyUnicode_FromFormat("function %s", defs->name)', 'PyUnicode_FromFormat("routine %s", defs->name)',
     "found 0 times, 1 expected"),
    # a text there once where it stands twice: one store of a module object checked already
    ("            PyDict_SetItemString(fp->dict, fp->defs[i].name, v);\n            Py_XDECREF(v);\n",
     "            if (PyDict_SetItemString(fp->dict, fp->defs[i].name, v) < 0) goto fail;\n"
     "            Py_XDECREF(v);\n", "found 1 times, 2 expected"),
], ids=["missing", "once of twice"])
def test_changed_runtime_is_refused(tmp_path, old, new, found):
    with open(RUNTIME) as f:
        text = f.read()
    assert old in text
    source, target = tmp_path / "fortranobject.c", tmp_path / "out" / "fortranobject.c"
    source.write_text(text.replace(old, new, 1))
    r = subprocess.run([sys.executable, os.path.join(ROOT, "python", "tools", "zelkor_f2py.py"), "--runtime",
                        str(source), str(target)], capture_output=True, text=True,
                       timeout=SUBPROCESS_SECONDS)
    assert r.returncode != 0
    assert "NumPy's f2py runtime (fortranobject.c) changed: " in r.stderr and found in r.stderr, r.stderr
    assert not target.exists()
