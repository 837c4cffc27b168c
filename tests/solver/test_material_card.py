import numpy as np
import pytest

from fixtures.cards import MAX, NO_MATERIAL, tables, ws  # noqa: F401 (fixtures)
from fixtures.plies import CFRP

ELASTIC9 = CFRP.tolist()


def block(matid, body, opening="MatID="):
    return "++Begin Material, %s%s\n%s++End Material\n" % (opening, matid, body)


def kw(keyword, values):
    return "%s\n%s\n" % (keyword, " ".join(str(v) for v in values))


def read(zk, ws, ids=None, nplies=None, nsec=None):
    """Reads the card with matidlist = ids (plies x sections; None: absent)."""
    if ids is not None:
        zk.materialdata.matidlist = np.asfortranarray(np.array(ids, np.int32))
    shape = np.shape(ids) if ids is not None else (1, 1)
    zk.iohandling.getmaterialdatafromfile(str(ws.deck), ws.dir, nplies or shape[0], nsec or shape[1])
    return zk.materialdata


def iso(e, nu):
    """The nine constants of an isotropic material."""
    g = e / (2 * (1 + nu))
    return [e, e, e, nu, nu, nu, g, g, g]


def test_per_ply_matching_and_initial_values(tables, ws, record):
    ws.card("MaterialCard", block(7, kw("+Elastic", ELASTIC9)))
    m = read(tables, ws, [[1, 7], [7, 1], [NO_MATERIAL, 7]])
    pe = m.peprops
    assert pe.shape == (9, 3, 2)
    for (i, j) in [(1, 0), (0, 1), (2, 1)]:  # every ply of every section holding material 7
        assert pe[:, i, j].tolist() == ELASTIC9
    assert not pe[:, 0, 0].any() and not pe[:, 1, 1].any() and not pe[:, 2, 0].any()
    assert m.psprops.shape == (10, 3, 2) and not m.psprops.any()
    assert m.pdprops.shape == (1, 3, 2) and (m.pdprops == MAX).all()
    assert m.pelimits.shape == (12, 3, 2) and (m.pelimits == -1).all()
    assert m.pfflags.shape == m.peflags.shape == (5, 3, 2) and not m.pfflags.any() and not m.peflags.any()
    assert m.cuprops.shape == (7, 8, 3, 2) and (m.cuprops == MAX).all()
    assert m.phprops.shape == m.pfprops.shape == (1, 3, 2)
    assert m.temperatures.tolist() == [MAX] and int(m.ntempdata) == 1
    assert m.flowprops.shape == (1, 1, 3) and m.secantprops.shape == (1, 1, 2)
    assert m.regularization.shape == (1,) and m.equivalentstress.shape == (1, 2)
    assert m.r_crit is None and m.i10 is None
    assert record()[0] == 0


T_293_353 = block(1, kw("+Temperature", [293, 353]))
T_253_293 = block(2, kw("+Temperature", [253, 293]))


@pytest.mark.parametrize("card, axis", [
    (T_293_353 + T_253_293, [253, 293, 353]),
    (T_293_353 + block(2, kw("+Temperatures", [293, 293, 293, 353])), [293, 353]),  # repeats never count
    (block(1, kw("+TEMPERATURE, any", [300.5])), [300.5]),
    (block(1, "+Temperature\n"), [MAX]),                                       # an empty list is ignored
    (T_293_353 + "++Begin Material, MatID=3\n+Temperature\n100\n", [293, 353]),  # unclosed: no part
    ("+Temperature\n100\n" + T_293_353, [293, 353]),                            # outside a block
    (block(1, kw("+Temp", [100])), [MAX]),                                      # 12 characters needed
    ("", [MAX]),
])
def test_temperature_axis(tables, ws, card, axis):
    ws.card("MaterialCard", card + block(9, kw("+Elastic", ELASTIC9)))
    m = read(tables, ws, [[9]])
    assert m.temperatures.tolist() == axis and int(m.ntempdata) == len(axis)
    assert m.peprops.shape == (9 * len(axis), 1, 1) and m.psprops.shape == (10 * len(axis), 1, 1)
    assert m.peprops[:9, 0, 0].tolist() == ELASTIC9 and not m.peprops[9:].any()  # no factors: block 1 only


@pytest.mark.parametrize("keyword, stored", [
    ("+Elastic", True), ("+ELASTIC", True), ("+elastic   ", True), (" +Elastic", False), ("+Elastic, TYPE=X", True),
])
def test_keyword_fields(tables, ws, keyword, stored):
    ws.card("MaterialCard", block(1, kw(keyword, [70000, 0.3])))
    m = read(tables, ws, [[1]])
    assert m.peprops[:, 0, 0].tolist() == (iso(70000, 0.3) if stored else [0] * 9)


def test_data_keywords_outside_blocks_are_ignored(tables, ws):
    ws.card("MaterialCard", kw("+Elastic", [1, 2]) + block(1, kw("+Strength", [5])) + kw("+Elastic", [3, 0.1])
            + kw("+Calibration, TYPE=Plasticity", range(30)))
    m = read(tables, ws, [[1]])
    assert not m.peprops.any() and m.psprops[0, 0, 0] == 5
    assert int(m.nflowdata) == 1


def test_curve_counts(tables, ws):
    ws.card("MaterialCard", block(1, kw("+Calibration, TYPE=Plasticity, T=293", range(6))
                                  + kw("+Calibration, TYPE=Secant", range(7)))  # counted without T= as well
            + block(2, kw("+Calibration, TYPE=Plasticity, T=293", range(9))
                    + kw("+Calibration, TYPE=Alpha2, T=1", range(5))))
    m = read(tables, ws, [[1]])
    counts = [int(getattr(m, n)) for n in ("nflowdata", "nsecantdata", "nnormaldata", "nsheardata",
                                          "nalpha1data", "nalpha2data", "nalpha3data")]
    assert counts == [3, 3, 1, 1, 1, 2, 1]
    assert m.flowprops.shape == (1, 3, 3) and m.secantprops.shape == (1, 3, 2) and m.alpha2props.shape == (1, 2, 2)


@pytest.mark.parametrize("body, table, expected", [
    (kw("+Failure", [1, 2, 9]), "pfflags", [1, 2, 9, 0, 0]),
    (kw("+Failure, TYPE=INITIATION, TYPE=EVOLUTION", [4]), "pfflags", [4, 0, 0, 0, 0]),
    (kw("+Failure, type=evolution", [0, 1, 2, 1, 1]), "peflags", [0, 1, 2, 1, 1]),
    (kw("+Failure", [1, 2, 3, 4, 5, 6]), "pfflags", [0] * 5),               # more than five
    (kw("+Failure, TYPE=DEGRADATION", [0.99, 0.99, 0.9, 0.7, 0.99, 0.98]), "pelimits",
     [0.99, 0.99, 0.9, 0.7, 0.99, 0.98] * 2),
    (kw("+Failure, TYPE=DEGRADATION", range(1, 13)), "pelimits", list(range(1, 13))),
    (kw("+Failure, TYPE=DEGRADATION", range(1, 8)), "pelimits", [-1] * 12),
    (kw("+Failure, TYPE=PROPERTIES", [53]), "pdprops", [53, MAX, MAX]),
    (kw("+Failure, TYPE=NONE", [53]), "pdprops", [MAX] * 3),                 # no type: ignored
    (kw("+Hygrothermal", [1e-6, 2e-6]), "phprops", [1e-6, 2e-6]),
    (kw("+Fracture", [0.2, 0.8, 1.1, 0.5, 0.6]), "pfprops", [0.2, 0.8, 1.1, 0.5, 0.6]),
    (kw("+Strength", range(1, 11)), "psprops", list(range(1, 11))),
    (kw("+Strength", range(1, 12)), "psprops", [0] * 11),                     # eleven: nothing
    (kw("+Strength", [1500, 50]) + kw("+Strength", [1400]), "psprops", [1400] + [0] * 9),  # replaced
])
def test_per_ply_blocks(tables, ws, record, body, table, expected):
    # a second material gives three criterion parameters, so that pdprops has three rows
    ws.card("MaterialCard", block(1, body) + block(2, kw("+Failure, TYPE=PROPERTIES", [7, 8, 9])))
    m = read(tables, ws, [[1, 2]], nplies=1, nsec=2)
    assert getattr(m, table)[:, 0, 0].tolist() == expected
    assert m.pdprops[:, 0, 1].tolist() == [7, 8, 9]
    assert record()[0] == 0


@pytest.mark.parametrize("values, nye", [
    ([70000, 0.3], iso(70000, 0.3)),
    (ELASTIC9, ELASTIC9),
    ([140000, 9000, 9000, 4500, 4500, 3100, 0.3, 0.3, 0.45], ELASTIC9),  # shear moduli first
])
def test_elastic_expansion(tables, ws, values, nye):
    ws.card("MaterialCard", block(1, kw("+Elastic", values)))
    np.testing.assert_allclose(read(tables, ws, [[1]]).peprops[:, 0, 0], nye, rtol=1e-15)


@pytest.mark.parametrize("count, message", [
    (10, "Error: GetMaterialDataFromFile: +Elastic with 10 values not stored"),
    (1, "Error: GetMaterialDataFromFile: +Elastic with 1 values not stored"),
    (4, "Unsupported input in GetNyeProperties"),
])
def test_unsupported_elastic_counts(tables, ws, record, count, message):
    ws.card("MaterialCard", block(1, kw("+Elastic", range(1, count + 1)) + kw("+Strength", [3])))
    m = read(tables, ws, [[1]])
    assert not m.peprops.any() and m.psprops[0, 0, 0] == 3
    assert m.peprops.shape[0] == max(9, count)
    assert record() == (-2, message)


THERMAL = kw("+Temperature", [293, 353]) + kw("+Elastic", [70000, 0.3]) + kw("+Strength", [1200])


def test_temperature_factors(tables, ws, record):
    ws.card("MaterialCard", block(1, THERMAL + kw("+Table, TYPE=TEMPERATURE", [1, 1, 1, 0.5, 0.8, 0.25])))
    m = read(tables, ws, [[1]])
    pe, ps = m.peprops[:, 0, 0], m.psprops[:, 0, 0]
    assert pe.shape == (18,) and ps.shape == (20,)
    np.testing.assert_allclose(pe[:9], iso(70000, 0.3), rtol=1e-15)
    np.testing.assert_allclose(pe[9:], iso(35000, 0.24), rtol=1e-15)
    expected = np.zeros(20)
    expected[[0, 10]] = [1200, 300]  # block 2 starts at row 11
    np.testing.assert_array_equal(ps, expected)
    assert record()[0] == 0


def test_factor_table_of_the_wrong_size_scales_nothing(tables, ws):
    ws.card("MaterialCard", block(1, THERMAL + kw("+Table, TYPE=TEMPERATURE", [1, 1, 1, 0.5, 0.8])))
    m = read(tables, ws, [[1]])
    np.testing.assert_allclose(m.peprops[:9, 0, 0], iso(70000, 0.3), rtol=1e-15)
    assert not m.peprops[9:].any() and m.psprops[:, 0, 0].tolist() == [1200] + [0] * 19


def test_later_material_reuses_the_last_factor_table(tables, ws):
    ws.card("MaterialCard", block(1, THERMAL + kw("+Table, TYPE=TEMPERATURE", [1, 1, 1, 0.5, 0.8, 0.25]))
            + block(2, kw("+Elastic", [10000, 0.2]) + kw("+Strength", [80])))
    m = read(tables, ws, [[1, 2]], nplies=1, nsec=2)
    np.testing.assert_allclose(m.peprops[9:, 0, 1], iso(5000, 0.16), rtol=1e-15)
    assert m.psprops[[0, 10], 0, 1].tolist() == [80, 20]


THERMAL3 = kw("+Temperature", [293, 323, 353]) + kw("+Elastic", [70000, 0.3]) + kw("+Strength", [1200])
FACTORS3 = ["1", "1", "1", "0.75", "0.9", "0.625", "0.5", "0.8", "0.25"]  # (E, nu, strength) per temperature


def one_line(words, length, lead=0):
    """The words on one record of `length` characters after `lead` blanks, the
    blanks spread between them."""
    gaps = len(words) - 1
    room = length - lead - sum(len(w) for w in words)
    assert room >= gaps
    return " " * lead + "".join(w + " " * (room // gaps + (k < room % gaps)) for k, w in enumerate(words[:-1])) \
        + words[-1]


@pytest.mark.parametrize("length, lead", [(40, 0), (256, 0), (257, 0), (262, 0), (600, 0), (20000, 0), (400, 300)])
def test_factor_table_on_one_record_of_any_length(tables, ws, record, length, lead):
    # 262: a value across character 256; (400, 300): every value beyond it
    line = one_line(FACTORS3, length, lead)
    assert len(line) == length
    ws.card("MaterialCard", block(1, THERMAL3 + "+Table, TYPE=TEMPERATURE\n" + line + "\n"))
    m = read(tables, ws, [[1]])
    pe, ps = m.peprops[:, 0, 0], m.psprops[:, 0, 0]
    f = np.array(FACTORS3, float).reshape(3, 3)
    for t in range(3):
        np.testing.assert_allclose(pe[9 * t:9 * t + 9], iso(70000 * f[t, 0], 0.3 * f[t, 1]), rtol=1e-15)
        assert ps[10 * t] == 1200 * f[t, 2]
    assert record()[0] == 0


SECANT = [("293", [0, 3000, 0.01, 2800]), ("353", [0, 2000, 0.01, 1700])]


def curve(kind, label, values):
    return kw("+Calibration, TYPE=%s, T=%s" % (kind, label), values)


def test_curves_take_rows_in_record_order(tables, ws):
    body = "".join(curve("Secant", t, v) for t, v in SECANT)
    ws.card("MaterialCard", block(1, kw("+Temperature", [293, 353]) + body))
    m = read(tables, ws, [[1]])
    assert int(m.nsecantdata) == 2
    s = m.secantprops
    assert s[0, :, 0].tolist() == [0, 0.01] and s[0, :, 1].tolist() == [3000, 2800]
    assert s[1, :, 0].tolist() == [0, 0.01] and s[1, :, 1].tolist() == [2000, 1700]
    ws.card("MaterialCard", block(1, kw("+Temperature", [293, 353]) + "".join(curve("Secant", t, v)
                                                                             for t, v in SECANT[::-1])))
    read(tables, ws, [[1]])
    assert s[0, :, 1].tolist() == [2000, 1700]  # the curve labelled 353 lands in row 1 (written in place)


def test_curve_counter_is_shared_and_cyclic(tables, ws):
    body = (curve("Secant", 1, [1, 2]) + curve("Secant", 2, [3, 4])
            + curve("Normal", 1, [5, 6]) + kw("+Calibration, TYPE=Normal", [0, 0])  # no T=: not a curve
            + kw("+Calibration, TYPE=Normal, T=1 T=2", [0, 0]) + curve("Normal", 2, [7, 8]))
    ws.card("MaterialCard", block(1, kw("+Temperature", [293, 353]) + body))
    m = read(tables, ws, [[1]])
    assert m.secantprops[:, 0, :].tolist() == [[1, 2], [3, 4]]
    assert m.normalprops[:, 0, :].tolist() == [[5, 6], [7, 8]]


def test_plastic_flow_points_and_unsupplied_entries(tables, ws):
    ws.card("MaterialCard", block(1, curve("Plasticity", 293, range(1, 7)))
            + block(2, curve("Shear", 293, [1, 2, 3, 4]) + curve("Alpha1", 293, [9, 8])
                    + kw("+Temperature", [293, 353]))
            + block(3, curve("Shear", 293, [5, 6])))
    m = read(tables, ws, [[1]])
    f = m.flowprops
    assert f.shape == (2, 2, 3)
    assert f[0].tolist() == [[1, 2, 3], [4, 5, 6]] and not f[1].any()  # no curve at 353: zeros
    assert m.shearprops[:, :, :].tolist() == [[[5, 6], [0, 0]], [[0, 0], [0, 0]]]  # the last block's curve
    assert m.alpha1props.tolist() == [[[0, 0]], [[9, 8]]]  # the counter is shared: row 2


def test_job_wide_values(tables, ws, record):
    ws.card("MaterialCard", block(1, kw("+ModelID", [4]) + kw("+Regularization, TYPE=VISCOUS", [1, 2, 3])
                                  + kw("+Calibration, TYPE=EquivalentStress", [10, 20, 30, 40])
                                  + kw("+Regularization, TYPE=OTHER", [99]))
            + block(5, kw("+ModelID", [7]) + kw("+Regularization, TYPE=viscous", [8, 9])
                    + kw("+Calibration, TYPE=Ratio", [0.5]) + kw("+I10", [2.5])))
    m = read(tables, ws, [[NO_MATERIAL]])  # no ply uses either material
    assert int(m.modelid) == 7
    assert m.regularization.tolist() == [8, 9, 3]
    assert m.equivalentstress.tolist() == [[10, 20], [30, 40]]
    assert m.r_crit.tolist() == [0.5] and m.i10.tolist() == [2.5]
    assert record()[0] == 0


GROUPS = ["+GelPoint", "+Enthalpie", "+Expansion", "+Shrinkage", "+Curing", "+Transition",
          "+Curing, TYPE=RATE", "+Curing, TYPE=MASTER"]
CURING = "".join(kw(g, [10 * (k + 1) + v for v in range(k % 3 + 1)]) for k, g in enumerate(GROUPS))


@pytest.mark.parametrize("groups, ids, nplies, stored", [
    (CURING, [[NO_MATERIAL]], 1, True),            # single ply without ids
    (CURING, [[NO_MATERIAL], [NO_MATERIAL]], 2, False),
    (CURING, [[3], [1]], 2, True),
    ("".join(kw(g, [1]) for g in GROUPS[:7]), [[1]], 1, False),   # seven of eight
    (CURING.replace("+Curing\n", "+Curing, TYPE=EXPONENTIAL\n"), [[1]], 1, True),
])
def test_curing_groups(tables, ws, groups, ids, nplies, stored):
    ws.card("MaterialCard", block(1, groups))
    m = read(tables, ws, ids, nplies=nplies)
    cu = m.cuprops
    assert cu.shape == (7, 8, nplies, 1)
    column = cu[:, :, nplies - 1, 0]
    if not stored:
        assert (cu == MAX).all()
        return
    for k in range(8):
        n = k % 3 + 1
        assert column[:n, k].tolist() == [10 * (k + 1) + v for v in range(n)]
        assert (column[n:, k] == MAX).all()
    assert (cu[:, :, :nplies - 1] == MAX).all()


def test_second_call_writes_in_place(tables, ws, record):
    zk = tables
    ws.card("MaterialCard", block(1, kw("+Elastic", ELASTIC9) + kw("+Failure, TYPE=PROPERTIES", [1, 2])))
    m = read(zk, ws, [[1, 2]], nplies=1, nsec=2)
    views = {n: getattr(m, n) for n in ("peprops", "pdprops", "cuprops", "flowprops", "regularization")}
    ws.card("MaterialCard", block(2, kw("+Elastic", [70000, 0.3]) + kw("+Elastic", [5000, 0.25]))
            + block(1, kw("+Failure, TYPE=PROPERTIES", [3])) + block(4, kw("+Calibration, TYPE=Ratio", [0.7])))
    read(zk, ws, nplies=1, nsec=2)
    np.testing.assert_allclose(views["peprops"][:, 0, 1], iso(5000, 0.25), rtol=1e-15)  # the later block
    assert views["peprops"][:, 0, 0].tolist() == ELASTIC9                             # kept
    assert views["pdprops"][:, 0, 0].tolist() == [3, 2]
    for n, v in views.items():
        assert np.shares_memory(getattr(m, n), v), n
    assert m.r_crit.tolist() == [0.7]
    assert record()[0] == 0


def test_without_matidlist_only_sizes(tables, ws):
    ws.card("MaterialCard", block(1, kw("+Temperature", [300, 400]) + kw("+Elastic", range(1, 13))
                                  + kw("+ModelID", [3]) + kw("+Calibration, TYPE=Ratio", [0.5])))
    m = read(tables, ws)
    assert m.matidlist is None and m.temperatures.tolist() == [300, 400]
    assert m.peprops.shape == (24, 1, 1) and not m.peprops.any()
    assert int(m.modelid) == 0 and m.r_crit is None


def test_unclosed_last_block_stores_nothing(tables, ws):
    ws.card("MaterialCard", block(1, kw("+Strength", [1])) + "++Begin Material, MatID=1\n"
            + kw("+Strength", [2]) + kw("+ModelID", [5]) + kw("+Calibration, TYPE=Ratio", [0.5]))
    m = read(tables, ws, [[1]])
    assert m.psprops[0, 0, 0] == 1 and int(m.modelid) == 0 and m.r_crit is None


# ---- what the reader defines where the card format leaves it open ----------------------

def test_malformed_id_skips_its_block(tables, ws, record):
    ws.card("MaterialCard", block(1, kw("+Strength", [1])) + block("x", kw("+Strength", [2]) + kw("+ModelID", [6])
                                                                   + kw("+Temperature", [100]))
            + block(2, kw("+Strength", [3])))
    m = read(tables, ws, [[1, 2]], nplies=1, nsec=2)
    assert m.psprops[0, 0].tolist() == [1, 3] and int(m.modelid) == 0
    assert m.temperatures.tolist() == [MAX]
    assert record() == (-3, 'Error: GetMaterialDataFromFile: no integer id in "MatID=x"; block skipped')


def test_opening_inside_an_open_block_drops_it(tables, ws):
    ws.card("MaterialCard", "++Begin Material, MatID=1\n" + kw("+Strength", [9]) + kw("+Temperature", [100, 200])
            + block(2, kw("+Strength", [4]) + kw("+Elastic", [1000, 0.1])))
    m = read(tables, ws, [[1, 2]], nplies=1, nsec=2)
    assert m.temperatures.tolist() == [MAX]
    assert not m.psprops[:, 0, 0].any() and m.psprops[0, 0, 1] == 4


@pytest.mark.parametrize("body, message, check", [
    (kw("+ModelID", [7, 8]), "kept 1 of 2 values of +ModelID", ("modelid", 7)),
    (kw("+I10", [1.5, 2]), "kept 1 of 2 values of +I10", ("i10", [1.5])),
    (kw("+Calibration, TYPE=Ratio", [0.4, 0.6, 0.8]), "kept 1 of 3 values of TYPE=Ratio", ("r_crit", [0.4])),
    (kw("+Calibration, TYPE=EquivalentStress", [1, 2, 3]), "kept 2 of 3 values of TYPE=EquivalentStress",
     ("equivalentstress", [[1, 2]])),
])
def test_blocks_longer_than_their_destination(tables, ws, record, body, message, check):
    ws.card("MaterialCard", block(1, body))
    m = read(tables, ws, [[1]])
    name, value = check
    assert np.array(getattr(m, name)).tolist() == value
    assert record() == (-2, "Note: GetMaterialDataFromFile " + message)


def test_curing_group_longer_than_the_table(tables, ws, record):
    ws.card("MaterialCard", block(1, CURING.replace("+GelPoint\n10\n", "+GelPoint\n1 2 3 4 5 6 7 8 9\n")))
    m = read(tables, ws, [[1]])
    assert m.cuprops[:, 0, 0, 0].tolist() == [1, 2, 3, 4, 5, 6, 7]
    assert m.cuprops[0, 7, 0, 0] == 80
    assert record() == (-2, "Note: GetMaterialDataFromFile kept 7 of 9 values of +GelPoint")


def test_existing_tables_smaller_than_the_card(tables, ws, record):
    zk = tables
    zk.materialdata.peprops = np.zeros((9, 1, 1), order="F")
    zk.materialdata.psprops = np.zeros((2, 1, 2), order="F")
    ws.card("MaterialCard", block(1, kw("+Elastic", ELASTIC9) + kw("+Strength", [1, 2, 3])))
    m = read(zk, ws, [[1, 1]], nplies=1, nsec=2)
    assert m.peprops.shape == (9, 1, 1) and m.peprops[:, 0, 0].tolist() == ELASTIC9
    assert m.psprops[:, 0].tolist() == [[1, 1], [2, 2]]
    assert record() == (-3, "Error: GetMaterialDataFromFile: peprops(9,1,1) too small; clipped")
    # members absent beside an existing peprops are made with the card's extents
    assert m.pdprops.shape == (1, 1, 2) and m.cuprops.shape == (7, 8, 1, 2)


def test_matidlist_of_other_extents(tables, ws, record):
    ws.card("MaterialCard", block(1, kw("+Strength", [5])))
    m = read(tables, ws, [[1], [1], [1]], nplies=2, nsec=2)
    assert m.psprops.shape == (10, 2, 2) and m.psprops[0].tolist() == [[5, 0], [5, 0]]
    assert record() == (-3, "Error: GetMaterialDataFromFile: matidlist(3,1) is not nplies x nsec = 2 x 2")


def test_read_after_the_job_end_release(tables, ws, record):
    zk = tables
    ws.card("MaterialCard", block(1, curve("Secant", 1, range(8)) + kw("+Regularization, TYPE=VISCOUS", [1, 2])
                                  + kw("+Temperature", [1, 2, 3])))
    read(zk, ws, [[1]])
    assert zk.datahandling.deallocall() == 0
    m = zk.materialdata
    assert m.peprops is None and m.secantprops.shape == (3, 4, 2) and m.temperatures.shape == (3,)
    ws.card("MaterialCard", block(1, kw("+Strength", [5])))
    read(zk, ws, [[1]])
    assert m.secantprops.shape == (1, 1, 2) and not m.secantprops.any()
    assert m.regularization.tolist() == [0] and m.temperatures.tolist() == [MAX]
    assert m.psprops[0, 0, 0] == 5
    assert record()[0] == 0


@pytest.mark.parametrize("body", [
    kw("+Elastic", ["70000", "0.3x"]), kw("+Elastic", [70000, 0.3]) + kw("+Elastic", ["1,,2"]),
])
def test_read_error_stores_nothing(tables, ws, record, body):
    ws.card("MaterialCard", block(1, body + kw("+Strength", [7])))
    m = read(tables, ws, [[1]])
    assert not m.peprops.any() and m.psprops[0, 0, 0] == 7
    assert record() == (-2, "Error: Error in GetDataPointsRead operation exited with an error.")


def test_deck_in_place_of_a_missing_card_and_long_card_paths(tables, ws, record):
    zk = tables
    ws.write_deck("*Heading\n" + block(4, kw("+Strength", [11])) + "*Step\n")
    long_dir = ws.dir + "/" + "d" * (250 - len(ws.dir))  # fits 256, with "/MaterialCard.zlk" it does not
    zk.materialdata.matidlist = np.array([[4]], np.int32)
    zk.iohandling.getmaterialdatafromfile(str(ws.deck), long_dir, 1, 1)
    assert zk.materialdata.psprops[0, 0, 0] == 11
    assert record() == (-3, "Error: Card file path longer than 256 characters; the input deck is read.")


def test_no_card_and_no_deck_and_bad_counts(tables, ws, zerror, record):
    zk = tables
    zk.iohandling.getmaterialdatafromfile(str(ws.deck), ws.dir, 1, 1)
    assert zk.materialdata.peprops is None and zk.materialdata.temperatures is None
    assert record()[0] == 0
    for nplies, nsec in [(0, 1), (1, 0), (-3, 2)]:
        with pytest.raises(zerror):
            zk.iohandling.getmaterialdatafromfile(str(ws.deck), ws.dir, nplies, nsec)
