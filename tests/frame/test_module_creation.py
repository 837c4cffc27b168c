"""The module's creation under exhausted memory: whichever single allocation
fails, the creation gives the whole module, MemoryError or ImportError, and
never ends the process or leaves a module with a part missing.  Much of that
rests on f2py's runtime as the build corrects it (zelkor_f2py.py --runtime),
which refuses a runtime that lacks a text it corrects."""
import importlib.util
import json
import os
import re
import subprocess
import sys

import numpy.f2py
import pytest

from conftest import module_tables
from subprocess_bound import SUBPROCESS_SECONDS

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TESTS = os.path.join(ROOT, "tests")
RUNTIME = os.path.join(os.path.dirname(numpy.f2py.__file__), "src", "fortranobject.c")

# One driver process: it imports NumPy, loads the extension's library without
# running its initialiser, counts the allocations of one creation and then
# forks one child per allocation (allocation_sweep).  Each child makes that
# allocation fail, creates the module from the place the import system finds
# (_imp.create_dynamic) and leaves with os._exit, its outcome as its status.
SWEEP = r"""
import ctypes, importlib.util, json, os, sys, time, _imp
sys.path.insert(0, %(tests)r)
import numpy
from allocation_sweep import allocation_count, outcome, sweep

found = importlib.util.find_spec("_zelkor")
assert found is not None and "_zelkor" not in sys.modules
ctypes.CDLL(found.origin)  # loaded here once: a child runs the initialiser only
WHOLE, MEMORY, IMPORT, OTHER, PART = 10, 11, 12, 13, 14
NAMES = {WHOLE: "module", MEMORY: "MemoryError", IMPORT: "ImportError", PART: "a module with a part missing",
         OTHER: "another exception"}
GOOD = ("module", "MemoryError", "ImportError")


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
        if isinstance(raised, ImportError):
            return IMPORT
        sys.stderr.write("%%r\n" %% raised)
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

# the allocations of one creation, and a few after the last, which fail nothing
count = allocation_count(create, judged_by(None), WHOLE)
began = time.monotonic()
seen, bad = {}, {}
for n, status in sorted(sweep(create, judged_by(reference), range(count + 16)).items()):
    got = outcome(status, NAMES)
    seen[got] = seen.get(got, 0) + 1
    if got not in GOOD:
        bad[n + 1] = got
print(json.dumps({"count": count, "outcomes": seen, "seconds": time.monotonic() - began,
                  "bad": dict(sorted(bad.items())[:40])}))
"""


@pytest.mark.skipif(importlib.util.find_spec("_testcapi") is None, reason="needs CPython's _testcapi")
def test_creation_survives_any_single_failed_allocation():
    # Python's own allocator bypassed: every object is the C allocator's (the
    # sanitizer's, on that build), which sees a use after release at once
    env = dict(os.environ, PYTHONMALLOC="malloc")
    r = subprocess.run([sys.executable, "-c", SWEEP % {"tests": TESTS}], capture_output=True, text=True,
                       timeout=SUBPROCESS_SECONDS, env=env)
    assert r.returncode == 0, r.stderr[-3000:]
    report = json.loads(r.stdout.splitlines()[-1])
    # the allocation (from 1) that failed: what the creation gave instead
    assert report["bad"] == {}, (report, r.stderr[-3000:])
    assert not re.search(r"Sanitizer|runtime error:", r.stderr), r.stderr[-3000:]
    # the sweep went over the whole creation: every routine object is made
    routines = sum(len(t["routines"]) for t in module_tables().values())
    assert report["count"] > routines and report["outcomes"].get("MemoryError", 0) > routines, report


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
