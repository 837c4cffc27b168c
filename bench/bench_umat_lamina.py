"""The Python call of toplevel.umat_lamina (float64 contiguous arrays, ntens
6, nine constants) against NumPy doing the same update from the nine
constants: compliance, its inverse, C @ (stran + dstran) and the energy.
Goal: time ratio <= 0.15.

Run by hand: .venv/bin/python bench/bench_umat_lamina.py"""
import numpy as np

import _zelkor
from side_by_side import report

props = np.array([140000.0, 9000.0, 9000.0, 0.3, 0.3, 0.45, 4500.0, 4500.0, 3100.0])
stress, statev = np.zeros(6), np.zeros(8)
stran = np.array([1e-3, -2e-4, 1e-4, 5e-4, -1e-4, 2e-4])
dstran = np.array([1e-5, 0, 0, 0, 0, 0.0])
z6, t2, one = np.zeros(6), np.zeros(2), np.zeros(1)
c3, eye = np.zeros(3), np.asfortranarray(np.eye(3))
jstep = np.array([1, 0, 0, 0], dtype=np.int32)
umat = _zelkor.toplevel.umat_lamina


def numpy_update():
    e1, e2, e3, nu12, nu13, nu23, g12, g13, g23 = props
    s = np.zeros((6, 6))
    s[0, 0], s[1, 1], s[2, 2] = 1 / e1, 1 / e2, 1 / e3
    s[0, 1] = s[1, 0] = -nu12 / e1
    s[0, 2] = s[2, 0] = -nu13 / e1
    s[1, 2] = s[2, 1] = -nu23 / e2
    s[3, 3], s[4, 4], s[5, 5] = 1 / g12, 1 / g13, 1 / g23
    c = np.linalg.inv(s)
    eps = stran + dstran
    sig = c @ eps
    return sig, c, 0.5 * sig @ eps


names = dict(globals())
fn = ("umat(stress, statev, 0.0, 0.0, 0.0, 0.0, z6, z6, 0.0, stran, dstran, t2, 0.1, 293.0, 0.0, one, one, "
      "'PLY', 3, 3, props, c3, eye, 1.0, 1.0, eye, eye, 1, 1, 1, 1, jstep, 1)")
report("umat_lamina", "NumPy update", fn, "numpy_update()", names, goal=0.15)
