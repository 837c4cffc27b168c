"""Stress and strain measures of module lamina against NumPy."""
import numpy as np
import pytest

from conftest import run_python

HUGE = 1.7976931348623157e308


@pytest.fixture
def lam(zk):
    return zk.lamina


def tensor(s):
    """The symmetric tensor of a 3-, 4- or 6-component (Voigt) stress."""
    t = np.zeros((3, 3))
    if len(s) == 3:
        t[0, 0], t[1, 1], t[0, 1] = s
    elif len(s) == 4:
        t[0, 0], t[1, 1], t[2, 2], t[0, 1] = s
    else:
        t[0, 0], t[1, 1], t[2, 2], t[1, 2], t[0, 2], t[0, 1] = s
    return np.triu(t) + np.triu(t, 1).T


def states(n, count=20, seed=3):
    return list(np.random.default_rng(seed + n).normal(scale=100.0, size=(count, n)))


STATES = [s for n in (3, 4, 6) for s in states(n)]


def mises(t):
    dev = t - np.trace(t) / 3 * np.eye(3)
    return np.sqrt(1.5 * np.sum(dev * dev))


@pytest.mark.parametrize("s", STATES, ids=lambda s: "n%d" % len(s))
def test_measures_of_random_states(lam, s):
    t = tensor(s)
    sv = mises(t)
    assert lam.getmisesstress(s) == pytest.approx(sv, rel=1e-12)
    ps = lam.getprincipals(s)
    np.testing.assert_allclose(ps, np.linalg.eigvalsh(t)[::-1], rtol=1e-10, atol=1e-10 * abs(ps).max())
    assert lam.gettrace(s) == pytest.approx(np.trace(t), abs=1e-12 * sv)
    assert lam.gethydrostaticpressure(s) == pytest.approx(np.trace(t) / 3, abs=1e-12 * sv)
    cm = lam.getmeanstress(s)
    np.testing.assert_allclose(cm, np.trace(t) / 3 * np.eye(3), atol=1e-12 * sv)
    if len(s) == 6:
        np.testing.assert_allclose(cm + lam.getdeviatoricstress(s), t, atol=1e-12 * sv)
    # flow: the deviator in the direct slots, the shear as given, over sv
    flow = lam.getmisesflow(s)
    direct = 2 if len(s) == 3 else 3
    want = np.array(s, dtype=float) / sv
    want[:direct] -= np.trace(t) / 3 / sv
    np.testing.assert_allclose(flow, want, atol=1e-13)


@pytest.mark.parametrize("order", [[0, 1, 2, 3, 4, 5], [0, 1, 2, 5, 4, 3]])
def test_mises_takes_the_shear_in_any_order(lam, order):
    s = np.array([30.0, -20.0, 5.0, 7.0, -3.0, 11.0])
    assert lam.getmisesstress(s[order]) == pytest.approx(mises(tensor(s)), rel=1e-13)


@pytest.mark.parametrize("stress, want", [
    ([7.0, 0, 0, 0, 0, 0], 7.0), ([-7.0, 0, 0, 0, 0, 0], 7.0), ([0.0, 0, 4.0], np.sqrt(3) * 4.0),
])
def test_mises_closed_forms(lam, stress, want):
    assert lam.getmisesstress(stress) == pytest.approx(want, rel=1e-14)


def test_principals_of_plane_stress(lam):
    np.testing.assert_allclose(lam.getprincipals([1.0, 2.0, 3.0]),
                               [(3 + np.sqrt(37)) / 2, 0.0, (3 - np.sqrt(37)) / 2], rtol=1e-13, atol=1e-15)
    assert lam.getprincipals([1.0, 2.0, 0.0]).tolist() == [2.0, 1.0, 0.0]


@pytest.mark.parametrize("p, rankine, tresca", [
    ((10, 0, -30), 30, 40), ((10, 0, -5), 10, 15), ((-1, -2, -3), 3, 2), ((3, 1, -2), 3, 5),
    ((3, 1, -5), 5, 8), ((0, 0, 0), 0, 0), ((5, 5, 5), 5, 0),
])
def test_rankine_and_tresca(lam, p, rankine, tresca):
    assert lam.getrankinestress(p) == rankine
    assert lam.gettrescastress(p) == tresca


def test_stassi(lam):
    rng = np.random.default_rng(11)
    for s in rng.normal(scale=50.0, size=(30, 6)):
        if s[:3].sum() < 0:
            s[:3] = -s[:3]
        assert lam.getstassistress(s, 80.0, 80.0) == pytest.approx(lam.getmisesstress(s), rel=1e-12)
    xt, xc = 60.0, 200.0
    assert lam.getstassistress([xt, 0, 0, 0, 0, 0], xt, xc) == pytest.approx(xt, rel=1e-13)
    assert lam.getstassistress([-xc, 0, 0, 0, 0, 0], xt, xc) == pytest.approx(-xc, rel=1e-13)
    # pure shear (I1 = 0): sv / sqrt(k)
    assert lam.getstassistress([0, 0, 0, 0, 0, 10.0], xt, xc) == pytest.approx(
        np.sqrt(300.0) / np.sqrt(xc / xt), rel=1e-13)


def test_traces_and_flow_edge_cases(lam):
    assert lam.gettrace([1, 2, 3]) == 3.0 and lam.gettrace([1, 2, 3], 3) == 3.0
    assert lam.gettrace([1, 2, 3, 4]) == 6.0
    assert lam.gethydrostaticpressure([3, 6, 9]) == 3.0
    p = 4.5
    assert not lam.getdeviatoricstress([p, p, p, 0, 0, 0]).any()
    np.testing.assert_array_equal(lam.getmeanstress([p, p, p, 0, 0, 0]), p * np.eye(3))
    np.testing.assert_allclose(lam.getmisesflow([10, 10, 10, 5, 0, 0]), [0, 0, 0, 5 / np.sqrt(75), 0, 0])
    assert lam.getmisesflow([100, 40, -20, 5])[1] == 0.0


def test_size_must_match_the_vector(lam, zerror):
    with pytest.raises(zerror, match=r"\(shape\(stress, 0\) == nstress\) failed for 1st keyword nstress"):
        lam.gettrace([1.0, 2.0, 3.0], 6)


def random_gradients(count=10):
    rng = np.random.default_rng(5)
    return [np.eye(3) + 0.3 * rng.normal(size=(3, 3)) for _ in range(count)]


@pytest.mark.parametrize("f", random_gradients() + [np.diag([1.1, 1.0, 1.0])])
def test_strain_tensors(lam, f):
    i = np.eye(3)
    np.testing.assert_allclose(lam.getgreenstrain(f), 0.5 * (f.T @ f - i), atol=1e-14)
    np.testing.assert_allclose(lam.getalmansistrain(f), 0.5 * (i - np.linalg.inv(f @ f.T)), atol=1e-12)
    np.testing.assert_allclose(lam.getsmallstrain(f), 0.5 * (f + f.T) - i, atol=1e-15)


def test_strain_tensors_of_identity_and_stretch(lam):
    for call in (lam.getgreenstrain, lam.getalmansistrain, lam.getsmallstrain):
        assert not call(np.eye(3)).any()
    f = np.diag([1.1, 1.0, 1.0])
    assert lam.getgreenstrain(f)[0, 0] == pytest.approx(0.21 / 2)
    assert lam.getalmansistrain(f)[0, 0] == pytest.approx((1 - 1 / 1.21) / 2)
    assert lam.getsmallstrain(f)[0, 0] == pytest.approx(0.1)


def test_almansi_of_singular_gradient_records(lam, record):
    lam.getalmansistrain(np.zeros((3, 3)))
    assert record()[0] == -2


TABLE = np.array([[100.0, 0.0], [180.0, 0.01], [230.0, 0.03], [250.0, 0.07], [255.0, 0.15]])


def slopes(table):
    s, e = table[:, 0], table[:, 1]
    d = np.empty(len(s))
    d[0] = (s[1] - s[0]) / (e[1] - e[0])
    d[-1] = (s[-1] - s[-2]) / (e[-1] - e[-2])
    d[1:-1] = (s[2:] - s[:-2]) / (e[2:] - e[:-2])
    return d


@pytest.mark.parametrize("strain", np.linspace(0.0, 0.149, 23))
def test_hardening_inside_the_table(lam, strain):
    y, g = lam.gethardeningfromtable(strain, TABLE)
    assert y == pytest.approx(np.interp(strain, TABLE[:, 1], TABLE[:, 0]), rel=1e-13)
    assert g == pytest.approx(np.interp(strain, TABLE[:, 1], slopes(TABLE)), rel=1e-13)


def test_hardening_outside_and_degenerate_tables(lam):
    d = slopes(TABLE)
    y, g = lam.gethardeningfromtable(-0.005, TABLE)  # first interval extended
    assert y == pytest.approx(100.0 - 0.005 * 8000.0) and g == pytest.approx(d[0] - 0.5 * (d[1] - d[0]))
    for strain in (0.15, 0.2, np.inf):
        assert lam.gethardeningfromtable(strain, TABLE) == (255.0, 0.0)
    assert lam.gethardeningfromtable(0.0, np.zeros((0, 2))) == (-HUGE, 0.0)
    # one row: a constant curve
    assert lam.gethardeningfromtable(-1.0, [[42.0, 0.5]]) == (42.0, 0.0)
    assert lam.gethardeningfromtable(1.0, [[42.0, 0.5]]) == (42.0, 0.0)


def test_hardening_table_needs_two_columns(lam, zerror):
    with pytest.raises(ValueError, match="1-th dimension must be fixed to 2"):
        lam.gethardeningfromtable(0.0, np.ones((3, 3)))
    with pytest.raises(zerror, match=r"\(shape\(table, 0\) == ntable\) failed for 1st keyword ntable"):
        lam.gethardeningfromtable(0.0, np.ones((3, 2)), 2)


def test_hardening_table_not_increasing_ends_the_process():
    r = run_python("import _zelkor\n"
                   "_zelkor.lamina.gethardeningfromtable(0.01, [[1.0, 0.0], [2.0, 0.02], [3.0, 0.02]])\n"
                   "print('returned')")
    assert r.returncode == 1 and "returned" not in r.stdout
    assert "INTERP_LINEAR - Fatal error!" in r.stdout + r.stderr
