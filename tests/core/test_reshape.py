"""Copy, flip, split, masked copy, concatenation, symmetrisation, sub-arrays."""
import numpy as np
import pytest


def test_copies(zk):
    u = zk.utility
    assert u.int_vectorcopy([1, 2]).tolist() == [1, 2]
    assert u.real_vectorcopy([]).shape == (0,)
    assert u.cmplx_vectorcopy([1j, 2]).tolist() == [1j, 2 + 0j]
    a = np.arange(6.0).reshape(2, 3)
    b = u.matrixcopy(a)
    np.testing.assert_array_equal(b, a)
    assert b is not a
    assert u.matrixcopy(np.zeros((0, 3))).shape == (0, 3)


def test_flips(zk):
    u = zk.utility
    assert u.vectorflip([1, 2, 3]).tolist() == [3, 2, 1]
    np.testing.assert_array_equal(u.matrixflip([[1, 2], [3, 4]], 0), [[3, 4], [1, 2]])
    np.testing.assert_array_equal(u.matrixflip([[1, 2], [3, 4]], 5), [[3, 4], [1, 2]])
    np.testing.assert_array_equal(u.matrixflip([[1, 2], [3, 4]], -1), [[2, 1], [4, 3]])


def test_vector_split(zk, zerror):
    u = zk.utility
    np.testing.assert_array_equal(u.vectorsplit([1, 2, 3, 4, 5, 6], 3), [[1, 3, 5], [2, 4, 6]])
    np.testing.assert_array_equal(u.vectorsplit([1, 2, 3, 4, 5], 2), -np.ones((2, 2)))
    assert u.vectorsplit([1, 2], 3).shape == (0, 3)
    with pytest.raises(zerror) as e:
        u.vectorsplit([1, 2], 0)
    assert str(e.value) == "(k != 0) failed for 2nd argument k: vectorsplit:k=0"
    with pytest.raises(ValueError):  # a negative block count gives a negative extent
        u.vectorsplit([1, 2], -1)


def test_matrix_split(zk, zerror):
    u = zk.utility
    a = np.array([[1, 5], [2, 6], [3, 7], [4, 8]], dtype=float)
    b = u.matrixsplit(a, 2)
    assert b.shape == (2, 2, 2)
    for (j, q), expected in {(0, 0): [1, 2], (0, 1): [3, 4], (1, 0): [5, 6], (1, 1): [7, 8]}.items():
        assert b[:, j, q].tolist() == expected
    np.testing.assert_array_equal(u.matrixsplit(a[:3], 2), -np.ones((1, 2, 2)))
    with pytest.raises(zerror, match=r"^\(k != 0\) failed for 2nd argument k"):
        u.matrixsplit(a, 0)


def test_vector_sort_copies_listed_entries(zk, zerror):
    u = zk.utility
    assert u.vectorsort([0, 0, 0, 0], [1, 2, 3, 4], [4, 2, 4, 2]).tolist() == [0, 2, 0, 4]
    # a is longer than b: entries behind n keep their values
    assert u.vectorsort([9, 9, 9, 9, 9], [1, 2, 3], [3, 1, 1]).tolist() == [1, 9, 3, 9, 9]
    for a, b, mask in (([0, 0], [1, 2, 3], [1, 2, 3]),   # beyond a
                       ([0, 0, 0], [1, 2, 3], [0, 2, 3]),  # below 1
                       ([0, 0, 0, 0], [1, 2, 3], [4, 1, 1])):  # beyond b
        with pytest.raises(zerror, match=r"failed for 3rd argument mask$"):
            u.vectorsort(a, b, mask)
    with pytest.raises(ValueError):
        u.vectorsort([0, 0], [1, 2], [1])


def test_matrix_sort_copies_listed_columns(zk, zerror):
    u = zk.utility
    a = np.zeros((2, 3), order="F")
    b = np.arange(1.0, 7.0).reshape(2, 3, order="F")
    r = u.matrixsort(a, b, [3, 1, 3])
    np.testing.assert_array_equal(r, [[1, 0, 5], [2, 0, 6]])
    assert not a.any()
    with pytest.raises(zerror, match=r"failed for 3rd argument mask$"):
        u.matrixsort(np.zeros((2, 1)), b[:, :2], [2, 1])
    with pytest.raises(ValueError):
        u.matrixsort(np.zeros((3, 3)), b, [1, 2, 3])


def test_matrix_concatenation(zk, zerror):
    u = zk.utility
    a, b = np.ones((2, 2)), 2 * np.ones((2, 2))
    np.testing.assert_array_equal(u.matrixconcatenation(a, b, 0), np.hstack([a, b]))
    np.testing.assert_array_equal(u.matrixconcatenation(a, b, 1), np.vstack([a, b]))
    assert u.matrixconcatenation(a, b, 2).shape == (6, 0)
    # a smaller b leaves zeros
    np.testing.assert_array_equal(u.matrixconcatenation(a, [[3.0]], 0), [[1, 1, 3], [1, 1, 0]])
    np.testing.assert_array_equal(u.matrixconcatenation(a, [[3.0]], 1), [[1, 1], [1, 1], [3, 0]])
    # a larger b does not fit: refused before the call
    with pytest.raises(zerror, match=r"failed for 3rd argument ctype: matrixconcatenation:ctype=0$"):
        u.matrixconcatenation(a, np.ones((3, 1)), 0)
    with pytest.raises(zerror, match=r"failed for 3rd argument ctype: matrixconcatenation:ctype=1$"):
        u.matrixconcatenation(a, np.ones((1, 3)), 1)
    with pytest.raises(ValueError):  # extents by the formula come out negative
        u.matrixconcatenation(a, b, -5)
    with pytest.raises(zerror, match=r"^\(shape\(a, 0\) == k\) failed for 1st keyword k"):
        u.matrixconcatenation(a, b, 0, k=3)


def test_symmetrize(zk, zerror):
    u = zk.utility
    np.testing.assert_array_equal(u.symmetrize([[1, 0], [2, 3]]), [[1, 2], [2, 3]])
    np.testing.assert_array_equal(u.symmetrize([[1, 5], [2, 3]]), [[1, 5], [2, 3]])
    r = u.symmetrize([[0, np.nan], [0, 0]])
    assert np.isnan(r[0, 1]) and np.isnan(r[1, 0])


@pytest.mark.parametrize("args,kw,sub,slc", [
    (([1, 2, 3, 4], 2), {}, [3, 4], [3, 4]),
    (([1, 2, 3, 4], 2), {"tail": 0}, [1, 2], [1, 2]),
    (([1, 2], 3), {}, [1.0, 1.0, 1.0], [-1, -1]),
    (([1, 2], 3), {"tail": 0}, [1.0, 1.0, 1.0], [-1, -1]),
    (([1, 2], 0), {}, [], [3, 2]),
    (([1, 2], 0), {"tail": 0}, [], [1, 0]),
    (([], 0), {}, [], [1, 0]),
    (([1, 2], 2), {"tail": "yes"}, [1, 2], [1, 2]),
])
def test_sub_array(zk, args, kw, sub, slc):
    s, r = zk.utility.getsubarray(*args, **kw)
    assert s.tolist() == sub and r.tolist() == slc and r.dtype == np.int32
