"""Failure criteria against NumPy and pure Python, measured side by side.

Targets: fblarc05 under fibre compression (5 degree sweep) at most 0.2 of a
vectorised NumPy search over the same 37 angles; one gppolynomial call at
most 0.6 of the same polynomial evaluated in pure Python with math.

Run by hand: python bench/bench_failure_criteria.py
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
from fixtures.kinking import G12, KINK_STATES, X12, XC11, XC22, XT11, XT22
from oracles.planes import DEG, friction, initial_misalignment

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

S = KINK_STATES[0]
ANGLES = np.arange(37) * 5.0 * DEG


def numpy_larc05(s, psi=ANGLES):
    s11, s22, s33, s12, s13, s23 = s
    st, eta_t, eta_l = friction(XC22, X12)
    phi0 = initial_misalignment(X12, XC11, G12, eta_l)
    c, sn = np.cos(psi), np.sin(psi)
    # stresses turned about the fibre axis
    r22 = c * c * s22 + sn * sn * s33 + 2 * c * sn * s23
    r33 = sn * sn * s22 + c * c * s33 - 2 * c * sn * s23
    r23 = (c * c - sn * sn) * s23 + c * sn * (s33 - s22)
    r12 = c * s12 + sn * s13
    r13 = -sn * s12 + c * s13
    mag = (phi0 * G12 + abs(s12)) / (G12 + s11 - s22)
    phi = np.where(r12 >= 0, mag, -mag)
    cp, sp = np.cos(phi), np.sin(phi)
    m13 = cp * r13 + sp * r23
    m23 = -sp * r13 + cp * r23
    planes = (m23 / (st - eta_t * r33)) ** 2 + (m13 / (X12 - eta_l * r33)) ** 2 + (np.maximum(r33, 0) / XT22) ** 2
    return planes.max()


def python_polynomial(s11, s22, s33, s12, s13, s23, xt11, xc11, xt22, xc22, xt33, xc33, x12, x13, x23):
    f1, f2, f3 = 1 / xt11 - 1 / xc11, 1 / xt22 - 1 / xc22, 1 / xt33 - 1 / xc33
    f11, f22, f33 = 1 / (xt11 * xc11), 1 / (xt22 * xc22), 1 / (xt33 * xc33)
    q = (f11 * s11 * s11 + f22 * s22 * s22 + f33 * s33 * s33 + (s12 / x12) ** 2 + (s13 / x13) ** 2
         + (s23 / x23) ** 2)
    l = f1 * s11 + f2 * s22 + f3 * s33
    return 2 * q / (math.sqrt(l * l + 4 * q) - l)


def best(stmt, number):
    return min(timeit.repeat(stmt, number=number, repeat=7)) / number


def main():
    fb, gp = _zelkor.fbcollection, _zelkor.gpcollection
    lib = best(lambda: fb.fblarc05(*S, XT11, XC11, XT22, XC22, X12, G12), 2000)
    ref = best(lambda: numpy_larc05(S), 2000)
    print("fblarc05 (37 planes): %.2f us, NumPy %.2f us, ratio %.3f (target <= 0.2)"
          % (lib * 1e6, ref * 1e6, lib / ref))
    args = (300.0, 20.0, -10.0, 30.0, 5.0, 8.0, 1500.0, 1200.0, 50.0, 200.0, 45.0, 180.0, 80.0, 75.0, 60.0)
    lib = best(lambda: gp.gppolynomial(*args), 20000)
    ref = best(lambda: python_polynomial(*args), 20000)
    print("gppolynomial: %.3f us, pure Python %.3f us, ratio %.3f (target <= 0.6)"
          % (lib * 1e6, ref * 1e6, lib / ref))


if __name__ == "__main__":
    main()
