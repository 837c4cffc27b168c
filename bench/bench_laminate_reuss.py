"""Effective stiffness: laminate.getreusseffectivestiffness of 8 layers
against the NumPy expression inv(sum of v_k inv(C_k)) (the layer inverses
batched in one numpy.linalg.inv call), measured side by side.
Target: time ratio <= 0.5.

Run by hand: python bench/bench_laminate_reuss.py
"""
import timeit

import numpy as np

import _zelkor

reuss = _zelkor.laminate.getreusseffectivestiffness
rng = np.random.default_rng(8)
m = rng.normal(size=(8, 6, 6))
stack = m @ m.transpose(0, 2, 1) + 6 * np.eye(6)  # (8, 6, 6), positive definite
layers = np.asfortranarray(stack.transpose(1, 2, 0))  # (6, 6, 8) as the library takes it
v = rng.dirichlet(np.ones(8))

ours = lambda: reuss(v, layers)
reference = lambda: np.linalg.inv(np.einsum("k,kij->ij", v, np.linalg.inv(stack)))
assert np.allclose(ours(), reference(), rtol=1e-10)


def seconds_per_call(fn, number=20000, repeat=7):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number


t_ours, t_numpy = seconds_per_call(ours), seconds_per_call(reference)
print("%-44s %8.3f us" % ("getreusseffectivestiffness (8 layers)", 1e6 * t_ours))
print("%-44s %8.3f us" % ("numpy inv(sum v_k inv(C_k))", 1e6 * t_numpy))
r = t_ours / t_numpy
print("time ratio ours/numpy = %.3f (target <= 0.5): %s" % (r, "met" if r <= 0.5 else "NOT met"))
