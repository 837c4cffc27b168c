"""Transverse shear stiffness of sections (module laminate): the f-matrices,
running laminate integrals, the three shear stiffness forms, the section
tables and the Chai factors."""
import numpy as np
import pytest

from fixtures.plies import CFRP_SHEAR as PLY, GFRP as GLASS
from oracles.clt import clt, qbar_full

MARK = 2147483647


def stack(angles, t, mats=None):
    n = len(angles)
    mats = mats if mats is not None else [PLY] * n
    return np.asfortranarray(np.array(mats, float).T), np.array(angles, float), np.array(t, float)


def mixed_form(e, o, t):
    a, b, d = clt(e, o, t)
    fb = np.linalg.inv(d - b @ np.linalg.inv(a) @ b)
    return np.linalg.inv(a) @ b @ fb, fb


H_ROUTINES = ["gethmatriximprovedshear", "gethmatrixquadrature", "gethmatrixshearcorrect"]


@pytest.mark.parametrize("name", H_ROUTINES)
@pytest.mark.parametrize("angle, diag", [(0.0, (3e3, 4e3)), (90.0, (4e3, 3e3))])
def test_one_ply_gives_five_sixths_of_its_shear_stiffness(zk, name, angle, diag):
    t = 0.8
    h = getattr(zk.laminate, name)(*stack([angle], [t]))
    np.testing.assert_allclose(h, 5 / 6 * t * np.diag(diag), rtol=1e-8, atol=1e-6)


def test_shear_correction_factors(zk):
    lam = zk.laminate
    e, o, t = stack([0.0], [0.5])
    hlam = 0.5 * np.diag([3e3, 4e3])
    np.testing.assert_allclose(lam.getshearcorrectfactors(hlam, e, o, t), [5 / 6, 5 / 6], rtol=1e-12)
    # a ply without shear stiffness is left out of the energy
    e, o, t = stack([0, 90, 0], [0.2, 0.2, 0.2])
    e0 = e.copy(order="F")
    e0[7:9, 1] = 0.0
    hl = sum(ti * np.diag([3e3, 4e3]) for ti in (0.2, 0.2))
    sk = lam.getshearcorrectfactors(hl, e0, o, t)
    assert np.all(np.isfinite(sk)) and np.all(sk > 0)
    # the corrected form scales the first-order stiffness entry by entry
    e, o, t = stack([30, -45, 0], [0.2, 0.3, 0.1], [PLY, GLASS, PLY])
    hlam = sum(ti * zk.lamina.getoffaxisshearrigidmatrix(ek[7], ek[8], oi) for ek, oi, ti in zip(e.T, o, t))
    sk = lam.getshearcorrectfactors(hlam, e, o, t)
    np.testing.assert_allclose(lam.gethmatrixshearcorrect(e, o, t), hlam * np.sqrt(np.outer(sk, sk)), rtol=1e-12)


def test_improved_and_quadrature_forms_agree_on_a_cross_ply(zk):
    # both rules integrate the quartic energy density exactly when the stack's
    # own axes decouple the two shear directions and B = 0
    e, o, t = stack([0, 90, 0, 90, 0], [0.2, 0.1, 0.3, 0.1, 0.2], [PLY, GLASS, PLY, GLASS, PLY])
    hi = zk.laminate.gethmatriximprovedshear(e, o, t)
    hq = zk.laminate.gethmatrixquadrature(e, o, t)
    assert abs(hi[0, 1]) < 1e-9 and hi[0, 0] < 0.9 * (0.35 * 3e3 + 0.2 * 3.2e3 + 0.2 * 4e3)
    np.testing.assert_allclose(hq, hi, rtol=1e-8, atol=1e-6)


# Cross-ply stacks without mid-plane symmetry (B != 0), of two materials.
UNSYMMETRIC_CROSS_PLY = [
    ([0, 90, 0, 90], [0.125] * 4, [PLY, PLY, GLASS, GLASS]),
    ([0, 90, 0, 90], [0.1, 0.2, 0.15, 0.25], [PLY, GLASS, GLASS, PLY]),
    ([90, 0, 90], [0.3, 0.1, 0.15], [GLASS, PLY, PLY]),
    ([0, 0, 90], [0.1, 0.2, 0.3], [PLY, GLASS, GLASS]),
]


def cross_ply_h(e, o, t):
    """H of a cross-ply stack from equilibrium: the shear-stress distribution
    f(z) = A_p(z) A^-1 B Dstar^-1 - B_p(z) Dstar^-1 (the response to a moment
    gradient, zero at both faces), its complementary energy integrated by
    Gauss-Legendre quadrature per ply, inverted."""
    fa, fb = mixed_form(e, o, t)
    zf = np.concatenate([[0.0], np.cumsum(t)]) - t.sum() / 2
    x, w = np.polynomial.legendre.leggauss(6)
    q = [qbar_full(e[:, k], o[k]) for k in range(len(o))]
    s = np.zeros((2, 2))
    for k in range(len(o)):
        g23, g13 = e[8, k], e[7, k]
        hinv = np.linalg.inv(np.diag([g23, g13] if o[k] == 0 else [g13, g23]))
        for xi, wi in zip(x, w):
            z = zf[k] + (1 + xi) * t[k] / 2
            ap = sum(q[j] * (zf[j + 1] - zf[j]) for j in range(k)) + q[k] * (z - zf[k])
            bp = sum(q[j] * (zf[j + 1] ** 2 - zf[j] ** 2) / 2 for j in range(k)) + q[k] * (z * z - zf[k] ** 2) / 2
            f3 = ap @ fa - bp @ fb
            f = np.array([[f3[1, 1], f3[2, 1]], [f3[2, 0], f3[0, 0]]])
            s += wi * t[k] / 2 * f.T @ hinv @ f
    return np.linalg.inv(s)


@pytest.mark.parametrize("name", ["gethmatriximprovedshear", "gethmatrixquadrature"])
@pytest.mark.parametrize("angles, t, mats", UNSYMMETRIC_CROSS_PLY)
def test_shear_stiffness_of_unsymmetric_cross_ply_stacks(zk, name, angles, t, mats):
    e, o, t = stack(angles, t, mats)
    np.testing.assert_allclose(getattr(zk.laminate, name)(e, o, t), cross_ply_h(e, o, t), rtol=1e-8, atol=1e-6)


def test_f_matrix_vanishes_at_the_faces(zk):
    rng = np.random.default_rng(20)
    for n in (1, 2, 5):
        e, o, t = stack(list(rng.uniform(-90, 90, n)), rng.uniform(0.1, 0.3, n), [PLY, GLASS] * 3)[0][:, :n], \
            rng.uniform(-90, 90, n), rng.uniform(0.1, 0.3, n)
        e = np.asfortranarray(e)
        fa, fb = mixed_form(e, o, t)
        h = t.sum()
        for z, iply in ((-h / 2, 1), (h / 2, n)):
            f = zk.laminate.getsmallfmatrix(e, o, t, z, fa, fb, iply)
            assert np.abs(f).max() < 1e-8 * np.abs(zk.laminate.getsmallfmatrix(e, o, t, 0.0, fa, fb, 1)).max() + 1e-12


def test_one_ply_f_matrix_is_the_parabola(zk):
    e, o, t = stack([0.0], [2.0])
    fa, fb = mixed_form(e, o, t)
    for z in (-0.5, 0.0, 0.7):
        expected = 1.5 / 2.0 * (1 - (2 * z / 2.0) ** 2)
        np.testing.assert_allclose(zk.laminate.getsmallfmatrix(e, o, t, z, fa, fb, 1), expected * np.eye(2),
                                   atol=1e-12)


def sections():
    """Three sections over nplies 3: 3 plies, 2 plies, a marker in slot 1."""
    sl = np.asfortranarray(np.array([[1, 2, 3], [4, 5, MARK], [MARK, 6, 7]], np.int32).T)
    o = np.asfortranarray(np.array([[0, 45, 90], [30, -30, 0], [0, 0, 0]], float).T)
    t = np.asfortranarray(np.array([[0.2, 0.1, 0.3], [0.25, 0.25, 9.0], [0.1, 0.1, 0.1]]).T)
    e = np.asfortranarray(np.repeat(np.repeat(PLY[:, None, None], 3, axis=1), 3, axis=2))
    e[:, 1, 0] = GLASS
    return sl, o, t, e


def test_section_f_matrices(zk):
    lam = zk.laminate
    sl, o, t, e = sections()
    z = lam.getsectionzcoord(sl, t)
    f = lam.getsectionfmatrix(sl, o, t, z, e)
    assert f.shape == (7, 4, 3)
    for isec, m in ((0, 3), (1, 2)):
        se, so, st = np.asfortranarray(e[:, :m, isec]), o[:m, isec], t[:m, isec]
        fa, fb = mixed_form(se, so, st)
        for row in range(2 * m + 1):
            iply = m if row == 2 * m else row // 2 + 1
            expected = lam.getsmallfmatrix(se, so, st, z[row, isec], fa, fb, iply)
            np.testing.assert_allclose(f[row, :, isec], expected.ravel(order="F"), rtol=1e-9, atol=1e-9)
        assert not f[2 * m + 1:, :, isec].any()
    assert not f[:, :, 2].any()


@pytest.mark.parametrize("method, routine", [(0, "gethmatrixshearcorrect"), (1, "gethmatriximprovedshear"),
                                             (2, "gethmatrixquadrature"), (7, "gethmatriximprovedshear"),
                                             (None, "gethmatriximprovedshear")])
def test_section_h_matrices(zk, method, routine):
    lam = zk.laminate
    sl, o, t, e = sections()
    h = lam.getsectionhmatrix(sl, o, t, e) if method is None else lam.getsectionhmatrix(sl, o, t, e, method=method)
    for isec, m in ((0, 3), (1, 2)):
        expected = getattr(lam, routine)(np.asfortranarray(e[:, :m, isec]), o[:m, isec], t[:m, isec])
        np.testing.assert_allclose(h[:, :, isec], expected, rtol=1e-12)
    assert not h[:, :, 2].any()
    e0 = e.copy(order="F")
    e0[:, :2, 1] = 0.0  # a section of zero constants stays zero
    assert not lam.getsectionhmatrix(sl, o, t, e0)[:, :, 1].any()


def test_running_laminate_integral(zk):
    rng = np.random.default_rng(7)
    n = 3
    props = np.asfortranarray(np.column_stack([PLY, GLASS, PLY]))
    o = rng.uniform(-90, 90, n)
    t = rng.uniform(0.1, 0.3, n)
    counts = np.array([2, 3, 1], np.int32)
    z = [-t.sum() / 2]
    for k in range(n):
        z += list(z[-1] + t[k] * np.arange(1, counts[k] + 1) / counts[k])
    z = np.array(z)
    for e in (1.0, 2.0, 3.0):
        x = zk.laminate.getarbitrarylaminateintegral(e, props, o, z, counts)
        assert x.shape == (3, 3, len(z)) and not x[:, :, 0].any()
        p, b, acc = 1, 0, np.zeros((3, 3))
        for k in range(n):
            q = qbar_full(props[:, k], o[k])
            for _ in range(counts[k]):
                np.testing.assert_allclose(x[:, :, p], acc + q * (z[p] ** e - z[b] ** e) / e, rtol=1e-12, atol=1e-9)
                p += 1
            acc += q * (z[b + counts[k]] ** e - z[b] ** e) / e
            b += counts[k]


def test_thermal_column_of_the_running_integral(zk):
    props = np.asfortranarray(np.concatenate([PLY, [1e-6, 3e-5]])[:, None])
    z = np.array([-0.5, 0.5])
    x = zk.laminate.getarbitrarylaminateintegral(1.0, props, np.array([30.0]), z, np.array([1], np.int32), thflag=1)
    c, s = np.cos(np.radians(30)), np.sin(np.radians(30))
    alpha_xy = np.array([c * c * 1e-6 + s * s * 3e-5, s * s * 1e-6 + c * c * 3e-5, 2 * s * c * (1e-6 - 3e-5)])
    np.testing.assert_allclose(x[:, 0, 1], qbar_full(PLY, 30.0) @ alpha_xy, rtol=1e-10)
    assert not x[:, 1:, :].any()


def test_curvature_combination_and_distribution_products(zk):
    rng = np.random.default_rng(2)
    p0, p1, p2 = (np.asfortranarray(rng.normal(size=(3, 3, 4))) for _ in range(3))
    lam = zk.laminate
    np.testing.assert_allclose(lam.getpartialabwithcurvature(p0, p1, p2, 0.3, -0.2),
                               p0 - 0.1 * p1 - 0.06 * p2, rtol=1e-14)
    t1, t2 = rng.normal(size=(3, 3)), rng.normal(size=(3, 3))
    fg = lam.getpartialfg(p1, p2, t1, t2, 1)
    np.testing.assert_allclose(fg, np.einsum("ijk,jl->ilk", p1, t1) - np.einsum("ijk,jl->ilk", p2, t2), rtol=1e-12)
    np.testing.assert_array_equal(lam.getpartialfg(p1, p2, t1, t2, 0), -fg)


def test_chai_factors(zk):
    lam = zk.laminate
    q = zk.lamina.getnyestiffnessmatrix(PLY, 3)
    np.testing.assert_allclose(lam.getchaidelamfactors(q, q, 0.0, 0.2, 0.2, 3e3, 3e3, 4e3, 4e3), [0, 1, 1])
    ql, qu = q, zk.lamina.getnyestiffnessmatrix(GLASS, 3)
    th = np.radians(35.0)
    c, s = np.cos(th), np.sin(th)
    qbar11 = qu[0, 0] * c**4 + 2 * (qu[0, 1] + 2 * qu[2, 2]) * c**2 * s**2 + qu[1, 1] * s**4
    expected = [(ql[0, 0] - qbar11) * (0.2 / 0.3) / (ql[0, 0] - qu[1, 1]),
                0.5 * (1 + 3.2 / 3 * c**2 + 3.2 / 4 * s**2), 0.5 * (1 + 4 / 3.5 * c**2 + 4 / 3.2 * s**2)]
    np.testing.assert_allclose(lam.getchaidelamfactors(ql, qu, 35.0, 0.2, 0.3, 3e3, 3.2e3, 4e3, 3.5e3), expected,
                               rtol=1e-12)


E3, O3, T3 = stack([0, 45, 90], [0.1, 0.2, 0.3])
Z7 = np.linspace(-0.3, 0.3, 7)
GUARDS = [
    (lambda lam: lam.getsmallfmatrix(E3, O3, T3, 0.0, np.eye(3), np.eye(3), 4), "iply"),
    (lambda lam: lam.getsmallfmatrix(np.zeros((9, 0), order="F"), np.zeros(0), np.zeros(0), 0.0, np.eye(3),
                                     np.eye(3), 0), "nplies"),
    (lambda lam: lam.getarbitrarysmallf(0, 0.0, Z7, np.zeros((7, 4))), "iply"),
    (lambda lam: lam.getarbitrarylaminateintegral(1.0, np.zeros((8, 2), order="F"), np.zeros(2), Z7,
                                                  np.array([2, 2], np.int32)), "nprops"),
    (lambda lam: lam.getarbitrarylaminateintegral(1.0, np.zeros((9, 2), order="F"), np.zeros(2), Z7,
                                                  np.array([2, 2], np.int32), thflag=1), "nprops"),
    (lambda lam: lam.getarbitrarylaminateintegral(1.0, np.zeros((9, 2), order="F"), np.zeros(2), Z7,
                                                  np.array([4, 3], np.int32)), "plysectionpoint"),
    (lambda lam: lam.getpartialcdwithcurvature(np.zeros((3, 2, 7), order="F"), np.zeros((11, 2), order="F"),
                                               np.zeros(2), Z7, np.array([3, 3], np.int32), 0.0, 0.0, 1), "ndim"),
    (lambda lam: lam.getpartialcdwithcurvature(np.zeros((3, 1, 7), order="F"), np.zeros((9, 2), order="F"),
                                               np.zeros(2), Z7, np.array([3, 3], np.int32), 0.0, 0.0, 1), "nprops"),
    (lambda lam: lam.getpartialcdwithcurvature(np.zeros((3, 3, 7), order="F"), np.zeros((9, 2), order="F"),
                                               np.zeros(2), Z7, np.array([3, 4], np.int32), 0.0, 0.0, 1),
     "plysectionpoint"),
    (lambda lam: lam.getintegralofmembranenormalstress(np.ones(6), np.zeros(5), np.array([3, 3, 3], np.int32),
                                                       0.1, 0.0), "nplies"),
]


@pytest.mark.parametrize("call, what", GUARDS)
def test_indices_and_counts_outside_the_stack_are_refused(zk, zerror, record, call, what):
    with pytest.raises(zerror, match="failed for .*%s" % what):
        call(zk.laminate)
    assert record()[0] == 0
