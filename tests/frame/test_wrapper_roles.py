"""Wrapper roles shown end to end on routines of the numerical toolkit and the
first-error record: in/out scalars, ordinals of late parameters, fixed-width
texts and list defaults of optional arrays."""
import numpy as np
import pytest


def _golden_state(zk):
    x, y, xmove, lplimits, *_ = zk.math.inigoldensearch(0.0, 1.0, 0.1, 0, 10)
    ints = [np.array(0, dtype=np.int32) for _ in range(3)]
    logicals = [np.array(0, dtype=np.int8) for _ in range(3)]
    return x, y, xmove, lplimits, ints, logicals


def test_in_out_scalar_written_back_only_into_arrays(zk):
    x, y, xmove, lplimits, ints, logicals = _golden_state(zk)
    xi = np.array(0.5)
    assert zk.math.gssafe(xi, 0.0, 0.1, x, y, xmove, np.zeros(4), lplimits, *ints, *logicals, 1.0) is None
    assert xi[()] != 0.5  # the 0-d array holds the routine's new abscissa
    x, y, xmove, lplimits, ints, logicals = _golden_state(zk)
    xi = 0.5
    zk.math.gssafe(xi, 0.0, 0.1, x, y, xmove, np.zeros(4), lplimits, *ints, *logicals, 1.0)
    assert xi == 0.5  # a Python float is read, not updated


def test_late_parameters_have_english_ordinals(zk):
    x, y, xmove, lplimits, ints, logicals = _golden_state(zk)
    args = [np.array(0.5), np.array(0.0), 0.1, x, y, xmove, np.zeros(4), lplimits, *ints, *logicals, 1.0]
    args[10] = "eleven"
    with pytest.raises(Exception, match=r"_zelkor\.math\.gssafe\(\) 11th argument \(proc\) can't be converted to int"):
        zk.math.gssafe(*args)
    args[10] = ints[2]
    args[14] = "fifteen"
    with pytest.raises(Exception, match=r"15th argument \(defaultvalue\) can't be converted to double"):
        zk.math.gssafe(*args)


@pytest.mark.parametrize("text,stored", [
    (b"abc", b"abc"),
    ("x" * 100, b"x" * 80),
    (b"ab\x00cd", b"ab"),
])
def test_fixed_width_text_reaches_the_library_blank_padded(zk, record, text, stored):
    eh = zk.errorhandling
    eh.xerr(-2, text, [0, 0], [0.0, 0.0], np.zeros((8, 2), dtype=np.int32), 1)
    assert record()[0] == -2
    assert eh.errstring[()] == stored.ljust(80)


def test_non_ascii_text_fails_before_the_call(zk, record):
    eh = zk.errorhandling
    with pytest.raises(Exception):
        eh.xerr(-2, "\u00e9t\u00e9", [0, 0], [0.0, 0.0], np.zeros((8, 2), dtype=np.int32), 1)
    assert record()[0] == 0


def test_list_default_gives_each_element_its_value(zk):
    t = np.asfortranarray(np.arange(9.0).reshape(3, 3))
    omitted = zk.math.tensorrotation2nd(t, 0.7)
    explicit = zk.math.tensorrotation2nd(t, 0.7, [1.0, 0.0, 0.0])
    filled_with_last = zk.math.tensorrotation2nd(t, 0.7, [0.0, 0.0, 0.0])
    np.testing.assert_array_equal(omitted, explicit)
    assert not np.array_equal(omitted, filled_with_last)
