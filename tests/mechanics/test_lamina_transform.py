"""Ply transformations, rotated stresses and tractions of module lamina."""
import numpy as np
import pytest

from fixtures.plies import ORTHOTROPIC as P

NYE_PAIRS = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]
VOIGT = [0, 1, 2, 5, 4, 3]   # Nye slot of each Voigt slot
CYCLIC = [0, 1, 2, 3, 5, 4]  # Nye slot of each cyclic slot
ANGLES = [0.0, 0.3, -1.1, 2.5]


@pytest.fixture
def lam(zk):
    return zk.lamina


def rotation(axis, angle):
    """Right-handed rotation matrix (Rodrigues)."""
    n = np.asarray(axis, float)
    k = np.array([[0, -n[2], n[1]], [n[2], 0, -n[0]], [-n[1], n[0], 0]])
    return np.cos(angle) * np.eye(3) + np.sin(angle) * k + (1 - np.cos(angle)) * np.outer(n, n)


def stress_t(s11, s22, s33, s12, s13, s23):
    return np.array([[s11, s12, s13], [s12, s22, s23], [s13, s23, s33]])


def bond(a):
    """Stress transformation of Nye vectors into the frame whose axes are the rows of a."""
    t = np.zeros((6, 6))
    for r, (i, j) in enumerate(NYE_PAIRS):
        for c, (k, l) in enumerate(NYE_PAIRS):
            t[r, c] = a[i, k] * a[j, k] if k == l else a[i, k] * a[j, l] + a[i, l] * a[j, k]
    return t


@pytest.mark.parametrize("tdim", [3, 6])
@pytest.mark.parametrize("angle", ANGLES)
def test_transformation_forms(lam, tdim, angle):
    stress = lam.getnyetransformationmatrix(angle, tdim, 0, 0)
    strain = lam.getnyetransformationmatrix(angle, tdim, 0, 1)
    np.testing.assert_allclose(stress @ strain.T, np.eye(tdim), atol=1e-14)
    np.testing.assert_allclose(lam.getnyetransformationmatrix(angle, tdim, 1, 0),
                               lam.getnyetransformationmatrix(-angle, tdim, 0, 0), atol=1e-15)
    # against the rotation of a tensor into the ply frame
    a = rotation([0, 0, 1], angle).T
    full = bond(a)
    keep = [0, 1, 3] if tdim == 3 else list(range(6))
    np.testing.assert_allclose(stress, full[np.ix_(keep, keep)], atol=1e-14)


def test_transformation_closed_form_and_identity(lam):
    c, s = np.cos(0.3), np.sin(0.3)
    np.testing.assert_allclose(lam.getnyetransformationmatrix(0.3, 3, 0, 0),
                               [[c * c, s * s, 2 * c * s], [s * s, c * c, -2 * c * s], [-c * s, c * s, c * c - s * s]])
    for tdim in (3, 6):
        for tflag in (0, 1):
            np.testing.assert_array_equal(lam.getnyetransformationmatrix(0.0, tdim, 0, tflag), np.eye(tdim))


@pytest.mark.parametrize("tdim", [0, 1, 2, 4, 5, 7])
def test_transformation_unsupported_tdim(lam, record, tdim):
    t = lam.getnyetransformationmatrix(0.4, tdim, 0, 0)
    assert t.shape == (tdim, tdim) and not t.any()
    assert record() == (-2, "False input for TType in GetNyeTransformationMatrix")


def test_transformation_invalid_ttype_and_tflag(lam, record):
    np.testing.assert_array_equal(lam.getnyetransformationmatrix(0.4, 6, 5, 0),
                                  lam.getnyetransformationmatrix(0.4, 6, 1, 0))
    assert record() == (-2, "False input for TType in GetNyeTransformationMatrix")
    lam_t = lam.getnyetransformationmatrix(0.4, 6, 0, 2)
    full = lam.getnyetransformationmatrix(0.4, 6, 0, 0)
    assert not lam_t[3].any() and not lam_t[:, 3].any()
    full[3, :] = full[:, 3] = 0.0
    np.testing.assert_array_equal(lam_t, full)


@pytest.mark.parametrize("ntens", [3, 6])
@pytest.mark.parametrize("dangle", [0.0, 90.0, 33.0, -71.0])
def test_off_axis_stiffness_and_compliance(lam, ntens, dangle):
    theta = np.radians(dangle)
    c = lam.getnyestiffnessmatrix(P, ntens)
    s = lam.getnyecompliancematrix(P, ntens)
    te = lam.getnyetransformationmatrix(theta, ntens, 0, 1)
    ts = lam.getnyetransformationmatrix(theta, ntens, 0, 0)
    cbar = lam.getnyeoffaxissc(dangle, P, ntens, 1)
    np.testing.assert_allclose(cbar, te.T @ c @ te, rtol=1e-12, atol=1e-10)
    sbar = lam.getnyeoffaxissc(dangle, P, ntens, 0)
    np.testing.assert_allclose(sbar, ts.T @ s @ ts, rtol=1e-12, atol=1e-20)
    np.testing.assert_allclose(cbar @ sbar, np.eye(ntens), atol=1e-12)
    if dangle == 0.0:
        np.testing.assert_allclose(cbar, c, rtol=1e-14)
    if dangle == 90.0:
        np.testing.assert_allclose([cbar[0, 0], cbar[1, 1]], [c[1, 1], c[0, 0]], rtol=1e-12)


@pytest.mark.parametrize("ntens", [0, 4, 5, 7])
def test_off_axis_unsupported_ntens(lam, record, ntens):
    m = lam.getnyeoffaxissc(30.0, P, ntens, 1)
    assert m.shape == (ntens, ntens) and not m.any()
    assert record() == (-2, "Unsupported dimension in GetNyeStiffnessMatrixOff")


def test_off_axis_shear(lam):
    np.testing.assert_allclose(lam.getoffaxisshearrigidmatrix(400.0, 300.0, 90.0), np.diag([400.0, 300.0]), atol=1e-12)
    np.testing.assert_array_equal(lam.getoffaxisshearrigidmatrix(400.0, 300.0, 0.0), np.diag([300.0, 400.0]))
    t = np.radians(25.0)
    r2 = np.array([[np.cos(t), -np.sin(t)], [np.sin(t), np.cos(t)]])
    np.testing.assert_allclose(lam.getoffaxisshearrigidmatrix(400.0, 300.0, 25.0),
                               r2.T @ np.diag([300.0, 400.0]) @ r2, rtol=1e-14)


def random_base(seed):
    q, r = np.linalg.qr(np.random.default_rng(seed).normal(size=(3, 3)))
    return q * np.sign(np.diag(r))


@pytest.mark.parametrize("seed", [1, 2, 3])
def test_arbitrary_base(lam, seed):
    c = lam.getnyestiffnessmatrix(P, 6)
    s = np.linalg.inv(c)
    np.testing.assert_allclose(lam.getarbitrarybasesc(c, np.eye(3), 1, 0), c, rtol=1e-15)
    np.testing.assert_allclose(lam.getarbitrarybasesc(s, np.eye(3), 0, 0), s, rtol=1e-15)
    base = random_base(seed)
    cb = lam.getarbitrarybasesc(c, base, 1, 0)
    # the stiffness tensor in the new axes (the columns of base)
    c4 = np.zeros((3, 3, 3, 3))
    for a, (i, j) in enumerate(NYE_PAIRS):
        for b, (k, l) in enumerate(NYE_PAIRS):
            for p, q in {(i, j), (j, i)}:
                for r, t in {(k, l), (l, k)}:
                    c4[p, q, r, t] = c[a, b]
    c4b = np.einsum("pi,qj,rk,sl,pqrs->ijkl", base, base, base, base, c4)
    want = np.array([[c4b[i, j, k, l] for (k, l) in NYE_PAIRS] for (i, j) in NYE_PAIRS])
    np.testing.assert_allclose(cb, want, rtol=1e-12, atol=1e-9)
    sb = lam.getarbitrarybasesc(s, base, 0, 0)
    np.testing.assert_allclose(sb, np.linalg.inv(cb), rtol=1e-9, atol=1e-15)
    # the other orders give the reordered Nye result
    for ntflag, order in ((1, VOIGT), (2, CYCLIC)):
        o = np.ix_(order, order)
        np.testing.assert_allclose(lam.getarbitrarybasesc(c[o], base, 1, ntflag), cb[o], rtol=1e-12, atol=1e-9)
        np.testing.assert_allclose(lam.getarbitrarybasesc(s[o], base, 0, ntflag), sb[o], rtol=1e-12, atol=1e-15)


STRESS = (30.0, -12.0, 7.0, 5.0, -3.0, 9.0)


@pytest.mark.parametrize("axis, angle", [([0, 0, 1.0], 0.7), ([1.0, 0, 0], -0.4),
                                         (np.array([1.0, 2.0, -2.0]) / 3.0, 1.3)])
def test_rotated_stresses_and_tractions(lam, axis, angle):
    r = rotation(axis, angle)
    sp = r.T @ stress_t(*STRESS) @ r
    nye = [sp[i, j] for i, j in NYE_PAIRS]
    np.testing.assert_allclose(lam.getrotatedstresses(angle, axis, *STRESS), nye, atol=1e-13)
    np.testing.assert_allclose(lam.getrotatedstresses(angle, axis, *STRESS, soutflag=1),
                               [nye[k] for k in VOIGT], atol=1e-13)
    np.testing.assert_allclose(lam.getrotatedstresses(angle, axis, *STRESS, soutflag=2),
                               [nye[k] for k in CYCLIC], atol=1e-13)
    faces = {1: (sp[0, 0], sp[0, 1], sp[0, 2]), 2: (sp[1, 1], sp[0, 1], sp[1, 2]), 3: (sp[2, 2], sp[0, 2], sp[1, 2])}
    for tflag, want in faces.items():
        np.testing.assert_allclose(lam.gettvectorfromarbitraryrotation(angle, axis, *STRESS, tflag), want,
                                   atol=1e-13)
    np.testing.assert_array_equal(lam.gettvectorfromarbitraryrotation(angle, axis, *STRESS),
                                  lam.gettvectorfromarbitraryrotation(angle, axis, *STRESS, 3))


def test_rotation_by_zero_keeps_the_components(lam):
    s11, s22, s33, s12, s13, s23 = STRESS
    assert lam.getrotatedstresses(0.0, [0, 0, 1.0], *STRESS).tolist() == [s11, s22, s33, s12, s13, s23]
    assert lam.getrotatedstresses(0.0, [0, 0, 1.0], *STRESS, 1).tolist() == [s11, s22, s33, s23, s13, s12]
    assert lam.getrotatedstresses(0.0, [0, 0, 1.0], *STRESS, 2).tolist() == [s11, s22, s33, s12, s23, s13]
    assert lam.gettvectorfromarbitraryrotation(0.0, [0, 0, 1.0], *STRESS).tolist() == [s33, s13, s23]


@pytest.mark.parametrize("tflag", [0, 4, -1])
def test_traction_unknown_face(lam, record, tflag):
    assert not lam.gettvectorfromarbitraryrotation(0.2, [0, 0, 1.0], *STRESS, tflag).any()
    assert record() == (-2, "Unknown PFlag in GetTVectorFromArbitraryRotation")


@pytest.mark.parametrize("theta", [0.0, np.pi / 2, 0.4, -1.2, 2.8])
def test_traction_on_rotated_xy_plane(lam, theta):
    s11, s22, s33, s12, s13, s23 = STRESS
    t = stress_t(*STRESS)
    n = np.array([0.0, -np.sin(theta), np.cos(theta)])
    m = np.array([0.0, np.cos(theta), np.sin(theta)])
    traction = t @ n
    np.testing.assert_allclose(lam.gettvectoronrotatedxyplane(theta, s22, s33, s12, s13, s23),
                               [n @ traction, traction[0], m @ traction], atol=1e-13)


def test_traction_on_rotated_xy_plane_edge_cases(lam):
    s11, s22, s33, s12, s13, s23 = STRESS
    assert lam.gettvectoronrotatedxyplane(0.0, s22, s33, s12, s13, s23).tolist() == [s33, s13, s23]
    np.testing.assert_allclose(lam.gettvectoronrotatedxyplane(np.pi / 2, s22, s33, s12, s13, s23),
                               [s22, -s12, -s23], atol=1e-13)


@pytest.mark.parametrize("phixy", np.linspace(0.0, np.pi, 13))
def test_phi_measured_from_xz_plane(lam, phixy):
    sc = np.sin(phixy) * np.cos(phixy)
    want = np.arccos(-np.sin(phixy)) if sc > 0 else np.arccos(np.sin(phixy))
    for clockwise in (0, 1):
        assert lam.getphimeasuredfromxzplane(phixy, clockwise) == pytest.approx(want, abs=1e-12)


def test_phi_measured_from_xz_plane_values(lam):
    assert lam.getphimeasuredfromxzplane(0.0, 0) == pytest.approx(np.pi / 2)
    assert lam.getphimeasuredfromxzplane(np.pi / 2, True) == pytest.approx(np.pi)
    assert lam.getphimeasuredfromxzplane(0.3, 0) == pytest.approx(0.3 + np.pi / 2)
    assert lam.getphimeasuredfromxzplane(2.0, 1) == pytest.approx(2.0 - np.pi / 2)


def test_off_axis_with_an_unknown_scflag(lam, record):
    """The stiffness with the transformation whose 12 row and column stay zero."""
    t = lam.getnyetransformationmatrix(np.radians(30.0), 6, 0, 0)
    t[3, :] = t[:, 3] = 0.0
    c = lam.getnyestiffnessmatrix(P, 6)
    np.testing.assert_allclose(lam.getnyeoffaxissc(30.0, P, 6, 2), t.T @ c @ t, rtol=1e-12, atol=1e-9)
    assert record() == (-2, "False input for TFlag in GetNyeTransformationMatrix")
