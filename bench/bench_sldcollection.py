"""Speed of the tabulated amplitude of sldcollection against SciPy.

Run by hand with the extension on the path, e.g.
    .venv/bin/python bench/bench_sldcollection.py
camplitude on a 50-point table should take at most 0.25 times as long as
PchipInterpolator(x, y)(xvalue) on the same data.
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


def seconds_per_call(fn, min_time=0.5):
    for k in range(31):  # 2^k calls a repetition, at most 2^30
        number = 2 ** k
        elapsed = min(timeit.repeat(fn, number=number, repeat=5))
        if elapsed >= min_time / 5:
            break
    return elapsed / number


def main():
    rng = np.random.default_rng(1)
    x = np.cumsum(rng.uniform(0.1, 1.0, 50))
    y = np.sin(x / 5.0)
    xy = np.concatenate([x, y])
    xvalue = 0.5 * (x[10] + x[11])
    amp = _zelkor.sldcollection.camplitude
    ours = seconds_per_call(lambda: amp(xy, xvalue))
    ref = seconds_per_call(lambda: PchipInterpolator(x, y)(xvalue))
    ratio = ours / ref
    print("camplitude, 50 points              %8.2f us" % (ours * 1e6))
    print("PchipInterpolator(x, y)(xvalue)    %8.2f us" % (ref * 1e6))
    print("time ratio %.3f (needs <= 0.25) %s" % (ratio, "ok" if ratio <= 0.25 else "SLOW"))


if __name__ == "__main__":
    main()
