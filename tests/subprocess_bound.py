"""The suite's bounds of time, in one place.

A test's time limit is the configuration's (pyproject.toml) times SLOWER
(tests/conftest.py sets it, unless the run gives one: --timeout,
PYTEST_TIMEOUT).  SUBPROCESS_SECONDS is the most a test waits for one
subprocess: half that limit, so that the test's own report of a subprocess
that hangs comes before the limit's.  A wait for a subprocess passes
timeout=SUBPROCESS_SECONDS, or fewer seconds where it wants a shorter wait;
tests/test_suite_settings.py checks that every wait in tests/ names one.

SLOWER is 4 on the build with AddressSanitizer and UndefinedBehaviorSanitizer
(SANITIZED: the run preloads AddressSanitizer's runtime), 1 on the others:
the instrumented code, and the forks of its larger processes, run up to about
four times slower there, so that every bound keeps the margin it has over
the work it bounds on the plain build."""


def _sanitized():
    with open("/proc/self/maps") as f:
        return "libasan" in f.read()


# True in the run on the build with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZED = _sanitized()
SLOWER = 4 if SANITIZED else 1
SUBPROCESS_SECONDS = 300 * SLOWER
