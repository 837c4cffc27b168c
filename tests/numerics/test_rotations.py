"""Rotation matrices, Euler angles and second- and fourth-order tensor rotations."""
import math

import numpy as np
import pytest

rng = np.random.default_rng(11)


def unit(v):
    v = np.asarray(v, float)
    return v / np.linalg.norm(v)


def rodrigues(n, a):
    n = np.asarray(n, float)
    k = np.array([[0, -n[2], n[1]], [n[2], 0, -n[0]], [-n[1], n[0], 0]])
    return math.cos(a) * np.eye(3) + math.sin(a) * k + (1 - math.cos(a)) * np.outer(n, n)


def rx(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])


def ry(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def rz(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def test_rotation_matrix_sense_and_axes(zk):
    m = zk.math
    r = m.getrotationmatrix([0, 0, 1], math.pi / 2)
    np.testing.assert_allclose(r, [[0, -1, 0], [1, 0, 0], [0, 0, 1]], atol=1e-15)
    np.testing.assert_allclose(r @ [1, 0, 0], [0, 1, 0], atol=1e-15)
    for axis, ref in (([1, 0, 0], rx), ([0, 1, 0], ry), ([0, 0, 1], rz)):
        np.testing.assert_allclose(m.getrotationmatrix(axis, 0.7), ref(0.7), atol=1e-15)
    n = unit(rng.normal(size=3))
    r = m.getrotationmatrix(n, 1.1)
    np.testing.assert_allclose(r, rodrigues(n, 1.1), atol=1e-14)
    np.testing.assert_allclose(r.T @ r, np.eye(3), atol=1e-14)
    np.testing.assert_allclose(r @ n, n, atol=1e-14)


def test_rotation_matrix_axis_not_normalised(zk):
    c = math.cos(0.4)
    np.testing.assert_allclose(zk.math.getrotationmatrix([0, 0, 0], 0.4), c * np.eye(3))
    r = zk.math.getrotationmatrix([0, 0, 2], 0.4)
    assert r[2, 2] == pytest.approx(4 + (1 - 4) * c)


def test_transformation_matrix_rows(zk):
    t = zk.math.gettransformationmatrix([1, 2, 3], [4, 5, 6], [7, 8, 9])
    np.testing.assert_array_equal(t, [[1, 2, 3], [4, 5, 6], [7, 8, 9]])


@pytest.mark.parametrize("axis", [None, [0, 0, 1], list(unit([1, -2, 0.5]))])
@pytest.mark.parametrize("angle", [0.0, 0.3, -2.1])
def test_tensor_rotations_match_einsum(zk, axis, angle):
    m = zk.math
    t2 = rng.normal(size=(3, 3))
    t4 = rng.normal(size=(3, 3, 3, 3))  # no index symmetry
    r = m.getrotationmatrix([1, 0, 0] if axis is None else axis, angle)
    args = () if axis is None else (axis,)
    out2 = m.tensorrotation2nd(t2, angle, *args)
    out4 = m.tensorrotation4th(t4, angle, *args)
    np.testing.assert_allclose(out2, np.einsum("pi,qj,pq->ij", r, r, t2), atol=1e-13)
    np.testing.assert_allclose(out4, np.einsum("pi,qj,rk,sl,pqrs->ijkl", r, r, r, r, t4), atol=1e-13)
    if angle == 0.0:
        np.testing.assert_array_equal(out2, t2)
        np.testing.assert_array_equal(out4, t4)


def test_tensor_rotation_2nd_cases(zk):
    m = zk.math
    t = np.zeros((3, 3))
    t[0, 0] = 1.0
    a = 0.6
    c, s = math.cos(a), math.sin(a)
    np.testing.assert_allclose(m.tensorrotation2nd(t, a, [0, 0, 1]),
                               [[c * c, -c * s, 0], [-c * s, s * s, 0], [0, 0, 0]], atol=1e-15)
    # default axis (1, 0, 0), quarter turn
    g = rng.normal(size=(3, 3))
    o = m.tensorrotation2nd(g, math.pi / 2)
    assert o[1, 1] == pytest.approx(g[2, 2])
    assert o[2, 2] == pytest.approx(g[1, 1])
    assert o[1, 2] == pytest.approx(-g[2, 1])
    np.testing.assert_allclose(m.tensorrotation2nd(t, math.pi / 2), t, atol=1e-15)
    # turning the tensor itself is the opposite angle
    r = m.getrotationmatrix([0, 0, 1], a)
    np.testing.assert_allclose(m.tensorrotation2nd(g, -a, [0, 0, 1]), r @ g @ r.T, atol=1e-14)


def test_tensor_transformation_equals_rotation(zk):
    m = zk.math
    n = list(unit([0.3, 1, -0.2]))
    r = m.getrotationmatrix(n, 0.9)
    tbase = m.gettransformationmatrix(r[:, 0], r[:, 1], r[:, 2])
    g = rng.normal(size=(3, 3))
    np.testing.assert_allclose(m.tensortransformation2nd(g, tbase), m.tensorrotation2nd(g, 0.9, n), atol=1e-14)
    np.testing.assert_allclose(m.tensortransformation2nd(g, tbase), tbase @ g @ tbase.T, atol=1e-14)


def test_tensor_multiplication(zk):
    ident = np.einsum("ik,jl->ijkl", np.eye(3), np.eye(3))
    g = rng.normal(size=(3, 3))
    np.testing.assert_allclose(zk.math.tensormultiplication(ident, g), g)
    t4 = rng.normal(size=(3, 3, 3, 3))
    np.testing.assert_allclose(zk.math.tensormultiplication(t4, g), np.einsum("ijkl,kl->ij", t4, g), atol=1e-13)


def test_euler_angles(zk):
    m = zk.math
    np.testing.assert_allclose(m.geteulerrotation(ry(math.radians(-90))), [0, -90, 0], atol=1e-12)
    d = math.radians
    np.testing.assert_allclose(m.geteulerrotation(rz(d(30)) @ ry(d(20)) @ rx(d(10))), [10, 20, 30], atol=1e-12)
    # exact degenerate branches
    np.testing.assert_allclose(m.geteulerrotation([[0, 0, 1], [0, 1, 0], [-1, 0, 0]]), [0, 90, 0], atol=1e-12)
    e = m.geteulerrotation([[0, 0, -1], [0, 1, 0], [1, 0, 0]])
    assert e[1] == -90 and e[2] == 0
    assert math.isnan(m.geteulerrotation([[1, 0, 0], [0, 1, 0], [2, 0, 1]])[1])


def test_fixed_extents_refused(zk):
    with pytest.raises(ValueError):
        zk.math.tensorrotation4th(np.zeros((3, 3, 3)), 0.1)
    with pytest.raises(ValueError):
        zk.math.getrotationmatrix([0, 0, 1, 0], 0.1)
    with pytest.raises(ValueError):
        zk.math.tensorrotation2nd(np.zeros((3, 3)), 0.1, [1, 0])
