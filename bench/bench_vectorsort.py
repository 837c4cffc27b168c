"""The sorting and masked-copy routines of utility on 10^5 doubles, side by
side with NumPy on the same data.  Run by hand: python bench/bench_vectorsort.py

  * utility.real_getcontinuous(x, 1) is the index sort (stable, NaN last):
    compared with numpy.argsort(x, kind='stable');
  * utility.vectorsort(a, b, mask) copies the listed entries of b into a
    (it orders nothing): compared with NumPy's a[mask - 1] = b[mask - 1], and,
    for the whole call chain of "sort a vector", with argsort plus take.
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

u = _zelkor.utility
N = 100000


def best_time(stmt, ns, number, repeat=7):
    return min(timeit.repeat(stmt, globals=ns, number=number, repeat=repeat)) / number


def row(name, ours, theirs_name, theirs, ns, number):
    t_ours = best_time(ours, ns, number)
    t_np = best_time(theirs, ns, number)
    print("%-50s %9.1f calls/s   %-40s %9.1f calls/s   time ratio %.2f"
          % (name, 1 / t_ours, theirs_name, 1 / t_np, t_ours / t_np))


def main():
    rng = np.random.default_rng(2024)
    x = rng.standard_normal(N)
    x_ties = rng.integers(0, 1000, N).astype(float)
    x_nan = x.copy()
    x_nan[rng.integers(0, N, N // 100)] = np.nan
    b = rng.standard_normal(N)
    mask = (rng.permutation(N) + 1).astype(np.int32)
    a = np.zeros(N)
    ns = {"u": u, "np": np, "x": x, "x_ties": x_ties, "x_nan": x_nan, "b": b, "mask": mask, "a": a,
          "m0": mask - 1}

    # same results first
    assert (u.real_getcontinuous(x_nan, 1) - 1 == np.argsort(x_nan, kind="stable")).all()
    assert (u.real_getcontinuous(x_ties, 1) - 1 == np.argsort(x_ties, kind="stable")).all()
    ref = a.copy()
    ref[mask - 1] = b[mask - 1]
    assert (u.vectorsort(a, b, mask) == ref).all()

    print("%d doubles; ratio = our time / NumPy time (smaller is faster, target <= 1.5)" % N)
    for label, data in (("random", "x"), ("1000 distinct values", "x_ties"), ("1% NaN", "x_nan")):
        row("utility.real_getcontinuous (%s)" % label, "u.real_getcontinuous(%s, 1)" % data,
            "numpy.argsort(kind='stable')", "np.argsort(%s, kind='stable')" % data, ns, 20)
    row("utility.vectorsort (masked copy)", "u.vectorsort(a, b, mask)",
        "c = a.copy(); c[m0] = b[m0]", "c = a.copy(); c[m0] = b[m0]", ns, 50)
    row("utility.vectorsort, in place", "u.vectorsort(a, b, mask, overwrite_a=1)",
        "a[m0] = b[m0]", "a[m0] = b[m0]", ns, 50)


if __name__ == "__main__":
    main()
