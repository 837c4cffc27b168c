import os
import subprocess
import sys

import pytest


def _sanitized():
    with open("/proc/self/maps") as f:
        return "libasan" in f.read()


# True in the run on the build with AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZED = _sanitized()


def pytest_configure(config):
    config.addinivalue_line("markers", "robustness: the malformed-input harness over every routine "
                                       "(selected by default; -m 'not robustness' leaves it out)")
    config.addinivalue_line("markers", "no_sanitizer: measures memory growth, runs valgrind or limits the "
                                       "address space; skipped on the sanitizer build")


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
