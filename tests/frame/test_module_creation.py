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

import cores
from conftest import module_tables, run_python
from subprocess_bound import SUBPROCESS_SECONDS

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
RUNTIME = os.path.join(os.path.dirname(numpy.f2py.__file__), "src", "fortranobject.c")

# One driver process: it imports NumPy, loads the extension's library without
# running its initialiser, counts the allocations of one creation and then
# forks one child per allocation.  Each child makes that allocation fail
# (_testcapi.set_nomemory(n, n + 1)), creates the module from the place the
# import system finds (_imp.create_dynamic) and leaves with os._exit, its
# outcome as its status.  The driver runs JOBS children at once: the test's
# share of the cores (cores.py), at most 4, written before this text.
SWEEP = r"""
import ctypes, importlib.util, json, os, sys, time, _imp
import numpy, _testcapi

found = importlib.util.find_spec("_zelkor")
assert found is not None and "_zelkor" not in sys.modules
ctypes.CDLL(found.origin)  # loaded here once: a child runs the initialiser only
WHOLE, MEMORY, IMPORT, OTHER, PART = 10, 11, 12, 13, 14
NAMES = {WHOLE: "module", MEMORY: "MemoryError", IMPORT: "ImportError"}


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


def fork(start, stop, reference):
    pid = os.fork()
    if pid:
        return pid
    status = OTHER
    try:
        _testcapi.set_nomemory(start, stop)
        try:
            m = _imp.create_dynamic(found)
        finally:
            _testcapi.remove_mem_hooks()
        status = WHOLE if reference is None or contents(m) == reference else PART
    except MemoryError:
        status = MEMORY
    except ImportError:
        status = IMPORT
    except BaseException as e:
        sys.stderr.write("allocation %d: %r\n" % (start + 1, e))
        sys.stderr.flush()
    os._exit(status)


def outcome(status):
    if os.WIFSIGNALED(status):
        return "signal %d" % os.WTERMSIG(status)
    code = os.WEXITSTATUS(status)
    return NAMES.get(code, {PART: "a module with a part missing", OTHER: "another exception"}.get(
        code, "status %d" % code))


# what the module holds, from a child whose creation nothing disturbs
r, w = os.pipe()
pid = os.fork()
if pid == 0:
    os.close(r)
    os.write(w, contents(_imp.create_dynamic(found)).encode())
    os._exit(WHOLE)
os.close(w)
with os.fdopen(r, "rb") as f:
    reference = f.read().decode()
assert outcome(os.waitpid(pid, 0)[1]) == "module" and reference

# the allocations of one creation: the fewest after which making every
# further one fail still gives the module
low, high = 0, 1 << 20
while low < high:
    mid = (low + high) // 2
    if outcome(os.waitpid(fork(mid, 0, None), 0)[1]) == "module":
        high = mid
    else:
        low = mid + 1
count = low

began = time.monotonic()
seen, running, bad = {}, {}, {}
positions = iter(range(count + 16))  # and a few after the last, which fail nothing
while True:
    while len(running) < JOBS:
        n = next(positions, None)
        if n is None:
            break
        running[fork(n, n + 1, reference)] = n
    if not running:
        break
    pid, status = os.wait()
    n = running.pop(pid)
    got = outcome(status)
    seen[got] = seen.get(got, 0) + 1
    if got not in NAMES.values():
        bad[n + 1] = got
print(json.dumps({"count": count, "outcomes": seen, "seconds": time.monotonic() - began,
                  "bad": dict(sorted(bad.items())[:40])}))
"""


@pytest.mark.skipif(importlib.util.find_spec("_testcapi") is None, reason="needs CPython's _testcapi")
def test_creation_survives_any_single_failed_allocation():
    r = run_python("JOBS = %d\n" % cores.share(4) + SWEEP, timeout=SUBPROCESS_SECONDS)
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
