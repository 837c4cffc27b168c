"""Arguments taken by their truth value (logicals: plain inputs, inputs with
a default, in/out flags).  A truth value that cannot be taken ends the call
at that argument with the exception the truth test raised: no argument after
it is converted (a second failing one does not replace the first) and the
library routine is not called, which the routines below would show in a
table or an array they write."""
import math

import numpy as np
import pytest

UNIT = 17  # never connected from Python: the file routines record an error


class Refused(Exception):
    pass


class Interrupt(BaseException):
    """Not an Exception: must stand as it was raised."""


class Raises:
    def __init__(self, exc):
        self.exc = exc

    def __bool__(self):
        raise self.exc


class NotBool:
    def __bool__(self):
        return 2


class LenRaises:
    def __len__(self):
        raise Refused("no length")


class NegativeLen:
    def __len__(self):
        return -1


# Objects whose truth value cannot be taken, each made afresh.
FAILING = {
    "bool raises": lambda: Raises(Refused("no truth value")),
    "bool raises BaseException": lambda: Raises(Interrupt("stop")),
    "bool returns int": NotBool,
    "len raises": LenRaises,
    "negative len": NegativeLen,
    "array of 3": lambda: np.ones(3),
}


def truth_error(obj):
    """The exception Python's own truth test raises for obj (the oracle)."""
    try:
        bool(obj)
    except BaseException as e:  # noqa: B902 - the oracle is whatever it raises
        return e
    raise AssertionError("truth value of %r taken" % (obj,))


class Later:
    """A flag after the failing one: notes when its truth value is taken
    (and fails too, so that taking it would also replace the exception)."""
    taken = []

    def __init__(self, name):
        self.name = name

    def __bool__(self):
        Later.taken.append(self.name)
        raise Refused("later flag %s" % self.name)


# ---------------------------------------------------------------- routines
#
# make(zk) -> (call(**flags), observe(), valid flags in conversion order).
# observe() reads what a call of the routine changes.

def _status(zk):
    return lambda: int(zk.errorhandling.errstat[()])


def make_rsxerr(zk):
    """Plain logical: the reset of the first-error record."""
    eh = zk.errorhandling
    eh.xerr(-2, "m", [0, 0], [0.0, 0.0], np.zeros((8, 2), np.int32), 1)
    return (lambda lop: eh.rsxerr(lop)), _status(zk), {"lop": 1}


def make_getfilelength(zk):
    """Logical with a default: a unit that is not connected is recorded."""
    zk.errorhandling.rsxerr(1)
    return (lambda rwd: zk.iohandling.getfilelength(UNIT, rwd=rwd)), _status(zk), {"rwd": 1}


def make_getnumberofkeywords(zk):
    """Logical with a default that depends on a text."""
    zk.errorhandling.rsxerr(1)
    return ((lambda rwd: zk.iohandling.getnumberofkeywords(UNIT, "+", 1, rwd=rwd)), _status(zk),
            {"rwd": 0})


def make_endochrone(zk):
    """Two plain logicals: the stress array the law updates in place."""
    stress = np.zeros(6)
    props = np.array([3000.0, 0.35, 50.0])

    def call(writesdv, matstate):
        zk.resin.endochroneviscoplasticity(np.zeros(6), np.full(6, 1e-3), props, stress, np.zeros(3), 1.0,
                                           writesdv, matstate, overwrite_stress=1)
    return call, stress.tolist, {"writesdv": 0, "matstate": 0}


def make_gssafe(zk):
    """Three in/out flags: the search state, updated in place."""
    x, y, xmove, lplimits, incr, subcall, golden, finish = zk.math.inigoldensearch(0.0, 1.0, 1e-3, 1, 20)
    state = dict(xi=np.zeros(()), yi=np.zeros(()), x=x, y=y, xmove=xmove, ymove=np.zeros(4),
                 lplimits=lplimits, xdir=np.zeros((), np.int32), increment=np.array(incr, np.int32),
                 proc=np.array(subcall, np.int32))
    flags = {"isgolden": np.array(golden, np.int8), "update": np.zeros((), np.int8),
             "finish": np.array(finish, np.int8)}

    def call(**given):
        zk.math.gssafe(dx=0.1, defaultvalue=0.0, **state, **given)

    def observe():
        seen = {k: v.tolist() for k, v in state.items()}
        seen.update({k: v.tolist() for k, v in flags.items()})
        return seen
    return call, observe, flags


# routine: (make, its flags in conversion order)
ROUTINES = {
    "errorhandling.rsxerr": (make_rsxerr, ["lop"]),
    "iohandling.getfilelength": (make_getfilelength, ["rwd"]),
    "iohandling.getnumberofkeywords": (make_getnumberofkeywords, ["rwd"]),
    "resin.endochroneviscoplasticity": (make_endochrone, ["writesdv", "matstate"]),
    "math.gssafe": (make_gssafe, ["isgolden", "update", "finish"]),
}

# (routine, the failing flag): the flags before it valid, those after it
# failing too
POSITIONS = [(r, name) for r, (_, names) in ROUTINES.items() for name in names]


@pytest.mark.parametrize("routine", sorted(ROUTINES))
def test_valid_flags_reach_the_routine(zk, record, routine):
    make, names = ROUTINES[routine]
    call, observe, flags = make(zk)
    assert list(flags) == names
    before = observe()
    call(**flags)
    assert observe() != before


@pytest.mark.parametrize("routine,failing", POSITIONS, ids=["%s-%s" % p for p in POSITIONS])
@pytest.mark.parametrize("kind", sorted(FAILING))
def test_failing_truth_value_ends_the_call(zk, record, routine, failing, kind):
    make, names = ROUTINES[routine]
    call, observe, valid = make(zk)
    position = names.index(failing)
    bad = FAILING[kind]()
    expected = truth_error(FAILING[kind]())
    flags = dict(valid)
    flags[names[position]] = bad
    for name in names[position + 1:]:
        flags[name] = Later(name)
    before = observe()
    Later.taken = []
    with pytest.raises(BaseException) as info:
        call(**flags)
    assert type(info.value) is type(expected) and str(info.value) == str(expected)
    if isinstance(bad, Raises):
        assert info.value is bad.exc
    assert Later.taken == []
    assert observe() == before


# Routines without a side effect: the first failing flag's exception comes
# back (a second failing one is not tried), whatever flags come before it.
PURE = [
    ("utility", "logical_nor", ()), ("utility", "logical_xor", ()), ("utility", "logical_nand", ()),
    ("permcollection", "pisuresh", (2.0, 1.0, 0.5)),
]


@pytest.mark.parametrize("module,routine,before", PURE, ids=[p[1] for p in PURE])
@pytest.mark.parametrize("valid_first", [False, True])
def test_first_failing_flag_is_raised(zk, module, routine, before, valid_first):
    first = Raises(Refused("first"))
    Later.taken = []
    flags = (1, first) if valid_first else (first, Later("second"))
    with pytest.raises(Refused) as info:
        getattr(getattr(zk, module), routine)(*before, *flags)
    assert info.value is first.exc and Later.taken == []


@pytest.mark.parametrize("dtype", [np.int8, np.bool_, np.int32, np.float64, object])
def test_inout_flags_are_written_back_into_rank0_arrays(zk, dtype):
    """The three flags of gssafe are read by truth value and their new
    values stored into rank-0 arrays of any element type: a search driven
    by them alone finds the vertex of a parabola."""
    f = lambda x: 3.0 - (x - 1.3) ** 2  # noqa: E731
    step = 5.0 * math.pi / 180.0
    x, y, xmove, lplimits, incr, subcall, golden, finish = zk.math.inigoldensearch(0.0, math.pi, step, 1, 100)
    xi, yi, ymove = np.zeros(()), np.zeros(()), np.zeros(4)
    xdir, increment, proc = (np.array(v, np.int32) for v in (0, incr, subcall))
    isgolden, update, fin = (np.array(v, dtype) for v in (golden, 0, finish))
    calls = 0
    while not fin:
        zk.math.gssafe(xi, yi, step, x, y, xmove, ymove, lplimits, xdir, increment, proc, isgolden, update,
                       fin, 0.0)
        if update:
            yi[()] = f(float(xi))
        calls += 1
        assert calls <= 100
    assert isgolden.dtype == np.dtype(dtype) and update.dtype == np.dtype(dtype)
    assert math.isclose(float(xi), 1.3, abs_tol=1e-12)
