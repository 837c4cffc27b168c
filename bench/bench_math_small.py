"""Calls per second of math.matrixinverse and math.matrixproduct on 6x6
matrices, side by side with numpy.linalg.inv and a @ b on the same data.

Run by hand: .venv/bin/python bench/bench_math_small.py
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

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

ROUNDS = 7


def rates(fn, ref, names, number):
    """Best calls per second of the statements fn and ref, measured in
    alternation so that both see the same machine load.  Statements rather
    than lambdas, so that no extra Python call is counted on either side."""
    best_fn = best_ref = float("inf")
    for _ in range(ROUNDS):
        best_fn = min(best_fn, timeit.timeit(fn, globals=names, number=number))
        best_ref = min(best_ref, timeit.timeit(ref, globals=names, number=number))
    return number / best_fn, number / best_ref


def main():
    rng = np.random.default_rng(1)
    a = np.asfortranarray(rng.standard_normal((6, 6)) + 6 * np.eye(6))
    b = np.asfortranarray(rng.standard_normal((6, 6)))
    m = _zelkor.math
    assert np.allclose(m.matrixinverse(a), np.linalg.inv(a))
    assert np.allclose(m.matrixproduct(a, b), a @ b)
    number = 50000
    names = {"inverse": m.matrixinverse, "product": m.matrixproduct, "inv": np.linalg.inv,
             "a": a, "b": b}
    rows = [
        ("matrixinverse", "inverse(a)", "numpy.linalg.inv", "inv(a)"),
        ("matrixproduct", "product(a, b)", "a @ b", "a @ b"),
    ]
    print("%-16s %14s %18s %14s %10s" % ("routine", "calls/s", "numpy", "calls/s", "time ratio"))
    for name, fn, ref_name, ref in rows:
        ours, theirs = rates(fn, ref, names, number)
        print("%-16s %14.0f %18s %14.0f %10.2f" % (name, ours, ref_name, theirs, theirs / ours))
    print("time ratio = our time per call / numpy's time per call (goal: <= 0.5)")


if __name__ == "__main__":
    main()
