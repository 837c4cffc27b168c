"""Transverse stress recovery (module laminate): distribution tables with
curvature, the table at any height, shear stresses of the plies, the
transverse normal stress and the membrane contribution of a curved shell."""
import numpy as np
import pytest

from fixtures.plies import CFRP_SHEAR as PLY, GFRP as GLASS
from oracles.clt import clt, qbar_full

MARK = 2147483647


def one_section(angles, t, mats=None):
    n = len(angles)
    sl = np.ones((n, 1), np.int32, order="F")
    o = np.asfortranarray(np.array(angles, float)[:, None])
    th = np.asfortranarray(np.array(t, float)[:, None])
    mats = [PLY] * n if mats is None else mats
    e = np.asfortranarray(np.array(mats, float).T[:, :, None])
    return sl, o, th, e


@pytest.mark.parametrize("csflag, fgflag, rows", [
    (1, 1, [(0, 0, 0, 0), (0.75, 0, 0, 0.75), (0, 0, 0, 0)]),
    (0, 1, [(0, 0, 0, 0), (0.5, 0, 0, 0.5), (1, 0, 0, 1)]),
    (1, 0, [(0, 0, 0, 0), (-0.5, 0, 0, -0.5), (-1, 0, 0, -1)]),
])
def test_single_ply_tables(zk, csflag, fgflag, rows):
    sl, o, t, e = one_section([0.0], [2.0])
    z = zk.laminate.getsectionzcoord(sl, t)
    fg = zk.laminate.getarbitrarysectionfg(sl, o, t, z, e, csflag, fgflag)
    np.testing.assert_allclose(fg[:, :, 0], rows, atol=1e-12)
    np.testing.assert_array_equal(fg, zk.laminate.getarbitrarysectionfg(sl, o, t, z, e, csflag, fgflag,
                                                                        xycurv=[0.0, 0.0]))


def test_flat_tables_are_the_quadrature_distribution(zk):
    angles, t = [0.0, 45.0, -30.0, 90.0], [0.2, 0.1, 0.25, 0.15]
    sl, o, th, e = one_section(angles, t)
    z = zk.laminate.getsectionzcoord(sl, th)[:, 0]
    fg = zk.laminate.getarbitrarysectionfg(sl, o, th, z[:, None].copy(order="F"), e, 1, 1)[:, :, 0]
    a, b, d = clt(e[:, :, 0], angles, t)
    inv = np.linalg.inv(np.block([[a, b], [b, d]]))
    # mid-plane strains and curvatures per unit moment: the right-hand column of the inverse
    em, dt = -inv[:3, 3:], inv[3:, 3:]
    zf = np.concatenate([[0.0], np.cumsum(t)]) - sum(t) / 2
    for l, zl in enumerate(z):
        k = min(l // 2, 3)
        p = [sum(qbar_full(PLY, angles[j]) * (zf[j + 1] ** n - zf[j] ** n) / n for j in range(k))
             + qbar_full(PLY, angles[k]) * (zl**n - zf[k] ** n) / n for n in (1, 2)]
        f = p[0] @ em - p[1] @ dt
        np.testing.assert_allclose(fg[l], [f[1, 1], f[2, 0], f[2, 1], f[0, 0]], rtol=1e-9, atol=1e-9)


# Stacks without mid-plane symmetry (B != 0) of two materials.
UNSYMMETRIC = [
    ([0, 90, 0, 90], [0.1, 0.2, 0.15, 0.25], [PLY, GLASS, GLASS, PLY]),
    ([90, 0, 90], [0.3, 0.1, 0.15], [GLASS, PLY, PLY]),
    ([30, -45, 0, 60], [0.1, 0.2, 0.15, 0.25], [PLY, GLASS, PLY, GLASS]),
    ([45, -30, 90], [0.2, 0.1, 0.3], [GLASS, PLY, PLY]),
]


@pytest.mark.parametrize("angles, t, mats", UNSYMMETRIC)
def test_moment_gradient_tables_of_unsymmetric_stacks(zk, angles, t, mats):
    # equilibrium: no shear stress at the free faces, and the stresses through
    # the thickness add up to the shear force (Simpson's rule per ply is exact
    # for the quadratic distribution)
    lam = zk.laminate
    sl, o, th, e = one_section(angles, t, mats)
    z = lam.getsectionzcoord(sl, th)
    dist = lam.getarbitrarysectionfg(sl, o, th, z, e, 1, 1)[:, :, 0]
    share = lam.getarbitrarysectionfg(sl, o, th, z, e, 0, 1)[:, :, 0]
    scale = np.abs(dist).max()
    assert np.abs(dist[0]).max() < 1e-12 * scale and np.abs(dist[-1]).max() < 1e-12 * scale
    simpson = sum(tk / 6 * (dist[2 * k] + 4 * dist[2 * k + 1] + dist[2 * k + 2]) for k, tk in enumerate(t))
    np.testing.assert_allclose(simpson, [1, 0, 0, 1], atol=1e-12)
    np.testing.assert_allclose(share[-1], [1, 0, 0, 1], atol=1e-12)
    assert not share[0].any()


def test_marker_sections_of_the_tables(zk, record):
    sl = np.asfortranarray(np.array([[1, MARK], [MARK, MARK], [MARK, 3]], np.int32).T)
    o = np.zeros((2, 3), order="F")
    t = np.full((2, 3), 0.5, order="F")
    e = np.asfortranarray(np.repeat(np.repeat(PLY[:, None, None], 2, axis=1), 3, axis=2))
    z = zk.laminate.getsectionzcoord(sl, t)
    fg = zk.laminate.getarbitrarysectionfg(sl, o, t, z, e, 1, 1)
    assert fg[1, 0, 0] != 0 and not fg[3:, :, 0].any()
    assert not fg[:, :, 1].any() and not fg[:, :, 2].any()
    # the section with the marker in slot 1 is computed as an empty one
    assert record() == (-2, "Matrix inverse becomes numerically singular!")


def test_curvature_scales_the_rows(zk):
    sl, o, t, e = one_section([0.0, 90.0], [0.5, 0.5])
    z = zk.laminate.getsectionzcoord(sl, t)
    flat = zk.laminate.getarbitrarysectionfg(sl, o, t, z, e, 1, 1)
    bent = zk.laminate.getarbitrarysectionfg(sl, o, t, z, e, 1, 1, xycurv=[0.2, -0.1])
    assert np.abs(bent - flat).max() > 1e-6
    assert np.abs(bent - flat).max() < 0.2 * np.abs(flat).max()


def test_table_at_any_height(zk, record):
    z = np.array([-1.0, -0.5, 0.0, 0.5, 1.0])
    f = np.asfortranarray(np.arange(20.0).reshape(5, 4))
    lam = zk.laminate
    np.testing.assert_array_equal(lam.getarbitrarysmallf(2, 0.5, z, f), f[3].reshape(2, 2))
    mid = lam.getarbitrarysmallf(1, -0.25, z, f)  # rows linear in height here
    np.testing.assert_allclose(mid, (f[1] + f[2]).reshape(2, 2) / 2)
    assert record()[0] == 0
    out = lam.getarbitrarysmallf(1, 0.25, z, f)
    np.testing.assert_allclose(out, (f[2] + (f[2] - f[1]) / 2).reshape(2, 2))
    assert record() == (-2, "Error during the calculation of f(z)")


def test_shear_stresses_at_the_section_points(zk):
    f = np.asfortranarray(np.array([[1, 0, 0, 1], [2, 0, 0, 2], [3, 0, 0, 3], [4, 0, 0, 4], [5, 0, 0, 5]], float))
    r = np.array([1.0, 0.5])
    lam = zk.laminate
    o = np.zeros(2)
    for nspt, rows in ((3, [0, 1, 2, 2, 3, 4]), (2, [0, 2, 2, 4]), (1, [2, 4])):
        x = lam.getext2dshearstress(r, o, f, nspt)
        np.testing.assert_allclose(x, f[rows][:, [0]] * r)
    assert lam.getext2dshearstress(r, o, f, 0).shape == (0, 2)
    eye = np.asfortranarray(np.tile([1.0, 0, 0, 1], (3, 1)))
    np.testing.assert_allclose(lam.getext2dshearstress(np.array([1.0, 0.0]), np.array([90.0]), eye, 3),
                               [[0, 1]] * 3, atol=1e-15)


def test_normal_stress_through_the_thickness(zk):
    lam = zk.laminate
    z = np.array([-0.5, -0.3, -0.1, 0.1, 0.3, 0.4, 0.5])
    f = np.asfortranarray(np.tile([0.0, 0.0, 1.0, 0.0], (7, 1)))
    zero = np.zeros(2)
    assert not lam.getnormalstressfrombottom(zero, zero, z, f).any()
    np.testing.assert_array_equal(lam.getnormalstressfromtop(zero, zero, 2.5, z, f), 2.5)
    np.testing.assert_allclose(lam.getnormalstressfrombottom(np.array([1.0, 0.0]), zero, z, f), -(z + 0.5),
                               atol=1e-15)
    np.testing.assert_allclose(lam.getnormalstressfromtop(np.array([1.0, 0.0]), zero, 2.5, z, f), 2.5 + 0.5 - z,
                               atol=1e-14)
    # a parabolic gradient is integrated exactly
    fq = np.asfortranarray(np.column_stack([z**2, 0 * z, 0 * z, 0 * z]))
    np.testing.assert_allclose(lam.getnormalstressfrombottom(zero, np.array([3.0, 0.0]), z, fq),
                               -(z**3 + 0.125), atol=1e-14)


def test_membrane_contribution_of_a_curved_shell(zk):
    lam = zk.laminate
    z = np.array([-0.25, -0.125, 0.0, 0.125, 0.25])
    counts = np.array([3, 3], np.int32)
    np.testing.assert_allclose(lam.getintegralofmembranenormalstress(np.ones(4), z, counts, 0.5, 0.0),
                               [0, -1 / 17, -0.125, -0.2, -2 / 7], rtol=1e-14)
    assert not lam.getintegralofmembranenormalstress(np.ones(4), z, counts, 0.0, 0.3).any()
    # every count uses the same three heights per ply
    np.testing.assert_array_equal(lam.getintegralofmembranenormalstress(np.ones(4), z, np.array([5, 1], np.int32),
                                                                        0.5, 0.0),
                                  lam.getintegralofmembranenormalstress(np.ones(4), z, counts, 0.5, 0.0))
    # linear stress per ply, kj: against Gauss-Legendre integration (exact for the quadratic integrand)
    sbt = np.array([1.0, 3.0, -2.0, 0.5])
    got = lam.getintegralofmembranenormalstress(sbt, z, counts, 0.4, 0.7)
    x, w = np.polynomial.legendre.leggauss(4)

    def integral(lo, hi, sb, st, zb, zt):
        s = (hi - lo) / 2 * x + (hi + lo) / 2
        return (hi - lo) / 2 * np.sum(w * (sb + (st - sb) * (s - zb) / (zt - zb)) * (1 - 0.7 * s))

    below = integral(-0.25, 0.0, 1.0, 3.0, -0.25, 0.0)
    raw = [0.0, integral(-0.25, -0.125, 1.0, 3.0, -0.25, 0.0), below,
           below + integral(0.0, 0.125, -2.0, 0.5, 0.0, 0.25), below + integral(0.0, 0.25, -2.0, 0.5, 0.0, 0.25)]
    np.testing.assert_allclose(got, -0.4 * np.array(raw) / ((1 - 0.4 * z) * (1 - 0.7 * z)), rtol=1e-13, atol=1e-15)


def test_partial_cd_without_curvature_integrates_the_distribution(zk):
    # zero curvatures: x(z) = x(zb) + X (z - zb)^2 / 2 + (z - zb) p(zb) per ply
    lam = zk.laminate
    props = np.asfortranarray(np.column_stack([PLY, PLY]))
    o = np.array([0.0, 30.0])
    z = np.array([-0.4, -0.2, 0.0, 0.3, 0.6])
    counts = np.array([2, 2], np.int32)
    pij = np.asfortranarray(np.random.default_rng(4).normal(size=(3, 3, 5)))
    x = lam.getpartialcdwithcurvature(pij, props, o, z, counts, 0.0, 0.0, 0)
    expected = np.zeros((3, 3, 5))
    for k, (b, ps) in enumerate(((0, (1, 2)), (2, (3, 4)))):
        for p in ps:
            d = z[p] - z[b]
            expected[:, :, p] = expected[:, :, b] + qbar_full(PLY, o[k]) * d * d / 2 + d * pij[:, :, b]
    np.testing.assert_allclose(x, expected, rtol=1e-12, atol=1e-9)


@pytest.mark.parametrize("call, text", [
    (lambda lam: lam.getarbitrarysmallf(1, 0.0, np.zeros(4), np.zeros((3, 4))),
     "(shape(zcoord, 0) == 1 + 2 * nplies) failed for 1st keyword nplies: getarbitrarysmallf:nplies=1"),
    (lambda lam: lam.getnormalstressfromtop(np.zeros(2), np.zeros(2), 0.0, np.zeros(5), np.zeros((7, 4)), 3),
     "(shape(zcoord, 0) == 1 + 2 * nplies) failed for 1st keyword nplies: getnormalstressfromtop:nplies=3"),
    (lambda lam: lam.getintegralofmembranenormalstress(np.zeros(5), np.zeros(9), np.ones(2, np.int32), 0.1, 0.0),
     "(shape(sbt, 0) == 2 * nplies) failed for 2nd keyword nplies: getintegralofmembranenormalstress:nplies=2"),
    (lambda lam: lam.getintegralofmembranenormalstress(np.zeros(5), np.zeros(9), np.ones(2, np.int32), 0.1, 0.0,
                                                       nzcrd=8),
     "(shape(plyzcoord, 0) == nzcrd) failed for 1st keyword nzcrd: getintegralofmembranenormalstress:nzcrd=8"),
    (lambda lam: lam.getvoigteffectivestiffness(np.zeros(3), np.zeros((6, 6, 3), order="F"), nvols=2),
     "(shape(volratios, 0) == nvols) failed for 1st keyword nvols: getvoigteffectivestiffness:nvols=2"),
])
def test_check_messages(zk, zerror, call, text):
    with pytest.raises(zerror) as info:
        call(zk.laminate)
    assert str(info.value) == text
