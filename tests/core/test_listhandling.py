"""The nine process-wide growable lists."""
import math

import numpy as np
import pytest

BIG = 1.7976931348623157e308
INT_MARK = 2147483647


@pytest.fixture
def lh(zk):
    """The module, with all nine lists freed before and after the test."""
    m = zk.listhandling

    def free_all():
        for ifflag in range(3):
            for listid in range(1, 4):
                m.deallocatelist(listid, ifflag)
    free_all()
    yield m
    free_all()


def copy_of(lh, ifflag, listid, n):
    fn, dt = [(lh.int_getcopyoflist, np.int32), (lh.real_getcopyoflist, float),
              (lh.cmplx_getcopyoflist, complex)][ifflag]
    copy, ierror = fn(listid, np.zeros(n, dt))
    assert ierror == 0
    return copy


def test_appends_fill_from_the_front_and_grow(lh):
    assert [lh.int_appendscalar2list(1, v, 0) for v in (5, 4, 3, 2, 1)] == [1] * 5
    assert lh.getallocationstatus(1, 0) == 1
    assert lh.getsizeoflist(1, 0) == 5
    c = copy_of(lh, 0, 1, 500)
    assert c[:5].tolist() == [5, 4, 3, 2, 1] and (c[5:] == INT_MARK).all()
    for v in range(6, 501):
        lh.int_appendscalar2list(1, v, 0)
    assert lh.getsizeoflist(1, 0) == 500            # full, no marker left
    assert lh.int_appendscalar2list(1, 501, 0) == 1
    assert lh.getsizeoflist(1, 0) == 501
    c = copy_of(lh, 0, 1, 1000)                      # capacity now 1000
    assert c[500] == 501 and (c[501:] == INT_MARK).all()
    # the other lists are untouched
    assert lh.getsizeoflist(2, 0) == -1 and lh.getsizeoflist(1, 1) == -1


def test_unique_appends(lh):
    lh.real_appendscalar2list(2, 1.5, 0)
    assert lh.real_appendscalar2list(2, 1.5, 1) == 0
    assert lh.getsizeoflist(2, 1) == 1
    # the marker is found among the free entries with uniflag 1 ...
    assert lh.real_appendscalar2list(2, BIG, 1) == 0
    # ... and appended, invisibly, without
    assert lh.real_appendscalar2list(2, BIG, 0) == 1
    assert lh.getsizeoflist(2, 1) == 1
    # NaN equals nothing: appended every time
    assert lh.real_appendscalar2list(2, math.nan, 1) == 1
    assert lh.real_appendscalar2list(2, math.nan, 1) == 1
    assert lh.getsizeoflist(2, 1) == 3


def test_complex_pairs(lh):
    assert lh.cmplx_appendscalar2list(1, 7 + 2j, 1) == 1
    assert lh.cmplx_appendscalar2list(1, 7 + 2j, 1) == 0
    assert lh.cmplx_appendscalar2list(1, 7 + 3j, 1) == 1
    assert lh.cmplx_appendscalar2list(1, complex(7, -0.0), 1) == 1
    assert lh.cmplx_appendscalar2list(1, 7 + 0j, 1) == 0  # -0 equals 0
    assert copy_of(lh, 2, 1, 3).tolist() == [7 + 2j, 7 + 3j, 7 + 0j]
    # a marker of equal parts only in one half is a value
    assert lh.cmplx_appendscalar2list(1, complex(BIG, 0), 0) == 1
    assert lh.getsizeoflist(1, 2) == 4


def test_allocate_reset_and_free(lh):
    assert lh.allocatelist(1, 1, 10) == 0
    assert lh.getsizeoflist(1, 1) == 0
    for v in (1.0, 2.0, 3.0):
        lh.real_appendscalar2list(1, v, 0)
    assert lh.allocatelist(1, 1, 99) == 5014           # reset, capacity kept
    assert lh.getsizeoflist(1, 1) == 0
    assert (copy_of(lh, 1, 1, 10) == BIG).all()
    assert lh.deallocatelist(1, 1) == 0
    assert lh.deallocatelist(1, 1) == 1
    assert lh.getsizeoflist(1, 1) == -1
    copy, ierror = lh.real_getcopyoflist(1, np.full(3, 9.0))
    assert ierror == -1 and copy.tolist() == [9.0] * 3


def test_allocate_empty_list_then_append(lh):
    assert lh.allocatelist(3, 0, 0) == 0
    assert lh.getallocationstatus(3, 0) == 1
    assert lh.getsizeoflist(3, 0) == 0
    assert lh.int_appendscalar2list(3, 42, 0) == 1
    c = copy_of(lh, 0, 3, 500)
    assert c[0] == 42 and (c[1:] == INT_MARK).all()
    assert lh.allocatelist(2, 0, -5) == 0              # a negative length gives an empty list
    assert lh.getsizeoflist(2, 0) == 0


def test_list_without_marker_entry_counts_its_capacity(lh):
    lh.allocatelist(1, 1, 3)
    for v in (1.0, 2.0, 3.0):
        lh.real_appendscalar2list(1, v, 0)
    assert lh.getsizeoflist(1, 1) == 3


@pytest.mark.parametrize("listid,ifflag", [(0, 0), (4, 1), (1, 3), (2, -1)])
def test_ids_outside_the_table(lh, listid, ifflag):
    assert lh.allocatelist(listid, ifflag, 5) == 0       # not written: starts at 0
    assert lh.deallocatelist(listid, ifflag) == 0
    assert lh.getallocationstatus(listid, ifflag) == 0
    assert lh.getsizeoflist(listid, ifflag) == -1


def test_bad_listid_for_typed_routines(lh):
    copy, ierror = lh.int_getcopyoflist(7, np.array([3], np.int32))
    assert ierror == -1 and copy.tolist() == [3]
    assert lh.int_appendscalar2list(0, 1, 0) == 0
    assert lh.int_appendarray2list(4, [1, 2], 0) == 0
    assert all(lh.getsizeoflist(i, 0) == -1 for i in (1, 2, 3))


def test_array_appends(lh):
    assert lh.int_appendarray2list(1, [1, 2, 3, 4, 5], 0) == 1
    assert lh.int_appendarray2list(1, [3, 4], 1) == 0      # run stands in the used part
    assert lh.getsizeoflist(1, 0) == 5
    assert lh.int_appendarray2list(1, [4, 3], 1) == 1      # other order: appended
    assert lh.int_appendarray2list(1, np.zeros(0, np.int32), 1) == 0
    assert lh.int_appendarray2list(1, np.zeros(0, np.int32), 0) == 0
    assert copy_of(lh, 0, 1, 7).tolist() == [1, 2, 3, 4, 5, 4, 3]
    # values are not tested one by one
    assert lh.int_appendarray2list(1, [1, 9], 1) == 1
    assert lh.getsizeoflist(1, 0) == 9


def test_array_appends_grow(lh):
    assert lh.real_appendarray2list(2, np.arange(7.0), 0, allocinc=3) == 1
    assert lh.getsizeoflist(2, 1) == 7
    assert copy_of(lh, 1, 2, 9).tolist() == list(np.arange(7.0)) + [BIG, BIG]
    assert lh.cmplx_appendarray2list(3, [1j, 2j], 1) == 1
    assert lh.cmplx_appendarray2list(3, [2j], 1) == 0


def test_array_append_checks_narray(lh, zerror):
    with pytest.raises(zerror, match=r"\(shape\(array, 0\) == narray\) failed for 1st keyword narray"):
        lh.int_appendarray2list(1, [1, 2], 0, 3)


def test_own_marker(lh):
    for v in (10, 20, 30):
        assert lh.int_appendscalar2list(2, v, 0, defval=-1) == 1
    assert lh.getsizeoflist(2, 0, defint=-1) == 3
    c = copy_of(lh, 0, 2, 500)
    assert c[:3].tolist() == [10, 20, 30] and (c[3:] == -1).all()
    assert lh.getsizeoflist(2, 0) == 500                  # the default marker is not there


def test_small_and_invalid_increments(lh):
    assert lh.int_appendscalar2list(1, 1, 0, allocinc=1) == 1
    assert lh.int_appendscalar2list(1, 2, 0, allocinc=1) == 1
    assert lh.getsizeoflist(1, 0) == 2
    for inc in (0, -7):                                    # grows by one entry
        assert lh.int_appendscalar2list(1, 3, 0, allocinc=inc) == 1
        assert lh.int_appendscalar2list(2, 3, 0, allocinc=inc) == 1
    assert copy_of(lh, 0, 1, 4).tolist() == [1, 2, 3, 3]
    assert copy_of(lh, 0, 2, 2).tolist() == [3, 3]


def test_failed_growth_keeps_the_entries(lh):
    assert lh.int_appendscalar2list(1, 8, 0, allocinc=1) == 1
    assert lh.int_appendscalar2list(1, 9, 0, allocinc=2147483647) == -5020
    assert lh.getallocationstatus(1, 0) == 1
    assert copy_of(lh, 0, 1, 1).tolist() == [8]
    assert lh.allocatelist(2, 2, 2147483647) == 5020
    assert lh.getallocationstatus(2, 2) == 0
    assert lh.cmplx_appendscalar2list(3, 1j, 0, allocinc=2147483647) == -5020
    assert lh.getallocationstatus(3, 2) == 0


def test_copies(lh, zerror):
    lh.int_appendarray2list(1, [1, 2], 0, allocinc=3)
    mine = np.array([7, 7, 7, 7, 7], np.int32)
    copy, ierror = lh.int_getcopyoflist(1, mine)           # more than the capacity
    assert ierror == 0 and copy.tolist() == [1, 2, INT_MARK, 7, 7]
    assert mine.tolist() == [7] * 5                        # copied by default
    copy, _ = lh.int_getcopyoflist(1, mine, overwrite_copy=1)
    assert copy is mine and mine.tolist()[:2] == [1, 2]
    with pytest.raises(zerror, match=r"\(shape\(copy, 0\) == ncopy\) failed for 1st keyword ncopy"):
        lh.int_getcopyoflist(1, mine, 4)
    assert lh.int_getcopyoflist(1, np.zeros(0, np.int32))[1] == 0
