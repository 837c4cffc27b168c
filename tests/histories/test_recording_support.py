"""The helpers of the recorded data: exact inputs (tests/exact_inputs.py)
and the platform description (tests/platform_info.py)."""
import math
from fractions import Fraction

import numpy as np
import pytest

import build_tree
import exact_inputs
import platform_info


def test_inverse_is_the_exact_inverse_rounded_once():
    # an integer matrix whose inverse has short binary fractions: exact
    m = np.array([[2.0, 1.0, 0.0], [1.0, 2.0, 1.0], [0.0, 1.0, 2.0]])
    assert exact_inputs.inverse(m).tolist() == [[0.75, -0.5, 0.25], [-0.5, 1.0, -0.5], [0.25, -0.5, 0.75]]
    # a pivot that needs a row exchange
    assert exact_inputs.inverse([[0.0, 2.0], [4.0, 0.0]]).tolist() == [[0.0, 0.25], [0.5, 0.0]]
    # each entry is the nearest double of the exact rational inverse
    m = np.diag([1e-4, 2e-4, 2e-4, 3e-4, 3e-4, 4e-4]) + 1e-5
    inv = exact_inputs.inverse(m)
    f = [[Fraction(float(x)) for x in row] for row in m]
    for i in range(6):
        for j in range(6):
            # the exact product of m and the rounded inverse is the identity to rounding
            exact = sum(f[i][k] * Fraction(float(inv[k, j])) for k in range(6))
            assert abs(float(exact) - (i == j)) < 1e-12
    # and it is the same for the diagonal matrix as 1/d, rounded once
    d = [1e-4, 2e-4, 2e-4, 3e-4, 3e-4, 4e-4]
    assert (exact_inputs.inverse(np.diag(d)) == np.diag([1.0 / x for x in d])).all()
    with pytest.raises(ZeroDivisionError):
        exact_inputs.inverse([[1.0, 2.0], [2.0, 4.0]])


def test_matmul_sums_the_products_exactly():
    a = np.array([[1e16, 1.0, -1e16], [3.0, 4.0, 5.0]])
    v = np.array([1.0, 1.0, 1.0])
    # the sum in order would lose the 1.0
    assert exact_inputs.matmul(a, v).tolist() == [1.0, 12.0]
    b = np.arange(12.0).reshape(3, 4)
    assert (exact_inputs.matmul(a[1:], b) == np.array([[math.fsum(a[1] * b[:, j]) for j in range(4)]])).all()
    assert exact_inputs.matmul(a, b).shape == (2, 4)
    with pytest.raises(ValueError):
        exact_inputs.matmul(a, np.ones(2))


def test_normal_refuses_draws_off_the_table_path():
    # the first values of seed 0 are all on the table path: the same values as rng.normal
    values = exact_inputs.normal(np.random.default_rng(0), scale=1e-3, size=(2, 6))
    assert (values == np.random.default_rng(0).normal(scale=1e-3, size=(2, 6))).all()
    # a draw this long takes the C library's exp or log1p somewhere
    with pytest.raises(ValueError, match="take another seed"):
        exact_inputs.normal(np.random.default_rng(0), size=1000)
    # draws after 32-bit integers (which leave a half word buffered) are checked alike
    rng = np.random.default_rng(0)
    rng.integers(0, 4, size=3)
    exact_inputs.normal(rng, size=4)


FIELDS = [  # (field, whether it decides bits)
    ("machine", True), ("processor", False), ("processor features", True), ("C library", True),
    ("compiler", True), ("compile flags", True), ("shared BLAS/LAPACK", False), ("Python", False),
    ("NumPy", True), ("NumPy BLAS", False), ("NumPy BLAS kernel", True)]


def test_platform_description():
    """The running platform, with the compiler and flags of the build tree
    of the installed module (needs that tree)."""
    now = build_tree.for_test(platform_info.running)
    assert list(now) == [field for field, _ in FIELDS]
    assert all(isinstance(v, str) and v for v in now.values())
    assert now["NumPy"] == np.__version__
    assert "-ffp-contract=off" in now["compile flags"].split()
    same = platform_info.mismatch(dict(now))
    assert "*" not in same.split("\n", 1)[1]
    assert "no platform kept" in platform_info.mismatch(None)


@pytest.mark.parametrize("field, decides", FIELDS)
def test_mismatch_stars_only_what_decides_bits(field, decides):
    """Both values of a differing field are shown; the star marks a field
    that decides bits (the processor model, say, is only named).  The
    running platform with build data of its own: no build tree needed."""
    now = platform_info.describe({"compiler": "GNU 12.2.0", "compile flags": "-O3 -ffp-contract=off"})
    lines = platform_info.mismatch(dict(now, **{field: "another value"}), now).split("\n")
    shown = [k for k, line in enumerate(lines) if line[4:].startswith(field + " ") and "recorded on:" in line]
    assert len(shown) == 1, lines
    line = lines[shown[0]]
    assert line.startswith("  * " if decides else "    ") and line.endswith("recorded on: another value")
    assert lines[shown[0] + 1].endswith("running on:  " + now[field])
    assert sum(line.startswith("  * ") for line in lines) == decides
