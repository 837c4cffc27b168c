"""Cure kinetics (rate and degree of cure) and the Prony-branch update."""
import math

import numpy as np
import pytest
from scipy.optimize import brentq


R = 8.314462618
# (A1, E1, A2, E2, l, m, n, Tlimit): two temperature ranges of an epoxy fit
LOW = [2.1e5, 6.5e4, 1.5e6, 6.0e4, 1.2, 0.6, 1.4, 400.0]
HIGH = [3.4e5, 6.8e4, 9.0e5, 5.8e4, 1.5, 0.8, 1.1, 500.0]
TWO = LOW + HIGH


def rate_ref(curvefit, t, degree, degmax):
    """Transcription of the two-term autocatalytic law with NumPy."""
    c = np.asarray(curvefit, float)
    blocks = c[: 8 * (len(c) // 8)].reshape(-1, 8)
    below = np.nonzero(t < blocks[:, 7])[0]
    a1, e1, a2, e2, l, m, n, _ = blocks[below[0] if below.size else -1]
    a = min(degree, degmax)
    return (a1 * np.exp(-e1 / (R * t)) * (degmax - a) ** l
            + a2 * np.exp(-e2 / (R * t)) * a ** m * (degmax - a) ** n)


@pytest.mark.parametrize("curvefit, t, degree", [
    (LOW, 380.0, 0.0),
    (LOW, 380.0, 0.35),
    (LOW, 450.0, 0.6),        # above the only Tlimit: the last block
    (TWO, 399.0, 0.3),        # first block
    (TWO, 400.0, 0.3),        # t == Tlimit: the next block
    (TWO, 500.0, 0.3),        # at the last Tlimit: the last block
    (TWO, 650.0, 0.3),
    (TWO + [9e9, 1.0, 9e9, 1.0], 650.0, 0.3),  # trailing values ignored
    (TWO, 420.0, 1.7),        # above degmax: limited to it
])
def test_cure_rate_against_transcription(zk, record, curvefit, t, degree):
    got = zk.prony.curerate(curvefit, t, degree, 0.95)
    assert got == pytest.approx(rate_ref(curvefit, t, degree, 0.95), rel=1e-13)
    assert record()[0] == 0


def test_cure_rate_at_the_ends_of_the_degree_range(zk):
    degmax = 0.9
    first_term = LOW[0] * math.exp(-LOW[1] / (R * 390.0)) * degmax ** LOW[4]
    assert zk.prony.curerate(LOW, 390.0, 0.0, degmax) == pytest.approx(first_term, rel=1e-13)
    assert zk.prony.curerate(LOW, 390.0, degmax, degmax) == 0.0
    # the block boundary switches the law
    assert zk.prony.curerate(TWO, 400.0, 0.2, 1.0) != zk.prony.curerate(TWO, 399.9999, 0.2, 1.0)


@pytest.mark.parametrize("call", ["curerate", "funcdegree"])
def test_binding_refuses_short_or_mismatched_coefficients(zk, zerror, call):
    f = getattr(zk.prony, call)
    extra = (0.5, 1.0) if call == "curerate" else (0.1, 1.0, 1.0)
    with pytest.raises(zerror, match=r"\(nc >= 8\) failed for 1st keyword nc"):
        f([1.0] * 7, 400.0, *extra)
    with pytest.raises(zerror, match=r"\(shape\(curvefit, 0\) == nc\) failed for 1st keyword nc: "
                                     r"%s:nc=15" % call):
        f(TWO, 400.0, *extra, nc=15)
    # a list of sixteen numbers is two blocks
    assert f(TWO, 450.0, *extra) == f(np.array(TWO), 450.0, *extra, nc=16)


def degree_ref(curvefit, t1, degree0, timestep, degmax):
    g = lambda x: x - degree0 - timestep * rate_ref(curvefit, t1, min(x, degmax), degmax)
    return brentq(g, degree0, degree0 + 10.0, xtol=1e-14)


@pytest.mark.parametrize("t1, degree0, timestep", [
    (390.0, 0.0, 60.0),
    (390.0, 0.2, 120.0),
    (430.0, 0.5, 20.0),
    (470.0, 0.1, 5.0),
])
def test_func_degree_is_the_implicit_euler_root(zk, record, t1, degree0, timestep):
    got = zk.prony.funcdegree(TWO, t1, degree0, timestep, 0.95)
    assert got == pytest.approx(degree_ref(TWO, t1, degree0, timestep, 0.95), abs=1e-5 * timestep)
    assert record()[0] == 0


def test_func_degree_without_change(zk, record):
    zero = [0.0, 6e4, 0.0, 6e4, 1, 1, 1, 500.0]
    assert zk.prony.funcdegree(zero, 400.0, 0.37, 100.0, 1.0) == 0.37
    assert zk.prony.funcdegree(TWO, 400.0, 0.37, 0.0, 1.0) == 0.37
    assert record()[0] == 0


def test_func_degree_nan_rate_ends_at_the_cap(zk, record):
    # a negative degree with a fractional exponent gives a NaN rate
    got = zk.prony.funcdegree(LOW, 390.0, -0.1, 10.0, 0.95)
    assert math.isnan(got)
    assert record() == (-1, "FuncDegree: the cure-degree iteration did not converge in 1000 passes")


@pytest.mark.parametrize("dold, tau, shift, timestep", [
    (2.0, 3.0, 0.5, 0.7),
    (-1.0, 10.0, 2.0, 0.01),
    (0.0, 0.1, 1.0, 50.0),
])
def test_relaxation_backward_euler(zk, dold, tau, shift, timestep):
    stiffness, pprony, strain = 3500.0, 0.3, 0.002
    # d_new = dold + timestep (pprony stiffness strain - d_new) / (tau shift)
    target = pprony * stiffness * strain
    k = timestep / (tau * shift)
    got = zk.prony.relaxation(dold, tau, shift, timestep, stiffness, pprony, strain)
    assert got == pytest.approx(np.linalg.solve([[1 + k]], [dold + k * target])[0], rel=1e-13)


def test_relaxation_limits(zk):
    assert zk.prony.relaxation(2.5, 3.0, 0.5, 0.0, 100.0, 0.3, 0.01) == 2.5
    for tau, shift in ((0.0, 2.0), (3.0, 0.0)):
        assert zk.prony.relaxation(2.5, tau, shift, 0.4, 100.0, 0.3, 0.01) == pytest.approx(0.3 * 100.0 * 0.01)


def test_keywords_in_any_order_equal_positional(zk):
    assert (zk.prony.funcdegree(degmax=0.95, timestep=30.0, nc=16, degree0=0.1, t1=420.0, curvefit=TWO)
            == zk.prony.funcdegree(TWO, 420.0, 0.1, 30.0, 0.95))
    assert (zk.prony.relaxation(strain=0.1, pprony=0.2, stiffness=10.0, timestep=1.0, shift=2.0, tau=3.0, dold=4.0)
            == zk.prony.relaxation(4.0, 3.0, 2.0, 1.0, 10.0, 0.2, 0.1))
    assert zk.prony.curerate(degmax=1.0, degree=0.3, t=410.0, curvefit=TWO) == zk.prony.curerate(TWO, 410.0, 0.3, 1.0)


def test_adapters(zk, record, capsule_address):
    import ctypes
    # the entries hold result adapters: result slot first, then the library's arguments
    dp, ip = ctypes.POINTER(ctypes.c_double), ctypes.POINTER(ctypes.c_int)
    adapter = ctypes.CFUNCTYPE(None, dp, dp, dp, dp, dp, ip)(capsule_address(zk.prony.curerate._cpointer))
    curvefit = (ctypes.c_double * 8)(*LOW)
    result = ctypes.c_double(-1.0)
    args = [ctypes.c_double(v) for v in (390.0, 0.3, 0.95)]
    adapter(ctypes.byref(result), curvefit, *[ctypes.byref(a) for a in args], ctypes.byref(ctypes.c_int(8)))
    assert result.value == zk.prony.curerate(LOW, 390.0, 0.3, 0.95)
    # below one block the library itself records the count and returns 0
    adapter(ctypes.byref(result), curvefit, *[ctypes.byref(a) for a in args], ctypes.byref(ctypes.c_int(5)))
    assert result.value == 0.0
    assert record() == (-3, "CureRate: fewer than 8 cure-rate coefficients, nc = 5")
