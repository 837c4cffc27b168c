"""Matrix-cracking criteria of module mccollection: closed forms against
NumPy roots, plane criteria against a NumPy sweep over the same angles."""
import math

import numpy as np
import pytest

from oracles import planes as oracle
from oracles.planes import DEG, sweep_angles, tractions

XT22, XC22, X12, X23, X13, XT33, XC33 = 50.0, 200.0, 80.0, 60.0, 75.0, 45.0, 180.0
HASHIN_NOTE = "Note: Negative root during Hashin failureevaluation. Please check your input par"
CHRISTENSEN_NOTE = "Note: Negative root during Christensen failureevaluation. Please check your inpu"
CUNTZE_NOTE = "Note: Negative root during Cuntze failureevaluation. Please check your input par"


def numpy_search(planes, angles):
    """The first largest positive plane index and its angle (0, 0 without one)."""
    k = int(np.argmax(planes))
    return (planes[k], angles[k]) if planes[k] > 0 else (0.0, 0.0)


def larc05_plane(s, th):
    return oracle.larc05_plane(s, th, XT22, XC22, X12)


def puck_plane(s, th):
    return oracle.puck_plane(s, th, XT22, XC22, X12)


def wiegand_plane(s, th, a0=53 * DEG):
    sn, tl, tt = tractions(s, th)
    eta = -1 / (2 * math.tan(2 * a0))
    st = XC22 / (2 * math.tan(a0))
    T, L = tt / (st - eta * sn), tl / (X12 - X12 * eta / st * sn)
    return np.where(sn < 0, np.sqrt(T * T + L * L), np.sqrt(T * T + (sn / XT22) ** 2 + L * L))


def camanho_plane(s, th, a0=53 * DEG):
    sn, tl, tt = tractions(s, th)
    eta = -1 / (2 * math.tan(2 * a0))
    el = eta * X12 / X23
    l = (X23 ** 2 - XT22 ** 2) / (XT22 * X23)
    m = 2 * eta - l
    neg = np.sqrt((tl / (X12 - el * sn)) ** 2 + (tt / (X23 - eta * sn)) ** 2)
    with np.errstate(invalid="ignore"):
        pos = np.sqrt((sn / X23) ** 2 + l * sn / X23 + (tl / X12) ** 2 * (1 + m * sn / X23) + (tt / X23) ** 2)
    return np.where(sn <= 0, neg, pos)


def vdi_plane(s, th, gp=(0.3, 0.3, 0.25, 0.25)):
    sn, tl, tt = tractions(s, th)
    ra = XC22 / (2 * (1 + gp[3]))
    small = np.abs(tt) <= 1e-6
    with np.errstate(invalid="ignore", divide="ignore"):
        psi = np.arctan(tl / tt)
    c2 = np.where(small, 3.749399456654644e-33, np.cos(psi) ** 2)
    s2 = np.where(small, 1.0, np.sin(psi) ** 2)
    pt = gp[2] / ra * c2 + gp[0] / X12 * s2
    pc = gp[3] / ra * c2 + gp[1] / X12 * s2
    ten = pt * sn + np.sqrt(((1 / XT22 - pt) * sn) ** 2 + (tt / ra) ** 2 + (tl / X12) ** 2)
    com = pc * sn + np.sqrt((tt / ra) ** 2 + (tl / X12) ** 2 + (pc * sn) ** 2)
    return np.where(sn >= 0, ten, com)


def spc3d_plane(s, th, xs=(70.0, 65.0, 55.0), xcs=(70.0, 65.0, 55.0), gp=(0.3, -0.3)):
    sn, tl, tt = tractions(s, th)
    si2, co2, s2t = np.sin(th) ** 2, np.cos(th) ** 2, np.abs(np.sin(2 * th))
    a_s, a_c = np.abs(np.sin(th)), np.abs(np.cos(th))
    rn = XT22 * si2 + XT33 * co2 + xs[2] * s2t
    rnt, rnl = (XT22 + XT33) * s2t + xs[2], xs[0] * a_s + xs[1] * a_c
    ten = gp[0] * sn / rn + np.sqrt(((1 - gp[0]) * sn / rn) ** 2 + (tt / rnt) ** 2 + (tl / rnl) ** 2)
    rn = XC22 * si2 + XC33 * co2 + xcs[2] * s2t
    rnt, rnl = (XC22 + XC33) * s2t + xcs[2], xcs[0] * a_s + xcs[1] * a_c
    com = gp[1] * sn / rn + np.sqrt((gp[1] * sn / rn) ** 2 + (tt / rnt) ** 2 + (tl / rnl) ** 2)
    return np.where(sn >= 0, ten, com)


STATES = [(0.0, 40.0, -10.0, 25.0, 8.0, 12.0), (0.0, -120.0, -30.0, 35.0, -20.0, 15.0),
          (0.0, 10.0, 5.0, 60.0, 0.0, 0.0), (0.0, -60.0, 20.0, -5.0, 30.0, -40.0)]


def call_plane(zk, name, s, **kw):
    mc = zk.mccollection
    t = s[1:]
    if name == "larc05":
        return mc.mcrcklarc05(*t, XT22, XC22, X12, **kw)
    if name == "puck":
        return mc.mcrckpuck(*t, XT22, XC22, X12, **kw)[:2]
    if name == "wiegand":
        return mc.mcrckwiegand(*t, XT22, XC22, X12, **kw)
    if name == "camanho":
        return mc.mcrckcamanho(*t, XT22, XC22, X12, X23, **kw)
    if name == "vdi":
        return mc.mcrckvdi2014(*s, 1500.0, 1200.0, XT22, XC22, X12, **kw)
    if name == "spc3d":
        return mc.mcrckspc3d(*t, 1500.0, 1200.0, XT22, XC22, XT33, XC33, 70.0, 65.0, 55.0, **kw)


PLANES = {"larc05": larc05_plane, "puck": puck_plane, "wiegand": wiegand_plane, "camanho": camanho_plane,
          "vdi": vdi_plane, "spc3d": spc3d_plane}


@pytest.mark.parametrize("name", sorted(PLANES))
@pytest.mark.parametrize("s", STATES)
def test_plane_criteria_match_a_numpy_sweep(zk, name, s):
    lo, hi, step = (2 * DEG, 178 * DEG, 5.0) if name == "spc3d" else (0.0, math.pi, 5.0)
    angles = sweep_angles(step, lo, hi)
    expect, angle = numpy_search(PLANES[name](s, angles), angles)
    rmc, theta = call_plane(zk, name, s)
    assert rmc == pytest.approx(expect, rel=1e-12, abs=1e-15)   # vdi: s11 = 0, so no weakening
    assert theta == (angle if rmc >= 1 else -1.0)
    # scaled up to failure the angle comes back; a non-negative outtheta stays
    k = 2.0 / max(expect, 1e-3)
    big = tuple(k * v for v in s)
    rmc, theta = call_plane(zk, name, big)
    expect, angle = numpy_search(PLANES[name](big, angles), angles)
    assert rmc == pytest.approx(expect, rel=1e-12) and theta == angle
    assert call_plane(zk, name, big, outtheta=0.5)[1] == 0.5


def test_larc05_and_puck_oracles(zk):
    mc = zk.mccollection
    rmc, theta = mc.mcrcklarc05(XT22, 0, 0, 0, 0, XT22, XC22, X12)
    assert rmc == pytest.approx(1.0, abs=1e-12) and theta == pytest.approx(math.pi / 2, abs=1e-12)
    rmc, theta = mc.mcrcklarc05(25.0, 0, 0, 0, 0, XT22, XC22, X12)
    assert rmc == pytest.approx(0.25, abs=1e-12) and theta == -1.0
    rmc, theta, tc = mc.mcrckpuck(1.2 * XT22, 0, 0, 0, 0, XT22, XC22, X12)
    assert rmc == pytest.approx(1.2, abs=1e-12) and theta == pytest.approx(math.pi / 2, abs=1e-12) and tc == 1
    assert mc.mcrckpuck(0, 0, 0, 0, 0, XT22, XC22, X12, outtheta=-3.0, tcflag=7) == (0.0, -3.0, 7)
    assert mc.mcrckpuck(-3 * XC22, 0, 0, 0, 0, XT22, XC22, X12)[2] == -1
    # sn = xt22 on every plane, without shear
    rmc, _ = mc.mcrckcamanho(XT22, XT22, 0, 0, 0, XT22, XC22, X12, X23)
    assert rmc == pytest.approx(1.0, abs=1e-12)
    # the golden search of the dispatcher lands near the sweep
    s = (-150.0, -20.0, 40.0, 10.0, 30.0)
    sweep = mc.mcrckpuck(*s, XT22, XC22, X12, sainc=0.05)
    golden = mc.mcrckpuck(*s, XT22, XC22, X12, sainc=0.05, gsflag=1)
    assert golden[0] == pytest.approx(sweep[0], rel=1e-5) and abs(golden[1] - sweep[1]) <= 0.05 * DEG * 2


def test_inout_scalars_are_not_written(zk):
    theta, tc = np.array(-1.0), np.array(0, np.int32)
    r = zk.mccollection.mcrckpuck(2 * XT22, 0, 0, 0, 0, XT22, XC22, X12, outtheta=theta, tcflag=tc)
    assert r[1] > 0 and r[2] == 1 and float(theta) == -1.0 and int(tc) == 0


def larc04_args():
    return (1500.0, 1200.0, XT22, XC22, X12, 140000.0, 9000.0, 5000.0, 0.3)


def call_any_plane(zk, name, s, x12=X12, **kw):
    """(rmc, outtheta) of every criterion that searches planes, on s = (s11, ..., s23)."""
    if name == "larc04":
        a = list(larc04_args())
        a[4] = x12
        return zk.mccollection.mcrcklarc04(*s, *a, **kw)
    if name == "spc3d":  # the longitudinal shear strengths are xt12 and xt13
        mc = zk.mccollection
        return mc.mcrckspc3d(*s[1:], 1500.0, 1200.0, XT22, XC22, XT33, XC33, x12, x12, 55.0, **kw)
    mc = zk.mccollection
    t = s[1:]
    return {"larc05": lambda: mc.mcrcklarc05(*t, XT22, XC22, x12, **kw),
            "puck": lambda: mc.mcrckpuck(*t, XT22, XC22, x12, **kw)[:2],
            "wiegand": lambda: mc.mcrckwiegand(*t, XT22, XC22, x12, **kw),
            "camanho": lambda: mc.mcrckcamanho(*t, XT22, XC22, x12, X23, **kw),
            "vdi": lambda: mc.mcrckvdi2014(*s, 1500.0, 1200.0, XT22, XC22, x12, **kw)}[name]()


ALL_PLANE_CRITERIA = sorted(PLANES) + ["larc04"]
# transverse tension and compression; s11 below -xc22 takes LaRC04 into its misaligned frame
NONFINITE_BASES = [(0.0, 40.0, -10.0, 25.0, 8.0, 12.0), (-300.0, -120.0, -30.0, 35.0, -20.0, 15.0)]


@pytest.mark.parametrize("gsflag", [0, 1])
@pytest.mark.parametrize("name", ALL_PLANE_CRITERIA)
def test_a_stress_that_is_not_finite_gives_no_index(zk, record, name, gsflag):
    """Any NaN or infinite component (also s11, and also where a branch does not
    search) gives NaN, never 0 ("no failure"), in the sweep and the golden
    search; outtheta keeps its value."""
    takes_s11 = name in ("vdi", "larc04")
    for base in NONFINITE_BASES:
        assert math.isfinite(call_any_plane(zk, name, base, gsflag=gsflag)[0])
        for k in range(0 if takes_s11 else 1, 6):
            for bad in (math.nan, math.inf, -math.inf):
                s = list(base)
                s[k] = bad
                rmc, theta = call_any_plane(zk, name, s, gsflag=gsflag)
                assert math.isnan(rmc) and theta == -1.0, (s, rmc, theta)
    assert record()[0] == 0
    # as reported: both once "no failure" in the sweep
    mc = zk.mccollection
    assert math.isnan(mc.mcrcklarc05(math.inf, 0, 0, 0, 0, 50.0, 200.0, 70.0, gsflag=gsflag)[0])
    assert mc.mcrckpuck(math.nan, 0, 0, 0, 0, 50.0, 200.0, 70.0, gsflag=gsflag, tcflag=5)[1:] == (-1.0, 5)
    assert math.isnan(mc.mcrckpuck(math.nan, 0, 0, 0, 0, 50.0, 200.0, 70.0, gsflag=gsflag)[0])


@pytest.mark.parametrize("gsflag", [0, 1])
@pytest.mark.parametrize("name", ALL_PLANE_CRITERIA)
def test_a_search_without_a_defined_plane_gives_no_index(zk, name, gsflag):
    """A zero longitudinal shear strength with no longitudinal shear stress: the
    longitudinal term is 0/0 on every plane, since tl = s13 cos - s12 sin = 0."""
    angles = sweep_angles(1.0, -math.pi, math.pi)
    for s in [(0.0, -60.0, 20.0, 0.0, 0.0, 10.0), (0.0, 30.0, -5.0, 0.0, 0.0, -20.0),
              (-300.0, -60.0, 20.0, 0.0, 0.0, 10.0)]:
        assert not np.any(tractions(s, angles)[1])
        if name == "larc04" and s[1] >= 0:
            continue  # transverse tension: LaRC04's closed form, no search
        rmc, theta = call_any_plane(zk, name, s, x12=0.0, gsflag=gsflag)
        assert math.isnan(rmc) and theta == -1.0, (s, rmc)
    if name == "larc04":  # the kink band's psi = atan(2 s23 / (s22 - s33)) / 2 = atan(0/0) / 2
        assert math.isnan(call_any_plane(zk, name, (-300.0, -50.0, -50.0, 10.0, 5.0, 0.0), gsflag=gsflag)[0])


def test_larc04(zk, record):
    mc = zk.mccollection
    g = 0.3499999940395355
    s22, s12, s23 = 60.0, 30.0, 20.0
    expect = (1 - g) * s22 / XT22 + g * (s22 / XT22) ** 2 + (s12 / X12) ** 2 + (1 / 9000 - 0.09 / 140000) * (
        s23 / X12) ** 2
    rmc, theta = mc.mcrcklarc04(0, s22, 0, s12, 0, s23, *larc04_args())
    assert rmc == pytest.approx(expect) and rmc >= 1 and theta == -1.0   # tension: no search, outtheta kept
    assert mc.mcrcklarc04(0, s22, 0, s12, 0, s23, *larc04_args(), fcl=1)[0] == 0.0
    assert mc.mcrcklarc04(0, s22, 0, s12, 0, s23, *larc04_args(), gc=[1.0, 0.0])[0] == rmc
    # compression with s11 not below -xc22: the given stresses over [-pi, pi]
    s = (0.0, -300.0, -40.0, 120.0, 20.0, 60.0)
    angles = sweep_angles(5.0, -math.pi, math.pi)
    sn, tl, tt = tractions(s, angles)
    st, et, el = oracle.friction(XC22, X12)
    planes = (tt / (st - et * sn)) ** 2 + (tl / (X12 - el * sn)) ** 2
    expect, angle = numpy_search(planes, angles)
    rmc, theta = mc.mcrcklarc04(*s, *larc04_args())
    assert rmc == pytest.approx(expect, rel=1e-12) and rmc >= 1
    # theta and theta + pi are the same plane: rounding picks either of the two maxima
    k = int(np.argmin(np.abs(angles - theta)))
    assert angles[k] == theta and planes[k] == pytest.approx(expect, rel=1e-12)
    # below -xc22 along the fibres the misaligned frame is searched over [0, pi]
    assert mc.mcrcklarc04(-300.0, *s[1:], *larc04_args(), fcl=1)[0] == 0.0
    assert math.isfinite(mc.mcrcklarc04(-300.0, *s[1:], *larc04_args())[0])
    assert record()[0] == 0


def test_vdi2014_weakening_and_defaults(zk):
    mc = zk.mccollection
    s = (0.0, -100.0, 0.0, 50.0, 0.0, 0.0)
    f = mc.mcrckvdi2014(*s, 1500.0, 1200.0, XT22, XC22, X12)[0]
    assert f == mc.mcrckvdi2014(*s, 1500.0, 1200.0, XT22, XC22, X12, gp=[0.3, 0.3, 0.25, 0.25], wp=[0.5, 0.5])[0]
    # a fibre exposure within the band weakens the index by eta_w
    s11 = -1200.0 * f / 1.5
    r = f / 1.0
    weak = mc.mcrckvdi2014(s11, *s[1:], 1500.0, 1200.0, XT22, XC22, X12)[0]
    ratio = f / (-s11 / 1200.0)
    c = 0.5 / math.sqrt(1 - 0.25)
    eta = ratio * (c * math.sqrt((c * c - 0.25) * ratio ** 2 + 1) + 0.5) / ((c * ratio) ** 2 + 1)
    assert weak == pytest.approx(r / eta, rel=1e-12)


def test_spc3d_defaults_follow_the_shear_strengths(zk):
    mc = zk.mccollection
    s = STATES[1][1:]
    base = (1500.0, 1200.0, XT22, XC22, XT33, XC33)
    default = mc.mcrckspc3d(*s, *base, 70.0, 65.0, 55.0)
    explicit = mc.mcrckspc3d(*s, *base, 70.0, 65.0, 55.0, xcs=[70.0, 65.0, 55.0], gp=[0.3, -0.3], sainc=5.0,
                             salims=[2.0, 178.0])
    assert default == explicit
    changed = mc.mcrckspc3d(*s, *base, 90.0, 65.0, 55.0)
    assert changed == mc.mcrckspc3d(*s, *base, 90.0, 65.0, 55.0, xcs=[90.0, 65.0, 55.0])
    assert changed[0] != mc.mcrckspc3d(*s, *base, 90.0, 65.0, 55.0, xcs=[70.0, 65.0, 55.0])[0]
    for name, bad in (("xcs", [1.0, 2.0]), ("salims", [2.0]), ("gp", [0.3, 0.3, 0.3])):
        with pytest.raises(ValueError):
            mc.mcrckspc3d(*s, *base, 70.0, 65.0, 55.0, **{name: bad})


def inverted_root(q, b):
    roots = [r.real for r in np.roots([q, b, -1.0]) if abs(r.imag) < 1e-9 * abs(r) and r.real > 0]
    return 1.0 / min(roots)


@pytest.mark.parametrize("s", [(0.0, -80.0, -30.0, 20.0, 10.0, 15.0), (0.0, -150.0, 40.0, 5.0, -25.0, -10.0),
                               (0.0, -30.0, -60.0, 0.0, 0.0, 0.0)])
def test_exposure_criteria(zk, s):
    mc = zk.mccollection
    _, s22, s33, s12, s13, s23 = s
    q = (s22 / (2 * X23)) ** 2 + (s12 / X12) ** 2
    b = ((XC22 / (2 * X23)) ** 2 - 1) * s22 / XC22
    assert mc.mcrckhashinps(s22, s12, XT22, XC22, X12, X23) == pytest.approx(inverted_root(q, b), rel=1e-12)
    t = (s12 ** 2 + s13 ** 2) / X12 ** 2 + (s23 / X23) ** 2
    assert mc.mcrckhashin3d(s22, s12, s13, s23, XT22, XC22, X12, X23) == pytest.approx(
        inverted_root((s22 / (2 * X23)) ** 2 + t, b), rel=1e-12)
    sm = s22 + s33
    tc = (s23 ** 2 - s22 * s33) / X23 ** 2 + (s12 ** 2 + s13 ** 2) / X12 ** 2
    if sm ** 2 / (4 * X23 ** 2) + tc > 0:
        assert mc.mcrckhashincomplete(*s[1:], XT22, XC22, X12, X23) == pytest.approx(
            inverted_root(sm ** 2 / (4 * X23 ** 2) + tc, ((XC22 / (2 * X23)) ** 2 - 1) * sm / XC22), rel=1e-12)
    t89 = (s23 ** 2 - s22 * s33) / X23 ** 2 + (s12 / X12) ** 2 + (s13 / X13) ** 2
    b89 = (s22 / XC22 + s33 / XC33) * (XC22 * XC33 / (4 * X23 ** 2) - 1)
    strengths = (XT22, XC22, XT33, XC33, X12, X13, X23)
    assert mc.mcrckhashin1989(*s[1:], *strengths) == pytest.approx(
        inverted_root(sm ** 2 / (4 * X23 ** 2) + t89, b89), rel=1e-12)
    bc = (1 / XT22 - 1 / XC22) * s22 + (1 / XT33 - 1 / XC33) * s33
    qc = t89 + sm ** 2 / math.sqrt(XT22 * XC22 * XT33 * XC33)
    assert mc.mcrckchristensen(*s[1:], *strengths) == pytest.approx(inverted_root(qc, bc), rel=1e-12)


def test_flat_quadratic_rules_and_notes(zk, record):
    mc = zk.mccollection
    strengths = (XT22, XC22, XT33, XC33, X12, X13, X23)
    # equal biaxial transverse compression without shear: Q = 0
    b = ((XC22 / (2 * 150.0)) ** 2 - 1) * -60.0 / XC22
    assert b > 0 and mc.mcrckhashincomplete(-30.0, -30.0, 0, 0, 0, XT22, XC22, X12, 150.0) == pytest.approx(b)
    assert mc.mcrckhashincomplete(-30.0, -30.0, 0, 0, 0, XT22, XC22, X12, X23) == 0.0  # B < 0
    assert mc.mcrckhashinps(XT22, 0, XT22, XC22, X12, X23) == 1.0
    assert mc.mcrckhashinps(0.0, 0, XT22, XC22, X12, X23) == 0.0
    assert record()[0] == 0
    assert mc.mcrckhashin1989(0, 0, 0, 0, 0, *strengths) == 0.0   # an unloaded point
    assert record() == (-1, HASHIN_NOTE)
    zk.errorhandling.rsxerr(1)
    assert mc.mcrckchristensen(100.0, 100.0, 0, 0, 0, 1e9, 1e9, 1e9, 1e9, 1e9, 1e9, 1.0) == 0.0
    assert record() == (-1, CHRISTENSEN_NOTE)


def test_chang_chang_and_chai_ties(zk):
    mc = zk.mccollection
    assert mc.mcrckchangchang(0.0, 0.0, 0.0, 1.0, X12) == 0.0           # xc22 at s22 = 0
    assert math.isnan(mc.mcrckchai(0.0, 0.0, 0.0, 0.0, 1.0, X12, X23))  # xt22 at s22 = 0
    assert mc.mcrckchai(-50.0, 20.0, 10.0, XT22, XC22, X12, X23, 33.0) == pytest.approx(
        math.sqrt((50 / XC22) ** 2 + (20 / X12) ** 2 + (10 / X23) ** 2))


def cuntze2004_oracle(s22, s33, s12, s13, s23, gp=(0.13, 1.5, 0.4), m=2.5):
    fl = lambda e: 0.01 if e < 0 else e  # noqa: E731
    i2, i4, i3 = s22 + s33, (s22 - s33) ** 2 + 4 * s23 ** 2, s12 ** 2 + s13 ** 2
    et = fl((i2 + math.sqrt(i4)) / (2 * XT22))
    br = i3 ** 1.5 + 2 * gp[0] * (s22 * s12 ** 2 + s33 * s13 ** 2 + 2 * s12 * s13 * s23)
    es = 0.01 if br < 0 else (br / ((X12 + X13) / 2) ** 3) ** (1 / 3)
    i = gp[2] * i3 + gp[1] * i4
    j = (gp[1] - 1) * i2 * XC22 / i
    k = math.sqrt(XC22 ** 2 / i + j * j / 4)
    ec = fl(max(1 / (-j / 2 - k), 1 / (k - j / 2)))
    return (et ** m + es ** m + ec ** m) ** (1 / m)


def test_cuntze(zk, record):
    mc = zk.mccollection
    c04 = lambda *s, **kw: mc.mcrckcuntze2004(*s, XT22, XC22, X12, X13, **kw)  # noqa: E731
    assert c04(-XC22, 0, 0, 0, 0) == pytest.approx(1.0, abs=1e-12)
    assert c04(0, -77.0, 0, 0, 0) == 0.0                 # s33 is not part of the sum rule
    assert c04(10.0, 0, -10.0, 0, 0) == 0.0
    for s in [(-XC22, -XC22 / 2, 0, 0, 0), (30.0, -10.0, 40.0, 5.0, 12.0), (-90.0, 20.0, -30.0, 15.0, 8.0)]:
        assert c04(*s) == pytest.approx(cuntze2004_oracle(*s), rel=1e-12)
    assert c04(*(30.0, -10.0, 40.0, 5.0, 12.0)) == c04(30.0, -10.0, 40.0, 5.0, 12.0, gp=[0.13, 1.5, 0.4], mint=2.5)
    assert record()[0] == 0
    assert math.isfinite(c04(-40.0, -40.0, 0, 0, 0))      # no shear, equal transverse stresses
    c04(-40.0, 10.0, 30.0, 0, 0, gp=[0.13, 1.5, -50.0])  # H < 0: note, K = 0, goes on
    assert record() == (-3, CUNTZE_NOTE)
    c12 = lambda *s, **kw: mc.mcrckcuntze2012(*s, XT22, XC22, X12, **kw)  # noqa: E731
    assert c12(50.0, -50.0, 0, 0, 0) == 0.0
    s22, s33, s12, s13, s23 = 30.0, -10.0, 40.0, 5.0, 12.0
    h = math.sqrt((s22 - s33) ** 2 + 4 * s23 ** 2)
    et = max(0, (s22 + s33 + h) / (2 * XT22))
    ec = max(0, (0.16 * (s22 + s33) + 1.16 * h) / XC22)
    b = 0.16 * (2 * s22 * s12 ** 2 + 2 * s33 * s13 ** 2 + 4 * s12 * s13 * s23)
    es = math.sqrt((b + math.sqrt(4 * X12 ** 2 * (s12 ** 2 + s13 ** 2) ** 2 + b * b)) / (2 * X12 ** 3))
    assert c12(s22, s33, s12, s13, s23) == pytest.approx((et ** 2.4 + ec ** 2.4 + es ** 2.4) ** (1 / 2.4))
    assert c12(s22, s33, s12, s13, s23) == c12(s22, s33, s12, s13, s23, gp=[0.16, 1.16], mint=2.4)


def test_bahei(zk, zerror):
    mc = zk.mccollection
    v = np.array([30.0, 20.0, 10.0, 5.0, 8.0, 6.0])
    a = (30 ** 2 + 20 ** 2 + 10 ** 2 - 600 - 200 - 300) / 40.0 ** 2 + 3 * (25 + 64 + 36) / 20.0 ** 2
    assert mc.mcrckbahei(v, 40.0, 20.0) == (pytest.approx(a), -1 if a < 1 else 1)
    assert mc.mcrckbahei(v, 40.0, 20.0, interphase=[-1.0, 50.0])[0] == pytest.approx(a)
    rmc, mode = mc.mcrckbahei(v, 40.0, 20.0, interphase=[5.0, 0.3])
    assert rmc == pytest.approx(10.0 / 5.0) and mode == 2
    rmc, mode = mc.mcrckbahei(np.array([0.0, 0.0, 100.0, 0.0]), 40.0, 20.0, interphase=[500.0, 0.3])
    assert rmc == pytest.approx(2.5) and mode == 3
    for n in (1, 2, 5):
        with pytest.raises(zerror):
            mc.mcrckbahei(np.ones(n), 40.0, 20.0)
