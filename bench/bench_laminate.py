"""Module laminate against NumPy, measured side by side in one run:

* getamatrix, getbmatrix and getdmatrix of a 16-ply stack together against a
  vectorised NumPy lamination theory of the same three matrices (Q-bar of
  every ply at once, heights from the mid-plane); target: ratio <= 0.25.
* getreusseffectivestiffness of 8 layers against the NumPy expression
  inv(sum of v_k inv(C_k)) (the layer inverses batched in one
  numpy.linalg.inv call); target: ratio <= 0.5.

Run by hand: python bench/bench_laminate.py
"""
import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np

import _zelkor
from side_by_side import report

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

lam = _zelkor.laminate


# ---- A, B and D of a 16-ply stack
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

report("getamatrix + getbmatrix + getdmatrix (16 plies)", "vectorised NumPy A, B, D", ours, reference, {}, number=5000, goal=0.25)

# ---- Reuss average of 8 layers
reuss = lam.getreusseffectivestiffness
rng = np.random.default_rng(8)
m = rng.normal(size=(8, 6, 6))
stack = m @ m.transpose(0, 2, 1) + 6 * np.eye(6)  # (8, 6, 6), positive definite
layers = np.asfortranarray(stack.transpose(1, 2, 0))  # (6, 6, 8) as the library takes it
v = rng.dirichlet(np.ones(8))

ours = lambda: reuss(v, layers)
reference = lambda: np.linalg.inv(np.einsum("k,kij->ij", v, np.linalg.inv(stack)))
assert np.allclose(ours(), reference(), rtol=1e-10)

report("getreusseffectivestiffness (8 layers)", "numpy inv(sum v_k inv(C_k))", ours, reference, {}, number=5000, goal=0.5)
