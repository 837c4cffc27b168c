"""Time of reading a routine of a module object (`_zelkor.math.<routine>`):
the first and the last routine of the module's table side by side with an
attribute of a plain Python module, and `m.matrixproduct(a, b)` written with
the attribute read on 6x6 matrices side by side with `a @ b` (NumPy with one
BLAS thread).

Goals: a routine read within 30 ns of the plain attribute, wherever the
routine stands in the table; the product call <= 0.5 of `a @ b`.

Run by hand: .venv/bin/python bench/bench_lookup.py"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import types

import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np

import _zelkor
from side_by_side import best_times, report

one_blas_thread.show()  # the BLAS libraries loaded since


def main():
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
