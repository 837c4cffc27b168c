"""Damage-evolution laws (evocollection) and fracture helpers (fracture)."""
import math

import numpy as np
import pytest


def test_module_tables(zk):
    assert [n for n in dir(zk.evocollection) if not n.startswith("_")] == sorted(
        "dgstrainrhead bilinearevolution equivalentquadstressstrain timeregularization".split())
    assert zk.evocollection.dgstrainrhead.__doc__.startswith("dgstrainrhead = dgstrainrhead(eps_c,gic,a11,[r_stiff])")
    assert zk.fracture.getcrackstatus.__doc__.startswith("crckstatus = getcrackstatus(svoigt,nrot,phi,baseid)")


@pytest.mark.parametrize("reg, expected", [(3.0, lambda o, n: (3 * o + n) / 4), (0.0, lambda o, n: n)])
def test_time_regularization(zk, reg, expected):
    d_old = np.array([0.1, 0.5, 0.9])
    d_new = np.array([0.3, 0.6, 1.0])
    keep = d_old.copy(), d_new.copy()
    d_reg = zk.evocollection.timeregularization(d_old, d_new, 0.01, reg)
    np.testing.assert_allclose(d_reg, expected(d_old, d_new), rtol=1e-14)
    np.testing.assert_array_equal(d_old, keep[0])
    np.testing.assert_array_equal(d_new, keep[1])


def test_time_regularization_extents(zk, zerror):
    with pytest.raises(zerror, match=r"shape\(d_old, 0\) == num"):
        zk.evocollection.timeregularization(np.zeros(3), np.zeros(2), 0.1, 1.0, num=2)
    with pytest.raises(ValueError):
        zk.evocollection.timeregularization(np.zeros(3), np.zeros(2), 0.1, 1.0)


def test_bilinear_evolution(zk):
    eps1 = np.array(0.0)
    d, e1 = zk.evocollection.bilinearevolution(0.02, 0.01, 50.0, 0.3, 1.0, eps1)
    assert e1 == pytest.approx(0.012) and d == pytest.approx(3.0)
    assert eps1[()] == 0.0  # input and returned: the object passed is not changed
    d, e1 = zk.evocollection.bilinearevolution(0.02, 0.01, 50.0, 0.3, 0.0, 0.05)
    assert e1 == 0.05 and d == pytest.approx(5 / 8)


@pytest.mark.parametrize("nn, expected", [(1, math.sqrt(62)), (2, math.sqrt(56)), (3, math.sqrt(50))])
def test_equivalent_quad_stress_strain(zk, nn, expected):
    assert zk.evocollection.equivalentquadstressstrain([1, 2, 3, 4, 5, 6], nn) == pytest.approx(expected)


def test_equivalent_quad_refuses_plane(zk, zerror):
    for nn in (0, 4):
        with pytest.raises(zerror, match="nn >= 1"):
            zk.evocollection.equivalentquadstressstrain(np.ones(6), nn)
    with pytest.raises(ValueError):
        zk.evocollection.equivalentquadstressstrain(np.ones(5), 1)


def test_dg_strain_rhead(zk):
    eps_c, gic, a11, r = 0.004, 0.3, 5.0e4, 0.2
    closed = eps_c / (1 - r) * (math.sqrt((1 - r) * (2 * gic / (eps_c ** 2 * a11) + 3 + r) + (1 + r) ** 2) - (1 + r))
    f = zk.evocollection.dgstrainrhead
    assert f(eps_c, gic, a11, r) == pytest.approx(closed)
    assert f(eps_c, gic, a11) == f(eps_c, gic, a11, 0.0)
    assert f(0.0, gic, a11, r) == 0.0


@pytest.mark.parametrize("traction, gc, expected", [
    ([-2, 1, 3], [0.2, 0.5, 0.8, 1.0], (4 * 0.5 + 0.8 + 9 * 1.0) / 14),
    ([2, 1, 3], [0.2, 0.5, 0.8, 1.0], (4 * 0.2 + 0.8 + 9 * 1.0) / 14),
    ([2, 1, 3], [0.2, 0.5, 0.8], (4 * 0.2 + 0.5 + 9 * 0.8) / 14),
])
def test_mixed_mode_err(zk, traction, gc, expected):
    assert zk.fracture.getequivalentmixedmodeerr(traction, gc) == pytest.approx(expected)


def test_mixed_mode_err_checks(zk, zerror):
    f = zk.fracture.getequivalentmixedmodeerr
    with pytest.raises(zerror, match=r"shape\(gc, 0\) == n"):
        f([1, 2, 3], [0.2, 0.5, 0.8, 1.0], n=3)
    with pytest.raises(zerror, match="n >= 3"):
        f([1, 2, 3], [0.2, 0.5])
    assert math.isnan(f([0, 0, 0], [1, 1, 1]))


@pytest.mark.parametrize("svoigt, phi, baseid, expected", [
    ([1, -2, 3, 0, 0, 0], 0.0, 2, -1),
    ([1, -2, 3, 0, 0, 0], 0.0, 1, 1),
    ([1, -2, 3, 0, 0, 0], math.pi / 2, 2, 1),
    ([1, -2, 3, 0, 0, 0], math.pi / 2, 3, -1),
    ([0, 0, 0, 0, 0, 0], 0.0, 2, 1),
])
def test_crack_status(zk, record, svoigt, phi, baseid, expected):
    assert zk.fracture.getcrackstatus(svoigt, [1, 0, 0], phi, baseid) == expected
    assert record()[0] == 0


@pytest.mark.parametrize("baseid", [0, 4])
def test_crack_status_unknown_face(zk, record, baseid):
    assert zk.fracture.getcrackstatus([1, -2, 3, 0, 0, 0], [1, 0, 0], 0.0, baseid) == 1
    assert record() == (-2, "Unknown PFlag in GetTVectorFromArbitraryRotation")
