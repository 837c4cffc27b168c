"""Shape-function matrices, shell Jacobians, strain-displacement matrices and
their derivatives, shear-force derivatives, curvatures and the traction
transformation."""
import numpy as np
import pytest

Q8 = np.array([(-1, -1), (1, -1), (1, 1), (-1, 1), (0, -1), (1, 0), (0, 1), (-1, 0)], float)
T6 = np.array([(0, 0), (1, 0), (0, 1), (0.5, 0), (0.5, 0.5), (0, 0.5)], float)


def square8(side):
    """Flat undistorted 8-node square of the given side centred at the origin."""
    return np.vstack([Q8.T * side / 2, np.zeros(8)])


def curved8():
    """Distorted 8-node element with curved edges (mid-side nodes off the chords)."""
    corners = np.array([(0.0, 0.0), (2.2, 0.3), (2.6, 1.9), (-0.2, 1.5)])
    mids = (corners + np.roll(corners, -1, axis=0)) / 2 + [(0.05, -0.12), (0.15, 0.05), (-0.1, 0.2), (-0.1, -0.05)]
    xy = np.vstack([corners, mids])
    return np.vstack([xy.T, 0.1 * xy[:, 0] ** 2])


def curved6():
    corners = np.array([(0.0, 0.0), (2.0, 0.4), (0.5, 1.8)])
    mids = np.array([(corners[0] + corners[1]) / 2 + (0.05, -0.1), (corners[1] + corners[2]) / 2 + (0.1, 0.08),
                     (corners[2] + corners[0]) / 2 + (-0.1, 0.0)])
    xy = np.vstack([corners, mids])
    return np.vstack([xy.T, np.zeros(6)])


ELEMENTS = {"curved8": (curved8, [(0.0, 0.0), (0.3, -0.55), (-0.7, 0.6)]),
            "curved6": (curved6, [(1 / 3, 1 / 3), (0.2, 0.6), (0.55, 0.1)])}


# ---- shape-function matrices -------------------------------------------------------------

def test_shape_function_matrices_equal_the_scalar_functions(zk):
    eh = zk.elementhandling
    xi, eta, zeta = 0.27, -0.41, 0.63
    cases = [
        (eh.quad8shapefunmatrix(xi, eta), 8,
         [lambda a: zk.quad8.quad8sf(xi, eta, a)]
         + [lambda a, d=d: zk.quad8.quad8firstderivsf(xi, eta, a, d) for d in (1, 2)]
         + [lambda a, p=p: zk.quad8.quad8secondderivsf(xi, eta, a, *p) for p in ((1, 1), (2, 2), (1, 2))]),
        (eh.tria6shapefunmatrix(0.2, 0.3), 6,
         [lambda a: zk.tria6.tria6sf(0.2, 0.3, a)]
         + [lambda a, d=d: zk.tria6.tria6firstderivsf(0.2, 0.3, a, d) for d in (1, 2)]
         + [lambda a, p=p: zk.tria6.tria6secondderivsf(0.2, 0.3, a, *p) for p in ((1, 1), (2, 2), (1, 2))]),
        (eh.quad4shapefunmatrix(xi, eta), 4,
         [lambda a: zk.quad4.quad4sf(xi, eta, a)]
         + [lambda a, d=d: zk.quad4.quad4firstderivsf(xi, eta, a, d) for d in (1, 2)]),
        (eh.hex8shapefunmatrix(xi, eta, zeta), 8,
         [lambda a: zk.hex8.hex8sf(xi, eta, zeta, a)]
         + [lambda a, d=d: zk.hex8.hex8firstderivsf(xi, eta, zeta, a, d) for d in (1, 2, 3)]
         + [lambda a: 0.0] * 3
         + [lambda a, p=p: zk.hex8.hex8secondderivsf(xi, eta, zeta, a, *p) for p in ((1, 2), (1, 3))]),
    ]
    for m, nodes, columns in cases:
        assert m.shape == (nodes, len(columns))
        expected = np.array([[f(a) for f in columns] for a in range(1, nodes + 1)])
        np.testing.assert_array_equal(m, expected)
    brick = eh.hex8shapefunmatrix(-0.9, 0.1, 0.5)
    assert not brick[:, 4:7].any() and brick[:, 0].sum() == pytest.approx(1.0, abs=1e-15)


# ---- Jacobians ---------------------------------------------------------------------------

@pytest.mark.parametrize("side, expected", [(2.0, 1.0), (1.0, 0.5)])
def test_jacobian_of_squares(zk, record, side, expected):
    for xi, eta in [(0, 0), (0.4, -0.8), (-1, 1)]:
        jac, nshape = zk.elementhandling.shelljacobian(square8(side), xi, eta)
        np.testing.assert_allclose(jac, expected * np.eye(2), atol=1e-15)
        np.testing.assert_array_equal(nshape, zk.elementhandling.quad8shapefunmatrix(xi, eta))
    assert record()[0] == 0


def test_jacobian_of_other_node_counts(zk, record):
    jac, nshape = zk.elementhandling.shelljacobian(square8(2.0)[:, :4], 0.1, 0.2)
    assert nshape.shape == (4, 6) and not jac.any() and not nshape.any()
    assert record() == (-3, "Unknown or unsupported element type.")


def test_jacobian_refuses_a_wrong_inodes(zk, zerror):
    with pytest.raises(zerror, match=r"\(shape\(ncoords, 1\) == inodes\) failed for 1st keyword inodes"):
        zk.elementhandling.shelljacobian(square8(2.0), 0.0, 0.0, inodes=6)


def test_first_derivative_jacobian_and_inverses(zk, record):
    eh = zk.elementhandling
    np.testing.assert_allclose(eh.shellfirstderivjacobian(np.diag([1.5, -0.4])), np.diag([2.25, 0.16, -0.6]))
    rng = np.random.default_rng(5)
    for _ in range(3):
        jac = rng.normal(size=(2, 2)) + 2 * np.eye(2)
        np.testing.assert_allclose(eh.shelljacobianinverse(jac), np.linalg.inv(jac), rtol=1e-13)
        jac1 = eh.shellfirstderivjacobian(jac)
        np.testing.assert_allclose(eh.shellfirstderivjacobianinverse(jac1), np.linalg.inv(jac1), rtol=1e-12,
                                   atol=1e-14)
    assert record()[0] == 0


@pytest.mark.parametrize("routine, size, text", [
    ("shellfirstderivjacobianinverse", 3, "Singular first derivative of jacobian"),
    ("shelljacobianinverse", 2, "Singular shell jacobian"),
])
def test_singular_inverses_give_zeros(zk, record, routine, size, text):
    assert not getattr(zk.elementhandling, routine)(np.zeros((size, size))).any()
    assert record() == (-3, text)


def test_chain_rule_of_second_derivatives(zk):
    """[f,xixi; f,etaeta; f,xieta] = jac1 [f,xx; f,yy; f,xy] + jac2 [f,x; f,y] for a quadratic f."""
    eh = zk.elementhandling
    x = curved8()
    f = lambda p: 0.7 * p[0] ** 2 - 0.3 * p[1] ** 2 + 1.1 * p[0] * p[1] + 0.2 * p[0] - 0.5 * p[1]
    hess = np.array([1.4, -0.6, 1.1])
    xi, eta = 0.35, -0.2
    jac, nshape = eh.shelljacobian(x, xi, eta)
    jac2 = eh.shellsecondderivjacobian(nshape, x, xi, eta)
    point = lambda s, t: (eh.quad8shapefunmatrix(s, t)[:, 0] @ x[:2].T)
    h = 1e-4
    fn = lambda s, t: f(point(s, t))
    fd = np.array([(fn(xi + h, eta) - 2 * fn(xi, eta) + fn(xi - h, eta)) / h ** 2,
                   (fn(xi, eta + h) - 2 * fn(xi, eta) + fn(xi, eta - h)) / h ** 2,
                   (fn(xi + h, eta + h) - fn(xi + h, eta - h) - fn(xi - h, eta + h) + fn(xi - h, eta - h)) / (4 * h * h)])
    p = point(xi, eta)
    grad = np.array([1.4 * p[0] + 1.1 * p[1] + 0.2, -0.6 * p[1] + 1.1 * p[0] - 0.5])
    np.testing.assert_allclose(eh.shellfirstderivjacobian(jac) @ hess + jac2 @ grad, fd, rtol=1e-5, atol=1e-5)


def test_second_derivative_jacobian_of_any_node_count(zk):
    rng = np.random.default_rng(2)
    for n in (1, 3, 9):
        nshape, x = rng.normal(size=(n, 6)), rng.normal(size=(3, n))
        np.testing.assert_allclose(zk.elementhandling.shellsecondderivjacobian(nshape, x, 0.0, 0.0),
                                   nshape[:, 3:].T @ x[:2].T, rtol=1e-13, atol=1e-14)


# ---- strain-displacement matrices ----------------------------------------------------------

COLS = lambda dof, n: [5 * k + dof for k in range(n)]  # u 0, v 1, w 2, rx 3, ry 4


@pytest.mark.parametrize("name", ELEMENTS)
def test_b_matrix_sums_and_linear_fields(zk, record, name):
    make, points = ELEMENTS[name]
    x = make()
    n = x.shape[1]
    for xi, eta in points:
        b = zk.elementhandling.shellbmatrix(x, xi, eta)
        assert b[7, COLS(4, n)].sum() == pytest.approx(1.0, abs=1e-13)
        assert b[6, COLS(3, n)].sum() == pytest.approx(-1.0, abs=1e-13)
        assert b[0, COLS(0, n)].sum() == pytest.approx(0.0, abs=1e-12)
        # linear fields are reproduced: sum N,x x = 1, sum N,x y = 0, ...
        np.testing.assert_allclose([b[0, COLS(0, n)] @ x[0], b[0, COLS(0, n)] @ x[1],
                                    b[1, COLS(1, n)] @ x[0], b[1, COLS(1, n)] @ x[1]], [1, 0, 0, 1], atol=1e-12)
        assert not b[:, 5 * n:].any()
    assert record()[0] == 0


def test_b_matrix_of_a_unit_square(zk):
    b = zk.elementhandling.shellbmatrix(square8(1.0), 0.3, 0.6)
    nshape = zk.elementhandling.quad8shapefunmatrix(0.3, 0.6)
    np.testing.assert_allclose(b[0, COLS(0, 8)], 2 * nshape[:, 1], atol=1e-14)
    np.testing.assert_allclose(b[1, COLS(1, 8)], 2 * nshape[:, 2], atol=1e-14)
    np.testing.assert_allclose(b[7, COLS(4, 8)], nshape[:, 0], atol=1e-15)


@pytest.mark.parametrize("name", ELEMENTS)
def test_shear_row_derivatives_against_central_differences(zk, record, name):
    eh = zk.elementhandling
    make, points = ELEMENTS[name]
    x = make()
    h = 1e-5
    for xi, eta in points:
        rows = lambda s, t: eh.shellbmatrix(x, s, t)[6:8]
        dxi = (rows(xi + h, eta) - rows(xi - h, eta)) / (2 * h)
        deta = (rows(xi, eta + h) - rows(xi, eta - h)) / (2 * h)
        jac, _ = eh.shelljacobian(x, xi, eta)
        inv = np.linalg.inv(jac)
        np.testing.assert_allclose(eh.shellxderivbmatrix(x, xi, eta), inv[0, 0] * dxi + inv[0, 1] * deta,
                                   atol=2e-7)
        np.testing.assert_allclose(eh.shellyderivbmatrix(x, xi, eta), inv[1, 0] * dxi + inv[1, 1] * deta,
                                   atol=2e-7)
    assert record()[0] == 0


def test_six_node_elements_leave_the_last_columns_zero(zk):
    eh = zk.elementhandling
    x = curved6()
    for m in (eh.shellbmatrix(x, 0.2, 0.3), eh.shellxderivbmatrix(x, 0.2, 0.3), eh.shellyderivbmatrix(x, 0.2, 0.3)):
        assert not m[:, 30:].any() and m[:, :30].any()


@pytest.mark.parametrize("name", ELEMENTS)
def test_shear_force_derivatives(zk, name):
    eh = zk.elementhandling
    make, points = ELEMENTS[name]
    x = make()
    rng = np.random.default_rng(9)
    u, hmat = rng.normal(size=40), np.array([[3.0, 0.4], [0.4, 2.0]])
    for xi, eta in points:
        np.testing.assert_allclose(eh.shellxderivshearforces(u, hmat, x, xi, eta),
                                   hmat @ (eh.shellxderivbmatrix(x, xi, eta) @ u), rtol=1e-12)
        np.testing.assert_allclose(eh.shellyderivshearforces(u, hmat, x, xi, eta),
                                   hmat @ (eh.shellyderivbmatrix(x, xi, eta) @ u), rtol=1e-12)
    assert not eh.shellxderivshearforces(np.zeros(40), hmat, x, 0.1, 0.1).any()


@pytest.mark.parametrize("routine", ["shellbmatrix", "shellxderivbmatrix", "shellyderivbmatrix"])
@pytest.mark.parametrize("x, text", [
    (square8(2.0)[:, :4], "Unknown or unsupported element type."),
    (np.zeros((3, 8)), "Singular shell jacobian"),
    (np.vstack([np.linspace(0, 1, 8), np.linspace(0, 2, 8), np.zeros(8)]), "Singular shell jacobian"),
])
def test_unsupported_or_degenerate_elements_give_zeros(zk, record, routine, x, text):
    m = getattr(zk.elementhandling, routine)(x, 0.1, 0.2)
    assert np.isfinite(m).all() and not m.any()
    assert record() == (-3, text)


@pytest.mark.parametrize("routine", ["shellbmatrix", "shellxderivshearforces"])
def test_more_than_eight_nodes_refused(zk, zerror, routine):
    args = (np.zeros(40), np.eye(2)) if routine.endswith("forces") else ()
    with pytest.raises(zerror, match=r"\(inodes <= 8\) failed for 1st keyword inodes"):
        getattr(zk.elementhandling, routine)(*args, np.zeros((3, 9)), 0.0, 0.0)


# ---- curvatures ----------------------------------------------------------------------------

def principal(a, b, c):
    """Principal curvatures of z = a x^2 + b y^2 + c x y, the larger in size first (ka on a tie)."""
    lo, hi = np.linalg.eigvalsh([[2 * a, c], [c, 2 * b]])
    return (lo, hi) if abs(hi) <= abs(lo) else (hi, lo)


def curvatures_of(zk, a, b, c, point=(0.0, 0.0)):
    x, y = Q8.T * 1.5
    lncoords = np.column_stack([x, y, a * x * x + b * y * y + c * x * y])
    return zk.elementhandling.getcurvatures(zk.elementhandling.quad8shapefunmatrix(*point), lncoords)


@pytest.mark.parametrize("a, b, c", [(0.3, -0.1, 0.2), (-0.2, 0.05, -0.3), (0.1, 0.2, 0.15), (0.4, 0.1, -0.05)])
@pytest.mark.parametrize("point", [(0.0, 0.0), (0.4, -0.3)])
def test_curvatures_of_quadratic_surfaces(zk, record, a, b, c, point):
    delta, kappa = curvatures_of(zk, a, b, c, point)
    np.testing.assert_allclose(kappa, principal(a, b, c), atol=1e-12)
    # the direction is a principal direction of the surface
    k = np.array([[2 * a, c], [c, 2 * b]])
    v = np.array([np.cos(delta), np.sin(delta)])
    assert np.cross(k @ v, v) == pytest.approx(0.0, abs=1e-12)
    assert record()[0] == 0


@pytest.mark.parametrize("a, b, c, kappa, delta", [
    (0.25, 0.0, 0.0, (0.5, 0.0), np.pi / 2),         # cylinder along y
    (-0.25, 0.0, 0.0, (-0.5, 0.0), -np.pi / 2),
    (0.0, 0.25, 0.0, (0.5, 0.0), 0.0),
    (0.25, 0.01, 0.0, (0.5, 0.0), 0.0),              # ratio 25: the smaller dropped
    (0.25, 0.015, 0.0, (0.5, 0.03), 0.0),            # ratio 16.7: both kept
    (0.15, 0.15, 1e-4, (0.3 + 1e-4, 0.3 - 1e-4), 0.0),  # the 1 % rule
    (2e-7, 1e-7, 0.0, (0.0, 0.0), 0.0),              # below 1e-6: no curvature
    (0.0, 0.0, 0.0, (0.0, 0.0), 0.0),                # flat
])
def test_curvature_rules(zk, a, b, c, kappa, delta):
    got_delta, got_kappa = curvatures_of(zk, a, b, c)
    np.testing.assert_allclose(got_kappa, kappa, atol=1e-12)
    assert got_delta == pytest.approx(delta, abs=1e-12)


# ---- traction transformation ---------------------------------------------------------------

def test_traction_transformation(zk):
    eh = zk.elementhandling
    ntrac, nrot = np.array([1.0, 2.0, 3.0]), np.array([0.5, -1.0, 2.0])
    assert eh.shelltractiontransformation(ntrac, nrot, np.eye(3), np.eye(3)) is None
    np.testing.assert_array_equal(ntrac, [1, 2, 3])
    np.testing.assert_array_equal(nrot, [0.5, -1, 2])
    rz = np.array([[0.0, -1, 0], [1, 0, 0], [0, 0, 1]])
    ntrac = np.array([1.0, 0, 0])
    eh.shelltractiontransformation(ntrac, nrot, np.eye(3), rz)
    np.testing.assert_allclose(ntrac, rz[:, 0])
    np.testing.assert_allclose(nrot, rz @ [0.5, -1, 2])
    # a non-orthonormal nodal frame enters as ti^T ti
    ti = np.diag([2.0, 1.0, 1.0])
    nrot = np.array([1.0, 1.0])
    eh.shelltractiontransformation(np.zeros(3), nrot, ti, rz)
    np.testing.assert_allclose(nrot, (rz @ ti.T @ ti @ [1, 1, 0])[:2])


def test_traction_transformation_refusals(zk, zerror):
    eh = zk.elementhandling
    with pytest.raises(ValueError, match="intent\\(inout\\) array"):
        eh.shelltractiontransformation(np.array([1, 2, 3], np.int32), np.zeros(3), np.eye(3), np.eye(3))
    with pytest.raises(TypeError):
        eh.shelltractiontransformation([1.0, 2.0, 3.0], np.zeros(3), np.eye(3), np.eye(3))
    with pytest.raises(zerror, match=r"\(ndim <= 3\) failed for 1st keyword ndim"):
        eh.shelltractiontransformation(np.zeros(3), np.zeros(4), np.eye(3), np.eye(3))
