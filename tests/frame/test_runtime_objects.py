"""The module objects of f2py's runtime as the build corrects it
(python/tools/zelkor_gen/runtime_source.py) under exhausted memory: whichever
single allocation fails, PyFortranObject_New gives the whole object or fails
with MemoryError; it never returns an object with an exception pending (the
runtime went on after a failed store into the object's dictionary).

The object is made by a small extension built here from the corrected
runtime and a table of a routine, a text and a number; every allocation of
its creation fails in turn in a child of a driver process."""
import importlib.util
import json
import os
import shutil
import subprocess
import sys
import sysconfig

import numpy as np
import pytest

from subprocess_bound import SUBPROCESS_SECONDS

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
TESTS = os.path.dirname(HERE)
CC = shutil.which("gcc")

PROBE = r"""
#include "fortranobject.h"

static char text[80];
static double number = 2.5;

static void nothing(void) {}

static PyObject *call_nothing(PyObject *self, PyObject *args, PyObject *kwds, void (*f)(void))
{
    f();
    Py_RETURN_NONE;
}

static FortranDataDef defs[] = {
    {"routine", -1, {{-1}}, 0, 0, (char *)nothing, (f2py_init_func)call_nothing, "routine()"},
    {"text", 0, {{-1}}, NPY_STRING, 80, text},
    {"number", 0, {{-1}}, NPY_DOUBLE, 8, (char *)&number},
    {NULL}
};

static PyObject *make(PyObject *self, PyObject *unused)
{
    return PyFortranObject_New(defs, NULL);
}

static PyMethodDef methods[] = {{"make", make, METH_NOARGS, NULL}, {NULL}};
static struct PyModuleDef module = {PyModuleDef_HEAD_INIT, "zk_runtime_probe", NULL, -1, methods};

PyMODINIT_FUNC PyInit_zk_runtime_probe(void)
{
    import_array();
    if (PyType_Ready(&PyFortran_Type) < 0)
        return NULL;
    return PyModule_Create(&module);
}
"""

SWEEP = r"""
import functools, json, sys
sys.path.insert(0, %(tests)r)
sys.path.insert(0, %(ext)r)
import numpy
import zk_runtime_probe
from allocation_sweep import allocation_count, outcome, sweep

WHOLE, MEMORY, OTHER = 10, 11, 12
NAMES = {WHOLE: "the whole object", MEMORY: "MemoryError", OTHER: "another outcome"}


def contents(o):
    return sorted(vars(o)), o.text.dtype.str, float(o.number)


reference = contents(zk_runtime_probe.make())


def judge(o, raised):
    if isinstance(raised, MemoryError):
        return MEMORY
    if raised is None and contents(o) == reference:
        return WHOLE
    sys.stderr.write("%%r\n" %% (raised if raised is not None else contents(o),))
    return OTHER


run = functools.partial(zk_runtime_probe.make)
count = allocation_count(run, judge, WHOLE, limit=1 << 12)
seen, bad = {}, {}
for n, status in sorted(sweep(run, judge, range(count + 4)).items()):
    got = outcome(status, NAMES)
    seen[got] = seen.get(got, 0) + 1
    if got not in ("the whole object", "MemoryError"):
        bad[n] = got
print(json.dumps({"count": count, "outcomes": seen, "bad": bad}))
"""


@pytest.fixture(scope="module")
def probe(tmp_path_factory):
    """Directory holding the extension zk_runtime_probe."""
    import numpy.f2py
    tmp = tmp_path_factory.mktemp("runtime")
    f2py_src = os.path.join(os.path.dirname(numpy.f2py.__file__), "src")
    runtime = tmp / "fortranobject.c"
    r = subprocess.run([sys.executable, os.path.join(ROOT, "python", "tools", "zelkor_f2py.py"), "--runtime",
                        os.path.join(f2py_src, "fortranobject.c"), str(runtime)], capture_output=True, text=True,
                       timeout=SUBPROCESS_SECONDS)
    assert r.returncode == 0, r.stderr
    (tmp / "probe.c").write_text(PROBE)
    target = tmp / ("zk_runtime_probe" + sysconfig.get_config_var("EXT_SUFFIX"))
    c = subprocess.run([CC, "-shared", "-fPIC", "-O1", "-w", "-I" + sysconfig.get_paths()["include"],
                        "-I" + np.get_include(), "-I" + f2py_src, str(tmp / "probe.c"), str(runtime),
                        "-o", str(target)], capture_output=True, text=True, timeout=SUBPROCESS_SECONDS)
    assert c.returncode == 0, c.stderr
    return str(tmp)


@pytest.mark.skipif(CC is None, reason="needs gcc")
@pytest.mark.skipif(importlib.util.find_spec("_testcapi") is None, reason="needs CPython's _testcapi")
def test_module_object_is_whole_or_memory_error(probe):
    env = dict(os.environ, PYTHONMALLOC="malloc")
    r = subprocess.run([sys.executable, "-c", SWEEP % {"tests": TESTS, "ext": probe}], capture_output=True,
                       text=True, timeout=SUBPROCESS_SECONDS, env=env)
    assert r.returncode == 0, r.stderr[-3000:]
    report = json.loads(r.stdout.splitlines()[-1])
    assert report["bad"] == {}, (report, r.stderr[-3000:])
    # every store of the object's creation was reached
    assert report["outcomes"].get("MemoryError", 0) >= 6, report
