"""Principal stresses of a six-component stress: lamina.getprincipals against
numpy.linalg.eigvalsh of the same tensor (built inside the timed NumPy
expression), measured side by side.  Target: time ratio <= 0.25.

Run by hand: python bench/bench_lamina_principals.py
"""
import timeit

import numpy as np

import _zelkor

principals = _zelkor.lamina.getprincipals
s = np.array([120.0, -45.0, 30.0, 12.0, -8.0, 25.0])  # Voigt order


def ours():
    return principals(s)


def numpy_eigvalsh():
    return np.linalg.eigvalsh(np.array([[s[0], s[5], s[4]], [s[5], s[1], s[3]], [s[4], s[3], s[2]]]))[::-1]


assert np.allclose(ours(), numpy_eigvalsh(), rtol=1e-12)


def seconds_per_call(fn, number=20000, repeat=7):
    return min(timeit.repeat(fn, number=number, repeat=repeat)) / number


t_ours = seconds_per_call(ours)
t_numpy = seconds_per_call(numpy_eigvalsh)
print("%-32s %8.3f us" % ("lamina.getprincipals", 1e6 * t_ours))
print("%-32s %8.3f us" % ("numpy.linalg.eigvalsh", 1e6 * t_numpy))
ratio = t_ours / t_numpy
print("time ratio ours/numpy = %.3f (target <= 0.25): %s" % (ratio, "met" if ratio <= 0.25 else "NOT met"))
