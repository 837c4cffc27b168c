"""In/out scalars given as NumPy arrays: the new value goes into the first
element after the call, so an array without an element is refused on entry
with the conversion's error (logicals included, which are otherwise taken
by their truth value), an array whose first element may not be written
receives nothing, and a store that NumPy refuses keeps no other in/out
scalar of the call from its new value."""
import numpy as np
import pytest

from fixtures.conventions import umat_lamina_call
from fixtures.gradual import GRADUAL_LAW, GRADUAL_START, ZERO_PEAK_START, inout_arrays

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


# ---------------------------------------------------------------- the stored value
#
# The new value reaches the first element converted to the array's own
# element type and byte order, as NumPy converts it: the oracle is the value
# the same call leaves in an array of the library's type, cast by astype.

def _store_dtypes():
    """Every numeric element type in both byte orders, and the other kinds
    an in/out scalar accepts (objects, texts)."""
    found = []
    for code in "?bBhHiIlLqQefdgFDG":
        native = np.dtype(code)
        found.append(native)
        if native.itemsize > 1:
            found.append(native.newbyteorder("S"))
    return found + [np.dtype(object), np.dtype("U24"), np.dtype("S24")]


STORE_DTYPES = _store_dtypes()

# a complex array given for a real or integer scalar is read by its real part
reads_complex = pytest.mark.filterwarnings("ignore::numpy.ComplexWarning")


def _dtype_id(dt):
    return dt.str if dt.kind != "O" else "object"


def _same_element(got, expected):
    """The first element of got holds what expected (one element) holds."""
    if got.dtype.kind == "O":
        g, e = got.flat[0], expected.flat[0]
        return type(g) is type(e) and (g == e or (g != g and e != e))
    if got.dtype.char in "gG":  # extended precision: its padding bytes hold anything
        return got.dtype == expected.dtype and got[0] == expected[0]
    return got.dtype == expected.dtype and got[:1].tobytes() == expected.tobytes()


def _stored(call, initial, dtype, shape, logical=False):
    """What call(a) leaves in the first element of a = `initial` cast to dtype
    (a logical reads the truth value of the whole array: a text holds ""
    for false)."""
    if logical and dtype.kind in "US":
        a = np.full(shape, "1" if initial else "", dtype=dtype)
    else:
        a = np.full(shape, initial, dtype=np.asarray(initial).dtype).astype(dtype)
    call(a)
    return a.reshape(-1)


def _check_store(call, initial, library_type, dtype, logical=False):
    native = _stored(call, initial, library_type, ())
    expected = native[:1].astype(dtype)
    shapes = [(), (1,)] if logical else [(), (1,), (2, 2)]
    if dtype.kind == "c":  # a complex 0-d array converts no first item
        shapes.remove(())
    for shape in shapes:
        got = _stored(call, initial, dtype, shape, logical)
        assert _same_element(got, expected), (dtype, shape, got[:1], expected)


@reads_complex
@pytest.mark.parametrize("dtype", STORE_DTYPES, ids=_dtype_id)
def test_real_value_reaches_every_element_type(zk, dtype):
    stress = np.array([50.0, 20.0, 10.0, 5.0, 3.0, 2.0])

    def call(eq):
        zk.fatigue.getequivalentfatiguestress(stress, 100.0, 200.0, 1.0, eq)

    native = _stored(call, 0.0, np.float64, ())
    assert 1.0 < native[0] < 127.0 and native[0] != round(native[0])  # a value every type holds, cut by ints
    _check_store(call, 0.0, np.float64, dtype)


@reads_complex
@pytest.mark.parametrize("name", sorted(SCALARS))
@pytest.mark.parametrize("dtype", STORE_DTYPES, ids=_dtype_id)
def test_integer_and_logical_values_reach_every_element_type(zk, name, dtype):
    _, word, initial = SCALARS[name]

    def call(a):
        args = gssafe_args(zk)
        args[name] = a
        zk.math.gssafe(**args)

    _check_store(call, initial[()], initial.dtype, dtype, logical=initial.dtype == np.int8)


@pytest.mark.parametrize("order", ["<", ">"])
def test_misaligned_element_receives_the_value(zk, order):
    stress = np.array([50.0, 20.0, 10.0, 5.0, 3.0, 2.0])
    expected = np.zeros(())
    zk.fatigue.getequivalentfatiguestress(stress, 100.0, 200.0, 1.0, expected)
    buffer = bytearray(9)
    eq = np.frombuffer(buffer, dtype=order + "f8", offset=1).reshape(())
    assert not eq.flags.aligned and eq.flags.writeable
    zk.fatigue.getequivalentfatiguestress(stress, 100.0, 200.0, 1.0, eq)
    assert eq[()] == expected[()]


@reads_complex
def test_complex_element_keeps_no_imaginary_part(zk):
    stress = np.array([50.0, 20.0, 10.0, 5.0, 3.0, 2.0])
    eq = np.array([1 + 2j])
    zk.fatigue.getequivalentfatiguestress(stress, 100.0, 200.0, 1.0, eq)
    assert eq[0].imag == 0.0 and eq[0].real > 1.0


def test_a_conversion_numpy_refuses_raises(zk):
    """NaN into an integer element: the cast's floating-point error, raised
    when numpy.errstate asks for it, as astype raises it."""
    stress = np.full(6, np.nan)
    eq = np.zeros((), np.float64)
    zk.fatigue.getequivalentfatiguestress(stress, 100.0, 200.0, 1.0, eq)
    assert np.isnan(eq[()])
    with np.errstate(invalid="raise"):
        with pytest.raises(FloatingPointError):
            np.array(np.nan).astype(np.int32)
        with pytest.raises(FloatingPointError):
            zk.fatigue.getequivalentfatiguestress(stress, 100.0, 200.0, 1.0, np.zeros((), np.int32))


# ---------------------------------------------------------------- refused stores
#
# A store that NumPy refuses (a floating-point error of the cast, raised under
# numpy.errstate(all="raise")) keeps no other in/out scalar of the call from
# the library's value: every one is stored, then the first refusal is raised.
# The oracle of what is stored is what the same call leaves in arrays of the
# library's type (float64), where nothing is refused.

# the messages of the cast's floating-point errors
INVALID, OVERFLOW, UNDERFLOW = ("%s encountered in cast" % w for w in ("invalid value", "overflow", "underflow"))


def gradual(zk, **law):
    """A call of gradualdegradation on its in/out scalars (a dict of
    arrays) with the law changed by `law`."""
    def call(arrays):
        zk.degradation.gradualdegradation(**arrays, **dict(GRADUAL_LAW, **law))
    return call


def bridged_usermat(zk):
    """A call of wrapper.ansys_usermat_to_abq_umat on its in/out scalars
    (sse, spd, scd, pnewdt) with a Python USERMAT that writes NaN as its
    elastic energy (sedel, the bridge's sse); the bridge writes 0 into spd
    and scd and 1 into pnewdt."""
    names = ", ".join("a%d" % k for k in range(41))
    scope = {"np": np}
    exec("def usermat(%s):\n    a15[()] = np.nan\n" % names, scope)

    def call(arrays):
        zk.wrapper.ansys_usermat_to_abq_umat(scope["usermat"], **dict(umat_lamina_call(), **arrays))
    return call


BRIDGE_START = dict(sse=0.25, spd=0.5, scd=0.75, pnewdt=0.5)

REFUSALS = [
    # (id, call maker, start, {in/out scalar: its element type} (the refused ones), the in/out scalars after
    #  the first refusal that the call changes, the message raised)
    ("first", lambda zk: gradual(zk), ZERO_PEAK_START,
     {"speak_t": np.float16}, ("nm", "de", "df_t", "df_c", "cjump_nf"), UNDERFLOW),
    ("middle", lambda zk: gradual(zk, gamma=np.nan), GRADUAL_START,
     {"de": np.int32}, ("df_t", "df_c", "cjump_nf"), INVALID),
    ("last", lambda zk: gradual(zk, alpha_t=np.nan), GRADUAL_START, {"cjump_nf": np.int64}, (), INVALID),
    ("two, the first an underflow", lambda zk: gradual(zk, a=np.nan), ZERO_PEAK_START,
     {"speak_t": np.float16, "nm": np.int32}, ("de", "cjump_nf"), UNDERFLOW),
    ("two, the first invalid", lambda zk: gradual(zk, gamma=np.nan, n=1e4, cjimp=1e3), GRADUAL_START,
     {"de": np.int32, "cjump_nf": np.float16}, ("df_t", "df_c"), INVALID),  # a jump of 111536 cycles
    ("bridge, first", bridged_usermat, BRIDGE_START, {"sse": np.int32}, ("spd", "scd", "pnewdt"), INVALID),
]


@pytest.mark.parametrize("make_call, start, refused, written, message", [r[1:] for r in REFUSALS],
                         ids=[r[0] for r in REFUSALS])
def test_every_inout_scalar_is_stored_before_a_refusal_is_raised(zk, make_call, start, refused, written,
                                                                    message):
    call = make_call(zk)
    want = inout_arrays(start, {})
    call(want)
    for name in written:  # else the case could not tell a store from none
        assert want[name].tobytes() != np.array(start[name]).tobytes(), name
    got = inout_arrays(start, refused)
    with np.errstate(all="raise"), pytest.raises(FloatingPointError) as info:
        call(got)
    assert str(info.value) == message
    for name in start:
        if name not in refused:
            assert _same_element(got[name].reshape(1), want[name].reshape(1)), (name, got[name], want[name])


def test_refused_life_fraction_leaves_the_damage_written(zk):
    """A NaN Woehler constant makes the life fraction nm, the damage de and
    the degradation factors df_t and df_c NaN: nm, an int32 array, refuses
    NaN, and the others are written all the same."""
    arrays = inout_arrays(GRADUAL_START, {"nm": np.int32})
    with np.errstate(all="raise"), pytest.raises(FloatingPointError, match="^invalid value encountered in cast$"):
        gradual(zk, a=np.nan, dmgflag=1)(arrays)
    assert all(np.isnan(arrays[name][()]) for name in ("de", "df_t", "df_c"))
    for name in ("speak_t", "sbottom_t", "speak_c", "sbottom_c", "cjump_nf"):  # kept by the library
        assert arrays[name][()] == GRADUAL_START[name]
