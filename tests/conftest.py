import ctypes
import faulthandler
import json
import os
import re
import subprocess
import sys

# NumPy's and SciPy's OpenBLAS start a thread per core in every process that
# loads them, and those threads spin while they wait for work: in the run's
# processes (pytest-xdist's workers and the subprocesses of the tests, which
# inherit this) they would take the cores from the tests.  The tests' BLAS
# calls are small oracles: one thread each.  Set before NumPy is loaded.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402
import pytest

import build_tree
from subprocess_bound import SANITIZED, SLOWER, SUBPROCESS_SECONDS


def _sanitizer_runtimes():
    """The paths of the sanitizer runtimes in this process: AddressSanitizer's,
    which the run preloads, and UndefinedBehaviorSanitizer's, which the
    extension loads (imported here for it)."""
    import _zelkor  # noqa: F401
    with open("/proc/self/maps") as f:
        paths = {line.split(maxsplit=5)[-1].strip() for line in f}
    return sorted(path for path in paths if re.search(r"/lib(?:asan|ubsan)\.so[.\d]*$", path))


def _hand_reports(fds):
    """Hands each sanitizer runtime (path: descriptor) the descriptor its
    reports are written to from then on."""
    for path, fd in fds.items():
        ctypes.CDLL(path).__sanitizer_set_report_fd(ctypes.c_void_p(fd))


# The time limit is pytest-timeout's signal method (pyproject.toml): SIGALRM
# fails the test as an ordinary failure, and the run goes on.  Compiled code
# that holds the interpreter lock and does not return on a signal keeps its
# handler from running: faulthandler's watchdog, a thread outside the
# interpreter, ends the process WATCHDOG_GRACE seconds after the limit with the
# traceback of every thread, written to the terminal's standard error (a copy
# of descriptor 2 taken while nothing captures it: the test's is captured).
# A child forked in a test's process inherits neither the alarm nor the
# watchdog's thread, and must leave by os._exit: an interpreter's exit, or a
# call of faulthandler's, waits there for that thread without end (the suite
# forks only in interpreters of its own, started by subprocess).
#
# On the sanitizer build pytest captures the tests' descriptors 1 and 2 as in
# the plain run (what compiled code writes too: f2py's lines of a callback that
# raises, as the tests make callbacks raise), and a sanitizer's report, which
# ends the process and the capture with it, goes to the terminal's standard
# error: each runtime (AddressSanitizer's, UndefinedBehaviorSanitizer's: two
# libraries, each with a descriptor of its own) is handed a copy of the one
# above.  A copy each: UndefinedBehaviorSanitizer's first report, before it
# ends the process, sets AddressSanitizer's back to standard error, closing
# the descriptor that one held.  A child forked in a test's process would
# write its reports to a file of its own, ".<pid>" in its working directory.
WATCHDOG_GRACE = 10.0
_STDERR = pytest.StashKey[int]()
_REPORTS = pytest.StashKey[dict]()


def pytest_addoption(parser):
    group = parser.getgroup("zelkor", "the build tree of the imported _zelkor (tests/build_tree.py)")
    group.addoption("--build-tree", action="append", default=[], metavar="DIR",
                    help="a tree to look for the build tree of the imported _zelkor in, before the "
                         "directories of build/ (relative names from the checkout; may be repeated)")
    group.addoption("--require-build-tree", action="store_true",
                    help="a test that needs the build tree of the imported _zelkor fails without it "
                         "instead of being skipped (tools/run-tests and CI)")


@pytest.hookimpl(tryfirst=True)
def pytest_configure(config):
    # The time limit in force: the configuration's times SLOWER
    # (subprocess_bound.py), unless the run gives one; set before
    # pytest-timeout reads it (tryfirst).
    if config.getoption("timeout") is None and not os.environ.get("PYTEST_TIMEOUT"):
        config.option.timeout = float(config.getini("timeout")) * SLOWER
    # Read here, in the main thread, once: the tests ask build_tree.
    build_tree.configure(config.getoption("build_tree"), config.getoption("require_build_tree"))
    config.addinivalue_line("markers", "robustness: the malformed-input harness over every routine "
                                       "(selected by default; -m 'not robustness' leaves it out)")
    config.addinivalue_line("markers", "no_sanitizer: measures memory growth, runs valgrind or limits the "
                                       "address space; skipped on the sanitizer build")
    config.stash[_STDERR] = os.dup(2)
    if SANITIZED:
        config.stash[_REPORTS] = {path: os.dup(config.stash[_STDERR]) for path in _sanitizer_runtimes()}
        _hand_reports(config.stash[_REPORTS])


@pytest.hookimpl(optionalhook=True)
def pytest_timeout_set_timer(item, settings):
    faulthandler.dump_traceback_later(settings.timeout + WATCHDOG_GRACE, exit=True,
                                      file=item.config.stash[_STDERR])


@pytest.hookimpl(optionalhook=True)
def pytest_timeout_cancel_timer(item):
    faulthandler.cancel_dump_traceback_later()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """A test skipped for want of the build tree (build_tree.for_test) is
    reported at the test, not at the helper that skipped it, so that `-rs`
    names the tests."""
    outcome = yield
    report = outcome.get_result()
    if report.skipped and isinstance(report.longrepr, tuple) and len(report.longrepr) == 3 and \
            str(report.longrepr[2]).startswith(("Skipped: " + build_tree.NEEDS, build_tree.NEEDS)):
        path, line = item.reportinfo()[:2]
        if line is not None:
            report.longrepr = (str(path), line + 1, report.longrepr[2])


def pytest_unconfigure(config):
    if _REPORTS in config.stash:
        _hand_reports(dict.fromkeys(config.stash[_REPORTS], 2))
        for fd in config.stash[_REPORTS].values():
            os.close(fd)
    if _STDERR in config.stash:
        os.close(config.stash[_STDERR])


def pytest_collection_modifyitems(config, items):
    if SANITIZED:
        skip = pytest.mark.skip(reason="not meaningful under AddressSanitizer")
        for item in items:
            if "no_sanitizer" in item.keywords:
                item.add_marker(skip)


def run_python(code, timeout=120):
    """Runs code in a fresh interpreter; returns the CompletedProcess."""
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          timeout=timeout, env=dict(os.environ))


def run_in_threads(worker, tags):
    """Runs worker(tag) for every tag, each in its own thread, all started
    together with a short switch interval; returns [(tag, exception)] of the
    workers that raised."""
    import threading
    old = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    errors, barrier = [], threading.Barrier(len(tags))

    def run(tag):
        barrier.wait()
        try:
            worker(tag)
        except Exception as e:  # pragma: no cover - reported to the caller
            errors.append((tag, e))

    threads = [threading.Thread(target=run, args=(t,)) for t in tags]
    try:
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(old)
    return errors


def failing_calls_growth(setup, call, objects):
    """Runs call (a statement that raises Boom through the function f, which
    setup may use) 10^4 times, then 10^5 times more in a fresh interpreter;
    returns (growth of the resident size in bytes, whether the reference
    counts of f, Boom and the names in objects are unchanged)."""
    refs = ", ".join("sys.getrefcount(%s)" % x for x in ["f", "Boom"] + list(objects))
    r = run_python("""
import os, sys, gc
import numpy as np
import _zelkor

def rss():
    with open("/proc/self/statm") as f:
        return int(f.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")

class Boom(Exception):
    pass

def f(*a):
    raise Boom("x")

%s
refs = lambda: (%s)

def run(n):
    for i in range(n):
        try:
            %s
        except Boom:
            pass

run(10000)
gc.collect()
before, r0 = rss(), refs()
run(100000)
gc.collect()
after, r1 = rss(), refs()
print("growth", after - before, r0 == r1)
""" % (setup, refs, call), timeout=SUBPROCESS_SECONDS)
    assert r.returncode == 0, r.stderr[-2000:]
    growth, same = r.stdout.split()[1:]
    return int(growth), same == "True"


@pytest.fixture
def sanitizer_reports_captured(pytestconfig):
    """For a test that has a request refused on purpose: on the sanitizer
    build, the runtime's line about it ("WARNING: AddressSanitizer failed to
    allocate ...") goes to the test's capture instead of the terminal, as
    every report of the test does (a fault's, which ends the process, is lost
    with it)."""
    reports = pytestconfig.stash.get(_REPORTS, {})
    _hand_reports(dict.fromkeys(reports, 2))
    yield
    _hand_reports(reports)


@pytest.fixture
def zk():
    import _zelkor
    return _zelkor


@pytest.fixture
def zerror():
    import _zelkor
    return getattr(_zelkor, "__zelkor_error")


@pytest.fixture
def record(zk):
    """Clears the first-error record around a test; calling it reads (status, message)."""
    eh = zk.errorhandling
    eh.rsxerr(1)
    yield lambda: (int(eh.errstat[()]), eh.errstring[()].decode().rstrip())
    eh.rsxerr(1)


@pytest.fixture
def debug_element(zk):
    """debug_element(noel): makes noel the element whose trace lines are
    written (debugdata.edebug); edebug is 0 again after the test."""
    def set_element(noel):
        zk.debugdata.edebug = noel
    yield set_element
    zk.debugdata.edebug = 0


@pytest.fixture
def fatigue_tables(zk):
    """The fatigue tables as a job without fatigue data has them (no cycle
    parameters or cycle table, no r_crit, dnf and dnfshok 0, nsteps 0, edebug
    0), before and after the test; tests assign what they need through the
    attributes of zk (returned)."""
    def reset():
        zk.shokriehdata.cycleprops = None
        zk.shokriehdata.cycles = None
        zk.shokriehdata.dnf = 0.0
        zk.shokriehdata.dnfshok = 0.0
        zk.materialdata.r_crit = None
        zk.jobdata.nsteps = 0
        zk.debugdata.edebug = 0
    reset()
    yield zk
    reset()


def trace_items(text):
    """The lines of a list-directed trace as (label, value) pairs: the value
    is the trailing field parsed as int, float or logical (True/False), a
    list when the line ends with several, or None for a line of text alone;
    the label is the text before the values."""
    def parse(field):
        if field in ("T", "F"):
            return field == "T"
        for kind in (int, float):
            try:
                return kind(field)
            except ValueError:
                pass
        return None

    items = []
    for line in text.splitlines():
        head, values = line.strip(), []
        while True:  # every pass takes the last field off head, or ends
            rest, _, last = head.rpartition(" ")
            value = parse(last)
            if value is None or not rest.strip():
                break
            values.insert(0, value)
            head = rest.rstrip()
        items.append((head, None if not values else values[0] if len(values) == 1 else values))
    return items


ELEMENT_TABLES = ("elemlist", "elemkind", "elemnodes")
ELEMENT_REFERENCE_TABLES = ("elemcurvatures", "elemreforientation", "elemindices")
NODAL_TABLES = ("nodalcoords", "nodesmotion", "tnodalmatrices", "tcurvmatrices")


@pytest.fixture
def element_tables(zk):
    """Makes the element tables (elemlist, elemkind, elemnodes by default;
    also elemcurvatures, elemreforientation, elemindices, nsectionpoints and
    the nodal tables when named in `only`) of `nelem` slots, `nnodes` node
    slots and `ndof` motion values per node through the module attributes,
    and sets elementdata.nelem, nodaldata.nnodes and nodaldata.ndof.  Every
    table and the element reference lists 1 to 3 are released after the test."""
    ed, nd, sd = zk.elementdata, zk.nodaldata, zk.sectiondata

    def make(nelem=3, nnodes=8, only=ELEMENT_TABLES, ndof=6):
        shapes = {"elemlist": (nelem,), "elemkind": (nelem,), "elemnodes": (nnodes, nelem),
                  "elemcurvatures": (2, nelem), "elemreforientation": (7, nelem), "elemindices": (nelem,),
                  "nsectionpoints": (nelem,), "nodalcoords": (3, nnodes, nelem),
                  "nodesmotion": (ndof, nnodes, nelem), "tnodalmatrices": (3, 3, 8, nelem),
                  "tcurvmatrices": (3, 3, nelem)}
        for name in only:
            module = nd if name in NODAL_TABLES else sd if name == "nsectionpoints" else ed
            kind = np.float64 if name in NODAL_TABLES or name in ("elemcurvatures", "elemreforientation") \
                else np.int32
            setattr(module, name, np.zeros(shapes[name], kind, order="F"))
        ed.nelem, nd.nnodes, nd.ndof = nelem, nnodes, ndof
        return ed

    yield make
    for name in ELEMENT_TABLES + ELEMENT_REFERENCE_TABLES:
        setattr(ed, name, None)
    for name in NODAL_TABLES:
        setattr(nd, name, None)
    sd.nsectionpoints = None
    ed.nelem, nd.nnodes, nd.ndof = 0, 0, 0
    for listid in (1, 2, 3):
        for ifflag in (0, 1, 2):
            zk.listhandling.deallocatelist(listid, ifflag)


MODULE_TABLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "faces", "module_tables.json")


def module_tables():
    """The attribute table of every module object, in source order:
    {module: {"variables": [...], "routines": [...]}}, each in table order."""
    with open(MODULE_TABLES) as f:
        return json.load(f)


def table_routines(module):
    """The routines of a module object in table order."""
    return module_tables()[module]["routines"]


@pytest.fixture
def capsule_address():
    """capsule_address(capsule): the address a routine object's _cpointer capsule holds."""
    return _capsule_address


def _capsule_address(capsule):
    api = ctypes.pythonapi
    api.PyCapsule_GetName.restype = ctypes.c_char_p
    api.PyCapsule_GetName.argtypes = [ctypes.py_object]
    api.PyCapsule_GetPointer.restype = ctypes.c_void_p
    api.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
    return api.PyCapsule_GetPointer(capsule, api.PyCapsule_GetName(capsule))
