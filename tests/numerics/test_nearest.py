"""Nearest positive-definite and correlation matrices of module math."""
import numpy as np
import pytest

from conftest import run_python
from subprocess_bound import SUBPROCESS_SECONDS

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


# The library's bounds of the two repair loops; the references keep them.
MAX_SHIFTS = 100
MAX_SHRINK_STEPS = 1000


def polar_mean(a):
    """(B + H) / 2 of Higham's construction, B the symmetric part of a and H
    its symmetric polar factor: the matrix the diagonal shifts start from."""
    b = sym(a)
    _, s, vt = np.linalg.svd(b)
    h = vt.T @ np.diag(s) @ vt
    return sym((b + h) / 2)


def nearest_spd(a):
    """Higham's symmetric polar-factor construction with diagonal shifts, as
    the library does it: at most MAX_SHIFTS shifts, the k-th of 2^-52 - k^2
    times the smallest eigenvalue, or of k^2 2^-52 times the largest diagonal
    entry where that shift changes no diagonal entry.  None when no shift
    within the bound passes the Cholesky test."""
    pd = polar_mean(a)
    diag = np.diag_indices(len(a))
    for k in range(1, MAX_SHIFTS + 2):
        if cholesky_ok(pd):
            return pd
        if k > MAX_SHIFTS:
            return None
        shift = EPS - k * k * np.linalg.eigvalsh(pd).min()
        d = pd[diag]
        if not (d + shift != d).any():
            shift = max(shift, k * k * EPS * np.abs(d).max())
        pd[diag] += shift
    return None  # not reached: the last pass returns


def assert_nearest_spd(pd, a, atol):
    """pd is the nearest SPD matrix of a within atol: the reference's, or,
    where the reference meets its bound (its Cholesky test, on NumPy's BLAS,
    can disagree with the library's at rounding level), what can be told
    without it: only the diagonal of the polar mean is raised, and the result
    is positive semi-definite within atol."""
    ref = nearest_spd(a)
    if ref is not None:
        np.testing.assert_allclose(pd, ref, rtol=0.0, atol=atol)
        return
    base = polar_mean(a)
    off = ~np.eye(len(a), dtype=bool)
    np.testing.assert_allclose(pd[off], base[off], rtol=0.0, atol=atol)
    assert (np.diag(pd) >= np.diag(base) - atol).all()
    assert np.linalg.eigvalsh(pd).min() >= -atol


def shrink(x, alpha):
    """alpha x + (1 - alpha) I with alpha clamped to [0, 1] (NaN taken as 1)."""
    alpha = 1.0 if np.isnan(alpha) else min(max(alpha, 0.0), 1.0)
    return alpha * x + (1.0 - alpha) * np.eye(len(x))


def nearest_correlation(a, w=None, tol=None, maxiter=100):
    """Higham's alternating projections with Dykstra's correction, then the
    library's repair: at most MAX_SHRINK_STEPS shrinkages towards the
    identity, a step that changes no entry replaced by one of k^2 n 2^-52.
    None where the repair meets a bound (of nearest_spd or its own)."""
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
    if y is None:
        return None
    y = y + (1.0 - y.max()) * np.eye(n)
    for k in range(1, MAX_SHRINK_STEPS + 2):
        if cholesky_ok(y):
            return y
        if k > MAX_SHRINK_STEPS:
            return None
        lam = abs(np.linalg.eigvalsh(y).min())
        x, y = y, shrink(y, 1.0 - (k * k * lam + EPS))
        if np.array_equal(x, y):
            y = shrink(x, 1.0 - k * k * n * EPS)
    return None  # not reached: the last pass returns


def assert_nearest_correlation(c, a, atol, w=None, tol=None):
    """c is the repaired correlation matrix of a within atol: the
    reference's, or, where the reference's repair meets a bound, what can be
    told without it: a symmetric matrix with unit diagonal and entries of at
    most 1 (within atol) that is positive semi-definite within atol."""
    ref = nearest_correlation(a, w, tol)
    if ref is not None:
        np.testing.assert_allclose(c, ref, atol=atol)
        return
    assert np.array_equal(c, c.T)
    np.testing.assert_allclose(np.diag(c), 1.0, rtol=0.0, atol=atol)
    assert np.abs(c).max() <= 1.0 + atol
    assert np.linalg.eigvalsh(c).min() >= -atol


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
        pd = m.getnearestspd(a)
        assert_nearest_spd(pd, a, atol=1e-12)
        s = a @ a.T + np.eye(n)
        np.testing.assert_allclose(m.getnearestspd(s), s, rtol=1e-12)
        assert m.getnearestpdnorm(s) == 0.0
        assert m.getnearestpdnorm(a) == pytest.approx(np.linalg.norm(a - pd), rel=1e-10)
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
    assert_nearest_correlation(c, a, atol=1e-12)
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
    assert_nearest_correlation(c, a, atol=1e-10)
    assert np.allclose(np.diag(c), 1.0) and np.array_equal(c, c.T)
    assert np.linalg.eigvalsh(c).min() > 0.0
    w = np.random.default_rng(seed).uniform(0.5, 2.0, n)
    assert_nearest_correlation(m.getnearestcorrelationmatrix(a, weights=w, tol=1e-12), a, atol=1e-9, w=w, tol=1e-12)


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


# ---------------------------------------------------------------- hostile input

BIG = np.finfo(float).max
# Values that break the arithmetic of a repair: overflow of sums and squares,
# underflow to subnormals and 0, and the values that are not finite.
HOSTILE = [0.0, -0.0, 1e308, -1e308, BIG, -BIG, 1e300, -1e300, 1e154, -1e154, 1e-154, 1e-300,
           2.2250738585072014e-308, 1e-310, 5e-324, -5e-324, np.nan, np.inf, -np.inf]
FINITE_HOSTILE = [v for v in HOSTILE if np.isfinite(v)]
# Finite, but (a + a^T)/2 overflows in two entries: LAPACK's SVD of that did
# not end.
OVERFLOWING = [[-1e308, 1e308, 0.467], [-0.4627, 1e308, 0.963], [-0.0653, 0.0956, -1.337]]
# Below this magnitude no step of the repair can overflow.
SAFE = 1e150


def hostile_matrices():
    """Matrices of orders 3 to 10: entries of mixed magnitude with some
    replaced by hostile values (also symmetrised), rows and columns scaled
    between 1e-300 and 1e300, whole matrices scaled to the ends of the range,
    huge matrices of rank one, and OVERFLOWING."""
    rng = np.random.default_rng(2104)
    out = []
    with np.errstate(all="ignore"):
        for n in range(3, 11):
            for _ in range(3):
                base = rng.uniform(-1.0, 1.0, (n, n)) * 10.0 ** rng.uniform(-3.0, 3.0, (n, n))
                for palette, share in ((HOSTILE, 0.2), (FINITE_HOSTILE, 0.2), (FINITE_HOSTILE, 0.05)):
                    a = base.copy()
                    mask = rng.random((n, n)) < share
                    a[mask] = rng.choice(palette, mask.sum())
                    out += [a, a + a.T]
                d = 10.0 ** rng.uniform(-300.0, 300.0, n)
                out += [base * np.outer(d, d), base * np.outer(d, 10.0 ** rng.uniform(-300.0, 300.0, n))]
                out += [base * 10.0 ** e for e in (-320, -300, 150, 300, 308)]
                c = rng.standard_normal(n) * 1e300
                out += [np.outer(c, c), np.outer(c, rng.standard_normal(n))]
    out.append(np.array(OVERFLOWING))
    return [np.asfortranarray(a) for a in out]


SWEEP_CALLS = {
    "spd": "m.getnearestspd(a)",
    "pdnorm": "m.getnearestpdnorm(a)",
    "projected": "m.getprojectedspd(a)",
    "corr": "m.getnearestcorrelationmatrix(a)",
    "spearman": "m.getnearestcorrelationmatrix(a, cflag=1)",
    "kendall": "m.getnearestcorrelationmatrix(a, cflag=2)",
    "weighted": "m.getnearestcorrelationmatrix(a, weights=np.linspace(0.5, 2.0, len(a)))",
    "repair": "m.getnearestcorrelationmatrix(a, tol=1.7976931348623157e308)",
}

# Runs every call of SWEEP_CALLS on every matrix of the case file; the case
# and call go to standard output before the call, and a watchdog ends the
# process (with status 1 and a traceback) when one call outlasts the limit.
SWEEP_WORKER = """
import faulthandler, time
import numpy as np, _zelkor
m, eh = _zelkor.math, _zelkor.errorhandling
cases = np.load(%(cases)r)
out = {}
for key in sorted(cases.files, key=int):
    a = np.asfortranarray(cases[key])
    for name, call in %(calls)r.items():
        print(key, name, flush=True)
        eh.rsxerr(1)
        faulthandler.dump_traceback_later(%(limit)r, exit=True)
        t = time.thread_time()
        r = eval(call)
        out["%%s.%%s.seconds" %% (key, name)] = time.thread_time() - t
        faulthandler.cancel_dump_traceback_later()
        out["%%s.%%s" %% (key, name)] = r
        out["%%s.%%s.status" %% (key, name)] = int(eh.errstat[()])
eh.rsxerr(1)
np.savez(%(results)r, **out)
print("done", flush=True)
"""


@pytest.fixture(scope="module")
def sweep(tmp_path_factory):
    """(matrices, results) of the four routines over hostile_matrices(), run
    in a subprocess in which no call may take 20 s."""
    tmp = tmp_path_factory.mktemp("nearest")
    matrices = hostile_matrices()
    np.savez(tmp / "cases.npz", **{str(i): a for i, a in enumerate(matrices)})
    worker = SWEEP_WORKER % dict(cases=str(tmp / "cases.npz"), results=str(tmp / "results.npz"),
                                 calls=SWEEP_CALLS, limit=20.0)
    r = run_python(worker, timeout=SUBPROCESS_SECONDS)
    last = r.stdout.strip().splitlines()[-1:] or ["(none)"]
    assert r.stdout.strip().endswith("done"), "call that did not return: %s\n%s" % (last[0], r.stderr[-3000:])
    return matrices, dict(np.load(tmp / "results.npz"))


def test_overflowing_symmetric_part_ends(zk, record):
    # the reproducer alone, in its own interpreter: it used to run for minutes
    r = run_python("import numpy as np, _zelkor\n"
                   "a = np.array(%r)\n"
                   "print(_zelkor.math.getnearestspd(a).tolist(), _zelkor.math.getnearestpdnorm(a))\n"
                   % OVERFLOWING, timeout=60)
    assert r.returncode == 0, r.stderr
    a = np.array(OVERFLOWING)
    assert np.isnan(zk.math.getnearestspd(a)).all()
    assert record() == (-2, "No convergence in nearest SPD matrix computation")
    assert np.isnan(zk.math.getnearestpdnorm(a))
    assert record()[0] == -2


def test_every_call_on_hostile_input_returns_promptly(sweep):
    _, results = sweep
    seconds = {k: v for k, v in results.items() if k.endswith(".seconds")}
    slowest = max(seconds, key=seconds.get)
    # each takes well below a millisecond to a few; 0.5 s of processor time
    # leaves room for the sanitizer build
    assert seconds[slowest] < 0.5, (slowest, seconds[slowest])


def test_nearest_spd_of_hostile_input(sweep):
    matrices, results = sweep
    for i, a in enumerate(matrices):
        pd, status = results["%d.spd" % i], results["%d.spd.status" % i]
        with np.errstate(all="ignore"):
            finite_sym = np.isfinite(a).all() and np.isfinite(a + a.T).all()
        if np.isnan(pd).all():
            # the repair cannot be computed: not finite, or an overflow
            assert status == -2, i
            assert not finite_sym or np.abs(a).max() > SAFE, i
            continue
        assert finite_sym and status == 0, i
        assert np.isfinite(pd).all() and np.array_equal(pd, pd.T), i
        scale = np.abs(pd).max()
        if scale > 0.0:
            w = np.linalg.eigvalsh(pd / scale)
            assert w.min() >= -1e-12, (i, w.min())


def test_nearest_pd_norm_of_hostile_input(sweep):
    matrices, results = sweep
    for i, a in enumerate(matrices):
        d, status = float(results["%d.pdnorm" % i]), results["%d.pdnorm.status" % i]
        pd = results["%d.spd" % i]
        if not np.isfinite(a).all():
            assert np.isnan(d) and status == -2, i
        elif d != 0.0:
            # the distance to the repaired matrix, NaN where that is NaN; its
            # sum of squares may overflow
            assert np.isnan(d) == np.isnan(pd).all(), i
            if not np.isnan(d):
                with np.errstate(all="ignore"):
                    ref = np.sqrt(np.sum((a - pd) ** 2))
                assert d == pytest.approx(ref, rel=1e-12) or (np.isinf(d) and np.isinf(ref)), i


def test_nearest_correlation_of_hostile_input(sweep):
    matrices, results = sweep
    for i, a in enumerate(matrices):
        for name in ("corr", "spearman", "kendall", "weighted", "repair"):
            c, status = results["%d.%s" % (i, name)], results["%d.%s.status" % (i, name)]
            if not np.isfinite(a).all():
                assert np.isnan(c).all() and status == -2, (i, name)
            elif np.isnan(c).all():
                assert status == -2, (i, name)
            elif not c.any():
                assert status == -1 and name != "repair", (i, name)  # projections did not converge
            else:
                assert status == 0 and np.isfinite(c).all() and np.array_equal(c, c.T), (i, name)
                scale = np.abs(c).max()
                assert np.linalg.eigvalsh(c / scale).min() >= -1e-12, (i, name)


def test_projected_spd_of_hostile_input(sweep):
    matrices, results = sweep
    for i, a in enumerate(matrices):
        p = results["%d.projected" % i]
        if np.isfinite(a).all() and np.abs(a).max() <= SAFE:
            scale = np.abs(a).max()
            np.testing.assert_allclose(p, projected_spd(a), rtol=0.0, atol=1e-12 * scale, err_msg=str(i))


@pytest.mark.parametrize("n", range(3, 11))
def test_ordinary_input_against_the_reference(zk, record, n):
    m = zk.math
    rng = np.random.default_rng(300 + n)
    for scale in (1.0, 1e-6, 1e6):
        a = rng.standard_normal((n, n)) * scale
        # a shift adds 2^-52 k^2, or k^2 2^-52 times the largest diagonal
        # entry where that does not move the diagonal: one more or less of
        # them where the two Cholesky tests disagree at rounding level
        pd = m.getnearestspd(a)
        assert_nearest_spd(pd, a, atol=1e-12 * scale + 64 * EPS)
        assert m.getnearestpdnorm(a) == pytest.approx(np.linalg.norm(a - pd), rel=1e-9)
    a = random_symmetric(n, 400 + n)
    assert_nearest_correlation(m.getnearestcorrelationmatrix(a), a, atol=1e-10)
    assert record()[0] == 0
