"""Zero and fill families."""
import numpy as np
import pytest

ZERO = [("inivectorwithzeros", (4,)), ("inimatrixwithzeros", (2, 3)), ("ini3darraywithzeros", (2, 1, 3)),
        ("ini4darraywithzeros", (1, 2, 1, 2)), ("ini5darraywithzeros", (2, 1, 1, 1, 2)),
        ("ini6darraywithzeros", (1, 1, 2, 1, 1, 2)), ("inimaxdarraywithzeros", (2, 1, 1, 1, 1, 1, 3))]


@pytest.mark.parametrize("name,shape", ZERO)
def test_zero_family(zk, name, shape):
    a = getattr(zk.utility, name)(*shape)
    assert a.shape == shape and a.dtype == np.float64 and a.flags.f_contiguous
    assert not a.any()


def test_zero_family_empty_and_negative(zk):
    u = zk.utility
    assert u.inivectorwithzeros(0).shape == (0,)
    assert u.inimatrixwithzeros(0, 3).shape == (0, 3)
    with pytest.raises(ValueError):
        u.inivectorwithzeros(-1)
    with pytest.raises(ValueError):
        u.ini3darraywithzeros(2, -3, 1)


FILL = [(prefix, rank, name) for prefix in ("int", "real") for rank, name in enumerate(
    ["vector", "matrix", "3darray", "4darray", "5darray", "6darray", "7darray"], start=1)]


@pytest.mark.parametrize("prefix,rank,word", FILL)
def test_fill_family_every_rank(zk, prefix, rank, word):
    fn = getattr(zk.utility, "%s_fill%swithscalar" % (prefix, word))
    dtype = np.int32 if prefix == "int" else np.float64
    shape = tuple([2, 3, 1, 2, 1, 1, 2][:rank])
    a = np.asfortranarray(np.arange(np.prod(shape), dtype=dtype).reshape(shape, order="F"))
    before = a.copy()
    r = fn(a, 7)
    assert r.shape == shape and r.dtype == dtype
    assert (r == 7).all()
    np.testing.assert_array_equal(a, before)  # copy flag 0: the caller's array is kept
    r2 = fn(a, -2, overwrite_a=1)
    assert r2 is a and (a == -2).all()


def test_fill_converts_lambda_and_refuses_bad_values(zk):
    u = zk.utility
    assert u.int_fillvectorwithscalar([1, 2], 3.9).tolist() == [3, 3]
    assert u.real_fillvectorwithscalar([1, 2], "2.5").tolist() == [2.5, 2.5]
    with pytest.raises(ValueError) as e:
        u.real_fill3darraywithscalar(np.zeros((1, 1, 1)), "x")
    assert str(e.value) == ("_zelkor.utility.real_fill3darraywithscalar() 2nd argument (lambda) "
                            "can't be converted to double")
    assert u.real_fillmatrixwithscalar(np.zeros((3, 2)), **{"lambda": 2.5}).tolist() == [[2.5] * 2] * 3


def test_fill_of_views_and_empty_arrays(zk):
    u = zk.utility
    base = np.zeros((4, 6))
    view = base[::2, 1::2]  # strided: filled in a copy
    r = u.real_fillmatrixwithscalar(view, 1.0, overwrite_a=1)
    assert r.shape == (2, 3) and (r == 1).all() and not base.any()
    c_order = np.zeros((2, 3))  # row-major: copied, the caller's array is unchanged
    assert (u.real_fillmatrixwithscalar(c_order, 4.0, overwrite_a=1) == 4).all() and not c_order.any()
    assert u.real_fillmatrixwithscalar(np.zeros((0, 3)), 1.0).shape == (0, 3)
    assert u.int_fillvectorwithscalar([], 1).shape == (0,)
