"""Failure-mode dispatchers and damage data sets (module damage)."""
import ctypes
import math

import numpy as np
import pytest

from criterion_tables import TABLES, last, rows
from fixtures.damage import ELASTIC, ply_tables

BIG = 1.7976931348623157e308
LAYER, ISEC = 2, 2


def columns(nlayer=3, nsec=2, nprops=4):
    """Property tables whose columns differ, so a wrong column shows."""
    pe, ps = ply_tables(nlayer, nsec)
    pd = np.full((nprops, nlayer, nsec), BIG, order="F")
    return pe, ps, pd, np.zeros((nlayer, nsec), order="F")


STRESSES = {
    "tension": np.array([900.0, 60.0, 12.0, 45.0, 20.0, 15.0]),
    "compression": np.array([-700.0, -180.0, -30.0, 50.0, 25.0, 35.0]),
    "low": np.array([100.0, -20.0, -5.0, 10.0, 5.0, 5.0]),
}


def strength(ps, layer=LAYER, isec=ISEC):
    return ps[:, layer - 1, isec - 1]


def general_direct(zk, code, s, x):
    g = zk.gpcollection
    s11, s22, s33, s12, s13, s23 = s
    xt11, xt22, xt33, xc11, xc22, xc33, x12, x13, x23, ilss = x
    return {
        1: lambda: g.gpmaxnominal(s11, xt11, xc11),
        2: lambda: g.gpquadnominal(s11, s12, s13, xt11, x12, x13),
        3: lambda: g.gplininteraction(s11, s22, s12, xt11, xc11, xt22, xc22, x12),
        4: lambda: g.gpquadinteraction(s11, s22, s12, xt11, xc11, xt22, xc22, x12),
        5: lambda: g.gpnorrisinteraction(s11, s22, s12, xt11, xc11, xt22, xc22, x12),
        6: lambda: g.gpyamadasuninteraction(s11, s12, s13, xt11, xc11, x12, x13),
        7: lambda: g.gppolycamanho(s11, s22, s33, s12, s13, s23, xt11, xc11, xt22, xc22, x12, x13, x23, xint=0.0),
        8: lambda: g.gppolynomial(s11, s22, s33, s12, s13, s23, xt11, xc11, xt22, xc22, xt33, xc33, x12, x13, x23),
    }[code]()


def fibre_direct(zk, code, s, x, e):
    f = zk.fbcollection
    s11, s22, s33, s12, s13, s23 = s
    xt11, xt22, xt33, xc11, xc22, xc33, x12, x13, x23, ilss = x
    general = {1: 1, 2: 2, 6: 7, 7: 8, 8: 3, 9: 4, 10: 5, 11: 6}
    if code in general:
        return general_direct(zk, general[code], s, x)
    return {
        3: lambda: f.fbhashin(s11, s12, s13, xt11, xc11, x12, x13, 1.0),
        4: lambda: f.fbchangchang(s11, s12, xt11, xc11, x12),
        5: lambda: f.fbchristensen(s11, s22, s33, xt11, xc11),
        12: lambda: f.fblarc04(s11, s22, s33, s12, s13, s23, xt11, xc11, xt22, xc22, x12, e[0], e[1], e[6], e[3]),
        13: lambda: f.fblarc05(s11, s22, s33, s12, s13, s23, xt11, xc11, xt22, xc22, x12, e[6]),
    }[code]()


def matrix_direct(zk, code, s, x, e, sainc=5.0, gsflag=1, **kw):
    """(index, outtheta) of the criterion a matrix code selects, called directly."""
    m = zk.mccollection
    s11, s22, s33, s12, s13, s23 = s
    xt11, xt22, xt33, xc11, xc22, xc33, x12, x13, x23, ilss = x
    plane = dict(sainc=sainc, gsflag=gsflag)
    closed = {
        1: lambda: m.mcrckhashinps(s22, s12, xt22, xc22, x12, x23),
        2: lambda: m.mcrckhashin3d(s22, s12, s13, s23, xt22, xc22, x12, x23),
        3: lambda: m.mcrckhashincomplete(s22, s33, s12, s13, s23, xt22, xc22, x12, x23),
        4: lambda: m.mcrckhashin1989(s22, s33, s12, s13, s23, xt22, xc22, xt33, xc33, x12, x13, x23),
        5: lambda: m.mcrckchai(s22, s12, s23, xt22, xc22, x12, x23, 0.0),
        6: lambda: m.mcrckchangchang(s22, s12, xt22, xc22, x12),
        7: lambda: m.mcrckcuntze2004(s22, s33, s12, s13, s23, xt22, xc22, x12, x13),
        8: lambda: m.mcrckcuntze2012(s22, s33, s12, s13, s23, xt22, xc22, x12),
        14: lambda: m.mcrcklarc04(s11, s22, s33, s12, s13, s23, xt11, xc11, xt22, xc22, x12, e[0], e[1], e[6],
                                  e[3], **plane)[0],
    }
    if code in closed:
        return closed[code](), -1.0
    r = {
        9: lambda: m.mcrckpuck(s22, s33, s12, s13, s23, xt22, xc22, x12, gp=kw.get("gp", (0.3, 0.2, 0.15, 0.15)),
                               **plane),
        10: lambda: m.mcrckwiegand(s22, s33, s12, s13, s23, xt22, xc22, x12, a0=kw.get("a0", 53.0), **plane),
        11: lambda: m.mcrckcamanho(s22, s33, s12, s13, s23, xt22, xc22, x12, x23, a0=kw.get("a0", 53.0), **plane),
        12: lambda: m.mcrckspc3d(s22, s33, s12, s13, s23, xt11, xc11, xt22, xc22, xt33, xc33, x12, x13, x23,
                                 xcs=kw.get("xcs", (x12, x13, x23)), gp=kw.get("gp", (0.3, -0.3)), **plane),
        13: lambda: m.mcrckvdi2014(s11, s22, s33, s12, s13, s23, xt11, xc11, xt22, xc22, x12,
                                   gp=kw.get("gp", (0.3, 0.3, 0.25, 0.25)), wp=kw.get("wp", (0.5, 0.5)), **plane),
        15: lambda: m.mcrcklarc05(s22, s33, s12, s13, s23, xt22, xc22, x12, **plane),
    }[code]()
    return r[0], r[1]


# ---- dispatchers: every code equals its criterion called directly ---------------------


@pytest.mark.parametrize("state", list(STRESSES))
@pytest.mark.parametrize("code", rows("general"))
def test_general_codes(zk, state, code):
    pe, ps, pd, po = columns()
    s = STRESSES[state]
    fgp, rgp = zk.damage.generalfailure(s, ps, po, LAYER, ISEC, code)
    assert rgp == pytest.approx(general_direct(zk, code, s, strength(ps)), rel=1e-14)
    assert fgp == (1.0 if rgp >= 1.0 else 0.0)


@pytest.mark.parametrize("state", list(STRESSES))
@pytest.mark.parametrize("code", rows("fibre"))
def test_fibre_codes(zk, state, code):
    pe, ps, pd, po = columns()
    s = STRESSES[state]
    ffb, rfb = zk.damage.fiberbreakage(s, pe, ps, po, LAYER, ISEC, code)
    direct = fibre_direct(zk, code, s, strength(ps), pe[:, LAYER - 1, ISEC - 1])
    assert rfb == pytest.approx(direct, rel=1e-14)
    assert ffb == (1.0 if rfb >= 1.0 else 0.0)


def test_fibre_codes_3_and_11_agree(zk):
    pe, ps, pd, po = columns()
    rng = np.random.default_rng(4)
    for s in rng.normal(0, 800, (20, 6)):
        assert zk.damage.fiberbreakage(s, pe, ps, po, 1, 1, 3) == zk.damage.fiberbreakage(s, pe, ps, po, 1, 1, 11)


@pytest.mark.parametrize("state", list(STRESSES))
@pytest.mark.parametrize("code", rows("matrix"))
def test_matrix_codes_with_the_dispatcher_defaults(zk, state, code):
    """Empty lists: golden-section search with 5 degrees, the criteria's parameter defaults."""
    pe, ps, pd, po = columns()
    s = STRESSES[state]
    fmc, rmc, theta = zk.damage.matrixcracking(s, pe, ps, pd, po, LAYER, ISEC, code)
    index, angle = matrix_direct(zk, code, s, strength(ps), pe[:, LAYER - 1, ISEC - 1])
    assert rmc == pytest.approx(index, rel=1e-14)
    assert fmc == (1.0 if rmc >= 1.0 else 0.0)
    # at failure the angle found by the plane criterion, else -1 (codes without a plane: -1)
    assert theta == (angle if rmc >= 1.0 else -1.0)


def test_hashin_plane_stress_through_the_dispatcher(zk):
    pe, ps, pd, po = columns(1, 1)
    ps[:, 0, 0] = [1500, 50, 50, 1200, 200, 200, 70, 70, 60, 90]
    fmc, rmc, theta = zk.damage.matrixcracking([0, -120, 0, 40, 0, 0], pe, ps, pd[:0], po, 1, 1, 1)
    s22, s12, xc22, x12, x23 = -120.0, 40.0, 200.0, 70.0, 60.0
    q = (s22 / (2 * x23)) ** 2 + (s12 / x12) ** 2
    lin = ((xc22 / (2 * x23)) ** 2 - 1) * s22 / xc22
    assert rmc == pytest.approx(2 * q / (math.sqrt(lin * lin + 4 * q) - lin), rel=1e-15)
    assert (fmc, rmc, theta) == (0.0, 0.7359085887167313, -1.0)


def _chai_oracle(zk, s_l, s_u, pe, ps, po, pt, layer, isec):
    la = zk.lamina
    e_l, e_u = pe[:, layer - 1, isec - 1], pe[:, layer, isec - 1]
    q_l, q_u = la.getnyestiffnessmatrix(e_l, 3), la.getnyestiffnessmatrix(e_u, 3)
    dang = po[layer - 1, isec - 1] - po[layer, isec - 1]
    f = zk.laminate.getchaidelamfactors(q_l, q_u, dang, pt[layer - 1, isec - 1], pt[layer, isec - 1],
                                        e_l[8], e_u[8], e_l[7], e_u[7])
    xl, xu = ps[:, layer - 1, isec - 1], ps[:, layer, isec - 1]
    return zk.delcollection.delchai(s_l[1], s_l[4], s_u[5], xl[1], xl[4], xu[8], xl[9], *f)


def delamination_direct(zk, code, s33i, sl, su, xl, xu):
    d, m = zk.delcollection, zk.mccollection

    def spc(s, x):
        return m.mcrckspc3d(s[1], s[2], s[3], s[4], s[5], x[0], x[3], x[1], x[4], x[2], x[5], x[6], x[7], x[8],
                            sainc=1.0, salims=(178.0, 182.0), gsflag=0)[0]

    lower = {2: None,
             3: lambda: d.delpuck(s33i, sl[4], sl[5], xl[1], xl[4], xl[9]),
             4: lambda: spc(sl, xl),
             5: lambda: d.delhashin(s33i, sl[4], sl[5], xl[1], xl[4], xl[9]),
             6: lambda: d.delochoaengblom(s33i, sl[4], sl[5], xl[2], xl[5], xl[9]),
             7: lambda: d.dellee(s33i, sl[3], sl[4], xl[2], xl[5], xl[9])}
    upper = {3: (lambda: d.delpuck(s33i, su[4], su[5], xu[1], xu[4], xu[9]), (1, 4, 9)),
             4: (lambda: spc(su, xu), range(9)),
             5: (lambda: d.delhashin(s33i, su[4], su[5], xu[1], xu[4], xu[9]), (1, 4, 9)),
             6: (lambda: d.delochoaengblom(s33i, su[4], su[5], xu[2], xu[5], xu[9]), (2, 5, 9)),
             7: (lambda: d.dellee(s33i, su[3], su[4], xu[2], xu[5], xu[9]), (2, 5, 9))}
    if code == 2:
        ilssu = xu[9] if xu[9] != 0 else xl[9]
        return d.delchoichang(sl[1], sl[4], su[5], xl[1], xl[4], xl[9], ilssu)
    low = lower[code]()
    fn, needed = upper[code]
    if all(xu[k] != 0 for k in needed):
        return max(low, fn())
    return max(0.0, low)


@pytest.mark.parametrize("upper_zero", [False, True])
@pytest.mark.parametrize("code", rows("delamination", skip=(1,)))  # Chai: test_delamination_chai
def test_delamination_codes_with_the_upper_ply_rules(zk, code, upper_zero):
    pe, ps, pd, po = columns()
    pt = np.full(po.shape, 0.125, order="F")
    if upper_zero:  # strengths of the upper ply that do not allow its evaluation
        ps[[0, 1, 2, 3, 4, 5, 9], LAYER, ISEC - 1] = 0.0
    for s33i, sl, su in ((30.0, STRESSES["tension"], STRESSES["low"]),
                         (-60.0, STRESSES["compression"], STRESSES["tension"])):
        fdel, rdel = zk.damage.delamination(s33i, sl, su, pe, ps, po, pt, LAYER, ISEC, code)
        direct = delamination_direct(zk, code, s33i, sl, su, ps[:, LAYER - 1, ISEC - 1], ps[:, LAYER, ISEC - 1])
        assert rdel == pytest.approx(direct, rel=1e-14)
        assert fdel == (1.0 if rdel >= 1.0 else 0.0)


@pytest.mark.parametrize("upper_zero", [False, True])
@pytest.mark.parametrize("side", ["lower", "upper"])
@pytest.mark.parametrize("code", [3, 4, 5, 6])  # Lee's index is itself a max that passes over NaN
def test_delamination_keeps_an_index_that_is_not_a_number(zk, code, side, upper_zero):
    """A ply whose stress is not a number: neither the other ply's index nor the
    floor at 0 turns its NaN into "no failure"; an upper ply that is not
    evaluated is not read."""
    pe, ps, pd, po = columns()
    pt = np.full(po.shape, 0.125, order="F")
    if upper_zero:
        ps[[0, 1, 2, 3, 4, 5, 9], LAYER, ISEC - 1] = 0.0
    sl, su = STRESSES["compression"].copy(), STRESSES["tension"].copy()
    (sl if side == "lower" else su)[:] = math.nan
    fdel, rdel = zk.damage.delamination(-60.0, sl, su, pe, ps, po, pt, LAYER, ISEC, code)
    assert fdel == 0.0
    if side == "upper" and upper_zero:
        direct = delamination_direct(zk, code, -60.0, sl, su, ps[:, LAYER - 1, ISEC - 1], ps[:, LAYER, ISEC - 1])
        assert math.isfinite(direct) and rdel == pytest.approx(direct, rel=1e-14)
    else:
        assert math.isnan(rdel)


@pytest.mark.parametrize("listed", [[], [5.0, 0.0]])  # the dispatcher's golden search; a 5 degree sweep
@pytest.mark.parametrize("code", range(9, 16))
def test_matrix_plane_codes_give_no_index_for_a_stress_that_is_not_finite(zk, record, code, listed):
    pe, ps, pd, po = columns(nprops=4)
    pd[: len(listed), LAYER - 1, ISEC - 1] = listed
    reads_s11 = code in (13, 14)
    for k in range(0 if reads_s11 else 1, 6):
        for bad in (math.nan, math.inf, -math.inf):
            s = STRESSES["compression"].copy()
            s[k] = bad
            fmc, rmc, theta = zk.damage.matrixcracking(s, pe, ps, pd, po, LAYER, ISEC, code)
            assert fmc == 0.0 and math.isnan(rmc) and theta == -1.0, (s, rmc)
    assert record()[0] == 0


def test_fibre_kinking_code_gives_no_index_without_a_defined_plane(zk):
    pe, ps, pd, po = columns()
    s = STRESSES["compression"]
    assert math.isfinite(zk.damage.fiberbreakage(s, pe, ps, po, LAYER, ISEC, 13)[1])
    for k in range(6):
        bad = s.copy()
        bad[k] = math.inf
        ffb, rfb = zk.damage.fiberbreakage(bad, pe, ps, po, LAYER, ISEC, 13)
        assert ffb == 0.0 and math.isnan(rfb)
    # x12 = 3 xc11: the misalignment at failure, atan of a root of 1 - 4 (r + eta_l) r < 0, is undefined
    ps[6, LAYER - 1, ISEC - 1] = 3.0 * ps[3, LAYER - 1, ISEC - 1]
    ffb, rfb = zk.damage.fiberbreakage(s, pe, ps, po, LAYER, ISEC, 13)
    assert ffb == 0.0 and math.isnan(rfb)


def test_delamination_chai(zk):
    pe, ps, pd, po = columns()
    po[:, :] = [[0.0, 10.0], [45.0, -30.0], [90.0, 60.0]]
    pt = np.array([[0.1, 0.2], [0.15, 0.25], [0.12, 0.3]], order="F")
    for sl, su in ((STRESSES["tension"], STRESSES["low"]), (STRESSES["compression"], STRESSES["tension"])):
        fdel, rdel = zk.damage.delamination(0.0, sl, su, pe, ps, po, pt, LAYER, ISEC, 1)
        assert rdel == pytest.approx(_chai_oracle(zk, sl, su, pe, ps, po, pt, LAYER, ISEC), rel=1e-14)


def test_core_crushing_codes(zk, record):
    pe, ps, pd, po = columns()
    for code in [0, *TABLES["core"]]:
        assert zk.damage.corecrushing(STRESSES["tension"], ps, po, 1, 1, code) == (0.0, 0.0)
    assert record()[0] == 0


WARNINGS = {
    "generalfailure": "Warning: Default case in GeneralFailure subroutine.Please check your input param",
    "fiberbreakage": "Warning: Default case in FiberBreakage subroutine.Please check your input parame",
    "matrixcracking": "Warning: Default case in MatrixCracking subroutine. Please check your input para",
    "delamination": "Warning: Default case in Delamination subroutine. Please check your input parame",
    "corecrushing": "Warning: Default case in CoreCrushing subroutine. Please check your input parame",
}


def _call(zk, name, code, layer=1, isec=1, **kw):
    pe, ps, pd, po = columns()
    s = STRESSES["tension"]
    d = zk.damage
    return {
        "generalfailure": lambda: d.generalfailure(s, ps, po, layer, isec, code, **kw),
        "fiberbreakage": lambda: d.fiberbreakage(s, pe, ps, po, layer, isec, code, **kw),
        "matrixcracking": lambda: d.matrixcracking(s, pe, ps, pd, po, layer, isec, code, **kw)[:2],
        "delamination": lambda: d.delamination(10.0, s, s, pe, ps, po, po, layer, isec, code, **kw),
        "corecrushing": lambda: d.corecrushing(s, ps, po, layer, isec, code, **kw),
    }[name]()


@pytest.mark.parametrize("name,mode", [("generalfailure", "general"), ("fiberbreakage", "fibre"),
                                       ("matrixcracking", "matrix"), ("delamination", "delamination"),
                                       ("corecrushing", "core")])
def test_codes_outside_the_table(zk, record, name, mode):
    for code in (last(mode) + 1, -1, -2147483648):
        zk.errorhandling.rsxerr(1)
        assert _call(zk, name, code) == (0.0, 0.0)
        assert record() == (-2, WARNINGS[name])
    zk.errorhandling.rsxerr(1)
    assert _call(zk, name, 0) == (0.0, 0.0)
    assert record()[0] == 0


@pytest.mark.parametrize("name", list(WARNINGS))
def test_ply_and_section_indices_are_refused(zk, zerror, name):
    top = 2 if name == "delamination" else 3  # the upper ply of an interface must exist
    for layer, isec in ((0, 1), (top + 1, 1), (1, 0), (1, 3)):
        with pytest.raises(zerror):
            _call(zk, name, 1, layer, isec)
    with pytest.raises(zerror):
        _call(zk, name, 1, nlayer=4)
    _call(zk, name, 1, top, 2)


def test_extents_come_from_the_first_property_table(zk, zerror):
    pe, ps, pd, po = columns()
    with pytest.raises(ValueError):  # psprops describes 4 plies where peprops describes 3
        zk.damage.fiberbreakage(STRESSES["low"], pe, np.ones((10, 4, 2), order="F"), po, 1, 1, 1)
    with pytest.raises(ValueError):
        zk.damage.generalfailure(STRESSES["low"], ps, np.zeros((3, 1), order="F"), 1, 1, 1, nsec=2)


def test_library_guards_the_ply_index(zk, record, capsule_address):
    """A library caller that passes a ply outside the table gets -3 and (0, 0)."""
    f = ctypes.CFUNCTYPE(None, *[ctypes.c_void_p] * 10)(capsule_address(zk.damage.generalfailure._cpointer))
    pe, ps, pd, po = columns()
    out = np.full(2, 7.0)
    s = STRESSES["tension"]
    ints = [np.array([v], dtype=np.int32) for v in (4, 3, 1, 2, 1)]  # layer 4 of 3 plies
    ptr = lambda a: a.ctypes.data_as(ctypes.c_void_p)  # noqa: E731
    f(ptr(out[:1]), ptr(out[1:]), ptr(s), ptr(ps), ptr(po), *map(ptr, ints))
    assert out.tolist() == [0.0, 0.0]
    status, text = record()
    assert status == -3 and "layer = 4" in text


# ---- the parameter list of the matrix criteria ------------------------------------------


def _listed(zk, code, values, stress="compression", **kw):
    pe, ps, pd, po = columns(nprops=10)
    pd[: len(values), LAYER - 1, ISEC - 1] = values
    return zk.damage.matrixcracking(STRESSES[stress], pe, ps, pd, po, LAYER, ISEC, code, **kw)


def _direct(zk, code, stress="compression", **kw):
    pe, ps, pd, po = columns()
    return matrix_direct(zk, code, STRESSES[stress], strength(ps), pe[:, LAYER - 1, ISEC - 1], **kw)


# (code, parameter list, the settings the criterion then gets)
LIST_RULES = [
    (9, [], {}),
    (9, [0.5, 0.4, -1.0, 0.3], {}),  # a -1 anywhere: every default
    (9, [0.5, 0.4, 0.35, 0.3], {"gp": (0.5, 0.4, 0.35, 0.3)}),
    (9, [5.0, 0.0], {"gsflag": 0}),  # sainc 5, sweep
    (9, [0.5, 0.4, 0.35, 0.3, 2.0, 0.0], {"sainc": 2.0, "gsflag": 0}),  # 6 values: the first four unused
    (9, [0.5, 0.4, 0.35], {}),  # other counts change nothing
    (10, [45.0], {"a0": 45.0}),
    (10, [45.0, 3.0, 0.0], {"sainc": 3.0, "gsflag": 0}),
    (11, [50.0], {"a0": 50.0}),
    (11, [2.0, 0.9], {"sainc": 2.0, "gsflag": 0}),  # the last value truncated towards zero
    (12, [70.0, 65.0, 55.0, 0.25, -0.2], {"xcs": (70.0, 65.0, 55.0), "gp": (0.25, -0.2)}),
    (12, [1, 2, 3, 4, 5, 4.0, 0.0], {"sainc": 4.0, "gsflag": 0}),
    (13, [0.35, 0.3, 0.2, 0.2, 0.6, 0.4], {"gp": (0.35, 0.3, 0.2, 0.2), "wp": (0.6, 0.4)}),
    (13, [1, 2, 3, 4, 5, 6, 2.5, 1.0], {"sainc": 2.5}),
]


@pytest.mark.parametrize("code,values,settings", LIST_RULES)
def test_list_rules(zk, code, values, settings):
    fmc, rmc, theta = _listed(zk, code, values)
    index, angle = _direct(zk, code, **settings)
    assert rmc == pytest.approx(index, rel=1e-14)
    assert theta == (angle if rmc >= 1.0 else -1.0)


def test_every_layout_of_parameters_has_its_list_rules():
    """The list rules above try a code of every layout of the matrix table
    that reads parameters from the list (a first value as the angle:
    test_list_value_as_angle_and_the_outtheta_rules; none: no values)."""
    matrix = TABLES["matrix"]
    tried = {matrix[code].layout for code, values, settings in LIST_RULES}
    assert {row.layout for row in matrix.values()} - {"angle", "none"} <= tried


def test_list_value_as_angle_and_the_outtheta_rules(zk):
    # codes without a plane report the list's first value (degrees) as the angle at failure
    fmc, rmc, theta = _listed(zk, 6, [45.0], stress="tension")
    assert fmc == 1.0 and theta == pytest.approx(math.pi / 4, rel=1e-15)
    # ... and -1 without a list value; below failure always the value passed
    assert _listed(zk, 14, [], stress="compression")[2] == -1.0
    assert _listed(zk, 6, [45.0], stress="low")[2] == -1.0
    assert _listed(zk, 9, [], stress="tension", outtheta=0.5)[2] == 0.5
    assert _listed(zk, 9, [], stress="low", outtheta=0.5)[2] == 0.5
    # a list ended by another marker
    assert _listed(zk, 6, [30.0, -99.0], stress="tension", defreal=-99.0)[2] == pytest.approx(math.pi / 6)


def test_larc05_reports_the_angle_it_found(zk):
    fmc, rmc, theta = _listed(zk, 15, [45.0], stress="tension")
    index, angle = _direct(zk, 15, stress="tension")
    assert fmc == 1.0 and rmc == pytest.approx(index, rel=1e-14)
    assert theta == angle != pytest.approx(math.pi / 4)


# ---- damage data sets ----------------------------------------------------------------

DDS_TABLES = {"damagedata": ("damagedds", "generaldds", "fiberdds", "matrixdds", "delamdds", "coredds", "userdds",
                             "dmgshape", "dmgplane", "dmgpoints"),
              "bukdata": ("bukintdatalist", "bukrealdatalist"),
              "sectiondata": ("xcstrength", "plythickness", "plyorientation"),
              "materialdata": ("peprops", "matidlist")}


@pytest.fixture
def dds(zk, record):
    """Sets the section counts and the ply orientations; damage tables are
    assigned by the test.  Everything is released afterwards."""
    sd, dd = zk.sectiondata, zk.damagedata

    def make(nplies=3, nsec=1, ndmg=1, orientation=0.0):
        sd.nplies, sd.nsec, dd.ndmg = nplies, nsec, ndmg
        sd.plyorientation = np.full((nplies, nsec), orientation, order="F")
        return dd

    yield make
    for module, names in DDS_TABLES.items():
        for name in names:
            setattr(getattr(zk, module), name, None)
    sd.nplies = sd.nsec = dd.ndmg = 0


EYE = np.asfortranarray(np.eye(3))
ORIGIN = np.zeros(3)


def test_point_in_damage_ellipse_and_skip(zk, dds, record):
    dds()
    pid = zk.damage.pointindamage
    assert pid([1.5, 0.5, 0.0], EYE, ORIGIN, 0.0, 0.0, 2.0, 1.0, 1, 1, 1, 0) == 1
    assert pid([1.9, 0.9, 0.0], EYE, ORIGIN, 0.0, 0.0, 2.0, 1.0, 1, 1, 1, 0) == 0
    # turned by dmgangle + plyangle: the long axis along y
    assert pid([0.5, 1.5, 0.0], EYE, ORIGIN, 60.0, 30.0, 2.0, 1.0, 1, 1, 1, 0) == 1
    assert pid([1.5, 0.5, 0.0], EYE, ORIGIN, 0.0, 0.0, 2.0, 1.0, 1, 1, 1, []) == 1
    assert pid([1.5, 0.5, 0.0], EYE, ORIGIN, 0.0, 0.0, 2.0, 1.0, 1, 1, 1, "yes") == 0
    assert record()[0] == 0


@pytest.mark.parametrize("values,inside", [
    ([0, 0.0, 0.0, 0, 4.0, 0.0, 0, 0.0, 4.0], {(1.0, 1.0): 1, (3.0, 3.0): 0}),  # triangle
    ([0, 0.0, 0.0, 0, 4.0, 0.0], {(1.0, 1.0): 0}),  # two vertices: the outline, nobody inside
    ([0, 0.0, 0.0, 0, 4.0], {(1.0, 1.0): 1, (3.0, 3.0): 0}),  # 5 values: the ellipse a = b = 2
])
def test_point_in_damage_outline(zk, dds, values, inside):
    dds()
    pts = np.full((12, 3, 6, 1), BIG, order="F")
    pts[: len(values), 1, 2, 0] = values
    zk.damagedata.dmgpoints = pts
    for (x, y), expected in inside.items():
        assert zk.damage.pointindamage([x, y, 0.0], EYE, ORIGIN, 0.0, 0.0, 2.0, 2.0, 3, 1, 2, 0) == expected


def test_point_in_damage_refuses_outline_indices(zk, dds, record):
    dds()
    zk.damagedata.dmgpoints = np.full((6, 3, 6, 1), BIG, order="F")
    for modeid, dmgid, layid in ((7, 1, 1), (1, 2, 1), (1, 1, 0)):
        zk.errorhandling.rsxerr(1)
        assert zk.damage.pointindamage(ORIGIN, EYE, ORIGIN, 0.0, 0.0, 2.0, 2.0, modeid, dmgid, layid, 0) == 0
        assert record()[0] == -3


def _in_plane(d, c1, c2, theta_d):
    """Offsets of d along c1, c2, in the frame turned by theta about the normal."""
    x, y = np.dot(d, c1), np.dot(d, c2)
    t = math.radians(theta_d)
    return abs(x * math.cos(t) + y * math.sin(t)), abs(-x * math.sin(t) + y * math.cos(t))


@pytest.mark.parametrize("theta", [0.0, 90.0, 30.0])
def test_extent_grows_to_the_point(zk, theta):
    # a frame whose normal is the global x axis, away from the origin
    c1, c2, c3 = np.array([0, 1.0, 0]), np.array([0, 0, 1.0]), np.array([1.0, 0, 0])
    refcos = np.asfortranarray(np.column_stack([c1, c2, c3]))
    ref, gp = np.array([5.0, 1.0, -2.0]), np.array([7.0, 3.0, -1.0])
    h = zk.damage.getextentofprojecteddamage([0.5, 0.5], gp, ref, refcos, theta, 1.0)
    expected = np.maximum([0.5, 0.5], _in_plane(gp - ref, c1, c2, theta))
    assert h == pytest.approx(expected, rel=1e-14, abs=1e-14)
    # never shrinks; below 1 nothing happens
    assert zk.damage.getextentofprojecteddamage([9.0, 9.0], gp, ref, refcos, theta, 1.0).tolist() == [9.0, 9.0]
    assert zk.damage.getextentofprojecteddamage([0.5, 0.5], gp, ref, refcos, theta, 0.5).tolist() == [0.5, 0.5]


def test_extent_overwrite_flag(zk):
    h = np.array([0.1, 0.1])
    out = zk.damage.getextentofprojecteddamage(h, [3.0, -1.0, 0.0], ORIGIN, EYE, 0.0, 2.0)
    assert h.tolist() == [0.1, 0.1] and out.tolist() == [3.0, 1.0]
    out = zk.damage.getextentofprojecteddamage(h, [3.0, -1.0, 0.0], ORIGIN, EYE, 0.0, 2.0, overwrite_halfaxis=1)
    assert h.tolist() == [3.0, 1.0]


def test_updatedds_allocates_and_grows_the_failed_modes(zk, dds, record):
    dd = dds(nplies=3, nsec=2, ndmg=0, orientation=30.0)
    gp, ref = np.array([4.0, 1.0, 0.0]), np.array([1.0, 0.0, 0.0])
    assert zk.damage.updatedds([1.0, 0.0, 2.0, 1.0, 0.5], gp, ref, EYE, 2, 2, 1) == 0
    assert record()[0] == 0
    assert dd.ndmg == 1 and dd.generaldds.shape == (3, 3, 1) and dd.delamdds.shape == (3, 2, 1)
    # frame turned by the ply orientation, then by the orientation again: 60 degrees
    expected = _in_plane(gp - ref, [1, 0, 0], [0, 1, 0], 60.0)
    for name in ("generaldds", "matrixdds", "delamdds"):
        assert getattr(dd, name)[:2, 1, 0] == pytest.approx(expected, rel=1e-14)
    for name in ("fiberdds", "coredds"):
        assert not getattr(dd, name).any()


def test_updatedds_leaves_delamdds_for_the_top_ply(zk, dds):
    dd = dds(nplies=3, ndmg=1)
    zk.damage.updatedds([1.0] * 5, [4.0, 1.0, 0.0], ORIGIN, EYE, 3, 1, 1)
    assert not dd.delamdds.any() and dd.generaldds[:2, 2, 0].tolist() == [4.0, 1.0]


@pytest.mark.parametrize("ilay,isec,idmg", [(0, 1, 1), (4, 1, 1), (1, 0, 1), (1, 2, 1), (1, 1, 2), (1, 1, 0)])
def test_updatedds_refuses_indices(zk, dds, record, ilay, isec, idmg):
    dd = dds(nplies=3, ndmg=1)
    zk.damage.updatedds([1.0] * 5, [4.0, 1.0, 0.0], ORIGIN, EYE, 1, 1, 1)
    before = dd.generaldds.copy()
    zk.errorhandling.rsxerr(1)
    assert zk.damage.updatedds([1.0] * 5, [9.0, 9.0, 0.0], ORIGIN, EYE, ilay, isec, idmg) == 0
    assert record()[0] == -3
    assert np.array_equal(dd.generaldds, before)


def test_updatedds_without_orientations(zk, record):
    zk.sectiondata.plyorientation = None
    assert zk.damage.updatedds([1.0] * 5, ORIGIN, ORIGIN, EYE, 1, 1, 1) == 0
    assert record()[0] == -3


def _extents(dd, nplies=3, ndmg=1, a=2.0, b=1.0):
    dd.dmgplane = np.asfortranarray(np.array([[0.0, 0.0, 0.0, 0.0, -BIG]] * ndmg).T)
    for name in ("generaldds", "fiberdds", "matrixdds", "coredds"):
        t = np.zeros((3, nplies, ndmg), order="F")
        setattr(dd, name, t)
    dd.generaldds = np.asfortranarray(np.tile(np.array([a, b, 0.0])[:, None, None], (1, nplies, ndmg)))


def test_getdamagefromdds_without_damages_reads_nothing(zk, dds, record):
    zk.sectiondata.plyorientation = None
    zk.damagedata.ndmg = 0
    sdv = np.arange(12.0)
    assert zk.damage.getdamagefromdds(sdv, ORIGIN, EYE, 1, 1) is None
    assert sdv.tolist() == list(np.arange(12.0)) and record()[0] == 0


def test_getdamagefromdds_raises_flags(zk, dds, record):
    dd = dds()
    _extents(dd)
    dd.coredds = np.asfortranarray(np.tile(np.array([5.0, 5.0, 0.0])[:, None, None], (1, 3, 1)))
    sdv = np.zeros(12)
    sdv[0], sdv[11] = 2.5, 0.7
    zk.damage.getdamagefromdds(sdv, np.array([1.0, 0.5, 0.0]), EYE, 2, 1)
    assert sdv.tolist() == [2.5, 0, 0, 0, 1.0, 0, 0, 0, 0, 0, 0, 0.7]  # no delaminations: sdv(12) kept
    sdv[:] = 0
    zk.damage.getdamagefromdds(sdv, np.array([1.9, 0.9, 0.0]), EYE, 2, 1)  # outside the general ellipse
    assert sdv.tolist() == [0, 0, 0, 0, 1.0, 0, 0, 0, 0, 0, 0, 0]
    assert record()[0] == 0


def test_getdamagefromdds_with_an_absent_position_table(zk, dds, record):
    dd = dds()
    _extents(dd)
    dd.dmgplane = None
    sdv = np.zeros(12)
    zk.damage.getdamagefromdds(sdv, ORIGIN, EYE, 1, 1)
    assert not sdv.any() and record()[0] == -3


def _buckling(dd, ints, reals, nplies=3, ndmg=1, nsec=1):
    bi = np.full((4, nplies - 1, ndmg, nsec), -1, dtype=np.int32, order="F")
    br = np.zeros((12, nplies - 1, ndmg, nsec), order="F")
    bi[:, 0, 0, 0], br[:2, 0, 0, 0] = ints, reals
    import _zelkor
    _zelkor.bukdata.bukintdatalist, _zelkor.bukdata.bukrealdatalist = bi, br
    dd.delamdds = np.asfortranarray(np.tile(np.array([3.0, 3.0, 0.0])[:, None, None], (1, nplies - 1, ndmg)))


@pytest.mark.parametrize("ilay,incoming,expected", [
    (2, 1.0, [1.0, 0.4]),  # ply 2 in the buckled plies 2..3: flag and knock-down
    (2, 0.3, [1.0, 0.3]),  # a stored smaller knock-down is kept
    (1, 0.0, [0.0, 0.0]),  # ply 1 lies below the sub-laminate
    (3, 1.7, [1.0, 0.4]),
])
def test_getdamagefromdds_buckled_sub_laminate(zk, dds, record, ilay, incoming, expected):
    dd = dds()
    _extents(dd)
    _buckling(dd, [1, 2, 3, 1], [0.002, 0.4])
    sdv = np.zeros(12)
    sdv[11] = incoming
    zk.damage.getdamagefromdds(sdv, np.array([0.5, 0.5, 0.0]), EYE, ilay, 1)
    assert [sdv[5], sdv[11]] == expected
    assert sdv[3] == (1.0 if ilay <= 2 else 0.0)  # the delamination of the interface above the ply
    assert record()[0] == 0


def test_getdamagefromdds_intact_and_bad_records(zk, dds, record):
    dd = dds()
    _extents(dd)
    _buckling(dd, [1, 1, 3, 0], [0.0, 1.0])  # the intact stack names no interface
    sdv = np.zeros(12)
    zk.damage.getdamagefromdds(sdv, np.array([0.5, 0.5, 0.0]), EYE, 2, 1)
    assert sdv[5] == 0.0 and record()[0] == 0
    _buckling(dd, [7, 1, 3, 0], [0.01, 0.5])
    sdv = np.zeros(12)
    zk.damage.getdamagefromdds(sdv, np.array([0.5, 0.5, 0.0]), EYE, 2, 1)
    assert not sdv.any() and record()[0] == -3


def test_getdamagefromdds_without_buckling_tables(zk, dds, record):
    dd = dds()
    _extents(dd)
    dd.delamdds = np.zeros((3, 2, 1), order="F")
    sdv = np.zeros(12)
    zk.damage.getdamagefromdds(sdv, ORIGIN, EYE, 1, 1)
    assert not sdv.any() and record()[0] == -3


def test_getdamagefromdds_builds_the_records_once(zk, dds, record):
    nplies, nsec = 3, 2
    dd = dds(nplies=nplies, nsec=nsec)
    zk.sectiondata.plyorientation = np.asfortranarray([[0.0, 10.0], [90.0, 20.0], [0.0, 30.0]])
    _extents(dd)
    zk.bukdata.bukintdatalist = np.zeros((4, 2, 1, nsec), dtype=np.int32, order="F")
    zk.bukdata.bukrealdatalist = np.zeros((12, 2, 1, nsec), order="F")
    dd.delamdds = np.asfortranarray(np.array([[20.0, 10.0, 0.0], [0.0, 0.0, 0.0]]).T[:, :, None])
    zk.sectiondata.xcstrength = np.array([500.0, 600.0])
    zk.sectiondata.plythickness = np.full((nplies, nsec), 0.25, order="F")
    pe = np.zeros((18, nplies, nsec), order="F")  # two temperature blocks
    pe[:9] = ELASTIC[:, None, None]
    pe[9:] = 1.0
    zk.materialdata.peprops = pe
    zk.materialdata.matidlist = np.ones((nplies, nsec), dtype=np.int32, order="F")
    sdv = np.zeros(12)
    zk.damage.getdamagefromdds(sdv, np.array([0.5, 0.5, 0.0]), EYE, 1, 2)
    assert record()[0] == 0
    # row 3 of delamdds: the orientations of the calling point's section
    assert dd.delamdds[2, :, 0].tolist() == [10.0, 20.0]
    real, ints = zk.sublaminate.getbukdatafromdds(
        dd.delamdds, np.ones((2, 1), dtype=np.int32, order="F"), zk.sectiondata.xcstrength,
        np.asfortranarray(pe[:9]), zk.sectiondata.plyorientation, zk.sectiondata.plythickness,
        zk.materialdata.matidlist)
    assert np.array_equal(zk.bukdata.bukrealdatalist, real) and np.array_equal(zk.bukdata.bukintdatalist, ints)
    assert real.any()
    # made once: a changed record survives the next call
    zk.bukdata.bukrealdatalist[0, 0, 0, 0] = 123.0
    zk.damage.getdamagefromdds(sdv, np.array([0.5, 0.5, 0.0]), EYE, 1, 2)
    assert zk.bukdata.bukrealdatalist[0, 0, 0, 0] == 123.0


def test_getdamagefromdds_needs_an_array(zk, dds):
    dds()
    with pytest.raises(Exception):
        zk.damage.getdamagefromdds([0.0] * 12, ORIGIN, EYE, 1, 1)
