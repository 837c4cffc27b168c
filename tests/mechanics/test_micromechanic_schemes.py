"""Mean-field homogenisation schemes: limits, options, agreement between the
equivalent estimates, composite-cylinder and Hashin-Shtrikman closed forms,
the Voigt and Reuss bounds, the dilute limit, the self-consistent iteration,
the bridging models and the generalised Mori-Tanaka scheme."""
import numpy as np
import pytest

from fixtures.micromechanics import ARAMID_FIBRE, CARBON_FIBRE as FIBRE, CARBON_MATRIX as MATRIX
from oracles.clt import iso_stiffness
from oracles.micromechanics import I6, dilute

NINE = ["dilute", "voigt", "reuss", "lielens", "moritanaka", "chow", "mura", "cscs", "hashinshtrikman"]
TWELVE = ["huang", "cumulative"]
SCHEMES = NINE + TWELVE
NO_YZRATIO = {"voigt", "reuss", "huang"}


def call(zk, name, fibre, matrix, vf, **kw):
    fn = getattr(zk.micromechanic, name)
    if name == "hashinshtrikman":
        return fn(fibre, matrix, vf, kw.pop("luflag", 0), **kw)
    return fn(fibre, matrix, vf, **kw)


def stiffness(eng):
    """Stiffness (Voigt order) of nine constants (E1, E2, E3, G23, G13, G12, nu23, nu13, nu12)."""
    e1, e2, e3, g23, g13, g12, nu23, nu13, nu12 = eng
    s = np.diag([1 / e1, 1 / e2, 1 / e3, 1 / g23, 1 / g13, 1 / g12])
    s[0, 1] = s[1, 0] = -nu12 / e1
    s[0, 2] = s[2, 0] = -nu13 / e1
    s[1, 2] = s[2, 1] = -nu23 / e2
    return np.linalg.inv(s)


def nine(e1, e2, g12, g23, nu12):
    return [e1, e2, e2, g23, g12, g12, e2 / (2 * g23) - 1, nu12, nu12]


def isotropic_fibre(e, nu):
    g = e / (2 * (1 + nu))
    return [e, e, g, g, nu]


# ---- limits and options --------------------------------------------------------------

@pytest.mark.parametrize("name", SCHEMES)
def test_no_fibres_give_the_matrix_and_full_fibres_the_fibre(zk, name):
    em, num = MATRIX
    gm = em / (2 * (1 + num))
    for vf in (0.0, -0.2):
        np.testing.assert_allclose(call(zk, name, FIBRE, MATRIX, vf)[:9], nine(em, em, gm, gm, num), rtol=1e-12)
    full = call(zk, name, FIBRE, MATRIX, 1.0)
    assert call(zk, name, FIBRE, MATRIX, 1.5).tolist() == full.tolist()
    if name not in ("dilute", "cscs"):
        np.testing.assert_allclose(full[:9], nine(*FIBRE), rtol=1e-11)


@pytest.mark.parametrize("name", SCHEMES)
def test_fractions_leaving_no_phases_give_zeros(zk, record, name):
    out = call(zk, name, FIBRE, MATRIX, 0.6, vvoid=0.3, vint=0.2)
    assert out.tolist() == [0.0] * (12 if name in TWELVE else 9)
    assert record()[0] == 0


DEFAULTS = {"vvoid": 0.0, "vint": 0.0, "interprops": [0.0, 0.0], "yzratio": 1.0, "voidtype": 0}
EXTRA_DEFAULTS = {"cscs": {"maxit": 200, "threshold": 1e-8},
                  "huang": {"strengthprops": [0.0] * 4, "cp": [0.5, 0.5]},
                  "cumulative": {"strengthprops": [0.0] * 4, "rvetype": 1}}


@pytest.mark.parametrize("name", SCHEMES)
def test_omitted_options_equal_their_defaults(zk, name):
    kw = {k: v for k, v in DEFAULTS.items() if not (k == "yzratio" and name in NO_YZRATIO)}
    kw.update(EXTRA_DEFAULTS.get(name, {}))
    for vf in (0.3, 0.7):
        assert call(zk, name, FIBRE, MATRIX, vf).tolist() == call(zk, name, FIBRE, MATRIX, vf, **kw).tolist()


@pytest.mark.parametrize("name", SCHEMES)
def test_interphase_and_void_options(zk, name):
    base = dict(vint=0.05)
    same = call(zk, name, FIBRE, MATRIX, 0.5, interprops=MATRIX, **base)
    assert call(zk, name, FIBRE, MATRIX, 0.5, **base).tolist() == same.tolist()
    assert call(zk, name, FIBRE, MATRIX, 0.5, interprops=[0.0, 0.0], **base).tolist() == same.tolist()
    assert call(zk, name, FIBRE, MATRIX, 0.5, interprops=[1.0, 0.3], **base).tolist() != same.tolist()
    voids = dict(vvoid=0.03)
    for voidtype, acts_as in ((2, 1), (-1, 0)):
        assert call(zk, name, FIBRE, MATRIX, 0.5, voidtype=voidtype, **voids).tolist() == \
            call(zk, name, FIBRE, MATRIX, 0.5, voidtype=acts_as, **voids).tolist()
    assert call(zk, name, FIBRE, MATRIX, 0.5, voidtype=1).tolist() == call(zk, name, FIBRE, MATRIX, 0.5).tolist()


@pytest.mark.parametrize("name", ["voigt", "reuss"])
def test_bounds_take_no_yzratio(zk, name):
    with pytest.raises(TypeError):
        getattr(zk.micromechanic, name)(FIBRE, MATRIX, 0.5, yzratio=2.0)


# ---- estimates against each other and against closed forms ----------------------------

@pytest.mark.parametrize("vf,kw", [(0.3, {}), (0.6, {"yzratio": 2.5}), (0.55, {"vvoid": 0.04, "vint": 0.05}),
                                   (0.5, {"vvoid": 0.02, "voidtype": 1, "interprops": [2.0, 0.4], "vint": 0.1})])
def test_mori_tanaka_chow_mura_and_lower_hashin_shtrikman_agree(zk, vf, kw):
    mt = call(zk, "moritanaka", FIBRE, MATRIX, vf, **kw)
    for name, extra in (("chow", {}), ("mura", {}), ("hashinshtrikman", {"luflag": 0}),
                        ("hashinshtrikman", {"luflag": -3})):
        np.testing.assert_allclose(call(zk, name, FIBRE, MATRIX, vf, **kw, **extra), mt, rtol=1e-12)


def plane_strain_bulk(e, nu):
    return e / (2 * (1 + nu) * (1 - 2 * nu))


def composite_cylinder(ef, nuf, em, num, c):
    """Hashin-Shtrikman / composite-cylinder values (lower bounds for a stiffer
    fibre, upper ones with the roles swapped) of isotropic phases:
    E1, nu12, G12, G23 and the transverse plane-strain bulk modulus."""
    gf, gm = ef / (2 * (1 + nuf)), em / (2 * (1 + num))
    kf, km = plane_strain_bulk(ef, nuf), plane_strain_bulk(em, num)
    d = (1 - c) / kf + c / km + 1 / gm
    e1 = c * ef + (1 - c) * em + 4 * c * (1 - c) * (nuf - num) ** 2 / d
    nu12 = c * nuf + (1 - c) * num + c * (1 - c) * (nuf - num) * (1 / km - 1 / kf) / d
    g12 = gm * (gf * (1 + c) + gm * (1 - c)) / (gf * (1 - c) + gm * (1 + c))
    k23 = km + c / (1 / (kf - km) + (1 - c) / (km + gm))
    g23 = gm + c / (1 / (gf - gm) + (1 - c) * (km + 2 * gm) / (2 * gm * (km + gm)))
    return e1, nu12, g12, g23, k23


def check_cylinder_values(got, want):
    c = stiffness(got)
    e1, nu12, g12, g23, k23 = want
    assert got[0] == pytest.approx(e1, rel=1e-12)
    assert got[8] == pytest.approx(nu12, rel=1e-12)
    assert got[5] == pytest.approx(g12, rel=1e-12)
    assert got[3] == pytest.approx(g23, rel=1e-12)
    assert (c[1, 1] + c[1, 2]) / 2 == pytest.approx(k23, rel=1e-12)


@pytest.mark.parametrize("c", [0.1, 0.45, 0.7, 0.9])
@pytest.mark.parametrize("ef,nuf,em,num", [(70.0, 0.2, 3.0, 0.35), (400.0, 0.3, 1.0, 0.45), (5.0, 0.25, 4.0, 0.1),
                                           (20.0, 0.45, 2.0, 0.2)])
def test_mori_tanaka_of_isotropic_phases_gives_the_composite_cylinder_values(zk, c, ef, nuf, em, num):
    got = zk.micromechanic.moritanaka(isotropic_fibre(ef, nuf), [em, num], c)
    check_cylinder_values(got, composite_cylinder(ef, nuf, em, num, c))


@pytest.mark.parametrize("c", [0.2, 0.6])
@pytest.mark.parametrize("ef,em,nu", [(70.0, 3.0, 0.3), (400.0, 1.0, 0.45), (5.0, 4.0, 0.1)])
def test_upper_hashin_shtrikman_swaps_the_phases(zk, c, ef, em, nu):
    """With the inclusion as reference medium the phases change roles (the
    Eshelby tensor keeps the matrix's Poisson ratio, so equal ratios here)."""
    for luflag in (1, 5):
        got = zk.micromechanic.hashinshtrikman(isotropic_fibre(ef, nu), [em, nu], c, luflag)
        check_cylinder_values(got, composite_cylinder(em, nu, ef, nu, 1 - c))


def test_upper_hashin_shtrikman_axial_shear_for_any_poisson_ratios(zk):
    ef, nuf, em, num, c = 70.0, 0.2, 3.0, 0.35, 0.4
    got = zk.micromechanic.hashinshtrikman(isotropic_fibre(ef, nuf), [em, num], c, 1)
    assert got[5] == pytest.approx(composite_cylinder(em, num, ef, nuf, 1 - c)[2], rel=1e-12)


@pytest.mark.parametrize("vf", [0.1, 0.4, 0.7, 0.95])
@pytest.mark.parametrize("fibre", [FIBRE, isotropic_fibre(70.0, 0.2), ARAMID_FIBRE])
def test_mori_tanaka_lies_between_the_voigt_and_reuss_bounds(zk, vf, fibre):
    cv, cmt, cr = (stiffness(getattr(zk.micromechanic, n)(fibre, MATRIX, vf)) for n in ("voigt", "moritanaka", "reuss"))
    scale = np.abs(cv).max()
    assert np.linalg.eigvalsh(cv - cmt).min() >= -1e-12 * scale
    assert np.linalg.eigvalsh(cmt - cr).min() >= -1e-12 * scale


def test_dilute_limit(zk):
    vf = 1e-4
    em, num = MATRIX
    gm = em / (2 * (1 + num))
    m9 = np.array(nine(em, em, gm, gm, num))
    change = {n: call(zk, n, FIBRE, MATRIX, vf)[:9] - m9
              for n in ("dilute", "moritanaka", "lielens", "hashinshtrikman", "cscs")}
    for n, d in change.items():
        np.testing.assert_allclose(d, change["dilute"], rtol=20 * vf, atol=1e-14, err_msg=n)


# ---- self-consistent iteration -----------------------------------------------------------

def test_cscs_limits(zk, record):
    em, num = MATRIX
    gm = em / (2 * (1 + num))
    cscs = zk.micromechanic.cscs
    for maxit in (0, -5):
        np.testing.assert_allclose(cscs(FIBRE, MATRIX, 0.6, maxit=maxit), nine(em, em, gm, gm, num), rtol=1e-12)
    np.testing.assert_allclose(cscs(FIBRE, MATRIX, 0.6, threshold=1e6), zk.micromechanic.dilute(FIBRE, MATRIX, 0.6),
                               rtol=1e-12)
    assert record()[0] == 0


@pytest.mark.parametrize("vf,kw", [(0.6, {}), (0.3, {"yzratio": 2.0}), (0.5, {"vvoid": 0.03, "vint": 0.05})])
def test_cscs_converges_to_its_fixed_point(zk, record, vf, kw):
    mm = zk.micromechanic
    got = mm.cscs(FIBRE, MATRIX, vf, **kw)
    assert record()[0] == 0
    # the effective stiffness reproduces itself: C = Cm + c (Cf - Cm) A(C)
    sf, sm = mm.getphasereduction(FIBRE, MATRIX, vf, vvoid=kw.get("vvoid", 0.0), vint=kw.get("vint", 0.0))
    cf, cm = np.linalg.inv(sf), np.linalg.inv(sm)
    c = min(vf + kw.get("vint", 0.0), 1.0)
    ceff = stiffness(got)
    es = mm.geteshelbytensor(11, kw.get("yzratio", 1.0), 0.0, ceff)
    a = dilute(es, cf, ceff)
    np.testing.assert_allclose(cm + c * (cf - cm) @ a, ceff, rtol=1e-7, atol=1e-7 * np.abs(ceff).max())


@pytest.mark.parametrize("kw,text", [
    ({"maxit": 1}, "CSCS did not converge within maxit passes."),
    ({"maxit": 20, "threshold": -1.0}, "CSCS did not converge within maxit passes."),
])
def test_cscs_reports_what_ends_without_convergence(zk, record, kw, text):
    out = zk.micromechanic.cscs(FIBRE, MATRIX, 0.6, **kw)
    assert np.all(np.isfinite(out))
    assert record() == (-1, text)


@pytest.mark.parametrize("k", [0, 3, 4])
def test_cscs_stops_at_a_non_finite_tensor(zk, record, k):
    fibre = list(FIBRE)
    fibre[k] = np.nan
    zk.micromechanic.cscs(fibre, MATRIX, 0.6)
    assert record() == (-1, "CSCS stopped at a non-finite concentration tensor.")


# ---- bridging models ------------------------------------------------------------------------

def bridging_matrix(zk, vf, beta=0.5, alpha=0.5):
    sf, sm = zk.micromechanic.getphasereduction(FIBRE, MATRIX, vf)
    e1f, e2f, g12f = 1 / sf[0, 0], 1 / sf[1, 1], 1 / sf[5, 5]
    em, gm = 1 / sm[0, 0], 1 / sm[5, 5]
    b = np.diag([em / e1f] + [beta + (1 - beta) * em / e2f] * 3 + [alpha + (1 - alpha) * gm / g12f] * 2)
    b[0, 1] = b[0, 2] = (sf[0, 1] - sm[0, 1]) * (b[0, 0] - b[1, 1]) / (sf[0, 0] - sm[0, 0])
    return b, sf, sm, (e1f, e2f, g12f, em, gm)


def test_huang_bridging_parameters_are_limited(zk):
    huang = zk.micromechanic.huang
    assert huang(FIBRE, MATRIX, 0.6, cp=[1.5, -1.0]).tolist() == huang(FIBRE, MATRIX, 0.6, cp=[1.0, 0.0]).tolist()
    assert huang(FIBRE, MATRIX, 0.6, cp=[0.2, 0.9]).tolist() != huang(FIBRE, MATRIX, 0.6).tolist()


@pytest.mark.parametrize("vf", [0.3, 0.6])
def test_huang_constants_and_strengths(zk, vf):
    strengths = [3500.0, 3.0, 60.0, 90.0]
    b, sf, sm, (e1f, e2f, g12f, em, gm) = bridging_matrix(zk, vf, 0.3, 0.7)
    s = (vf * sf + (1 - vf) * sm @ b) @ np.linalg.inv(vf * I6 + (1 - vf) * b)
    hg = zk.micromechanic.huang(FIBRE, MATRIX, vf, cp=[0.3, 0.7], strengthprops=strengths)
    np.testing.assert_allclose(hg[:9], zk.micromechanic.getengconstsfromcompliancematrix(s), rtol=1e-12)
    ud = zk.micromechanic.getudstrengthfrombridgingmatrix(b, [e1f, e2f, g12f, strengths[0]],
                                                          [em, gm] + strengths[1:], vf)
    np.testing.assert_allclose(hg[9:], ud, rtol=1e-12)
    assert not zk.micromechanic.huang(FIBRE, MATRIX, vf, cp=[0.3, 0.7])[9:].any()


def test_cumulative_strengths(zk):
    ch = zk.micromechanic.cumulative
    assert not ch(FIBRE, MATRIX, 0.6)[9:].any()
    assert not ch(FIBRE, MATRIX, 0.6, strengthprops=[0.0] * 4)[9:].any()
    with_strengths = ch(FIBRE, MATRIX, 0.6, strengthprops=[3500.0, 3.0, 60.0, 90.0])
    assert np.all(with_strengths[9:] != 0) and np.all(np.isfinite(with_strengths))
    assert with_strengths[:9].tolist() == ch(FIBRE, MATRIX, 0.6)[:9].tolist()


def numpy_cumulative(zk, vf, yzratio, rvetype, strengths):
    """The calibrated bridging model rebuilt in NumPy from the module's
    reference results (Mori-Tanaka, LTH with Krimmer's matrix, Foye)."""
    mm = zk.micromechanic
    sf, sm = mm.getphasereduction(FIBRE, MATRIX, vf)
    cf, cm = np.linalg.inv(sf), np.linalg.inv(sm)
    v, w = vf, 1 - vf
    nu12f, em, num = FIBRE[4], MATRIX[0], MATRIX[1]
    mt = mm.moritanaka(FIBRE, MATRIX, v)
    lh = mm.lth(FIBRE, MATRIX, v, rvetype, 1)
    e1mt, e2mt, g12mt, nu12mt = mt[0], mt[1], mt[5], mt[8]
    e1l, e2l, g12l, nu12l = lh[0], lh[1], lh[2], lh[4]
    nu23mt, nu23l = mm.foye([e1mt, nu12mt], MATRIX), mm.foye([e1l, nu12l], MATRIX)

    def cylinder(ratio):
        return dilute(mm.geteshelbytensor(1, ratio, num), cf, cm)
    b1, b2 = cf @ cylinder(1.0) @ sm, cf @ cylinder(yzratio) @ sm
    t0 = np.linalg.inv(b1)
    t = t0.copy()
    t[0, 0] = t0[0, 0] * e1mt / e1l
    t[1, 1] = t[2, 2] = t0[1, 1] * e2mt / e2l
    t[3, 3] = t0[3, 3] * e2mt / e2l
    t[4, 4] = t[5, 5] = t0[4, 4] * g12mt / g12l
    t[1, 2] = t[2, 1] = t0[1, 2] * (w * nu23mt + v * nu12f) / (w * nu23l + v * nu12f)
    u, p, r = t[0, 0], t[1, 1], t[1, 2]
    d12, d11 = sf[0, 1] - sm[0, 1], sf[0, 0] - sm[0, 0]
    vv = ((p * w + v) * d12 * (u - p) - (u * w + v) * d12 * r + d12 * w * r * r) / ((p * w + v) * d11 - d11 * w * r)
    t[0, 1] = t[0, 2] = vv
    t[1, 0] = t[2, 0] = (e1mt / e2mt) * t0[0, 1] * t0[1, 0] / ((e1l / e2l) * vv)
    tb = np.linalg.inv(b2) @ t @ b1
    s = (v * sf + w * sm @ tb) @ np.linalg.inv(v * I6 + w * tb)
    ud = mm.getudstrengthfrombridgingmatrix(t, [*FIBRE[:3], strengths[0]], [em, 0.0] + strengths[1:], v)
    return np.concatenate([mm.getengconstsfromcompliancematrix(s), ud])


@pytest.mark.parametrize("vf,yzratio,rvetype", [(0.3, 1.0, 1), (0.6, 1.0, 0), (0.55, 2.0, 1)])
def test_cumulative_against_numpy(zk, vf, yzratio, rvetype):
    strengths = [3500.0, 3.0, 60.0, 90.0]
    got = zk.micromechanic.cumulative(FIBRE, MATRIX, vf, yzratio=yzratio, rvetype=rvetype, strengthprops=strengths)
    np.testing.assert_allclose(got, numpy_cumulative(zk, vf, yzratio, rvetype, strengths), rtol=1e-10)


@pytest.mark.parametrize("rvetype", [0, 1, 7])
def test_cumulative_lies_near_the_mori_tanaka_estimate(zk, rvetype):
    """The calibration scales the circular-fibre bridging tensor to the
    Mori-Tanaka / LTH ratios, so the result stays a plausible ply."""
    ch = zk.micromechanic.cumulative(FIBRE, MATRIX, 0.55, rvetype=rvetype)
    mt = zk.micromechanic.moritanaka(FIBRE, MATRIX, 0.55)
    np.testing.assert_allclose(ch[:9], mt, rtol=0.25)
    assert np.linalg.eigvalsh(stiffness(ch[:9])).min() > 0


# ---- generalised Mori-Tanaka ------------------------------------------------------------------

def stack(*ms):
    return np.asfortranarray(np.stack(ms, axis=2))


def test_generalized_mori_tanaka_without_inclusions_is_the_reference(zk):
    gmt = zk.micromechanic.generalizedmoritanaka
    c0 = iso_stiffness(3.5, 0.35)
    cinc = stack(iso_stiffness(70.0, 0.2), iso_stiffness(10.0, 0.3))
    esh = stack(zk.micromechanic.geteshelbytensor(0, 1.0, 0.35), zk.micromechanic.geteshelbytensor(1, 1.0, 0.35))
    np.testing.assert_allclose(gmt(cinc, esh, [0.0, 0.0], c0), c0, rtol=1e-13)
    one = gmt(cinc[:, :, :1], esh[:, :, :1], [0.3], c0)  # ninc 1
    assert one.shape == (6, 6) and not np.allclose(one, c0)


@pytest.mark.parametrize("c", [0.05, 0.2, 0.4])
@pytest.mark.parametrize("e,nu", [(3.5, 0.35), (70.0, 0.2)])
def test_generalized_mori_tanaka_of_spherical_voids(zk, c, e, nu):
    c0 = iso_stiffness(e, nu)
    s0 = zk.micromechanic.geteshelbytensor(0, 1.0, nu)
    got = zk.micromechanic.generalizedmoritanaka(stack(np.zeros((6, 6))), stack(s0), [c], c0)
    km, gm = e / (3 * (1 - 2 * nu)), e / (2 * (1 + nu))
    k_hs = km + c / (-1 / km + 3 * (1 - c) / (3 * km + 4 * gm))
    g_hs = gm + c / (-1 / gm + 6 * (1 - c) * (km + 2 * gm) / (5 * gm * (3 * km + 4 * gm)))
    assert (got[0, 0] + 2 * got[0, 1]) / 3 == pytest.approx(k_hs, rel=1e-12)
    assert got[3, 3] == pytest.approx(g_hs, rel=1e-12)


def test_generalized_mori_tanaka_sizes(zk, zerror):
    gmt = zk.micromechanic.generalizedmoritanaka
    c0 = iso_stiffness(3.5, 0.35)
    three = stack(c0, c0, c0)
    with pytest.raises(zerror, match=r"\(shape\(cinc, 2\) == ninc\) failed for 1st keyword ninc: "
                                     r"generalizedmoritanaka:ninc=2"):
        gmt(three, three, [0.1] * 3, c0, ninc=2)
    with pytest.raises(ValueError, match="`eshinc`"):
        gmt(three, stack(c0, c0), [0.1] * 3, c0)
    with pytest.raises(ValueError, match="`vinc`"):
        gmt(three, three, [0.1] * 2, c0)
