"""Dense linear algebra of module math against numpy.linalg."""
import math

import numpy as np
import pytest

from conftest import run_python

MARKER = -1.7976931348623157e308
SIZES = list(range(1, 13))


def well_conditioned(n, seed, spd=False):
    rng = np.random.default_rng(seed)
    a = rng.standard_normal((n, n))
    if spd:
        return np.asfortranarray(a @ a.T + n * np.eye(n))
    return np.asfortranarray(a + 2 * n * np.eye(n))


def assert_rel(actual, expected, rtol=1e-12):
    scale = max(1.0, float(np.max(np.abs(expected)))) if np.size(expected) else 1.0
    assert np.max(np.abs(np.asarray(actual) - expected), initial=0.0) <= rtol * scale


def error_record(zk):
    return zk.errorhandling


@pytest.mark.parametrize("n", SIZES)
def test_against_numpy(zk, n):
    m = zk.math
    a = well_conditioned(n, n)
    s = well_conditioned(n, 100 + n, spd=True)
    assert_rel(m.matrixinverse(a), np.linalg.inv(a))
    assert_rel(m.matrixeigenvalues(s), np.linalg.eigvalsh(s))
    z, w = m.matrixeigenvectors(s)
    assert_rel(w, np.linalg.eigvalsh(s))
    assert_rel(z.T @ s @ z, np.diag(w))          # sign-free check of the vectors
    assert_rel(z.T @ z, np.eye(n))
    c = m.choleskyfactorization(s)
    assert_rel(np.triu(c), np.linalg.cholesky(s).T)
    assert_rel(m.lufactdeterminant(a), np.linalg.det(a))
    assert_rel(m.matrixproduct(a, s), a @ s)
    assert m.determinant(a) == pytest.approx(np.linalg.det(a), rel=1e-12)
    u, sv, v = m.singularvaluedecomposition(a)
    assert_rel(np.diag(sv), np.linalg.svd(a, compute_uv=False))
    assert_rel(u @ sv @ v, a)


@pytest.mark.parametrize("shape", [(1, 1), (2, 3), (3, 2), (5, 5), (12, 7)])
def test_singular_value_decomposition(zk, shape):
    rng = np.random.default_rng(sum(shape))
    a = rng.standard_normal(shape)
    u, s, v = zk.math.singularvaluedecomposition(a)
    mm, nn = shape
    assert u.shape == (mm, mm) and s.shape == (mm, nn) and v.shape == (nn, nn)
    sv = np.linalg.svd(a, compute_uv=False)
    assert_rel(np.diag(s)[:len(sv)], sv)
    assert np.count_nonzero(s) == np.count_nonzero(sv)       # zero off the diagonal
    assert_rel(u @ s @ v, a)                      # v holds V transposed
    assert_rel(u.T @ u, np.eye(mm))
    assert_rel(v @ v.T, np.eye(nn))


def test_singular_value_decomposition_of_non_finite_matrices_ends():
    # one NaN or infinity among finite entries: LAPACK's QR iteration did
    # not end on these; they give NaN vectors and singular values (and norms)
    r = run_python("""
import numpy as np, _zelkor
m = _zelkor.math
for shape, at, v in (((3, 3), (0, 1), np.nan), ((3, 3), (0, 0), np.inf), ((2, 4), (1, 1), -np.inf),
                     ((4, 2), (1, 0), np.nan)):
    a = np.ones(shape) + np.eye(*shape)
    a[at] = v
    u, s, vt = m.singularvaluedecomposition(a)
    assert np.isnan(u).all() and np.isnan(vt).all() and np.isnan(np.diag(s)).all(), shape
    assert not s[~np.eye(*shape, dtype=bool)].any(), shape
    assert np.isnan([m.spectralnorm(a), m.nuclearnorm(a), m.schattennorm(a, 3.0)]).all(), shape
print("done")
""", timeout=60)
    assert r.stdout.strip() == "done", r.stdout + r.stderr


def test_inverse_of_singular_matrix_returns_lu_factors(zk):
    eh = error_record(zk)
    eh.rsxerr(1)
    a = np.array([[1.0, 2.0], [2.0, 4.0]])
    ainv = zk.math.matrixinverse(a)
    # dgetrf: no swap (|2| > |1| -> swap rows), L21 = 0.5, U = [[2, 4], [0, 0]]
    np.testing.assert_allclose(ainv, [[2.0, 4.0], [0.5, 0.0]])
    assert eh.errstat == -2
    assert bytes(eh.errstring).decode().rstrip() == "Matrix inverse becomes numerically singular!"
    eh.rsxerr(1)


def test_lu_determinant_sign_and_singular(zk):
    m = zk.math
    # one row swap: det [[0, 1], [1, 0]] = -1; [[1, 2], [3, 4]] needs a swap too
    assert m.lufactdeterminant([[0.0, 1.0], [1.0, 0.0]]) == -1.0
    assert m.lufactdeterminant([[1.0, 2.0], [3.0, 4.0]]) == pytest.approx(-2.0, rel=1e-15)
    assert m.lufactdeterminant([[2.0, 0.0], [0.0, 3.0]]) == 6.0
    eh = error_record(zk)
    eh.rsxerr(1)
    assert m.lufactdeterminant([[1.0, 2.0], [2.0, 4.0]]) == 0.0
    assert eh.errstat == -2
    assert bytes(eh.errstring).decode().rstrip() == "Singularity in LU-factorization computation"
    eh.rsxerr(1)


@pytest.mark.parametrize("a,pdflag,expected", [
    ([[7.5]], -1, 7.5),
    ([[1.0, 2.0], [3.0, 4.0]], -1, -2.0),
    ([[1.0, 2.0], [3.0, 4.0]], 1, 10.0),
    ([[1.0, 2.0, 3.0], [4.0, 5.0, 6.0], [7.0, 8.0, 10.0]], -1, -3.0),
    ([[1.0, 1.0, 1.0], [1.0, 1.0, 1.0], [1.0, 1.0, 1.0]], 1, 6.0),   # permanent = 3!
    (np.zeros((0, 0)), -1, 0.0),
])
def test_determinant(zk, a, pdflag, expected):
    assert zk.math.determinant(a, pdflag=pdflag) == expected


def test_determinant_default_flag_and_nan(zk):
    m = zk.math
    assert m.determinant([[1.0, 2.0], [3.0, 4.0]]) == -2.0
    # the minor is evaluated even when its entry of the first row is 0
    assert np.isnan(m.determinant([[0.0, 1.0], [1.0, np.inf]]))


def test_determinant_permanent_of_larger_matrix(zk):
    n = 9
    a = np.ones((n, n))
    assert zk.math.determinant(a, pdflag=1) == 362880.0      # 9!
    assert zk.math.determinant(a) == 0.0


@pytest.mark.parametrize("pdflag", [1, 0, 2])
def test_determinant_other_sums_refused_from_order_23(zk, zerror, pdflag):
    with pytest.raises(zerror, match=r"^\(pdflag == -1 \|\| n <= 22\) failed for 1st keyword n: "
                                     r"determinant:n=23$"):
        zk.math.determinant(np.ones((23, 23)), pdflag=pdflag)
    assert zk.math.determinant(np.eye(23)) == 1.0


def test_permanent_of_order_22(zk):
    assert zk.math.determinant(np.ones((22, 22)), pdflag=1) == pytest.approx(math.factorial(22), rel=1e-12)


@pytest.mark.parametrize("n", [16, 30])
def test_determinant_of_larger_orders_finishes(zk, n):
    a = well_conditioned(n, n) / n
    assert zk.math.determinant(a) == pytest.approx(np.linalg.det(a), rel=1e-11)


def test_eigen_requests(zk):
    m = zk.math
    s = np.array([[2.0, 1.0], [1.0, 2.0]])
    z, w = m.matrixeigenvectors(s)
    np.testing.assert_allclose(w, [1.0, 3.0])
    e = np.array([-1.0, 0.0])                      # one non-negative entry: no request
    z, w = m.matrixeigenvectors(s, eigvals=e)
    np.testing.assert_array_equal(w, [-1.0, 0.0])
    e = np.array([-5.0, np.nan])                   # NaN does not clear the request
    z, w = m.matrixeigenvectors(s, eigvals=e)
    np.testing.assert_allclose(w, [1.0, 3.0])
    assert np.isnan(e[1])                          # caller's array untouched (copy)
    e = np.array([-1.0, -1.0])
    z, w = m.matrixeigenvectors(s, eigvals=e, overwrite_eigvals=1)
    assert w is e
    np.testing.assert_allclose(e, [1.0, 3.0])


def test_eigen_routines_read_the_upper_triangle(zk):
    m = zk.math
    a = np.array([[2.0, 1.0], [-7.0, 2.0]])       # lower entry ignored
    np.testing.assert_allclose(m.matrixeigenvalues(a), [1.0, 3.0])
    z, w = m.matrixeigenvectors(a)
    np.testing.assert_allclose(w, [1.0, 3.0])
    assert abs(abs(z[0, 0]) - np.sqrt(0.5)) < 1e-15


def test_cholesky(zk):
    m = zk.math
    a = np.array([[4.0, 2.0], [-9.0, 5.0]])       # strictly lower entry kept
    np.testing.assert_allclose(m.choleskyfactorization(a), [[2.0, 1.0], [-9.0, 2.0]])
    c = m.choleskyfactorization([[1.0, 2.0], [2.0, 1.0]])
    assert (c == MARKER).all()
    assert m.choleskyfactorization(np.zeros((0, 0))).shape == (0, 0)


def test_general_matrix_product(zk):
    m = zk.math
    rng = np.random.default_rng(7)
    a = rng.standard_normal((3, 4))
    b = rng.standard_normal((4, 2))
    c = rng.standard_normal((3, 2))
    np.testing.assert_allclose(m.generalmatrixproduct(1.0, a, b, 0.0, c, "N", "N"), a @ b)
    np.testing.assert_allclose(m.generalmatrixproduct(2.0, a, b, -1.0, c, "n", "N"),
                               2 * a @ b - c)
    # "t": a is read as its values in column order as a k x m matrix
    sq = rng.standard_normal((3, 3))
    b3 = rng.standard_normal((3, 2))
    np.testing.assert_allclose(m.generalmatrixproduct(1.0, sq, b3, 0.0, c, "t", "N"), sq.T @ b3)
    a2 = rng.standard_normal((2, 3))              # m=2, k=3: stored values read as 3 x 2
    b2 = rng.standard_normal((3, 2))
    atrans = a2.flatten(order="F").reshape((3, 2), order="F").T
    np.testing.assert_allclose(m.generalmatrixproduct(1.0, a2, b2, 0.0, np.zeros((2, 2)), "T", "C"),
                               atrans @ b2.flatten(order="F").reshape((2, 3), order="F").T)


def test_modal_assurance_criterion(zk):
    m = zk.math
    assert m.vectormodalassurancecriterion([1.0, 2.0], [2.0, 4.0]) == pytest.approx(1.0)
    assert m.vectormodalassurancecriterion([1.0, 0.0], [0.0, 3.0]) == 0.0
    assert np.isnan(m.vectormodalassurancecriterion([0.0, 0.0], [1.0, 1.0]))
    s = well_conditioned(4, 3, spd=True)
    mac = m.matrixmodalassurancecriterion(s, s)
    np.testing.assert_allclose(mac, np.eye(4), atol=1e-12)
    d = np.diag([3.0, 1.0, 2.0])
    mac = m.matrixmodalassurancecriterion(d, np.diag([1.0, 2.0, 3.0]))
    # ascending eigenvalues: columns e2, e3, e1 against e1, e2, e3
    np.testing.assert_allclose(mac, [[0, 1, 0], [0, 0, 1], [1, 0, 0]], atol=1e-15)


def test_square_extent_checks(zk, zerror):
    m = zk.math
    with pytest.raises(zerror) as e:
        m.matrixinverse(np.eye(4), n=3)
    assert str(e.value) == "(shape(a, 0) == n) failed for 1st keyword n: matrixinverse:n=3"
    with pytest.raises((zerror, ValueError)):
        m.matrixinverse(np.ones((3, 2)))
    with pytest.raises((zerror, ValueError)):
        m.determinant(np.ones(3))


@pytest.mark.parametrize("call,routine,arg", [
    ("m.matrixinverse(np.zeros((0, 0)))", "DGETRF", 4),
    ("m.lufactdeterminant(np.zeros((0, 0)))", "DGETRF", 4),
    ("m.matrixeigenvalues(np.zeros((0, 0)))", "DSYTRD", 4),
    ("m.matrixeigenvectors(np.zeros((0, 0)))", "DSYEV", 5),
    ("m.singularvaluedecomposition(np.zeros((0, 3)))", "DGESVD", 9),
    ("m.singularvaluedecomposition(np.zeros((3, 0)))", "DGESVD", 11),
    ("m.generalmatrixproduct(1.0, np.ones((2, 2)), np.ones((2, 2)), 0.0, np.ones((2, 2)), 'X', 'N')",
     "DGEMM", 1),
    ("m.generalmatrixproduct(1.0, np.ones((2, 2)), np.ones((2, 2)), 0.0, np.ones((2, 2)), '', 'N')",
     "DGEMM", 1),
])
def test_illegal_lapack_argument_ends_process(call, routine, arg):
    r = run_python("import numpy as np, _zelkor; m = _zelkor.math\n%s\nprint('survived')" % call)
    assert r.returncode == 1
    assert r.stdout == " ** On entry to %s parameter number %2d had an illegal value\n" % (routine, arg)
