"""Single failed allocations, one per forked child: the helpers of the drivers
that make each allocation of an operation fail in turn.

A driver is a process of its own (started with run_python, not pytest's):
it prepares the operation once, then forks one child per allocation.  A
child makes that allocation fail (_testcapi.set_nomemory(n, n + 1): the
allocation n after the call, counted from 0, of any of Python's allocators),
runs the operation, judges what it gave and leaves with os._exit, the
verdict as its status; a child that crashes is seen as a signal, not as a
dead driver.  Imported only in a driver (it forks)."""
import os
import sys

import _testcapi

import cores

# Children at once: the test's share of the cores (cores.py; a driver
# inherits the worker's environment), at most 4.
JOBS = cores.share(4)


def fork(run, judge, start, stop):
    """Forks a child that fails the allocations start .. stop - 1 (every one
    from start on when stop is 0) while run() runs; the child leaves with
    the status judge(value, exception) gives, after the failures end, for
    what run returned or raised (1 when judge raises, after writing the
    exception to standard error).  Returns the child's pid."""
    pid = os.fork()
    if pid:
        return pid
    status = 1
    try:
        value = raised = None
        # this frame's object made now: CPython 3.11 clears the exception in
        # flight when it cannot make the object of the frame a failing
        # callee returns to (run is best a C callable, a functools.partial)
        sys._getframe()
        _testcapi.set_nomemory(start, stop)
        try:
            value = run()
        except BaseException as e:
            raised = e
        finally:
            _testcapi.remove_mem_hooks()
        status = judge(value, raised)
    except BaseException as e:
        try:
            sys.stderr.write("allocation %d: %r\n" % (start, e))
            sys.stderr.flush()
        except BaseException:
            pass
    os._exit(status)


def outcome(status, names):
    """What a child's wait status says: names[code] for an exit code, else
    "signal N" or "status N"."""
    if os.WIFSIGNALED(status):
        return "signal %d" % os.WTERMSIG(status)
    code = os.WEXITSTATUS(status)
    return names.get(code, "status %d" % code)


def allocation_count(run, judge, undisturbed, limit=1 << 20):
    """The allocations of one run of run(): the fewest after which making
    every further one fail still gives the status undisturbed."""
    low, high = 0, limit
    while low < high:
        mid = (low + high) // 2
        status = os.waitpid(fork(run, judge, mid, 0), 0)[1]
        if os.WIFEXITED(status) and os.WEXITSTATUS(status) == undisturbed:
            high = mid
        else:
            low = mid + 1
    return low


def sweep(run, judge, positions, jobs=JOBS):
    """{n: wait status} of a child for each allocation n of positions, each
    failing that allocation alone while run() runs (fork); at most jobs at
    once."""
    statuses, running = {}, {}
    positions = iter(positions)
    while True:
        while len(running) < jobs:
            n = next(positions, None)
            if n is None:
                break
            running[fork(run, judge, n, n + 1)] = n
        if not running:
            return statuses
        pid, status = os.wait()
        statuses[running.pop(pid)] = status
