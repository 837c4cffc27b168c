"""Norms, minors and matrix tests of module math."""
import numpy as np
import pytest

from conftest import run_python

PI = 3.141592653589793


def matrices():
    rng = np.random.default_rng(7)
    return [rng.standard_normal(shape) for shape in [(1, 1), (2, 3), (3, 2), (4, 4), (7, 5)]]


@pytest.mark.parametrize("x", matrices(), ids=lambda x: "x".join(map(str, x.shape)))
def test_matrix_norms_against_numpy(zk, x):
    m = zk.math
    sv = np.linalg.svd(x, compute_uv=False)
    assert m.spectralnorm(x) == pytest.approx(np.linalg.norm(x, 2), rel=1e-13)
    assert m.nuclearnorm(x) == pytest.approx(np.linalg.norm(x, "nuc"), rel=1e-13)
    assert m.matrixnorm(x) == pytest.approx(np.linalg.norm(x, "fro"), rel=1e-14)
    for p in (0.5, 1.0, 3.0):
        assert m.schattennorm(x, p) == pytest.approx(np.sum(sv ** p) ** (1 / p), rel=1e-12)
        assert m.lpmatrixnorm(x, p) == pytest.approx(np.linalg.norm(x.ravel(), p), rel=1e-13)


@pytest.mark.parametrize("p", [0.7, 1.0, 2.0, 4.5])
def test_vector_norms_against_numpy(zk, p):
    m = zk.math
    x = np.random.default_rng(3).standard_normal(9)
    y = np.random.default_rng(4).standard_normal(9)
    assert m.vectornorm(x) == pytest.approx(np.linalg.norm(x), rel=1e-14)
    assert m.lpvectornorm(x, p) == pytest.approx(np.linalg.norm(x, p), rel=1e-13)
    assert m.euclideandistance(x, y) == pytest.approx(np.linalg.norm(x - y), rel=1e-14)
    cos = x @ y / np.linalg.norm(x) / np.linalg.norm(y)
    assert m.euclideanangle(x, y) == pytest.approx(np.arccos(cos), rel=1e-13)


def test_norm_edge_cases(zk):
    m = zk.math
    d = np.diag([3.0, -4.0])
    assert (m.spectralnorm(d), m.nuclearnorm(d), m.schattennorm(d, 2)) == (4.0, 7.0, 5.0)
    assert m.lpvectornorm([1.0, -2.0, 3.0], 1) == 6.0
    # exponents at or below the floor count every non-zero entry as 1
    assert m.lpvectornorm([0.0, 0.0], 0) == 0.0
    assert m.lpvectornorm([0.0, 5.0], -2) == 1.0
    assert m.lpvectornorm([1.0, 5.0], 0) == np.inf
    assert m.vectornorm([]) == 0.0
    assert m.matrixnorm(np.zeros((0, 0))) == 0.0 and m.trace(np.zeros((0, 0))) == 0.0
    assert m.trace(np.arange(9.0).reshape(3, 3)) == 12.0
    assert m.matrixnorm(np.ones((3, 5))) == pytest.approx(np.sqrt(15))


@pytest.mark.parametrize("x,y,angle", [([1.0, 0.0], [0.0, 0.0], PI), ([1.0, 0.0], [-1.0, 0.0], PI),
                                       ([1.0, 0.0], [1.0, 0.0], 0.0), ([0.0, 2.0], [3.0, 0.0], PI / 2)])
def test_euclidean_angle(zk, x, y, angle):
    assert zk.math.euclideanangle(x, y) == pytest.approx(angle, abs=1e-15)


def test_non_finite_entries(zk):
    m = zk.math
    x = np.eye(3)
    x[0, 2] = np.nan
    assert np.isnan(m.spectralnorm(x)) and np.isnan(m.nuclearnorm(x))
    assert np.isnan(m.matrixnorm(x)) and np.isnan(m.lpmatrixnorm(x, 1.5))
    assert m.euclideanangle([np.nan, 1.0], [1.0, 1.0]) == PI  # the NaN cosine is clamped to -1


def test_minors_and_cofactor(zk, record):
    m = zk.math
    a = np.array([[2.0, 3.0, 4.0], [1.0, 5.0, 6.0], [7.0, 8.0, 10.0]])
    assert m.getprincipleminor(a, 1) == 2.0
    assert m.getprincipleminor(a, 2) == pytest.approx(2 * 5 - 3 * 1)
    assert m.getprincipleminor(a, 3) == pytest.approx(np.linalg.det(a))
    for i in range(3):
        for j in range(3):
            sub = np.delete(np.delete(a, i, 0), j, 1)
            assert m.getfirstminor(a, i + 1, j + 1) == pytest.approx(np.linalg.det(sub))
    assert record()[0] == 0
    assert m.getfirstminor(np.eye(3), 2, 2) == 1.0
    assert m.getfirstminor(np.eye(3), 1, 2) == 0.0
    assert record() == (-2, "Singularity in LU-factorization computation")
    assert (m.getcofactor(2.5, 1, 2), m.getcofactor(2.5, 2, 2)) == (-2.5, 2.5)
    assert m.getcofactor(5, 2**31 - 1, 2**31 - 1) == 5.0


@pytest.mark.parametrize("call", ["getfirstminor(np.eye(3), 0, 1)", "getfirstminor(np.eye(3), 1, 4)",
                                  "getfirstminor(np.eye(3), 2, -1)", "getprincipleminor(np.eye(3), 4)",
                                  "getfirstminor(np.ones((3, 2)), 1, 1)", "trace(np.ones((3, 2)))"])
def test_index_and_shape_refusals(zk, zerror, call):
    with pytest.raises(zerror, match="failed for 1st keyword"):
        eval(call, {"np": np, "getfirstminor": zk.math.getfirstminor,
                    "getprincipleminor": zk.math.getprincipleminor, "trace": zk.math.trace})


def test_positive_definite(zk, record):
    m = zk.math
    assert m.ispositivedefinite(np.eye(2)) == 1
    assert m.ispositivedefinite(np.eye(2), tolerance=1.5) == 0
    d = np.diag([1.0, 1e-9])
    assert m.ispositivedefinite(d) == 0 and m.ispositivedefinite(d, tolerance=1e-10) == 1
    # the lower triangle is ignored by the eigenvalues but not by the determinant
    assert m.ispositivedefinite(np.array([[2.0, 1.0], [-1.0, 2.0]])) == 1
    assert record()[0] == 0
    assert m.ispositivedefinite(np.array([[1.0, 1.0], [1.0, 1.0]])) == 0
    assert record() == (-2, "Singularity in LU-factorization computation")
    assert m.ispositivedefinite(np.array([[1.0, np.nan], [np.nan, 1.0]])) == 0


@pytest.mark.parametrize("x,cls", [([1.0, 2.0, 2.0], 1), ([3.0, 2.0, 1.0], -2), ([1.0, 3.0, 2.0], 0),
                                   ([5.0], -2), ([], -2), ([4.0, 4.0, 4.0], -1), ([1.0, 2.0, 3.0], 2),
                                   ([3.0, 3.0, 1.0], -1), ([1.0, np.nan], 0)])
def test_monoticity(zk, x, cls):
    assert zk.math.monoticity(x) == cls


def test_size_checks(zk, zerror):
    m = zk.math
    with pytest.raises(zerror) as e:
        m.vectornorm([1.0, 2.0, 3.0], n=2)
    assert str(e.value) == "(shape(x, 0) == n) failed for 1st keyword n: vectornorm:n=2"
    with pytest.raises(ValueError, match="failed to create array from the 2nd argument `y`"):
        m.euclideandistance([1.0, 2.0], [1.0, 2.0, 3.0])


@pytest.mark.parametrize("call", ["spectralnorm(np.zeros((0, 3)))", "ispositivedefinite(np.zeros((0, 0)))",
                                  "getprincipleminor(np.eye(2), 0)", "getfirstminor(np.ones((1, 1)), 1, 1)"])
def test_empty_matrices_end_the_process(call):
    r = run_python("import numpy as np, _zelkor\n"
                   "print(_zelkor.math.%s)\nprint('returned')" % call)
    assert "returned" not in r.stdout
    assert "DGE" in r.stdout or "DSY" in r.stdout
