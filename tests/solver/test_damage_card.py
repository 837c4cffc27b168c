import numpy as np
import pytest

from fixtures.cards import DAMAGE_CARD as EXAMPLE, MAX, tables, ws  # noqa: F401 (fixtures)


def read(zk, ws, nplies=3, nsec=2):
    zk.iohandling.getdamagedatafromfile(str(ws.deck), ws.dir, nplies, nsec)


def test_example(tables, ws, record):
    zk = tables
    zk.damagedata.ndmg = 5
    ws.card("DamageCard", EXAMPLE + EXAMPLE.replace("DmgID=1", "DmgID=2"))
    read(zk, ws)
    d = zk.damagedata
    assert int(d.ndmg) == 2
    np.testing.assert_array_equal(d.dmgplane, [[100, 100], [50, 50], [0, 0], [30, 30]])
    np.testing.assert_array_equal(d.delamdds[:, :, 0], [[4, 5], [2, 3], [0, 0]])
    assert d.delamdds.shape == (3, 2, 2)
    points = d.dmgpoints
    assert points.shape == (9, 3, 6, 2)
    np.testing.assert_array_equal(points[:, 1, 2, 0], [0, 0, 0, 1, 0, 0, 1, 1, 0])
    given = points != MAX
    assert given[:, 1, 2, :].all() and given.sum() == 18  # everything else keeps the fill value
    b = zk.bukdata
    assert b.bukintdatalist.shape == (4, 2, 2, 2) and not b.bukintdatalist.any()
    assert b.bukrealdatalist.shape == (12, 2, 2, 2) and not b.bukrealdatalist.any()
    assert d.generaldds is None and d.userdds is None
    assert record()[0] == 0


@pytest.mark.parametrize("options, table", [
    ("TYPE=fiber", None), ("TYPE=General, Fiber", "generaldds"), ("Fiber then General", "generaldds"),
    ("User", "userdds"), ("TYPE=Core", "coredds"), ("matrix Matrix", "matrixdds"),
])
def test_abstraction_mode_words(tables, ws, options, table):
    ws.card("DamageCard", "++Begin Damage, DmgID=1\n+Abstraction, %s\n1 2 3 4\n++End Damage\n" % options)
    read(tables, ws)
    d = tables.damagedata
    made = [n for n in ("generaldds", "fiberdds", "matrixdds", "coredds", "userdds", "delamdds")
            if getattr(d, n) is not None]
    assert made == ([table] if table else [])
    if table:
        np.testing.assert_array_equal(getattr(d, table)[:, :, 0], [[2, 0, 0], [3, 0, 0], [0, 0, 0]])


@pytest.mark.parametrize("nplies", [1, 0, -2 ** 31])  # the smallest count has no interface count below it
def test_delamination_needs_two_plies(tables, ws, nplies):
    ws.card("DamageCard", "++Begin Damage, DmgID=1\n+Abstraction, Delamination\n1 2 3 4\n++End Damage\n")
    read(tables, ws, nplies=nplies)
    assert tables.damagedata.delamdds is None and tables.bukdata.bukintdatalist is None


def test_position_of_three_values(tables, ws):
    ws.card("DamageCard", "++Begin Damage, DmgID=1\n+Position\n1 2 3\n++End Damage\n")
    read(tables, ws)
    assert tables.damagedata.dmgplane[:, 0].tolist() == [1, 2, 3, -MAX]


@pytest.mark.parametrize("options", ["LayID=3, TYPE=Core", "TYPE=Core, LayID=3", "TYPE=Core,Layer=3"])
def test_outline_layer_and_mode_in_either_order(tables, ws, options):
    ws.card("DamageCard", "++Begin Damage, DmgID=1\n+Table, %s\n7 8 9\n++End Damage\n" % options)
    read(tables, ws)
    np.testing.assert_array_equal(tables.damagedata.dmgpoints[:, 2, 4, 0], [7, 8, 9])


def test_two_user_damages_share_one_table(tables, ws):
    block = "++Begin Damage, DmgID=%d\n+Abstraction, User\n1 %d 2 0\n2 3 %d 0\n3 1 1 0\n++End Damage\n"
    ws.card("DamageCard", block % (1, 10, 20) + block % (2, 30, 40))
    read(tables, ws)
    u = tables.damagedata.userdds
    np.testing.assert_array_equal(u[:2, :, 0], [[10, 3, 1], [2, 20, 1]])
    np.testing.assert_array_equal(u[:2, :, 1], [[30, 3, 1], [2, 40, 1]])


def test_three_groups_for_four_plies(tables, ws):
    ws.card("DamageCard", "++Begin Damage, DmgID=1\n+Abstraction, General\n1 1 2 0\n2 3 4 0\n3 5 6 0\n"
                          "++End Damage\n")
    read(tables, ws, nplies=4)
    np.testing.assert_array_equal(tables.damagedata.generaldds[:2, :, 0], [[1, 3, 5, 0], [2, 4, 6, 0]])


@pytest.mark.parametrize("card, status, message", [
    ("++Begin Damage, DmgID=x\n+Position\n9\n++End Damage\n", -3,
     "Error: GetDamageDataFromFile: ++Begin Damage without an integer id skipped"),
    ("++Begin Damage, DmgID=2\n+Position\n9\n++End Damage\n", -2,
     "Error: GetDamageDataFromFile: damage 2 outside 1 to 1; skipped"),
    ("++Begin Damage, DmgID=0\n+Position\n9\n++End Damage\n", -2,
     "Error: GetDamageDataFromFile: damage 0 outside 1 to 1; skipped"),
    ("++Begin Damage, DmgID=1\n+Table, TYPE=Core, LayID=4\n9\n++End Damage\n", -2,
     "Error: GetDamageDataFromFile: +Table without a layer in 1 to 3; skipped"),
    ("++Begin Damage, DmgID=1\n+Table, TYPE=Core, LayID=\n9\n++End Damage\n", -2,
     "Error: GetDamageDataFromFile: +Table without a layer in 1 to 3; skipped"),
    ("++Begin Damage, DmgID=1\n+Table, TYPE:=Core, LayID=1\n9\n++End Damage\n", -2,
     "Error: GetDamageDataFromFile: +Table without a mode word at character 6; skipped"),
])
def test_damage_numbers_and_outline_places(tables, ws, record, card, status, message):
    ws.card("DamageCard", card)
    read(tables, ws)
    assert record() == (status, message)
    d = tables.damagedata
    assert d.dmgplane is None or d.dmgplane[0, 0] == -MAX
    assert d.dmgpoints is None or (d.dmgpoints == MAX).all()


def test_malformed_id_never_overwrites_the_damage_before(tables, ws, record):
    ws.card("DamageCard", "++Begin Damage, DmgID=1\n+Position\n1\n++End Damage\n"
                          "++Begin Damage, DmgID=?\n+Position\n2\n++End Damage\n")
    read(tables, ws)
    assert tables.damagedata.dmgplane[:, 0].tolist() == [1, -MAX, -MAX, -MAX]
    assert tables.damagedata.dmgplane.shape == (4, 2)


def test_existing_tables_keep_their_extents(tables, ws, record):
    zk = tables
    zk.damagedata.generaldds = np.zeros((3, 2, 1), order="F")
    zk.bukdata.bukintdatalist = np.ones((1, 1, 1, 1), np.int32)  # without delamdds: created again
    block = "++Begin Damage, DmgID=%d\n+Abstraction, %s\n1 4.0 2.0 0\n2 5.0 3.0 0\n++End Damage\n"
    ws.card("DamageCard", block % (1, "General") + block % (2, "Delamination") + block % (2, "General"))
    read(zk, ws)
    np.testing.assert_array_equal(zk.damagedata.generaldds[:, :, 0], [[4, 5], [2, 3], [0, 0]])
    assert zk.damagedata.generaldds.shape == (3, 2, 1)
    assert zk.bukdata.bukintdatalist.shape == (4, 2, 3, 2) and not zk.bukdata.bukintdatalist.any()
    assert record() == (-2, "Error: GetDamageDataFromFile: damage 2 beyond generaldds(:,1); skipped")
    zk.errorhandling.rsxerr(1)
    ws.card("DamageCard", "++Begin Damage, DmgID=1\n+Abstraction, General\n1 1 1 0\n2 2 2 0\n3 3 3 0\n"
                          "++End Damage\n")
    read(zk, ws)
    assert record() == (-2, "Note: GetDDSFromFile kept 2 of a block of 3 groups")
