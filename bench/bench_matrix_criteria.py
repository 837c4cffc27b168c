"""Plane-search matrix criteria against a vectorised NumPy search over the
same 37 angles (5 degree sweep), one point each, measured side by side.
Target: mcrcklarc05 and mcrckpuck at most 0.2 of the NumPy search.

Run by hand: python bench/bench_matrix_criteria.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import timeit

import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np

import _zelkor
from oracles.planes import DEG, larc05_plane, puck_plane

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

XT22, XC22, X12 = 50.0, 200.0, 80.0
S = (-120.0, -30.0, 35.0, -20.0, 15.0)
ANGLES = np.arange(37) * 5.0 * DEG


def numpy_search(plane, s):
    """The largest plane index of the five stresses s and its angle."""
    planes = plane((0.0,) + s, ANGLES, XT22, XC22, X12)
    k = int(np.argmax(planes))
    return planes[k], ANGLES[k]


def best(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=7)) / number


def main():
    mc = _zelkor.mccollection
    for name, lib_fn, ref_fn in (
            ("mcrcklarc05", lambda: mc.mcrcklarc05(*S, XT22, XC22, X12), lambda: numpy_search(larc05_plane, S)),
            ("mcrckpuck", lambda: mc.mcrckpuck(*S, XT22, XC22, X12), lambda: numpy_search(puck_plane, S))):
        lib, ref = best(lib_fn, 5000), best(ref_fn, 5000)
        print("%s (37 planes): %.2f us, NumPy %.2f us, ratio %.3f (target <= 0.2)"
              % (name, lib * 1e6, ref * 1e6, lib / ref))


if __name__ == "__main__":
    main()
