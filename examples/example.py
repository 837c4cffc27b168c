"""A short job: calls a few routines of _zelkor and prints what they return:
the package's version, look-ups and bounds of utility, a ply's stiffness
inverted and checked by math, a monotone interpolation of a stress-strain
curve and a text as the card readers see it.  Run it once the extension is
installed (bash tools/install, or bash tools/run-example):
.venv/bin/python examples/example.py"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

from importlib.metadata import version

import numpy as np

import _zelkor

u = _zelkor.utility
err = getattr(_zelkor, "__zelkor_error")

# the package's version; the module's __version__ is that of the f2py that
# generated its Python face
print("zelkor %s (Python face by f2py %s)" % (version("zelkor"), _zelkor.__version__))
plies = np.array([0, 45, -45, 90], dtype=np.int32)
print("is 45 among the ply angles?", bool(u.int_inlist(45, plies, plies.size)))
print("position of -45 (counted from 1):", u.int_findlocation(-45, plies))
print("position of 30 (not there):", u.int_findlocation(30, plies))
print("strain 0.004 within [0, 0.005]?", bool(u.real_bounded(0.004, 0.0, 0.005)))
print("swap:", u.real_swap(1.5, 2.5))
try:
    u.int_findlocation(-45, plies, 7)
except err as e:
    print("refused before the call:", e)

# A ply's in-plane stiffness and its inverse (column-major NumPy arrays).
m = _zelkor.math
E1, E2, nu12, G12 = 140e3, 10e3, 0.3, 5e3
nu21 = nu12 * E2 / E1
d = 1.0 - nu12 * nu21
Q = np.array([[E1 / d, nu12 * E2 / d, 0.0], [nu12 * E2 / d, E2 / d, 0.0], [0.0, 0.0, G12]], order="F")
S = m.matrixinverse(Q)
print("compliance S11, S22, S66:", S[0, 0], S[1, 1], S[2, 2])
print("Q is positive definite:", bool(m.ispositivedefinite(Q)))

# Monotone cubic interpolation of a stress-strain curve.
strain = np.array([0.0, 0.002, 0.004, 0.006, 0.008])
stress = np.array([0.0, 140.0, 250.0, 300.0, 310.0])
print("stress at 0.003 and 0.007:", m.cubichermitianinterpolation(strain, stress, np.array([0.003, 0.007])))

# Fixed-width texts as the card readers see them.
s = _zelkor.stringhandling
print("upper case:", s.uppercase("+Ply, angle=45", 14))
