"""Nodal shape matrices, nodal and element frames of 6- and 8-node shells and
their build over the shared tables."""
import numpy as np
import pytest

Q8 = np.array([(-1, -1), (1, -1), (1, 1), (-1, 1), (0, -1), (1, 0), (0, 1), (-1, 0)], float)
FLAT_RECORD = [0, 1, 0, 0, 0, 1, 0]


def on_rows(points):
    """(8, 3) coordinate rows of up to 8 nodes, the rest zero."""
    on = np.zeros((8, 3))
    on[:len(points)] = points
    return on


def cylinder8():
    """8-node element of side 2 on the cylinder z = x^2 / 4."""
    return np.column_stack([Q8, Q8[:, 0] ** 2 / 4])


def rotz(deg):
    a = np.radians(deg)
    return np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]])


@pytest.mark.parametrize("inodes", [6, 8])
def test_nodal_shape_is_a_kronecker_column(zk, record, inodes):
    for k in range(1, inodes + 1):
        nshape = zk.elementhandling.getnodalshape(k, inodes)
        assert nshape.shape == (inodes, 6)
        np.testing.assert_allclose(nshape[:, 0], np.eye(inodes)[k - 1], atol=1e-15)
    assert record()[0] == 0


def test_nodal_shape_of_other_counts(zk, zerror, record):
    nshape = zk.elementhandling.getnodalshape(1, 4)
    assert nshape.shape == (4, 6) and not nshape.any()
    assert record() == (-3, "Unknown or invalid number of nodes")
    for locnode, inodes in [(0, 8), (9, 8), (7, 6)]:
        with pytest.raises(zerror, match="locnode"):
            zk.elementhandling.getnodalshape(locnode, inodes)


@pytest.mark.parametrize("so, nvector, r12, theta", [
    ((0, 1, 0), (0, 0, 1), (1, 0, 0), np.pi / 2),
    ((0, 1, 0), (0, 0, -1), (1, 0, 0), -np.pi / 2),
    ((-1, 0, 0), (0, 0, 1), (1, 0, 0), np.pi),
    ((2, 0, 0), (0, 0, 1), (1, 0, 0), 0.0),
    ((1, -1, 0), (0, 0, 1), (1, 0, 0), -np.pi / 4),
    ((-1, -1e-9, 0), (0, 0, 1), (1e9, 0, 0), -np.pi),  # nearly antiparallel, large vectors
])
def test_section_reference_orientation(zk, so, nvector, r12, theta):
    assert zk.elementhandling.getsectionreforientation(so, nvector, r12) == pytest.approx(theta, abs=1e-12)


def test_flat_square_frames_are_the_identity(zk, record):
    on = on_rows(np.column_stack([Q8 * 1.5 + (2.0, 1.0), np.full(8, 0.7)]))
    eh = zk.elementhandling
    ti = eh.getnodaltransformation(on, 8)
    for k in range(8):
        np.testing.assert_allclose(ti[:, :, k], np.eye(3), atol=1e-14)
    tcurv, origin, kappa = eh.getelementtransformation(on, FLAT_RECORD, 8)
    np.testing.assert_allclose(tcurv, np.eye(3), atol=1e-14)
    np.testing.assert_allclose(origin, [2.0, 1.0, 0.7], atol=1e-14)
    np.testing.assert_allclose(kappa, 0.0, atol=1e-14)
    assert record()[0] == 0


def test_element_without_record_turns_its_frame(zk):
    # the library's rule, kept: the -1 record turns t1 by -1 degree to pick the
    # reference vector (-1, -1, -1); the frame then turns by about -125 degrees
    tcurv, _, _ = zk.elementhandling.getelementtransformation(on_rows(np.column_stack([Q8, np.zeros(8)])),
                                                              [-1.0] * 7, 8)
    angle = -np.degrees(np.arccos(-1 / np.sqrt(3)))
    np.testing.assert_allclose(tcurv, rotz(angle).T, atol=1e-12)


def test_cylinder_frames_and_curvatures(zk, record):
    x = cylinder8()
    eh = zk.elementhandling
    ti = eh.getnodaltransformation(on_rows(x), 8)
    for k in range(8):
        t = ti[:, :, k]
        np.testing.assert_allclose(t @ t.T, np.eye(3), atol=1e-13)
        normal = np.array([-x[k, 0] / 2, 0, 1]) / np.hypot(x[k, 0] / 2, 1)
        np.testing.assert_allclose(t[2], normal, atol=1e-13)
    tcurv, origin, kappa = eh.getelementtransformation(on_rows(x), FLAT_RECORD, 8)
    np.testing.assert_allclose(kappa, [0.5, 0.0], atol=1e-12)
    np.testing.assert_allclose(origin, [0, 0, 0.25], atol=1e-14)
    np.testing.assert_allclose(tcurv[2], [0, 0, 1], atol=1e-13)
    np.testing.assert_allclose(tcurv @ tcurv.T, np.eye(3), atol=1e-13)
    assert record()[0] == 0


@pytest.mark.parametrize("corners, origin", [
    ([(0, 0, 0), (3, 0, 0), (1, 1, 0)], (1, 1, 0)),      # longest edge 1-2
    ([(0, 0, 0), (1, 0, 0), (0.2, 3, 0)], (0, 0, 0)),    # longest edge 2-3
    ([(0, 0, 0), (1, 1, 0), (3, 0, 0)], (1, 1, 0)),  # longest edge 1-3
])
def test_six_node_origin_is_opposite_the_longest_edge(zk, corners, origin):
    c = np.array(corners, float)
    x = np.vstack([c, (c[0] + c[1]) / 2, (c[1] + c[2]) / 2, (c[2] + c[0]) / 2])
    tcurv, o, kappa = zk.elementhandling.getelementtransformation(on_rows(x), FLAT_RECORD, 6)
    np.testing.assert_allclose(o, origin, atol=1e-15)
    np.testing.assert_allclose(np.abs(tcurv[2]), [0, 0, 1], atol=1e-14)
    np.testing.assert_allclose(kappa, 0.0, atol=1e-12)


@pytest.mark.parametrize("routine, text", [("getnodaltransformation", "Unknown or invalid number of nodes"),
                                           ("getelementtransformation", "Unknown or unsupported element type.")])
def test_transformations_of_other_counts(zk, zerror, record, routine, text):
    f = getattr(zk.elementhandling, routine)
    args = (on_rows(cylinder8()),) + ((FLAT_RECORD,) if routine == "getelementtransformation" else ())
    out = f(*args, 4)
    assert all(not np.asarray(o).any() for o in (out if isinstance(out, tuple) else (out,)))
    assert record() == (-3, text)
    with pytest.raises(zerror, match="inodes <= 8"):
        f(*args, 9)


# ---- the build over the shared tables -----------------------------------------------------

@pytest.fixture
def frame_tables(element_tables):
    """Three 8-node columns: a flat square of kind 4, a cylinder patch of
    kind 5 and a kind-2 element whose slots 5 to 8 are all 0."""
    ed = element_tables(nelem=3, only=("elemkind", "elemcurvatures", "elemreforientation", "nodalcoords",
                                       "tnodalmatrices", "tcurvmatrices"))
    ed.elemkind[:] = [4, 5, 2]
    ed.elemreforientation[:] = np.array(FLAT_RECORD, float)[:, None]
    return ed


def test_node_reference_data(zk, record, frame_tables):
    nd, ed = zk.nodaldata, zk.elementdata
    square = np.column_stack([Q8 * 2 + (5, 5), np.full(8, 3.0)])
    nd.nodalcoords[:, :, 0] = square.T
    nd.nodalcoords[:, :, 1] = cylinder8().T
    nd.nodalcoords[:, :4, 2] = square[:4].T
    kind2 = nd.nodalcoords[:, :, 2].copy()
    assert zk.elementhandling.getnodereferencedata() == 0
    assert record()[0] == 0
    for k in range(8):
        np.testing.assert_allclose(nd.tnodalmatrices[:, :, k, 0], np.eye(3), atol=1e-14)
    np.testing.assert_allclose(nd.tcurvmatrices[:, :, 0], np.eye(3), atol=1e-14)
    np.testing.assert_allclose(nd.nodalcoords[:, :, 0], (square - (5, 5, 3)).T, atol=1e-14)
    np.testing.assert_allclose(ed.elemcurvatures[:, 1], [0.5, 0.0], atol=1e-12)
    # local coordinates: the cylinder's nodes lie at heights x^2/4 - 1/4 above its corner mean
    local = nd.nodalcoords[:, :, 1]
    np.testing.assert_allclose(np.sort(local[2]), np.sort(cylinder8()[:, 2] - 0.25), atol=1e-13)
    # kind 2 with equal slots 5 to 8 is skipped
    np.testing.assert_array_equal(nd.nodalcoords[:, :, 2], kind2)
    assert not nd.tcurvmatrices[:, :, 2].any() and not nd.tnodalmatrices[..., 2].any()


def test_node_reference_data_keeps_global_coordinates(zk, frame_tables):
    nd = zk.nodaldata
    nd.nodalcoords[:, :, 1] = cylinder8().T
    before = nd.nodalcoords.copy()
    assert zk.elementhandling.getnodereferencedata(tflag=1) == 0
    np.testing.assert_array_equal(nd.nodalcoords, before)
    assert nd.tcurvmatrices[:, :, 1].any()
    np.testing.assert_allclose(zk.elementdata.elemcurvatures[:, 1], [0.5, 0.0], atol=1e-12)


def test_unknown_kind_stops_the_build(zk, record, frame_tables):
    ed, nd = zk.elementdata, zk.nodaldata
    ed.elemkind[:] = [4, -1, 5]
    nd.nodalcoords[:, :, 0] = np.column_stack([Q8, np.zeros(8)]).T
    nd.nodalcoords[:, :, 2] = cylinder8().T
    assert zk.elementhandling.getnodereferencedata() == -3
    assert record() == (-3, "Unknown element type detected")
    np.testing.assert_allclose(nd.tcurvmatrices[:, :, 0], np.eye(3), atol=1e-14)
    assert not nd.tcurvmatrices[:, :, 2].any() and not ed.elemcurvatures[:, 2].any()


@pytest.mark.parametrize("missing", ["elemkind", "nodalcoords", "tcurvmatrices", "tnodalmatrices",
                                     "elemcurvatures", "elemreforientation"])
def test_node_reference_data_without_a_table(zk, record, frame_tables, missing):
    module = zk.nodaldata if missing in ("nodalcoords", "tcurvmatrices", "tnodalmatrices") else zk.elementdata
    zk.nodaldata.nodalcoords[:, :, 1] = cylinder8().T
    setattr(module, missing, None)
    assert zk.elementhandling.getnodereferencedata() == 0
    assert record()[0] == 0
    if missing != "tcurvmatrices":
        assert not zk.nodaldata.tcurvmatrices.any()


def test_node_reference_data_with_tables_smaller_than_nelem(zk, record, frame_tables):
    zk.elementdata.nelem = 4
    zk.nodaldata.nodalcoords[:, :, 1] = cylinder8().T
    assert zk.elementhandling.getnodereferencedata() == -3
    assert record() == (-3, "GetNodeReferenceData: tables smaller than the element count, nelem = 4")
    assert not zk.nodaldata.tcurvmatrices.any()
