"""Sub-laminate buckling: sublaminate.getsublambucklingstrain for a four-ply
stack against a NumPy reference of the same computation on the same data
(classical laminate A, B, D, the laminate matrix and its inverse, the reduced
bending stiffness, the Ritz tables scaled and summed, scipy.linalg.eigh of the
6 x 6 pair with the bending matrix positive definite), measured side by side.  Target: time ratio <= 0.5.

Run by hand: python bench/bench_sublaminate.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np
import scipy.linalg

import _zelkor
from fixtures.plies import CFRP, QUASI_ISOTROPIC, columns
from side_by_side import report

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

sl = _zelkor.sublaminate
elastic = columns(CFRP, 4)
angles = np.array(QUASI_ISOTROPIC)
thick = np.full(4, 0.25)
dsize = np.array([20.0, 15.0, 30.0])
nglob = np.array([-1.0, 0.0, 0.0])
KG = [sl.getkgellipse(c) for c in (1, 2, 3)]
KK = [sl.getkkellipse(c) for c in (1, 2, 3, 4, 5)]


def qbar(p, deg):
    e1, e2, nu12, g12 = p[0], p[1], p[3], p[6]
    nu21 = nu12 * e2 / e1
    f = 1.0 - nu12 * nu21
    q = np.array([[e1 / f, nu12 * e2 / f, 0.0], [nu12 * e2 / f, e2 / f, 0.0], [0.0, 0.0, g12]])
    c, s = np.cos(np.radians(deg)), np.sin(np.radians(deg))
    t = np.array([[c * c, s * s, 2 * c * s], [s * s, c * c, -2 * c * s], [-c * s, c * s, c * c - s * s]])
    r = np.diag([1.0, 1.0, 2.0])
    return np.linalg.inv(t) @ q @ r @ t @ np.linalg.inv(r)


def abd_of(deg):
    z = np.concatenate([[0.0], np.cumsum(thick)]) - thick.sum() / 2
    a, b, d = np.zeros((3, 3)), np.zeros((3, 3)), np.zeros((3, 3))
    for k in range(4):
        q = qbar(elastic[:, k], deg[k])
        a += q * (z[k + 1] - z[k])
        b += q * (z[k + 1] ** 2 - z[k] ** 2) / 2
        d += q * (z[k + 1] ** 3 - z[k] ** 3) / 3
    return a, b, d, np.block([[a, b], [b, d]])


def reference():
    a, b, th = dsize
    abd0 = abd_of(angles)[3]
    a11 = np.linalg.inv(abd0)[0, 0]
    am, bm, dm, abd = abd_of(angles - th)
    abdinv = np.linalg.inv(abd)
    dred = dm - bm @ np.linalg.inv(am) @ bm
    kk = (dred[0, 0] * b / a ** 3 * KK[0] + dred[1, 1] * a / b ** 3 * KK[1]
          + (dred[0, 1] + 2 * dred[2, 2]) / (a * b) * KK[2] + dred[0, 2] / a ** 2 * KK[3] + dred[1, 2] / b ** 2 * KK[4])
    c, s = np.cos(np.radians(th)), np.sin(np.radians(th))
    t = np.array([[c * c, s * s, 2 * c * s], [s * s, c * c, -2 * c * s], [-c * s, c * s, c * c - s * s]])
    n = abd[:3, :3] @ (abdinv[:3, :3] @ (t @ -nglob))
    kg = b / a * n[0] * KG[0] + a / b * n[1] * KG[1] + n[2] * KG[2]
    # mu of kg c = mu kk c (kk positive definite); the load factor is 1/mu of
    # largest magnitude.
    w = scipy.linalg.eigh(kg, kk, eigvals_only=True)
    mu = w[np.argmax(np.abs(w))]
    return a11 / mu, 1.0 / (mu * thick.sum())


def ours():
    return sl.getsublambucklingstrain(dsize, nglob, elastic, angles, thick, 1)


eps, nx, _ = ours()
ref = reference()
assert np.allclose((eps, nx), ref, rtol=1e-8), ((eps, nx), ref)


report("sublaminate.getsublambucklingstrain (4 plies)", "NumPy/SciPy reference", ours, reference, {}, number=2000,
       goal=0.5)
