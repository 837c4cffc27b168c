"""In-situ strengths (isscollection) against their closed forms."""
import math

import numpy as np
import pytest

ELASTIC = [140e3, 9.5e3, 0.021, 5.2e3]   # E11, E22, nu21, G12 in MPa
GXC = [0.26, 0.8]                        # GIc, GIIc in N/mm


def larc04_thin(elastic, gxc, t):
    e11, e22, nu21, g12 = elastic
    l22 = 2 * (1 / e22 - nu21 ** 2 / e11)
    return [math.sqrt(8 * gxc[0] / (math.pi * t * l22)), math.sqrt(8 * gxc[1] * g12 / (math.pi * t))]


@pytest.mark.parametrize("t, tlim, thin", [
    (0.125, 0.3, True), (0.3, 0.3, True), (0.5, 0.3, False), (5e-4, None, True), (7e-4, None, True),
    (7.1e-4, None, False)])
def test_larc04(zk, t, tlim, thin):
    iss = zk.isscollection
    ys = iss.insitularc04(ELASTIC, GXC, 50.0, 70.0, t) if tlim is None else \
        iss.insitularc04(ELASTIC, GXC, 50.0, 70.0, t, tlim)
    # thick: 1.12 sqrt(2) xt22 with the factor written out as 1.5839191966013624
    want = larc04_thin(ELASTIC, GXC, t) if thin else [1.5839191966013624 * 50.0, math.sqrt(2) * 70.0]
    np.testing.assert_allclose(ys, want, rtol=1e-14)


def puck_modes(xc22, x12, theta, a, b):
    """(mode B, mode C) inter-fibre limits of uniaxial compression at theta degrees."""
    r = math.radians(2 * theta)
    c2, s2 = math.cos(r), math.sin(r)
    h = math.tan(math.radians(theta))
    g = xc22 / (2 * (1 + b) * x12)
    mode_b = 2 * x12 / (math.sqrt(s2 ** 2 + (a * (1 - c2)) ** 2) - a * (1 - c2))
    mode_c = 2 * h * xc22 / ((g ** 2 + h ** 2) * s2)
    return mode_b, mode_c


def switch_angle(xc22, x12, b):
    return math.degrees(math.atan(xc22 / (2 * (1 + b) * x12 * math.sqrt(1 + 2 * b))))


@pytest.mark.parametrize("theta", [5.0, 20.0, 43.5, 43.7, 60.0, 85.0])
def test_puck_against_its_modes(zk, theta):
    xc11, xc22, x12 = 1200.0, 200.0, 80.0
    mode_b, mode_c = puck_modes(xc22, x12, theta, 0.2, 0.15)
    inter = mode_b if theta < switch_angle(xc22, x12, 0.15) else mode_c
    fibre = 2 * xc11 / (1 + math.cos(math.radians(2 * theta)))
    got = zk.isscollection.insitupuckps(xc11, xc22, x12, theta)
    assert got == pytest.approx(min(fibre, inter), rel=1e-12)
    # the omitted gp is (0.3, 0.2, 0.15, 0.15) element by element
    assert got == zk.isscollection.insitupuckps(xc11, xc22, x12, theta, [0.3, 0.2, 0.15, 0.15])
    if theta < 43.6:  # mode B reads gp(2)
        assert got != zk.isscollection.insitupuckps(xc11, xc22, x12, theta, [0.15] * 4)


def test_puck_landmarks(zk):
    puck = zk.isscollection.insitupuckps
    assert puck(1200.0, 200.0, 80.0, 0.0) == 1200.0
    assert puck(1200.0, 200.0, 80.0, 90.0) == pytest.approx(200.0, rel=1e-12)
    assert switch_angle(200.0, 80.0, 0.15) == pytest.approx(43.6, abs=0.05)
    # consistent parameters, b (1 + b) = a xc22/(2 x12): both modes meet at the switch
    b = 0.25
    a = b * (1 + b) * 2 * 80.0 / 200.0
    th = switch_angle(200.0, 80.0, b)
    below, above = puck(1200.0, 200.0, 80.0, th - 1e-9, [0, a, 0, b]), puck(1200.0, 200.0, 80.0, th + 1e-9, [0, a, 0, b])
    assert below == pytest.approx(above, rel=1e-7)
    mode_b, mode_c = puck_modes(200.0, 80.0, th, a, b)
    assert mode_b == pytest.approx(mode_c, rel=1e-12)


@pytest.mark.parametrize("tratio, dtmin_d, atod", [
    (1.0, 30.0, [1.3, 0.7, 0.0, 1.0]), (0.5, 90.0, [1.3, 0.7, 0.4, 1.0]), (4.0, 45.0, [2.0, 0.3, 1.0, 2.0])])
def test_chang_lessard(zk, tratio, dtmin_d, atod):
    cl = zk.isscollection.insituchanglessard
    s = math.sin(math.radians(dtmin_d))
    want = [45.0 * (1 + atod[0] * s / tratio ** atod[1]), 60.0 * (1 + atod[2] * s / tratio ** atod[3])]
    np.testing.assert_allclose(cl(45.0, 60.0, tratio, dtmin_d, atod), want, rtol=1e-14)
    # without coefficients the strengths stay as given
    np.testing.assert_array_equal(cl(45.0, 60.0, tratio, dtmin_d), [45.0, 60.0])


@pytest.mark.parametrize("call, message", [
    (lambda iss: iss.insitupuckps(1.0, 2.0, 3.0, 4.0, [0.3, 0.2, 0.15]),
     "_zelkor._zelkor.isscollection.insitupuckps: failed to create array from the 1st keyword `gp`"),
    (lambda iss: iss.insitularc04("e", "g", "x", "x", "t"),
     "_zelkor.isscollection.insitularc04() 5th argument (t) can't be converted to double"),
    (lambda iss: iss.insitularc04("e", "g", "x", "x", 1.0),
     "_zelkor.isscollection.insitularc04() 3rd argument (xt22) can't be converted to double"),
    (lambda iss: iss.insitularc04([1.0, 2.0, 3.0], [1.0], 1.0, 1.0, 1.0, "t"),
     "_zelkor._zelkor.isscollection.insitularc04: failed to create array from the 1st argument `elastic`"),
    (lambda iss: iss.insituchanglessard("a", "b", "c", "d"),
     "_zelkor.isscollection.insituchanglessard() 1st argument (xt22) can't be converted to double"),
])
def test_conversion_order(zk, call, message):
    with pytest.raises(Exception) as err:
        call(zk.isscollection)
    assert str(err.value).startswith(message)
