"""Speed of the interpolation routines of math against SciPy and NumPy.

Run by hand once the extension is installed (bash tools/install):
    .venv/bin/python bench/bench_interp.py
Prints calls per second of each side and their ratio (ours / reference;
above 1 means faster).
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import timeit

import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np
from scipy.interpolate import PchipInterpolator

import _zelkor

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

M = _zelkor.math


def rate(fn, min_time=0.5):
    for k in range(31):  # 2^k calls a repetition, at most 2^30
        number = 2 ** k
        elapsed = min(timeit.repeat(fn, number=number, repeat=5))
        if elapsed >= min_time / 5:
            break
    return number / elapsed


def compare(title, ours, ref, need):
    a, b = rate(ours), rate(ref)
    ok = a / b >= need
    print("%-58s %10.1f /s  %10.1f /s  ratio %5.2f  (needs >= %.2f) %s"
          % (title, a, b, a / b, need, "ok" if ok else "SLOW"))
    return ok


def main():
    rng = np.random.default_rng(1)
    n, m = 1000, 100_000
    x = np.cumsum(rng.uniform(0.1, 1.0, n))
    y = np.sin(x / 7.0) + 0.1 * rng.normal(size=n)
    span = x[-1] - x[0]
    p_random = rng.uniform(x[0] - 0.02 * span, x[-1] + 0.02 * span, m)
    p_sorted = np.sort(p_random)

    # same results before timing
    np.testing.assert_allclose(M.cubichermitianinterpolation(x, y, p_random),
                               PchipInterpolator(x, y)(p_random), rtol=1e-11, atol=1e-12)
    inside = p_sorted[(p_sorted >= x[0]) & (p_sorted <= x[-1])]
    np.testing.assert_allclose(M.linearinterpolation(x, y, inside), np.interp(inside, x, y),
                               rtol=1e-12, atol=1e-12)

    print("data points %d, evaluation points %d" % (n, m))
    print("%-58s %13s  %13s" % ("", "zelkor", "reference"))
    ok = True
    for label, p in (("sorted", p_sorted), ("random order", p_random)):
        ok &= compare("cubichermitianinterpolation vs PchipInterpolator (%s)" % label,
                      lambda: M.cubichermitianinterpolation(x, y, p),
                      lambda: PchipInterpolator(x, y)(p), 1.0)
    for label, p in (("sorted", p_sorted), ("random order", p_random)):
        ok &= compare("linearinterpolation vs numpy.interp (%s)" % label,
                      lambda: M.linearinterpolation(x, y, p),
                      lambda: np.interp(p, x, y), 1 / 1.5)
    print("all targets met" if ok else "some targets missed")


if __name__ == "__main__":
    main()
