"""Fourth-order tensor rotation: math.tensorrotation4th against the
numpy.einsum equivalent on the same data, measured side by side.

Run by hand: python bench/bench_tensorrotation.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import math
import timeit

import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np

import _zelkor

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

rotate = _zelkor.math.tensorrotation4th
rng = np.random.default_rng(4)
t4 = np.asfortranarray(rng.normal(size=(3, 3, 3, 3)))
axis = np.array([0.3, -0.5, 0.8])
axis /= np.linalg.norm(axis)
angle = 0.7
r = _zelkor.math.getrotationmatrix(axis, angle)


def ours():
    return rotate(t4, angle, axis)


def einsum_plain():
    return np.einsum("pi,qj,rk,sl,pqrs->ijkl", r, r, r, r, t4)


def einsum_optimized():
    return np.einsum("pi,qj,rk,sl,pqrs->ijkl", r, r, r, r, t4, optimize=True)


path = np.einsum_path("pi,qj,rk,sl,pqrs->ijkl", r, r, r, r, t4, optimize="optimal")[0]


def einsum_path_given():
    return np.einsum("pi,qj,rk,sl,pqrs->ijkl", r, r, r, r, t4, optimize=path)


assert np.allclose(ours(), einsum_plain(), atol=1e-12)


def rate(fn, repeat=5):
    number = 2000
    best = min(timeit.repeat(fn, number=number, repeat=repeat))
    return number / best


ours_rate = rate(ours)
print("%-34s %12.0f calls/s" % ("math.tensorrotation4th", ours_rate))
for name, fn in (("numpy.einsum", einsum_plain),
                 ("numpy.einsum optimize=True", einsum_optimized),
                 ("numpy.einsum precomputed path", einsum_path_given)):
    other = rate(fn)
    print("%-34s %12.0f calls/s   time ratio ours/einsum = %.3f" % (name, other, other / ours_rate))
