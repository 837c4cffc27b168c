"""Eshelby tensors against their closed forms and limits, strain
concentration tensors against NumPy and the Hashin-Shtrikman bounds, the
dual-equation average and the compliance / engineering-constant round trip."""
import numpy as np
import pytest

from fixtures.micromechanics import CARBON_FIBRE, CARBON_MATRIX, GLASS_FIBRE
from oracles.clt import iso_stiffness
from oracles.micromechanics import I6, dilute, mori_tanaka
NUS = [0.0, 0.2, 0.3, 0.35, 0.45]


def bulk(e, nu):
    return e / (3 * (1 - 2 * nu))


def shear(e, nu):
    return e / (2 * (1 + nu))


def tr_iso_stiffness(e1, e2, g12, g23, nu12):
    nu23 = e2 / (2 * g23) - 1
    s = np.zeros((6, 6))
    s[0, 0], s[1, 1], s[2, 2] = 1 / e1, 1 / e2, 1 / e2
    s[0, 1] = s[1, 0] = s[0, 2] = s[2, 0] = -nu12 / e1
    s[1, 2] = s[2, 1] = -nu23 / e2
    s[3, 3], s[4, 4], s[5, 5] = 1 / g23, 1 / g12, 1 / g12
    return np.linalg.inv(s)


# ---- Eshelby tensor ------------------------------------------------------------------

@pytest.mark.parametrize("nu", NUS)
def test_sphere(zk, nu):
    s = zk.micromechanic.geteshelbytensor(0, 1.0, nu)
    want = np.zeros((6, 6))
    want[:3, :3] = (5 * nu - 1) / (15 * (1 - nu))
    want[np.arange(3), np.arange(3)] = (7 - 5 * nu) / (15 * (1 - nu))
    want[np.arange(3, 6), np.arange(3, 6)] = 2 * (4 - 5 * nu) / (15 * (1 - nu))
    np.testing.assert_allclose(s, want, rtol=1e-14, atol=1e-16)


def test_sphere_and_circular_cylinder_at_nu_0_3(zk):
    sphere = zk.micromechanic.geteshelbytensor(0, 1.0, 0.3)
    assert np.diag(sphere).tolist() == pytest.approx([11 / 21] * 3 + [10 / 21] * 3, rel=1e-14)
    assert sphere[0, 1] == pytest.approx(1 / 21, rel=1e-14)
    cyl = zk.micromechanic.geteshelbytensor(1, 1.0, 0.3)
    want = np.zeros((6, 6))
    want[1, 1] = want[2, 2] = 19 / 28
    want[1, 2] = want[2, 1] = 1 / 28
    want[1, 0] = want[2, 0] = 3 / 14
    want[3, 3] = 9 / 14
    want[4, 4] = want[5, 5] = 0.5
    np.testing.assert_allclose(cyl, want, rtol=1e-14, atol=1e-16)


@pytest.mark.parametrize("nu", NUS)
def test_prolate_spheroid_between_sphere_and_cylinder(zk, nu):
    es = zk.micromechanic.geteshelbytensor
    sphere, cylinder = es(0, 1.0, nu), es(1, 1.0, nu)
    for a, tol in ((1.0 + 1e-2, 1e-2), (1.0 + 1e-4, 1e-4)):  # O(a - 1)
        assert np.abs(es(2, a, nu) - sphere).max() < tol
    for a, tol in ((1e3, 1e-4), (1e6, 1e-9)):
        assert np.abs(es(2, a, nu) - cylinder).max() < tol


@pytest.mark.parametrize("nu", NUS[1:])
def test_penny_tends_to_the_flat_crack(zk, nu):
    s = zk.micromechanic.geteshelbytensor(3, 1e-9, nu)
    want = np.zeros((6, 6))
    want[2, 0] = want[2, 1] = nu / (1 - nu)
    want[2, 2] = want[3, 3] = want[4, 4] = 1.0
    np.testing.assert_allclose(s, want, atol=1e-8)


@pytest.mark.parametrize("ratio", [1.0, 2.5])
@pytest.mark.parametrize("nu", NUS)
def test_cylinder_in_an_isotropic_host_equals_the_cylinder_kind(zk, nu, ratio):
    es = zk.micromechanic.geteshelbytensor
    host = es(11, ratio, 0.123, iso_stiffness(7.0, nu))  # nu_m is not used
    if ratio == 1.0:
        np.testing.assert_allclose(host, es(1, 1.0, nu), rtol=1e-13, atol=1e-15)
    assert host[4, 4] == pytest.approx(ratio / (1 + ratio), rel=1e-15)
    assert host[5, 5] == pytest.approx(1 / (1 + ratio), rel=1e-15)


@pytest.mark.parametrize("args,text", [
    ((4, 1.0, 0.3), "Unknown kind of Eshelby tensor request."),
    ((-1, 1.0, 0.3), "Unknown kind of Eshelby tensor request."),
    ((11, 1.0, 0.3), "Illegal host stiffness matrix in GetEshelbyTensor."),
    ((11, 1.0, 0.3, np.zeros((6, 6))), "Illegal host stiffness matrix in GetEshelbyTensor."),
])
def test_eshelby_failures_record_and_give_zeros(zk, record, args, text):
    assert not zk.micromechanic.geteshelbytensor(*args).any()
    assert record() == (-3, text)


# ---- strain concentration -------------------------------------------------------------

@pytest.fixture(scope="module")
def phases():
    """Eshelby tensor of a circular fibre, a stiff fibre and a soft matrix."""
    cf = tr_iso_stiffness(*CARBON_FIBRE)
    cm = iso_stiffness(*CARBON_MATRIX)
    import _zelkor
    return _zelkor.micromechanic.geteshelbytensor(1, 1.0, 0.35), cf, cm


def numpy_tensors(s, ci, cm, c):
    t = dilute(s, ci, cm)
    u = I6 + s @ np.linalg.inv(ci) @ (cm - ci)
    tt = (c + c * c) / 2
    mt, mu = mori_tanaka(t, c), mori_tanaka(u, c)
    lielens = np.linalg.inv((1 - tt) * np.linalg.inv(mt) + tt * np.linalg.inv(mu))
    return {0: t, 1: mt, 2: mu, 3: mt, 4: mt, 5: lielens}


@pytest.mark.parametrize("atype", range(6))
@pytest.mark.parametrize("c", [0.0, 0.25, 0.6, 1.0])
def test_concentration_tensors_against_numpy(zk, phases, atype, c):
    s, cf, cm = phases
    a = zk.micromechanic.getstrainconcentrationtensor(s, cf, cm, c, atype)
    np.testing.assert_allclose(a, numpy_tensors(s, cf, cm, c)[atype], rtol=1e-9, atol=1e-12)


def test_chow_equals_mori_tanaka_and_lielens_starts_at_the_dilute_tensor(zk, phases):
    s, cf, cm = phases
    sct = zk.micromechanic.getstrainconcentrationtensor
    np.testing.assert_allclose(sct(s, cf, cm, 0.4, 4), sct(s, cf, cm, 0.4, 3), rtol=1e-12, atol=1e-15)
    np.testing.assert_allclose(sct(s, cf, cm, 0.0, 5), sct(s, cf, cm, 0.0), rtol=1e-12, atol=1e-15)
    assert sct(s, cf, cm, 0.3).tolist() == sct(s, cf, cm, 0.3, atype=0).tolist()


@pytest.mark.parametrize("atype", range(6))
def test_concentration_fraction_is_limited(zk, phases, atype):
    s, cf, cm = phases
    sct = zk.micromechanic.getstrainconcentrationtensor
    assert sct(s, cf, cm, 1.3, atype).tolist() == sct(s, cf, cm, 1.0, atype).tolist()
    assert sct(s, cf, cm, -0.2, atype).tolist() == sct(s, cf, cm, 0.0, atype).tolist()


@pytest.mark.parametrize("atype", [6, -1, 99])
def test_unknown_concentration_kind(zk, phases, record, atype):
    s, cf, cm = phases
    assert not zk.micromechanic.getstrainconcentrationtensor(s, cf, cm, 0.3, atype).any()
    assert record() == (-2, "Unknown AType. Please check your input")


@pytest.mark.parametrize("c", [0.1, 0.4, 0.7])
@pytest.mark.parametrize("ei,nui,em,num", [(70.0, 0.2, 3.0, 0.35), (400.0, 0.25, 1.0, 0.45), (5.0, 0.3, 4.0, 0.1)])
def test_mori_tanaka_sphere_gives_the_hashin_shtrikman_lower_bounds(zk, c, ei, nui, em, num):
    mm = zk.micromechanic
    ci, cm = iso_stiffness(ei, nui), iso_stiffness(em, num)
    a = mm.getstrainconcentrationtensor(mm.geteshelbytensor(0, 1.0, num), ci, cm, c, 3)
    ceff = mm.getaveragescfromdualequation(a, ci, cm, c)
    km, gm, ki, gi = bulk(em, num), shear(em, num), bulk(ei, nui), shear(ei, nui)
    k_hs = km + c / (1 / (ki - km) + 3 * (1 - c) / (3 * km + 4 * gm))
    g_hs = gm + c / (1 / (gi - gm) + 6 * (1 - c) * (km + 2 * gm) / (5 * gm * (3 * km + 4 * gm)))
    assert (ceff[0, 0] + 2 * ceff[0, 1]) / 3 == pytest.approx(k_hs, rel=1e-12)
    for k in (3, 4, 5):
        assert ceff[k, k] == pytest.approx(g_hs, rel=1e-12)
    assert (ceff[0, 0] - ceff[0, 1]) / 2 == pytest.approx(g_hs, rel=1e-12)


@pytest.mark.parametrize("c,used", [(0.3, 0.3), (1.4, 1.0), (-0.5, 0.0)])
def test_dual_equation(zk, phases, c, used):
    s, cf, cm = phases
    mm = zk.micromechanic
    si, sm = np.linalg.inv(cf), np.linalg.inv(cm)
    np.testing.assert_allclose(mm.getaveragescfromdualequation(I6, si, sm, c), used * si + (1 - used) * sm,
                               rtol=1e-14)
    a = mm.getstrainconcentrationtensor(s, cf, cm, c, 3)
    np.testing.assert_allclose(mm.getaveragescfromdualequation(a, cf, cm, c), cm + used * (cf - cm) @ a,
                               rtol=1e-13, atol=1e-12)


# ---- compliances and engineering constants ---------------------------------------------

@pytest.mark.parametrize("props", [CARBON_FIBRE, GLASS_FIBRE, [1.0, 2.0, 3.0, 0.5, -0.4]])
def test_compliance_round_trip(zk, props):
    e1, e2, g12, g23, nu12 = props
    s = zk.micromechanic.getvoigtcompliancematrix(props)
    np.testing.assert_allclose(np.linalg.inv(s), tr_iso_stiffness(*props), rtol=1e-12)
    eng = zk.micromechanic.getengconstsfromcompliancematrix(s)
    np.testing.assert_allclose(eng, [e1, e2, e2, g23, g12, g12, e2 / (2 * g23) - 1, nu12, nu12], rtol=1e-14)


def test_engineering_constants_read_the_upper_triangle(zk):
    s = np.asfortranarray(np.diag([1.0, 2.0, 4.0, 5.0, 8.0, 10.0]))
    s[0, 1], s[0, 2], s[1, 2] = -0.3, -0.2, -0.5
    s[1, 0] = s[2, 0] = s[2, 1] = 99.0
    eng = zk.micromechanic.getengconstsfromcompliancematrix(s)
    assert eng.tolist() == pytest.approx([1.0, 0.5, 0.25, 0.2, 0.125, 0.1, 0.25, 0.2, 0.3], rel=1e-15)
