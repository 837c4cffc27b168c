import os
import subprocess
import sys

import pytest


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "no_sanitizer: needs the plain runtime (an address-space limit, say); a sanitizer run skips it")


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
