"""Principal stresses of a six-component stress: lamina.getprincipals against
numpy.linalg.eigvalsh of the same tensor (built inside the timed NumPy
expression), measured side by side.  Target: time ratio <= 0.25.

Run by hand: python bench/bench_lamina_principals.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np

import _zelkor
from side_by_side import report

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

principals = _zelkor.lamina.getprincipals
s = np.array([120.0, -45.0, 30.0, 12.0, -8.0, 25.0])  # Voigt order


def ours():
    return principals(s)


def numpy_eigvalsh():
    return np.linalg.eigvalsh(np.array([[s[0], s[5], s[4]], [s[5], s[1], s[3]], [s[4], s[3], s[2]]]))[::-1]


assert np.allclose(ours(), numpy_eigvalsh(), rtol=1e-12)


report("lamina.getprincipals", "numpy.linalg.eigvalsh", ours, numpy_eigvalsh, {}, number=20000, goal=0.25)
