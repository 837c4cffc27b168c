"""Delamination-onset criteria (delcollection) and core-crushing criteria
(cccollection)."""
import math

import numpy as np
import pytest

XT22, XC22, XT33, XC33, ILSS = 50.0, 200.0, 45.0, 180.0, 70.0


def z(s, t, c):
    return t if s > 0 else c  # tension only for a positive normal stress


@pytest.mark.parametrize("s33,s13,s23", [(30.0, 10.0, -5.0), (0.0, 20.0, 15.0), (-100.0, 40.0, 0.0),
                                         (XT33, 0.0, 0.0)])
def test_closed_forms(zk, s33, s13, s23):
    d = zk.delcollection
    assert d.dellee(s33, 12.0, s13, XT33, XC33, ILSS) == pytest.approx(
        max(s33 / z(s33, XT33, XC33), math.hypot(12.0, s13) / ILSS))
    assert d.delochoaengblom(s33, s13, s23, XT33, XC33, ILSS) == pytest.approx(
        math.sqrt((s33 / z(s33, XT33, XC33)) ** 2 + (s13 ** 2 + s23 ** 2) / ILSS ** 2))
    assert d.delhashin(s33, s13, s23, XT22, XC22, ILSS) == pytest.approx(
        math.sqrt((s33 / z(s33, XT22, XC22)) ** 2 + (s13 / ILSS) ** 2 + (s23 / ILSS) ** 2))


def test_sign_ties_and_edges(zk):
    d = zk.delcollection
    assert d.dellee(XT33, 0, 0, XT33, XC33, ILSS) == 1.0
    assert d.dellee(-XC33, 0, 0, XT33, XC33, ILSS) == 0.0
    # s33 = 0 reads the compressive strength: a zero one gives 0/0
    assert math.isnan(d.delhashin(0.0, 0.0, 0.0, 1.0, 0.0, ILSS))
    assert d.delhashin(0.0, 0.0, 0.0, 0.0, 1.0, ILSS) == 0.0
    assert d.delchai(0, 0, 0, XT22, XC22, 60.0, ILSS, 1.0, 1.0, 1.0) == 0.0
    assert d.delchai(-10.0, 0, 0, XT22, XC22, 60.0, ILSS, -1.0, 1.0, 1.0) == 0.0
    assert d.delchai(20.0, 10.0, 5.0, XT22, XC22, 60.0, ILSS, 0.5, 0.7, 0.9) == pytest.approx(
        math.sqrt(0.5 * (20 / XT22) ** 2 + 0.7 * (5 / 60.0) ** 2 + 1.875 * 0.9 * (10 / ILSS) ** 2))
    assert d.delchoichang(XT22, 0, 0, XT22, XC22, ILSS, 60.0) == pytest.approx(math.sqrt(1.8))
    assert d.delchoichang(-20.0, 5.0, 6.0, XT22, XC22, ILSS, 60.0) == d.delchoichang(
        -20.0, 5.0, 6.0, XT22, XC22, ILSS, 60.0, 1.8)


def puck_oracle(s33, s13, s23, gp):
    ra = XC22 / (2 * (1 + gp[3]))
    t2 = s13 ** 2 + s23 ** 2
    if s33 >= 0:
        p = (gp[2] * s23 ** 2 / ra + gp[0] * s13 ** 2 / ILSS) / t2 if t2 else 0.0
        return p * s33 + math.sqrt(((1 / XT22 - p) * s33) ** 2 + (s23 / ra) ** 2 + (s13 / ILSS) ** 2)
    p = (gp[3] * s23 ** 2 / ra + gp[1] * s13 ** 2 / ILSS) / t2 if t2 else 0.0
    return p * s33 + math.sqrt((s23 / ra) ** 2 + (p * s33) ** 2 + (s13 / ILSS) ** 2)


@pytest.mark.parametrize("s33,s13,s23", [(30.0, 10.0, -5.0), (-60.0, 20.0, 15.0), (XT22, 0.0, 0.0),
                                         (-40.0, 0.0, 0.0)])
def test_puck_and_its_list_default(zk, s33, s13, s23):
    d = zk.delcollection
    gp = (0.3, 0.2, 0.15, 0.15)
    r = d.delpuck(s33, s13, s23, XT22, XC22, ILSS)
    assert r == pytest.approx(puck_oracle(s33, s13, s23, gp), abs=1e-15)
    assert r == d.delpuck(s33, s13, s23, XT22, XC22, ILSS, gp=np.array(gp))
    if s13 == s23 == 0:
        assert r == (1.0 if s33 == XT22 else 0.0)
    if s33 > 0 and s13 != 0:
        assert r != d.delpuck(s33, s13, s23, XT22, XC22, ILSS, gp=[0.15] * 4)
    with pytest.raises(ValueError):
        d.delpuck(s33, s13, s23, XT22, XC22, ILSS, gp=[0.3, 0.2, 0.15])


def petras_point(s33, tau, n=1.0):
    if s33 > 0:
        return 1e-20
    return (abs(s33) ** n / XC33 ** n + abs(tau[0]) ** n / 60.0 ** n + abs(tau[1]) ** n / 55.0 ** n) ** (1 / n)


@pytest.mark.parametrize("s33s", [(-50.0, -20.0, 10.0), (5.0, 6.0, 7.0), (-10.0, 0.0, -80.0)])
def test_core_criteria(zk, s33s):
    cc = zk.cccollection
    taus = (np.array([-12.0, 4.0]), np.array([3.0, -25.0]), np.array([0.0, 7.0]))
    args = (*s33s, *taus, XC33, 55.0, 60.0)
    expect = max(petras_point(s, t) for s, t in zip(s33s, taus))
    assert cc.ccpetras(*args) == pytest.approx(expect)
    assert cc.ccbesant(*args, 1.0) == pytest.approx(cc.ccpetras(*args), rel=1e-14)  # absolute values in both
    assert cc.ccbesant(*args, 2.0) == pytest.approx(max(petras_point(s, t, 2.0) for s, t in zip(s33s, taus)))
    if min(s33s) > 0:
        assert cc.ccpetras(*args) == 1e-20
    with pytest.raises(ValueError):
        cc.ccpetras(*s33s, np.zeros(3), *taus[1:], XC33, 55.0, 60.0)
