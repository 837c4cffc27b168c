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


# ---------------------------------------------------------------- the linear form as oracle

class LinearLists:
    """The lists kept by plain linear searches, by the routines' own rules:
    the uniqueness test scans the whole capacity, the free entry is searched
    from the front, growth adds `allocinc` entries (one when it is below 1).
    Values compare with Python's ==: integers exactly, floats by IEEE (a NaN
    equals nothing, -0.0 equals 0.0), complex values part by part."""

    def __init__(self):
        self.lists = {}

    def allocate(self, key, le, marker):
        if key in self.lists:
            self.lists[key] = [marker] * len(self.lists[key])
            return 5014
        self.lists[key] = [marker] * max(le, 0)
        return 0

    def deallocate(self, key):
        return 0 if self.lists.pop(key, None) is not None else 1

    def size(self, key, marker):
        entries = self.lists.get(key)
        if entries is None:
            return -1
        return next((i for i, e in enumerate(entries) if e == marker), len(entries))

    def _create(self, key, inc, marker):
        if key not in self.lists:
            self.lists[key] = [marker] * max(inc, 1)
        return self.lists[key]

    def append(self, key, value, unique, inc, marker):
        entries = self._create(key, inc, marker)
        if unique and any(e == value for e in entries):
            return 0
        free = self.size(key, marker)
        if free == len(entries):
            entries.extend([marker] * max(inc, 1))
        entries[free] = value
        return 1

    def append_array(self, key, values, unique, inc, marker):
        entries = self._create(key, inc, marker)
        used, m = self.size(key, marker), len(values)
        if unique and any(all(entries[p + j] == values[j] for j in range(m)) for p in range(used - m + 1)):
            return None
        result = None
        for v in values:
            result = self.append(key, v, False, inc, marker)
        return result


_TYPES = {  # ifflag: (appendscalar, appendarray, copy, dtype, marker keyword, markers, values)
    0: ("int_appendscalar2list", "int_appendarray2list", "int_getcopyoflist", np.int32, "defint",
        [INT_MARK, -1, 0, 3], [-2, -1, 0, 1, 2, 3, 4, INT_MARK]),
    1: ("real_appendscalar2list", "real_appendarray2list", "real_getcopyoflist", np.float64, "defreal",
        [BIG, -1.0, 0.0, -0.0, math.nan, 1.5], [0.0, -0.0, 1.5, -1.0, math.nan, math.inf, BIG, 2.0]),
    2: ("cmplx_appendscalar2list", "cmplx_appendarray2list", "cmplx_getcopyoflist", np.complex128, "defcmplx",
        [complex(BIG, BIG), 0j, complex(-0.0, 0.0), complex(math.nan, 0.0), 1 + 1j, complex(1.5, -0.0)],
        [complex(a, b) for a in (0.0, -0.0, 1.5, math.nan, BIG) for b in (0.0, -0.0, 1.0, BIG)]),
}


def _bits(values, dtype):
    return np.asarray(values, dtype).view(np.uint8)


@pytest.mark.parametrize("seed", [1, 2, 3])
@pytest.mark.parametrize("ifflag", [0, 1, 2])
def test_random_sequences_as_the_linear_form(lh, ifflag, seed):
    """Random calls on lists 1 and 2 of one type with markers, increments,
    uniqueness and values drawn from small pools (so that values repeat,
    markers change and values equal markers): every result, size and copy is
    the linear form's, bit for bit."""
    scalar, array, copy, dtype, marker_kw, markers, values = _TYPES[ifflag]
    rng = np.random.default_rng(100 * ifflag + seed)
    oracle = LinearLists()
    marker = {1: markers[0], 2: markers[0]}
    pick = lambda pool: pool[rng.integers(len(pool))]  # noqa: E731
    for step in range(1500):
        listid = int(rng.integers(1, 3))
        if rng.random() < 0.03:  # a caller that changes its marker
            marker[listid] = pick(markers)
        mark, inc, unique = marker[listid], pick([1, 2, 3, 7, 0, -2, 500]), int(rng.integers(2))
        op = rng.random()
        if op < 0.5:
            v = pick(values)
            got = getattr(lh, scalar)(listid, v, unique, allocinc=inc, defval=mark)
            assert got == oracle.append(listid, v, unique, inc, mark), step
        elif op < 0.75:
            vs = [pick(values) for _ in range(int(rng.integers(0, 4)))]
            if unique and rng.random() < 0.5 and oracle.lists.get(listid):  # a run that may stand in the list
                at = int(rng.integers(len(oracle.lists[listid])))
                vs = oracle.lists[listid][at:at + int(rng.integers(1, 4))]
            got = getattr(lh, array)(listid, np.array(vs, dtype), unique, allocinc=inc, defval=mark)
            want = oracle.append_array(listid, vs, unique, inc, mark)
            assert got == (0 if want is None else want), step
        elif op < 0.85:
            asked = pick(markers + values[:2])
            got = lh.getsizeoflist(listid, ifflag, **{marker_kw: asked})
            assert got == oracle.size(listid, asked), step
        elif op < 0.9:
            le = int(rng.integers(0, 5))
            assert lh.allocatelist(listid, ifflag, le, **{marker_kw: mark}) == oracle.allocate(listid, le, mark)
        elif op < 0.92:
            assert lh.deallocatelist(listid, ifflag) == oracle.deallocate(listid)
        if step % 10 == 0 or op >= 0.92:
            entries = oracle.lists.get(listid)
            sentinel = np.full((len(entries) if entries is not None else 0) + 2, pick(values), dtype)
            got, ierror = getattr(lh, copy)(listid, sentinel)
            if entries is None:
                assert ierror == -1
            else:
                assert ierror == 0
                want = np.concatenate([np.array(entries, dtype), sentinel[len(entries):]])
                assert (_bits(got, dtype) == _bits(want, dtype)).all(), step
