"""Index sort, first-position searches, pairing, merging and exclusion."""
import math

import numpy as np
import pytest

nan = math.nan
BIG = 1.7976931348623157e308


@pytest.mark.parametrize("x,sflag,expected", [
    ([3, 1, 2, 1], -1, [1, 3, 2, 4]),
    ([3, 1, 2, 1], 1, [2, 4, 3, 1]),
    ([nan, 2, nan, 1], 1, [4, 2, 1, 3]),
    ([nan, 2, nan, 1], -1, [2, 4, 1, 3]),
    ([0.0, -0.0, -1.0], 1, [3, 1, 2]),  # 0.0 and -0.0 are equal: order kept
    ([nan, nan], -1, [1, 2]),
    ([5.0], 7, [1]),
    ([], 1, []),
])
def test_real_index_sort(zk, x, sflag, expected):
    iloc = zk.utility.real_getcontinuous(x, sflag)
    assert iloc.dtype == np.int32
    assert iloc.tolist() == expected


def test_index_sort_is_stable_argsort(zk):
    rng = np.random.default_rng(3)
    x = rng.integers(0, 50, 2000).astype(float)
    x[rng.integers(0, 2000, 40)] = nan
    up = zk.utility.real_getcontinuous(x, 1) - 1
    assert (up == np.argsort(x, kind="stable")).all()  # NumPy also puts NaN last
    down = zk.utility.real_getcontinuous(x, -1) - 1
    finite = ~np.isnan(x)
    expected = np.concatenate([np.flatnonzero(finite)[np.argsort(-x[finite], kind="stable")],
                               np.flatnonzero(~finite)])
    assert (down == expected).all()
    xi = rng.integers(-5, 5, 500).astype(np.int32)
    assert (zk.utility.int_getcontinuous(xi, 1) - 1 == np.argsort(xi, kind="stable")).all()


def test_index_sort_extent_check(zk, zerror):
    with pytest.raises(zerror, match=r"^\(shape\(xarr, 0\) == xdim\) failed for 1st keyword xdim"):
        zk.utility.real_getcontinuous([1.0, 2.0], 1, 3)


@pytest.mark.parametrize("name,element,array,kw,expected", [
    ("real_findlocation", 2.0, [1.0, 2.0, 2.0], {}, 2),
    ("real_findlocation", 3.0, [1.0, 2.0], {}, -1),
    ("real_findlocation", 3.0, [1.0, 2.0], {"notfound": 0}, 0),
    ("real_findlocation", nan, [nan, 1.0], {}, -1),
    ("real_findlocation", -0.0, [1.0, 0.0], {}, 2),
    ("real_findlocation", 1.0, [], {}, -1),
    ("cmplx_findlocation", complex(1, -0.0), [2, 1 + 0j], {}, 2),
    ("cmplx_findlocation", 1 + 1j, [1, 1j], {}, -1),
    ("int_findlocation", 5, [1, 5, 5], {}, 2),
])
def test_find_location(zk, name, element, array, kw, expected):
    assert getattr(zk.utility, name)(element, array, **kw) == expected


@pytest.mark.parametrize("name,sub,array,kw,expected", [
    ("int_findsubarray", [2, 3], [1, 2, 3, 2, 3], {}, 2),
    ("int_findsubarray", [3, 4], [1, 2, 3], {}, -1),
    ("int_findsubarray", [1, 2, 3, 4], [1, 2, 3], {"notfound": 0}, 0),
    ("int_findsubarray", [], [1, 2], {}, 1),
    ("int_findsubarray", [], [], {}, 1),
    ("real_findsubarray", [nan], [nan], {}, -1),
    ("real_findsubarray", [0.0, 1.0], [-0.0, 1.0], {}, 1),
    ("cmplx_findsubarray", [1j, 2], [0, 1j, 2 + 0j], {}, 2),
    ("cmplx_findsubarray", [1j], [1], {}, -1),
])
def test_find_subarray(zk, name, sub, array, kw, expected):
    assert getattr(zk.utility, name)(sub, array, **kw) == expected


def test_pairs(zk, zerror):
    u = zk.utility
    assert u.int_getpairs([5, 7, 5], [7, 5, 5]).tolist() == [2, 1, 2]
    assert u.real_getpairs([1.0, nan, 4.0], [nan, 1.0, 2.0]).tolist() == [2, -1, -1]
    with pytest.raises(ValueError):  # b must have n entries
        u.int_getpairs([1, 2], [1, 2, 3])


@pytest.mark.parametrize("name,x,y,expected", [
    ("int_getmerged", [1, 2, 3], [2, 4], [1, 3, 4, 2, 2147483647]),
    ("real_getmerged", [1, 2, 3], [2, 4], [1, 3, 4, 2, BIG]),
    ("int_getmerged", [1, 1], [2], [1, 1, 2]),
    ("int_getmerged", [0, 5], [5], [5, 0, 2147483647]),
    ("int_getmerged", [0], [0], [0, 2147483647]),
    ("int_getmerged", [], [], []),
    ("int_getmerged", [], [3, 0], [3, 0]),
    ("real_getmerged", [nan], [1.0], [nan, 1.0]),  # the NaN finds no free entry again
])
def test_merged(zk, name, x, y, expected):
    got = getattr(zk.utility, name)(x, y)
    np.testing.assert_array_equal(got, expected)


def test_merged_with_defval(zk):
    assert zk.utility.int_getmerged([1, 2], [2], defval=-9).tolist() == [1, 2, -9]
    assert zk.utility.real_getmerged([7.0], [7.0], defval=0.5).tolist() == [7.0, 0.5]


@pytest.mark.parametrize("a,sub,expected", [
    ([4, 7, 4, 9], [4], [2, 4, -1, -1]),
    ([4, 7, 4, 9], [], [1, 2, 3, 4]),
    ([4, 7], [7, 4], [-1, -1]),
    ([], [1], []),
])
def test_indices_excluding_subarray(zk, a, sub, expected):
    assert zk.utility.getindicesexcludingsubarray(a, sub).tolist() == expected


def test_extent_checks(zk, zerror):
    u = zk.utility
    with pytest.raises(zerror, match=r"^\(shape\(sub, 0\) == nsub\) failed for 2nd keyword nsub"):
        u.getindicesexcludingsubarray([1, 2], [1], nsub=2)
    with pytest.raises(zerror, match=r"^\(shape\(array, 0\) == ndim\) failed for 2nd keyword ndim"):
        u.real_findsubarray([1.0], [1.0, 2.0], ndim=5)
