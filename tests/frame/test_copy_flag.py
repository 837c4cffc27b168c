"""End to end: the copy flag of input-and-result arrays and the extent checks
of square matrices, on routines of module utility."""
import numpy as np
import pytest


def _fill(zk, a, flag):
    return zk.utility.real_fillmatrixwithscalar(a, 2.5, overwrite_a=flag)


def _masked_copy(zk, a, flag):
    return zk.utility.vectorsort(a, [7.0, 8.0, 9.0], [1, 3, 3], overwrite_a=flag)


CASES = [(_fill, lambda: np.zeros((3, 2), order="F"), lambda r: (r == 2.5).all()),
         (_masked_copy, lambda: np.zeros(3), lambda r: r.tolist() == [7.0, 0.0, 9.0])]


@pytest.mark.parametrize("call,make,done", CASES)
def test_flag_set_on_read_only_array_copies(zk, call, make, done):
    a = make()
    a.setflags(write=False)
    r = call(zk, a, 1)
    assert r is not a and done(r)
    assert not a.any()


@pytest.mark.parametrize("call,make,done", CASES)
def test_flag_set_on_writeable_column_major_array_works_in_place(zk, call, make, done):
    a = make()
    r = call(zk, a, 1)
    assert r is a and done(a)


@pytest.mark.parametrize("call,make,done", CASES)
def test_flag_zero_leaves_caller_array(zk, call, make, done):
    a = make()
    r = call(zk, a, 0)
    assert r is not a and done(r)
    assert not a.any()


class ArrayLike:
    """Not an array: its conversion hands over an array of its own."""

    def __init__(self, a):
        self.a = a

    def __array__(self, dtype=None):
        return self.a


OTHER_OBJECTS = [lambda a: memoryview(a), lambda a: ArrayLike(a)]


@pytest.mark.parametrize("flag", [0, 1])
@pytest.mark.parametrize("wrap", OTHER_OBJECTS, ids=["buffer", "__array__"])
@pytest.mark.parametrize("call,make,done", CASES)
def test_result_given_as_other_object_is_a_copy(zk, call, make, done, wrap, flag):
    """The library never writes into the caller's storage through a view
    of an object that is not the array itself."""
    a = make()
    r = call(zk, wrap(a), flag)
    assert done(r)
    assert not a.any()


def test_flag_set_on_array_of_other_type_copies(zk):
    a = np.zeros((3, 2), dtype=np.float32, order="F")
    r = _fill(zk, a, 1)
    assert r is not a and r.dtype == np.float64 and not a.any()


def test_square_matrix_given_3x2_is_refused_before_the_call(zk, zerror):
    with pytest.raises(zerror) as e:
        zk.utility.symmetrize(np.ones((3, 2)))
    assert str(e.value) == "(shape(lu, 1) == n) failed for 1st keyword n: symmetrize:n=3"
    a = np.zeros((3, 2), order="F")
    with pytest.raises(zerror, match=r"^\(shape\(a, 1\) == n\) failed for 1st keyword n"):
        zk.utility.fillmatrixoffdiagonals(a, [1.0, 2.0, 3.0], overwrite_a=1)
    assert not a.any()

