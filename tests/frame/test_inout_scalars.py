"""In/out scalars given as NumPy arrays: the new value goes into the first
element after the call, so an array without an element is refused on entry
with the conversion's error (logicals included, which are otherwise taken
by their truth value), and an array whose first element may not be written
receives nothing."""
import numpy as np
import pytest

SCALARS = {  # in/out scalar of gssafe: (ordinal, type word, a valid rank-0 value)
    "xi": ("1st", "double", np.zeros(())),
    "yi": ("2nd", "double", np.zeros(())),
    "xdir": ("9th", "int", np.zeros((), np.int32)),
    "increment": ("10th", "int", np.zeros((), np.int32)),
    "proc": ("11th", "int", np.zeros((), np.int32)),
    "isgolden": ("12th", "int", np.zeros((), np.int8)),
    "update": ("13th", "int", np.zeros((), np.int8)),
    "finish": ("14th", "int", np.ones((), np.int8)),
}


def gssafe_args(zk):
    x, y, xmove, lplimits, incr, subcall, golden, finish = zk.math.inigoldensearch(0.0, 1.0, 1e-3, 1, 20)
    args = {name: value.copy() for name, (_, _, value) in SCALARS.items()}
    args.update(dx=0.1, x=x, y=y, xmove=xmove, ymove=np.zeros(4), lplimits=lplimits, defaultvalue=0.0)
    return args


EMPTY = [np.zeros(0), np.zeros(0, np.int8), np.zeros(0, np.int32), np.zeros(0, bool), np.zeros(0, complex),
         np.zeros((0, 3)), np.zeros((3, 0), np.int8)]


@pytest.mark.parametrize("name", sorted(SCALARS))
@pytest.mark.parametrize("empty", EMPTY, ids=lambda a: "%s%s" % (a.dtype, a.shape))
def test_empty_array_for_an_inout_scalar_is_refused(zk, name, empty):
    ordinal, word, _ = SCALARS[name]
    args = gssafe_args(zk)
    args[name] = empty
    with pytest.raises(IndexError) as info:
        zk.math.gssafe(**args)
    assert str(info.value) == "_zelkor.math.gssafe() %s argument (%s) can't be converted to %s" % (
        ordinal, name, word)


def test_new_values_reach_writable_arrays_only(zk):
    args = gssafe_args(zk)
    zk.math.gssafe(**args)
    assert args["update"] == 1 and args["proc"] != 0  # the search asks for a function value

    args = gssafe_args(zk)
    frozen = {}
    for name in SCALARS:
        a = args[name]
        a.setflags(write=False)
        frozen[name] = a.copy()
    zk.math.gssafe(**args)
    for name in SCALARS:
        assert args[name] == frozen[name], name


def test_object_arrays_receive_the_value(zk):
    args = gssafe_args(zk)
    args["xi"] = np.array(0.5, dtype=object)
    zk.math.gssafe(**args)
    assert isinstance(args["xi"][()], float) and args["xi"][()] != 0.5
