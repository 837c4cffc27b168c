"""Resin property tables, calibration curves and the endochronic law of module
resin."""
import ctypes
import math
import re
import textwrap

import numpy as np
import pytest
from scipy.interpolate import PchipInterpolator, interp1d

from conftest import run_python

T1, T2 = 273.15, 373.15
COUNTS = {"flowprops": "nflowdata", "secantprops": "nsecantdata",
          "normalprops": "nnormaldata", "shearprops": "nsheardata"}


@pytest.fixture
def rs(zk):
    return zk.resin


@pytest.fixture
def curves(zk):
    """materialdata's temperature axis (T1, T2) and curve tables: curves.set(name,
    table) assigns a (2, n, columns) table with its point count; everything is
    released, and debugdata.edebug reset, after the test."""
    md = zk.materialdata
    tables = ("flowprops", "secantprops", "normalprops", "shearprops")

    def release():
        md.temperatures = None
        for name in tables:
            setattr(md, name, None)
            setattr(md, COUNTS[name], 0)
        zk.debugdata.edebug = 0

    class Curves:
        @staticmethod
        def set(name, table):
            table = np.asfortranarray(table, dtype=float)
            setattr(md, name, table)
            setattr(md, COUNTS[name], table.shape[1])

        @staticmethod
        def temperatures(values):
            md.temperatures = None if values is None else np.array(values, dtype=float)

    release()
    md.temperatures = np.array([T1, T2])
    yield Curves()
    release()


def table(rows):
    """(2, n, k) table from two lists of columns [(x, y, ...), (x, y, ...)]."""
    return np.stack([np.column_stack(r) for r in rows])


def between_temperatures(y1, y2, temp):
    """The straight line through (T1, y1), (T2, y2), extended."""
    return y1 + (y2 - y1) * (temp - T1) / (T2 - T1)


def linear(x, y, at):
    return float(interp1d(x, y, fill_value="extrapolate")(at))


def pchip(x, y, at):
    return float(PchipInterpolator(x, y)(at))


RNG = np.random.default_rng(22)
X_ROWS = [np.cumsum(RNG.uniform(0.1, 1.0, 5)) - 0.5, np.cumsum(RNG.uniform(0.1, 1.0, 5)) - 0.8]
Y_ROWS = [RNG.normal(size=5), RNG.normal(size=5)]
DATA = table([(X_ROWS[0], Y_ROWS[0]), (X_ROWS[1], Y_ROWS[1])])


# ---------------------------------------------------------------- equivalent strain

@pytest.mark.parametrize("strain, expected", [
    ([0.01, 0, 0, 0, 0, 0], 0.01),
    ([-0.01, 0, 0, 0, 0, 0], -0.01),
    ([0, 0, 0, 0.02, 0, 0], math.sqrt(2) * 0.01),
    ([-0.0, -0.0, -0.0, 0.02, 0, 0], -math.sqrt(2) * 0.01),   # the trace -0.0 is negative
    ([0.01, -0.03, 0.01, 0.02, -0.04, 0.06], -math.sqrt(1e-4 + 9e-4 + 1e-4 + 2 * (1e-4 + 4e-4 + 9e-4))),
    ([0.01, 0.02, 0.04], math.sqrt(1e-4 + 4e-4 + 2 * 4e-4)),                 # (11, 22, 12)
    ([0.01, -0.03, 0.01, 0.04], -math.sqrt(1e-4 + 9e-4 + 1e-4 + 2 * 4e-4)),  # (11, 22, 33, 12)
    ([0.01, 0, 0, 0, 0, 0, 5.0], 0.01),                                      # slots beyond 6 unread
])
def test_equivalent_strain(rs, strain, expected):
    assert rs.equivalentstrain(strain, 3) == pytest.approx(expected, rel=1e-14)


def test_equivalent_strain_lengths(rs, zerror):
    with pytest.raises(zerror, match=r"\(shape\(strain, 0\) == ntens\) failed for 1st keyword ntens"):
        rs.equivalentstrain([0.01, 0, 0, 0], 3, ntens=3)
    with pytest.raises(zerror, match="ntens=5"):
        rs.equivalentstrain([0.01, 0, 0, 0, 0], 3)


# ---------------------------------------------------------------- external data

@pytest.mark.parametrize("stype, cubic", [("C", True), ("c", True), ("Cubic", True), ("L", False),
                                          ("x", False), ("", False), (" ", False)])
@pytest.mark.parametrize("x0", [0.3, 1.5, -2.0, 6.0])
@pytest.mark.parametrize("temp", [T1 - 40, 0.5 * (T1 + T2), T2, T2 + 25])
def test_external_data_two_rows_then_temperature(rs, curves, stype, cubic, x0, temp):
    rule = pchip if cubic else linear
    y = [rule(X_ROWS[k], Y_ROWS[k], x0) for k in (0, 1)]
    got = rs.getexternaldata(DATA, 5, x0, temp, stype)
    assert got == pytest.approx(between_temperatures(*y, temp), rel=1e-12, abs=1e-12)


def test_external_data_reads_only_rows_1_2_columns_1_2_and_ndata_points(rs, curves):
    big = np.full((3, 7, 3), 1e3)
    big[:2, :5, :2] = DATA
    big[:2, 5:, 0] = [[90.0, 91.0], [90.0, 91.0]]      # would be points 6 and 7
    assert rs.getexternaldata(big, 5, 0.7, 300.0, "L") == rs.getexternaldata(DATA, 5, 0.7, 300.0, "L")


def test_external_data_checks_and_guards(zk, rs, curves, zerror, record):
    with pytest.raises(zerror, match=r"failed for 2nd argument ndata"):
        rs.getexternaldata(DATA, 6, 0.0, 300.0, "L")
    with pytest.raises(zerror, match="ndata"):
        rs.getexternaldata(DATA[:, :, :1], 5, 0.0, 300.0, "L")
    curves.temperatures([T1, 300.0, T2])
    assert rs.getexternaldata(DATA, 5, 0.0, 300.0, "L") == 0.0
    status, message = record()
    assert status == -3 and message == "GetExternalData: temperatures must hold exactly two entries"


# ---------------------------------------------------------------- property blocks

def resin_props(a, ta, b, tb, degr=0.7, law=None):
    """Isotropic vector: block a at ta, block b at tb, degr, optional law (11 values)."""
    return np.array([*a, ta, *b, tb, degr, *(law or [])], dtype=float)


BLOCK_A = [3000.0, 0.35, 0.1, 80.0, 1.1, 0.05, 1.5, 100.0, -0.1]
BLOCK_B = [2000.0, 0.40, 0.2, 50.0, 1.3, 0.09, 2.0, 80.0, -0.2]
RESIN_NAMES = ["e", "nu", "num", "gamma", "degr", "xt", "xc", "np", "a_woehler", "exp_woehler"]


def resin_expected(block, degr=0.7):
    e, nu, num, xt, np_, gamma, ratio, aw, ew = block
    return dict(e=e, nu=nu, num=num, gamma=gamma, degr=degr, xt=xt, xc=ratio * xt, np=np_,
                a_woehler=aw, exp_woehler=ew)


@pytest.mark.parametrize("temp, weight", [(200.0, 0.0), (250.0, 0.0), (275.0, 0.5), (300.0, 1.0), (350.0, 1.0)])
def test_two_blocks_below_between_above(rs, temp, weight):
    mixed = [a + weight * (b - a) for a, b in zip(BLOCK_A, BLOCK_B)]
    expected = resin_expected(mixed)
    expected["xc"] = (BLOCK_A[6] + weight * (BLOCK_B[6] - BLOCK_A[6])) * expected["xt"]
    for props in (resin_props(BLOCK_A, 250.0, BLOCK_B, 300.0), resin_props(BLOCK_B, 300.0, BLOCK_A, 250.0)):
        got = dict(zip(RESIN_NAMES, rs.getresinproperties(props, temp, 1)))
        assert got == pytest.approx(expected, rel=1e-14)


def test_equal_block_temperatures_take_the_second_block(rs):
    got = rs.getresinproperties(resin_props(BLOCK_A, 300.0, BLOCK_B, 300.0), 250.0, 1)
    assert got[0] == BLOCK_B[0]
    # at that very temperature the interpolation divides 0 by 0
    assert math.isnan(rs.getresinproperties(resin_props(BLOCK_A, 300.0, BLOCK_B, 300.0), 300.0, 1)[0])


# Temperature law: q, r, s, m, n, tth0, tth1, tth2, tg, m3, e3
LAW = [-1e-4, 0.002, 0.95, -0.004, 1.05, 300.0, 320.0, 350.0, 420.0, 2.0, 150.0]
COLD, ROOM = 3500.0, 3000.0


def law_modulus(temp, law=LAW, ert=ROOM, ett=COLD):
    q, r, s, m, n, tth0, tth1, tth2, tg, m3, e3 = law
    h = temp - 273.15
    if temp <= tth0:
        return ett
    if temp < tth1:
        return (m * h + n) * ert
    if temp < tth2:
        return (q * h * h + r * h + s) * ert
    hc = tth2 - 273.15
    e2 = (q * hc * hc + r * hc + s) * ert
    return e2 - (e2 - e3) * np.exp(-(h / (tg - 273.15)) ** m3)


def law_props(t_room=293.15, t_cold=250.0):
    cold = [COLD] + BLOCK_A[1:]
    room = [ROOM] + BLOCK_B[1:]
    return resin_props(room, t_room, cold, t_cold, law=LAW)


@pytest.mark.parametrize("temp", [295.0, 300.0, 310.0, 330.0, 350.0, 380.0])
def test_temperature_law_branches(rs, record, temp):
    assert rs.getresinproperties(law_props(), temp, 1)[0] == pytest.approx(law_modulus(temp), rel=1e-13)
    assert record()[0] == 0


@pytest.mark.parametrize("props, temp, expected", [
    (law_props(), 320.0, ROOM),                           # at tth1 the interpolated E stays
    (law_props(), 293.15, ROOM),                          # the law starts above 293.15 K
    (law_props()[:21], 330.0, ROOM),                      # no law with 21 values
    (law_props(t_room=293.0), 310.0, law_modulus(310.0)),
])
def test_temperature_law_off(rs, props, temp, expected):
    assert rs.getresinproperties(props, temp, 1)[0] == pytest.approx(expected, rel=1e-14)


@pytest.mark.parametrize("t_room, t_cold, temp, missing", [
    (300.0, 250.0, 310.0, "at 293.0 K or 293.15 K"),
    (293.15, 293.5, 295.0, "below 293.0 K"),
])
def test_temperature_law_without_its_block(rs, record, t_room, t_cold, temp, missing):
    got = rs.getresinproperties(law_props(t_room, t_cold), temp, 1)
    assert got[0] == 0.0 and got[1] != 0.0
    assert record() == (-3, "GetResinProperties: no property block " + missing)


@pytest.mark.parametrize("props", [np.zeros(20), np.zeros(30), law_props()[:31]])
def test_short_isotropic_vectors_are_refused(rs, zerror, props):
    with pytest.raises(zerror, match=r"failed for 1st keyword nprops: getresinproperties:nprops="):
        rs.getresinproperties(props, 330.0, 1)
    with pytest.raises(zerror, match=r"getresinorthotropicproperties:nprops="):
        rs.getresinorthotropicproperties(props, 330.0, 0.0, np.zeros(6), np.zeros(6), 1, 0.0)


# ---------------------------------------------------------------- plastic properties

P_ROOM = [3000.0, 3300.0, 1100.0, 0.35, 0.38, 0.3, 80.0, 120.0, 1.1, 100.0, -0.1]
P_COLD = [3600.0, 3900.0, 1300.0, 0.33, 0.36, 0.2, 90.0, 140.0, 1.2, 110.0, -0.12]
PLASTIC_NAMES = ["et", "ec", "g", "nut", "nuc", "a0", "a1", "alpha", "degr", "xt", "xc", "np",
                 "a_woehler", "exp_woehler"]
FLOW = table([(np.array([0.0, 0.01, 0.03, 0.1]), [1.0, 1.2, 1.3, 1.35], [0.5, 0.4, 0.45, 0.6]),
              (np.array([0.0, 0.02, 0.05, 0.2]), [0.8, 1.0, 1.1, 1.12], [0.3, 0.35, 0.5, 0.55])])


def flow_expected(eps, temp):
    out = []
    for col in (1, 2):
        y = [pchip(FLOW[k, :, 0], FLOW[k, :, col], eps) for k in (0, 1)]
        out.append(between_temperatures(*y, temp))
    return out


def plastic_props(law=True, t_room=293.15, t_cold=250.0):
    v = [*P_ROOM, t_room, *P_COLD, t_cold, 0.6]
    return np.array(v + (LAW if law else []), dtype=float)


@pytest.mark.parametrize("eps", [0.0, 0.015, 0.07, 0.3])
@pytest.mark.parametrize("temp", [250.0, 300.0, 400.0])
def test_flow_parameters_against_pchip(rs, curves, eps, temp):
    curves.set("flowprops", FLOW)
    assert rs.getflowparameters(eps, temp) == pytest.approx(flow_expected(eps, temp), rel=1e-12)


@pytest.mark.parametrize("temp", [240.0, 255.0, 310.0, 320.0, 330.0, 380.0])
def test_plastic_law_applies_at_any_temperature(rs, curves, temp):
    curves.set("flowprops", FLOW)
    law = list(LAW)
    law[5] = 260.0                                        # tth0 below room temperature
    props = np.array([*P_ROOM, 293.15, *P_COLD, 250.0, 0.6] + law)
    got = dict(zip(PLASTIC_NAMES, rs.getresinplasticproperties(props, temp, 0.02)))
    et = P_COLD[0] if temp == law[6] else law_modulus(temp, law, P_ROOM[0], P_COLD[0])
    assert got["et"] == pytest.approx(et, rel=1e-13)
    assert got["ec"] == pytest.approx(P_ROOM[1] * et / P_ROOM[0], rel=1e-13)
    assert got["g"] == pytest.approx(P_ROOM[2] * et / P_ROOM[0], rel=1e-13)
    assert [got["a0"], got["a1"]] == pytest.approx(flow_expected(0.02, temp), rel=1e-12)
    assert got["degr"] == 0.6


def test_plastic_without_law_interpolates(rs, curves):
    curves.set("flowprops", FLOW)
    got = dict(zip(PLASTIC_NAMES, rs.getresinplasticproperties(plastic_props(law=False), 271.575, 0.0)))
    names = ["et", "ec", "g", "nut", "nuc", "alpha", "xt", "xc", "np", "a_woehler", "exp_woehler"]
    assert [got[k] for k in names] == pytest.approx([0.5 * (a + b) for a, b in zip(P_ROOM, P_COLD)], rel=1e-14)
    assert got["degr"] == 0.6


def test_plastic_without_room_block_gives_zero_moduli(rs, curves, record):
    curves.set("flowprops", FLOW)
    got = dict(zip(PLASTIC_NAMES, rs.getresinplasticproperties(plastic_props(t_room=300.0), 330.0, 0.0)))
    assert (got["et"], got["ec"], got["g"]) == (0.0, 0.0, 0.0)
    assert record() == (-3, "GetResinPlasticProperties: no property block at 293.0 K or 293.15 K")


@pytest.mark.parametrize("n", [24, 26, 35])
def test_short_plastic_vectors_are_refused(rs, zerror, n):
    with pytest.raises(zerror, match="getresinplasticproperties:nprops=%d" % n):
        rs.getresinplasticproperties(plastic_props()[:n], 300.0, 0.0)


# ---------------------------------------------------------------- secant modulus

SECANT = table([(np.array([-0.02, 0.0, 0.01, 0.03]), [2500.0, 3000.0, 2800.0, 2000.0]),
                (np.array([-0.03, 0.0, 0.02, 0.05]), [2000.0, 2400.0, 2100.0, 1500.0])])


@pytest.mark.parametrize("eps, temp", [(0.005, 300.0), (-0.01, 260.0), (0.04, 400.0), (0.1, 300.0)])
def test_secant_modulus_against_pchip(rs, curves, eps, temp):
    curves.set("secantprops", SECANT)
    y = [pchip(SECANT[k, :, 0], SECANT[k, :, 1], eps) for k in (0, 1)]
    assert rs.getmodulusfromtable(eps, temp) == pytest.approx(between_temperatures(*y, temp), rel=1e-12)


# ---------------------------------------------------------------- orthotropic form

NORMAL = table([([-0.1, 0.0, 0.1, 0.2], [30.0, 0.0, 20.0, 40.0]), ([-0.1, 0.0, 0.2, 0.3], [40.0, 0.0, 60.0, 80.0])])
SHEAR = table([([0.0, 0.1, 0.3], [0.0, 10.0, 15.0]), ([0.0, 0.2, 0.4], [0.0, 30.0, 35.0])])
ORTHO_NAMES = ["e1", "e2", "e3", "nu12", "nu13", "nu23", "nu21", "nu31", "nu32", "g12", "g13", "g23",
               "xt", "xc", "np", "a_woehler", "exp_woehler", "degr"]


def set_nonlinearity_curves(curves):
    curves.set("normalprops", NORMAL)
    curves.set("shearprops", SHEAR)
    return NORMAL


@pytest.mark.parametrize("temp", [250.0, 300.0, 400.0])
def test_orthotropic_constants_from_linear_curves(zk, rs, curves, record, temp):
    normal = set_nonlinearity_curves(curves)
    props = resin_props(BLOCK_A, 250.0, BLOCK_B, 300.0, degr=0.5)
    endstran = np.array([0.05, 0.0, -0.08, 0.15, 0.0, -0.25])
    got = dict(zip(ORTHO_NAMES, rs.getresinorthotropicproperties(props, temp, 0.1, np.ones(6), endstran, 1, 0.0)))
    iso = dict(zip(RESIN_NAMES, rs.getresinproperties(props, temp, 1)))
    temp_ev = min(max(temp, T1), T2)

    def factor(t, x):
        return between_temperatures(linear(t[0, :, 0], t[0, :, 1], x), linear(t[1, :, 0], t[1, :, 1], x), temp_ev)

    e = [iso["e"] / (abs(x) * factor(normal, x) + 1) if x else iso["e"] for x in endstran[:3]]
    assert [got["e1"], got["e2"], got["e3"]] == pytest.approx(e, rel=1e-13)
    g0 = iso["e"] / (2 * (1 + iso["nu"]))
    g = [g0 / (abs(x) * factor(SHEAR, x) + 1) for x in endstran[3:]]
    assert [got["g12"], got["g13"], got["g23"]] == pytest.approx(g, rel=1e-13)
    for i, j in ((1, 2), (1, 3), (2, 3)):
        nij, nji, ei, ej = got["nu%d%d" % (i, j)], got["nu%d%d" % (j, i)], got["e%d" % i], got["e%d" % j]
        assert nij + nji == pytest.approx(2 * iso["nu"], rel=1e-14)
        assert nij / ei == pytest.approx(nji / ej, rel=1e-13)
    for k in ("xt", "xc", "np", "a_woehler", "exp_woehler", "degr"):
        assert got[k] == iso[k]
    assert record()[0] == 0


def test_orthotropic_without_nonlinearity_reads_no_curve(zk, rs, curves, record):
    props = resin_props(BLOCK_A, 250.0, BLOCK_B, 300.0, degr=0.5)   # curve tables unset
    got = dict(zip(ORTHO_NAMES, rs.getresinorthotropicproperties(props, 280.0, 0.0, np.zeros(6),
                                                                 np.full(6, 0.1), 1, 1.0)))
    e, nu = rs.getresinproperties(props, 280.0, 1)[:2]
    assert [got["e1"], got["e2"], got["e3"]] == [e, e, e]
    assert [got["nu12"], got["nu13"], got["nu23"]] == pytest.approx([nu] * 3, rel=1e-15)
    assert [got["g12"], got["g13"], got["g23"]] == [e / (2 * (1 + nu))] * 3
    assert record()[0] == 0
    # with degr >= 1 the curves are needed, and their absence is recorded
    got = rs.getresinorthotropicproperties(resin_props(BLOCK_A, 250.0, BLOCK_B, 300.0, degr=1.0), 280.0, 0.0,
                                           np.zeros(6), np.full(6, 0.1), 1, 1.0)
    assert got == (0.0,) * 18
    assert record() == (-3, "GetResinOrthotropicProperties: shared table normalprops is unset or too small")


# ---------------------------------------------------------------- unusable shared tables

@pytest.mark.parametrize("setup, message", [
    (lambda c: c.temperatures(None), "temperatures must hold exactly two entries"),
    (lambda c: c.temperatures([293.15]), "temperatures must hold exactly two entries"),
    (lambda c: None, "shared table secantprops is unset or too small"),
    (lambda c: c.set("secantprops", SECANT[:1]), "shared table secantprops is unset or too small"),
    (lambda c: c.set("secantprops", SECANT[:, :, :1]), "shared table secantprops is unset or too small"),
])
def test_unusable_tables_are_recorded(zk, rs, curves, record, setup, message):
    setup(curves)
    assert rs.getmodulusfromtable(0.01, 300.0) == 0.0
    assert record() == (-3, "GetModulusFromTable: " + message)


def test_point_count_beyond_the_table_is_recorded(zk, rs, curves, record):
    curves.set("flowprops", FLOW)
    zk.materialdata.nflowdata = 5
    assert rs.getflowparameters(0.01, 300.0) == (0.0, 0.0)
    assert record() == (-3, "GetFlowParameters: shared table flowprops is unset or too small")
    assert rs.getresinplasticproperties(plastic_props(), 300.0, 0.01) == (0.0,) * 14


@pytest.mark.parametrize("routine, call, pattern", [
    ("getmodulusfromtable", "set_secant(np.array([0.0, 0.02, 0.01, 0.03])); r.getmodulusfromtable(0.01, 300.0)",
     "DPCHIM"),
    ("getmodulusfromtable", "set_secant(np.array([0.0, 0.01, 0.02, 0.03]), 1); r.getmodulusfromtable(0.01, 300.0)",
     "DPCHIM"),
    ("getexternaldata", "d = np.zeros((2, 3, 2)); d[:, :, 0] = [0.0, 2.0, 1.0]; "
                        "r.getexternaldata(d, 3, 0.5, 300.0, 'L')", "INTERP_LINEAR"),
    ("getexternaldata", "m.temperatures = [300.0, 280.0]; d = np.zeros((2, 3, 2)); d[:, :, 0] = [0.0, 1.0, 2.0]; "
                        "r.getexternaldata(d, 3, 0.5, 300.0, 'C')", "DPCHIM"),
])
def test_refused_curve_data_ends_the_process(routine, call, pattern):
    code = textwrap.dedent("""
        import numpy as np, _zelkor
        r, m = _zelkor.resin, _zelkor.materialdata
        m.temperatures = [273.15, 373.15]
        def set_secant(x, n=4):
            t = np.zeros((2, 4, 2), order="F")
            t[:, :, 0] = x
            t[:, :, 1] = 1.0
            m.secantprops = t
            m.nsecantdata = n
        %s
        print("returned")
    """) % call
    res = run_python(code)
    assert res.returncode == 1 and "returned" not in res.stdout
    assert pattern in res.stdout
    assert "STOP 1" in res.stderr


# ---------------------------------------------------------------- traces

def parse_trace(text):
    """Lines of (label, numbers): the label is the leading text up to the first
    number that is not part of it."""
    out = []
    for line in text.splitlines():
        m = re.match(r"\s*(temp|T1|T2|E1 =|E2 =|E =|eta|dt|endstran\(i\)|alpha_0|alpha 12 ohne vr)\s+(.*)$", line)
        assert m, "unexpected trace line %r" % line
        out.append((m.group(1), [float(v) for v in m.group(2).split()]))
    return out


@pytest.mark.parametrize("temp, label", [(200.0, "E1 ="), (275.0, "E ="), (350.0, "E2 =")])
def test_resin_trace_only_for_the_debug_element(zk, rs, curves, capfd, temp, label):
    props = resin_props(BLOCK_A, 250.0, BLOCK_B, 300.0)
    zk.debugdata.edebug = 7
    quiet = rs.getresinproperties(props, temp, 8)
    assert capfd.readouterr().out == ""
    traced = rs.getresinproperties(props, temp, 7)
    assert traced == quiet
    e = traced[0]
    assert parse_trace(capfd.readouterr().out) == [("temp", [temp]), ("T1", [250.0]), ("T2", [300.0]),
                                                   (label, [e]), ("E =", [e])]


def test_resin_trace_shows_the_modulus_after_the_law(zk, rs, capfd, curves):
    zk.debugdata.edebug = 3
    e = rs.getresinproperties(law_props(), 330.0, 3)[0]
    lines = parse_trace(capfd.readouterr().out)
    assert lines[3] == ("E2 =", [ROOM]) and lines[4] == ("E =", [e]) and e != ROOM


def test_orthotropic_trace(zk, rs, curves, capfd):
    normal = set_nonlinearity_curves(curves)
    zk.debugdata.edebug = 5
    props = resin_props(BLOCK_A, 250.0, BLOCK_B, 300.0, degr=0.5)
    endstran = np.array([0.05, 0.0, -0.08, 0.15, 0.0, -0.25])
    rs.getresinorthotropicproperties(props, 300.0, 0.25, np.zeros(6), endstran, 5, 0.0)
    lines = parse_trace(capfd.readouterr().out)
    assert [l[0] for l in lines[:5]] == ["temp", "T1", "T2", "E =", "E ="]   # 300 K is T2 itself

    def factor(t, x):
        return between_temperatures(linear(t[0, :, 0], t[0, :, 1], x), linear(t[1, :, 0], t[1, :, 1], x), 300.0)

    expected = [("eta", [0.0]), ("dt", [0.25])]
    for i in range(3):
        expected += [("endstran(i)", [i + 1, endstran[i]]), ("alpha_0", [factor(normal, endstran[i])])]
    expected.append(("alpha 12 ohne vr", [factor(SHEAR, endstran[3])]))
    got = lines[5:]
    assert [l[0] for l in got] == [l[0] for l in expected]
    for (_, a), (_, b) in zip(got, expected):
        assert a == pytest.approx(b, rel=1e-12)


# ---------------------------------------------------------------- endochronic law

TAU = [0.1, 1.0, 10.0, 100.0, 1000.0, 10000.0]
E1, ALPHA, NU, E2, BETA = 3000.0, 20.0, 0.3, 800.0, 150.0
E3 = [100.0, 200.0, 300.0, 150.0, 50.0, 25.0]
ENDO = np.array([E1, ALPHA, NU, E2, BETA, *E3])


def endochrone(rs, stran, dstrain, statev, dtime, writesdv=1, matstate=1, props=ENDO, **kw):
    return rs.endochroneviscoplasticity(np.asarray(stran, float), np.asarray(dstrain, float), props,
                                        np.zeros(6), statev, dtime, writesdv, matstate, **kw)


def test_zero_state_stays_zero(rs):
    stress, statev = endochrone(rs, np.zeros(6), np.zeros(6), np.zeros(42), 1.0)
    assert not stress.any() and not statev.any()


@pytest.mark.parametrize("x", [0.01, -0.004])
def test_reduced_elastic_law(rs, x):
    statev = np.arange(42.0)
    props = np.array([1e5, 50.0, NU])
    stress, out = endochrone(rs, [x, x, x, 0, 0, 0], np.zeros(6), statev, 1.0, matstate=0, props=props)
    k1 = 15.0 / (3 * (1 - 2 * NU))
    np.testing.assert_allclose(stress, [3 * k1 * x] * 3 + [0] * 3, rtol=1e-14, atol=1e-15)
    np.testing.assert_array_equal(out, statev)


@pytest.mark.parametrize("x", [0.002, -0.01])
def test_pure_shear_step(rs, x):
    g1, g2 = E1 / (2 * (1 + NU)), E2 / (2 * (1 + NU))
    alphag = ALPHA / (math.sqrt(2 / 3) * (1 + NU))
    betag = BETA / math.sqrt(1 + 2 * NU ** 2)
    root2x = math.sqrt(2) * abs(x)
    expected = 2 * (g1 / math.exp(alphag * root2x) + g2 / (1 + betag * root2x / 2)
                    + sum(e / (2 * (1 + NU)) for e in E3)) * x
    stress, _ = endochrone(rs, np.zeros(6), [0, 0, 0, x, 0, 0], np.zeros(42), 0.0)
    assert stress[3] == pytest.approx(expected, rel=1e-13)
    np.testing.assert_allclose(np.delete(stress, 3), 0, atol=1e-13 * abs(stress[3]))


@pytest.mark.parametrize("dtime", [0.05, 0.3, 5.0, 150.0])
def test_branch_relaxation_factor(rs, dtime):
    rng = np.random.default_rng(int(dtime * 100))
    statev = np.zeros(42)
    statev[6:] = rng.normal(size=36)
    stress, out = endochrone(rs, np.zeros(6), np.zeros(6), statev.copy(), dtime)
    factors = [(1 - dtime / (2 * t)) / (1 + dtime / (2 * t)) for t in TAU]
    expected = statev[6:].reshape(6, 6) * np.array(factors)[:, None]
    np.testing.assert_allclose(out[6:].reshape(6, 6), expected, rtol=1e-13, atol=1e-15)
    np.testing.assert_allclose(stress, expected.sum(axis=0), rtol=1e-12, atol=1e-14)
    assert not out[:6].any()


def test_branch_of_zero_modulus_stays_finite(rs):
    props = ENDO.copy()
    props[5:] = 0.0
    statev = np.zeros(42)
    stress, out = endochrone(rs, np.zeros(6), [0.01, 0, 0, 0.02, 0, 0], statev, 1.0, props=props)
    assert np.isfinite(stress).all() and not out[6:].any()


def test_writesdv_and_copies(rs):
    rng = np.random.default_rng(5)
    stran, dstrain = rng.normal(scale=1e-3, size=6), rng.normal(scale=1e-3, size=6)
    statev = rng.normal(size=42)
    saved = statev.copy()
    s_write, sv_write = endochrone(rs, stran, dstrain, statev, 0.7, writesdv=1)
    s_keep, sv_keep = endochrone(rs, stran, dstrain, statev, 0.7, writesdv=None)
    np.testing.assert_array_equal(s_write, s_keep)
    np.testing.assert_array_equal(sv_keep, saved)
    np.testing.assert_array_equal(statev, saved)           # default flags: the caller's arrays stay
    assert not np.array_equal(sv_write, saved)
    # overwrite flags: the same arrays come back, updated
    stress = np.zeros(6)
    s_out, sv_out = rs.endochroneviscoplasticity(stran, dstrain, ENDO, stress, statev, 0.7, "yes", True,
                                                 overwrite_stress=1, overwrite_statev=1)
    assert s_out is stress and sv_out is statev
    np.testing.assert_array_equal(stress, s_write)
    np.testing.assert_array_equal(statev, sv_write)
    # a second identical call from the stored state differs; from the kept state it repeats
    assert not np.array_equal(endochrone(rs, stran, dstrain, statev.copy(), 0.7)[0], s_write)
    s_list, _ = rs.endochroneviscoplasticity(stran, dstrain, ENDO, [0.0] * 6, saved, 0.7, 0, 1, overwrite_stress=1)
    np.testing.assert_array_equal(s_list, s_write)


def test_endochrone_sizes(rs, zerror):
    with pytest.raises(zerror, match=r"endochroneviscoplasticity:nprops=10"):
        endochrone(rs, np.zeros(6), np.zeros(6), np.zeros(42), 1.0, props=ENDO[:10])
    with pytest.raises(zerror, match=r"\(shape\(statev, 0\) == nstatev\) failed for 2nd keyword nstatev: "
                                     r"endochroneviscoplasticity:nstatev=10"):
        endochrone(rs, np.zeros(6), np.zeros(6), np.zeros(42), 1.0, nstatev=10)
    with pytest.raises(zerror, match=r"endochroneviscoplasticity:nstatev=41"):
        endochrone(rs, np.zeros(6), np.zeros(6), np.zeros(41), 1.0)
    # the reduced law needs three properties and no state
    stress, _ = endochrone(rs, np.full(6, 1e-3), np.zeros(6), np.zeros(1), 1.0, matstate=0, props=ENDO[:3])
    assert stress[0] > 0


def test_external_data_adapter_takes_the_table_with_its_extents(rs, curves, capsule_address):
    d, i, p = ctypes.c_double, ctypes.c_int, ctypes.POINTER
    adapter = ctypes.CFUNCTYPE(None, p(d), p(i), p(d), p(d), p(d), ctypes.c_char_p, p(i), p(i), p(i),
                               ctypes.c_size_t)(capsule_address(rs.getexternaldata._cpointer))
    table = np.asfortranarray(DATA)
    rvalue = d(-1.0)
    adapter(table.ctypes.data_as(p(d)), ctypes.byref(i(5)), ctypes.byref(d(0.4)), ctypes.byref(d(320.0)),
            ctypes.byref(rvalue), b"C", ctypes.byref(i(2)), ctypes.byref(i(5)), ctypes.byref(i(2)), 1)
    assert rvalue.value == rs.getexternaldata(DATA, 5, 0.4, 320.0, "C")
