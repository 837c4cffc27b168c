"""Call overhead of small utility routines, side by side with the closest
NumPy expression on the same data.  Run by hand: python bench/bench_calls.py"""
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


def rate(stmt, ns, number=200000, repeat=5):
    best = min(timeit.repeat(stmt, globals=ns, number=number, repeat=repeat))
    return number / best


def row(name, ours, theirs=None, theirs_name=""):
    r_ours = rate(ours[0], ours[1])
    if theirs is None:
        print("%-28s %12.0f calls/s" % (name, r_ours))
        return
    r_np = rate(theirs[0], theirs[1])
    print("%-28s %12.0f calls/s   %-38s %12.0f calls/s   time ratio %.2f"
          % (name, r_ours, theirs_name, r_np, r_np / r_ours))


def main():
    a = np.array([1, 2, 3], dtype=np.int32)
    ns = {"u": u, "a": a, "np": np, "n": 3, "s": 3}
    print("ratio = our time / NumPy time (smaller is faster)")
    row("utility.int_inlist(3,a,3)", ("u.int_inlist(s, a, n)", ns),
        ("bool((a[:n] == s).any())", ns), "bool((a[:n] == s).any())")
    row("utility.int_findlocation", ("u.int_findlocation(s, a)", ns),
        ("int(np.flatnonzero(a == s)[0]) + 1", ns), "np.flatnonzero(a == s)[0] + 1")
    row("utility.real_bounded", ("u.real_bounded(0.5, 0.0, 1.0)", ns),
        ("bool(np.logical_and(0.0 <= 0.5, 0.5 <= 1.0))", ns), "np.logical_and(lo <= x, x <= up)")
    row("utility.int_inc", ("u.int_inc(5, 2)", ns))
    row("utility.cmplx_swap", ("u.cmplx_swap(1 + 2j, 3j)", ns))


if __name__ == "__main__":
    main()
