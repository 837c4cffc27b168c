"""Plane-search matrix criteria against a vectorised NumPy search over the
same 37 angles (5 degree sweep), one point each, measured side by side.
Target: mcrcklarc05 and mcrckpuck at most 0.2 of the NumPy search.

Run by hand: python bench/bench_matrix_criteria.py
"""
import math
import timeit

import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np

import _zelkor

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

XT22, XC22, X12 = 50.0, 200.0, 80.0
S = (-120.0, -30.0, 35.0, -20.0, 15.0)
ANGLES = np.arange(37) * 5.0 * 0.017453292519943295


def tractions(s, th=ANGLES):
    s22, s33, s12, s13, s23 = s
    c, si = np.cos(th), np.sin(th)
    return (s33 * c * c + s22 * si * si - 2 * s23 * si * c, s13 * c - s12 * si,
            (c * c - si * si) * s23 + (s33 - s22) * si * c)


def numpy_larc05(s, a0=53 * 0.017453292519943295):
    sn, tl, tt = tractions(s)
    st = XC22 * math.cos(a0) * (math.cos(a0) / math.tan(2 * a0) + math.sin(a0))
    et = -1 / math.tan(2 * a0)
    el = X12 * et / st
    planes = (tt / (st - et * sn)) ** 2 + (tl / (X12 - el * sn)) ** 2 + (np.maximum(sn, 0) / XT22) ** 2
    k = int(np.argmax(planes))
    return planes[k], ANGLES[k]


def numpy_puck(s, gp=(0.3, 0.2, 0.15, 0.15)):
    sn, tl, tt = tractions(s)
    ra = XC22 / (2 * (1 + gp[3]))
    t2 = tt * tt + tl * tl
    pos = sn >= 0
    p = np.where(pos, gp[2] * tt ** 2 / ra + gp[0] * tl ** 2 / X12, gp[3] * tt ** 2 / ra + gp[1] * tl ** 2 / X12)
    p = np.divide(p, t2, out=np.zeros_like(p), where=t2 > 0)
    planes = p * sn + np.sqrt(np.where(pos, ((1 / XT22 - p) * sn) ** 2, (p * sn) ** 2) + (tt / ra) ** 2
                              + (tl / X12) ** 2)
    k = int(np.argmax(planes))
    return planes[k], ANGLES[k]


def best(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=7)) / number


def main():
    mc = _zelkor.mccollection
    for name, lib_fn, ref_fn in (
            ("mcrcklarc05", lambda: mc.mcrcklarc05(*S, XT22, XC22, X12), lambda: numpy_larc05(S)),
            ("mcrckpuck", lambda: mc.mcrckpuck(*S, XT22, XC22, X12), lambda: numpy_puck(S))):
        lib, ref = best(lib_fn, 5000), best(ref_fn, 5000)
        print("%s (37 planes): %.2f us, NumPy %.2f us, ratio %.3f (target <= 0.2)"
              % (name, lib * 1e6, ref * 1e6, lib / ref))


if __name__ == "__main__":
    main()
