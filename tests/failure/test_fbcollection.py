"""Fibre criteria of module fbcollection, against closed forms and a NumPy
sweep of the kink plane."""
import math

import numpy as np
import pytest

from fixtures.kinking import G12, KINK_STATES, X12, XC11, XC22, XT11, XT22
from oracles.planes import DEG, friction, initial_misalignment, misalignment_at_failure, sweep_angles


def rot(axis, a):
    c, s = math.cos(a), math.sin(a)
    if axis == 1:
        return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def tensor(s):
    s11, s22, s33, s12, s13, s23 = s
    return np.array([[s11, s12, s13], [s12, s22, s23], [s13, s23, s33]])


def larc05_planes(s, angles, a0_deg=53.0, st=None, x_is=None):
    """Plane indices of the kink-band criterion at every angle, in NumPy."""
    st, eta_t, eta_l = friction(XC22, X12, a0_deg * DEG, st)
    phi0 = initial_misalignment(X12, XC11, G12, eta_l)
    out = []
    for psi in angles:
        R = rot(1, psi)
        sr = R.T @ tensor(s) @ R
        mag = (phi0 * G12 + abs(s[3])) / (G12 + s[0] - s[1])
        phi = mag if sr[0, 1] >= 0 else -mag
        Rz = rot(3, phi)
        m = Rz.T @ sr @ Rz
        sn, tl, tt = m[2, 2], m[0, 2], m[1, 2]
        out.append((tt / (st - eta_t * sn)) ** 2 + (tl / (X12 - eta_l * sn)) ** 2 + (max(sn, 0) / XT22) ** 2)
    return np.array(out)


@pytest.mark.parametrize("step", [5.0, 2.5, 7.0])
@pytest.mark.parametrize("s", KINK_STATES)
def test_larc05_matches_a_numpy_sweep(zk, s, step):
    planes = larc05_planes(s, sweep_angles(step))
    expect = max(planes.max(), 0.0)
    r = zk.fbcollection.fblarc05(*s, XT11, XC11, XT22, XC22, X12, G12, sainc=step)
    assert r == pytest.approx(expect, rel=1e-12, abs=1e-15)


def test_larc05_tension_fcl_and_defaults(zk):
    fb = zk.fbcollection
    base = (XT11, XC11, XT22, XC22, X12, G12)
    assert fb.fblarc05(XT11, 0, 0, 0, 0, 0, *base) == 1.0
    assert fb.fblarc05(0.0, 30.0, 0, 40.0, 0, 0, *base, gsflag=1, sainc=0.0) == 0.0  # no search
    assert fb.fblarc05(-800.0, 0, 0, 40.0, 0, 0, *base, fcl=1) == 0.0
    s = KINK_STATES[0]
    assert fb.fblarc05(*s, *base) == fb.fblarc05(*s, *base, 53.0, 5.0, 0, 0)
    golden = fb.fblarc05(*s, *base, gsflag=1, sainc=0.01)
    fine = larc05_planes(s, sweep_angles(0.01)).max()
    assert golden == pytest.approx(fine, rel=1e-4)


def test_larc05_is(zk):
    fb = zk.fbcollection
    std = (XT11, XC11, XT22, 70.0, X12, G12)
    s = KINK_STATES[0]
    assert fb.fblarc05_is(*s, *std) == fb.fblarc05_is(*s, *std, x_is=np.zeros(9))
    assert fb.fblarc05_is(1000.0, 0, 0, 0, 0, 0, *std) == 0.5
    x_is = np.zeros(9)
    x_is[0] = 4000.0
    assert fb.fblarc05_is(1000.0, 0, 0, 0, 0, 0, *std, x_is=x_is) == 0.25
    # compression kept only beyond half the compressive strength
    assert fb.fblarc05_is(-0.4 * XC11, 0, 0, 40.0, 0, 0, *std) == 0.0
    s = (-0.6 * XC11, -30.0, 10.0, 40.0, 5.0, 12.0)
    expect = larc05_planes(s, sweep_angles(5.0), st=70.0).max()
    assert fb.fblarc05_is(*s, *std) == pytest.approx(expect, rel=1e-12)
    with pytest.raises(ValueError):
        fb.fblarc05_is(*s, *std, x_is=np.zeros(8))


@pytest.mark.parametrize("gsflag", [0, 1])
@pytest.mark.parametrize("routine", ["fblarc05", "fblarc05_is"])
def test_kink_criteria_give_no_index_for_a_stress_that_is_not_finite(zk, record, routine, gsflag):
    """NaN, never 0 ("no failure"), for any NaN or infinite component, in both
    search modes and in the tensile branch too."""
    fn = getattr(zk.fbcollection, routine)
    strengths = (XT11, XC11, XT22, XC22, X12, G12) if routine == "fblarc05" else (XT11, XC11, XT22, 70.0, X12, G12)
    for base in (KINK_STATES[0], (900.0, 20.0, -5.0, 30.0, 10.0, 4.0)):
        assert math.isfinite(fn(*base, *strengths, gsflag=gsflag))
        for k in range(6):
            for bad in (math.nan, math.inf, -math.inf):
                s = list(base)
                s[k] = bad
                assert math.isnan(fn(*s, *strengths, gsflag=gsflag)), s
    assert math.isnan(fn(-100.0, math.nan, 0, 0, 0, 0, *strengths, gsflag=gsflag))  # as reported
    assert record()[0] == 0


def phic_or_nan(x12, xc11):
    """phi_c in closed form, NaN where its root or quotient is undefined."""
    try:
        return misalignment_at_failure(x12, xc11, friction(XC22, x12)[2])
    except (ValueError, ZeroDivisionError):
        return math.nan


@pytest.mark.parametrize("gsflag", [0, 1])
@pytest.mark.parametrize("x12,xc11", [(300.0, 100.0), (3.0 * XC11, XC11), (0.0, XC11), (X12, XC11), (40.0, 200.0)])
def test_kink_search_without_a_defined_plane_gives_no_index(zk, x12, xc11, gsflag):
    """Where the misalignment at failure is undefined every kink plane is: the
    index is NaN, like a stress that is not finite; otherwise a number."""
    phic = phic_or_nan(x12, xc11)
    fb = zk.fbcollection
    for s in KINK_STATES:
        r = fb.fblarc05(*s, XT11, xc11, XT22, XC22, x12, G12, gsflag=gsflag)
        assert math.isnan(r) == math.isnan(phic), (s, r)
        # the in-situ form takes phi_c from the standard strengths, with its own S_T
        st = friction(XC22, x12)[0]
        s_is = (-0.6 * xc11,) + s[1:]
        r = fb.fblarc05_is(*s_is, XT11, xc11, XT22, st, x12, G12, gsflag=gsflag)
        assert math.isnan(r) == math.isnan(phic), (s_is, r)


def larc04_oracle(s, g=0.3499999940395355, e11=140000.0, e22=9000.0, nu12=0.3):
    _, _, eta_l = friction(XC22, X12)
    phi0 = initial_misalignment(X12, XC11, G12, eta_l)
    psi = 0.5 * math.atan(2 * s[5] / (s[1] - s[2]))
    R = rot(1, psi)
    sr = R.T @ tensor(s) @ R
    mag = (phi0 * G12 + abs(s[3])) / (G12 + s[0] - s[1])
    Rz = rot(3, mag if sr[0, 1] >= 0 else -mag)
    m = Rz.T @ sr @ Rz
    s22m, s12m, s13m = m[1, 1], m[0, 1], m[0, 2]
    if s22m < 0:
        return (s12m / (X12 - eta_l * s22m)) ** 2
    return ((1 - g) * s22m / XT22 + g * (s22m / XT22) ** 2 + (s12m / X12) ** 2
            + (1 / e22 - nu12 ** 2 / e11) * (s13m / X12) ** 2)


@pytest.mark.parametrize("s", [KINK_STATES[0], (-500.0, 30.0, 10.0, 20.0, 15.0, -6.0)])
def test_larc04(zk, s):
    fb = zk.fbcollection
    args = (XT11, XC11, XT22, XC22, X12, 140000.0, 9000.0, G12, 0.3)
    r = fb.fblarc04(*s, *args)
    assert r == pytest.approx(larc04_oracle(s), rel=1e-12)
    assert r == fb.fblarc04(*s, *args, gc=[0.0, 0.0]) == fb.fblarc04(*s, *args, gc=[1.0, 0.0])
    assert fb.fblarc04(*s, *args, gc=[0.3, 0.6]) == pytest.approx(larc04_oracle(s, g=0.5), rel=1e-12)
    assert fb.fblarc04(*s, *args, fcl=1) == 0.0
    assert fb.fblarc04(1000.0, *s[1:], *args) == 0.5


@pytest.mark.parametrize("s11,s12,s13", [(500.0, 30.0, 10.0), (-600.0, -20.0, 0.0), (0.0, 40.0, 5.0)])
def test_chang_chang_and_hashin(zk, s11, s12, s13):
    fb = zk.fbcollection
    x = XT11 if s11 >= 0 else XC11
    assert fb.fbchangchang(s11, s12, XT11, XC11, X12) == pytest.approx(math.hypot(s11 / x, s12 / X12))
    assert fb.fbhashin(s11, s12, s13, XT11, XC11, X12, 70.0) == pytest.approx(
        math.sqrt((s12 / X12) ** 2 + (s13 / 70.0) ** 2 + (s11 / x) ** 2))
    assert fb.fbhashin(s11, s12, s13, XT11, XC11, X12, 70.0, alpha=0.0) == pytest.approx(abs(s11 / x))


def test_christensen(zk, record):
    fb = zk.fbcollection
    s11, s22, s33 = 900.0, -20.0, 10.0
    q = s11 ** 2 / (XT11 * XC11) - 0.25 * (1 / XT11 + 1 / XC11) ** 2 * s11 * (s22 + s33)
    l = (1 / XT11 - 1 / XC11) * s11
    assert fb.fbchristensen(s11, s22, s33, XT11, XC11) == pytest.approx(1 / max(np.roots([q, l, -1]).real))
    assert record()[0] == 0
    assert fb.fbchristensen(0.0, 10.0, 10.0, XT11, XC11) == 0.0
    assert record() == (-1, "Note: Division by Zero during Christensen failureevaluation. Please check your i")
    zk.errorhandling.rsxerr(1)
    assert fb.fbchristensen(100.0, 1e6, 0.0, XT11, XC11) == 0.0
    assert record() == (-1, "Note: Negative root during Christensen failureevaluation. Please check your inpu")


def bahei_modes(s, xl=1000.0, xt=50.0, sl=80.0, st=60.0, mu=0.3):
    s11, s22, s33, s12, s13, s23 = s
    if s11 > xl:
        return [abs(s11 / xl), 0, 0, 0]
    t2 = s12 ** 2 + s13 ** 2
    sn = (s12 ** 2 * s22 + s13 ** 2 * s33 + 2 * s12 * s13 * s23) / t2 if t2 else 0.0
    sm = (s22 + s33) / 2
    return [0.0, abs((math.sqrt(t2) + mu * min(sn, 0)) / sl),
            abs((0.5 * math.sqrt((s22 - s33) ** 2 + 4 * s23 ** 2) + mu * min(sm, 0)) / st),
            max(sm + math.sqrt(0.25 * (s22 - s33) ** 2 + s23 ** 2), 0) / xt]


@pytest.mark.parametrize("vec,six", [
    ([2000.0, 10.0, 5.0], (2000.0, 10.0, 0, 5.0, 0, 0)),
    ([100.0, -40.0, 20.0, 90.0], (100.0, -40.0, 20.0, 90.0, 0, 0)),
    ([100.0, 70.0, -10.0, 20.0, 30.0, 15.0], (100.0, 70.0, -10.0, 20.0, 30.0, 15.0)),
    ([100.0, 10.0, -10.0, 0.0, 0.0, 5.0, 99.0], (100.0, 10.0, -10.0, 0.0, 0.0, 5.0)),
])
def test_bahei_modes_and_failmode(zk, vec, six):
    modes = bahei_modes(six)
    rfb, mode = zk.fbcollection.fbbahei(np.array(vec), 1000.0, 50.0, 80.0, 60.0, 0.3)
    assert rfb == pytest.approx(max(modes))
    assert mode == (int(np.argmax(modes)) + 1 if max(modes) >= 1 else -1)
    assert zk.fbcollection.fbbahei(np.array(vec), 1000.0, 50.0, 80.0, 60.0, 0.3, failmode=0)[1] == 0


def test_bahei_refuses_lengths_it_cannot_read(zk, zerror):
    for n in (1, 2, 5):
        with pytest.raises(zerror):
            zk.fbcollection.fbbahei(np.ones(n), 1.0, 1.0, 1.0, 1.0, 0.3)
    with pytest.raises(zerror):
        zk.fbcollection.fbbahei(np.ones(6), 1.0, 1.0, 1.0, 1.0, 0.3, nstress=4)
    # the object passed as failmode is not written
    fm = np.array(-1, np.int32)
    assert zk.fbcollection.fbbahei(np.array([3.0, 0, 0]), 1.0, 1.0, 1.0, 1.0, 0.3, failmode=fm) == (3.0, 1)
    assert int(fm) == -1


@pytest.mark.parametrize("sainc,gsflag", [(0.0, 0), (math.nan, 0), (1e-300, 0), (-5.0, 0), (math.inf, 0),
                                          (0.0, 1), (math.nan, 1)])
def test_unusable_sweep_steps_end_promptly(zk, record, sainc, gsflag):
    s = KINK_STATES[0]
    r = zk.fbcollection.fblarc05(*s, XT11, XC11, XT22, XC22, X12, G12, sainc=sainc, gsflag=gsflag)
    if gsflag == 1:
        assert math.isfinite(r)
    else:
        assert r == 0.0
        status, text = record()
        assert status == -1 and text.startswith("FBLaRC05: plane sweep step")
