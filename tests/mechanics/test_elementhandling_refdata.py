"""Element reference orientation data: the per-point records in the lists and
the element tables built from them."""
import numpy as np
import pytest

C30, S30 = np.cos(np.radians(30)), np.sin(np.radians(30))


def rotz(deg):
    a = np.radians(deg)
    return np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]])


def rotx(deg):
    a = np.radians(deg)
    return np.array([[1, 0, 0], [0, np.cos(a), -np.sin(a)], [0, np.sin(a), np.cos(a)]])


def expected_record(tdirect, ply_deg):
    """Angle from the projected X axis to the fibre direction, and that axis
    and its in-plane normal turned back by it (independent construction)."""
    t1, t2, n = tdirect[:, 0], tdirect[:, 1], tdirect[:, 2]
    fibre = np.cos(np.radians(ply_deg)) * t1 + np.sin(np.radians(ply_deg)) * t2
    p = np.array([1.0, 0, 0]) - n * n[0]
    angle = np.degrees(np.arctan2(np.cross(p, fibre) @ n, p @ fibre))

    def turn(v, deg):  # about n
        a = np.radians(deg)
        return v * np.cos(a) + np.cross(n, v) * np.sin(a) + n * (n @ v) * (1 - np.cos(a))
    return np.concatenate([[angle], turn(p, -angle), turn(np.cross(n, p), -angle)])


@pytest.fixture
def reference_tables(element_tables):
    ed = element_tables(nelem=3, only=("elemlist", "elemkind", "elemreforientation", "nsectionpoints"))
    ed.elemlist[:] = [101, 102, 103]
    ed.elemkind[:] = [2, 11, 8]
    return ed


def orient(zk, noel, kspt=1, layid=1, secid=1, nextid=0, ind=1, tdirect=np.eye(3), plies=((30.0,),)):
    return zk.elementhandling.getelementreforientation(ind, np.eye(3), tdirect, np.array(plies, float), noel, kspt,
                                                       layid, secid, nextid)


def test_one_record_per_element(zk, record, reference_tables):
    assert orient(zk, 101, nextid=-1) == 1
    assert orient(zk, 101, nextid=-1) == 0
    assert orient(zk, 101, nextid=2, layid=2) == 0
    lh = zk.listhandling
    assert lh.getsizeoflist(1, 0) == 1 and lh.getsizeoflist(1, 1) == 7
    assert lh.getallocationstatus(1, 2) == 0
    nshell, ierror = zk.elementhandling.getelementreferencedata(1)
    assert (nshell, ierror) == (2, -1)  # no pairs were recorded
    np.testing.assert_allclose(zk.elementdata.elemreforientation[:, 0], [30, C30, -S30, 0, S30, C30, 0], atol=1e-14)
    assert (zk.elementdata.elemreforientation[:, 1:] == -1).all()
    assert (zk.sectiondata.nsectionpoints == -1).all()
    assert record()[0] == 0
    assert all(lh.getallocationstatus(1, f) == 0 for f in (0, 1, 2))


def test_records_and_section_points_of_out_of_order_elements(zk, record, reference_tables):
    frames = {103: rotz(40) @ rotx(30), 101: np.eye(3), 102: rotz(-70)}
    plies = ((10.0, -45.0), (0.0, 0.0))
    for noel, secid in ((103, 2), (101, 1), (102, 2)):
        for kspt in (1, 3, 2):
            for layid in (1, 2):
                orient(zk, noel, kspt=kspt, layid=layid, secid=secid, tdirect=frames[noel], plies=plies)
    orient(zk, 999, kspt=7)  # an element without a column
    assert zk.elementhandling.getelementreferencedata(1) == (2, 0)
    ed = zk.elementdata
    for column, (noel, ply) in enumerate(((101, 10.0), (102, -45.0), (103, -45.0))):
        np.testing.assert_allclose(ed.elemreforientation[:, column], expected_record(frames[noel], ply), atol=1e-12)
    assert zk.sectiondata.nsectionpoints.tolist() == [3, 3, 3]
    assert ed.elemindices.tolist() == [1, 3, -1]
    assert record()[0] == 0


def test_shells_only_release_the_shell_index(zk, reference_tables):
    zk.elementdata.elemkind[:] = [1, 5, 8]
    orient(zk, 102, kspt=5)
    assert zk.elementhandling.getelementreferencedata(1) == (3, 0)
    assert zk.elementdata.elemindices is None
    assert zk.sectiondata.nsectionpoints.tolist() == [1, 5, 1]


def test_existing_shell_index_is_kept(zk, reference_tables):
    zk.elementdata.elemindices = np.array([3, -1, -1], np.int32)
    assert zk.elementhandling.getelementreferencedata(2) == (0, -1)
    assert zk.elementdata.elemindices.tolist() == [3, -1, -1]
    assert (zk.elementdata.elemreforientation == -1).all() and (zk.sectiondata.nsectionpoints == -1).all()


@pytest.mark.parametrize("missing", ["elemlist", "elemreforientation", "nsectionpoints"])
def test_absent_tables_record(zk, record, reference_tables, missing):
    orient(zk, 101)
    setattr(zk.sectiondata if missing == "nsectionpoints" else zk.elementdata, missing, None)
    assert zk.elementhandling.getelementreferencedata(1) == (0, 0)
    assert record() == (-3, "GetElementReferenceData: element tables not allocated")
    assert all(zk.listhandling.getallocationstatus(1, f) == 0 for f in (0, 1, 2))
    if missing != "nsectionpoints":
        assert not zk.sectiondata.nsectionpoints.any()


def test_element_count_beyond_the_tables(zk, record, reference_tables):
    orient(zk, 101)
    zk.elementdata.nelem = 4
    assert zk.elementhandling.getelementreferencedata(1) == (0, 0)
    assert record() == (-3, "GetElementReferenceData: tables smaller than the element count, nelem = 4")
    assert not zk.elementdata.elemreforientation.any()
    assert zk.listhandling.getallocationstatus(1, 0) == 0


@pytest.mark.parametrize("kwargs", [dict(ind=0), dict(ind=4), dict(secid=2), dict(secid=0),
                                    dict(plies=np.zeros((0, 1)))])
def test_refused_arguments(zk, zerror, reference_tables, kwargs):
    with pytest.raises(zerror):
        orient(zk, 101, **kwargs)
    with pytest.raises(zerror):
        zk.elementhandling.getelementreferencedata(kwargs.get("ind", 4))


def test_section_is_not_checked_for_later_layers(zk, reference_tables):
    assert orient(zk, 101, layid=2, secid=9, nextid=0) == 1
