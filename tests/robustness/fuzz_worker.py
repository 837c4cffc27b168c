"""Calls one routine (or the data attributes of one module object) of _zelkor
with many malformed arguments: one batch.  test_robustness.py runs each batch
in a child of batch_server.py (main below, as this command runs it); the
command runs one alone: "routine" the calls of a routine of a module object,
"memory" its grown calls, "attributes" the data attributes of the module
object, its files named from the scratch prefix.

"memory" makes the routine's grown calls under a small address-space limit
(scratch_growth_cases).  A routine batch also gives its texts a job
directory with every card (job_directory_cases) and checks the values its
in/out scalars store (InoutStoreCheck); an attribute batch also plants names
and takes views out of the object's dictionary (attribute_cases).

The environment variable ZK_FUZZ_ALLOWED holds the pattern of the process
endings the routine makes by design (status 1 and a text matching it).

The cases run in a forked child; before each case its number goes to the
progress file, so that when the child ends the worker knows which case ended
it.  After an allowed ending the next child resumes with the case after it
(a fork, not a new interpreter).  Python exceptions are the expected outcome
of a malformed call and are ignored, except SystemError (a result returned
with an exception set, or a failure without one) and a normal return after
one of the call's conversions raised (a lost exception).  Every routine
case must also leave the reference counts of NumPy's element descriptions
and of its own arrays as they were, the leak cases must not grow the heap
with every repetition, and no argument may be freed while the call runs
(references_changed, heap_grows, EmptyingCall).  Exit status 0: every case
survived; otherwise standard output describes the failure.
"""
import ctypes
import gc
import itertools
import math
import os
import re
import signal
import sys
import warnings
import weakref

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
if __name__ == "__main__":  # the arguments, before anything is imported
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
    import usage
    _parser = usage.parser(__doc__, "ZK_FUZZ_ALLOWED")
    _batches = _parser.add_subparsers(metavar="<batch>", required=True)
    for _kind, _what, _names in (("routine", "the calls of a routine", ("module", "routine")),
                                 ("memory", "the grown calls of a routine", ("module", "routine")),
                                 ("attributes", "the data attributes of a module object", ("module",))):
        _batch = _batches.add_parser(_kind, help=_what)
        for _name in _names + ("scratch prefix",):
            _batch.add_argument(_name, metavar="<%s>" % _name)
    _parser.parse_args()

import numpy as np  # noqa: E402

from callback_inputs import keeps_its_arguments, not_utf8_names  # noqa: E402

warnings.simplefilter("ignore")
sys.setrecursionlimit(10000)

DTYPES = {"i": np.int32, "d": np.float64, "D": np.complex128, "c": "S1", "b": np.int8,
          "f": np.float32, "l": np.int64}


def parse_doc(doc):
    """[(name, descriptor, optional)] of the parameters named in a routine's documentation."""
    params = []
    for title, optional in (("Parameters\n----------\n", False),
                            ("Other Parameters\n----------------\n", True)):
        pos = doc.find(title)
        if pos < 0:
            continue
        for line in doc[pos + len(title):].split("\n"):
            if not line.strip():
                break
            if line.startswith("    "):
                continue
            name, _, desc = line.partition(" : ")
            params.append((name.strip(), desc.strip(), optional or desc.endswith(", optional")))
    return params


def good_value(desc):
    m = re.search(r"rank-(\d+) array\((?:\w+,)?'(\w)'\)", desc)
    if "call-back" in desc:
        return lambda *a: 0.5
    if "tuple" in desc:
        return ()
    if m:
        rank, t = int(m.group(1)), m.group(2)
        dtype = DTYPES.get(t, np.float64)
        if rank == 0:
            return np.array(1, dtype=dtype)
        shape = (3,) * rank
        if dtype == "S1":
            return np.array([b"a"] * 3, dtype="S1").reshape(shape[:1])
        return np.asfortranarray(np.ones(shape, dtype=dtype))
    if "string" in desc:
        return b"abc"
    if "complex" in desc:
        return 1 + 1j
    if "float" in desc:
        return 1.5
    return 3


class Weird:
    """An object none of whose conversions succeeds; counts the times one
    of them raised (a call after which it returns normally lost that
    exception)."""
    raised = 0

    def __bool__(self):
        Weird.raised += 1
        raise RuntimeError("no truth value")

    def __int__(self):
        Weird.raised += 1
        raise RuntimeError("no int")

    def __float__(self):
        Weird.raised += 1
        raise RuntimeError("no float")

    def __len__(self):
        return -1


def bad_values():
    nan, inf = math.nan, math.inf
    return [
        None, nan, inf, -inf, 0, -1, -7, 1, 2, 100000, -2 ** 31, 2 ** 31, 2 ** 40, 1e300, -1e300,
        2.5, "x" * 5000, "\u00e9\u00e8", b"\x00abc", "", b"", "12", [], (), [1, 2, 3], [[1, 2], [3]],
        np.empty(0), np.empty((0, 0)), np.empty((0, 3)), np.ones((2, 3)), np.ones((3, 2)),
        np.ones((3, 3, 3, 3, 3)), np.full(3, nan), np.full((3, 3), inf), np.full((3, 3), -1.0),
        np.arange(3, dtype=np.int64), np.arange(-3, 0, dtype=np.int32), np.ones(7),
        np.ones((3, 3), order="C")[:, ::2], np.array("text"), np.array([1 + 2j] * 3),
        np.zeros((3, 3), dtype=np.int32), np.full((3, 3), 2 ** 31 - 1, dtype=np.int32),
        _readonly(np.ones(3)), _readonly(np.ones((3, 3), order="F")),
        object(), Weird(), {"a": 1}, 1 + 2j, True,
        lambda *a: 1 / 0, lambda *a: "x", lambda *a: None, lambda *a: [1.0, 2.0], lambda: 0.0,
    ] + [_holding_itself()] + not_utf8() + hostile_values()


def _holding_itself():
    """A list whose only item is the list itself."""
    x = []
    x.append(x)
    return x


def not_utf8():
    """Texts whose bytes are not UTF-8 (fresh objects)."""
    return list(not_utf8_names().values())


def hostile_values():
    """Well-formed values that break arithmetic: the ends of the range
    (largest, subnormal), matrices whose sums and products overflow, mixed
    scales, one entry that is not finite among finite ones."""
    big, tiny = 1.7976931348623157e308, 5e-324
    one_nan = np.eye(3, order="F")
    one_nan[0, 1] = math.nan
    one_inf = np.eye(3, order="F")
    one_inf[1, 1] = -math.inf
    return [
        big, -big, tiny, 1e-310,
        np.array([big, -tiny, 1e-300]), np.array([1e308, 1e308, -1e308]),
        # finite, but (a + a^T)/2 overflows
        np.array([[-1e308, 1e308, 0.467], [-0.4627, 1e308, 0.963], [-0.0653, 0.0956, -1.337]], order="F"),
        np.array([[tiny, 1e308, -1e-300], [-big, 1e-310, 1e154], [2.2250738585072014e-308, -1e308, 1.0]],
                 order="F"),
        np.full((3, 3), 1e-310, order="F"), np.full((3, 3), 1e154, order="F"),
        one_nan, one_inf,
    ]


def _readonly(a):
    a.setflags(write=False)
    return a


def _array_rank(desc):
    m = re.search(r"rank-(\d+) array\((?:\w+,)?'(\w)'\)", desc)
    return (int(m.group(1)), DTYPES.get(m.group(2), np.float64)) if m else (None, None)


def _filled(shape, dtype):
    if dtype == "S1":
        return np.full(shape, b"a", dtype="S1", order="F")
    return np.ones(shape, dtype=dtype, order="F")


def array_variants(rank, dtype):
    """Empty arrays of every rank up to rank + 1 and full ones of the wrong
    rank, for an array argument declared with the given rank."""
    shapes = [(0,) * r for r in range(1, rank + 2)]
    if rank >= 2:
        shapes += [(3,) * (rank - 1) + (0,), (0,) + (3,) * (rank - 1), (3,) + (1,) * (rank - 1)]
    shapes += [(3,) * (rank - 1) if rank else (1,), (3,) * (rank + 1), (3,) * rank + (1,), (1,) + (3,) * rank]
    return [_filled(shape, dtype) if 0 not in shape else np.empty(shape, dtype=dtype, order="F")
            for shape in shapes]


def routine_cases(fn, prefix=None):
    params = parse_doc(fn.__doc__ or "")
    required = [(n, d) for n, d, opt in params if not opt]
    optional = [(n, d) for n, d, opt in params if opt]
    base = [good_value(d) for _, d in required]
    yield base, {}
    for i in range(len(required)):
        for bad in bad_values():
            args = list(base)
            args[i] = bad
            yield args, {}
    for name, _ in optional:
        for bad in bad_values():
            yield base, {name: bad}
    # every array argument empty or of the wrong rank, the others of their
    # declared rank with full extents, with every extent but the first 1, or
    # with every extent 1
    slim = [_filled((b.shape[0],) + (1,) * (b.ndim - 1), b.dtype) if isinstance(b, np.ndarray) and b.ndim
            else b for b in base]
    unit = [_filled((1,) * b.ndim, b.dtype) if isinstance(b, np.ndarray) and b.ndim else b for b in base]
    for i, (_, d) in enumerate(required):
        rank, dtype = _array_rank(d)
        if rank is None:
            continue
        for variant in array_variants(rank, dtype):
            for others in (base, slim, unit):
                args = list(others)
                args[i] = variant
                yield args, {}
    for name, d in optional:
        rank, dtype = _array_rank(d)
        if rank is not None:
            for variant in array_variants(rank, dtype):
                yield base, {name: variant}
    # everything small, empty or invalid at once
    for fill_int, fill_float in ((0, 0.0), (-1, -1.0), (1, math.nan), (7, math.inf)):
        args = []
        for (_, d), b in zip(required, base):
            if isinstance(b, int) and not isinstance(b, bool):
                args.append(fill_int)
            elif isinstance(b, float):
                args.append(fill_float)
            elif isinstance(b, np.ndarray) and b.dtype.kind == "f":
                args.append(np.asfortranarray(np.full(b.shape, fill_float)))
            else:
                args.append(b)
        yield args, {}
        yield args, {n: fill_int for n, d in optional if d.startswith("input int")}
    empty = [np.empty((0,) * b.ndim, dtype=b.dtype, order="F") if isinstance(b, np.ndarray) and b.ndim
             else (0 if isinstance(b, int) else b) for b in base]
    yield empty, {}
    yield from empty_array_cases(params, base)
    yield from inout_scalar_cases(params, base)
    yield from inout_store_checks(params, base)
    yield from truth_value_cases(params, base)
    yield from callback_cases(fn, params)
    if prefix is not None:
        yield from job_directory_cases(params, prefix)


# ---------------------------------------------------------------- empty arrays
#
# Every array argument, and every in/out scalar (which receives its new
# value in the first element of an array), given arrays without an element
# of every element type and of the ranks around its own: none may be read
# or written.

EMPTY_DTYPES = (np.float64, np.int32, np.int8, np.complex128, np.bool_, np.float32, object)


def _empty_shapes(rank):
    shapes = {(0,) * max(rank, 1), (0,)}
    if rank >= 2:
        shapes |= {(0,) + (3,) * (rank - 1), (3,) * (rank - 1) + (0,)}
    return sorted(shapes)


def empty_array_cases(params, base):
    required = [(n, d) for n, d, opt in params if not opt]
    for i, (name, desc) in enumerate(required):
        rank, _ = _array_rank(desc)
        if rank is None or rank == 0:
            continue
        for dtype in EMPTY_DTYPES:
            for shape in _empty_shapes(rank):
                args = list(base)
                args[i] = np.empty(shape, dtype=dtype, order="F")
                yield args, {}
    for name, desc, opt in params:
        rank, _ = _array_rank(desc)
        if opt and rank:
            for dtype in EMPTY_DTYPES:
                for shape in _empty_shapes(rank):
                    yield base, {name: np.empty(shape, dtype=dtype, order="F")}


def _misaligned_scalar():
    return np.frombuffer(bytearray(9), dtype=np.float64, offset=1).reshape(())


def inout_scalar_cases(params, base):
    required = [(n, d) for n, d, opt in params if not opt]
    for i, (name, desc) in enumerate(required):
        if not desc.startswith("in/output rank-0 array"):
            continue
        values = [np.empty(shape, dtype=dtype) for dtype in EMPTY_DTYPES for shape in ((0,), (0, 3), (3, 0))]
        values += [_readonly(np.zeros(())), _readonly(np.zeros((), np.int8)), _misaligned_scalar(),
                   np.array(0.5, dtype=object), np.zeros((), "U3"), np.zeros(1, "S1"), np.zeros((1, 1, 1)),
                   np.zeros((), np.complex64), np.zeros((), ">f8")]
        for value in values:
            args = list(base)
            args[i] = value
            yield args, {}


# ---------------------------------------------------------------- in/out stores
#
# The new value of an in/out scalar reaches the first element of an array of
# any element type and byte order as NumPy's cast converts it: the oracle is
# the value the same call leaves in an array of the library's type, cast by
# astype.  A routine whose calls do not repeat their values (state of its
# own) is not judged.

def _store_dtypes():
    found = []
    for code in "?bBhHiIlLqQefdFD":
        native = np.dtype(code)
        found.append(native)
        if native.itemsize > 1:
            found.append(native.newbyteorder("S"))
    return found + [np.dtype(object)]


STORE_DTYPES = _store_dtypes()


class InoutStoreCheck:
    """Runs the routine with its in/out scalar `index` given as arrays of
    every element type; prints a fault when one holds another value than the
    cast of what an array of the library's type holds."""

    def __init__(self, args, index, name, native):
        self.args, self.index, self.name, self.native = args, index, name, native

    def _store(self, target, dtype, shape):
        a = np.full(shape, 1, dtype=dtype)
        args = list(self.args)
        args[self.index] = a
        target(*args)
        return a.reshape(-1)[:1]

    def _reference(self, target):
        try:
            first, second = (self._store(target, self.native, ()) for _ in range(2))
        except Exception:
            return None
        return first if first.tobytes() == second.tobytes() else None

    def run(self, target):
        reference = self._reference(target)
        if reference is None:
            return
        for dtype in STORE_DTYPES:
            expected = reference.astype(dtype)
            for shape in ((1,),) if dtype.kind == "c" else ((), (1,)):
                try:
                    got = self._store(target, dtype, shape)
                except Exception:
                    continue  # refused on entry: judged by the other cases
                same = (got[0] == expected[0] or (got[0] != got[0] and expected[0] != expected[0])) \
                    if dtype.kind == "O" else got.tobytes() == expected.tobytes()
                again = self._reference(target)
                if not same and again is not None and again.tobytes() == reference.tobytes():
                    print("Wrong in/out store: %s given %s%s holds %r, NumPy's cast of %r gives %r"
                          % (self.name, dtype.str, shape, got[0], reference[0], expected[0]), flush=True)
                    return


def inout_store_checks(params, base):
    required = [(n, d) for n, d, opt in params if not opt]
    for i, (name, desc) in enumerate(required):
        m = re.match(r"in/output rank-0 array\(\w+,'(\w)'\)", desc)
        if m:
            yield InoutStoreCheck(base, i, name, np.dtype(DTYPES.get(m.group(1), np.float64)))


# ---------------------------------------------------------------- truth values
#
# Logical arguments are documented as int (in/out ones as rank-0 arrays) and
# take the truth value of any object.  Every pair of the parameters that may
# be logicals is given objects whose every conversion raises (the truth
# value too): the call must end with the first exception, not convert the
# second with it pending.

def truth_value_cases(params, base):
    required = [n for n, _, opt in params if not opt]
    flags = [(n, opt) for n, d, opt in params
             if d.startswith("input int") or d.startswith("in/output rank-0 array")]
    for k, first in enumerate(flags):
        for second in flags[k + 1:]:
            args, kwargs = list(base), {}
            for name, opt in (first, second):
                if opt:
                    kwargs[name] = Weird()
                else:
                    args[required.index(name)] = Weird()
            yield args, kwargs


# ---------------------------------------------------------------- callbacks
#
# Every callback with functions whose returns are too few, too many, empty,
# of the wrong type or rank, that write into their arrays and raise, that
# raise; and capsules: of no known routine, with a name, and the compiled
# routines of the system.  The other arguments are fitted so that the
# library reaches its callback: numeric extents as declared, named ones
# equal, counts small.  Functions that take every argument the callback
# hands (as many parameters as its documentation lists) receive them all,
# the texts of the call given also as bytes that are not UTF-8, and one of
# them keeps the argument list it is called with.

def fitted_value(desc, n, k):
    """A value of the parameter whose arrays have their numeric extents and
    n along every named one, and whose integers are k."""
    rank, dtype = _array_rank(desc)
    if rank:
        shape = tuple(int(b) if b.isdigit() else n for b in _bounds(desc))
        return _filled(shape, dtype)
    value = good_value(desc)
    return k if type(value) is int else value


def _first_length(values):
    for v in values:
        if isinstance(v, np.ndarray) and v.ndim:
            return v.size
    return 3


def _write_then_raise(*a):
    for v in a:
        if isinstance(v, np.ndarray) and v.size and v.flags.writeable:
            v.flat[0] = np.nan if v.dtype.kind in "fc" else 7
    raise ValueError("after writing")


def returning_functions():
    """Functions returning every malformed kind of value."""
    fixed = [None, (), np.empty(0), (np.empty(0),), (np.ones(1),), (np.ones(100000),), (np.ones((2, 2, 2)),),
             ("x",), (object(),), ([object()] * 3,), (np.array([object()] * 3),), ("x" * 100,),
             tuple(np.ones(3) for _ in range(12)), (np.ones(3), "x"), (np.ones(3), 1.0, 2.0, 3.0, 0.5, 9, 9, 9),
             1.0, "text", [1.0, 2.0], np.full(3, np.nan), (np.ones(3), np.ones(3)), (1j,), (2 ** 40,),
             (np.empty((0, 3)),), (_readonly(np.ones(3)),)]
    functions = [(lambda value: (lambda *a: value))(v) for v in fixed]
    for delta in (-1, 0, 1):  # an array of the length of the first one received, and one off
        functions.append((lambda d: (lambda *a: (np.ones(max(0, _first_length(a) + d)),)))(delta))
        functions.append((lambda d: (lambda *a: (np.ones((max(0, _first_length(a) + d), 2)), 1.0)))(delta))
        functions.append((lambda d: (lambda *a: (list(range(max(0, _first_length(a) + d))), 1.0, 2.0)))(delta))
    functions += [_write_then_raise, lambda *a: 1 / 0, lambda *a, **k: 0.5, lambda: 0.5,
                  lambda a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z, aa, bb, cc,
                  dd, ee, ff, gg, hh, ii, jj, kk, ll, mm, nn, oo, pp: 0.5]
    return functions


def callback_arities(doc):
    """{callback: number of its parameters} from the call-back section of a
    routine's documentation ("def f(a,b,[c]): return ...")."""
    return {m.group(1): len([p for p in re.split(r"[,\[\]]", m.group(2)) if p.strip()])
            for m in re.finditer(r"^\s*def (\w+)\(([^)]*)\): return", doc, re.M)}


def _taking(n, body):
    """A function of exactly n positional parameters that returns body(arguments)."""
    names = ["a%d" % k for k in range(n)]
    scope = {"body": body}
    exec("def f(%s):\n    return body([%s])" % (", ".join(names), ", ".join(names)), scope)
    return scope["f"]


def _its_arrays(a):
    return tuple(v for v in a if isinstance(v, np.ndarray))


def _counts_and_texts(a):
    return tuple(len(v) if isinstance(v, str) else v for v in a if isinstance(v, (int, str)))


# a callable that keeps the argument list it is called with until its next call
KeepsItsArguments = keeps_its_arguments(last=1)


def taking_functions(n):
    """Functions that receive all n arguments of a callback."""
    return [_taking(n, lambda a: None), _taking(n, lambda a: _write_then_raise(*a)), _taking(n, _its_arrays),
            _taking(n, _counts_and_texts), _taking(n, lambda a: (np.ones(_first_length(a)),) + tuple(a)),
            KeepsItsArguments]


_CAPSULE_TARGET = []  # what the capsules of no routine point at, kept alive


def capsules():
    """Capsules of no routine of the system, and of every compiled routine."""
    import ctypes
    import _zelkor
    new = ctypes.pythonapi.PyCapsule_New
    new.restype = ctypes.py_object
    new.argtypes = (ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p)
    if not _CAPSULE_TARGET:
        _CAPSULE_TARGET.append(ctypes.c_double(0.0))
    address = ctypes.addressof(_CAPSULE_TARGET[0])
    found = [new(address, None, None), new(address, b"named", None)]
    for modname in ("toplevel", "elasticity", "interaction", "nlcollection", "wrapper", "math"):
        mod = getattr(_zelkor, modname)
        for name in sorted(n for n in dir(mod) if not n.startswith("_")):
            cp = getattr(getattr(mod, name), "_cpointer", None)
            if cp is not None:
                found.append(cp)
    return found


def _reaches_callback(fn, args, slots):
    """Whether the call reaches its callback (tried in a forked child, as
    the cases are)."""
    read, write = os.pipe()
    sys.stdout.flush()
    sys.stderr.flush()
    pid = os.fork()
    if pid == 0:
        os.close(read)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.dup2(devnull, 2)

        def recorder(*a):
            os.write(write, b"1")

        trial = list(args)
        for i in slots:
            trial[i] = recorder
        call_routine(fn, trial, {})
        os._exit(0)
    os.close(write)
    with os.fdopen(read, "rb") as f:
        reached = bool(f.read())
    os.waitpid(pid, 0)
    return reached


def callback_cases(fn, params):
    required = [(n, d) for n, d, opt in params if not opt]
    slots = [i for i, (_, d) in enumerate(required) if "call-back" in d]
    if not slots:
        return
    base = None
    for n, k in ((6, 3), (3, 1), (3, 3), (4, 2), (9, 3), (1, 1), (6, 1)):
        trial = [fitted_value(d, n, k) for _, d in required]
        if _reaches_callback(fn, trial, slots):
            base = trial
            break
    if base is None:
        base = [fitted_value(d, 6, 3) for _, d in required]
    caps = capsules()
    for i in slots:
        for f in returning_functions() + caps:
            args = list(base)
            args[i] = f
            yield args, {}, REPEAT
    arities = callback_arities(fn.__doc__ or "")
    texts = [i for i, (_, d) in enumerate(required) if "string" in d]
    for i in slots:
        if required[i][0] not in arities:
            continue
        for f in taking_functions(arities[required[i][0]]):
            for text in ([None] + not_utf8()) if texts else [None]:
                args = list(base)
                args[i] = f
                for t in texts if text is not None else ():
                    args[t] = text
                yield args, {}, REPEAT


# ---------------------------------------------------------------- references and the heap
#
# A call releases everything it made and does not return (copies of its
# arrays, the results of a call that fails, text buffers) and nothing that
# it does not own.  After every routine case the reference counts of NumPy's
# element descriptions (every array holds one of its type) and of the case's
# own arrays are as before the call; a change is taken for a cache filled at
# the first call unless the same call changes them again twice more.  The
# leak cases (fitted arguments: the call that succeeds, and each argument in
# turn refused, so that the call fails after those converted before it, the
# checks of the counts included) are repeated, and the bytes of the C heap in
# use (array data, text buffers, the library's own) must not grow at every
# repetition.  (Python's count of allocated blocks would tell leaked Python
# objects, but its free lists fill one object per call for thousands of
# calls; an array leaked holds its element type.)

ELEMENT_TYPES = [np.dtype(c) for c in "?bhilqpBHILQPefdgFDGSUVO"]
REPEAT = "repeat"  # the third item of a leak case
REPETITIONS = 4


def case_arrays(args, kwargs):
    return [v for v in itertools.chain(args, kwargs.values()) if isinstance(v, np.ndarray)]


def references(arrays):
    return [sys.getrefcount(t) for t in ELEMENT_TYPES] + [sys.getrefcount(a) for a in arrays]


class _MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks",
                                                       "fsmblks", "uordblks", "fordblks", "keepcost")]


_mallinfo2 = getattr(ctypes.CDLL(None), "mallinfo2", None)
if _mallinfo2 is not None:
    _mallinfo2.restype = _MallInfo2
    _mallinfo2.argtypes = ()


def heap_in_use():
    """Bytes of the C heap in use; 0 where the C library cannot tell them
    (AddressSanitizer keeps a heap of its own)."""
    if _mallinfo2 is None:
        return 0
    info = _mallinfo2()
    return info.uordblks + info.hblkhd


def references_changed(target, args, kwargs):
    """The reference counts that the call changes, or None; a change at the
    first call only (a cache filled) is none."""
    arrays = case_arrays(args, kwargs)
    before = references(arrays)
    call_routine(target, args, kwargs)
    after = references(arrays)
    if after == before:
        return None
    for _ in range(2):
        again = references(arrays)
        call_routine(target, args, kwargs)
        if references(arrays) == again:
            return None
    labels = [t.char for t in ELEMENT_TYPES] + ["argument %d" % k for k in range(len(arrays))]
    return ", ".join("%s %+d" % (label, a - b) for label, a, b in zip(labels, after, before) if a != b)


def heap_grows(target, args, kwargs):
    """Whether the heap in use grows at every one of REPETITIONS calls."""
    previous = heap_in_use()
    for _ in range(REPETITIONS):
        call_routine(target, args, kwargs)
        current = heap_in_use()
        if current <= previous:
            return False
        previous = current
    return True


REFUSED_ARGUMENTS = (Weird(), None, np.ones(7), "x")
REFUSED_OPTIONS = (Weird(), -1, 2 ** 31 - 1)


def leak_cases(fn):
    """The call of fitted arguments (every count 3), then each argument in
    turn refused (by its conversion, its extents or a check), each repeated."""
    params = parse_doc(fn.__doc__ or "")
    required = [(n, d) for n, d, opt in params if not opt]
    optional = [n for n, d, opt in params if opt]
    base = [counted_value(d, 3) for _, d in required]
    yield base, {}, REPEAT
    for i in range(len(required)):
        for bad in REFUSED_ARGUMENTS:
            args = list(base)
            args[i] = bad
            yield args, {}, REPEAT
    for name in optional:
        for bad in REFUSED_OPTIONS:
            yield base, {name: bad}, REPEAT


# ---------------------------------------------------------------- arguments freed during a call
#
# The wrapper parses its arguments from the call's keyword dictionary, which
# Python code run by a conversion (an argument's __float__, __index__,
# __bool__, __str__ or __array__, a copy flag's __index__ in the standard
# parser) may empty: every argument must stay alive until the call returns.
# The arguments, fitted, are all given by keyword and made afresh for the
# call, so that only the dictionaries hold them; the first conversion that
# runs code empties every dictionary holding it, and every such conversion
# looks whether every argument is still alive.  Called through the type's
# call (which hands on the keyword dictionary) and as a vector call (a
# routine of more than 30 parameters takes the type's call there too).

class _Emptying:
    """The arguments of one call, watched, and whether its dictionaries were emptied."""

    def __init__(self):
        self.watched = []
        self.done = False

    def converting(self, holder, name):
        if not self.done:
            self.done = True
            for r in gc.get_referrers(holder):
                if type(r) is dict and r.get(name) is holder:
                    r.clear()
        freed = [n for n, ref in self.watched if ref() is None]
        if freed:
            print("Argument freed during the call: %s" % ", ".join(freed), flush=True)


class EmptyingNumber:
    """A number whose conversions (and text) run the emptying first."""

    def __init__(self, state, name, value):
        self.state, self.name, self.value = state, name, value

    def _value(self):
        self.state.converting(self, self.name)
        return self.value

    def __index__(self):
        return int(self._value())

    def __int__(self):
        return int(self._value())

    def __float__(self):
        return float(self._value())

    def __bool__(self):
        return bool(self._value())

    def __str__(self):
        return str(self._value())


class EmptyingArray:
    """An array-like whose conversion runs the emptying first."""

    def __init__(self, state, name, value):
        self.state, self.name, self.value = state, name, value

    def __array__(self, dtype=None):
        self.state.converting(self, self.name)
        return self.value if dtype is None else self.value.astype(dtype)


class EmptyingCall:
    """A call of fitted arguments by keyword (path "type": through the type's
    call, "vector": a vector call), with the copy flag `flag` given as an
    object that the parser converts."""

    def __init__(self, required, values, path, flag=None):
        self.required, self.values, self.path, self.flag = required, values, path, flag

    def run(self, target):
        state = _Emptying()
        kwargs = {}
        for (name, desc), value in zip(self.required, self.values):
            rank, _ = _array_rank(desc)
            if "call-back" in desc:
                arg = (lambda *a: 0.5)
            elif rank and not desc.startswith("in/output"):
                arg = EmptyingArray(state, name, value.copy(order="F"))
            elif rank:
                arg = value.copy(order="F")
            else:
                arg = EmptyingNumber(state, name, value)
            state.watched.append((name, weakref.ref(arg)))
            kwargs[name] = arg
            del arg
        if self.flag is not None:
            kwargs[self.flag] = EmptyingNumber(state, self.flag, 0)
        if self.path == "type":
            call_routine(type(target).__call__, (target,), kwargs)
        else:
            call_routine(target, (), kwargs)


def emptying_cases(fn):
    params = parse_doc(fn.__doc__ or "")
    required = [(n, d) for n, d, opt in params if not opt]
    if not required:
        return
    values = [counted_value(d, 3) for _, d in required]
    yield EmptyingCall(required, values, "type")
    yield EmptyingCall(required, values, "vector")
    flags = [n for n, _, opt in params if opt and n.startswith("overwrite_")]
    if flags:
        yield EmptyingCall(required, values, "type", flags[0])


# ---------------------------------------------------------------- arguments that fit

class _Counts(dict):
    """Names of a bounds expression: every count has the value `n`."""

    def __init__(self, n):
        super().__init__(abs=abs, size=lambda *a: n, shape=lambda *a: n, len=lambda *a: n, min=min, max=max)
        self.n = n

    def __missing__(self, name):
        return self.n


def _bounds(desc):
    """The extent expressions of an array argument's bounds ([] without)."""
    pos = desc.find("with bounds (")
    if pos < 0:
        return []
    text, depth, start = desc[pos + len("with bounds "):], 0, 1
    parts = []
    for i, ch in enumerate(text):
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
            if depth == 0:
                parts.append(text[start:i])
                break
        elif ch == "," and depth == 1:
            parts.append(text[start:i])
            start = i + 1
    return [p.strip() for p in parts]


def _extent(expr, n):
    if expr == "*":
        return n
    try:
        return max(0, int(eval(expr.replace("/", "//"), {"__builtins__": {}}, _Counts(n))))
    except Exception:
        return n


def counted_value(desc, n):
    """A value of the declared kind whose arrays have the extents their bounds
    give when every count is n (so that the wrapper's shape checks pass), and
    whose integers are n."""
    rank, dtype = _array_rank(desc)
    if rank is None:
        value = good_value(desc)
        return n if isinstance(value, int) and not isinstance(value, bool) else value
    if rank == 0:
        return np.array(n if np.dtype(dtype).kind == "i" else 1, dtype=dtype)
    bounds = _bounds(desc) or ["*"] * rank
    shape = tuple(_extent(b, n) for b in bounds)
    return np.empty(shape, dtype=dtype, order="F") if 0 in shape else _filled(shape, dtype)


def _is_count(desc):
    return desc.startswith("input int") or re.search(r"rank-0 array\(int,'i'\)", desc) is not None


# ---------------------------------------------------------------- a job directory
#
# The card readers and job events reach their tables only through files: the
# texts of a routine name a job directory that holds every card (and a deck
# of the same contents), with the counts small and at their overflow
# corners, so that a table sized by a count is created and an ending that
# its creation can reach (exhausted memory) shows unless the block declares
# it.

JOB_CARDS = {
    "StepCard": "++Begin Step, StepID=1\n+Debug, TYPE=ELEMENT\n1\n+Verbose\n1 6\n+Update\n1\n"
                "+Cycle, TYPE=DIRECT\n1 2 3 4 5 6\n++End Step\n"
                "++Begin Step, StepID=2\n+Cycle, TYPE=GENERAL\n1 2 3 4 5 6 7 8 9 10\n++End Step\n",
    "SectionCard": "++Begin Section, SecID=1\n+Material\n1\n+Orientation\n0 90 0\n+Thickness\n0.125\n"
                   "+Extension\n1 1\n+Strength\n1200\n++End Section\n",
    "MaterialCard": "++Begin Material, MatID=1\n+Elastic\n140000 9000 9000 0.3 0.3 0.45 4500 4500 3100\n"
                    "+Strength\n1500 1200 50 200 80 80 80 80 80 80\n+Temperature\n293 353\n"
                    "+Calibration, TYPE=Secant\n0 3000 0.01 2500\n++End Material\n",
    "DamageCard": "++Begin Damage, DmgID=1\n+Position\n100.0 50.0 0.0 30.0\n"
                  "+Abstraction, TYPE=Delamination\n1 4.0 2.0 0\n2 5.0 3.0 0\n"
                  "+Table, TYPE=Matrix, LayID=2\n0 0 0\n1 0 0\n1 1 0\n++End Damage\n",
}


def job_directory(prefix):
    """The job directory of the batch (made once): every card, and the deck
    job.inp holding all of them."""
    path = os.path.abspath(prefix + ".job")
    if not os.path.isdir(path):
        os.makedirs(path)
        for name, text in JOB_CARDS.items():
            with open(os.path.join(path, name + ".zlk"), "w") as f:
                f.write(text)
        with open(os.path.join(path, "job.inp"), "w") as f:
            f.write("".join(JOB_CARDS.values()))
    return path


class FreshJobCall:
    """A call made after the job's tables are released (datahandling's
    deallocall), so that the readers create them anew with its counts."""

    def __init__(self, args, kwargs):
        self.args, self.kwargs = args, kwargs

    def run(self, target):
        import _zelkor
        _zelkor.datahandling.deallocall()
        target(*self.args, **self.kwargs)


def job_directory_cases(params, prefix):
    required = [(n, d) for n, d, opt in params if not opt]
    texts = [i for i, (_, d) in enumerate(required) if d.startswith("input string")]
    if not texts:
        return
    path = job_directory(prefix).encode()
    for small in SMALL_COUNTS:
        base = [counted_value(d, small) for _, d in required]
        for i in texts:
            base[i] = path
        deck = list(base)
        deck[texts[0]] = path + b"/job.inp"  # the deck where a routine reads one
        singles = []  # each count alone at a limit (the pairs below need two counts)
        for i, (_, d) in enumerate(required):
            if _is_count(d):
                for v in COUNT_LIMITS:
                    args = list(base)
                    args[i] = v if d.startswith("input int") else np.array(v, dtype=np.int32)
                    singles.append((args, {}))
        for args, kwargs in [(base, {}), (deck, {})] + singles + list(_corner_cases(params, required, base)):
            yield FreshJobCall(args, kwargs)


# ---------------------------------------------------------------- counts at the overflow corners

COUNT_LIMITS = (2 ** 31 - 1, -2 ** 31)
SMALL_COUNTS = (3, 9)


def count_overflow_cases(fn):
    """Every pair of count arguments at the corners where their sums,
    differences and products leave 32 bits: one at the limit with the other
    small (the fitted value), both at limits; the other arguments fit their
    declared shapes with every count small."""
    params = parse_doc(fn.__doc__ or "")
    required = [(n, d) for n, d, opt in params if not opt]
    for small in SMALL_COUNTS:
        yield from _corner_cases(params, required, [counted_value(d, small) for _, d in required])


def _corner_cases(params, required, base):
    counts = [(i, None, d) for i, (_, d) in enumerate(required) if _is_count(d)]
    counts += [(None, n, d) for n, d, opt in params if opt and _is_count(d)]
    corners = [(v, None) for v in COUNT_LIMITS] + [(None, v) for v in COUNT_LIMITS]
    corners += [(v, w) for v in COUNT_LIMITS for w in COUNT_LIMITS]
    for a, b in itertools.combinations(counts, 2):
        for va, vb in corners:
            args, kwargs = list(base), {}
            for (pos, name, d), v in ((a, va), (b, vb)):
                if v is None:
                    continue
                value = np.array(v, dtype=np.int32) if not d.startswith("input int") else v
                if pos is None:
                    kwargs[name] = value
                else:
                    args[pos] = value
            yield args, kwargs


# ---------------------------------------------------------------- scratch space under a small address-space limit

GROWN_ELEMENTS = 1 << 18  # the largest input array of a grown call (2 MiB of float64)
GROWN_COUNT = 4096         # counts of routines whose arrays do not grow with them
LIMIT_MARGINS = (0, 1 << 18, 1 << 20, 8 << 20, 64 << 20)  # address space left to each call
SLOW_CALL = 10             # seconds after which a grown call is given up


def _grown_count(required):
    """The largest count (at most GROWN_COUNT) for which every array of the
    routine stays within GROWN_ELEMENTS."""
    n = GROWN_COUNT
    while n > 1:
        sizes = [np.prod([_extent(b, n) for b in _bounds(d)], dtype=float)
                 for _, d in required if _array_rank(d)[0]]
        if all(s <= GROWN_ELEMENTS for s in sizes):
            return n
        n //= 2
    return n


def scratch_growth_cases(fn):
    """Calls whose counts and count-shaped arrays are grown as far as the
    inputs stay small, each made with only a little address space left
    (LIMIT_MARGINS): scratch space that grows with the input cannot be had,
    and the routine must end with the memory ending or leave a Python
    exception, never abort or crash."""
    params = parse_doc(fn.__doc__ or "")
    required = [(n, d) for n, d, opt in params if not opt]
    base = [counted_value(d, _grown_count(required)) for _, d in required]
    for margin in LIMIT_MARGINS:
        yield base, {}, margin


def limited_call(target, case):
    """One call of scratch_growth_cases with the address space limited to what
    the process uses plus the case's margin (under AddressSanitizer, which
    needs the whole address space, its cap on single requests set by the
    harness holds instead); a call still running after SLOW_CALL seconds
    ends the process with SIGALRM (given up, not a failure)."""
    import resource
    import signal
    args, kwargs, margin = case
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    if not SANITIZED:
        used = int(open("/proc/self/statm").read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (used + margin, hard))
    signal.setitimer(signal.ITIMER_REAL, SLOW_CALL)
    try:
        target(*args, **kwargs)
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        resource.setrlimit(resource.RLIMIT_AS, (soft, hard))


def attribute_cases(obj):
    import _zelkor
    doc = _zelkor.__doc__
    name = obj_name = None
    for entry in re.findall(r"  (\w+) --- ([^ ]*)", doc):
        if getattr(_zelkor, entry[0], None) is obj:
            name = entry[0]
            obj_name = entry[1]
    if name is None:
        return
    entries = [v for v in obj_name.rstrip(".").split(",") if v]
    variables = [v for v in entries if not v.endswith("()")]
    for var in variables:
        for bad in bad_values() + [np.ones(100000), np.ones((4, 5, 6)), np.ones((2, 2, 2, 2, 2))]:
            yield ("set", var, bad)
            yield ("get", var, None)
        yield ("del", var, None)
        yield ("get", var, None)
        yield ("set", var, None)
    # names of every entry with a NUL character: planted in the dictionary,
    # read, assigned and deleted; and views taken out of the dictionary
    for name in [e[:-2] if e.endswith("()") else e for e in entries]:
        for suffix in ("\0", "\0" + "x" * 40, "\0\0"):
            yield ("names", name, suffix)
    for var in variables:
        yield ("undict", var, None)


def check_names(target, name, suffix):
    """A name with a NUL character is found, assigned and deleted whole, and
    touches no entry."""
    before = _entry_state(target, name)
    planted = object()
    vars(target)[name + suffix] = planted
    if getattr(target, name + suffix) is not planted:
        print("Wrong look-up: %r does not give the object planted under it" % (name + suffix), flush=True)
    for missing in (name + suffix + "y", name + "\0" + "y" * 200):
        try:
            getattr(target, missing)
            print("Wrong look-up: %r found, no such attribute" % missing, flush=True)
        except AttributeError:
            pass
    setattr(target, name + suffix, 5)
    delattr(target, name + suffix)
    try:
        delattr(target, name + suffix)
        print("Wrong look-up: %r deleted twice" % (name + suffix), flush=True)
    except AttributeError:
        pass
    if _entry_state(target, name) != before:
        print("Wrong look-up: entry %r changed through a name with a NUL character" % name, flush=True)


def _entry_state(target, name):
    v = getattr(target, name)
    if isinstance(v, np.ndarray):
        return (v.dtype.str, v.shape, v.tobytes())
    return id(v)


def check_view_out_of_dictionary(target, var):
    """A variable whose view left the dictionary reads as missing and is
    still assigned through its storage."""
    view = vars(target).pop(var, None)
    if view is None:
        return  # an allocatable table: read live, never in the dictionary
    try:
        try:
            getattr(target, var)
            print("Wrong attribute: %r read after its view left the dictionary" % var, flush=True)
        except AttributeError:
            pass
        if view.flags.writeable:
            old = view.copy()
            new = b"a" if view.dtype.kind == "S" else 1
            setattr(target, var, new)
            if view[()] != (new.ljust(view.dtype.itemsize) if view.dtype.kind == "S" else new):
                print("Wrong attribute: %r not written after its view left the dictionary" % var, flush=True)
            view[()] = old[()]
    finally:
        vars(target)[var] = view


def sanitized():
    """Whether AddressSanitizer runs in this process (it needs the whole
    address space, and refuses oversized requests itself)."""
    with open("/proc/self/maps") as f:
        return "libasan" in f.read()


SANITIZED = sanitized()


def limit_memory():
    """Requests for more memory than a test machine has fail with MemoryError
    (or the library's own ending for exhausted memory) instead of waking the
    kernel's out-of-memory killer: 1 GiB of address space per worker, as many
    workers run at once (under AddressSanitizer its own limit per request
    holds, set by tools/run-tests)."""
    import resource
    if sanitized():
        return
    limit = 1024 ** 3
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    if hard == resource.RLIM_INFINITY or hard > limit:
        resource.setrlimit(resource.RLIMIT_AS, (limit, hard))


def call_routine(target, args, kwargs):
    run_case("call", target, (args, kwargs))


def run_routine_case(target, case):
    if isinstance(case, EmptyingCall):
        case.run(target)
        return
    if isinstance(case, (InoutStoreCheck, FreshJobCall)):
        run_case("call", target, case)
        return
    args, kwargs = case[:2]
    changed = references_changed(target, args, kwargs)
    if changed:
        print("Reference counts changed by the call: %s" % changed, flush=True)
    if case[2:] == (REPEAT,) and heap_grows(target, args, kwargs):
        print("Heap grows with every call", flush=True)


def run_case(kind, target, case):
    if kind == "routine":
        run_routine_case(target, case)
        return
    Weird.raised = 0
    try:
        if kind == "call" and isinstance(case, (InoutStoreCheck, FreshJobCall)):
            case.run(target)
        elif kind == "call":
            args, kwargs = case
            target(*args, **kwargs)
        elif kind == "memory":
            limited_call(target, case)
        else:
            op, var, value = case
            if op == "set":
                setattr(target, var, value)
            elif op == "get":
                v = getattr(target, var)
                if isinstance(v, np.ndarray):
                    v.sum() if v.dtype.kind in "ifc" else v.tobytes()
            elif op == "names":
                check_names(target, var, value)
            elif op == "undict":
                check_view_out_of_dictionary(target, var)
            else:
                delattr(target, var)
        if Weird.raised:
            print("Exception lost: the call returned after a conversion raised", flush=True)
    except SystemError as e:
        # a result with an exception set, or a failure without one
        print("SystemError from the call: %s" % e, flush=True)
    except Exception:
        pass


# Texts that mark a fault even when the process goes on or ends as allowed.
FAULT_TEXTS = re.compile(r"Reference count error|ERROR: AddressSanitizer|ERROR: LeakSanitizer"
                         r"|runtime error: |SUMMARY: UndefinedBehaviorSanitizer"
                         r"|Exception lost: |SystemError from the call: |Reference counts changed by the call: "
                         r"|Heap grows with every call|Argument freed during the call: "
                         r"|Wrong in/out store: |Wrong look-up: |Wrong attribute: ")


# AddressSanitizer's refusal of an oversized request, and the ending the
# plain build makes for it.
REFUSED_REQUEST = re.compile(r"SUMMARY: AddressSanitizer: (allocation-size-too-big|out-of-memory|calloc-overflow)")
MEMORY_ENDING = "Error allocating 1 bytes"


def _last_case(progress):
    try:
        with open(progress) as f:
            lines = [l.strip() for l in f if l.strip()]
    except OSError:
        return None
    return int(lines[-1]) if lines and lines[-1].isdigit() else None


MAX_ENDINGS = 500  # allowed endings of one batch; more fail it


def supervise(kind, target, cases, allowed, prefix):
    """Runs the cases in forked children, resuming after each allowed ending
    (at most MAX_ENDINGS); returns None or the description of the failure."""
    progress, outpath = prefix + ".progress", prefix + ".out"
    start = 0
    for _ in range(MAX_ENDINGS + 1):  # one child per pass
        sys.stdout.flush()
        sys.stderr.flush()
        with open(outpath, "w+b") as out:
            pid = os.fork()
            if pid == 0:
                status = 3
                try:
                    os.dup2(out.fileno(), 1)
                    os.dup2(out.fileno(), 2)
                    with open(progress, "w") as prog:
                        for k in range(start, len(cases)):
                            prog.write("%d\n" % k)
                            prog.flush()
                            run_case(kind, target, cases[k])
                    status = 0
                finally:
                    sys.stdout.flush()
                    sys.stderr.flush()
                    os._exit(status)
            _, wstatus = os.waitpid(pid, 0)
            out.seek(0)
            output = out.read().decode("latin-1")
        case = _last_case(progress)
        fault = FAULT_TEXTS.search(output)
        if fault and REFUSED_REQUEST.search(output) and allowed and re.search(allowed, MEMORY_ENDING):
            # AddressSanitizer ends the process where the plain build's
            # operator new throws: the same ending as exhausted memory
            fault, wstatus, output = None, 1 << 8, MEMORY_ENDING
        if fault:
            return "fault at case %s\n%s" % (case, output[max(0, fault.start() - 500):][:6000])
        if kind == "memory" and os.WIFSIGNALED(wstatus) and os.WTERMSIG(wstatus) == signal.SIGALRM \
                and case is not None:
            # a grown call too slow to reach the limit: nothing to learn from
            # it, nor from the same call with more address space
            return None
        if os.WIFSIGNALED(wstatus):
            return "killed by signal %d at case %s\n%s" % (os.WTERMSIG(wstatus), case, output[-2000:])
        code = os.WEXITSTATUS(wstatus)
        if code == 0:
            return None
        if allowed and code == 1 and case is not None and re.search(allowed, output):
            start = case + 1
            continue
        return "process ended with status %d at case %s\n%s" % (code, case, output[-2000:])
    return "ends the process too often"


def main(argv):
    limit_memory()
    import _zelkor
    kind, modname = argv[1], argv[2]
    mod = getattr(_zelkor, modname)
    if kind == "routine":
        target = getattr(mod, argv[3])
        cases = list(routine_cases(target, argv[-1])) + list(count_overflow_cases(target)) \
            + list(leak_cases(target)) + list(emptying_cases(target))
    elif kind == "memory":
        target = getattr(mod, argv[3])
        cases = list(scratch_growth_cases(target))
    else:
        target = mod
        cases = list(attribute_cases(mod))
    failure = supervise(kind, target, cases, os.environ.get("ZK_FUZZ_ALLOWED"), argv[-1])
    if failure:
        print(failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
