"""Inputs of recorded test data whose bits no processor, BLAS kernel or
system library can change.

Recorded data (the histories, the recorded results) pin down the library's
results bit for bit, so every input they give the library, and every value
a Python material function of theirs returns to it, is computed only by
operations whose result IEEE 754 fixes: literals, integers and short binary
fractions, the basic operations of one rounding (+, -, *, /, sqrt) applied
elementwise, exact rational arithmetic rounded once (inverse), products
summed exactly and rounded once (matmul), and normal draws that the
generator makes without the C library's exponential or logarithm (normal).
Never NumPy's BLAS or LAPACK (np.linalg, @, np.dot, np.matmul, np.einsum,
np.linalg.norm), whose bits follow the kernel OpenBLAS picks for the
processor, nor NumPy's or the C library's transcendental functions (np.sin,
np.exp, np.power, ...), whose SIMD loops and variants are picked by
processor features.
"""
import math
from fractions import Fraction

import numpy as np


def normal(rng, scale=1.0, size=None):
    """rng.normal(scale=scale, size=size), checked to have drawn every value
    on the generator's fast path: one 64-bit word each, a value that is an
    integer times a table constant (one rounding, then the scale: one
    more).  The other paths decide with exp or log1p of the C library,
    whose variants differ by processor; a draw that took one raises, and
    the caller takes another seed."""
    bits = rng.bit_generator
    if not isinstance(bits, np.random.PCG64):
        raise TypeError("normal() checks draws of a PCG64 generator, not %s" % type(bits).__name__)
    before = bits.state
    values = rng.normal(scale=scale, size=size)
    expected = np.random.PCG64()
    expected.state = before
    expected.advance(np.size(values))  # (also empties the buffer of 32-bit draws, which normal leaves alone)
    if expected.state["state"] != bits.state["state"]:
        raise ValueError("a normal draw of %s values left the generator's table path (it used the C library's "
                         "exp or log1p): take another seed" % np.size(values))
    return values


def inverse(matrix):
    """The inverse of a square matrix by Gauss-Jordan elimination in exact
    rational arithmetic, each entry rounded once to the nearest double."""
    a = [[Fraction(float(x)) for x in row] for row in np.asarray(matrix, float)]
    n = len(a)
    if any(len(row) != n for row in a):
        raise ValueError("inverse() of a matrix that is not square")
    inv = [[Fraction(int(i == j)) for j in range(n)] for i in range(n)]
    for col in range(n):
        pivot = next((r for r in range(col, n) if a[r][col] != 0), None)
        if pivot is None:
            raise ZeroDivisionError("inverse() of a singular matrix")
        a[col], a[pivot] = a[pivot], a[col]
        inv[col], inv[pivot] = inv[pivot], inv[col]
        p = a[col][col]
        a[col] = [x / p for x in a[col]]
        inv[col] = [x / p for x in inv[col]]
        for r in range(n):
            if r != col and a[r][col] != 0:
                f = a[r][col]
                a[r] = [x - f * y for x, y in zip(a[r], a[col])]
                inv[r] = [x - f * y for x, y in zip(inv[r], inv[col])]
    return np.array([[float(x) for x in row] for row in inv])


def matmul(a, b):
    """a @ b (b a matrix or a vector), each entry the exactly rounded sum
    (math.fsum) of the IEEE products of a row and a column."""
    a = np.asarray(a, float)
    b = np.asarray(b, float)
    vector = b.ndim == 1
    bm = b[:, None] if vector else b
    if a.ndim != 2 or a.shape[1] != bm.shape[0]:
        raise ValueError("matmul() of shapes %s and %s" % (a.shape, b.shape))
    out = np.array([[math.fsum(x * y for x, y in zip(row.tolist(), col.tolist())) for col in bm.T] for row in a])
    return out[:, 0] if vector else out.reshape(a.shape[0], bm.shape[1])
