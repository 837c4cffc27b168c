"""Module laminate against NumPy, measured side by side in one run:

* getamatrix, getbmatrix and getdmatrix of a 16-ply stack together against a
  vectorised NumPy lamination theory of the same three matrices (Q-bar of
  every ply at once, heights from the mid-plane); target: ratio <= 0.25.
* getreusseffectivestiffness of 8 layers against the NumPy expression
  inv(sum of v_k inv(C_k)) (the layer inverses batched in one
  numpy.linalg.inv call); target: ratio <= 0.5.

Run by hand: python bench/bench_laminate.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np

import _zelkor
from fixtures.plies import CFRP_ROUND, QUASI_ISOTROPIC, columns
from oracles.clt import clt
from side_by_side import report

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

lam = _zelkor.laminate


# ---- A, B and D of a 16-ply stack
n = 16
props = CFRP_ROUND
elastic = columns(props, n)
angles = np.tile(QUASI_ISOTROPIC, 4)
thickness = np.random.default_rng(1).uniform(0.1, 0.2, n)

ours = lambda: (lam.getamatrix(elastic, angles, thickness), lam.getbmatrix(elastic, angles, thickness),
                lam.getdmatrix(elastic, angles, thickness))
reference = lambda: clt(props, angles, thickness)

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
