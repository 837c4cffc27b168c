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


class _NonAsciiText:
    def __str__(self):
        return "\u00e9t\u00e9"


class _Strict(Exception):
    """An exception class that cannot be built from a message alone."""

    def __init__(self, a, b):
        super().__init__(a, b)


class _FailingNumber:
    def __init__(self, exc):
        self.exc = exc

    def __float__(self):
        raise self.exc

    __int__ = __index__ = __float__


S = "string_from_pyobj failed in converting %s of _zelkor.%s to C string"
_ASCIIM = np.zeros((8, 2), dtype=np.int32)


# One text argument of each kind: fixed width, width of the object, width
# given by another argument, one character; then scalars whose conversion
# leaves an exception that takes no message alone.
@pytest.mark.parametrize("call, text, cause", [
    (lambda zk, b: zk.errorhandling.xerr(-2, b, [0, 0], [0.0, 0.0], _ASCIIM, 1),
     S % ("2nd argument`xerrmsg'", "errorhandling.xerr"), UnicodeEncodeError),
    (lambda zk, b: zk.stringhandling.str2int(b), S % ("1st argument`ca'", "stringhandling.str2int"),
     UnicodeEncodeError),
    (lambda zk, b: zk.iohandling.getnumberofkeywords(1, b, 2),
     S % ("2nd argument`keyword'", "iohandling.getnumberofkeywords"), UnicodeEncodeError),
    (lambda zk, b: zk.iohandling.getxidfromstring("abc", 3, b),
     S % ("3rd argument`xind'", "iohandling.getxidfromstring"), UnicodeEncodeError),
    (lambda zk, b: zk.errorhandling.xerr(-2, "x", [0, 0], [0.0, 0.0], _ASCIIM,
                                         _FailingNumber(UnicodeDecodeError("ascii", b"\xff", 0, 1, "bad"))),
     "_zelkor.errorhandling.xerr() 1st keyword (pyerr) can't be converted to int", UnicodeDecodeError),
    (lambda zk, b: zk.math.solution3pe(1.0, _FailingNumber(_Strict(1, 2)), 1.0, 1.0),
     "_zelkor.math.solution3pe() 2nd argument (b) can't be converted to double", _Strict),
])
@pytest.mark.parametrize("bad", ["\u00c4\u00d6", _NonAsciiText()])
def test_failed_conversion_keeps_its_message(zk, record, call, text, cause, bad):
    with pytest.raises(ValueError if cause is not _Strict else Exception) as info:
        call(zk, bad)
    assert str(info.value) == text
    assert isinstance(info.value.__cause__, cause)
    assert record()[0] == 0, "the library is not called"


def test_list_default_gives_each_element_its_value(zk):
    t = np.asfortranarray(np.arange(9.0).reshape(3, 3))
    omitted = zk.math.tensorrotation2nd(t, 0.7)
    explicit = zk.math.tensorrotation2nd(t, 0.7, [1.0, 0.0, 0.0])
    filled_with_last = zk.math.tensorrotation2nd(t, 0.7, [0.0, 0.0, 0.0])
    np.testing.assert_array_equal(omitted, explicit)
    assert not np.array_equal(omitted, filled_with_last)
