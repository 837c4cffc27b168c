"""What the four card readers share: the input deck in place of a missing
card, card paths, line ends and garbled cards."""
import random

import numpy as np
import pytest

from fixtures.cards import (DAMAGE_CARD as DAMAGE, MATERIAL_CARD as MATERIAL, SECTION_CARD as SECTION,
                            STEP_CARD as STEP, reset_tables, tables, ws)  # noqa: F401 (fixtures)


def read_material(zk, deck, ws):
    if zk.materialdata.matidlist is None:
        zk.materialdata.matidlist = np.full((3, 1), 3, np.int32)
    zk.iohandling.getmaterialdatafromfile(deck, ws, 3, 1)


READERS = {
    "StepCard": (STEP, lambda zk, deck, ws: zk.iohandling.getstepdatafromfile(deck, ws, 2)),
    "SectionCard": (SECTION, lambda zk, deck, ws: zk.iohandling.getsectiondatafromfile(deck, ws)),
    "MaterialCard": (MATERIAL, read_material),
    "DamageCard": (DAMAGE, lambda zk, deck, ws: zk.iohandling.getdamagedatafromfile(deck, ws, 3, 1)),
}


def snapshot(zk):
    out = {}
    for mod in ("debugdata", "shokriehdata", "sectiondata", "materialdata", "damagedata", "bukdata"):
        m = getattr(zk, mod)
        for name in ("edebug", "verbose", "unitid", "nupdate", "cycleprops", "cycles", "nsec", "nplies",
                     "secidlist", "plyorientation", "plythickness", "seflags", "xcstrength", "matidlist",
                     "ndmg", "dmgplane", "delamdds", "dmgpoints", "bukintdatalist", "peprops", "psprops",
                     "temperatures", "secantprops", "modelid", "pdprops", "cuprops"):
            if hasattr(m, name):
                v = getattr(m, name)
                out[mod + "." + name] = None if v is None else np.array(v).tolist()
    return out


@pytest.mark.parametrize("card", sorted(READERS))
def test_crlf_cards_give_the_same_tables(tables, ws, card):
    text, read = READERS[card]
    ws.card(card, text)
    read(tables, str(ws.deck), ws.dir)
    lf = snapshot(tables)
    reset_tables(tables)
    ws.card(card, text, newline="\r\n")
    read(tables, str(ws.deck), ws.dir)
    assert snapshot(tables) == lf


def test_deck_in_place_of_a_missing_card(tables, ws, record):
    zk = tables
    ws.write_deck("*Heading\n** a solver deck\n"
                  "++Begin Section, SecID=5\n+Orientation\n0 45\n*Material, name=CFRP\n"
                  "+Thickness\n0.2\n*Elastic\n++End Section\n"
                  "++Begin Step\n+Cycle, TYPE=GENERAL\n1 2\n*Step, name=ZLK_FATIGUE\n++End Step\n")
    zk.iohandling.getsectiondatafromfile(str(ws.deck), ws.dir)
    assert zk.sectiondata.secidlist.tolist() == [5]
    assert zk.sectiondata.plyorientation[:, 0].tolist() == [0, 45]
    assert zk.sectiondata.plythickness[:, 0].tolist() == [0.2, 0.2]
    zk.iohandling.getstepdatafromfile(str(ws.deck), ws.dir, 1)
    assert zk.shokriehdata.cycleprops.tolist() == [[1], [2]]
    assert record()[0] == 0


def test_card_path_is_never_cut(tables, ws, record):
    zk = tables
    ws.write_deck("++Begin Section, SecID=8\n+Orientation\n30\n++End Section\n")
    long_dir = ws.dir + "/" + "d" * (250 - len(ws.dir))  # fits 256, with "/SectionCard.zlk" it does not
    zk.iohandling.getsectiondatafromfile(str(ws.deck), long_dir)
    assert zk.sectiondata.secidlist.tolist() == [8]
    assert record() == (-3, "Error: Card file path longer than 256 characters; the input deck is read.")


GARBLED = [
    "++Begin Section, SecID=99999999999\n+Orientation\n1e308 1e999 -0 nan\n+Material\n2147483648 -5\n"
    "++End Section\n",
    "++Begin Damage, DmgID=1\n+Position\n\n+Table, TYPE=Core, LayID=2147483647\n+Abstraction, General\n"
    "+Table, TYPE=User, LayID=-1\n1\n++End Damage\n++End Damage\n",
    "++End Section\n++End Section\n+Strength\n++Begin Section, SecID=1\n+Strength\n\n+Extension\n1 2 3 4\n",
    "++Begin Step\n+Cycle, TYPE=INDIVIDUAL\n1\n+Verbose\n+Verbose\n1 2 3\n+Update\n,,,\n++End Step\n",
    ",\n+\n++\n*\n" * 20,
    "++Begin Material, MatID=1\n+Temperature\n5 5 5 1e308 -1e308 0\n+Elastic\n1 2 3\n+Strength\n\n"
    "+Table, TYPE=TEMPERATURE\n1 2 3\n+Calibration, TYPE=Plasticity, T=1\n1 2 3 4 5 6 7\n"
    "+Calibration, TYPE=Alpha3, T=\n1\n+Curing, TYPE=RATE\n1 2\n+ModelID\n2147483648\n++Begin Material, MatID=\n++End Material\n++End Material\n",
]


@pytest.mark.parametrize("seed", range(12))
def test_garbled_cards(tables, ws, seed):
    zk = tables
    rng = random.Random(seed)
    if seed < len(GARBLED):
        text = GARBLED[seed]
    else:
        pieces = ["++Begin Section, SecID=1\n", "++Begin Damage, DmgID=1\n", "++Begin Step\n", "+Orientation\n",
                  "+Material\n", "+Thickness\n", "+Position\n", "+Abstraction, Delamination\n",
                  "+Table, TYPE=Fiber, LayID=1\n", "+Cycle\n", "++End Section\n", "++End Damage\n",
                  "++Begin Material, MatID=1\n", "++End Material\n", "+Elastic\n", "+Strength\n",
                  "+Temperature\n", "+Table, TYPE=TEMPERATURE\n", "+Calibration, TYPE=Plasticity, T=1\n",
                  "+Curing, TYPE=RATE\n", "+ModelID\n",
                  "1 2 3\n", "4e5, 6\n", "\n", "x\x00\xff\t,\n"]
        text = "".join(rng.choice(pieces) for _ in range(200))
        text += "".join(chr(rng.randrange(256)) for _ in range(2000))
    for card in READERS:
        ws.card(card, text)
    for _ in range(2):  # the second pass meets the tables of the first
        for card, (_, read) in READERS.items():
            read(zk, str(ws.deck), ws.dir)
    s, m = zk.sectiondata, zk.materialdata
    if s.plyorientation is not None:
        assert s.plyorientation.shape == m.matidlist.shape == s.plythickness.shape
        assert s.plyzcoord.shape == (2 * s.plyorientation.shape[0] + 1, s.plyorientation.shape[1])


def test_paths_are_fields_of_256_characters(tables, ws):
    zk = tables
    # a deck whose path has exactly 256 characters, handed over with more
    name = "d" * (256 - len(ws.dir) - 1)
    (ws.path / name).write_text("++Begin Section, SecID=6\n+Orientation\n15\n++End Section\n")
    deck = ws.dir + "/" + name
    assert len(deck) == 256
    zk.iohandling.getsectiondatafromfile(deck + ".inp", str(ws.path / "none"))
    assert zk.sectiondata.secidlist.tolist() == [6]
