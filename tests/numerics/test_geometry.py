"""Coordinate operations, ellipse and arc measures, polygon area and centroid,
parabola coefficients and binomial coefficients of module math."""
import math

import numpy as np
import pytest


def test_projection_translation_rotation_reflection(zk):
    m = zk.math
    np.testing.assert_allclose(m.coordinateprojection([1, 0, 0], [0, 1, 0], [1, 2, 3]), [1, 2, 0])
    np.testing.assert_allclose(m.coordinateprojection([1, 0, 0], [0, 1, 0], [1, 2, 3], [0, 0, 5]), [1, 2, 5])
    # unnormalised, oblique spanning vectors
    u, v, p = np.array([2.0, 0, 1]), np.array([0, 3.0, 0]), np.array([1.0, -2, 4])
    q = m.coordinateprojection(u, v, p)
    nrm = np.cross(u, v)
    assert abs(np.dot(q, nrm)) < 1e-12
    np.testing.assert_allclose(np.cross(p - q, nrm), 0, atol=1e-12)
    np.testing.assert_allclose(m.coordinatetranslation([1, 1, 1], [1, 2, 3]), [2, 3, 4])
    np.testing.assert_allclose(m.coordinaterotation([0, 0, 1], [1, 0, 0], 90), [0, 1, 0], atol=1e-15)
    np.testing.assert_allclose(m.coordinaterotation([0, 0, 1], [1, 0, 0], 90),
                               m.getrotationmatrix([0, 0, 1], math.pi / 2) @ [1, 0, 0], atol=1e-15)
    np.testing.assert_allclose(m.coordinatereflection([1, 0, 0], [0, 1, 0], [1, 2, 3]), [1, 2, -3])


def test_normalization_common_scale(zk):
    p = np.array([[0.0, 0.0], [2.0, 1.0]])
    np.testing.assert_allclose(zk.math.coordinatenormalization(p, [0, 1]), [[0, 0], [1, 0.5]])
    np.testing.assert_allclose(zk.math.coordinatenormalization(p, [-1, 1]), [[-1, -1], [1, 0]])
    assert np.isnan(zk.math.coordinatenormalization(np.ones((2, 2)), [0, 1])).all()
    assert zk.math.coordinatenormalization(np.zeros((0, 2)), [0, 1]).shape == (0, 2)


def test_polar_transformation(zk):
    m = zk.math
    np.testing.assert_allclose(m.polartransformation([0, 0, 7], phi0=1.5), [0, 1.5, 7])
    np.testing.assert_allclose(m.polartransformation([0, -1]), [1, -math.pi / 2])
    np.testing.assert_allclose(m.polartransformation([3, 4], phi0=9.0), [5, math.atan2(4, 3)])
    np.testing.assert_allclose(m.polartransformation([0.0, 0.0]), [0, 0])


def test_polar_transformation_needs_two_components(zk, zerror):
    with pytest.raises(zerror):
        zk.math.polartransformation([1.0])
    with pytest.raises(zerror):
        zk.math.polartransformation([])


def test_vectors(zk, zerror):
    m = zk.math
    np.testing.assert_allclose(m.getabvector([1, 2], [4, 6]), [3, 4])
    np.testing.assert_allclose(m.getunitvector([3, 4]), [0.6, 0.8])
    assert np.isnan(m.getunitvector([0.0, 0.0])).all()
    assert m.scalarprojection([1, 1, 0], [2, 0, 0]) == pytest.approx(1.0)
    assert m.scalarprojection([1, 1, 0], [-2, 0, 0]) == pytest.approx(-1.0)
    assert m.scalarprojection([], [0.0]) == 0.0
    with pytest.raises(zerror) as e:
        m.getunitvector([1.0, 2.0, 3.0], n=2)
    assert str(e.value) == "(shape(x, 0) == n) failed for 1st keyword n: getunitvector:n=2"
    with pytest.raises(ValueError):
        m.getabvector([1.0, 2.0], [1.0, 2.0, 3.0])


def test_ellipse_measures(zk):
    m = zk.math
    np.testing.assert_allclose(m.getboundingboxfromellipse(2, 1, 0), [2, 1])
    np.testing.assert_allclose(m.getboundingboxfromellipse(2, 1, 90), [1, 2])
    assert m.getradiusofellipse(2, 1, 0) == pytest.approx(2)
    assert m.getradiusofellipse(2, 1, 90) == pytest.approx(1)
    # a point at the radius lies on the ellipse
    r = m.getradiusofellipse(3, 2, 35)
    x, y = r * math.cos(math.radians(35)), r * math.sin(math.radians(35))
    assert (x / 3) ** 2 + (y / 2) ** 2 == pytest.approx(1)


def test_arc_length_and_triangle(zk):
    m = zk.math
    assert m.effectivearclength([0, 0], [2, 0], 0.0) == 2.0
    assert m.effectivearclength([0, 0], [2, 0], 1.0) == pytest.approx(math.pi)
    assert m.effectivearclength([0, 0], [2, 0], -1.0) == pytest.approx(math.pi)
    assert m.effectivearclength([0, 0], [1, 0], 0.5) == pytest.approx(4 * math.asin(0.25))
    assert math.isnan(m.effectivearclength([0, 0], [3, 0], 1.0))
    assert m.gettrianglearea(0, 0, 1, 0, 0, 1) == 0.5
    assert m.gettrianglearea(0, 0, 0, 1, 1, 0) == -0.5


def test_parabola(zk):
    np.testing.assert_allclose(zk.math.getparabolacoefficients([[0, 1], [1, 2], [2, 5]]), [1, 0, 1])
    np.testing.assert_allclose(zk.math.getparabolacoefficients([[-1, 0], [0.5, -3], [2, 3]]), [2, -1, -3])


square_x, square_y = [0.0, 1.0, 1.0, 0.0], [0.0, 0.0, 1.0, 1.0]


@pytest.mark.parametrize("x,y", [
    (square_x, square_y),
    (square_x[::-1], square_y[::-1]),
    (square_x + [0.0], square_y + [0.0]),
    (square_x[::-1] + [0.0], square_y[::-1] + [1.0]),
])
def test_centroid_and_area_either_order(zk, x, y):
    np.testing.assert_allclose(zk.math.getcentroid(x, y), [0.5, 0.5])
    assert zk.math.shoelacemethod(x, y) == pytest.approx(1.0)


def test_centroid_of_triangle_and_degenerate(zk):
    np.testing.assert_allclose(zk.math.getcentroid([0, 3, 0], [0, 0, 3]), [1, 1])
    np.testing.assert_array_equal(zk.math.getcentroid([0, 1, 2], [0, 1, 2]), [0, 0])
    np.testing.assert_array_equal(zk.math.getcentroid([0, 1], [0, 1]), [0, 0])
    assert zk.math.shoelacemethod([0, 1], [0, 1]) == 0.0
    assert zk.math.shoelacemethod([], [0.0]) == 0.0  # extent 0 takes one element


@pytest.mark.parametrize("n,k,expected", [
    (5, 2, 10), (5, 0, 1), (3, 5, 0), (5, -3, 1), (0, 0, 1), (7, 7, 1),
    (-3, 2, 6), (-3, 3, -10), (-1, 5, -1),
    (30, 15, 155117520),                    # intermediate products leave 4 bytes
    (60, 30, 118264581564861424),           # beyond 4 bytes: rounded double
    (2147483647, 2147483647, 1), (2147483647, 1, 2147483647),
    (-2147483648, 1, -2147483648), (-1, 2147483647, -1),
])
def test_pascal_triangle(zk, n, k, expected):
    assert zk.math.pascaltriangle(n, k) == pytest.approx(float(expected), rel=1e-15)


def test_pascal_triangle_huge_is_infinite(zk):
    assert zk.math.pascaltriangle(2147483647, 1000000) == math.inf
    assert zk.math.pascaltriangle(-2147483648, 999999) == -math.inf
