"""The cores a pool of the suite may keep busy, in one place.

The suite runs in pytest-xdist's workers, each a process with its own
session, its own session fixtures and its own pools.  tools/run-tests gives
-n auto, pytest-xdist's own count: PYTEST_XDIST_AUTO_NUM_WORKERS when set,
else one worker per core the process may run on (os.sched_getaffinity:
taskset -c 0,1 gives two).  psutil is kept out of the test environment, since
xdist would take its count of the machine's physical cores instead
(tests/test_suite_settings.py checks both).  A pool of one worker gets its
share of the cores, so that the workers' pools together fit them.  Without
xdist (-n 0, -p no:xdist) the one process gets them all.

Read once, when the module is first imported (by a test module, at
collection, in pytest's main thread): no test thread reads os.environ.  A
subprocess of a test that imports it inherits the worker's share (its
environment names the workers).
"""
import os
from concurrent.futures import ThreadPoolExecutor

# The cores this process may run on (taskset, cgroup affinity), not the machine's.
CORES = len(os.sched_getaffinity(0))
# pytest-xdist's workers of this run (1 without xdist), and whether this
# process is one of them.
WORKERS = max(1, int(os.environ.get("PYTEST_XDIST_WORKER_COUNT") or 1))
DISTRIBUTED = "PYTEST_XDIST_WORKER" in os.environ


def share(most=None):
    """Threads or processes a pool of this process may run at once: its
    share of the cores, at least 1 (and at most `most`, when given)."""
    n = max(1, CORES // WORKERS)
    return n if most is None else max(1, min(n, most))


def selected(request, test, param):
    """The values of parameter `param` of the selected tests named `test`
    (pytest's function name) that this process runs: all of them in a run of
    one process; none known ahead in an xdist worker, which is handed its
    tests a few at a time as the others finish."""
    if DISTRIBUTED:
        return []
    return [item.callspec.params[param] for item in request.session.items
            if getattr(item, "originalname", None) == test]


class Runs:
    """run(key) for the keys the tests ask for, each run once, on a pool of
    share() threads (run is a long task in a subprocess: it must read no
    state of the process that pytest changes, such as os.environ).  The
    keys given ahead (selected()) start at once, in the order of their
    tests, so that the pool stays full while the tests wait for theirs in
    turn, each for its own run alone (a module that wants the long runs
    first puts their tests first); any other starts when its test asks for
    it (in an xdist worker, every key: xdist keeps the cores busy)."""

    def __init__(self, run, ahead=()):
        self._run = run
        self._pool = ThreadPoolExecutor(max_workers=share())
        self._started = {}
        for key in ahead:
            self._start(key)

    def _start(self, key):
        if key not in self._started:
            self._started[key] = self._pool.submit(self._run, key)
        return self._started[key]

    def result(self, key):
        """What run(key) returned (its exception raised)."""
        return self._start(key).result()

    def close(self):
        """Cancels the runs not started; waits for the running ones."""
        self._pool.shutdown(wait=True, cancel_futures=True)
