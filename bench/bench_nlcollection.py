"""Time per call of nlcollection.recu_nlhahntsai(args, ns=1), which solves the
Hahn-Tsai stress eps = sig/tg + beta sig^3 by fixed-point iteration in the
library, side by side with scipy.optimize.brentq solving the same cubic with a
Python function.

Run by hand: python bench/bench_nlcollection.py (with _zelkor installed)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np
from scipy.optimize import brentq

import _zelkor
from fixtures.nonlinear import HAHN_TSAI
from side_by_side import report

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)


def main():
    tg, beta, eps = HAHN_TSAI[0]
    args = np.array([0.0, eps, tg, beta])
    recu = _zelkor.nlcollection.recu_nlhahntsai

    def cubic(s):
        return s / tg + beta * s ** 3 - eps

    dnl = recu(args, ns=1)
    sig = brentq(cubic, 0.0, tg * eps, xtol=1e-3)
    assert abs(tg * eps * (1 - dnl) - sig) < 1e-2
    names = {"recu": recu, "args": args, "brentq": brentq, "cubic": cubic, "hi": tg * eps}
    report("recu_nlhahntsai(ns=1)", "scipy brentq", "recu(args, ns=1)", "brentq(cubic, 0.0, hi, xtol=1e-3)", names)


if __name__ == "__main__":
    main()
