"""Ply stiffness and compliance, condensation, invariants, stress update and
strain energy of module lamina, against closed forms and NumPy."""
import numpy as np
import pytest

from fixtures.plies import ORTHOTROPIC
from oracles.clt import clt_q, compliance6 as compliance, qbar

CONSTANTS = {
    "isotropic": [70000.0, 70000.0, 70000.0, 0.33, 0.33, 0.33, 70000 / 2.66, 70000 / 2.66, 70000 / 2.66],
    "transversely isotropic": [140000.0, 9000.0, 9000.0, 0.3, 0.3, 0.45, 4500.0, 4500.0, 9000 / 2.9],
    "orthotropic": ORTHOTROPIC,
}
PROPS = [np.array(v) for v in CONSTANTS.values()]
IDS = list(CONSTANTS)


@pytest.fixture
def lam(zk):
    return zk.lamina


@pytest.mark.parametrize("p", PROPS, ids=IDS)
def test_stiffness_and_compliance(lam, p):
    s6 = lam.getnyecompliancematrix(p, 6)
    np.testing.assert_allclose(s6, compliance(p), rtol=1e-15)
    c6 = lam.getnyestiffnessmatrix(p, 6)
    np.testing.assert_allclose(c6, np.linalg.inv(compliance(p)), rtol=1e-12, atol=1e-12 * abs(c6).max())
    np.testing.assert_array_equal(lam.getnyestiffnessmatrix(p, 4), c6[:4, :4])
    np.testing.assert_array_equal(lam.getnyecompliancematrix(p, 4), s6[:4, :4])
    np.testing.assert_allclose(lam.getnyestiffnessmatrix(p, 3), clt_q(p), rtol=1e-14)
    np.testing.assert_allclose(lam.getnyecompliancematrix(p, 3), np.linalg.inv(clt_q(p)), rtol=1e-12, atol=1e-20)
    # condensing the 3-D stiffness for zero s33 gives the plane-stress stiffness
    np.testing.assert_allclose(lam.getreducednyestiffnessmatrix(c6), clt_q(p), rtol=1e-10, atol=1e-9)


@pytest.mark.parametrize("ntens", [4, 6])
def test_plane_stress_flag(lam, ntens):
    p = PROPS[2]
    for call, q in ((lam.getnyestiffnessmatrix, clt_q(p)), (lam.getnyecompliancematrix, np.linalg.inv(clt_q(p)))):
        m = call(p, ntens, 0)
        idx = np.ix_([0, 1, 3], [0, 1, 3])
        np.testing.assert_allclose(m[idx], q, rtol=1e-12, atol=1e-20)
        m[idx] = 0.0
        assert not m.any()


@pytest.mark.parametrize("ntens", [0, 1, 2, 5, 7])
def test_unsupported_ntens(lam, record, ntens):
    for call, name in ((lam.getnyestiffnessmatrix, "GetNyeStiffnessMatrix"),
                       (lam.getnyecompliancematrix, "GetNyeComplianceMatrix")):
        m = call(PROPS[0], ntens)
        assert m.shape == (ntens, ntens) and not m.any()
    assert record() == (-2, "Unsupported dimension in GetNyeStiffnessMatrix")


def test_reduced_stiffness_planes(lam):
    p = PROPS[2]
    c6 = lam.getnyestiffnessmatrix(p, 6)
    s = compliance(p)
    # each plane: the inverse of the compliance rows and columns of its components (Nye slots)
    for plflag, keep in ((1, [0, 1, 3]), (2, [1, 2, 5]), (3, [0, 2, 4]), (7, [0, 1, 3])):
        want = np.linalg.inv(s[np.ix_(keep, keep)])
        np.testing.assert_allclose(lam.getreducednyestiffnessmatrix(c6, plflag), want, rtol=1e-10)
    iso = lam.getnyestiffnessmatrix(PROPS[0], 6)
    q1 = lam.getreducednyestiffnessmatrix(iso, 1)
    for plflag in (2, 3):
        np.testing.assert_allclose(lam.getreducednyestiffnessmatrix(iso, plflag), q1, rtol=1e-12)


def packed(m):
    return np.array([m[i, j] for j in range(6) for i in range(j + 1)])


def test_generalized_engineering_forms(lam):
    nine = PROPS[1]
    forms = {2: [70000.0, 0.33], 5: [140000.0, 9000.0, 0.3, 0.45, 4500.0],
             9: [140000.0, 9000.0, 9000.0, 4500.0, 4500.0, 9000 / 2.9, 0.3, 0.3, 0.45]}
    for ntens in (3, 4, 6):
        for n, props in forms.items():
            p9 = lam.getnyeproperties(props)
            np.testing.assert_allclose(lam.getgeneralizednyeonaxissc(props, ntens, 1),
                                       lam.getnyestiffnessmatrix(p9, ntens), rtol=1e-14)
        np.testing.assert_allclose(lam.getgeneralizednyeonaxissc(nine, ntens, 0),
                                   np.linalg.inv(lam.getnyestiffnessmatrix(nine, ntens)), rtol=1e-10, atol=1e-20)


def test_generalized_twelve_values_take_their_reciprocal_ratios(lam):
    p = PROPS[2]
    nu21, nu31, nu32 = 0.11, 0.05, 0.2
    twelve = np.r_[p, nu21, nu31, nu32]
    q = lam.getgeneralizednyeonaxissc(twelve, 3, 1, unsymm=1)
    f = 1 - p[3] * nu21
    np.testing.assert_allclose(q, [[p[0] / f, p[3] * p[1] / f, 0], [p[0] * nu21 / f, p[1] / f, 0], [0, 0, p[6]]])
    np.testing.assert_allclose(lam.getgeneralizednyeonaxissc(twelve, 3, 1), 0.5 * (q + q.T))


def test_generalized_matrix_forms(lam):
    m = np.array([[10.0 * i + j for j in range(1, 7)] for i in range(1, 7)])
    full = m.ravel(order="F")
    assert lam.getgeneralizednyeonaxissc(full, 6, 1)[0, 1] == 16.5
    np.testing.assert_array_equal(lam.getgeneralizednyeonaxissc(full, 6, 1, unsymm=1), m)
    np.testing.assert_array_equal(lam.getgeneralizednyeonaxissc(full, 4, 1, unsymm=1), m[:4, :4])
    np.testing.assert_array_equal(lam.getgeneralizednyeonaxissc(full, 4, 1), 0.5 * (m + m.T)[:4, :4])
    k = [0, 1, 3]
    np.testing.assert_array_equal(lam.getgeneralizednyeonaxissc(full, 4, 1, psflag=0, unsymm=1)[np.ix_(k, k)],
                                  m[np.ix_(k, k)])
    np.testing.assert_array_equal(lam.getgeneralizednyeonaxissc(full, 3, 1, unsymm=1), m[np.ix_(k, k)])
    c6 = lam.getnyestiffnessmatrix(PROPS[2], 6)
    for form in (packed(c6), c6.ravel(order="F")):
        np.testing.assert_array_equal(lam.getgeneralizednyeonaxissc(form, 6, 1), c6)
        np.testing.assert_allclose(lam.getgeneralizednyeonaxissc(form, 6, 0), np.linalg.inv(c6), rtol=1e-10,
                                   atol=1e-20)
    assert (lam.getgeneralizednyeonaxissc(full, 6, 1, ldflag=1) == lam.getgeneralizednyeonaxissc(full, 6, 1)).all()


@pytest.mark.parametrize("nprops, ntens", [(7, 6), (9, 5), (36, 2), (21, 0), (9, 8)])
def test_generalized_unsupported(lam, record, nprops, ntens):
    props = np.arange(1.0, nprops + 1)
    sc = lam.getgeneralizednyeonaxissc(props, ntens, 0)
    assert sc.shape == (ntens, ntens) and not sc.any()
    assert record() == (-2, "Unsupported number of properties or dimensions in GetGeneralizedNyeOnAxisSC.")


@pytest.mark.parametrize("theta", np.random.default_rng(1).uniform(-np.pi, np.pi, 8))
def test_invariants_rebuild_the_off_axis_stiffness(lam, theta):
    p = PROPS[2]
    u1, u2, u3, u4, u5 = lam.getinvariantsfromreducedstiffness(p)
    c2, c4, s2, s4 = np.cos(2 * theta), np.cos(4 * theta), np.sin(2 * theta), np.sin(4 * theta)
    want = np.array([[u1 + u2 * c2 + u3 * c4, u4 - u3 * c4, 0.5 * u2 * s2 + u3 * s4],
                     [u4 - u3 * c4, u1 - u2 * c2 + u3 * c4, 0.5 * u2 * s2 - u3 * s4],
                     [0.5 * u2 * s2 + u3 * s4, 0.5 * u2 * s2 - u3 * s4, u5 - u3 * c4]])
    got = lam.getnyeoffaxissc(np.degrees(theta), p, 3, 1)
    np.testing.assert_allclose(got, want, rtol=1e-10, atol=1e-9 * u1)
    np.testing.assert_allclose(got, np.triu(qbar(clt_q(p), theta)) + np.triu(qbar(clt_q(p), theta), 1).T,
                               rtol=1e-10, atol=1e-9 * u1)
    assert u5 - u3 == pytest.approx(clt_q(p)[2, 2])


def test_invariants_of_rejected_props(lam, record):
    assert not lam.getinvariantsfromreducedstiffness([1.0, 2.0, 3.0]).any()
    assert record()[0] == -2


@pytest.fixture
def point():
    rng = np.random.default_rng(8)
    c = np.asfortranarray(rng.normal(size=(6, 6)))
    return c, rng.normal(size=6) * 1e-3, rng.normal(size=6) * 1e-4


@pytest.mark.parametrize("ndi", [3, 2, 0])
def test_stress_update(lam, point, ndi):
    c, e0, de = point
    stress = np.full(6, 123.0)
    lam.getstressvector(stress, c, e0, de, ndi, True, False)
    np.testing.assert_allclose(stress, c @ (e0 + de), rtol=1e-13)
    before = stress.copy()
    lam.getstressvector(stress, c, e0, de, ndi, False, False)
    lam.getstressvector(stress, c, e0, de, ndi, False, False)
    np.testing.assert_allclose(stress, before + 2 * c @ de, rtol=1e-13)
    # tensor shear strains count twice; the caller's strains stay as they were
    double = np.where(np.arange(6) >= ndi, 2.0, 1.0)
    e0_copy = e0.copy()
    lam.getstressvector(stress, c, e0, de, ndi, True, True)
    np.testing.assert_allclose(stress, c @ ((e0 + de) * double), rtol=1e-13)
    np.testing.assert_array_equal(e0, e0_copy)
    zero = np.zeros(6)
    kept = stress.copy()
    lam.getstressvector(stress, c, e0, zero, ndi, False, True)
    np.testing.assert_array_equal(stress, kept)


@pytest.mark.parametrize("ndi", [3, 1])
def test_specific_strain_energy(lam, point, ndi):
    c, e0, de = point
    s1 = c @ (e0 + de)
    s0 = c @ e0
    w = lam.getspecificstrainenergy(99.0, s1, s0, e0, de, ndi, True, False)
    assert w == pytest.approx(0.5 * s1 @ (e0 + de), rel=1e-13)
    assert lam.getspecificstrainenergy(-5.0, s1, s0, e0, de, ndi, True, False) == w
    assert lam.getspecificstrainenergy(2.5, s1, s0, e0, de, ndi, False, False) == pytest.approx(
        2.5 + 0.5 * (s1 + s0) @ de, rel=1e-13)
    assert lam.getspecificstrainenergy(2.5, s1, s0, e0, np.zeros(6), ndi, False, True) == 2.5
    double = np.where(np.arange(6) >= ndi, 2.0, 1.0)
    assert lam.getspecificstrainenergy(0.0, s1, s0, e0, de, ndi, True, True) == pytest.approx(
        0.5 * s1 @ ((e0 + de) * double), rel=1e-13)


def test_stress_must_be_a_float64_array(lam, point, zerror):
    c, e0, de = point
    for stress, error in (([0.0] * 6, TypeError), (np.zeros(6, dtype=np.float32), ValueError)):
        with pytest.raises(error, match="intent\\(inout"):
            lam.getstressvector(stress, c, e0, de, 3, True, False)
    with pytest.raises(zerror, match=r"\(shape\(stress, 0\) == ntens\) failed for 1st keyword ntens"):
        lam.getstressvector(np.zeros(6), c, e0, de, 3, True, False, 4)


def test_negative_ndi_with_tensor_strains_is_refused(lam, point, zerror):
    c, e0, de = point
    stress = np.zeros(6)
    with pytest.raises(zerror, match=r"\(ndi >= 0 \|\| istensor == 0\) failed"):
        lam.getstressvector(stress, c, e0, de, -1, True, True)
    with pytest.raises(zerror, match=r"\(ndi >= 0 \|\| istensor == 0\) failed"):
        lam.getspecificstrainenergy(0.0, stress, stress, e0, de, -2, False, True)
    lam.getstressvector(stress, c, e0, de, -1, True, False)
    np.testing.assert_allclose(stress, c @ (e0 + de), rtol=1e-13)


@pytest.mark.parametrize("elastic, want", [
    ([2.6, 0.3], [2.6, 2.6, 2.6, 0.3, 0.3, 0.3, 1, 1, 1]),
    ([140000, 9000, 4500, 3100, 0.3], [140000, 9000, 9000, 0.3, 0.3, 14 / 31, 4500, 4500, 3100]),
    ([100, 10, 10, 5, 5, 4, 0.3, 0.31, 0.45], [100, 10, 10, 0.3, 0.31, 0.45, 5, 5, 4]),
])
def test_nye_properties(lam, elastic, want):
    np.testing.assert_allclose(lam.getnyeproperties(elastic), want, rtol=1e-14)


def test_nye_properties_refusals(lam, record, zerror):
    assert not lam.getnyeproperties([1.0, 2.0, 3.0, 4.0]).any()
    assert record() == (-2, "Unsupported input in GetNyeProperties")
    with pytest.raises(zerror, match=r"\(shape\(elastic, 0\) == nelastic\) failed for 1st keyword nelastic"):
        lam.getnyeproperties(np.ones(9), 5)
