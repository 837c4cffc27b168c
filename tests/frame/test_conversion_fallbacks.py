"""Conversions that fall back: a number that cannot be converted from the
object itself is converted from the real part of a complex number or from
the first item of a sequence, but only after an ordinary failure, an
Exception other than MemoryError.  An exception that is no Exception
(KeyboardInterrupt, SystemExit, a class of one's own) raised while a
number, an integer, a complex number, a text or a callback's returned value
is converted stands as it was raised: the very object, without a message,
cause or value put in its place; exhausted memory raises MemoryError.  The
same holds for the stores of in/out scalars, where a later refusal gives
way to an earlier one only when it is an ordinary failure."""
import math

import numpy as np
import pytest

from fixtures.gradual import GRADUAL_LAW, ZERO_PEAK_START, inout_arrays


class Halt(BaseException):
    """A class of one's own that is no Exception."""


class Refused(Exception):
    """An ordinary failure of one's own."""


def failing(base, method, exc, *value):
    """An instance of a subclass of base (made from value) whose method
    raises exc."""
    def raises(self, *args):
        raise exc

    return type("Failing" + base.__name__.capitalize(), (base,), {method: raises})(*value)


class NoComplex:
    def __init__(self, exc):
        self.exc = exc

    def __complex__(self):
        raise self.exc


def fixed_point(zk, returned):
    """The fixed-point search on a function that always returns `returned`
    (the search's first result: that value, when it converts to a float)."""
    return zk.math.fpsafe(lambda x, fargs, nfun: returned, 0.25, [0.0], 1e-12, 50, 0)[0]


# Conversions that fall back, each with a failing object of its own kind
# (made for the exception its method raises) and the value its fallback
# gives: (call, object, the value)
FALLBACKS = {
    "number from a sequence": (lambda zk, x: zk.math.dceil(x), lambda e: failing(list, "__float__", e, [2.5]),
                               math.ceil(2.5)),
    "number from a complex": (lambda zk, x: zk.math.dceil(x), lambda e: failing(complex, "__float__", e, 2.5),
                              math.ceil(2.5)),
    "integer from a sequence": (lambda zk, x: zk.utility.int_inc(x, 1), lambda e: failing(list, "__index__", e, [4]),
                                4 + 1),
    "integer from a complex": (lambda zk, x: zk.utility.int_inc(x, 1), lambda e: failing(complex, "__index__", e, 4),
                               4 + 1),
    "callback's returned number": (fixed_point, lambda e: failing(list, "__float__", e, [1.5]), 1.5),
}

# Conversions without a fallback, which raise what they meet: (call, object)
RAISING = {
    "complex from a sequence": (lambda zk, x: zk.utility.cmplx_findlocation(x, [0, 1j, 2]),
                                lambda e: failing(list, "__getitem__", e, [1j])),
    "complex from an object array": (lambda zk, x: zk.utility.cmplx_findlocation(x, [0, 1j, 2]),
                                     lambda e: np.array(NoComplex(e), dtype=object)),
    "text": (lambda zk, x: zk.stringhandling.str2int(x), lambda e: failing(object, "__str__", e)),
}

CONVERSIONS = {**{name: case[:2] for name, case in FALLBACKS.items()}, **RAISING}

INTERRUPTS = {
    "KeyboardInterrupt": lambda: KeyboardInterrupt(),
    "SystemExit": lambda: SystemExit(3),
    "BaseException of its own": lambda: Halt("halt"),
}


@pytest.mark.parametrize("interrupt", list(INTERRUPTS))
@pytest.mark.parametrize("conversion", list(CONVERSIONS))
def test_an_interrupt_stands_as_raised(zk, conversion, interrupt):
    call, make = CONVERSIONS[conversion]
    exc = INTERRUPTS[interrupt]()
    args = exc.args
    with pytest.raises(BaseException) as info:
        call(zk, make(exc))
    assert info.value is exc
    assert exc.args == args and exc.__cause__ is None


@pytest.mark.parametrize("conversion", list(CONVERSIONS))
def test_exhausted_memory_is_not_fallen_back_on(zk, conversion):
    call, make = CONVERSIONS[conversion]
    with pytest.raises(MemoryError):
        call(zk, make(MemoryError()))


@pytest.mark.parametrize("failure", [TypeError, ValueError, Refused])
@pytest.mark.parametrize("conversion", list(FALLBACKS))
def test_an_ordinary_failure_falls_back(zk, conversion, failure):
    call, make, value = FALLBACKS[conversion]
    assert call(zk, make(failure("refused"))) == value


# The stores of in/out scalars: with a NaN Woehler constant, gradual
# degradation's store into a float16 speak_t underflows and the later one of
# NaN into an int32 nm is invalid; NumPy calls the error handler of
# numpy.errstate for each, which raises the exception of its turn.
STORES = {
    "ordinary, then ordinary": (Refused("first"), Refused("second"), 0),
    "ordinary, then an interrupt": (Refused("first"), KeyboardInterrupt("second"), 1),
    "an interrupt, then ordinary": (SystemExit("first"), Refused("second"), 0),
}


@pytest.mark.parametrize("store", list(STORES))
def test_a_later_store_gives_way_only_after_an_ordinary_failure(zk, store):
    *raised, stands = STORES[store]
    turns = iter(raised)

    def handler(kind, flag):
        raise next(turns)

    arrays = inout_arrays(ZERO_PEAK_START, {"speak_t": np.float16, "nm": np.int32})
    with np.errstate(all="call", call=handler), pytest.raises(BaseException) as info:
        zk.degradation.gradualdegradation(**arrays, **dict(GRADUAL_LAW, a=np.nan))
    assert next(turns, None) is None, "both stores refused"
    assert info.value is raised[stands]
