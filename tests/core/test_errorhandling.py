"""The first-error record: xerr and rsxerr."""
import numpy as np
import pytest

from conftest import run_python


@pytest.fixture
def eh(zk):
    eh = zk.errorhandling
    eh.rsxerr(1)
    yield eh
    eh.rsxerr(1)


def report(eh, lop, msg, intv=(0, 0), realv=(0.0, 0.0), asciim=np.zeros((8, 2), np.int32)):
    return eh.xerr(lop, msg, list(intv), list(realv), asciim, pyerr=1)


def test_first_report_latches(eh):
    assert eh.xerr(-2, "abcd", [1], [2.5], [[65]], pyerr=1) == 1
    assert eh.errstat[()] == -2
    assert eh.errstring[()] == b"abcd" + b" " * 76
    assert eh.errintv.tolist() == [1] and eh.errrealv.tolist() == [2.5]
    assert eh.errasciim.tolist() == [[65]]
    report(eh, -3, "second", intv=(7, 8))
    assert eh.errstat[()] == -2 and eh.errstring[()].startswith(b"abcd ")
    assert eh.errintv.tolist() == [1]


def test_status_zero_leaves_record_open(eh):
    report(eh, 0, "note", intv=(1, 2, 3))
    assert eh.errstat[()] == 0 and eh.errintv.tolist() == [1, 2, 3]
    report(eh, -2, "real error", intv=(5,), realv=())
    assert eh.errstat[()] == -2 and eh.errstring[()].startswith(b"real error ")
    assert eh.errintv.tolist() == [5] and eh.errrealv.shape == (0,)


def test_reset(eh):
    report(eh, -1, "kept message")
    assert eh.rsxerr(0) == 0
    assert eh.errstat[()] == -1 and eh.errintv is not None
    assert eh.rsxerr([1]) == 1
    assert eh.errstat[()] == 0
    assert eh.errintv is None and eh.errrealv is None and eh.errasciim is None
    assert eh.errstring[()].startswith(b"kept message ")
    assert eh.rsxerr(1) == 1, "also when nothing is latched"


def test_context_extents(eh):
    codes = np.arange(12 * 3, dtype=np.int32).reshape(12, 3, order="F")
    report(eh, -2, "x" * 100, intv=(), realv=(), asciim=codes)
    assert eh.errstring[()] == b"x" * 80
    assert eh.errintv.shape == (0,) and eh.errrealv.shape == (0,)
    assert eh.errasciim.tolist() == codes[:8].tolist(), "names keep their first 8 codes"
    eh.rsxerr(1)
    report(eh, -2, "empty", intv=(), realv=(), asciim=np.zeros((0, 0), np.int32))
    assert eh.errstat[()] == -2
    assert eh.errasciim.shape == (0, 0) and eh.errintv.shape == (0,)


def test_views_of_context_survive_reset(eh):
    report(eh, -2, "x", intv=(4, 5))
    view = eh.errintv
    eh.rsxerr(1)
    assert view.tolist() == [4, 5]


def test_default_pyerr_prints_and_ends_process():
    r = run_python("import _zelkor\n"
                   "print('before', flush=True)\n"
                   "_zelkor.errorhandling.xerr(-2, 'abcd', [1], [2.0], [[3]])\n"
                   "print('after')\n")
    assert r.returncode == 1
    assert r.stdout == "before\n " + "abcd" + " " * 76 + "\n"


def test_documentation_default(eh):
    assert "pyerr : input int, optional\n    Default: 0.0\n" in eh.xerr.__doc__
