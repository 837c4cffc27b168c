"""The suite's own settings: one pytest configuration, which pytest finds
whether it starts at the root of the checkout or in tests/, with the time
limit in force (a wait past it fails its test at the limit, with what the
test printed and where it waited, and the run goes on; compiled code that
never returns is ended by the watchdog); on the sanitizer build a report of
the sanitizer or a checked view's line reaches the terminal whole; every
wait for a subprocess names a timeout, at most SUBPROCESS_SECONDS
(tests/subprocess_bound.py), half that limit (both SLOWER times longer on
the sanitizer build), so that the test's own report comes before the
limit's; the workers of -n auto (pytest-xdist's count) and every pool
follow the cores the process may run on (tests/cores.py)."""
import ast
import functools
import importlib.util
import os
import re
import signal
import subprocess
import sys
from pathlib import Path

import pytest

from subprocess_bound import SANITIZED, SLOWER, SUBPROCESS_SECONDS

TESTS = Path(__file__).resolve().parent
ROOT = TESTS.parent

# The files pytest takes its configuration from, the first it meets on the
# way up from where it starts.
CONFIG_FILES = ("pytest.ini", ".pytest.ini", "pyproject.toml", "tox.ini", "setup.cfg")

# Each file parsed once for the scans below.
_parse = functools.lru_cache(maxsize=None)(ast.parse)

# The functions of subprocess that wait for the process they start.
WAITING = {"run", "call", "check_call", "check_output"}


def test_one_configuration_at_the_root(pytestconfig):
    assert pytestconfig.inipath == ROOT / "pyproject.toml"
    # a file below would be taken instead by a run started there
    assert sorted(str(p.relative_to(ROOT)) for p in TESTS.rglob("*") if p.name in CONFIG_FILES) == []
    assert pytestconfig.getini("testpaths") == ["tests"]
    # tests/build is collected (pytest's default leaves out folders named build)
    assert "build" not in pytestconfig.getini("norecursedirs")
    assert pytestconfig.getini("timeout_method") == "signal"
    assert float(pytestconfig.getini("timeout")) * SLOWER >= 2 * SUBPROCESS_SECONDS


# Waits of WAIT seconds that a signal interrupts, each in a test that prints a
# line before it, followed by one that passes.
WAIT = 60
WAITS = {
    "python_sleep": "time.sleep(60)",
    "subprocess_wait": "subprocess.run(['sleep', '60'], timeout=60)",
    "c_sleep_without_the_lock": "ctypes.CDLL(None).sleep(60)",
    "c_sleep_holding_the_lock": "ctypes.PyDLL(None).sleep(60)",
}
INTERRUPTED = "import ctypes, subprocess, time\n" + "".join(
    "\ndef test_%s():\n    print('before the wait of %s')\n    %s\n\ndef test_after_%s():\n    pass\n"
    % (name, name, wait, name) for name, wait in WAITS.items())

# The time limit of the runs below, in seconds.
LIMIT = 2

# A plugin of those runs: for each test, the seconds from before its limit
# starts (a wrapper of the test's run outside pytest-timeout's, which sets the
# timer) to the end of its call, a line "<test> <seconds>" in clock.txt.  The
# timer counts on the same monotonic clock and never expires early: a test
# that the limit failed measures at least the limit, whatever the load.
CLOCK = """import os, time
import pytest

@pytest.hookimpl(tryfirst=True, hookwrapper=True)
def pytest_runtest_protocol(item):
    item.limit_started = time.monotonic()
    yield

@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    if call.when == "call":
        with open(os.path.join(str(item.config.rootpath), "clock.txt"), "a") as f:
            f.write("%s %r\\n" % (item.name, time.monotonic() - item.limit_started))
    yield
"""

# Compiled code that holds the interpreter lock and never returns, signal or
# not (a mutex locked again by the thread that holds it), beside a thread
# that waits; and a test after it.
NEVER_RETURNS = """import ctypes, threading, time

def wait_beside(started):
    started.set()
    time.sleep(60)  # wait_beside

def test_never_returns():
    started = threading.Event()
    threading.Thread(target=wait_beside, args=(started,), daemon=True).start()
    assert started.wait(10)
    mutex = ctypes.create_string_buffer(64)  # zeroed: a default mutex
    lock = ctypes.PyDLL(None).pthread_mutex_lock
    lock(mutex)
    lock(mutex)  # test_never_returns

def test_after_it():
    pass
"""

SPREADS = pytest.mark.parametrize("spread", [["-p", "no:xdist"], ["-n", "1"]], ids=["one process", "xdist worker"])


def _run_pytest(tmp_path, name, source, options):
    """pytest on source as the file name in tmp_path, under this
    configuration and conftest.py, with options."""
    (tmp_path / name).write_text(source)
    return subprocess.run([sys.executable, "-m", "pytest", "-c", str(ROOT / "pyproject.toml"), "--rootdir",
                           str(tmp_path), "-p", "conftest", "-p", "no:cacheprovider", "-vv", "-rA"] + options + [name],
                          cwd=tmp_path, capture_output=True, text=True, timeout=SUBPROCESS_SECONDS,
                          env=dict(os.environ, PYTHONPATH=os.pathsep.join([str(TESTS), str(tmp_path)]),
                                   PYTHONUNBUFFERED="1"))


def _run_with_limit(tmp_path, source, spread):
    """pytest on source as test_limit.py, with CLOCK and a limit of LIMIT
    seconds."""
    (tmp_path / "limit_clock.py").write_text(CLOCK)
    return _run_pytest(tmp_path, "test_limit.py", source, ["-p", "limit_clock", "--timeout", str(LIMIT)] + spread)


def test_the_limit_in_force_is_the_configurations_times_slower(pytestconfig, tmp_path):
    """A run that gives no limit has the configuration's, SLOWER times
    longer on the sanitizer build (pytest-timeout's header names it)."""
    r = _run_pytest(tmp_path, "test_nothing.py", "def test_nothing():\n    pass\n", [])
    assert r.returncode == 0, r.stdout[-3000:] + r.stderr[-3000:]
    assert "\ntimeout: %ss\n" % (float(pytestconfig.getini("timeout")) * SLOWER) in r.stdout, r.stdout[-3000:]


@SPREADS
def test_a_wait_past_the_limit_fails_its_test_and_the_run_goes_on(tmp_path, spread):
    """Each wait fails its test at the limit (counted from before the test's
    setup), not at the end of the wait, with pytest-timeout's message, what
    the test printed before it and the line where it waited; the test after
    it passes in the same process."""
    r = _run_with_limit(tmp_path, INTERRUPTED, spread)
    out = r.stdout
    assert r.returncode == 1, out[-3000:] + r.stderr[-3000:]
    clock = dict(line.split() for line in (tmp_path / "clock.txt").read_text().splitlines())
    lines = INTERRUPTED.splitlines()
    for name, wait in WAITS.items():
        assert "FAILED test_limit.py::test_%s - Failed: Timeout (>%.1fs) from pytest-timeout." % (name, LIMIT) \
            in out, out
        assert "PASSED test_limit.py::test_after_%s\n" % name in out, out
        # a wait that ran to its end would measure WAIT seconds or more
        assert LIMIT <= float(clock["test_" + name]) < WAIT, clock
        # its report, up to the next test's or the summary
        report = re.search(r"\n_+ test_%s _+\n(.*?)(?=\n_+ test_\w+ _+\n|\n=+ )" % name, out, re.S).group(1)
        assert re.search(r"^-+ Captured stdout call -+\nbefore the wait of %s$" % name, report, re.M), report
        assert re.search(r"^test_limit\.py:%d: " % (lines.index("    " + wait) + 1), report, re.M), report
    assert re.search(r"\b%d failed, %d passed in " % (len(WAITS), len(WAITS)), out), out[-3000:]
    assert "crashed" not in out, out


@SPREADS
def test_compiled_code_that_never_returns_is_ended_by_the_watchdog(tmp_path, spread):
    """Its process ends with status 1 10 s after the limit, with every
    thread's traceback on the terminal's standard error; the run ends there
    (one process), or a new worker runs the test after it."""
    r = _run_with_limit(tmp_path, NEVER_RETURNS, spread)
    out, err = r.stdout, r.stderr
    assert r.returncode == 1, out[-3000:] + err[-3000:]
    assert "Timeout (0:00:12)!" in err, err
    lines = NEVER_RETURNS.splitlines()
    for function in ("test_never_returns", "wait_beside"):
        line = 1 + next(i for i, text in enumerate(lines) if text.endswith("# " + function))
        assert re.search(r'File "[^"]*test_limit.py", line %d in %s\n' % (line, function), err), err
    if spread[0] == "-n":
        assert "crashed while running 'test_limit.py::test_never_returns'" in out, out[-3000:]
        assert re.search(r"\b1 failed, 1 passed in ", out), out[-3000:]
    else:
        assert "test_after_it" not in out, out[-3000:]


# Faults of compiled code, each in a test of its own: the test's body, its
# report (the first and last lines of AddressSanitizer's; the line and the
# fault's frame of UndefinedBehaviorSanitizer's; the line of a checked view
# and the stack after it) and the status the process ends with (the
# sanitizer's, tools/setup-env; SIGABRT).  libfault.so: code of undefined
# behaviour and an index outside a view, instrumented and checked as the
# library is.
FAULT_SOURCE = 'extern "C" int overflow(int x) { return x + 1; }\n' \
    '#include "core/views.hpp"\n' \
    'extern "C" double outside(double* a, int j) { return zk::Mat(a, 3, 4)(0, j); }\n'
FAULTS = {
    "heap_overflow": ("libc = ctypes.CDLL(None)\n    libc.malloc.restype = ctypes.c_void_p\n"
                      "    ctypes.memmove(libc.malloc(8), b'x' * 16, 16)",
                      r"==\d+==ERROR: AddressSanitizer: heap-buffer-overflow on .*\nWRITE of size 16 (?s:.*)"
                      r"\nSUMMARY: AddressSanitizer: heap-buffer-overflow (?s:.*)\n==\d+==ABORTING\n", 86),
    "signed_overflow": ("ctypes.CDLL('./libfault.so').overflow(2**31 - 1)",
                        r"fault\.cpp:1:\d+: runtime error: signed integer overflow: 2147483647 \+ 1 .*"
                        r"\n +#0 0x[0-9a-f]+ in overflow .*fault\.cpp:1\n", 87),
    "checked_view": ("ctypes.CDLL('./libfault.so').outside((ctypes.c_double * 12)(), 4)",
                     r"zelkor: checked view: MatView index 4 of dimension 2 outside extent 4 \(indices from 0\)\n"
                     r" +#0 0x[0-9a-f]+ in ", -signal.SIGABRT),
}


@pytest.mark.skipif(not SANITIZED, reason="a report of the sanitizer build's runtime")
@SPREADS
@pytest.mark.parametrize("fault", FAULTS)
def test_a_sanitizer_report_reaches_the_terminal_in_full(tmp_path, spread, fault):
    """pytest captures what compiled code writes on the sanitizer build too,
    and a report of the sanitizer or a checked view's line, which end the
    process and the capture with it, reach the terminal's standard error
    whole: the run ends there with the process's status (one process), or a
    new worker runs the test after it and the run fails."""
    body, report, status = FAULTS[fault]
    (tmp_path / "fault.cpp").write_text(FAULT_SOURCE)
    subprocess.run(["g++", "-shared", "-fPIC", "-std=c++20", "-fsanitize=address,undefined", "-DZK_CHECKED_VIEWS=1",
                    "-I", str(ROOT / "src"), "-g1", "-o", "libfault.so", "fault.cpp"],
                   cwd=tmp_path, check=True, timeout=SUBPROCESS_SECONDS)
    source = "import ctypes\n\ndef test_fault():\n    %s\n\ndef test_after_it():\n    pass\n" % body
    r = _run_pytest(tmp_path, "test_fault.py", source, spread)
    out, err = r.stdout, r.stderr
    assert re.search(report, err), err[-5000:]
    if spread[0] == "-n":
        assert r.returncode == 1, out[-3000:] + err[-3000:]
        assert "crashed while running 'test_fault.py::test_fault'" in out, out[-3000:]
        assert re.search(r"\b1 failed, 1 passed in ", out), out[-3000:]
    else:
        assert r.returncode == status, out[-3000:] + err[-3000:]


def _unbounded_waits(source):
    """The calls of source ("line: call") that wait for a subprocess without
    a timeout keyword: subprocess's waiting functions, called through the
    module (an import of one by name is listed too), and, in a source that
    starts a Popen, every communicate and wait; and every call given a
    timeout keyword written as a number that reaches the plain build's
    SUBPROCESS_SECONDS (the bound is written by its name, a shorter wait as
    a smaller number, which no build scales)."""
    popen = "Popen" in source
    found = []
    for node in ast.walk(_parse(source)):
        if isinstance(node, ast.ImportFrom) and node.module == "subprocess":
            found += ["%d: from subprocess import %s" % (node.lineno, a.name)
                      for a in node.names if a.name in WAITING]
        if not isinstance(node, ast.Call):
            continue
        f = node.func
        timeout = next((k.value for k in node.keywords if k.arg == "timeout"), None)
        waits = isinstance(f, ast.Attribute) and (
            f.attr in WAITING and isinstance(f.value, ast.Name) and f.value.id == "subprocess"
            or popen and f.attr in ("communicate", "wait"))
        if waits and timeout is None or isinstance(timeout, ast.Constant) \
                and isinstance(timeout.value, (int, float)) and timeout.value >= SUBPROCESS_SECONDS // SLOWER:
            found.append("%d: %s" % (node.lineno, ast.unparse(f)))
    return sorted(found, key=lambda w: int(w.split(":")[0]))


def test_every_subprocess_wait_has_a_timeout():
    found = ["%s:%s" % (path.relative_to(ROOT), wait)
             for path in sorted(TESTS.rglob("*.py")) for wait in _unbounded_waits(path.read_text())]
    assert not found, "waits for a subprocess without timeout=, or with a number of seconds not below " \
        "SUBPROCESS_SECONDS (tests/subprocess_bound.py; pass it by name):\n" + "\n".join(found)


def test_the_scan():
    source = """import subprocess
from subprocess import check_output
subprocess.run(["x"])
subprocess.run(["x"], timeout=SUBPROCESS_SECONDS)
subprocess.check_call(["x"], timeout=300)
p = subprocess.Popen(["x"])
p.communicate(timeout=10)
p.wait()
run_python("", timeout=600.0)
"""
    assert _unbounded_waits(source) == ["2: from subprocess import check_output", "3: subprocess.run",
                                        "5: subprocess.check_call", "8: p.wait", "9: run_python"]


# The pools a test or fixture may start: each runs cores.share() at once.
POOLS = {"ThreadPoolExecutor", "ProcessPoolExecutor", "Pool"}
# A count of cores read anywhere but in tests/cores.py and here, where the
# test of -n auto reads it (code run in a subprocess, written as a text,
# included).
COUNTING = re.compile(r"\b(?:sched_getaffinity|cpu_count|process_cpu_count)\s*\(")


def _unshared_pools(source):
    """The lines of source ("line: what") that size a pool otherwise than by
    calling share() (cores.share, or share in tests/cores.py), or without a
    width; and every count of cores it reads."""
    found = ["%d: counts cores" % (source.count("\n", 0, m.start()) + 1) for m in COUNTING.finditer(source)]
    for node in ast.walk(_parse(source)):
        if not isinstance(node, ast.Call):
            continue
        name = node.func.attr if isinstance(node.func, ast.Attribute) else getattr(node.func, "id", None)
        if name not in POOLS:
            continue
        width = node.args[:1] + [k.value for k in node.keywords if k.arg in ("max_workers", "processes")]
        if not any(isinstance(n, ast.Call) and "share" in ast.unparse(n.func) for w in width for n in ast.walk(w)):
            found.append("%d: %s" % (node.lineno, ast.unparse(node)))
    return sorted(found, key=lambda w: int(w.split(":")[0]))


def test_every_pool_takes_its_share_of_the_cores():
    found = ["%s:%s" % (path.relative_to(ROOT), pool) for path in sorted(TESTS.rglob("*.py"))
             if path.name not in ("cores.py", Path(__file__).name) for pool in _unshared_pools(path.read_text())]
    assert not found, "pools not sized by tests/cores.py (cores.share()), or counts of cores read " \
        "elsewhere:\n" + "\n".join(found)


def test_the_pool_scan():
    source = """import os
from concurrent.futures import ThreadPoolExecutor
ThreadPoolExecutor(max_workers=cores.share(4))
ThreadPoolExecutor(jobs or cores.share())
ThreadPoolExecutor(4)
ThreadPoolExecutor()
multiprocessing.Pool(processes=len(os.sched_getaffinity(0)))
run_python("JOBS = os.cpu_count()")
"""
    assert _unshared_pools(source) == ["5: ThreadPoolExecutor(4)", "6: ThreadPoolExecutor()",
                                       "7: counts cores", "7: multiprocessing.Pool(processes=len(os.sched_getaffinity(0)))",
                                       "8: counts cores"]


@pytest.mark.parametrize("variable, workers", [(None, 1), ("2", 2)], ids=["cores", "variable"])
def test_auto_starts_a_worker_per_core_the_process_may_run_on(tmp_path, variable, workers):
    """-n auto, as tools/run-tests gives it, on a process that may run on
    one core of the machine's: pytest-xdist's own count, one worker (with
    psutil installed, xdist would take psutil's count of the machine's
    physical cores), or the count PYTEST_XDIST_AUTO_NUM_WORKERS names."""
    assert importlib.util.find_spec("psutil") is None, "psutil is installed: -n auto counts the machine's cores"
    env = {k: v for k, v in os.environ.items() if k not in ("PYTEST_XDIST_AUTO_NUM_WORKERS", "PYTHON_CPU_COUNT")}
    if variable is not None:
        env["PYTEST_XDIST_AUTO_NUM_WORKERS"] = variable
    core = min(os.sched_getaffinity(0))
    r = subprocess.run([sys.executable, "-c", "import os, sys, pytest\n"
                        "os.sched_setaffinity(0, {%d})\n"
                        "sys.exit(pytest.main(['-n', 'auto', '-v', '-p', 'no:cacheprovider', '--basetemp', %r, %r]))"
                        % (core, str(tmp_path / "run"), __file__ + "::test_the_pool_scan")],
                       capture_output=True, text=True, env=env, timeout=SUBPROCESS_SECONDS)
    assert r.returncode == 0, r.stdout[-3000:] + r.stderr[-3000:]
    assert "created: %d/%d worker" % (workers, workers) in r.stdout, r.stdout[-3000:]
