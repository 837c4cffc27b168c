"""Time per call of math.bdsafe with the compiled contact law
(interaction.contactlaw._cpointer) solving the impactor's contact-force
equation, side by side with scipy.optimize.brentq solving the same law written
as a Python function.

Run by hand: python bench/bench_interaction.py (with _zelkor installed)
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
from fixtures.contact import LAWS
from side_by_side import report

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)


def main():
    args = np.array(LAWS[1])
    k, q, wiun, wpn, wpun, pwr, a0 = args
    c = abs(wiun + wpun)
    hi = 2 * (q - wpn - a0) / c

    def law(x):
        delta = q - wpn - a0 - x * c
        return -x if delta < 0 else k * delta ** pwr - x

    capsule = _zelkor.interaction.contactlaw._cpointer
    bdsafe = _zelkor.math.bdsafe
    root, istat = bdsafe(capsule, 0.0, hi, args, 1e-10, 200, 0)
    assert istat == 0 and abs(root - brentq(law, 0.0, hi, xtol=1e-10)) < 1e-8 * root
    names = {"bdsafe": bdsafe, "capsule": capsule, "args": args, "hi": hi, "brentq": brentq, "law": law}
    report("bdsafe + contactlaw capsule", "scipy brentq", "bdsafe(capsule, 0.0, hi, args, 1e-10, 200, 0)", "brentq(law, 0.0, hi, xtol=1e-10)", names)


if __name__ == "__main__":
    main()
