"""Matrix and vector arithmetic of module math."""
import numpy as np
import pytest

inf, nan = np.inf, np.nan


def rnd(*shape, seed=0):
    return np.random.default_rng(seed).standard_normal(shape)


@pytest.mark.parametrize("n", range(1, 13))
def test_products_against_numpy(zk, n):
    m = zk.math
    a, b, v = rnd(n, n + 1, seed=n), rnd(n + 1, 3, seed=50 + n), rnd(n + 1, seed=90 + n)
    w = rnd(n, seed=120 + n)
    np.testing.assert_allclose(m.matrixproduct(a, b), a @ b, rtol=1e-12, atol=1e-12)
    np.testing.assert_allclose(m.matrixvectorproduct(a, v), a @ v, rtol=1e-12, atol=1e-12)
    np.testing.assert_allclose(m.vectormatrixproduct(w, a), w @ a, rtol=1e-12, atol=1e-12)
    np.testing.assert_allclose(m.dyadenproduct(w, v), np.outer(w, v), rtol=1e-15)
    np.testing.assert_allclose(m.kroneckerproduct(a, b), np.kron(a, b), rtol=1e-15)
    np.testing.assert_allclose(m.matrixtranspose(a), a.T)
    assert m.dotproduct(w, w) == pytest.approx(w @ w, rel=1e-12)


def test_matrix_product_zero_skip(zk):
    m = zk.math
    a = np.array([[inf, 1.0], [2.0, 3.0]])
    b = np.array([[0.0, 1.0], [1.0, nan]])
    c = m.matrixproduct(a, b)
    np.testing.assert_array_equal(c[:, 0], [1.0, 3.0])     # inf faces a zero: skipped
    assert np.isnan(c[:, 1]).all()                          # NaN propagates into column 2
    with pytest.raises(ValueError):
        m.matrixproduct(np.ones((2, 3)), np.ones((2, 2)))


def test_hadamard(zk):
    m = zk.math
    a = np.array([[inf, 2.0], [nan, -0.0]])
    b = np.array([[0.0, 3.0], [1.0, 5.0]])
    np.testing.assert_array_equal(m.hadamardproduct(a, b)[0], [0.0, 6.0])
    assert np.isnan(m.hadamardproduct(a, b)[1, 0])          # NaN is non-zero
    assert m.hadamardproduct(a, b)[1, 1] == 0.0
    d = m.hadamarddivision(np.array([[1.0, 0.0, 6.0]]), np.array([[0.0, 2.0, 3.0]]))
    np.testing.assert_array_equal(d, [[0.0, 0.0, 2.0]])


def test_in_place_updates_and_copy_flag(zk):
    m = zk.math
    a = np.array([1.0, 2.0])
    r = m.vectorsum(a, [10.0, 20.0])
    np.testing.assert_array_equal(r, [11.0, 22.0])
    np.testing.assert_array_equal(a, [1.0, 2.0])
    assert r is not a
    r = m.vectorsum(a, [10.0, 20.0], overwrite_a=1)
    assert r is a
    np.testing.assert_array_equal(a, [11.0, 22.0])
    np.testing.assert_array_equal(m.vectorsub([5.0, 5.0], [1.0, 2.0]), [4.0, 3.0])
    np.testing.assert_array_equal(m.matrixsum(np.eye(2), np.ones((2, 2))), [[2, 1], [1, 2]])
    np.testing.assert_array_equal(m.matrixsub(np.eye(2), np.ones((2, 2))), [[0, -1], [-1, 0]])
    np.testing.assert_array_equal(m.vectorscalarmultiplication([1.0, 1.0], [1.0, 2.0], 2.0), [3.0, 5.0])
    np.testing.assert_array_equal(
        m.matrixscalarmultiplication(np.ones((2, 2)), np.eye(2), -1.0), [[0, 1], [1, 0]])
    np.testing.assert_array_equal(m.vectoramplify([0.0, 2.0], 3.0), [0.0, 6.0])
    r = m.matrixamplify(np.array([[-0.0, nan], [2.0, 0.0]]), inf)
    assert r[0, 0] == 0.0 and np.signbit(r[0, 0])           # -0 untouched (no NaN from 0*inf)
    assert np.isnan(r[0, 1]) and r[1, 0] == inf and r[1, 1] == 0.0


@pytest.mark.parametrize("alpha,expected", [
    (1.5, "a"), (2.0, "a"), (1.0, "a"), (nan, "a"), (-0.2, "b"), (-1.0, "b"), (0.0, "b"), (0.25, None)])
def test_matrix_shrinkage(zk, alpha, expected):
    a = np.array([[1.0, 0.0], [4.0, -2.0]])
    b = np.array([[3.0, 5.0], [0.0, 6.0]])
    c = zk.math.matrixshrinkage(a, b, alpha)
    want = {"a": a, "b": b, None: 0.25 * a + 0.75 * b}[expected]
    np.testing.assert_allclose(c, want, rtol=1e-15)


def test_symmetrize_and_householder(zk):
    m = zk.math
    a = rnd(4, 4, seed=3)
    np.testing.assert_allclose(m.matrixsymmetrize(a), 0.5 * (a + a.T), rtol=1e-15)
    v = np.array([0.6, 0.8, 0.0])
    h = m.gethouseholdertransformationmatrix(v)
    np.testing.assert_allclose(h, np.eye(3) - 2 * np.outer(v, v), rtol=1e-15)
    np.testing.assert_allclose(h @ h, np.eye(3), atol=1e-15)
    np.testing.assert_allclose(m.gethouseholdertransformationmatrix([2.0]), [[-7.0]])


def test_matrix_diagonal(zk):
    m = zk.math
    a = np.arange(1.0, 17.0).reshape(4, 4)
    np.testing.assert_array_equal(m.matrixdiagonal(a, 0), np.diag(a))
    np.testing.assert_array_equal(m.matrixdiagonal(a, 2), [a[0, 2], a[1, 3]])
    np.testing.assert_array_equal(m.matrixdiagonal(a, -3), [a[3, 0]])
    assert m.matrixdiagonal(a, 4).shape == (0,)
    with pytest.raises(ValueError):
        m.matrixdiagonal(a, 5)
    with pytest.raises(ValueError):
        m.matrixdiagonal(a, -2147483648)


def test_normalize(zk):
    m = zk.math
    z = m.vectornormalize([2.0, nan, 4.0])
    assert z[0] == 0.0 and np.isnan(z[1]) and z[2] == 1.0
    assert np.isnan(m.vectornormalize([3.0, 3.0])).all()
    assert np.isnan(m.vectornormalize([nan, nan])).all()
    np.testing.assert_array_equal(m.matrixnormalize([[1.0, 3.0], [5.0, 2.0]]), [[0, 0.5], [1, 0.25]])


def test_small_products(zk):
    m = zk.math
    a, b, c = np.array([1.0, 2.0, 3.0]), np.array([-1.0, 0.5, 2.0]), np.array([4.0, 0.0, 1.0])
    np.testing.assert_allclose(m.crossproduct(a, b), np.cross(a, b))
    assert m.scalartripleproduct(a, b, c) == pytest.approx(a @ np.cross(b, c))
    np.testing.assert_allclose(m.vectortripleproduct(a, b, c), np.cross(a, np.cross(b, c)))
    with pytest.raises(ValueError):
        m.crossproduct([1.0, 2.0, 3.0, 4.0], b)
    np.testing.assert_array_equal(m.kroneckerproduct([[1.0, 2.0]], [[3.0], [4.0]]), [[3, 6], [4, 8]])
    np.testing.assert_array_equal(m.kroneckerproduct([[1.0, 2.0]], [[5.0]]), [[5, 10]])
    assert m.kroneckerproduct(np.ones((2, 3)), np.ones((3, 2))).shape == (6, 6)


def test_kronecker_extent_overflow_is_refused(zk, zerror):
    m = zk.math
    big = np.ones((65536, 1))
    with pytest.raises(zerror):
        m.kroneckerproduct(big, big)                 # 2^32 rows do not fit the extent type
    with pytest.raises(zerror):
        m.kroneckerproduct(big.T, big.T)


def test_packed_symmetric_product(zk, zerror):
    m = zk.math
    np.testing.assert_array_equal(m.lumatrixvectorproduct([1.0, 2.0, 3.0], [1.0, 1.0]), [3.0, 5.0])
    full = np.array([[1.0, 2.0, 3.0], [2.0, 4.0, 5.0], [3.0, 5.0, 6.0]])
    packed = [1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 99.0]          # surplus values are not read
    x = np.array([1.0, -2.0, 0.5])
    np.testing.assert_allclose(m.lumatrixvectorproduct(packed, x), full @ x)
    with pytest.raises(zerror):
        m.lumatrixvectorproduct([1.0, 2.0], [1.0, 1.0])     # fewer than n(n+1)/2 values


def test_cumulative(zk):
    m = zk.math
    np.testing.assert_array_equal(m.cumulativesum([1.0, 2.0, 3.0]), [1, 3, 6])
    np.testing.assert_array_equal(m.cumulativesum([1.0, 2.0, 3.0], seed=10), [11, 13, 16])
    np.testing.assert_array_equal(m.cumulativeproduct([1.0, 2.0, 3.0]), [0, 0, 0])
    np.testing.assert_array_equal(m.cumulativeproduct([1.0, 2.0, 3.0], seed=2), [2, 4, 12])
    np.testing.assert_array_equal(m.cumulativeproduct([1.0, 2.0, 3.0], seed=1), [1, 2, 6])


def test_extent_checks(zk, zerror):
    m = zk.math
    with pytest.raises(zerror) as e:
        m.meanabsoluteerror([1.0, 2.0, 3.0], [1.0, 2.0, 3.0], n=2)
    assert str(e.value) == "(shape(x, 0) == n) failed for 1st keyword n: meanabsoluteerror:n=2"
    with pytest.raises(ValueError):
        m.dotproduct([1.0, 2.0], [1.0])
    with pytest.raises(ValueError):
        m.matrixvectorproduct(np.ones((2, 3)), [1.0, 2.0])
    with pytest.raises(ValueError):
        m.generalmatrixproduct(1.0, np.ones((2, 3)), np.ones((2, 2)), 0.0, np.ones((2, 2)), "N", "N")
