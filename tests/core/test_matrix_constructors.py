"""Matrix constructors and triangle packing."""
import math

import numpy as np
import pytest

nan = math.nan


def test_identity_eye_scalar(zk):
    u = zk.utility
    np.testing.assert_array_equal(u.getidentitymatrix(3), np.eye(3))
    assert u.getidentitymatrix(0).shape == (0, 0)
    for k in (1, -2, 3, -3, 0, 2 ** 31 - 1, -2 ** 31):
        np.testing.assert_array_equal(u.geteyematrix(3, k), np.eye(3, k=k if abs(k) < 4 else 4))
    np.testing.assert_array_equal(u.geteyematrix(3), np.eye(3))
    np.testing.assert_array_equal(u.getscalarmatrix(2, 2.5), 2.5 * np.eye(2))


def test_linspace(zk):
    u = zk.utility
    np.testing.assert_array_equal(u.linspace(0, 1, 5), [0, 0.25, 0.5, 0.75, 1])
    np.testing.assert_allclose(u.linspace(0, 1, 5, 0), [0, 0.2, 0.4, 0.6, 0.8])
    assert u.linspace(3, 1, 0).shape == (0,)
    # a single value with the end point is the start (no 0/0 step)
    assert u.linspace(2.0, 5.0, 1).tolist() == [2.0]
    assert u.linspace(2.0, 2.0, 1).tolist() == [2.0]
    assert u.linspace(2.0, 5.0, 1, endpoint=0).tolist() == [2.0]


def test_index_vector(zk):
    a = zk.utility.getindexvector(4)
    assert a.dtype == np.int32 and a.tolist() == [1, 2, 3, 4]


def test_triangular_matrix(zk, zerror):
    u = zk.utility
    a = [[1, 2], [3, 4]]
    np.testing.assert_array_equal(u.gettriangularmatrix(a), [[1, 0], [3, 4]])
    np.testing.assert_array_equal(u.gettriangularmatrix(a, luflag=1), [[1, 2], [0, 4]])
    with pytest.raises(zerror) as e:
        u.gettriangularmatrix(a, 3)
    assert str(e.value) == "(shape(a, 0) == n) failed for 1st keyword n: gettriangularmatrix:n=3"
    with pytest.raises(zerror, match=r"^\(shape\(a, 1\) == n\) failed for 1st keyword n"):
        u.gettriangularmatrix(np.ones((3, 2)))


@pytest.mark.parametrize("order,upper,expected", [
    ("F", None, [[1, 0], [2, 3]]),
    ("F", 1, [[1, 2], [0, 3]]),
    ("x", None, [[1, 2], [0, 3]]),
    ("f", 1, [[1, 0], [2, 3]]),  # a lower-case f is another character
    (b"Fortran", 0, [[1, 0], [2, 3]]),  # the first character counts
])
def test_unpacked_triangle(zk, order, upper, expected):
    kw = {} if upper is None else {"upper": upper}
    np.testing.assert_array_equal(zk.utility.getunpackedtriangle([1, 2, 3], 2, order, **kw), expected)


def test_unpacked_triangle_short_list_and_check(zk, zerror):
    u = zk.utility
    # order 3 needs six values; only those given are placed
    np.testing.assert_array_equal(u.getunpackedtriangle([1, 2, 3, 4], 3, "F"),
                                  [[1, 0, 0], [2, 3, 0], [4, 0, 0]])
    with pytest.raises(zerror) as e:
        u.getunpackedtriangle([1, 2, 3], 2, "F", np=4)
    assert str(e.value) == "(shape(packed, 0) == np) failed for 1st keyword np: getunpackedtriangle:np=4"


def test_unpacked_matrix_from_list(zk):
    u = zk.utility
    np.testing.assert_array_equal(u.getunpackedmatrixfromlist([1, 2, 3, 4, 5, 6], 2, 3),
                                  [[1, 3, 5], [2, 4, 6]])
    with pytest.raises(ValueError):
        u.getunpackedmatrixfromlist([1, 2, 3], 2, 2)


def test_unpacked_matrix_from_list_checks(zk, zerror):
    u = zk.utility
    with pytest.raises(zerror) as e:
        u.getunpackedmatrixfromlist([0.0], 0, 3)  # the one element an extent of 0 takes
    assert str(e.value) == "(shape(list, 0) == m * n) failed for 1st argument list"
    # m * n beyond the 4-byte range is refused before anything is created
    with pytest.raises(zerror, match=r"failed for 3rd argument m: getunpackedmatrixfromlist:m=65536$"):
        u.getunpackedmatrixfromlist([], 65536, 65536)


@pytest.mark.parametrize("cflag,npack,expected", [
    (5, 4, [5, 4, -1, -1]), (5, 1, [-1]), (7, 4, [-1] * 4), (0, 2, [-1, -1]),
    (1, 4, [1, 2, -1, -1]), (2, 4, [1, 2, 3, -1]), (3, 4, [3, -1, -1, -1]),
    (4, 4, [5, 4, 3, -1]), (6, 4, [5, 1, 4, 2]), (6, 3, [-1, -1, -1]),
])
def test_packed_list(zk, cflag, npack, expected):
    got = zk.utility.getpackedlist([5, 1, 4, 2, 3], 3, -1, cflag, npack)
    assert got.tolist() == expected


def test_packed_list_nan_and_check(zk, zerror):
    u = zk.utility
    got = u.getpackedlist([nan, 1.0, 2.0], 1.0, 0.0, 6, 3)
    assert math.isnan(got[0]) and got[1:].tolist() == [2.0, 0.0]
    assert u.getpackedlist([nan, 1.0], nan, 9.0, 3, 2).tolist() == [9.0, 9.0]
    with pytest.raises(zerror) as e:
        u.getpackedlist([1.0], 0, 0, 1, 1, 2)
    assert str(e.value) == "(shape(list, 0) == nlist) failed for 1st keyword nlist: getpackedlist:nlist=2"


def test_fill_matrix_off_diagonals(zk, zerror):
    u = zk.utility
    a = np.zeros((3, 3))
    r = u.fillmatrixoffdiagonals(a, [1, 2, 3])
    np.testing.assert_array_equal(r, [[0, 0, 0], [1, 0, 0], [2, 3, 0]])
    assert not a.any()
    full = u.fillmatrixoffdiagonals(np.full((3, 3), 9.0, order="F"), [1, 2, 3, 4, 5, 6])
    np.testing.assert_array_equal(full, [[9, 4, 5], [1, 9, 6], [2, 3, 9]])
    # fewer values than the triangles need: only those are placed
    np.testing.assert_array_equal(u.fillmatrixoffdiagonals(np.zeros((3, 3)), [1.0]),
                                  [[0, 0, 0], [1, 0, 0], [0, 0, 0]])
    with pytest.raises(zerror) as e:
        u.fillmatrixoffdiagonals(np.zeros((3, 3)), [1.0], k=2)
    assert str(e.value) == "(shape(x, 0) == k) failed for 2nd keyword k: fillmatrixoffdiagonals:k=2"
    with pytest.raises(zerror, match=r"^\(shape\(a, 1\) == n\) failed for 1st keyword n"):
        u.fillmatrixoffdiagonals(np.zeros((3, 2)), [1.0, 2.0, 3.0])
