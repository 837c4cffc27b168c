import ctypes
import faulthandler
import json
import os
import subprocess
import sys
import threading

# NumPy's and SciPy's OpenBLAS start a thread per core in every process that
# loads them, and those threads spin while they wait for work: in the run's
# processes (pytest-xdist's workers and the subprocesses of the tests, which
# inherit this) they would take the cores from the tests.  The tests' BLAS
# calls are small oracles: one thread each.  Set before NumPy is loaded.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")

import numpy as np  # noqa: E402
import pytest
import pytest_timeout

import build_tree
import cores
from subprocess_bound import SUBPROCESS_SECONDS


def _sanitized():
    with open("/proc/self/maps") as f:
        return "libasan" in f.read()


# True in the run on the build with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZED = _sanitized()


# Seconds past a test's time limit (pyproject.toml) after which the watchdog ends
# the process.
WATCHDOG_GRACE = 10.0
_WATCHDOG_FILE = pytest.StashKey[object]()


def pytest_addoption(parser):
    group = parser.getgroup("zelkor", "the build tree of the imported _zelkor (tests/build_tree.py)")
    group.addoption("--build-tree", action="append", default=[], metavar="DIR",
                    help="a tree to look for the build tree of the imported _zelkor in, before the "
                         "directories of build/ (relative names from the checkout; may be repeated)")
    group.addoption("--require-build-tree", action="store_true",
                    help="a test that needs the build tree of the imported _zelkor fails without it "
                         "instead of being skipped (tools/run-tests and CI)")


def pytest_configure(config):
    # Read here, in the main thread, once: the tests ask build_tree.
    build_tree.configure(config.getoption("build_tree"), config.getoption("require_build_tree"))
    config.addinivalue_line("markers", "robustness: the malformed-input harness over every routine "
                                       "(selected by default; -m 'not robustness' leaves it out)")
    config.addinivalue_line("markers", "no_sanitizer: measures memory growth, runs valgrind or limits the "
                                       "address space; skipped on the sanitizer build")
    # The watchdog writes to the terminal's standard error, not to the
    # capture of the running test.
    capman = config.pluginmanager.getplugin("capturemanager")
    if capman is not None:
        with capman.global_and_fixture_disabled():
            config.stash[_WATCHDOG_FILE] = os.fdopen(os.dup(2), "w")
    else:
        config.stash[_WATCHDOG_FILE] = sys.stderr


# The time limit (pytest-timeout's settings; the thread method, as
# pyproject.toml chooses it) is a timer thread that writes what the test
# printed and the traceback of every thread and ends the process with status
# 1.  Its report goes where the watchdog's goes, to the terminal's standard
# error: in a pytest-xdist worker pytest's terminal writer, which
# pytest-timeout's own timer writes to, has a standard output that the
# worker's channel points at /dev/null.  The ended worker fails the test
# ("worker 'gw1' crashed while running ...") and the run goes on.
#
# That timer is a Python thread: it cannot run while a routine that holds the
# interpreter lock hangs in compiled code, as the library's routines do while
# they run.  faulthandler's watchdog is a thread outside the interpreter:
# WATCHDOG_GRACE seconds after the limit it writes the traceback of every
# thread and ends the process with status 1.
_TIMER = pytest.StashKey[threading.Timer]()


def _time_limit_reached(item, settings, out):
    if not settings.disable_debugger_detection and pytest_timeout.is_debugging():
        return
    try:
        out.write("\n+++++ Timeout: %s still running after its limit of %s s +++++\n" % (item.nodeid, settings.timeout))
        capman = item.config.pluginmanager.getplugin("capturemanager")
        if capman is not None:
            capman.suspend_global_capture(item)
            for name, text in zip(("stdout", "stderr"), capman.read_global_capture()):
                if text:
                    out.write("~~~~~ Captured %s ~~~~~\n%s\n" % (name, text))
        out.flush()
        faulthandler.dump_traceback(file=out, all_threads=True)
    finally:
        out.flush()
        os._exit(1)


@pytest.hookimpl(optionalhook=True)
def pytest_timeout_set_timer(item, settings):
    out = item.config.stash[_WATCHDOG_FILE]
    faulthandler.dump_traceback_later(settings.timeout + WATCHDOG_GRACE, exit=True, file=out)
    if settings.method != "thread":
        return None  # pytest-timeout's own (the signal method)
    timer = threading.Timer(settings.timeout, _time_limit_reached, (item, settings, out))
    timer.name = "time limit of %s" % item.nodeid
    item.stash[_TIMER] = timer
    timer.start()
    return True


@pytest.hookimpl(optionalhook=True)
def pytest_timeout_cancel_timer(item):
    faulthandler.cancel_dump_traceback_later()
    timer = item.stash.get(_TIMER, None)
    if timer is not None:
        timer.cancel()
        timer.join()
        del item.stash[_TIMER]


@pytest.hookimpl(optionalhook=True)
def pytest_xdist_auto_num_workers(config):
    """-n auto (tools/run-tests, tools/dev): one worker per core the process
    may run on (taskset -c 0,1: two), not the machine's count."""
    return cores.CORES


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
    watchdog_file = config.stash.get(_WATCHDOG_FILE, None)
    if watchdog_file is not None and watchdog_file is not sys.stderr:
        watchdog_file.close()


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
