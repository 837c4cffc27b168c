"""The most a test waits for one subprocess, in seconds: half the time limit
of a test (pyproject.toml), so that the test's own report of a subprocess
that hangs comes before the limit's.  A wait for a subprocess passes
timeout=SUBPROCESS_SECONDS, or fewer seconds where it wants a shorter wait;
tests/test_suite_settings.py checks that every wait in tests/ names one."""
SUBPROCESS_SECONDS = 300
