"""General ply criteria and polymer indices of module gpcollection."""
import math

import numpy as np
import pytest

NEG_ROOT = "Note: Negative root during polynomial failureevaluation. Please check your input"

XT11, XC11, XT22, XC22, XT33, XC33, X12, X13, X23 = 1500.0, 1200.0, 50.0, 200.0, 45.0, 180.0, 80.0, 75.0, 60.0
STRENGTHS = (XT11, XC11, XT22, XC22, XT33, XC33, X12, X13, X23)


def pick(s, t, c):
    return t if s >= 0 else c


@pytest.mark.parametrize("s11,s22,s12", [(0.0, 0.0, 10.0), (300.0, -40.0, 20.0), (-300.0, 0.0, -5.0),
                                         (0.0, 25.0, 0.0), (-1200.0, -200.0, 80.0)])
def test_general_criteria_with_sign_ties(zk, s11, s22, s12):
    gp = zk.gpcollection
    x, y = pick(s11, XT11, XC11), pick(s22, XT22, XC22)
    a, b = s11 / x, s22 / y
    xmax = XC11 if s11 <= 0 else XT11  # the tie at s11 = 0 takes xc11 here
    assert gp.gpmaxnominal(s11, XT11, XC11) == pytest.approx(abs(s11 / xmax))
    assert gp.gpquadnominal(s11, s12, 7.0, XT11, X12, X13) == pytest.approx(
        math.sqrt((s11 / XT11) ** 2 + (s12 / X12) ** 2 + (7.0 / X13) ** 2))
    args = (s11, s22, s12, XT11, XC11, XT22, XC22, X12)
    assert gp.gplininteraction(*args) == pytest.approx(abs(a + b + s12 / X12))
    assert gp.gpquadinteraction(*args) == pytest.approx(math.sqrt(a * a + b * b + (s12 / X12) ** 2))
    assert gp.gpnorrisinteraction(*args) == pytest.approx(math.sqrt(a * a - a * b + b * b + (s12 / X12) ** 2))
    assert gp.gpyamadasuninteraction(s11, s12, 7.0, XT11, XC11, X12, X13) == pytest.approx(
        math.sqrt(a * a + (s12 / X12) ** 2 + (7.0 / X13) ** 2))


def test_sign_ties_at_zero(zk):
    gp = zk.gpcollection
    # at s11 = 0 the strength decides only through a 0/x: use zero strengths to see which one is read
    assert gp.gpmaxnominal(0.0, 0.0, 5.0) == 0.0          # xc11 used
    assert math.isnan(gp.gpmaxnominal(0.0, 5.0, 0.0))     # 0/0 with xc11 = 0
    assert math.isnan(gp.gpquadinteraction(0.0, 1.0, 0.0, 0.0, 5.0, 1.0, 1.0, 1.0))  # xt11 used


def polynomial_oracle(s, ptype, xint):
    s11, s22, s33, s12, s13, s23 = s
    if ptype == 1:
        f1 = f2 = f3 = 0.0
        f11, f22, f33 = (1 / pick(s11, XT11, XC11) ** 2, 1 / pick(s22, XT22, XC22) ** 2,
                         1 / pick(s33, XT33, XC33) ** 2)
    else:
        f1, f2, f3 = 1 / XT11 - 1 / XC11, 1 / XT22 - 1 / XC22, 1 / XT33 - 1 / XC33
        f11, f22, f33 = 1 / (XT11 * XC11), 1 / (XT22 * XC22), 1 / (XT33 * XC33)
    if ptype == 0:
        f12, f13, f23 = (2 * xint * math.sqrt(f11 * f22), 2 * xint * math.sqrt(f11 * f33),
                         2 * xint * math.sqrt(f22 * f33))
    elif ptype in (1, 2):
        f12, f13, f23 = 2 * xint * (f11 + f22 - f33), 2 * xint * (f11 + f33 - f22), 2 * xint * (f22 + f33 - f11)
    else:
        f12 = f13 = f23 = 0.0
    q = (f11 * s11 ** 2 + f22 * s22 ** 2 + f33 * s33 ** 2 + f12 * s11 * s22 + f13 * s11 * s33 + f23 * s22 * s33
         + (s12 / X12) ** 2 + (s13 / X13) ** 2 + (s23 / X23) ** 2)
    l = f1 * s11 + f2 * s22 + f3 * s33
    return q, l


def inverted_positive_root(q, l):
    """1 / the first positive root of Q r^2 + L r = 1 (the scale at which the
    stress first reaches the surface); 0 without a real root."""
    roots = [r.real for r in np.roots([q, l, -1.0]) if abs(r.imag) < 1e-9 * abs(r) and r.real > 0]
    return 1.0 / min(roots) if roots else 0.0


STATES = [(300.0, 20.0, -10.0, 30.0, 5.0, 8.0), (-500.0, -60.0, 20.0, 10.0, -15.0, 3.0),
          (100.0, 45.0, 40.0, 0.0, 0.0, 0.0), (0.0, -150.0, -90.0, 50.0, 0.0, 30.0)]


@pytest.mark.parametrize("ptype,xint", [(0, 0.0), (0, -0.5), (1, 0.0), (1, 0.3), (2, 0.2), (3, 0.7)])
@pytest.mark.parametrize("s", STATES)
def test_polynomial_is_the_inverted_root_and_scales_linearly(zk, s, ptype, xint):
    q, l = polynomial_oracle(s, ptype, xint)
    r = zk.gpcollection.gppolynomial(*s, *STRENGTHS, xint=xint, ptype=ptype)
    assert r == pytest.approx(inverted_positive_root(q, l), rel=1e-10)
    doubled = zk.gpcollection.gppolynomial(*[2 * v for v in s], *STRENGTHS, xint=xint, ptype=ptype)
    if ptype == 1 or l == 0:
        assert doubled == pytest.approx(2 * r, rel=1e-12)


@pytest.mark.parametrize("s11,ptype", [(XT11, 0), (-XC11, 0), (-XC11, 1), (XT11, 1)])
def test_polynomial_uniaxial_strength_gives_one(zk, s11, ptype):
    assert zk.gpcollection.gppolynomial(s11, 0, 0, 0, 0, 0, *STRENGTHS, ptype=ptype) == pytest.approx(1.0, 1e-15)


def test_polynomial_defaults_and_zero_stress(zk, record):
    gp = zk.gpcollection
    s = STATES[0]
    assert gp.gppolynomial(*s, *STRENGTHS) == gp.gppolynomial(*s, *STRENGTHS, 0.0, 0)
    assert gp.gppolynomial(0, 0, 0, 0, 0, 0, *STRENGTHS) == 0.0   # Q = 0, L = 0: max(L, 0)
    cam = (XT11, XC11, XT22, XC22, X12, X13, X23)
    assert gp.gppolycamanho(0, 0, 0, 0, 0, 0, *cam) == 0.0
    assert record()[0] == 0


def camanho_oracle(s, ptype, xint):
    s11, s22, s33, s12, s13, s23 = s
    if ptype == 0:
        f11, f22, f1, f2 = 1 / (XT11 * XC11), 1 / (XT22 * XC22), 1 / XT11 - 1 / XC11, 1 / XT22 - 1 / XC22
    else:
        f11, f22, f1, f2 = 1 / XT11 ** 2, 1 / XT22 ** 2, 0.0, 0.0
    f33 = f22 if ptype in (0, 1) else 0.0
    f12 = 2 * xint * math.sqrt(f11 * f22) if abs(xint) <= 1 else 0.0
    q = (f11 * s11 ** 2 + f22 * s22 ** 2 + f33 * s33 ** 2 + f12 * s11 * (s22 + s33)
         + (2 * f22 - 1 / X23 ** 2) * s22 * s33 + (s12 / X12) ** 2)
    if ptype != 2:
        q += (s13 / X13) ** 2 + (s23 / X23) ** 2
    return q, f1 * s11 + f2 * (s22 + s33)


@pytest.mark.parametrize("ptype,xint", [(0, 1.5), (0, 1.0), (0, 0.5), (1, -0.3), (2, 0.0), (2, 1.0)])
@pytest.mark.parametrize("s", STATES[:3])
def test_polycamanho_is_the_inverted_root(zk, s, ptype, xint):
    q, l = camanho_oracle(s, ptype, xint)
    cam = (XT11, XC11, XT22, XC22, X12, X13, X23)
    r = zk.gpcollection.gppolycamanho(*s, *cam, xint=xint, ptype=ptype)
    assert r == pytest.approx(inverted_positive_root(q, l), rel=1e-10)


def test_polycamanho_default_xint_has_no_interaction(zk):
    cam = (XT11, XC11, XT22, XC22, X12, X13, X23)
    gp = zk.gpcollection
    s = STATES[1]
    assert gp.gppolycamanho(*s, *cam) == gp.gppolycamanho(*s, *cam, xint=2.0)
    assert gp.gppolycamanho(*s, *cam) != gp.gppolycamanho(*s, *cam, xint=0.5)


def test_negative_discriminant_note(zk, record):
    # a large negative interaction makes Q negative enough
    r = zk.gpcollection.gppolynomial(1000.0, 150.0, 0, 0, 0, 0, *STRENGTHS, xint=-50.0, ptype=0)
    assert r == 0.0
    assert record() == (-1, NEG_ROOT)
    # only into a clear record
    zk.gpcollection.gppolycamanho(1000.0, 150.0, 0, 0, 0, 0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, xint=-1.0)
    assert record() == (-1, NEG_ROOT)
    assert list(zk.errorhandling.errintv) == [0, 0]


# ---- polymer indices -----------------------------------------------------------

def mises(s):
    s11, s22, s33, s12, s13, s23 = s
    return math.sqrt(0.5 * ((s11 - s22) ** 2 + (s22 - s33) ** 2 + (s33 - s11) ** 2)
                     + 3 * (s12 ** 2 + s13 ** 2 + s23 ** 2))


POLY = np.array([30.0, -10.0, 5.0, 8.0, -4.0, 2.0])


def test_drucker_prager_band_and_inout_scalars(zk):
    gp = zk.gpcollection
    d, di1 = np.array(0.25), np.array(7.0)
    gp.gpdruckerprager(np.zeros(6), 1.0, 1.0, d, di1)
    assert float(di1) == pytest.approx(0.5773502691896258) and float(d) == 1.0
    d, di1 = np.array(0.25), np.array(0.0)
    assert gp.gpdruckerprager(np.zeros(6), 100.0, 100.0, d, di1) is None
    assert float(di1) == pytest.approx(57.735, abs=1e-3) and float(d) == 0.25
    xt, xc = 60.0, 90.0
    gp.gpdruckerprager(POLY, xt, xc, d, di1)
    i1 = POLY[:3].sum()
    expect = (2 * xt * xc / (math.sqrt(3) * (xt + xc)) + (xt - xc) / (math.sqrt(3) * (xt + xc)) * i1
              - mises(POLY) / math.sqrt(3))
    assert float(di1) == pytest.approx(expect)
    gp.gpdruckerprager(POLY, xt, xc, 0.5, 0.0)  # plain floats accepted, nothing written back


def test_bauwens_keeps_the_larger_and_caps(zk):
    gp = zk.gpcollection
    xt, xc = 60.0, 90.0
    index = 0.5 * (1 / xc + 1 / xt) * mises(POLY) + 0.5 * (1 / xt - 1 / xc) * POLY[:3].sum()
    d = np.array(0.0)
    gp.gpbauwens(POLY, xt, xc, d)
    assert float(d) == pytest.approx(index)
    d = np.array(0.9)
    gp.gpbauwens(POLY, xt, xc, d)
    assert float(d) == 0.9
    gp.gpbauwens(10 * POLY, xt, xc, d)
    assert float(d) == 1.0


def test_raghava_and_ha_hidden_results_start_at_zero(zk):
    gp = zk.gpcollection
    xt, xc = 60.0, 90.0
    index = (1 / xt - 1 / xc) * POLY[:3].sum() + mises(POLY) ** 2 / (xt * xc)
    assert gp.gpraghava(POLY, xt, xc) == pytest.approx(min(1.0, max(index, 0.0)))
    assert gp.gpraghava(np.array([-50.0, 0, 0, 0, 0, 0]), 10.0, 1000.0) == 0.0  # negative index
    npow = 2.0
    d, di1, dm, i1cr, mcr, life = gp.gpha(POLY, xt, xc, npow)
    r = xc / xt
    assert mcr == pytest.approx(xt * ((r ** npow + r) / (r + 1)) ** (1 / npow))
    assert i1cr == pytest.approx(xt * (r ** npow + r) / (r ** npow - 1))
    assert d == pytest.approx(min(1.0, dm + di1)) and d < 1 and life == 0.0
    assert gp.gpha(10 * POLY, xt, xc, npow)[::5] == (1.0, 1.0)


def test_stress_extent_is_checked(zk):
    for n in (5, 7):
        with pytest.raises(ValueError):
            zk.gpcollection.gpraghava(np.zeros(n), 1.0, 2.0)
