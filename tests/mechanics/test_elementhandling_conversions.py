"""Conversions between element stress states (plane stress, plane strain,
axisymmetric, solid) and 3-D vectors in Nye order."""
import numpy as np
import pytest

from oracles.clt import iso_stiffness

TR = np.array([0.1, 0.2, 0.3, 4.0, 5.0, 6.0])
PS = [0, 1, 3]        # plane-stress slots (11, 22, 12)
AXI = [0, 2, 1, 4]    # axisymmetric slots (11, 33, 22, 13)


def spd(rng, coupled=True):
    a = rng.standard_normal((6, 6))
    c = a @ a.T + 6 * np.eye(6)
    if not coupled:  # no coupling of (11, 22, 33, 12) to (13, 23)
        c[:4, 4:] = c[4:, :4] = 0.0
    return c


@pytest.mark.parametrize("itns, itshr, stress3d, stran3d", [
    (0, 0, [1, 2, 0, 3, 0, 0], [7, 8, 0, 9, 0, 0]),
    (1, 0, [1, 2, 6, 3, 0, 0], [7, 8, 0.3, 9, 0, 0]),
    (0, 1, [1, 2, 0, 3, 4, 5], [7, 8, 0, 9, 0.1, 0.2]),
    (5, -1, [1, 2, 6, 3, 4, 5], [7, 8, 0.3, 9, 0.1, 0.2]),
])
def test_plane_stress_input(zk, itns, itshr, stress3d, stran3d):
    eh = zk.elementhandling
    s, e, de = [1.0, 2, 3], [7.0, 8, 9], [0.5, 0.25, 0.125]
    direct = eh.get3dstressfromplanestress(s, e, de, TR, itns, itshr)
    chosen = eh.get3dinputfromelem(s, e, de, transverse=TR, itnsflag=itns, itshrflag=itshr)
    for out in (direct, chosen):
        np.testing.assert_array_equal(out[0], stress3d)
        np.testing.assert_array_equal(out[1], stran3d)
        np.testing.assert_array_equal(out[2], [0.5, 0.25, 0, 0.125, 0, 0])  # never transverse values


@pytest.mark.parametrize("isaxial, expected", [(0, [1, 2, 3, 4, 0, 0]), ([], [1, 2, 3, 4, 0, 0]),
                                               (1, [1, 3, 2, 0, 4, 0]), ("yes", [1, 3, 2, 0, 4, 0])])
def test_plane_strain_and_axisymmetric_input(zk, isaxial, expected):
    x = [1.0, 2, 3, 4]
    for out in (zk.elementhandling.get3dstressfromplanestrain(x, x, x, isaxial),
                zk.elementhandling.get3dinputfromelem(x, x, x, isaxial=isaxial)):
        for v in out:
            np.testing.assert_array_equal(v, expected)


def test_axisymmetric_input_is_the_swapped_tensor(zk):
    x1, x2, x3, x4 = 1.5, -2.0, 3.25, 0.75
    t = np.array([[x1, x4, 0], [x4, x2, 0], [0, 0, x3]])
    swap = np.array([[1, 0, 0], [0, 0, 1], [0, 1, 0]])
    ts = swap @ t @ swap.T
    nye = [ts[0, 0], ts[1, 1], ts[2, 2], ts[0, 1], ts[0, 2], ts[1, 2]]
    out = zk.elementhandling.get3dstressfromplanestrain([x1, x2, x3, x4], [0.0] * 4, [0.0] * 4, 1)
    np.testing.assert_array_equal(out[0], nye)


def test_required_isaxial_and_the_ncomp_check(zk, zerror):
    with pytest.raises(TypeError):
        zk.elementhandling.get3dstressfromplanestrain([1.0] * 4, [1.0] * 4, [1.0] * 4)
    with pytest.raises(zerror, match=r"\(shape\(stress_nye, 0\) == ncomp\)"):
        zk.elementhandling.get3dinputfromelem([1.0] * 4, [1.0] * 4, [1.0] * 4, ncomp=3)


@pytest.mark.parametrize("n", [1, 2, 5])
def test_other_component_counts_give_zeros(zk, record, n):
    x = np.arange(1.0, n + 1)
    assert all(not v.any() and v.shape == (6,) for v in zk.elementhandling.get3dinputfromelem(x, x, x))
    s, t = zk.elementhandling.getelemoutputfrom3d(np.arange(6.0), np.ones((6, 6)), n)
    assert s.shape == (n,) and t.shape == (n, n) and not s.any() and not t.any()
    assert record()[0] == 0


def test_zero_and_negative_n(zk, zerror):
    s, t = zk.elementhandling.getelemoutputfrom3d(np.arange(6.0), np.ones((6, 6)), 0)
    assert s.shape == (0,) and t.shape == (0, 0)
    with pytest.raises((zerror, ValueError)):
        zk.elementhandling.getelemoutputfrom3d(np.arange(6.0), np.ones((6, 6)), -1)


def test_solid_copies_are_new_objects(zk):
    s, c = np.arange(6.0), np.arange(36.0).reshape(6, 6)
    outs = zk.elementhandling.get3dstressfromhex(s, s, s) + zk.elementhandling.gethexoutputfrom3d(s, c)
    for got, given in zip(outs, (s, s, s, s, c)):
        np.testing.assert_array_equal(got, given)
        assert got is not given and not np.shares_memory(got, given)
    np.testing.assert_array_equal(zk.elementhandling.getelemoutputfrom3d(s, c, 6)[1], c)


@pytest.mark.parametrize("seed", range(5))
def test_plane_stress_output_against_static_condensation(zk, record, seed):
    rng = np.random.default_rng(seed)
    c, s3 = spd(rng), rng.standard_normal(6)
    q = c[np.ix_(PS, PS)] - np.outer(c[PS, 2], c[2, PS]) / c[2, 2]
    e = np.linalg.solve(c, s3)
    for stress, tangent in (zk.elementhandling.getplanestressoutputfrom3d(s3, c),
                            zk.elementhandling.getelemoutputfrom3d(s3, c, 3)):
        np.testing.assert_allclose(tangent, q, rtol=1e-12, atol=1e-12)
        np.testing.assert_allclose(stress, q @ e[PS], rtol=1e-10, atol=1e-12)
    assert record()[0] == 0


ISO_Q = 200.0 / (1 - 0.3 ** 2) * np.array([[1, 0.3, 0], [0.3, 1, 0], [0, 0, 0.35]])


@pytest.mark.parametrize("c, q", [(iso_stiffness(200.0, 0.3), ISO_Q), (spd(np.random.default_rng(11), coupled=False), None)])
def test_plane_stress_output_returns_a_plane_stress_unchanged(zk, c, q):
    # a state with s33 = 0 and no transverse shear: the condensed law gives it back
    rng = np.random.default_rng(3)
    e_in = np.zeros(6)
    e_in[PS] = rng.standard_normal(3)
    e_in[2] = -(c[2, PS] @ e_in[PS]) / c[2, 2]
    s3 = c @ e_in
    stress, tangent = zk.elementhandling.getplanestressoutputfrom3d(s3, c)
    np.testing.assert_allclose(stress, s3[PS], rtol=1e-12, atol=1e-12)
    if q is not None:
        np.testing.assert_allclose(tangent, q, rtol=1e-12)


def test_plane_stress_output_without_a_33_entry(zk, record):
    c = np.arange(36.0).reshape(6, 6) + 1
    c[2, 2] = 0.0
    s3 = np.arange(1.0, 7.0)
    stress, tangent = zk.elementhandling.getplanestressoutputfrom3d(s3, c)
    np.testing.assert_array_equal(stress, s3[PS])
    np.testing.assert_array_equal(tangent, c[np.ix_(PS, PS)])
    assert record()[0] == 0


def test_singular_tangent_records_and_goes_on(zk, record):
    c = iso_stiffness(200.0, 0.3)
    c[5, :] = c[:, 5] = 0.0  # no 23 stiffness
    stress, tangent = zk.elementhandling.getplanestressoutputfrom3d(np.arange(1.0, 7.0), c)
    assert record() == (-2, "Matrix inverse becomes numerically singular!")
    e, nu = 200.0, 0.3
    np.testing.assert_allclose(tangent[:2, :2], e / (1 - nu ** 2) * np.array([[1, nu], [nu, 1]]), rtol=1e-12)
    assert np.isfinite(stress).all()


@pytest.mark.parametrize("isaxial, slots", [(0, [0, 1, 2, 3]), (1, AXI)])
def test_plane_strain_output(zk, isaxial, slots):
    s3, c = np.arange(1.0, 7.0), np.arange(36.0).reshape(6, 6)
    for stress, tangent in (zk.elementhandling.getplanestrainoutputfrom3d(s3, c, isaxial=isaxial),
                            zk.elementhandling.getelemoutputfrom3d(s3, c, 4, isaxial=isaxial)):
        np.testing.assert_array_equal(stress, s3[slots])
        np.testing.assert_array_equal(tangent, c[np.ix_(slots, slots)])
    if isaxial:
        np.testing.assert_array_equal(stress, [1, 3, 2, 5])


def test_axisymmetric_round_trip(zk):
    # element strain -> 3-D -> linear law -> element: stress = tangent strain
    rng = np.random.default_rng(5)
    c = spd(rng)
    e_elem = rng.standard_normal(4)
    eh = zk.elementhandling
    _, e3, _ = eh.get3dinputfromelem(np.zeros(4), e_elem, np.zeros(4), isaxial=1)
    stress, tangent = eh.getelemoutputfrom3d(c @ e3, c, 4, isaxial=1)
    np.testing.assert_allclose(stress, tangent @ e_elem, rtol=1e-12, atol=1e-12)


@pytest.mark.parametrize("args, value", [((10, 0.3, 0.2, 5, 10), -0.35), ((2, 0.25, 0.5, -4, 2), 0.0)])
def test_plane_stress_eps_zz(zk, args, value):
    assert zk.elementhandling.getplanestressepszz(*args) == pytest.approx(value, abs=1e-15)


def test_plane_stress_eps_zz_of_zero_modulus(zk):
    with np.errstate(all="ignore"):
        assert np.isinf(zk.elementhandling.getplanestressepszz(0.0, 0.3, 0.2, 5, 10))
