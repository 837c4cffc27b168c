"""The routine wrapper pattern, shown on routines of module utility."""
import numpy as np
import pytest


def test_exemplar_int_inlist(zk):
    u = zk.utility
    assert u.int_inlist(3, [1, 2, 3], 3) == 1
    assert u.int_inlist(4, [1, 2, 3], 3) == 0
    with pytest.raises(ValueError) as e:
        u.int_inlist(3, [1, 2, 3], 4)
    assert str(e.value).startswith(
        "_zelkor._zelkor.utility.int_inlist: failed to create array from the 2nd argument `list`")


@pytest.mark.parametrize("value,expected", [(2.9, 2), ("12", 12), ([7, 8], 7), (5 + 3j, 5),
                                            (np.int64(9), 9), (np.array([4]), 4), (True, 1)])
def test_integer_conversion(zk, value, expected):
    assert zk.utility.int_inc(value, 0) == expected


def test_integer_conversion_failures(zk):
    u = zk.utility
    with pytest.raises(TypeError) as e:
        u.int_inlist(None, [1], 1)
    assert str(e.value) == "_zelkor.utility.int_inlist() 1st argument (scalar) can't be converted to int"
    with pytest.raises(OverflowError, match="Python int too large to convert to C int"):
        u.int_inlist(2 ** 40, [1], 1)
    with pytest.raises(Exception) as e:
        u.int_inlist(1, [1], "x")
    assert "_zelkor.utility.int_inlist() 3rd argument (n) can't be converted to int" in str(e.value)


def test_real_conversion(zk, zerror):
    u = zk.utility
    assert u.real_bounded("1.5", 1, 2) == 1
    assert u.real_inc(3) == 4.0
    with pytest.raises(ValueError) as e:
        u.real_bounded(1.0, "abc", 2.0)
    assert str(e.value) == "_zelkor.utility.real_bounded() 2nd argument (xlow) can't be converted to double"


def test_complex_conversion(zk):
    u = zk.utility
    assert u.cmplx_swap(1 + 2j, 3) == (3 + 0j, 1 + 2j)
    assert u.cmplx_swap(np.complex64(1 + 1j), [2 + 2j]) == (2 + 2j, 1 + 1j)
    with pytest.raises(TypeError, match="can't be converted to complex_double"):
        u.cmplx_swap(object(), 1)


def test_logical_conversion(zk):
    u = zk.utility
    assert u.logical_xor("text", 0) == 1
    assert u.logical_nor([], 0) == 1

    class Bad:
        def __bool__(self):
            raise RuntimeError("no truth")
    with pytest.raises(RuntimeError, match="no truth"):
        u.logical_nand(Bad(), 1)


def test_extent_argument_check(zk, zerror):
    u = zk.utility
    assert u.int_findlocation(5, [1, 5]) == 2
    with pytest.raises(zerror) as e:
        u.int_findlocation(5, [1, 5], 3)
    assert str(e.value) == ("(shape(array, 0) == ndim) failed for 1st keyword ndim: "
                            "int_findlocation:ndim=3")
    with pytest.raises(Exception) as e:
        u.int_findlocation(5, [1, 5], "q")
    assert "_zelkor.utility.int_findlocation() 1st keyword (ndim) can't be converted to int" in str(e.value)


def test_keywords_and_parsing_errors(zk):
    u = zk.utility
    assert u.int_findlocation(array=[3, 4], element=4, notfound=0) == 2
    assert u.int_findlocation(9, [3, 4], notfound=0) == 0
    assert u.int_findlocation(9, [3, 4], None, None) == -1  # None counts as omitted
    for call in (lambda: u.int_inlist(1, [1]),
                 lambda: u.int_inlist(1, [1], 1, 2),
                 lambda: u.int_inlist(1, [1], 1, scalar=1),
                 lambda: u.int_inlist(1, [1], 1, bogus=1)):
        with pytest.raises(TypeError) as e:
            call()
        assert "_zelkor.utility.int_inlist()" in str(e.value)


def test_in_out_scalar_results(zk):
    u = zk.utility
    assert u.int_inc(5) == 6 and u.int_inc(5, -2) == 3
    assert u.int_swap(1, 2) == (2, 1)
    # the returned value is new; a 0-d array passed in is not changed for an
    # input-and-result scalar
    a = np.array(1, dtype=np.int32)
    assert u.int_inc(a) == 2


def test_routine_without_results_returns_none_docs(zk):
    doc = zk.utility.int_inc.__doc__
    assert doc.startswith("i = int_inc(i,[step])\n\nWrapper for ``int_inc``.\n")
    assert "step : input int, optional\n    Default: 1\n" in doc


@pytest.mark.parametrize("bad", ["text", b"", "\u00e9", object()])
def test_failed_array_creation_keeps_reference_counts(zk, bad):
    import gc
    import sys
    descr = np.dtype(np.int32)
    gc.collect()  # garbage of earlier tests holding int32 arrays goes now, not during the loop
    before = sys.getrefcount(descr)
    for _ in range(200):
        with pytest.raises(Exception):
            zk.utility.int_inlist(3, bad, 3)
    assert sys.getrefcount(descr) == before


@pytest.mark.no_sanitizer
def test_converted_arrays_are_released(zk):
    import gc
    import resource
    lst = list(range(1000))
    zk.utility.int_inlist(3, lst, 1000)
    gc.collect()
    rss0 = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    for _ in range(20000):
        zk.utility.int_inlist(3, lst, 1000)
        zk.utility.real_inlist(3.0, lst, 1000)
    gc.collect()
    assert resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - rss0 < 20000  # kB
