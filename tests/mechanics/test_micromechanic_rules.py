"""Closed-form micromechanics rules against NumPy transcriptions of the
published formulas, their limits at fibre fractions 0 and 1, the limiting of
the fraction, and the optional arguments and checks of their Python face."""
import math

import numpy as np
import pytest

from fixtures.micromechanics import FIBRES  # (E1f, E2f, G12f, G23f, nu12f), (Em, num)

FRACTIONS = [0.05, 0.35, 0.6, 0.75]


def four(f5):
    return np.array([f5[0], f5[1], f5[2], f5[4]])


# ---- NumPy transcriptions -------------------------------------------------------

def limited(vf):
    return min(max(vf, 0.0), 1.0)


def gm_of(m):
    return m[0] / (2.0 * (1.0 + m[1]))


def np_rom(f, m, vf):
    v = limited(vf)
    e1f, e2f, g12f, nu12f = f
    em, num = m
    gm = gm_of(m)
    return [v * e1f + (1 - v) * em, 1.0 / (v / e2f + (1 - v) / em), 1.0 / (v / g12f + (1 - v) / gm),
            v * nu12f + (1 - v) * num]


def np_halpin_tsai(f, m, vf, zeta=None):
    v = limited(vf)
    e1f, e2f, g12f, nu12f = f
    em, num = m
    gm = gm_of(m)
    ze, zg = zeta if zeta is not None else (2 + 40 * v ** 10, 1 + 40 * v ** 10)

    def ht(pf, pm, z):
        eta = (pf / pm - 1) / (pf / pm + z)
        return pm * (1 + z * eta * v) / (1 - eta * v)
    return [v * e1f + (1 - v) * em, ht(e2f, em, ze), ht(g12f, gm, zg), v * nu12f + (1 - v) * num]


def np_hopkins_chamis(f, m, vf):
    v = limited(vf)
    s = math.sqrt(v)
    e1f, e2f, g12f, nu12f = f
    em, num = m
    gm = gm_of(m)

    def hc(pf, pm):
        return pm * ((1 - s) + s / (1 - s * (1 - pm / pf)))
    return [v * e1f + (1 - v) * em, hc(e2f, em), hc(g12f, gm), v * nu12f + (1 - v) * num]


def np_chamis(f, m, vf):
    v = limited(vf)
    s = math.sqrt(v)
    em, num = m
    gm = gm_of(m)

    def ch(pf, pm):
        return pm / (1 - s * (1 - pm / pf))
    e1 = v * f[0] + (1 - v) * em
    if len(f) == 4:
        return [e1, ch(f[1], em), ch(f[2], gm), v * f[3] + (1 - v) * num]
    out = [e1, ch(f[1], em), ch(f[2], gm), ch(f[3], gm), v * f[4] + (1 - v) * num]
    if len(f) == 6:
        out.append(out[1] / (2 * out[3]) - 1)
    return out


def np_puck(f, m, vf):
    v = limited(vf)
    e1f, e2f, g12f, nu12f = f
    em, num = m
    gm = gm_of(m)
    emp = em / (1 - num ** 2)
    e2 = emp * (1 + 0.85 * v ** 2) / ((1 - v) ** 1.25 + v * emp / e2f)
    g12 = gm * (1 + 0.4 * math.sqrt(v)) / ((1 - v) ** 1.45 + v * gm / g12f)
    return [v * e1f + (1 - v) * em, e2, g12, v * nu12f + (1 - v) * num]


def np_abolinsh(f, m, vf):
    v = limited(vf)
    w = 1 - v
    e1f, e2f, g12f, nu12f = f
    em, num = m
    gm = gm_of(m)
    r = e2f / em
    k = (r - 1) * v + 1
    e2 = k * r * em / ((r * w + v) * k - (num * r - nu12f) ** 2 * v * w)
    q = g12f / gm
    return [v * e1f + w * em, e2, gm * (q * (1 + v) + w) / (q * w + 1 + v), v * nu12f + w * num]


def np_foye(lam, m):
    e1, nu12 = lam
    em, num = m
    return num * (1 + num - nu12 * em / e1) / (1 - num ** 2 + nu12 * num * em / e1)


def np_krimmer(lam, f, m, vf):
    v = limited(vf)
    w = 1 - v
    e1, e2, nu12 = lam
    e1f, e2f, _, g23f, nu12f = f
    em, num = m
    nu23f = e2f / (2 * g23f) - 1
    o = e2 / em
    n = num - (nu23f + nu12f) * em / (e1f + e2f)
    u = (1 - n ** 2) * o + n ** 2
    t = num - nu12f * em / e2f
    k2 = (e1f * v * u + e2 * w) / (w * u + ((1 - 3 * n ** 2 - 2 * n ** 3) * o + 2 * (n ** 2 + n ** 3)) * e1f / em * v)
    k1 = ((1 - t) * e2 + em * t) / ((1 - t) * o + t + 2 * t ** 2 * (1 - o))
    return [k1, k2, (k1 + k2) / (4 * (1 + num)), k2 / (2 * (1 + np_foye((e1, nu12), m))), t]


def np_lth(f, m, vf, fmflag, tcflag):
    if fmflag == 0:
        v = min(max(vf, 0.0), 0.75)
        e, d = 2 * math.sqrt(v / math.pi), 2.0
    else:
        v = min(max(vf, 0.0), 0.9)
        e, d = math.sqrt(2 * math.sqrt(3) * v / math.pi), math.sqrt(3)
    em, num = m[0], m[-1]
    if len(m) == 5:
        e2m, g12m, g23m = m[1:4]
    elif tcflag == 1:
        plain = np_lth(f, m[:2], v, fmflag, 0)
        em, e2m, g12m, g23m, num = np_krimmer((plain[0], plain[1], plain[4]), f, m[:2], v)
    else:
        e2m, g12m, g23m = em, em / (2 * (1 + num)), em / (2 * (1 + num))

    def cell(pf, pm):
        q = pm / pf
        t = 1 - q
        x = (math.atan(t * e / math.sqrt(1 - e ** 2 * (1 - q ** 2))) + math.pi / 2) / (t * math.sqrt(1 - t ** 2 * e ** 2))
        return pm * 2 / d * (d / 2 - e - math.pi / (2 * t) + x)
    return [v * f[0] + (1 - v) * em, cell(f[1], e2m), cell(f[2], g12m), cell(f[3], g23m),
            v * f[4] + (1 - v) * num]


FOUR_VALUE = {"ruleofmixture": np_rom, "halpintsai": np_halpin_tsai, "hopkinschamis": np_hopkins_chamis,
              "puck": np_puck, "abolinsh": np_abolinsh, "chamis": np_chamis}
CASES = [(name, vf) for name in FIBRES for vf in FRACTIONS]


# ---- formulas ---------------------------------------------------------------------

@pytest.mark.parametrize("rule", list(FOUR_VALUE))
@pytest.mark.parametrize("material,vf", CASES)
def test_four_value_rules_follow_their_formulas(zk, rule, material, vf):
    f5, m = FIBRES[material]
    got = getattr(zk.micromechanic, rule)(four(f5), m, vf)
    np.testing.assert_allclose(got, FOUR_VALUE[rule](four(f5), m, vf), rtol=1e-13)


@pytest.mark.parametrize("material,vf", CASES)
def test_chamis_five_and_six_values(zk, material, vf):
    f5, m = FIBRES[material]
    np.testing.assert_allclose(zk.micromechanic.chamis(f5, m, vf), np_chamis(f5, m, vf), rtol=1e-13)
    six = zk.micromechanic.chamis([*f5, 99.0], m, vf)  # the sixth value is not read
    np.testing.assert_allclose(six, np_chamis([*f5, 0.0], m, vf), rtol=1e-13)
    assert six[5] == pytest.approx(six[1] / (2 * six[3]) - 1, rel=1e-14)


@pytest.mark.parametrize("material,vf", CASES)
def test_foye_and_krimmer(zk, material, vf):
    f5, m = FIBRES[material]
    lam = np_rom(four(f5), m, vf)  # a plausible ply (E1, E2, nu12)
    lam3 = [lam[0], lam[1], lam[3]]
    assert zk.micromechanic.foye([lam[0], lam[3]], m) == pytest.approx(np_foye((lam[0], lam[3]), m), rel=1e-14)
    km = zk.micromechanic.krimmer(lam3, f5, m, vf)
    np.testing.assert_allclose(km, np_krimmer(lam3, f5, m, vf), rtol=1e-13)
    other = list(f5)
    other[2] *= 7.0  # G12f is not read
    assert zk.micromechanic.krimmer(lam3, other, m, vf).tolist() == km.tolist()


@pytest.mark.parametrize("fmflag", [0, 1, -4])
@pytest.mark.parametrize("tcflag", [0, 1, 2])
@pytest.mark.parametrize("material,vf", CASES + [("carbon", 0.8), ("glass", 0.95), ("aramid", -0.3)])
def test_lth_follows_its_formulas(zk, material, vf, fmflag, tcflag):
    f5, m = FIBRES[material]
    got = zk.micromechanic.lth(f5, m, vf, fmflag, tcflag)
    np.testing.assert_allclose(got, np_lth(f5, m, vf, fmflag, tcflag), rtol=1e-12)


def test_lth_five_matrix_values_skip_krimmer_and_other_lengths_use_first_and_last(zk):
    f5, m = FIBRES["carbon"]
    m5 = [3.5, 3.9, 1.4, 1.2, 0.33]
    with_flag = zk.micromechanic.lth(f5, m5, 0.55, 0, 1)
    assert with_flag.tolist() == zk.micromechanic.lth(f5, m5, 0.55, 0, 0).tolist()
    np.testing.assert_allclose(with_flag, np_lth(f5, m5, 0.55, 0, 0), rtol=1e-13)
    three = zk.micromechanic.lth(f5, [3.5, 7.0, 0.35], 0.55, 1, 0)  # Em = first, num = last
    np.testing.assert_allclose(three, zk.micromechanic.lth(f5, [3.5, 0.35], 0.55, 1, 0), rtol=1e-15)


def test_lth_caps_the_fraction_of_each_packing(zk):
    f5, m = FIBRES["glass"]
    lth = zk.micromechanic.lth
    assert lth(f5, m, 0.8, 0, 0).tolist() == lth(f5, m, 0.75, 0, 0).tolist()
    assert lth(f5, m, 0.97, 1, 0).tolist() == lth(f5, m, 0.9, 1, 0).tolist()
    assert lth(f5, m, 0.8, 1, 0).tolist() != lth(f5, m, 0.75, 1, 0).tolist()
    assert lth(f5, m, 0.0, 0, 0)[:2].tolist() == pytest.approx([3.0, 3.0], rel=1e-14)


def test_lth_equal_fibre_and_matrix_moduli_give_the_matrix_modulus(zk):
    em, num = 3.0, 0.25
    gm = em / (2 * (1 + num))
    fibre = [50.0, em, gm, gm, 0.3]  # transverse and shear moduli equal to the matrix's
    lh = zk.micromechanic.lth(fibre, [em, num], 0.5, 0, 0)
    assert np.all(np.isfinite(lh))
    assert lh[1:4].tolist() == pytest.approx([em, gm, gm], rel=1e-15)
    # the formula is continuous there
    near = zk.micromechanic.lth([50.0, em * (1 + 1e-6), gm, gm, 0.3], [em, num], 0.5, 0, 0)
    assert near[1] == pytest.approx(em, rel=1e-5)


# ---- limits --------------------------------------------------------------------------

@pytest.mark.parametrize("rule", list(FOUR_VALUE))
@pytest.mark.parametrize("material", list(FIBRES))
def test_no_fibres_give_the_matrix_and_full_fibres_the_fibre(zk, rule, material):
    f5, m = FIBRES[material]
    em, num = m
    gm = gm_of(m)
    fn = getattr(zk.micromechanic, rule)
    e2_0 = em / (1 - num ** 2) if rule == "puck" else em
    np.testing.assert_allclose(fn(four(f5), m, 0.0), [em, e2_0, gm, num], rtol=1e-14)
    if rule in ("ruleofmixture", "hopkinschamis", "chamis", "halpintsai"):
        np.testing.assert_allclose(fn(four(f5), m, 1.0), four(f5), rtol=1e-14)
    if rule == "puck":  # the fibre side of Puck's law
        np.testing.assert_allclose(fn(four(f5), m, 1.0)[1:3], [1.85 * f5[1], 1.4 * f5[2]], rtol=1e-14)


@pytest.mark.parametrize("rule", list(FOUR_VALUE) + ["chamis5", "krimmer"])
def test_fractions_outside_zero_one_act_as_the_nearest_end(zk, rule):
    f5, m = FIBRES["carbon"]
    if rule == "chamis5":
        fn = lambda vf: zk.micromechanic.chamis(f5, m, vf)  # noqa: E731
    elif rule == "krimmer":
        fn = lambda vf: zk.micromechanic.krimmer([120.0, 8.0, 0.3], f5, m, vf)  # noqa: E731
    else:
        fn = lambda vf: getattr(zk.micromechanic, rule)(four(f5), m, vf)  # noqa: E731
    assert fn(1.2).tolist() == fn(1.0).tolist()
    assert fn(-0.1).tolist() == fn(0.0).tolist()


# ---- optional arguments and checks ---------------------------------------------------

@pytest.mark.parametrize("vf", [0.0, 0.4, 0.9, 1.0])
def test_halpin_tsai_default_zeta(zk, vf):
    f, m = four(FIBRES["carbon"][0]), FIBRES["carbon"][1]
    ht = zk.micromechanic.halpintsai
    default = ht(f, m, vf)
    assert default.tolist() == ht(f, m, vf, zeta=[-1.0, -1.0]).tolist()
    np.testing.assert_allclose(default, ht(f, m, vf, [2 + 40 * vf ** 10, 1 + 40 * vf ** 10]), rtol=1e-14)


def test_halpin_tsai_zeta_beyond_one_and_taken_literally(zk):
    f, m = four(FIBRES["carbon"][0]), FIBRES["carbon"][1]
    ht = zk.micromechanic.halpintsai
    assert ht(f, m, 1.3).tolist() == ht(f, m, 1.3, [42.0, 41.0]).tolist()
    np.testing.assert_allclose(ht(f, m, 0.5, [-1.0, 2.0]), np_halpin_tsai(f, m, 0.5, (-1.0, 2.0)), rtol=1e-14)
    assert "Default: (2. + 40.0 * pow(vf, 10), 1. + 40.0 * pow(vf, 10), (sic))" in ht.__doc__


def test_chamis_sizes(zk, zerror):
    f5, m = FIBRES["glass"]
    ch = zk.micromechanic.chamis
    assert ch(f5[:3], m, 0.5).tolist() == [0.0] * 3
    assert ch([*f5, 1.0, 2.0], m, 0.5).tolist() == [0.0] * 7
    with pytest.raises(zerror, match=r"\(shape\(fiberprops, 0\) == csdim\) failed for 1st keyword csdim: "
                                     r"chamis:csdim=5"):
        ch([*f5, 1.0], m, 0.5, csdim=5)


@pytest.mark.parametrize("matrix,tcflag,kw,text", [
    ([3.0, 0.3], 0, {"mdim": 3}, r"\(shape\(matrixprops, 0\) == mdim\) failed for 1st keyword mdim: lth:mdim=3"),
    ([], 0, {}, r"lth:mdim=0"),
    ([3.0], 1, {}, r"lth:mdim=1"),
])
def test_lth_refuses_matrix_values_it_would_read_past(zk, zerror, matrix, tcflag, kw, text):
    with pytest.raises(zerror, match=text):
        zk.micromechanic.lth(FIBRES["glass"][0], matrix, 0.5, 0, tcflag, **kw)


def test_lth_single_matrix_value_serves_as_em_and_num(zk):
    f5 = FIBRES["glass"][0]
    np.testing.assert_allclose(zk.micromechanic.lth(f5, [0.3], 0.5, 0, 0), np_lth(f5, [0.3], 0.5, 0, 0), rtol=1e-13)
