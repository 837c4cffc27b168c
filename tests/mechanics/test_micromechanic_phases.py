"""Phase preparation (fibre bundles, porous resin, phase reduction) and the
strengths of a unidirectional ply from a bridging matrix."""
import numpy as np
import pytest

from fixtures.micromechanics import CARBON_FIBRE as FIBRE, CARBON_MATRIX as MATRIX

I6 = np.eye(6)


def iso_compliance(e, nu):
    s = np.full((3, 3), -nu / e)
    s[np.arange(3), np.arange(3)] = 1 / e
    out = np.zeros((6, 6))
    out[:3, :3] = s
    out[np.arange(3, 6), np.arange(3, 6)] = 2 * (1 + nu) / e
    return out


def moduli(s):
    """Bulk and shear modulus of an isotropic compliance."""
    c = np.linalg.inv(s)
    return (c[0, 0] + 2 * c[0, 1]) / 3, c[3, 3]


# ---- phase reduction -------------------------------------------------------------------

def test_plain_phases(zk):
    pr = zk.micromechanic.getphasereduction
    sf, sm = pr(FIBRE, MATRIX, 0.6)
    np.testing.assert_allclose(sf, zk.micromechanic.getvoigtcompliancematrix(FIBRE), rtol=1e-15)
    np.testing.assert_allclose(sm, iso_compliance(*MATRIX), rtol=1e-15)
    for vf in (1.5, 0.0, -2.0):
        assert [x.tolist() for x in pr(FIBRE, MATRIX, vf)] == [sf.tolist(), sm.tolist()]


@pytest.mark.parametrize("kw", [{"vint": 0.3, "vvoid": 0.2}, {"vvoid": 0.5}, {"vint": 0.45},
                                {"vint": 2.0}])
def test_fractions_above_one_give_no_phases(zk, record, kw):
    sf, sm = zk.micromechanic.getphasereduction(FIBRE, MATRIX, 0.6, **kw)
    assert not sf.any() and not sm.any()
    assert record()[0] == 0


@pytest.mark.parametrize("interprops", [(0.0, 0.0), (-5.0, 0.3)])
def test_interphase_without_constants_takes_the_matrix(zk, interprops):
    pr = zk.micromechanic.getphasereduction
    sf, sm = pr(FIBRE, MATRIX, 0.55, vint=0.05, interprops=interprops)
    want = pr(FIBRE, MATRIX, 0.55, vint=0.05, interprops=MATRIX)
    assert [sf.tolist(), sm.tolist()] == [want[0].tolist(), want[1].tolist()]
    assert sf.tolist() == pr(FIBRE, MATRIX, 0.55, vint=0.05)[0].tolist()
    bundle = zk.micromechanic.getfiberbundlecompliancematrix(
        zk.micromechanic.getvoigtcompliancematrix(FIBRE), iso_compliance(*MATRIX), 0.55, 0.05)
    np.testing.assert_allclose(sf, bundle, rtol=1e-15)


@pytest.mark.parametrize("voidtype,same_as", [(5, 1), (2, 1), (-3, 0), (-1, 0)])
def test_void_descriptions(zk, voidtype, same_as):
    pr = zk.micromechanic.getphasereduction
    assert pr(FIBRE, MATRIX, 0.5, vvoid=0.04, voidtype=voidtype)[1].tolist() == \
        pr(FIBRE, MATRIX, 0.5, vvoid=0.04, voidtype=same_as)[1].tolist()
    assert pr(FIBRE, MATRIX, 0.5, voidtype=voidtype)[1].tolist() == pr(FIBRE, MATRIX, 0.5)[1].tolist()
    spheres = zk.micromechanic.getporousresincompliancematrix(iso_compliance(*MATRIX), 0.04, 0)
    np.testing.assert_allclose(pr(FIBRE, MATRIX, 0.5, vvoid=0.04)[1], spheres, rtol=1e-15)


def test_omitted_options_equal_explicit_defaults(zk):
    pr = zk.micromechanic.getphasereduction
    a = pr(FIBRE, MATRIX, 0.5)
    b = pr(FIBRE, MATRIX, 0.5, vvoid=0.0, vint=0.0, interprops=[0.0, 0.0], voidtype=0)
    assert [x.tolist() for x in a] == [x.tolist() for x in b]


# ---- fibre bundle and porous resin -------------------------------------------------------

def test_bundle_without_interphase_is_the_fibre(zk):
    sf = zk.micromechanic.getvoigtcompliancematrix(FIBRE)
    sfb = zk.micromechanic.getfiberbundlecompliancematrix(sf, iso_compliance(1.0, 0.3), 0.6, 0.0)
    np.testing.assert_allclose(sfb, sf, rtol=1e-12, atol=1e-16)


def test_bundle_of_equal_phases_is_that_phase(zk):
    s = iso_compliance(10.0, 0.3)
    np.testing.assert_allclose(zk.micromechanic.getfiberbundlecompliancematrix(s, s, 0.6, 0.2), s,
                               rtol=1e-12, atol=1e-16)


@pytest.mark.parametrize("c", [0.01, 0.1, 0.3, 0.6])
@pytest.mark.parametrize("e,nu", [(3.5, 0.35), (70.0, 0.2), (1.0, 0.0), (2.0, 0.45)])
def test_spherical_voids_give_the_hashin_shtrikman_upper_bounds(zk, c, e, nu):
    spm = zk.micromechanic.getporousresincompliancematrix(iso_compliance(e, nu), c, 0)
    km, gm = e / (3 * (1 - 2 * nu)), e / (2 * (1 + nu))
    k_hs = km + c / (-1 / km + 3 * (1 - c) / (3 * km + 4 * gm))
    g_hs = gm + c / (-1 / gm + 6 * (1 - c) * (km + 2 * gm) / (5 * gm * (3 * km + 4 * gm)))
    k, g = moduli(spm)
    assert (k, g) == (pytest.approx(k_hs, rel=1e-12), pytest.approx(g_hs, rel=1e-12))
    np.testing.assert_allclose(spm, iso_compliance(9 * k * g / (3 * k + g), (3 * k - 2 * g) / (6 * k + 2 * g)),
                               rtol=1e-11, atol=1e-15)


def test_porous_resin_without_voids(zk):
    sm = iso_compliance(3.5, 0.35)
    porous = zk.micromechanic.getporousresincompliancematrix
    np.testing.assert_allclose(porous(sm, 0.0, 0), sm, rtol=1e-14)
    np.testing.assert_allclose(porous(sm, 0.0, 2), sm, rtol=1e-14)
    np.testing.assert_allclose(porous(sm, 0.0, 1), sm, rtol=1e-14)  # isotropic already


SHAPES = [(1, 1.5, 0.07), (1, 2.5, 0.12), (2, 3.73, 0.15), (2, 3.69, 0.27), (2, 4.05, 0.15),
          (3, 0.245, 0.10), (3, 0.13, 0.09), (3, 0.07, 0.05)]


@pytest.mark.parametrize("c", [0.0, 0.02, 0.1])
def test_eight_void_shapes_mixed_and_made_isotropic(zk, c):
    mm = zk.micromechanic
    sm = iso_compliance(3.5, 0.35)
    cm = np.linalg.inv(sm)
    mix = sum(w * np.linalg.inv(I6 - mm.geteshelbytensor(k, r, 0.35)) for k, r, w in SHAPES)
    sp = np.linalg.inv((1 - c) * np.linalg.inv((1 - c) * I6 + c * mix) @ cm)
    e = 3 / np.trace(sp[:3, :3])
    nu = -e * (sp[:3, :3].sum() - np.trace(sp[:3, :3])) / 6
    g = 3 / np.trace(sp[3:, 3:])
    want = mm.getvoigtcompliancematrix([e, e, g, g, nu])
    got = mm.getporousresincompliancematrix(sm, c, 1)
    np.testing.assert_allclose(got, want, rtol=1e-12)
    assert got[1, 2] == pytest.approx(-(e / (2 * g) - 1) / e, rel=1e-12)


def test_more_voids_soften_the_resin(zk):
    sm = iso_compliance(3.5, 0.35)
    porous = zk.micromechanic.getporousresincompliancematrix
    for voidtype in (0, 1):
        moduli_by_c = [moduli(porous(sm, c, voidtype)) for c in (0.0, 0.05, 0.1, 0.2)]
        assert all(a[0] > b[0] and a[1] > b[1] for a, b in zip(moduli_by_c, moduli_by_c[1:]))


# ---- bridging strength ----------------------------------------------------------------------

BRIDGE = np.diag([0.02, 0.45, 0.45, 0.45, 0.3, 0.3])
BRIDGE[0, 1] = BRIDGE[0, 2] = -0.01
FIB4 = [230.0, 15.0, 24.0, 3500.0]
MAT5 = [3.5, 1.3, 2.0, 60.0, 90.0]


def numpy_ud_strength(b, f, m, vf):
    v = min(max(vf, 0.0), 1.0)
    w = 1 - v
    e1f, e2f, g12f, xf = f
    em2, ym, yu = m[2:]
    a11, a12, a22, a66 = b[0, 0], b[0, 1], b[1, 1], b[5, 5]
    ab = np.array([[a11, a12, 0], [0, a22, 0], [0, 0, a66]])
    u = a22 * w + v
    fc = np.diag([1 / (a11 * w + v), 1 / u, 1 / (a66 * w + v)])
    fc[0, 1] = -a12 * w / (a11 * w * u + v)
    mc = fc @ ab
    d = [v * e1f + w * em2, v * e2f + w * (e2f + em2) / 2, 3 * v * g12f + w * (em2 + 3 * g12f) / 2]
    pf = [e1f / d[0], e2f / d[1], 3 * g12f / d[2]]
    pm = [em2 / d[0], (e2f + em2) / (2 * d[1]), (em2 + 3 * g12f) / (2 * d[2])]
    out = []
    for j in range(3):
        y = ym if j < 2 else ym / np.sqrt(3)
        s1 = min(xf / fc[j, j], y / mc[j, j])
        out.append(min((xf - (fc[j, j] - pf[j]) * s1) / pf[j], (yu - (mc[j, j] - pm[j]) * s1) / pm[j]))
    return out


@pytest.mark.parametrize("vf", [0.0, 0.3, 0.6, 0.9])
def test_bridging_strengths(zk, vf):
    ud = zk.micromechanic.getudstrengthfrombridgingmatrix(BRIDGE, FIB4, MAT5, vf)
    np.testing.assert_allclose(ud, numpy_ud_strength(BRIDGE, FIB4, MAT5, vf), rtol=1e-13)


@pytest.mark.parametrize("xf,ym", [(3500.0, 60.0), (3500.0, 1.0), (50.0, 60.0)])
def test_bridging_longitudinal_strength_of_fibres_alone(zk, xf, ym):
    em2, yu, e1f, a11 = MAT5[2], MAT5[4], FIB4[0], BRIDGE[0, 0]
    mat = [3.5, 1.3, em2, ym, yu]
    fib = FIB4[:3] + [xf]
    s1 = min(xf, ym / a11)
    want = min(xf, (yu - (a11 - em2 / e1f) * s1) * e1f / em2)
    ud = zk.micromechanic.getudstrengthfrombridgingmatrix(BRIDGE, fib, mat, 1.0)
    assert ud[0] == pytest.approx(want, rel=1e-14)
    assert ud.tolist() == zk.micromechanic.getudstrengthfrombridgingmatrix(BRIDGE, fib, mat, 1.7).tolist()
