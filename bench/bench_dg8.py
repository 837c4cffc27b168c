"""Elliptical delamination: dg8.getfdf8 (residual and Jacobian with the
contact grid) and dg8.getstrainenergy8 against a NumPy quadrature of the
strain energy alone (16 Gauss-Legendre points in the radius by 64 in the
angle), on the same data, measured side by side.
Targets: getfdf8 <= 0.25 and getstrainenergy8 <= 0.1 of the NumPy time.

Run by hand: python bench/bench_dg8.py
"""
import timeit

import numpy as np

import _zelkor

dg = _zelkor.dg8
T, W = np.polynomial.legendre.leggauss(16)
RHO, WR = 0.5 * (1 + T), 0.5 * W
TH = 2 * np.pi * np.arange(64) / 64
XI, ETA = np.outer(RHO, np.cos(TH)).ravel(), np.outer(RHO, np.sin(TH)).ravel()
WQ = np.outer(WR * RHO, np.full(64, 2 * np.pi / 64)).ravel()


def energy(vec, eps, a, b, c):
    p1, p2, q1, q2, r1, r2, r3, r4 = vec
    x, y = XI, ETA
    P = 1 - x * x - y * y
    s = r1 + r2 * x * x + r3 * y * y + r4 * x * y
    sx, sy = 2 * r2 * x + r4 * y, 2 * r3 * y + r4 * x
    ux = (p1 * (P - 2 * x * x) - 2 * p2 * x * y) / a
    uy = (-2 * p1 * x * y + p2 * (P - 2 * y * y)) / b
    vx = (q1 * (P - 2 * x * x) - 2 * q2 * x * y) / a
    vy = (-2 * q1 * x * y + q2 * (P - 2 * y * y)) / b
    wx = (-4 * x * P * s + P * P * sx) / a
    wy = (-4 * y * P * s + P * P * sy) / b
    wxx = ((-4 * P + 8 * x * x) * s - 8 * x * P * sx + 2 * P * P * r2) / a ** 2
    wyy = ((-4 * P + 8 * y * y) * s - 8 * y * P * sy + 2 * P * P * r3) / b ** 2
    wxy = (8 * x * y * s - 4 * x * P * sy - 4 * y * P * sx + P * P * r4) / (a * b)
    chi = np.array([eps[0] + ux + wx * wx / 2, eps[1] + vy + wy * wy / 2, eps[2] + uy + vx + wx * wy,
                    -wxx, -wyy, -2 * wxy])
    return 0.5 * a * b * np.sum(WQ * np.einsum("ip,ij,jp->p", chi, c, chi))


rng = np.random.default_rng(5)
m = rng.normal(size=(6, 6))
abd = m @ m.T + 6 * np.eye(6)
abd[3:, :3] = abd[:3, 3:] = (abd[:3, 3:] + abd[:3, 3:].T) / 2
vec = rng.normal(size=8) * 0.2
eps = rng.normal(size=3) * 0.01
a, b = 15.0, 10.0
assert np.isclose(dg.getstrainenergy8(vec, eps, a, b, abd), energy(vec, eps, a, b, abd), rtol=1e-10)


def seconds_per_call(fn, number=2000, repeat=7):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number


t_numpy = seconds_per_call(lambda: energy(vec, eps, a, b, abd))
t_fdf = seconds_per_call(lambda: dg.getfdf8(vec, eps, 0.5, 0.001, a, b, 1000.0, abd, 10, False))
t_u = seconds_per_call(lambda: dg.getstrainenergy8(vec, eps, a, b, abd))
print("%-40s %9.2f us" % ("NumPy quadrature of U (16 x 64)", 1e6 * t_numpy))
print("%-40s %9.2f us" % ("dg8.getfdf8 (nk 10)", 1e6 * t_fdf))
print("%-40s %9.2f us" % ("dg8.getstrainenergy8", 1e6 * t_u))
for name, t, target in (("getfdf8", t_fdf, 0.25), ("getstrainenergy8", t_u, 0.1)):
    r = t / t_numpy
    print("time ratio %s/numpy = %.3f (target <= %.2f): %s" % (name, r, target, "met" if r <= target else "NOT met"))
