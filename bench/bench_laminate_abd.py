"""Laminate stiffness: laminate.getamatrix, getbmatrix and getdmatrix of a
16-ply stack together against a vectorised NumPy lamination theory of the
same three matrices (Q-bar of every ply at once, heights from the
mid-plane), measured side by side.  Target: time ratio <= 0.25.

Run by hand: python bench/bench_laminate_abd.py
"""
import timeit

import numpy as np

import _zelkor

lam = _zelkor.laminate
n = 16
props = np.array([140e3, 10e3, 10e3, 0.3, 0.3, 0.45, 5e3, 5e3, 3.5e3])
elastic = np.asfortranarray(np.repeat(props[:, None], n, axis=1))
angles = np.array([0.0, 45.0, -45.0, 90.0] * 4)
thickness = np.random.default_rng(1).uniform(0.1, 0.2, n)


def numpy_abd(p, theta_d, t):
    e1, e2, nu12, g12 = p[0], p[1], p[3], p[6]
    d = 1 - nu12 * nu12 * e2 / e1
    q11, q22, q12, q66 = e1 / d, e2 / d, nu12 * e2 / d, g12
    th = np.radians(theta_d)
    c, s = np.cos(th), np.sin(th)
    c2, s2, sc = c * c, s * s, s * c
    qb = np.empty((len(t), 3, 3))
    qb[:, 0, 0] = q11 * c2 * c2 + 2 * (q12 + 2 * q66) * s2 * c2 + q22 * s2 * s2
    qb[:, 1, 1] = q11 * s2 * s2 + 2 * (q12 + 2 * q66) * s2 * c2 + q22 * c2 * c2
    qb[:, 0, 1] = qb[:, 1, 0] = (q11 + q22 - 4 * q66) * s2 * c2 + q12 * (s2 * s2 + c2 * c2)
    qb[:, 0, 2] = qb[:, 2, 0] = (q11 - q12 - 2 * q66) * sc * c2 + (q12 - q22 + 2 * q66) * sc * s2
    qb[:, 1, 2] = qb[:, 2, 1] = (q11 - q12 - 2 * q66) * sc * s2 + (q12 - q22 + 2 * q66) * sc * c2
    qb[:, 2, 2] = (q11 + q22 - 2 * q12 - 2 * q66) * s2 * c2 + q66 * (s2 * s2 + c2 * c2)
    z = np.concatenate([[0.0], np.cumsum(t)]) - t.sum() / 2
    w = np.stack([np.diff(z), np.diff(z**2) / 2, np.diff(z**3) / 3])
    return np.einsum("mk,kij->mij", w, qb)


ours = lambda: (lam.getamatrix(elastic, angles, thickness), lam.getbmatrix(elastic, angles, thickness),
                lam.getdmatrix(elastic, angles, thickness))
reference = lambda: numpy_abd(props, angles, thickness)

for got, want in zip(ours(), reference()):
    assert np.allclose(got, want, rtol=1e-12, atol=1e-9)


def seconds_per_call(fn, number=5000, repeat=7):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number


t_ours, t_numpy = seconds_per_call(ours), seconds_per_call(reference)
print("%-44s %8.3f us" % ("getamatrix + getbmatrix + getdmatrix (16 plies)", 1e6 * t_ours))
print("%-44s %8.3f us" % ("vectorised NumPy A, B, D", 1e6 * t_numpy))
r = t_ours / t_numpy
print("time ratio ours/numpy = %.3f (target <= 0.25): %s" % (r, "met" if r <= 0.25 else "NOT met"))
