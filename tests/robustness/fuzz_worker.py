"""Calls one routine (or the data attributes of one module object) of _zelkor
with many malformed arguments.  Run in a subprocess by test_robustness.py.

usage: fuzz_worker.py routine <module> <routine> <start> <progress file>
       fuzz_worker.py attributes <module> <start> <progress file>

Before each case the case number is written to the progress file, so that
the parent can tell which case ended the process.  Python exceptions are the
expected outcome of a malformed call and are ignored.
"""
import math
import re
import sys
import warnings

import numpy as np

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
    def __bool__(self):
        raise RuntimeError("no truth value")

    def __int__(self):
        raise RuntimeError("no int")

    def __float__(self):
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
    ]


def _readonly(a):
    a.setflags(write=False)
    return a


def routine_cases(fn):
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
    variables = [v for v in obj_name.rstrip(".").split(",") if v and not v.endswith("()")]
    for var in variables:
        for bad in bad_values() + [np.ones(100000), np.ones((4, 5, 6)), np.ones((2, 2, 2, 2, 2))]:
            yield ("set", var, bad)
            yield ("get", var, None)
        yield ("del", var, None)
        yield ("get", var, None)
        yield ("set", var, None)


def limit_memory():
    """Requests for more memory than a test machine has fail with MemoryError
    (or the library's own ending for exhausted memory) instead of waking the
    kernel's out-of-memory killer."""
    import resource
    limit = 6 * 1024 ** 3
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    if hard == resource.RLIM_INFINITY or hard > limit:
        resource.setrlimit(resource.RLIMIT_AS, (limit, hard))


def main(argv):
    limit_memory()
    import _zelkor
    kind = argv[1]
    if kind == "routine":
        modname, rname, start, progress = argv[2], argv[3], int(argv[4]), argv[5]
        fn = getattr(getattr(_zelkor, modname), rname)
        cases = routine_cases(fn)
    else:
        modname, start, progress = argv[2], int(argv[3]), argv[4]
        mod = getattr(_zelkor, modname)
        cases = attribute_cases(mod)
    with open(progress, "w") as prog:
        for k, case in enumerate(cases):
            if k < start:
                continue
            prog.write("%d\n" % k)
            prog.flush()
            try:
                if kind == "routine":
                    args, kwargs = case
                    fn(*args, **kwargs)
                else:
                    op, var, value = case
                    if op == "set":
                        setattr(mod, var, value)
                    elif op == "get":
                        v = getattr(mod, var)
                        if isinstance(v, np.ndarray):
                            v.sum() if v.dtype.kind in "ifc" else v.tobytes()
                    else:
                        delattr(mod, var)
            except Exception:
                pass
        prog.write("done\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
