"""Exhausted memory inside a library routine ends the process with the
allocation message and status 1 (never an abort), under a small address-space
limit in a fresh interpreter."""
import pytest

from conftest import run_python

_LIMITED = """
import resource, numpy as np, _zelkor
m, dh = _zelkor.math, _zelkor.datahandling
{setup}
used = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
resource.setrlimit(resource.RLIMIT_AS, (used + {margin}, resource.getrlimit(resource.RLIMIT_AS)[1]))
{call}
print("survived")
"""


@pytest.mark.no_sanitizer
@pytest.mark.parametrize("setup,call,margin,message", [
    # scratch matrix of known size: the 1001 x 1001 normal matrix
    ("x = np.array([0.0, 1.0])", "m.polynomialfitting(x, x, 1000)", 4 << 20,
     "Error allocating 8016008 bytes: Cannot allocate memory\n"),
    # working copy of unknown size: the determinant of a 600 x 600 matrix
    ("a = np.asfortranarray(np.eye(600))", "m.determinant(a)", 1 << 20,
     "Error allocating memory: Cannot allocate memory\n"),
    # a shared table: the same format as the scratch space
    ("", "dh.allocatenodaldata(1000, 1000, 1000)", 4 << 20, None),
])
def test_exhausted_memory_ends_with_the_allocation_message(setup, call, margin, message):
    r = run_python(_LIMITED.format(setup=setup, call=call, margin=margin))
    assert r.returncode == 1, (r.returncode, r.stderr)
    assert "survived" not in r.stdout
    if message is None:
        assert r.stderr.startswith("Error allocating ") and r.stderr.endswith(" bytes: Cannot allocate memory\n")
    else:
        assert r.stderr == message
