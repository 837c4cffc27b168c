"""Time per call of nlcollection.recu_nlhahntsai(args, ns=1), which solves the
Hahn-Tsai stress eps = sig/tg + beta sig^3 by fixed-point iteration in the
library, side by side with scipy.optimize.brentq solving the same cubic with a
Python function.

Run by hand: python bench/bench_nlcollection.py (with _zelkor installed)
"""
import timeit

import numpy as np
from scipy.optimize import brentq

import _zelkor

ROUNDS = 7


def main():
    tg, beta, eps = 5000.0, 1e-8, 0.02
    args = np.array([0.0, eps, tg, beta])
    recu = _zelkor.nlcollection.recu_nlhahntsai

    def cubic(s):
        return s / tg + beta * s ** 3 - eps

    dnl = recu(args, ns=1)
    sig = brentq(cubic, 0.0, tg * eps, xtol=1e-3)
    assert abs(tg * eps * (1 - dnl) - sig) < 1e-2
    names = {"recu": recu, "args": args, "brentq": brentq, "cubic": cubic, "hi": tg * eps}
    fn, ref = "recu(args, ns=1)", "brentq(cubic, 0.0, hi, xtol=1e-3)"
    number = 20000
    best_fn = best_ref = float("inf")
    for _ in range(ROUNDS):
        best_fn = min(best_fn, timeit.timeit(fn, globals=names, number=number))
        best_ref = min(best_ref, timeit.timeit(ref, globals=names, number=number))
    print("recu_nlhahntsai(ns=1): %.3f us/call; scipy brentq: %.3f us/call; time ratio %.3f (goal: <= 0.25)"
          % (1e6 * best_fn / number, 1e6 * best_ref / number, best_fn / best_ref))


if __name__ == "__main__":
    main()
