"""Elliptical delamination: dg8.getfdf8 (residual and Jacobian with the
contact grid) and dg8.getstrainenergy8 against a NumPy quadrature of the
strain energy alone (16 Gauss-Legendre points in the radius by 64 in the
angle), on the same data, measured side by side.
Targets: getfdf8 <= 0.25 and getstrainenergy8 <= 0.1 of the NumPy time.

Run by hand: python bench/bench_dg8.py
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
from oracles.dg8 import energy, random_abd  # the tests' quadrature (16 x 64 points, exact for degree 20)

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

dg = _zelkor.dg8

rng = np.random.default_rng(5)
abd = random_abd(rng)
vec = rng.normal(size=8) * 0.2
eps = rng.normal(size=3) * 0.01
a, b = 15.0, 10.0
assert np.isclose(dg.getstrainenergy8(vec, eps, a, b, abd), energy(vec, eps, a, b, abd), rtol=1e-10)


def seconds_per_call(fn, number=2000, repeat=7):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number


t_numpy = seconds_per_call(lambda: energy(vec, eps, a, b, abd))
t_fdf = seconds_per_call(lambda: dg.getfdf8(vec, eps, 0.5, 0.001, a, b, 1000.0, abd, 10, False))
t_u = seconds_per_call(lambda: dg.getstrainenergy8(vec, eps, a, b, abd))
print("%-40s %9.2f us" % ("NumPy quadrature of U (16 x 64)", 1e6 * t_numpy))
print("%-40s %9.2f us" % ("dg8.getfdf8 (nk 10)", 1e6 * t_fdf))
print("%-40s %9.2f us" % ("dg8.getstrainenergy8", 1e6 * t_u))
for name, t, target in (("getfdf8", t_fdf, 0.25), ("getstrainenergy8", t_u, 0.1)):
    r = t / t_numpy
    print("time ratio %s/numpy = %.3f (target <= %.2f): %s" % (name, r, target, "met" if r <= target else "NOT met"))
