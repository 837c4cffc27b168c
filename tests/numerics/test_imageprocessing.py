"""Planar shapes: projection into a plane frame and point-in-shape tests."""
import math

import numpy as np
import pytest

SQ_X, SQ_Y = [0.0, 1.0, 1.0, 0.0], [0.0, 0.0, 1.0, 1.0]


def test_point_on_xy_plane(zk):
    ip = zk.imageprocessing
    eye = np.eye(3)
    np.testing.assert_allclose(ip.getpointonxyplane([3, 4, 5], [0, 0, 0], eye, 0), [3, 4])
    np.testing.assert_allclose(ip.getpointonxyplane([3, 4, 5], [0, 0, 0], eye, 90), [4, -3], atol=1e-15)
    # plane spanned by global y and z, normal x: the turn is about x
    frame = np.array([[0, 0, 1], [1, 0, 0], [0, 1, 0]], float)  # columns y, z, x
    np.testing.assert_allclose(ip.getpointonxyplane([5, 1, 2], [0, 0, 0], frame, 90), [2, -1], atol=1e-15)
    np.testing.assert_allclose(ip.getpointonxyplane([5, 1, 2], [7, 1, 1], frame, 0), [0, 1], atol=1e-15)


@pytest.mark.parametrize("px,py,expected", [
    (0.5, 0.5, 0.0), (2.0, 0.5, -1.0), (-0.1, 0.5, -1.0), (0.5, 1.5, -1.0), (0.5, -0.5, -1.0),
    # points on horizontal edges are classified by the crossing count
    (0.5, 0.0, -1.0), (0.5, 1.0, 0.0),
])
def test_polygon_square(zk, px, py, expected):
    assert zk.imageprocessing.polygon(px, py, SQ_X, SQ_Y) == expected
    assert zk.imageprocessing.polygon(px, py, SQ_X[::-1], SQ_Y[::-1]) == expected


def test_polygon_concave_and_sloped_edge(zk):
    ip = zk.imageprocessing
    xx, yy = [0, 4, 4, 2, 0], [0, 0, 4, 1, 4]  # notch from the top
    assert ip.polygon(1.0, 1.0, xx, yy) == 0.0
    assert ip.polygon(2.0, 2.0, xx, yy) == -1.0
    assert ip.polygon(1.0, 2.5, xx, yy) == 0.0  # on the sloped edge (0,4)-(2,1)


def test_polygon_sizes(zk, zerror):
    ip = zk.imageprocessing
    assert ip.polygon(0.0, 0.0, [], [0.0]) == -1.0
    with pytest.raises(ValueError):
        ip.polygon(0.0, 0.0, [], [])
    with pytest.raises(ValueError):
        ip.polygon(0.5, 0.5, SQ_X, SQ_Y + [0.0])
    with pytest.raises(zerror) as e:
        ip.polygon(0.5, 0.5, SQ_X, SQ_Y, n=3)
    assert str(e.value) == "(shape(xx, 0) == n) failed for 1st keyword n: polygon:n=3"


def test_ellipse_rectangle(zk):
    ip = zk.imageprocessing
    assert ip.ellipse(1.0, 0.0, 2.0, 1.0) == 0.25
    assert ip.ellipse(1.0, 0.0, 2.0, 1.0) == ip.ellipse(1.0, 0.0, 2.0, 1.0, [0, 0])
    assert ip.ellipse(3.0, 1.0, 2.0, 1.0, [2, 1]) == 0.25
    assert ip.rectangle(1.0, 0.5, 2.0, 1.0) == 0.5
    assert ip.rectangle(-1.0, -0.8, 2.0, 1.0) == pytest.approx(0.8)
    assert ip.rectangle(1.0, 0.5, 2.0, 1.0) == ip.rectangle(1.0, 0.5, 2.0, 1.0, [0, 0])
    assert ip.rectangle(5.0, 1.0, 2.0, 1.0, [4, 0]) == 1.0
    assert ip.rectangle(1.0, 0.5, -2.0, 1.0) == 0.5


def test_line(zk):
    ip = zk.imageprocessing
    a, b = [0.0, 0.0], [10.0, 0.0]
    assert ip.line(5.0, 1e-6, a, b) == pytest.approx(1e-6 / math.hypot(5, 1e-6))
    assert ip.line(5.0, 1.0, a, b) == pytest.approx(2.0)
    assert ip.line(5.0, 1.0, a, b) == ip.line(5.0, 1.0, a, b, 1e-5)
    assert ip.line(-3.0, 4.0, a, b) == pytest.approx(6.0)       # nearest point A, d = 5
    assert ip.line(13.0, 4.0, a, b) == pytest.approx(6.0)       # nearest point B, d = 5
    assert ip.line(5.0, 0.5, a, b, 0.5) == 2.0                  # d = p < 1
    assert ip.line(5.0, 2.0, a, b, 2.0) == pytest.approx(1 / math.hypot(5, 2))
    assert ip.line(5.0, 0.0, a, b) == 0.0                       # on the segment
    # degenerate: point at A, segment of zero length
    assert ip.line(0.0, 0.0, a, b) == 0.0
    assert ip.line(3.0, 4.0, [0, 0], [0, 0], 1.0) == 6.0
    assert ip.line(0.0, 0.0, [0, 0], [0, 0]) == 0.0


RX = np.eye(3)


@pytest.mark.parametrize("shapeid,point,expected", [
    (0, [0, 2.9, 0], 1), (0, [2.5, 1.5, 0], 1), (0, [2.5, 2.0, 0], 0),   # circle of radius max(a, b) = 3
    (2, [2.9, -2.9, 0], 1), (2, [3.1, 0, 0], 0),                         # square of half-side 3
    (3, [0.9, 2.9, 0], 1), (3, [1.1, 0, 0], 0),                           # rectangle 1 x 3
    (1, [0, 2.9, 0], 1), (1, [0.9, 2.9, 0], 0), (7, [0.5, 0, 0], 1),       # ellipse 1, 3
])
def test_projected_point_in_shape(zk, shapeid, point, expected):
    r = zk.imageprocessing.projectedpointinshape(point, 1.0, 3.0, 0.0, [0, 0, 0], RX, shapeid)
    assert type(r) is int and r == expected


def test_projected_point_in_shape_frame_and_turn(zk):
    ip = zk.imageprocessing
    # the rectangle 1 x 3 turned by 90 degrees accepts (2.9, 0.9) measured in the frame
    assert ip.projectedpointinshape([0.9, 2.9, 7.0], 1.0, 3.0, 0.0, [0, 0, 0], RX, 3) == 1
    assert ip.projectedpointinshape([2.9, 0.9, 7.0], 1.0, 3.0, 0.0, [0, 0, 0], RX, 3) == 0
    assert ip.projectedpointinshape([2.9, 0.9, 7.0], 1.0, 3.0, 90.0, [0, 0, 0], RX, 3) == 1
    assert ip.projectedpointinshape([12.9, 0.9, 7.0], 1.0, 3.0, 90.0, [10, 0, 0], RX, 3) == 1


def test_projected_point_in_polygon(zk, zerror):
    ip = zk.imageprocessing
    xy = np.array([SQ_X, SQ_Y]).T
    assert ip.projectedpointinpolygon([0.5, 0.5, 3.0], xy, 0.0, [0, 0, 0], RX) == 1
    assert ip.projectedpointinpolygon([1.5, 0.5, 3.0], xy, 0.0, [0, 0, 0], RX) == 0
    assert ip.projectedpointinpolygon([-0.5, 0.5, 3.0], xy, 90.0, [0, 0, 0], RX) == 1
    assert ip.projectedpointinpolygon([0.5, 0.5, 3.0], xy, 90.0, [0, 0, 0], RX) == 0
    with pytest.raises(ValueError):
        ip.projectedpointinpolygon([0.5, 0.5, 0], np.zeros((4, 3)), 0.0, [0, 0, 0], RX)
    with pytest.raises(zerror) as e:
        ip.projectedpointinpolygon([0.5, 0.5, 0], xy, 0.0, [0, 0, 0], RX, npoints=3)
    assert str(e.value) == ("(shape(xypairs, 0) == npoints) failed for 1st keyword npoints: "
                            "projectedpointinpolygon:npoints=3")


def test_fixed_extents_refused(zk):
    ip = zk.imageprocessing
    with pytest.raises(ValueError):
        ip.getpointonxyplane([1, 2, 3, 4], [0, 0, 0], RX, 0.0)
    with pytest.raises(ValueError):
        ip.line(0.0, 0.0, [0.0, 0.0, 0.0], [1.0, 0.0])


@pytest.mark.parametrize("name,args,message", [
    ("projectedpointinshape", ([1.0], "a", "b", "t", [0.0], np.eye(2), "s"),
     "_zelkor.imageprocessing.projectedpointinshape() 7th argument (shapeid) can't be converted to int"),
    ("projectedpointinpolygon", ([1.0], np.zeros((4, 3)), "t", [0.0], np.eye(2)),
     "_zelkor.imageprocessing.projectedpointinpolygon() 3rd argument (theta) can't be converted to double"),
    ("getpointonxyplane", ([1.0], [0.0], np.eye(2), "t"),
     "_zelkor.imageprocessing.getpointonxyplane() 4th argument (theta) can't be converted to double"),
    ("line", (0.0, 0.0, [0.0, 0.0], [1.0, 0.0], "p"),
     "_zelkor.imageprocessing.line() 1st keyword (proximity) can't be converted to double"),
])
def test_first_failure_in_conversion_order(zk, name, args, message):
    with pytest.raises(ValueError) as e:
        getattr(zk.imageprocessing, name)(*args)
    assert str(e.value) == message
