"""Power iteration, conjugate gradients, cubic roots and polynomial fitting of module math."""
import numpy as np
import pytest

from conftest import run_python

NO_CONVERGENCE = "No convergence in von Mises eigenvalue computation"
FIT_PROBLEM = "Problem in polynom fitting function"


def spd(n, seed):
    a = np.random.default_rng(seed).standard_normal((n, n))
    return a @ a.T + n * np.eye(n)


# ---------------------------------------------------------------- power iteration

def test_power_iteration_negative_dominant(zk, record):
    val, vec = zk.math.poweriteration(np.diag([2.0, -5.0]))
    assert val == pytest.approx(-5.0, rel=1e-14)
    assert abs(vec[1]) == pytest.approx(1.0) and abs(vec[0]) < 1e-9
    assert record()[0] == 0


@pytest.mark.parametrize("n", [2, 6, 9])
def test_power_iteration_against_numpy(zk, n):
    a = spd(n, n)
    w, v = np.linalg.eigh(a)
    val, vec = zk.math.poweriteration(a)
    assert val == pytest.approx(w[-1], rel=1e-12)
    assert abs(vec @ v[:, -1]) == pytest.approx(1.0, abs=1e-9)


def test_power_iteration_limit_and_start(zk, record):
    m = zk.math
    a = np.diag([1.0, 0.99, 0.5])
    val, vec = m.poweriteration(a, maxiter=3)
    x = np.ones(3)
    for _ in range(3):
        x = a @ x
        x /= np.linalg.norm(x)
    np.testing.assert_allclose(vec, x, rtol=1e-14)
    assert val == pytest.approx(x @ a @ x, rel=1e-14)
    assert record() == (-2, NO_CONVERGENCE)
    # a unit eigenvector as start: no change after the first pass
    val, vec = m.poweriteration(np.diag([3.0, 1.0]), maxiter=1, startvec=[1.0, 0.0])
    assert (val, vec.tolist()) == (3.0, [1.0, 0.0])


def test_power_iteration_without_pass_or_with_nan(zk, record):
    m = zk.math
    val, vec = m.poweriteration(np.eye(2) * 2, maxiter=0, startvec=[3.0, 4.0])
    assert vec.tolist() == [3.0, 4.0] and val == 50.0
    assert record() == (-2, NO_CONVERGENCE)
    # a NaN iterate stays NaN: the iteration stops and says so
    r = run_python("import numpy as np, _zelkor\n"
                   "a = np.full((3, 3), np.nan)\n"
                   "print(_zelkor.math.poweriteration(a, maxiter=2**31 - 1)[0])\n", timeout=60)
    assert r.stdout.strip() == "nan"


def test_power_iteration_checks(zk, zerror):
    m = zk.math
    with pytest.raises(zerror, match="failed for 1st keyword n"):
        m.poweriteration(np.ones((3, 2)))
    with pytest.raises(ValueError, match="`startvec`"):
        m.poweriteration(np.eye(3), startvec=[1.0, 1.0])


# ---------------------------------------------------------------- conjugate gradients

@pytest.mark.parametrize("x0,expected", [([0.0, 0.0], [1 / 11, 7 / 11]), ([1.0, 0.0], [-10 / 11, 7 / 11])])
def test_conjugate_gradient_examples(zk, x0, expected):
    xg = zk.math.conjucategradient(np.array([[4.0, 1.0], [1.0, 3.0]]), [1.0, 2.0], x0)
    np.testing.assert_allclose(xg, expected, rtol=1e-14)


@pytest.mark.parametrize("n", [1, 3, 8, 20])
def test_conjugate_gradient_against_numpy(zk, n):
    a = spd(n, 100 + n)
    b = np.arange(1.0, n + 1)
    x0 = np.full(n, 0.5)
    xg = zk.math.conjucategradient(a, b, x0)
    np.testing.assert_allclose(x0 + xg, np.linalg.solve(a, b), rtol=1e-9, atol=1e-12)


def test_conjugate_gradient_exact_start_and_checks(zk, zerror):
    m = zk.math
    a = np.array([[4.0, 1.0], [1.0, 3.0]])
    assert m.conjucategradient(a, [5.0, 4.0], [1.0, 1.0]).tolist() == [0.0, 0.0]
    with pytest.raises(zerror) as e:
        m.conjucategradient(np.ones((3, 2)), [1.0, 1.0], [0.0, 0.0])
    assert str(e.value) == "(m == n) failed for 2nd keyword m: conjucategradient:m=2"
    with pytest.raises(ValueError, match="`b`"):
        m.conjucategradient(a, [1.0, 1.0, 1.0], [0.0, 0.0])


# ---------------------------------------------------------------- cubic equations

@pytest.mark.parametrize("p,q,roots", [(-3.0, 0.0, (-3 ** 0.5, 0.0, 3 ** 0.5)), (3.0, -4.0, (1.0, 1.0, 1.0)),
                                       (0.0, 0.0, (0.0, 0.0, 0.0)), (-7.0, 6.0, (-3.0, 1.0, 2.0))])
def test_special_case(zk, p, q, roots):
    assert zk.math.specialcase(p, q) == pytest.approx(roots, abs=1e-14)


@pytest.mark.parametrize("coef,roots", [((1.0, -6.0, 11.0, -6.0), (1.0, 2.0, 3.0)),
                                        ((2.0, 0.0, 0.0, -16.0), (2.0, 2.0, 2.0)),
                                        ((-1.0, 0.0, 4.0, 0.0), (-2.0, 0.0, 2.0))])
def test_solution3pe(zk, coef, roots):
    assert zk.math.solution3pe(*coef) == pytest.approx(roots, abs=1e-13)


def test_solution3pe_against_numpy(zk):
    rng = np.random.default_rng(5)
    for _ in range(50):
        c = rng.uniform(-5, 5, 4)
        x = np.array(zk.math.solution3pe(*c))
        r = np.roots(c)
        real = np.sort(r[np.abs(r.imag) < 1e-7].real)
        if len(real) == 3:
            np.testing.assert_allclose(x, real, atol=1e-8)
        elif len(real) == 1:
            np.testing.assert_allclose(x, real[0], atol=1e-8)


def test_cubic_degenerate_inputs(zk):
    m = zk.math
    assert (m.cuberoot(-8.0), m.cuberoot(27.0)) == pytest.approx((-2.0, 3.0), rel=1e-15)
    assert m.cuberoot(0.0) == 0.0 and np.isnan(m.cuberoot(np.nan))
    assert all(np.isnan(v) for v in m.solution3pe(0.0, 1.0, 2.0, 3.0))
    assert all(np.isnan(v) for v in m.specialcase(np.nan, 1.0))


# ---------------------------------------------------------------- polynomial fitting

def test_polynomial_fitting(zk, record):
    m = zk.math
    np.testing.assert_allclose(m.polynomialfitting([0.0, 1.0, 2.0, 3.0], [1.0, 3.0, 7.0, 13.0], 2),
                               [1.0, 1.0, 1.0], rtol=1e-10)
    np.testing.assert_allclose(m.polynomialfitting([0.0, 1.0, 2.0], [1.0, 3.0, 5.0], 1), [1.0, 2.0],
                               rtol=1e-12)
    rng = np.random.default_rng(2)
    x = np.linspace(-2.0, 3.0, 25)
    y = rng.standard_normal(25)
    for d in (0, 1, 4):
        np.testing.assert_allclose(m.polynomialfitting(x, y, d), np.polyfit(x, y, d)[::-1],
                                   rtol=1e-8, atol=1e-10)
    assert record()[0] == 0
    assert m.polynomialfitting([1.0, 1.0, 1.0], [1.0, 2.0, 3.0], 1).tolist() == [0.0, 0.0]
    assert record() == (-2, FIT_PROBLEM)


def test_polynomial_fitting_sizes(zk, zerror, record):
    m = zk.math
    # a shorter vy pairs with the first points only
    assert m.polynomialfitting([0.0, 1.0, 2.0], [2.0, 2.0], 0) == pytest.approx([4.0 / 3.0])
    with pytest.raises(zerror, match=r"\(shape\(vy, 0\) <= shape\(vx, 0\)\) failed for 2nd argument vy"):
        m.polynomialfitting([0.0, 1.0], [1.0, 2.0, 3.0], 1)
    with pytest.raises(ValueError):
        m.polynomialfitting([0.0, 1.0], [1.0, 2.0], -2)
    assert not m.polynomialfitting([0.0, 1.0], [1.0, 2.0], 5000).any()
    assert record() == (-2, FIT_PROBLEM)


def test_polynomial_fitting_degree_minus_one_ends_the_process():
    r = run_python("import _zelkor\nprint(_zelkor.math.polynomialfitting([1.0, 2.0], [1.0, 2.0], -1))\n"
                   "print('returned')")
    assert "returned" not in r.stdout and "DGETRF" in r.stdout
