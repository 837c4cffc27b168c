"""Property degradation of module degradation: sudden ply discount, isotropic
degradation, viscous regularisation and accumulated damage."""
import numpy as np
import pytest

from conftest import trace_items

PE = np.array([140e3, 9e3, 9.5e3, 4.6e3, 4.7e3, 3.1e3, 0.3, 0.31, 0.45])
PS = np.array([2000.0, -1200.0, 50.0, -200.0, 55.0, -210.0, 80.0, 81.0, 60.0])
TTOL = np.array([1.0, 1.0])


def fresh():
    return PE.copy(), PS.copy(), np.ones(6), np.ones(9)


def sudden(zk, g_f=0.0, g_m=0.0, degrfac=0.1, **kw):
    pe, ps, de, df = fresh()
    return zk.degradation.suddendegradation(pe, ps, PE, PS, de, df, g_f, g_m, TTOL, degrfac, **kw)


def discounted(fibre, matrix, f=0.1):
    """The expected properties after a sudden discount by f of the intact set."""
    pe, ps = PE.copy(), PS.copy()
    if fibre:
        pe[:6] *= f
        ps *= f
    if matrix:
        pe[1:6] = PE[1:6] * f
        ps[2:] = PS[2:] * f
    de, df = pe[:6] / PE[:6], ps / PS
    pe[6:8] = np.minimum(de[0] * PE[6:8], pe[6:8])
    pe[8] = min(de[1] * PE[8], pe[8])
    return pe, ps, de, df


# ---------------------------------------------------------------- sudden discount

@pytest.mark.parametrize("g_f, g_m, nm, fibre, matrix", [
    (1.0, 0.0, None, True, False),             # g_f at ttol(1)
    (0.0, 0.0, [1.5, 0, 0, 0, 0, 0], True, False),
    (0.0, 1.0, None, False, True),
    (0.0, 0.0, [0, 0, 0, 1.5, 0, 0], False, True),   # nm(4) alone
    (0.9, 0.9, [1.0] * 6, False, False),         # levels not reached
    (1.0, 1.0, None, True, True),
])
def test_sudden_discount(zk, g_f, g_m, nm, fibre, matrix):
    kw = {} if nm is None else {"nm": np.array(nm, float)}
    pe, ps, de, df, gf, gm = sudden(zk, g_f, g_m, **kw)
    epe, eps, ede, edf = discounted(fibre, matrix)
    np.testing.assert_allclose(pe, epe, rtol=1e-15)
    np.testing.assert_allclose(ps, eps, rtol=1e-15)
    assert np.all(np.sign(ps) == np.sign(PS))
    np.testing.assert_allclose(de, ede, rtol=1e-15)
    np.testing.assert_allclose(df, edf, rtol=1e-15)
    assert gf == (1.0 if fibre else g_f) and gm == (1.0 if matrix else g_m)


def test_sudden_matrix_failure_limits_nu23_only(zk):
    pe, *_ = sudden(zk, 0.0, 0.0, nm=np.array([0, 0, 0, 2.0, 0, 0]))
    assert pe[6] == PE[6] and pe[7] == PE[7] and pe[8] == pytest.approx(0.1 * PE[8], rel=1e-15)


def test_sudden_properties_never_rise(zk):
    f = zk.degradation.suddendegradation
    out = f(PE.copy(), PS.copy(), PE, PS, np.ones(6), np.ones(9), 1.0, 1.0, TTOL, 0.1)
    again = f(out[0], out[1], PE, PS, out[2], out[3], 1.0, 1.0, TTOL, 0.5)  # a milder factor later keeps the lower values
    for a, b in zip(out[:4], again[:4]):
        np.testing.assert_array_equal(a, b)


def test_sudden_absent_modes_equal_zeros_and_minus_ones(zk):
    f = zk.degradation.suddendegradation
    args = lambda: (PE * 0.5, PS * 0.5, PE, PS, np.full(6, 0.5), np.full(9, 0.5), 0.0, 0.0, TTOL, 0.1)
    base = f(*args())
    for nm in (np.zeros(6), np.full(6, -1.0)):
        for a, b in zip(base, f(*args(), nm=nm)):
            np.testing.assert_array_equal(a, b)
    # ttol(2) = -2: the zeros exceed it, so both failures are detected
    pe, ps, de, df, gf, gm = f(PE.copy(), PS.copy(), PE, PS, np.ones(6), np.ones(9), 0.0, 0.0, [1.0, -2.0], 0.1)
    assert (gf, gm) == (1.0, 1.0)
    np.testing.assert_allclose(pe, discounted(True, True)[0], rtol=1e-15)


def test_sudden_overwrite_flags(zk):
    pe, ps, de, df = fresh()
    r = zk.degradation.suddendegradation(pe, ps, PE, PS, de, df, 1.0, 0.0, TTOL, 0.1)
    assert all(x is not y for x, y in zip(r[:4], (pe, ps, de, df)))
    np.testing.assert_array_equal(pe, PE)
    r = zk.degradation.suddendegradation(pe, ps, PE, PS, de, df, 1.0, 0.0, TTOL, 0.1, overwrite_degpeprops=1,
                                         overwrite_degpsprops=1, overwrite_de=1, overwrite_df=1)
    assert all(x is y for x, y in zip(r[:4], (pe, ps, de, df)))
    np.testing.assert_allclose(pe, discounted(True, False)[0], rtol=1e-15)


def test_sudden_extents_checked(zk):
    with pytest.raises(ValueError, match="must be fixed to 9"):
        zk.degradation.suddendegradation(PE[:8].copy(), PS.copy(), PE, PS, np.ones(6), np.ones(9), 0, 0, TTOL, 0.1)


# ---------------------------------------------------------------- viscous forms

def test_viscous_sudden_regularises_every_call(zk, capfd):
    degr_old = np.array(1.0)
    pe, ps, de, df, gf, gm = zk.degradation.suddendegradation_viscouse(
        PE.copy(), PS.copy(), PE, PS, np.ones(6), np.ones(9), 0.0, 0.0, TTOL, 0.1, degr_old, 0.2, 0.1)
    assert float(degr_old) == pytest.approx(0.7, rel=1e-15)
    np.testing.assert_allclose(de, [1.0] + [0.7] * 5, rtol=1e-15)
    expected = PE.copy()
    expected[8] *= 0.7
    np.testing.assert_allclose(pe, expected, rtol=1e-15)
    np.testing.assert_array_equal(ps, PS)
    np.testing.assert_array_equal(df, np.ones(9))
    assert (gf, gm) == (0.0, 0.0)
    items = trace_items(capfd.readouterr().out)
    assert [t for t, _ in items] == ["Get regularised degradation factor", "Viskose degradation for FF",
                                     "Viskose degradation for IFF"]
    assert items[1][1] == pytest.approx(0.7, rel=1e-15) and items[2][1] == pytest.approx(0.7, rel=1e-15)


def test_viscous_sudden_failure_uses_regularised_factors(zk, capfd):
    degr_old = np.array(1.0)
    de = np.ones(6)
    de[3] = 0.5  # the inter-fibre factor starts from the smallest of de(2..6)
    pe, ps, de, df, gf, gm = zk.degradation.suddendegradation_viscouse(
        PE.copy(), PS.copy(), PE, PS, de, np.ones(9), 1.0, 1.0, TTOL, 0.1, degr_old, 0.2, 0.1)
    f_ff = 1 - (0.2 / 0.3 * 0.0 + 0.1 / 0.3 * 0.9)
    f_iff = 1 - (0.2 / 0.3 * 0.5 + 0.1 / 0.3 * 0.9)
    assert pe[0] == pytest.approx(f_ff * PE[0], rel=1e-14)
    np.testing.assert_allclose(pe[1:6], f_iff * PE[1:6], rtol=1e-14)
    np.testing.assert_allclose(ps[:2], f_ff * PS[:2], rtol=1e-14)
    np.testing.assert_allclose(ps[2:], f_iff * PS[2:], rtol=1e-14)
    capfd.readouterr()


def test_viscous_sudden_plain_float_loses_factor(zk, capfd):
    r = zk.degradation.suddendegradation_viscouse(PE.copy(), PS.copy(), PE, PS, np.ones(6), np.ones(9), 0.0, 0.0,
                                                  TTOL, 0.1, 1.0, 0.2, 0.1)
    np.testing.assert_allclose(r[2], [1.0] + [0.7] * 5, rtol=1e-15)
    capfd.readouterr()


@pytest.mark.parametrize("dold, dnew, eta, dt, expected", [
    (0.2, 0.8, 0.0, 0.1, 0.8),   # no viscosity: the new value
    (0.2, 0.8, 0.3, 0.0, 0.2),   # no time: the old value
    (0.0, 0.9, 0.2, 0.1, 0.3),
])
def test_viscous_regularisation(zk, dold, dnew, eta, dt, expected):
    assert zk.degradation.viscouseregularisation(dold, dnew, eta, dt) == pytest.approx(expected, rel=1e-15)


# ---------------------------------------------------------------- isotropic

E, NU, THIRD = 3500.0, 0.35, 77.0


@pytest.mark.parametrize("d, life, degr, expected", [
    (0.5, 0.2, 0.1, (E, NU)),
    (1.0, 0.0, 0.1, (0.1 * E, 0.0)),
    (0.0, 1.0, 0.1, (0.1 * E, 0.0)),
    (1.0, 0.0, 1.0, (E, NU)),
    (0.0, 2.5, 0.1, (-0.8 * E, -NU)),   # k = 2: the law as it stands
])
def test_isotropic_degradation(zk, d, life, degr, expected):
    out = zk.degradation.isotropicdegradation([E, NU, THIRD], d, life, degr)
    np.testing.assert_allclose(out, [*expected, THIRD], rtol=1e-15)


def test_isotropic_viscous_starts_from_zero_factor(zk):
    # the hidden previous factor starts at 0: degr_v = 1 - (dt (1 - degr) + eta) / (dt + eta)
    for _ in range(2):
        out, degr_old = zk.degradation.isotropicdegradation_viscouse([E, NU, THIRD], 1.0, 0.0, 0.1, 0.2, 0.1)
        expected = 1 - (0.1 * 0.9 + 0.2 * 1.0) / 0.3
        assert degr_old == pytest.approx(expected, rel=1e-14)
        np.testing.assert_allclose(out, [expected * E, 0.0, THIRD], rtol=1e-14)


# ---------------------------------------------------------------- accumulated damage

@pytest.mark.parametrize("value, nodmg, expected", [
    (1.0, 1.0, 0.0), (1e-20, 1.0, 1.0), (1e-10, 1.0, 0.5), (1e-30, 1.0, 1.0),
    (0.5, 2.0, np.log10(0.25) / -20), (1.0, 0.0, 1.0), (0.25, 1e-20, np.log10(0.75) / -20),
])
def test_accumulated_damage(zk, value, nodmg, expected):
    assert zk.degradation.getaccumulateddamage(np.full((4, 3), value, order="F"), nodmg) == \
        pytest.approx(expected, rel=1e-14, abs=1e-300)


def test_accumulated_damage_means_over_plies(zk):
    degr = np.array([[1.0, 1e-20], [1e-10, 1.0]], order="F")
    expected = np.mean(np.sum(np.log10(np.maximum(degr, 1e-20)), axis=0) / (-20 * 2))
    assert zk.degradation.getaccumulateddamage(degr, 1.0) == pytest.approx(expected, rel=1e-15)


def test_accumulated_damage_extents(zk, zerror):
    degr = np.ones((4, 3), order="F")
    with pytest.raises(zerror, match=r"shape\(degr, 1\) == nply"):
        zk.degradation.getaccumulateddamage(degr, 1.0, 4, 2)
    assert np.isnan(zk.degradation.getaccumulateddamage(np.ones((4, 0), order="F"), 1.0))
