"""Ply stiffness: lamina.getnyestiffnessmatrix(props, 6) against
numpy.linalg.inv of the compliance built with NumPy, measured side by side.
Target: time ratio <= 0.25 (against the inversion alone, and against the
compliance built and inverted in the timed expression).

Run by hand: python bench/bench_lamina_stiffness.py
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
from fixtures.plies import CFRP
from oracles.clt import compliance6 as compliance

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

stiffness = _zelkor.lamina.getnyestiffnessmatrix
props = np.array(CFRP)


s6 = compliance(props)
assert np.allclose(stiffness(props, 6), np.linalg.inv(s6), rtol=1e-12)


def seconds_per_call(fn, number=20000, repeat=7):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number


t_ours = seconds_per_call(lambda: stiffness(props, 6))
t_inv = seconds_per_call(lambda: np.linalg.inv(s6))
t_built = seconds_per_call(lambda: np.linalg.inv(compliance(props)))
print("%-42s %8.3f us" % ("lamina.getnyestiffnessmatrix(props, 6)", 1e6 * t_ours))
print("%-42s %8.3f us" % ("numpy.linalg.inv(compliance)", 1e6 * t_inv))
print("%-42s %8.3f us" % ("numpy.linalg.inv(compliance built)", 1e6 * t_built))
for name, t in (("inversion alone", t_inv), ("built and inverted", t_built)):
    r = t_ours / t
    print("time ratio ours/numpy (%s) = %.3f (target <= 0.25): %s" % (name, r, "met" if r <= 0.25 else "NOT met"))
