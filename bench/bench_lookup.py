"""Time of reading a routine of a module object (`_zelkor.math.<routine>`):
the first and the last routine of the module's table side by side with an
attribute of a plain Python module, and `m.matrixproduct(a, b)` written with
the attribute read on 6x6 matrices side by side with `a @ b` (NumPy with one
BLAS thread).

Goals: a routine read within 30 ns of the plain attribute, wherever the
routine stands in the table; the product call <= 0.5 of `a @ b`.

Run by hand: .venv/bin/python bench/bench_lookup.py"""
import ctypes
import os
import types

for _name in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_name] = "1"  # before NumPy starts its BLAS

import numpy as np  # noqa: E402

import _zelkor  # noqa: E402
from side_by_side import best_times, report  # noqa: E402


def blas_configuration():
    """The OpenBLAS libraries mapped into the process, with their thread counts."""
    found = []
    with open("/proc/self/maps") as f:
        paths = sorted({line.split()[-1] for line in f if "openblas" in line})
    for path in paths:
        lib = ctypes.CDLL(path)
        for suffix in ("64_", ""):
            config = getattr(lib, "openblas_get_config" + suffix, None)
            threads = getattr(lib, "openblas_get_num_threads" + suffix, None)
            if config is not None and threads is not None:
                config.restype = ctypes.c_char_p
                found.append("%s: %s; threads %d" % (os.path.basename(path), config().decode().strip(), threads()))
                break
    return "; ".join(found) or "no OpenBLAS loaded"


def main():
    print("BLAS:", blas_configuration())
    m = _zelkor.math
    routine = type(m.dceil)
    table = [name for name, value in vars(m).items() if type(value) is routine]  # in table order
    plain = types.ModuleType("plain")
    plain.attribute = np.sqrt
    names = {"m": m, "plain": plain}
    for name, where in ((table[0], "first"), (table[-1], "last")):
        t_routine, t_plain = best_times("m." + name, "plain.attribute", names, number=1000000)
        print("math.%s (%s of %d in the table): %.1f ns; plain module attribute: %.1f ns; difference %.1f ns "
              "(goal: <= 30 ns)" % (name, where, len(table), 1e9 * t_routine, 1e9 * t_plain,
                                     1e9 * (t_routine - t_plain)))
    rng = np.random.default_rng(1)
    a = np.asfortranarray(rng.standard_normal((6, 6)))
    b = np.asfortranarray(rng.standard_normal((6, 6)))
    assert np.allclose(m.matrixproduct(a, b), a @ b)
    report("m.matrixproduct(a, b) 6x6", "a @ b", "m.matrixproduct(a, b)", "a @ b", {"m": m, "a": a, "b": b},
           number=100000, goal=0.5)


if __name__ == "__main__":
    main()
