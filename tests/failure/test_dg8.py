"""Elliptical delamination: Ritz model, contact grid, Newton solution, energy
release rate and growth analysis (module dg8)."""
import numpy as np
import pytest

from fixtures.plies import CFRP, columns
from oracles.dg8 import energy, model_matrix, random_abd


@pytest.fixture
def case():
    rng = np.random.default_rng(11)
    return dict(vec=rng.normal(size=8) * 0.3, eps=rng.normal(size=3) * 0.01, a=2.5, b=1.5, abd=random_abd(rng))


def test_strain_energy_matches_the_quadrature(zk, case):
    u = zk.dg8.getstrainenergy8(case["vec"], case["eps"], case["a"], case["b"], case["abd"])
    assert isinstance(u, float)
    assert u == pytest.approx(energy(**case), rel=1e-10)


def test_gradient_and_hessian_are_derivatives_of_the_energy(zk, case):
    dg = zk.dg8
    v, e, a, b, abd = case["vec"], case["eps"], case["a"], case["b"], case["abd"]
    f = dg.getf8(v, e, 0.7, 0.01, a, b, abd, True)
    df = dg.getdf8(v, e, 0.7, a, b, abd, True).reshape(8, 8, order="F")
    h = 1e-5
    for k in range(8):
        d = np.zeros(8)
        d[k] = h
        fd = (energy(v + d, e, a, b, abd) - energy(v - d, e, a, b, abd)) / (2 * h)
        assert f[k] == pytest.approx(fd, rel=1e-6, abs=1e-8)
        col = (dg.getf8(v + d, e, 0.7, 0.01, a, b, abd, True) - dg.getf8(v - d, e, 0.7, 0.01, a, b, abd, True)) / (2 * h)
        np.testing.assert_allclose(df[:, k], col, rtol=1e-6, atol=1e-6)
    np.testing.assert_array_equal(df, df.T)


def test_closed_cases(zk, case):
    dg = zk.dg8
    e, a, b, abd = case["eps"], case["a"], case["b"], case["abd"]
    amat = model_matrix(abd)[:3, :3]
    assert dg.getstrainenergy8(np.zeros(8), e, a, b, abd) == pytest.approx(0.5 * e @ amat @ e * np.pi * a * b,
                                                                          rel=1e-13)
    only = np.zeros((6, 6))
    only[0, 0] = 1.0
    assert dg.getstrainenergy8([1, 0, 0, 0, 0, 0, 0, 0], [0, 0, 0], 2.0, 1.0, only) == pytest.approx(np.pi / 8,
                                                                                                     rel=1e-14)
    # the perturbation load acts on r1 only
    v, g0, eb = case["vec"], 0.8, 0.003
    diff = dg.getf8(v, e, g0, eb, a, b, abd, False) - dg.getf8(v, e, g0, eb, a, b, abd, True)
    expected = np.zeros(8)
    expected[4] = -np.pi * a * b * eb ** 2 * g0 / 10
    np.testing.assert_allclose(diff, expected, rtol=1e-9, atol=1e-18)
    # the Hessian reads neither g0 nor w
    np.testing.assert_array_equal(dg.getdf8(v, e, g0, a, b, abd, False), dg.getdf8(v, e, 5.0, a, b, abd, True))


def test_entries_the_model_does_not_read_change_nothing(zk, case):
    dg = zk.dg8
    v, e, a, b, abd = case["vec"], case["eps"], case["a"], case["b"], case["abd"]
    other = abd.copy()
    other[np.tril_indices(6, -1)] = 123.0
    other[1, 3], other[2, 3], other[2, 4] = -7.0, 9.0, 11.0
    assert dg.getstrainenergy8(v, e, a, b, other) == dg.getstrainenergy8(v, e, a, b, abd)
    np.testing.assert_array_equal(dg.getf8(v, e, 1.0, 0.01, a, b, other, 0), dg.getf8(v, e, 1.0, 0.01, a, b, abd, 0))
    np.testing.assert_array_equal(dg.getdf8(v, e, 1.0, a, b, other, 0), dg.getdf8(v, e, 1.0, a, b, abd, 0))


# ---- contact grid


def cells(a, b, nk):
    h = min(a, b) / nk if nk >= 1 else 3 * a
    xs = -a + h / 2 + h * np.arange(int(np.ceil((2 * a - h / 2) / h)))
    ys = -b + h / 2 + h * np.arange(max(0, int(np.ceil((2 * b - h / 2) / h))))
    x, y = np.meshgrid(xs / a, ys / b, indexing="ij")
    return h, x.ravel(), y.ravel()


def test_area_of_overlap_on_the_grid(zk):
    dg = zk.dg8
    down = np.array([0, 0, 0, 0, -1.0, 0, 0, 0])
    assert dg.getareaofoverlap8(down, 2.0, 1.0, 4) == 6.25
    assert dg.getareaofoverlap8(-down, 2.0, 1.0, 4) == 0.0
    assert dg.getareaofoverlap8(np.zeros(8), 2.0, 1.0, 4) == 0.0
    # nk <= 0: cells of side 3a, one column at x = a/2
    for nk in (0, -3):
        h, x, y = cells(2.0, 7.0, nk)
        inside = (1 - x * x - y * y) > 0
        assert dg.getareaofoverlap8(down, 2.0, 7.0, nk) == pytest.approx(inside.sum() * h * h)
        assert set(np.round(x * 2.0, 12)) == {1.0}


def test_contact_terms_are_sums_over_the_contact_cells(zk):
    dg = zk.dg8
    vec = np.array([0.1, 0.2, 0.3, 0.4, 0.05, -0.4, 0.1, 0.3])
    a, b, kmd, nk = 2.0, 1.3, 50.0, 7
    h, x, y = cells(a, b, nk)
    P = 1 - x * x - y * y
    phi = np.array([np.ones_like(x), x * x, y * y, x * y])
    s = vec[4:] @ phi
    c = (P > 0) & (s < 0)
    assert c.any() and not c.all()
    f = kmd * h * h * P[c] ** 4
    km, kv = dg.getkdfkf8(vec, a, b, kmd, nk)
    np.testing.assert_allclose(kv, (phi[:, c] * f * s[c]).sum(axis=1), rtol=1e-12)
    np.testing.assert_allclose(km, (phi[:, None, c] * phi[None, :, c] * f).sum(axis=2), rtol=1e-12)
    assert dg.getcontactenergy8(vec, a, b, kmd, nk) == pytest.approx(0.5 * (f * s[c] ** 2).sum(), rel=1e-12)
    assert dg.getareaofoverlap8(vec, a, b, nk) == pytest.approx(c.sum() * h * h, rel=1e-12)


def test_residual_and_jacobian_add_the_contact_terms(zk, case):
    dg = zk.dg8
    v, e, a, b, abd = case["vec"].copy(), case["eps"], case["a"], case["b"], case["abd"]
    v[4:] = (0.2, 0.0, 0.0, 0.0)  # bulge away from the base laminate: no contact cell
    fp, dfp = dg.getfdf8(v, e, 0.5, 0.01, a, b, 80.0, abd, 6, False)
    np.testing.assert_array_equal(fp, dg.getf8(v, e, 0.5, 0.01, a, b, abd, False))
    np.testing.assert_array_equal(dfp, dg.getdf8(v, e, 0.5, a, b, abd, False))
    v[4:] = (0.05, -0.4, 0.1, 0.3)
    fp, dfp = dg.getfdf8(v, e, 0.5, 0.01, a, b, 80.0, abd, 6, False)
    km, kv = dg.getkdfkf8(v, a, b, 80.0, 6)
    np.testing.assert_allclose(fp[4:] - dg.getf8(v, e, 0.5, 0.01, a, b, abd, False)[4:], kv, rtol=1e-9, atol=1e-12)
    np.testing.assert_allclose(dfp.reshape(8, 8, order="F")[4:, 4:]
                               - dg.getdf8(v, e, 0.5, a, b, abd, False).reshape(8, 8, order="F")[4:, 4:], km,
                               rtol=1e-9, atol=1e-9)


@pytest.mark.parametrize("a,b,nk", [(np.nan, 1.0, 4), (1.0, np.inf, 4), (-1.0, 1.0, 4), (1.0, 1.0, 2 ** 31 - 1)])
def test_refused_grids_give_no_cells_and_a_record(zk, record, a, b, nk):
    down = np.array([0, 0, 0, 0, -1.0, 0, 0, 0])
    assert zk.dg8.getareaofoverlap8(down, a, b, nk) == 0.0
    status, text = record()
    assert status == -2 and text.startswith("GetAreaOfOverlap8: ")


# ---- Newton solution and energy release rate


def sub_abd(zk, angles=(0.0, 90.0), t=0.125):
    n = len(angles)
    el = columns(CFRP, n)
    lam = zk.laminate
    an, th = np.array(angles), np.full(n, t)
    a, b, d = lam.getamatrix(el, an, th), lam.getbmatrix(el, an, th), lam.getdmatrix(el, an, th)
    return np.block([[a, b], [b, d]]), a


@pytest.fixture
def buckled(zk):
    """A sub-laminate beyond its buckling strain and its equilibrium."""
    abd, amat = sub_abd(zk)
    rel = np.array([-1.0, 0.0, 0.0])
    g0 = 0.5 * rel @ amat @ rel
    el = columns(CFRP, 2)
    eb, _, _ = zk.sublaminate.getsublambucklingstrain([15.0, 10.0, 0.0], rel, el, [0.0, 90.0], [0.125, 0.125], 1)
    args = dict(a=15.0, b=10.0, kmd=1000.0, g0=g0, epsnom=3 * eb, epsbucklin=eb, relepsellipse=rel, abd=abd,
                nk=20)
    start = np.array([0, 0, 0, 0, 0.5, 0.0, 0.0, 0.0])
    sol, nrerr = zk.dg8.newtonraphson8(start, tolerance=1e-15, maxiter=60, w=True, **args)
    return sol, nrerr, args


def test_newton_converges_on_a_buckled_case(zk, buckled, record):
    sol, nrerr, args = buckled
    assert nrerr <= 1e-15 and sol[4] > 0.1  # the buckled branch, not the flat state
    eps = args["epsnom"] * args["relepsellipse"]
    fp, _ = zk.dg8.getfdf8(sol, eps, args["g0"], args["epsbucklin"], args["a"], args["b"], args["kmd"], args["abd"],
                           args["nk"], True)
    assert np.abs(fp).max() < 1e-6
    assert record()[0] == 0


def test_newton_arguments(zk, buckled):
    _, _, args = buckled
    start = [0, 0, 0, 0, 0.05, 0, 0, 0]
    sol, nrerr = zk.dg8.newtonraphson8(start, tolerance=1e-15, maxiter=0, w=1, **args)
    assert nrerr == 0.0 and sol.tolist() == start and isinstance(sol, np.ndarray) and sol.dtype == np.float64
    arr = np.array(start, float)
    sol, _ = zk.dg8.newtonraphson8(arr, tolerance=1e-15, maxiter=30, w=1, **args)
    assert sol is not arr and arr.tolist() == start and sol[4] != 0.05
    same, _ = zk.dg8.newtonraphson8(arr, tolerance=1e-15, maxiter=30, w=1, overwrite_sol=1, **args)
    assert same is arr and np.array_equal(arr, sol)


SINGULAR_MESSAGE = "Matrix inverse becomes numerically singular!"


def membrane_only(scale=1000.0):
    abd = np.zeros((6, 6))
    abd[:3, :3] = scale * np.eye(3)
    return abd


@pytest.mark.parametrize("abd,epsnom,start,maxiter", [
    (np.zeros((6, 6)), 0.0, np.zeros(8), 1),                           # no stiffness at all: J = 0
    (np.zeros((6, 6)), -0.01, np.zeros(8), 40),
    (membrane_only(), 0.0, np.zeros(8), 1),                             # no bending stiffness, flat: rank 4
    (membrane_only(), -0.01, np.r_[0, 0, 0, 0, 0.1, 0, 0, 0], 1),       # prestressed bulge: regular
    (1000.0 * np.eye(6), -0.001, np.r_[0, 0, 0, 0, 0.1, 0, 0, 0], 1),
])
def test_newton_step_against_numpy(zk, record, abd, epsnom, start, maxiter):
    """One Newton correction d = J^-1 f by NumPy: nrerr = |d|^2 and sol - d
    where J is regular; where it is singular the largest double (no
    convergence for every tolerance) and sol as passed, with the record."""
    dg = zk.dg8
    rel, a, b, nk = np.array([1.0, 0.0, 0.0]), 2.0, 1.5, 6
    sol, nrerr = dg.newtonraphson8(start, a, b, 0.0, 0.0, epsnom, 0.01, rel, abd, 1e-15, maxiter, nk, True)
    f, j = dg.getfdf8(start, epsnom * rel, 0.0, 0.01, a, b, 0.0, abd, nk, True)
    j = j.reshape(8, 8, order="F")
    if np.linalg.matrix_rank(j) < 8:
        assert nrerr == np.finfo(np.float64).max and not nrerr <= 1e300
        np.testing.assert_array_equal(sol, start)
        assert record() == (-2, SINGULAR_MESSAGE)
    else:
        d = np.linalg.solve(j, f)
        assert nrerr == pytest.approx(d @ d, rel=1e-9)
        np.testing.assert_allclose(sol, start - d, rtol=1e-9, atol=1e-12)
        assert record()[0] == 0


def test_energy_release_rate_by_finite_extension(zk, buckled, record):
    sol, _, args = buckled
    dg = zk.dg8
    flags = dict(nk=args["nk"], w=True)
    keys = ("a", "b", "kmd", "g0", "epsnom", "epsbucklin", "relepsellipse", "abd")
    pos = [args[k] for k in keys]
    serr, fa, fb = dg.getenergyreleaserate8(sol, *pos, **flags)
    assert (serr, fa, fb) == dg.getenergyreleaserate8(sol, *pos, tol=1e-15, maxiter=100, **flags)
    # Step 7 recomputed from the solutions at the enlarged half-axes.
    a, b, kmd, nk = args["a"], args["b"], args["kmd"], args["nk"]
    eps = args["epsnom"] * args["relepsellipse"]
    u = lambda v, aa, bb: (dg.getstrainenergy8(v, eps, aa, bb, args["abd"])  # noqa: E731
                           + dg.getcontactenergy8(v, aa, bb, kmd, nk))
    rest = dict(kmd=kmd, g0=args["g0"], epsnom=args["epsnom"], epsbucklin=args["epsbucklin"],
                relepsellipse=args["relepsellipse"], abd=args["abd"], tolerance=1e-15, maxiter=100, nk=nk, w=True)
    a1, b1 = 1.00001 * a, 1.00001 * b
    v1, _ = dg.newtonraphson8(sol, a=a1, b=b, **rest)
    v2, _ = dg.newtonraphson8(v1, a=a, b=b1, **rest)
    g = args["epsnom"] ** 2 * args["g0"]
    ga = g - (u(v1, a1, b) - u(sol, a, b)) / (1e-5 * a1) / (np.pi * b1)
    gb = g - (u(v2, a, b1) - u(sol, a, b)) / (1e-5 * b1) / (np.pi * a1)
    assert serr == pytest.approx(max(ga, gb), rel=1e-9)
    assert (fa, fb) == ((1.001, 1.0) if ga >= gb else (1.0, 1.001))
    assert record()[0] == 0
    # A tie (nothing loaded) grows a.
    assert dg.getenergyreleaserate8(np.zeros(8), a, b, kmd, 1.0, 0.0, 0.0, [1.0, 0, 0], args["abd"], nk,
                                    True) == (0.0, 1.001, 1.0)


# ---- growth analysis


def growth_args(zk, **kw):
    n = 8
    el = columns(CFRP, n)
    args = dict(limstrain=[0.0, 0.003], relstrain=[-1.0, 0.0, 0.0], plyelastic=el,
                plyorientation=np.array([0.0, 90.0] * 4), plythickness=np.full(n, 0.125),
                delamination=[12.0, 10.0, 0.0], sublamstack=[7, 8], kmd=1000.0, gamma=1e9, width=200.0,
                radius=40.0, ninc=15, nprec=6)
    args.update(kw)
    return args


def linear_strain(zk, args):
    s0, s1 = args["sublamstack"][0] - 1, args["sublamstack"][1]
    eps, _, _ = zk.sublaminate.getsublambucklingstrain(args["delamination"], args["relstrain"],
                                                      args["plyelastic"][:, s0:s1], args["plyorientation"][s0:s1],
                                                      args["plythickness"][s0:s1], 1)
    return eps


def test_empty_load_range(zk, record):
    args = growth_args(zk, limstrain=[0.002, 0.002])
    success, strains = zk.dg8.delaminationgrowthanalysis(**args)
    assert success == 1.0
    np.testing.assert_allclose(strains, [-linear_strain(zk, args), 0.0, 0.0], rtol=1e-14)
    assert record()[0] == 0


def test_load_range_without_growth_switches_the_perturbation_off(zk, record):
    args = growth_args(zk)
    success, strains = zk.dg8.delaminationgrowthanalysis(**args)
    assert success == 1.0 and strains[2] == 0.0
    assert strains[0] == pytest.approx(-linear_strain(zk, args), rel=1e-14)
    assert -0.003 < strains[1] < 0.0
    assert record()[0] == 0


def test_growth_and_its_size_limit(zk, record):
    grow = growth_args(zk, gamma=0.05, limstrain=[0.0, 0.004], radius=40.0, nprec=20)
    success, strains = zk.dg8.delaminationgrowthanalysis(**grow)
    assert success == 1.0 and strains[1] < 0.0 and strains[1] > strains[2] >= -0.004
    assert zk.dg8.delaminationgrowthanalysis(**dict(grow, gamma=0.2))[1][2] == 0.0
    # The first growth step already passes the size limit: no growth strain.
    success, strains = zk.dg8.delaminationgrowthanalysis(**dict(grow, radius=11.9))
    assert success == 1.0 and strains[2] == 0.0
    assert record()[0] == 0


def test_growth_analysis_refusals(zk, zerror):
    args = growth_args(zk)
    with pytest.raises(zerror, match=r"^\(shape\(plyelastic, 1\) == nplies\) failed for 1st keyword nplies"):
        zk.dg8.delaminationgrowthanalysis(**args, nplies=7)
    for bad in ([0, 8], [7, 9]):
        with pytest.raises(zerror, match="sublamstack"):
            zk.dg8.delaminationgrowthanalysis(**dict(args, sublamstack=bad))
    with pytest.raises(zerror, match="ninc"):
        zk.dg8.delaminationgrowthanalysis(**dict(args, ninc=0))
    same = zk.dg8.delaminationgrowthanalysis(**dict(args, sublamstack=np.array([7.0, 8.0]), limstrain=[0.0, 0.0]))
    assert same[0] == 1.0 and same[1][0] == pytest.approx(-linear_strain(zk, args))


@pytest.mark.parametrize("w,expected", [(0, 0), (False, 0), (None, 0), ([], 0), (2, 1), (True, 1), ("x", 1)])
def test_switch_by_truth_value(zk, case, w, expected):
    v, e, a, b, abd = case["vec"], case["eps"], case["a"], case["b"], case["abd"]
    np.testing.assert_array_equal(zk.dg8.getf8(v, e, 0.5, 0.01, a, b, abd, w),
                                  zk.dg8.getf8(v, e, 0.5, 0.01, a, b, abd, bool(expected)))
