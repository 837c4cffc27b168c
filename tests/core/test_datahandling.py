"""Creation and release of the shared tables, and the process arrival table."""
import numpy as np
import pytest

from conftest import run_python

JOB_TABLES = {
    "jobdata": "stepid",
    "materialdata": "matidlist pfflags peflags pelimits peprops psprops pfprops phprops pdprops cuprops",
    "sectiondata": "secidlist seflags nsectionpoints xcstrength plythickness plyorientation plyzcoord "
                   "sefmatrix sehmatrix seuser seprops sestress sestrain tnormalstress tshearstress",
    "nodaldata": "nodesmotion nodalcoords tnodalmatrices tcurvmatrices",
    "elementdata": "elemlist elemkind elemnodes elemlength elemindices elemcurvatures elemreforientation",
    "impactdata": "cprops",
    "loaddata": "dprops",
    "damagedata": "damagedds generaldds fiberdds matrixdds coredds delamdds dmgshape dmgplane dmgpoints",
    "bukdata": "bukintdatalist bukrealdatalist",
    "shokriehdata": "cycles cycleprops",
}
KEPT_TABLES = {
    "jobdata": "processid",
    "materialdata": "temperatures regularization r_crit i10 equivalentstress flowprops secantprops "
                    "normalprops shearprops alpha1props alpha2props alpha3props",
    "damagedata": "userdds",
    "impactdata": "csvars",
    "errorhandling": "errintv errrealv errasciim",
}


def _tables(layout):
    return [(m, n) for m, names in layout.items() for n in names.split()]


def _rank(obj, name):
    import re
    return len(re.search(r"\b%s : '\w'-array\(([-\d,]+)\)" % name, obj.__doc__).group(1).split(","))


@pytest.fixture
def clean(zk):
    zk.datahandling.deallocall()
    for m, n in _tables(KEPT_TABLES):
        setattr(getattr(zk, m), n, None)
    zk.damagedata.ndmg = 0
    yield zk
    zk.datahandling.deallocall()
    for m, n in _tables(KEPT_TABLES):
        setattr(getattr(zk, m), n, None)
    zk.damagedata.ndmg = 0


def test_deallocall_on_fresh_process():
    r = run_python("import _zelkor\nprint(_zelkor.datahandling.deallocall(), _zelkor.jobdata.stepid)\n")
    assert r.returncode == 0 and r.stdout == "0 None\n"


def test_element_and_nodal_tables_created_once(clean):
    zk = clean
    assert zk.datahandling.allocateelementdata(4, 10) == 0
    ed = zk.elementdata
    assert ed.elemlist.shape == (10,) and ed.elemkind.shape == (10,)
    assert ed.elemnodes.shape == (4, 10) and ed.elemcurvatures.shape == (2, 10)
    assert ed.elemreforientation.shape == (7, 10) and zk.sectiondata.nsectionpoints.shape == (10,)
    assert ed.elemlength is None and ed.elemindices is None
    ed.elemnodes[:] = 3
    zk.datahandling.allocateelementdata(8, 20)
    assert ed.elemnodes.shape == (4, 10) and (ed.elemnodes == 3).all(), "kept, not refilled"
    assert zk.datahandling.allocatenodaldata(6, 4, 10) == 0
    nd = zk.nodaldata
    assert nd.nodesmotion.shape == (6, 4, 10) and nd.nodalcoords.shape == (3, 4, 10)
    assert nd.tnodalmatrices.shape == (3, 3, 8, 10) and nd.tcurvmatrices.shape == (3, 3, 10)


def test_nonpositive_extents_give_empty_tables(clean):
    zk = clean
    zk.datahandling.allocateelementdata(-3, 0)
    assert zk.elementdata.elemlist.shape == (0,)
    assert zk.elementdata.elemnodes.shape == (0, 0)


def test_damage_data_on_empty_set(clean):
    zk = clean
    assert zk.datahandling.allocatedamagedata(1, 1, 0) == 0
    dd, bd = zk.damagedata, zk.bukdata
    assert dd.ndmg[()] == 1 and dd.damagedds.tolist() == [0]
    assert dd.delamdds.shape == (3, 1, 1) and dd.generaldds.shape == (3, 1, 1)
    assert bd.bukintdatalist.shape == (4, 1, 1, 1) and bd.bukrealdatalist.shape == (12, 1, 1, 1)
    assert dd.dmgplane.shape == (10, 1)
    for name in ("generaldds", "fiberdds", "matrixdds", "delamdds", "coredds", "userdds", "dmgplane"):
        assert not getattr(dd, name).any()
    assert not bd.bukintdatalist.any() and not bd.bukrealdatalist.any()
    assert dd.dmgpoints is None and dd.dmgshape is None


def test_damage_data_keeps_larger_count_and_existing_tables(clean):
    zk = clean
    dd = zk.damagedata
    dd.ndmg = 5
    dd.matrixdds = np.full((3, 2, 2), 7.0)
    zk.datahandling.allocatedamagedata(8, 2, 3)
    assert dd.ndmg[()] == 5
    assert dd.generaldds.shape == (3, 8, 5) and dd.delamdds.shape == (3, 7, 5)
    assert dd.matrixdds.shape == (3, 2, 2) and not dd.matrixdds.any(), "cleared on first use"
    assert zk.bukdata.bukrealdatalist.shape == (12, 7, 5, 2)
    dd.fiberdds[:] = 4.0
    zk.datahandling.allocatedamagedata(8, 2, 3)
    assert (dd.fiberdds == 4.0).all(), "the marker is 0 now: nothing is cleared"


def test_deallocall_releases_job_tables_only(clean):
    zk = clean
    for m, n in _tables(JOB_TABLES) + _tables(KEPT_TABLES):
        obj = getattr(zk, m)
        setattr(obj, n, np.ones((2,) * _rank(obj, n)))
    zk.sectiondata.nsec = 3
    zk.jobdata.jobname = "keep"
    views = {(m, n): getattr(getattr(zk, m), n) for m, n in _tables(JOB_TABLES)}
    assert zk.datahandling.deallocall() == 0
    assert len(views) == 52
    for m, n in _tables(JOB_TABLES):
        assert getattr(getattr(zk, m), n) is None, (m, n)
    for m, n in _tables(KEPT_TABLES):
        assert (getattr(getattr(zk, m), n) == 1).all(), (m, n)
    assert zk.sectiondata.nsec[()] == 3 and zk.jobdata.jobname[()].startswith(b"keep ")
    for v in views.values():                # views held across the release stay usable
        v += 1
        assert (v == 2).all()


def test_userdds_survives_and_is_cleared_by_next_creation(clean):
    zk = clean
    zk.datahandling.allocatedamagedata(2, 1, 1)
    zk.damagedata.userdds[:] = 9.0
    zk.datahandling.deallocall()
    assert (zk.damagedata.userdds == 9.0).all()
    zk.datahandling.allocatedamagedata(2, 1, 1)
    assert zk.damagedata.damagedds.tolist() == [0]
    assert not zk.damagedata.userdds.any()


@pytest.fixture
def u(zk):
    zk.jobdata.processid = None
    yield zk.utility
    zk.jobdata.processid = None


def test_process_lock_sequence(zk, u):
    assert u.processlock(3, 3) == 0
    assert zk.jobdata.processid.tolist() == [1, 2, -1]
    assert u.processlock(1, 3) == 0
    assert u.processlock(2, 3, wflag=1) == 1
    assert zk.jobdata.processid.tolist() == [-1, -1, -1]
    assert u.processlock(2, 3) == 0, "an arrived participant cannot arrive again"
    assert u.processunlock() == 0
    assert zk.jobdata.processid.tolist() == [1, 2, 3]


@pytest.mark.parametrize("calls,result,table", [
    ([(1, 1)], 1, [-1]),
    ([(5, 3)], 0, [1, 2, 3]),
    ([(3, 3), (2, 4)], 0, [1, -1, 3, 4]),
    ([(1, 0)], 0, []),
    ([(1, -7)], 0, []),
])
def test_process_lock_cases(zk, u, calls, result, table):
    for c in calls:
        r = u.processlock(*c)
    assert r == result
    assert zk.jobdata.processid.tolist() == table


def test_process_unlock_before_any_lock(zk, u):
    assert u.processunlock() == 0
    assert zk.jobdata.processid is None


def test_release_of_table_with_all_extents_zero(zk, u):
    u.processlock(1, 0)
    assert zk.jobdata.processid.shape == (0,)
    zk.jobdata.processid = None
    assert zk.jobdata.processid is None
