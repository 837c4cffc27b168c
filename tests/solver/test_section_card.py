import numpy as np
import pytest

from fixtures.cards import NO_MATERIAL, SECTION_CARD as EXAMPLE, tables, ws  # noqa: F401 (fixtures)


def read(zk, ws):
    zk.iohandling.getsectiondatafromfile(str(ws.deck), ws.dir)


def section(t, name, k=0):
    return getattr(t.sectiondata, name)[:, k].tolist()


def test_example(tables, ws, record):
    zk = tables
    ws.card("SectionCard", EXAMPLE)
    read(zk, ws)
    s = zk.sectiondata
    assert (int(s.nsec), int(s.nplies)) == (1, 3)
    assert zk.materialdata.matidlist[:, 0].tolist() == [3, 3, 3]
    assert section(zk, "plyorientation") == [0, 90, 0]
    assert section(zk, "plythickness") == [0.125] * 3
    assert section(zk, "seflags") == [1, 1]
    assert s.xcstrength.tolist() == [1200.0] and s.secidlist.tolist() == [12]
    assert s.plyzcoord.shape == (7, 1)
    assert s.sehmatrix.shape == (2, 2, 1) and s.sefmatrix.shape == (7, 4, 1)
    assert record()[0] == 0


@pytest.mark.parametrize("plies", [3, 60, 400])
def test_orientations_on_one_long_record(tables, ws, record, plies):
    # 60 and 400 plies need more than 256 characters: every one is counted and read
    zk = tables
    angles = [(-1) ** k * (15 * k % 90) + 0.125 for k in range(plies)]
    line = " ".join("%.3f" % a for a in angles)
    assert (len(line) > 256) == (plies > 3)
    ws.card("SectionCard", EXAMPLE.replace("0 90 0", line))
    read(zk, ws)
    assert int(zk.sectiondata.nplies) == plies
    assert section(zk, "plyorientation") == angles
    assert section(zk, "plythickness") == [0.125] * plies
    assert record()[0] == 0


def test_example_z_coordinates(tables, ws):
    zk = tables
    ws.card("SectionCard", EXAMPLE)
    read(zk, ws)
    t = np.array([0.125] * 3)
    top = np.cumsum(t) - t.sum() / 2
    bottom = top - t
    z = zk.sectiondata.plyzcoord[:, 0]  # bottom, middle, top of each ply from the mid-plane
    np.testing.assert_allclose(z[[0, 2, 4, 6]], np.concatenate([bottom, [top[-1]]]))
    np.testing.assert_allclose(z[[1, 3, 5]], bottom + t / 2)


def test_single_ply_default_and_sections_without_material(tables, ws):
    zk = tables
    ws.card("SectionCard", "++Begin Section, SecID=1\n+Orientation\n45\n++End Section\n")
    read(zk, ws)
    assert zk.materialdata.matidlist.tolist() == [[1]]
    tables.materialdata.matidlist = None
    tables.sectiondata.plyorientation = None
    ws.card("SectionCard", EXAMPLE + "++Begin Section, SecID=13\n+Orientation\n0 0 0\n++End Section\n")
    read(zk, ws)
    # the last "+Material" held one value: its copy of section 2's first entry is the marker itself
    assert zk.materialdata.matidlist[:, 1].tolist() == [NO_MATERIAL] * 3
    assert zk.sectiondata.secidlist.tolist() == [12, 13]


def test_orientation_with_options_is_read_but_not_counted(tables, ws, record):
    zk = tables
    ws.card("SectionCard", "++Begin Section, SecID=1\n+Material\n1 2\n+Orientation, TYPE=X\n10 20\n"
                           "++End Section\n")
    read(zk, ws)
    assert int(zk.sectiondata.nplies) == 1
    assert section(zk, "plyorientation") == [10.0]  # clipped to the one ply
    assert record()[0] == -2


def test_insitu_strength_is_skipped_and_ids_keep_their_order(tables, ws):
    zk = tables
    ws.card("SectionCard", "++Begin Section, SecID=7\n+Orientation\n0\n+Strength, TYPE=INSITU\n55\n"
                           "++End Section\n++Begin Section, SecID=3\n+Strength, TYPE=PLAIN\n66 1\n"
                           "++End Section\n")
    read(zk, ws)
    assert zk.sectiondata.secidlist.tolist() == [7, 3]
    assert zk.sectiondata.xcstrength.tolist() == [0.0, 66.0]


def test_malformed_id_skips_the_block(tables, ws, record):
    zk = tables
    ws.card("SectionCard", "++Begin Section, SecID=7\n+Orientation\n5\n++End Section\n"
                           "++Begin Section, SecID=x\n+Orientation\n6\n++End Section\n"
                           "++Begin Section, SecID=3\n+Orientation\n8\n++End Section\n")
    read(zk, ws)
    assert zk.sectiondata.secidlist.tolist() == [7, 3, 0]
    assert zk.sectiondata.plyorientation[0].tolist() == [5, 8, 0]
    assert record() == (-3, "Error: GetSectionDataFromFile: ++Begin Section without an integer id skipped")


def test_more_sections_on_entry_and_a_second_call(tables, ws):
    zk = tables
    zk.sectiondata.nsec = 5
    ws.card("SectionCard", EXAMPLE + EXAMPLE.replace("12", "14"))
    read(zk, ws)
    assert int(zk.sectiondata.nsec) == 5
    assert zk.sectiondata.secidlist.tolist() == [12, 14, 0, 0, 0]
    assert zk.materialdata.matidlist[:, 2:].tolist() == [[NO_MATERIAL] * 3] * 3
    view = zk.sectiondata.plyorientation
    ws.card("SectionCard", EXAMPLE.replace("0 90 0", "45 -45 45"))
    read(zk, ws)
    assert view[:, 0].tolist() == [45, -45, 45]  # rewritten in place
    assert zk.sectiondata.plyorientation.shape == (3, 5)


def test_existing_tables_keep_their_extents(tables, ws, record):
    zk = tables
    zk.sectiondata.plyorientation = np.full((2, 1), 7.0)
    zk.sectiondata.plythickness = np.zeros((2, 1))
    zk.sectiondata.secidlist = np.zeros(1, np.int32)
    ws.card("SectionCard", EXAMPLE + EXAMPLE)
    read(zk, ws)
    assert zk.sectiondata.plyorientation.tolist() == [[0.0], [90.0]]
    assert zk.sectiondata.plythickness.tolist() == [[0.125], [0.125]]
    assert zk.sectiondata.secidlist.tolist() == [12]
    assert zk.materialdata.matidlist is None and zk.sectiondata.seflags is None  # never created here
    assert record()[0] == -2


def test_group_member_without_orientations_is_allocated_again(tables, ws):
    zk = tables
    zk.sectiondata.secidlist = np.full(4, 9, np.int32)
    zk.sectiondata.plyzcoord = np.ones((2, 2))
    ws.card("SectionCard", EXAMPLE)
    read(zk, ws)
    assert zk.sectiondata.secidlist.tolist() == [12]
    assert zk.sectiondata.plyzcoord.shape == (7, 1)


def test_strength_without_a_number(tables, ws, record):
    zk = tables
    ws.card("SectionCard", "++Begin Section, SecID=4\n+Orientation\n0\n+Strength\n++End Section\n")
    read(zk, ws)
    assert zk.sectiondata.xcstrength.tolist() == [0.0]
    assert zk.sectiondata.secidlist.tolist() == [4]  # the next keyword still counts
    assert record() == (-2, "Error: Error in GetSectionDataFromFileRead operation exited with an error.")


def test_no_card_and_no_deck(tables, ws, record):
    read(tables, ws)
    assert tables.sectiondata.plyorientation is None
    assert (int(tables.sectiondata.nsec), int(tables.sectiondata.nplies)) == (1, 1)
    assert record()[0] == 0
