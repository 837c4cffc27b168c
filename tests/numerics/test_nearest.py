"""Nearest positive-definite and correlation matrices of module math."""
import numpy as np
import pytest

from conftest import run_python

EPS = 2.0 ** -52


# ---------------------------------------------------------------- references

def sym(a):
    return (a + a.T) / 2


def projected_spd(a):
    lam, v = np.linalg.eigh(sym(a))
    return sym((v * np.maximum(lam, 0.0)) @ v.T)


def cholesky_ok(a):
    try:
        np.linalg.cholesky(a)  # same test on the (symmetric) matrices used here
        return True
    except np.linalg.LinAlgError:
        return False


def nearest_spd(a):
    """Higham's symmetric polar-factor construction with diagonal shifts."""
    b = sym(a)
    _, s, vt = np.linalg.svd(b)
    h = vt.T @ np.diag(s) @ vt
    pd = sym((b + h) / 2)
    k = 1
    while not cholesky_ok(pd):
        pd += (EPS - k * k * np.linalg.eigvalsh(pd).min()) * np.eye(len(a))
        k += 1
    return pd


def nearest_correlation(a, w=None, tol=None, maxiter=100):
    """Higham's alternating projections with Dykstra's correction."""
    n = len(a)
    w = np.ones(n) if w is None else np.asarray(w, float)
    wh = np.sqrt(np.outer(w, w))
    tol = n * EPS if tol is None else max(tol, EPS)
    x, y, ds = a.copy(), a.copy(), np.zeros_like(a)
    for _ in range(maxiter):
        xold, r = x, y - ds
        p = projected_spd(wh * r)
        x = np.divide(p, wh, out=np.zeros_like(p), where=(wh != 0) & (p != 0))
        ds = x - r
        yold, y = y, x.copy()
        np.fill_diagonal(y, 1.0)
        fro = np.linalg.norm
        if max(fro(x - xold) / fro(x), fro(y - yold) / fro(y), fro(y - x) / fro(y)) <= tol:
            break
    else:
        return np.zeros_like(a)
    x = x - n * (x.max() - 1.0) * np.eye(n)
    y = nearest_spd(x)
    y = y + (1.0 - y.max()) * np.eye(n)
    k = 0
    while True:
        k += 1
        if cholesky_ok(y):
            return y
        lam = abs(np.linalg.eigvalsh(y).min())
        alpha = min(max(1.0 - (k * k * lam + EPS), 0.0), 1.0)
        y = alpha * y + (1.0 - alpha) * np.eye(n)


def random_symmetric(n, seed):
    a = np.random.default_rng(seed).uniform(-1.0, 1.0, (n, n))
    a = sym(a)
    np.fill_diagonal(a, 1.0)
    return a


# ---------------------------------------------------------------- tests

def test_projected_spd(zk):
    m = zk.math
    assert np.array_equal(m.getprojectedspd(np.diag([2.0, -1.0])), np.diag([2.0, 0.0]))
    for seed in range(4):
        a = np.random.default_rng(seed).standard_normal((5, 5))  # not symmetric
        np.testing.assert_allclose(m.getprojectedspd(a), projected_spd(a), atol=1e-13)


def test_nearest_spd(zk, record):
    m = zk.math
    pd = m.getnearestspd(np.diag([1.0, -1.0]))
    assert pd[0, 0] == 1.0 + EPS and pd[1, 1] == EPS and pd[0, 1] == 0.0 == pd[1, 0]
    rng = np.random.default_rng(11)
    for n in (2, 4, 7):
        a = rng.standard_normal((n, n))
        np.testing.assert_allclose(m.getnearestspd(a), nearest_spd(a), atol=1e-12)
        s = a @ a.T + np.eye(n)
        np.testing.assert_allclose(m.getnearestspd(s), s, rtol=1e-12)
        assert m.getnearestpdnorm(s) == 0.0
        assert m.getnearestpdnorm(a) == pytest.approx(np.linalg.norm(a - nearest_spd(a)), rel=1e-10)
    assert record()[0] == 0


def test_nearest_spd_of_large_singular_matrices(zk, record):
    # a shift of 2^-52 is below the resolution of such diagonals; the repair
    # must still end with a positive definite matrix
    rng = np.random.default_rng(21)
    for k in range(40):
        col = rng.standard_normal(2) * 10.0 ** rng.integers(3, 150)
        a = np.column_stack([col, col])
        pd = zk.math.getnearestspd(a)
        assert record()[0] == 0, (k, a)
        w = np.linalg.eigvalsh(pd)
        assert w.min() >= -1e-13 * w.max()


@pytest.mark.parametrize("value", [np.nan, np.inf, -np.inf])
def test_nearest_spd_of_non_finite_input_ends_and_is_recorded(zk, record, value):
    a = np.eye(3)
    a[0, 1] = value
    assert np.isnan(zk.math.getnearestspd(a)).all()
    assert record() == (-2, "No convergence in nearest SPD matrix computation")


def test_empty_matrices(zk):
    m = zk.math
    assert m.getnearestspd(np.zeros((0, 0))).shape == (0, 0)
    assert m.getprojectedspd(np.zeros((0, 0))).shape == (0, 0)
    assert m.getnearestcorrelationmatrix(np.zeros((0, 0))).shape == (0, 0)
    assert m.getnearestpdnorm(np.zeros((0, 0))) == 0.0


def test_correlation_textbook_example(zk, record):
    m = zk.math
    a = np.array([[1.0, 1.0, 0.0], [1.0, 1.0, 1.0], [0.0, 1.0, 1.0]])
    c = m.getnearestcorrelationmatrix(a)
    expected = np.array([[1.0, 0.7607, 0.1573], [0.7607, 1.0, 0.7607], [0.1573, 0.7607, 1.0]])
    np.testing.assert_allclose(c, expected, atol=5e-5)
    np.testing.assert_allclose(c, nearest_correlation(a), atol=1e-12)
    assert np.array_equal(c, m.getnearestcorrelationmatrix(a, cflag=0))
    assert np.array_equal(c, m.getnearestcorrelationmatrix(a, weights=[1.0, 1.0, 1.0]))
    assert record()[0] == 0
    assert not m.getnearestcorrelationmatrix(a, maxiter=1).any()
    assert record() == (-1, "No convergence in nearest correlation matrix computation")


@pytest.mark.parametrize("n,seed", [(2, 1), (4, 2), (6, 3), (8, 4)])
def test_correlation_against_reference(zk, n, seed):
    m = zk.math
    a = random_symmetric(n, seed)
    c = m.getnearestcorrelationmatrix(a)
    ref = nearest_correlation(a)
    np.testing.assert_allclose(c, ref, atol=1e-10)
    assert np.allclose(np.diag(c), 1.0) and np.array_equal(c, c.T)
    assert np.linalg.eigvalsh(c).min() > 0.0
    w = np.random.default_rng(seed).uniform(0.5, 2.0, n)
    np.testing.assert_allclose(m.getnearestcorrelationmatrix(a, weights=w, tol=1e-12),
                               nearest_correlation(a, w, 1e-12), atol=1e-9)


def test_correlation_special_inputs(zk):
    m = zk.math
    assert np.array_equal(m.getnearestcorrelationmatrix(np.zeros((3, 3))), np.eye(3))
    valid = np.array([[1.0, 0.3, -0.2], [0.3, 1.0, 0.4], [-0.2, 0.4, 1.0]])
    np.testing.assert_allclose(m.getnearestcorrelationmatrix(valid), valid, atol=1e-12)
    half = np.array([[1.0, 0.5], [0.5, 1.0]])
    assert m.getnearestcorrelationmatrix(half, cflag=1)[0, 1] == pytest.approx(2 * np.sin(np.pi / 12))
    assert m.getnearestcorrelationmatrix(half, cflag=2)[0, 1] == pytest.approx(np.sin(np.pi / 4))
    # a zero weight zeroes its row and column of every projection, whose
    # diagonal entry then never meets the unit one: no convergence
    a = random_symmetric(4, 9)
    assert not m.getnearestcorrelationmatrix(a, weights=[1.0, 0.0, 1.0, 1.0]).any()
    # the largest double as tolerance: only the repair and the final test
    c = m.getnearestcorrelationmatrix(valid, tol=1.7976931348623157e308)
    assert np.allclose(np.diag(c), 1.0) and np.linalg.eigvalsh(c).min() > 0.0


@pytest.mark.parametrize("value", [np.nan, np.inf, 1e308])
def test_correlation_of_extreme_input_ends_and_is_recorded(zk, record, value):
    a = random_symmetric(3, 5)
    a[2, 0] = a[0, 2] = value
    c = zk.math.getnearestcorrelationmatrix(a, maxiter=2**31 - 1)
    assert c.shape == (3, 3)
    assert record()[0] in (-1, -2)


def test_square_matrices_only(zk, zerror):
    for f in (zk.math.getnearestspd, zk.math.getprojectedspd, zk.math.getnearestcorrelationmatrix,
              zk.math.getnearestpdnorm):
        with pytest.raises(zerror, match="failed for 1st keyword n"):
            f(np.ones((3, 2)))
    with pytest.raises(ValueError, match="the 2nd keyword `weights`|`weights`"):
        zk.math.getnearestcorrelationmatrix(np.eye(3), weights=[1.0, 1.0])


def test_non_finite_inputs_never_hang():
    r = run_python(
        "import numpy as np, _zelkor\nm = _zelkor.math\n"
        "for v in (np.nan, np.inf, -np.inf, 1e308, -1e308):\n"
        "    for n in (1, 2, 5):\n"
        "        a = np.eye(n); a[0, n - 1] = v; a[n - 1, 0] = v\n"
        "        m.getnearestspd(a); m.getprojectedspd(a); m.getnearestpdnorm(a)\n"
        "        for k in (0, 1, 2): m.getnearestcorrelationmatrix(a, cflag=k)\n"
        "        m.getnearestcorrelationmatrix(a, weights=np.full(n, v))\n"
        "print('done')\n", timeout=120)
    assert r.stdout.strip().endswith("done"), r.stdout + r.stderr
