"""Stiffness degradation schemes of module degradation."""
import math

import numpy as np
import pytest

T = 1e-20
ONES = [1.0] * 9


def flags(*slots, value=1.0):
    dds = np.zeros(10)
    for s in slots:
        dds[s - 1] = value
    return dds


def test_degradationfrommodes_call_line(zk):
    assert zk.degradation.degradationfrommodes.__doc__.startswith(
        "w_stat,c_deg = degradationfrommodes(accumulation,[d_modes,moduli,vnu,effort])")


# ---------------------------------------------------------------- Nye degradation matrix

F = np.arange(1, 10) / 10.0


def nye_expected(ntens, psflag):
    f = dict(enumerate(F, 1))
    d = np.ones((ntens, ntens))
    d[0, 0], d[0, 1], d[1, 0], d[1, 1] = f[1], f[2], f[2], f[3]
    if ntens == 3:
        d[2, 2] = f[4]
        return d
    d[3, 3] = f[4]
    if psflag != 0:
        d[2, 2], d[0, 2], d[2, 0], d[1, 2], d[2, 1] = f[9], f[7], f[7], f[8], f[8]
        if ntens == 6:
            d[4, 4], d[5, 5] = f[5], f[6]
    return d


@pytest.mark.parametrize("ntens, psflag", [(3, 1), (3, 0), (4, 1), (4, 0), (4, 2), (6, 1), (6, 0), (6, 2)])
def test_nye_degradation_matrix(zk, record, ntens, psflag):
    d = zk.degradation.getnyedegradationmatrix(F, ntens, psflag)
    np.testing.assert_array_equal(d, nye_expected(ntens, psflag))
    assert record()[0] == 0


def test_nye_degradation_matrix_default_and_unsupported(zk, record):
    np.testing.assert_array_equal(zk.degradation.getnyedegradationmatrix(F, 6), nye_expected(6, 1))
    np.testing.assert_array_equal(zk.degradation.getnyedegradationmatrix(F, 5), np.ones((5, 5)))
    assert record() == (-2, "Unsupported dimension in GetNyeDegradationMatrix")


# ---------------------------------------------------------------- ply-discount rules

ALL_RULES = [0, 1, 2, 3, 4, 5, -1, 6]
FA = [0.1, 0.2, 0.3, 0.4]

CASES = [
    # (dds, rdisc, rules, tape, fa, expected)
    (flags(), 0.4, ALL_RULES, True, None, ONES),
    (flags(8), 0.4, [1, 2, 3, 4, 5, -1, 6], True, None, [0.4] * 9),
    (flags(8), 0.4, [0], True, None, [4e-21] * 9),
    (flags(8), 1e-21, ALL_RULES, False, None, [1e-41] * 9),
    (flags(8), 0.0, ALL_RULES, True, None, [0.0] * 9),
    (flags(8), 1.5, [1, 2, 3, 4, 5, -1, 6], False, None, ONES),
    (flags(8), 1.5, [0], False, None, [T] * 9),
    (flags(8), 2.0, [-1, 6], True, None, ONES),
    (flags(3), 1.0, [0], True, None, [T] * 9),
    (flags(1), 1.0, [1], True, None, [0.3] + ONES[1:]),
    (flags(1), 1.0, [1], True, [0.5] * 4, [0.5] + ONES[1:]),
    (flags(2), 1.0, [1], False, FA, [1, 1, 0.1, 1, 1, 1, 1, 1, 1]),
    (flags(4), 1.0, [2], True, FA, ONES),
    (flags(4, 6), 1.0, [2], True, FA, [1, .3, .3, .3, .4, .4, 1, .3, 1]),
    (flags(4, 6), 1.0, [2], False, FA, [1, .3, 1, .3, .4, .4, .3, .3, 1]),
    (flags(1, 7), 1.0, [1, 2], True, FA, [T] * 9),
    (flags(1), 1.0, [3], True, None, ONES),
    (flags(7), 1.0, [3], True, None, [T] * 8 + [0.015]),
    (flags(7), 1.0, [4], True, None, ONES),
    (flags(1), 1.0, [4], True, None, [0.5, .1, .1, .1, 1, 1, 1, 1, 1]),
    (flags(2), 1.0, [4], False, None, [1, .1, .5, .1, 1, 1, 1, 1, 1]),
    (flags(1, 2), 1.0, [4], False, None, [.5, .1, .5, .1, 1, 1, 1, 1, 1]),
    (flags(1), 1.0, [5], True, None, [0.5, 0.5, 1, T, 1, T, 0.5, 1, 1]),
    (flags(1, 2), 1.0, [5], True, None, [0.5, 0.5, 1, T, 1, T, 0.5, 1, 1]),
    (flags(1, 4), 1.0, [5], False, None, [0.5, T, 1, T, T, T, T, T, 1]),
    (flags(2), 1.0, [5], False, None, [1, .5, .5, T, T, 1, 1, .5, 1]),
    (flags(5), 1.0, [5], True, None, [1, 1, 1, 1, T, T, 1, 1, 1]),
    (flags(4, 8), 0.5, [5], True, None, [0.5, 5e-21, 5e-21, 5e-21, 5e-21, 0.5, 0.5, 5e-21, 0.5]),
    # flags other than exactly 1 count as unset but prevent the early return
    (flags(3, value=0.5), 0.4, ALL_RULES, True, None, ONES),
    (flags(1) + flags(2, value=0.5), 1.0, [5], True, None, [0.5, 0.5, 1, T, 1, T, 0.5, 1, 1]),
    # the table rule
    (flags(1), 1.0, [-1, 6], True, None, [0.5] + [T] * 8),
    (flags(1), 1.0, [-1, 6], False, None, [0.5, T, 1] + [T] * 6),
    (flags(1), 2.0, [-1, 6], False, None, [T, T, 1] + [T] * 6),
    (flags(1, 8), 2.0, [-1, 6], True, None, [T] * 9),
    (flags(2), 1.0, [-1, 6], False, None, [1, 1, 0.5, 1, 1, 1, 1, 1, 1]),
    (flags(2), 2.0, [-1, 6], False, None, [1, 1, T, 1, 1, 1, 1, 1, 1]),
    (flags(2), 1.0, [-1, 6], True, None, ONES),
    (flags(6), 1.0, [-1, 6], True, None, ONES),
    (flags(4), 1.0, [-1, 6], True, None, ONES),
    (flags(7), 1.0, [-1, 6], True, None, [T] * 8 + [0.015]),
    (flags(9), 1.0, [-1, 6], False, None, [T, T, 1] + [T] * 6),
    (flags(9), 1.0, [-1, 6], True, None, [T] * 9),
    (flags(10), 1.0, [-1, 6], False, None, [1] + [T] * 8),
]


@pytest.mark.parametrize("dds, rdisc, rules, tape, fa, expected", CASES)
def test_falcom_rules(zk, dds, rdisc, rules, tape, fa, expected):
    for rule in rules:
        args = (dds, rdisc, rule, tape) + (() if fa is None else (fa,))
        np.testing.assert_allclose(zk.degradation.falcomdegradation(*args), expected, rtol=1e-12, atol=0,
                                   err_msg="rule %d" % rule)


def test_falcom_default_fa_and_truth_value(zk):
    f = zk.degradation.falcomdegradation
    np.testing.assert_array_equal(f(flags(1), 1.0, 1, 1), f(flags(1), 1.0, 1, True, [0.3, 0.3, 0.5, 0.5]))
    np.testing.assert_array_equal(f(flags(2), 1.0, 5, "tape"), f(flags(2), 1.0, 5, 1))
    np.testing.assert_array_equal(f(flags(2), 1.0, 5, []), f(flags(2), 1.0, 5, 0))


# ---------------------------------------------------------------- Matzenmiller and mode coupling

PROP = dict(e1=140000.0, e2=9000.0, e3=8500.0, g23=3100.0, g13=4500.0, g12=4700.0, nu23=0.45, nu13=0.28,
            nu12=0.3)


def propvec(p=PROP):
    return np.array([p[k] for k in "e1 e2 e3 g23 g13 g12 nu23 nu13 nu12".split()])


def orthotropic_voigt(p=PROP):
    s = np.zeros((6, 6))
    s[0, 0], s[1, 1], s[2, 2] = 1 / p["e1"], 1 / p["e2"], 1 / p["e3"]
    s[0, 1] = s[1, 0] = -p["nu12"] / p["e1"]
    s[0, 2] = s[2, 0] = -p["nu13"] / p["e1"]
    s[1, 2] = s[2, 1] = -p["nu23"] / p["e2"]
    s[3, 3], s[4, 4], s[5, 5] = 1 / p["g23"], 1 / p["g13"], 1 / p["g12"]
    c = np.linalg.inv(s)
    c[3:, 3:] *= 2.0
    return c


def test_matzenmiller_intact_and_damaged(zk):
    c = zk.degradation.matzenmillerdegradation(propvec(), [0, 0, 0], 0.0, 0.0, 0.0)
    np.testing.assert_allclose(c, orthotropic_voigt(), rtol=1e-12, atol=1e-9)
    c = zk.degradation.matzenmillerdegradation(propvec(), [1, 0, 0], 0.0, 0.0, 1.0)
    assert not c[0, :].any() and not c[:, 0].any() and c[5, 5] == 0
    sub = np.linalg.inv([[1 / PROP["e2"], -PROP["nu23"] / PROP["e2"]], [-PROP["nu23"] / PROP["e2"], 1 / PROP["e3"]]])
    np.testing.assert_allclose(c[1:3, 1:3], sub, rtol=1e-12)
    np.testing.assert_allclose([c[3, 3], c[4, 4]], [2 * PROP["g23"], 2 * PROP["g13"]])


@pytest.mark.parametrize("accumulation", [True, False])
def test_modes_single_mode(zk, accumulation):
    w, _ = zk.degradation.degradationfrommodes(accumulation, np.eye(9)[3])
    np.testing.assert_allclose(w, [0, 0, 1, 1 / 3, 0, 1 / 3, 1 / 2, 1, 1 / 2], rtol=1e-15)


@pytest.mark.parametrize("accumulation, w1, w7", [(1, 0.2, 0.3), (0, 0.1, 0.2)])
def test_modes_sum_or_largest(zk, accumulation, w1, w7):
    w, _ = zk.degradation.degradationfrommodes(accumulation, [0.1, 0.2] + [0] * 7)
    assert w[0] == pytest.approx(w1) and w[6] == pytest.approx(w7)


def test_modes_largest_skips_nan(zk):
    w, _ = zk.degradation.degradationfrommodes(0, [np.nan, 0.2] + [0] * 7)
    assert w[0] == pytest.approx(0.1) and w[2] == 0.0


def test_modes_default_stiffness(zk):
    w, c = zk.degradation.degradationfrommodes(True)
    assert not w.any()
    unit = dict(e1=1.0, e2=1.0, e3=1.0, g23=1.0, g13=1.0, g12=1.0, nu23=0.3, nu13=0.3, nu12=0.3)
    np.testing.assert_allclose(c, orthotropic_voigt(unit), rtol=1e-12, atol=1e-14)


def test_modes_select_tension_or_compression(zk):
    moduli = np.array([140e3, 120e3, 9e3, 11e3, 8.5e3, 10e3, 3100, 4500, 4700])
    d_modes = np.array([0.1, 0.05, 0.2, 0.3, 0.15, 0.0, 0.1, 0.2, 0.05])
    effort = [1.0, -1.0, 0.0]
    w, c = zk.degradation.degradationfrommodes(True, d_modes, moduli, [0.45, 0.28, 0.3], effort)
    p = [moduli[0], moduli[3], moduli[5], 3100, 4500, 4700, 0.45, 0.28, 0.3]
    expected = zk.degradation.matzenmillerdegradation(p, [w[0], w[3], w[5]], w[7], w[8], w[6])
    np.testing.assert_array_equal(c, expected)


# ---------------------------------------------------------------- tensor degradation

@pytest.fixture
def csix():
    rng = np.random.default_rng(7)
    a = rng.normal(size=(6, 6))
    return a @ a.T + 6 * np.eye(6)


@pytest.mark.parametrize("nn", [-1, 0, 2])
def test_tensor_degradation_pattern(zk, csix, nn):
    cdeg = zk.degradation.tensordegradation(csix, 0.0, 0.3, 1, nn)
    factor = np.ones((6, 6))
    touched = [0, 4, 5]  # Voigt slots 11, 13, 12
    factor[touched, :] = 0.7
    factor[:, touched] = 0.7
    if nn == -1:
        factor[0, :3] = factor[:3, 0] = 1.0
    np.testing.assert_allclose(cdeg, csix * factor, rtol=1e-12)


def test_tensor_degradation_invariants(zk, csix):
    f = zk.degradation.tensordegradation
    for angle in (0.0, 0.4, 2.1):
        np.testing.assert_allclose(f(csix, angle, 0.0, 2, 0), csix, rtol=1e-12, atol=1e-12)
        np.testing.assert_allclose(f(csix, angle, 0.5, 4, 0), csix, rtol=1e-12, atol=1e-12)
    # a rotation about the fibre axis keeps the count of index 1 of each component
    np.testing.assert_allclose(f(csix, 0.7, 0.3, 1, 0), f(csix, 0.0, 0.3, 1, 0), rtol=1e-12, atol=1e-12)


def test_tensor_degradation_in_fracture_plane(zk, csix):
    # baseid 2 at angle pi/2 acts on the original index 3
    f = zk.degradation.tensordegradation
    np.testing.assert_allclose(f(csix, math.pi / 2, 0.3, 2, 0), f(csix, 0.0, 0.3, 3, 0), rtol=1e-10, atol=1e-10)


# ---------------------------------------------------------------- Bogenfeld

SV = np.array([10.0, 30.0, 5.0, 4.0, 2.0, 8.0])  # Voigt
EV = np.array([0.001, 0.003, 0.0005, 0.0004, 0.0002, 0.0008])
GC = [0.2, 0.9, 0.5, 0.6]


def onset_expected(lm):
    t = np.array([SV[1], SV[5], SV[3]])  # face 2 at phi = 0: s22, s12, s23
    e = np.array([EV[1], EV[5], EV[3]])
    eps = np.linalg.norm([max(e[0], 0), e[1], e[2]])
    tn = np.linalg.norm(t)
    g = (t[0] ** 2 * GC[0] + t[1] ** 2 * GC[2] + t[2] ** 2 * GC[3]) / tn ** 2
    eps_f = max(2 * g / (lm * tn), 1.2 * eps) if lm >= 0.001 else 0.0
    return np.array([eps, tn, g, eps_f])


def test_bogenfeld_onset_and_later(zk, record):
    props = np.array([0.0] + GC)
    sdv0 = -np.ones(4)
    d, sdv = zk.degradation.bogenfelddegradation(sdv0, SV, EV, [2.0, 1.0, 1.0], props, 3)
    assert d == pytest.approx(0.0, abs=1e-15)
    np.testing.assert_allclose(sdv, onset_expected(1.0), rtol=1e-12)
    np.testing.assert_array_equal(sdv0, -1.0)
    d2, sdv2 = zk.degradation.bogenfelddegradation(sdv, SV, 3 * EV, [2.0, 1.0, 1.0], props, 3)
    eps0, eps_f = sdv[0], sdv[3]
    assert d2 == pytest.approx((1 - 1 / 3) * eps_f / (eps_f - eps0))
    np.testing.assert_array_equal(sdv2, sdv)
    assert record()[0] == 0


def test_bogenfeld_small_element_and_unset_failure_strain(zk):
    props = np.array([0.0] + GC)
    d, sdv = zk.degradation.bogenfelddegradation(-np.ones(4), SV, EV, [1e-4, 1e-4, 1e-4], props, 3)
    assert sdv[3] == 0.0 and d == 0.0
    d, _ = zk.degradation.bogenfelddegradation(sdv, SV, 5 * EV, [1.0] * 3, props, 3)
    assert d == 0.0
    d, sdv = zk.degradation.bogenfelddegradation(np.array([0.001, 30.0, 0.4, -1.0]), SV, EV, [1.0] * 3, props, 3)
    assert d == 0.0 and sdv[3] == 0.0


def test_bogenfeld_modes(zk, record):
    props = np.array([0.3] + GC)
    sdv = np.array([1e-3, 2.0, 0.5, 0.02])
    d, out = zk.degradation.bogenfelddegradation(sdv, SV, EV, [1.0] * 3, props, 0)
    assert d == 0.0 and record()[0] == 0
    np.testing.assert_array_equal(out, sdv)
    d, out = zk.degradation.bogenfelddegradation(sdv, SV, EV, [1.0] * 3, props, 5, overwrite_sdv=1)
    assert d == 0.0
    np.testing.assert_array_equal(out, [1e-3, 2.0, 0.5, 0.02])
    assert record() == (-2, "Unknown mode in BogenfeldDegradation")


def test_bogenfeld_overwrite_and_checks(zk, zerror):
    f = zk.degradation.bogenfelddegradation
    props = np.array([0.0] + GC)
    sdv = -np.ones(4)
    _, out = f(sdv, SV, EV, [1.0] * 3, props, 3, overwrite_sdv=1)
    assert out is sdv and sdv[0] != -1.0
    with pytest.raises(zerror, match=r"shape\(sdv, 0\) == nsdv"):
        f(-np.ones(4), SV, EV, [1.0] * 3, props, 3, nsdv=5)
    with pytest.raises(zerror, match="nsdv >= 4"):
        f(-np.ones(3), SV, EV, [1.0] * 3, props, 3)
    with pytest.raises(zerror, match="nprops >= 5"):
        f(-np.ones(4), SV, EV, [1.0] * 3, props[:4], 3)
    d, _ = f(-np.ones(2), SV, EV, [1.0] * 3, props[:2], 0)
    assert d == 0.0


# ---------------------------------------------------------------- Falzon

def test_falzon_onset_and_damage(zk):
    f = zk.degradation.falzondegradationparameters
    s = np.array([10.0, 30.0, 5.0, 8.0, 2.0, 4.0])  # Nye
    e = np.array([0.001, 0.003, 0.0005, 0.0008, 0.0002, 0.0004])
    dsix = np.full(6, 7.0)
    st = {k: np.array(0.0) for k in ("epsi", "epsu", "sigi", "gmix", "w")}
    args = lambda s, e: (s, e, 0.0, dsix, st["epsi"], st["epsu"], st["sigi"], st["gmix"], st["w"], GC,
                         [1.0, 0.5, 0.5])
    assert f(*args(s, e)) is None
    eps = math.hypot(math.hypot(0.003, 0.0008), 0.0004)
    t = np.array([30.0, 8.0, 4.0])
    g = (t[0] ** 2 * GC[0] + t[1] ** 2 * GC[2] + t[2] ** 2 * GC[3]) / (t @ t)
    assert st["epsi"][()] == pytest.approx(eps)
    assert st["sigi"][()] == pytest.approx(np.linalg.norm(t))
    assert st["gmix"][()] == pytest.approx(g)
    assert st["epsu"][()] == pytest.approx(max(2 * g / (np.linalg.norm(t) * 0.5), 1.1 * eps))
    assert st["w"][()] == 0.0
    np.testing.assert_allclose(dsix, [7.0, 1, 1, 1, 1, 1], rtol=1e-12)

    # onset is taken again on every call while the damage is 0; a caller starts
    # the evolution by handing over a damage above 0
    f(*args(2 * s, 2 * e))
    assert st["w"][()] == 0.0 and st["epsi"][()] == pytest.approx(2 * eps)
    f(*args(s, e))
    st["w"][()] = 1e-12
    f(*args(2 * s, 2 * e))
    epsu, epsi = st["epsu"][()], st["epsi"][()]
    w = min(1.0, epsu / (epsu - epsi) * (1 - 1 / 2))
    assert st["w"][()] == pytest.approx(w)
    np.testing.assert_allclose(dsix, [7.0, 1 - w, 1, 1 - w, 1, 1], rtol=1e-10)
    f(*args(s, e))  # unloading keeps the damage
    assert st["w"][()] == pytest.approx(w)


def test_falzon_plain_numbers_and_list(zk):
    f = zk.degradation.falzondegradationparameters
    s = np.array([10.0, 30.0, 5.0, 8.0, 2.0, 4.0])
    assert f(s, s / 1e4, 0.2, np.ones(6), 0.0, 0.0, 0.0, 0.0, 0.0, GC, [1.0] * 3) is None
    with pytest.raises(Exception):
        f(s, s / 1e4, 0.2, [1.0] * 6, 0.0, 0.0, 0.0, 0.0, 0.0, GC, [1.0] * 3)
