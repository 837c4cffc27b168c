"""Node blocks scattered into the element columns, and nodal patches."""
import numpy as np
import pytest

BIG = np.finfo(float).max
MARK = -BIG


def rot(axis, deg):
    a = np.radians(deg)
    c, s = np.cos(a), np.sin(a)
    i, j = [(1, 2), (2, 0), (0, 1)][axis]
    m = np.eye(3)
    m[i, i] = m[j, j] = c
    m[i, j], m[j, i] = -s, s
    return m


@pytest.fixture
def scatter_tables(element_tables):
    """Three 4-node columns: 1 and 2 share the nodes 12 and 13, column 2
    holds node 21 twice, column 3 is a solid."""
    def make(ndof=6):
        ed = element_tables(nelem=3, nnodes=4, ndof=ndof,
                            only=("elemkind", "elemnodes", "nodalcoords", "nodesmotion", "tnodalmatrices",
                                  "tcurvmatrices"))
        ed.elemkind[:] = [2, 2, 11]
        ed.elemnodes[:] = np.array([[11, 12, 13, 14], [12, 21, 21, 13], [31, 32, 12, 34]], np.int32).T
        return ed
    return make


def test_coordinates_reach_every_column_once(zk, record, scatter_tables):
    scatter_tables()
    xyz = np.arange(12.0).reshape(3, 4, order="F") + 1
    zk.elementhandling.getnodalcoordinates(np.column_stack([xyz, [[9], [9], [9]]]), [12, 21, 13, 99, 12][:4])
    nc = zk.nodaldata.nodalcoords
    np.testing.assert_array_equal(nc[:, :, 0], np.column_stack([[0, 0, 0], xyz[:, 0], xyz[:, 2], [0, 0, 0]]))
    np.testing.assert_array_equal(nc[:, :, 1], np.column_stack([xyz[:, 0], xyz[:, 1], [0, 0, 0], xyz[:, 2]]))
    np.testing.assert_array_equal(nc[:, 2, 2], xyz[:, 0])
    assert record()[0] == 0


def test_later_block_entries_win_and_the_shell_index_limits(zk, scatter_tables):
    scatter_tables()
    zk.elementdata.elemindices = np.array([2, -1, -1], np.int32)
    zk.elementhandling.getnodalcoordinates(np.array([[1.0, 2.0], [3.0, 4.0]]), [12, 12])
    nc = zk.nodaldata.nodalcoords
    np.testing.assert_array_equal(nc[:, 0, 1], [2, 4, 0])
    assert not nc[:, :, 0].any() and not nc[:, :, 2].any()


@pytest.mark.parametrize("elemindices, nelem, text", [
    ([1, 4, -1], 3, "GetNodalCoordinates: shell slot outside the tables, elemindices entry = 4"),
    (None, 4, "GetNodalCoordinates: tables smaller than the element count, nelem = 4"),
])
def test_slots_outside_the_tables(zk, record, scatter_tables, elemindices, nelem, text):
    scatter_tables()
    if elemindices is not None:
        zk.elementdata.elemindices = np.array(elemindices, np.int32)
    zk.elementdata.nelem = nelem
    zk.elementhandling.getnodalcoordinates(np.ones((3, 1)), [12])
    assert record() == (-3, text)
    assert not zk.nodaldata.nodalcoords.any()


@pytest.mark.parametrize("call, check", [
    (lambda eh: eh.getnodalcoordinates(np.ones((3, 4)), [1, 2, 3, 4], nblock=3), "shape(nodeid, 0) == nblock"),
    (lambda eh: eh.getnodalcoordinates(np.ones((3, 2)), [1, 2, 3]), "shape(coordnp, 1) >= nblock"),
    (lambda eh: eh.getnodalcoordinates(np.ones((4, 2)), [1, 2]), "ncoord <= 3"),
    (lambda eh: eh.getnodesmotion(np.ones((3, 2)), np.ones((4, 2)), [1, 2]), "ndim <= 3"),
    (lambda eh: eh.getnodesmotion(np.ones((3, 1)), np.ones((3, 2)), [1, 2]), "shape(ntraction, 1) >= nblock"),
    (lambda eh: eh.getnodesmotion(np.ones((3, 2)), np.ones((3, 1)), [1, 2]), "shape(nrotation, 1) >= nblock"),
])
def test_scatter_refusals(zk, zerror, scatter_tables, call, check):
    scatter_tables()
    with pytest.raises(zerror, match=check.replace("(", r"\(").replace(")", r"\)")):
        call(zk.elementhandling)
    assert not zk.nodaldata.nodalcoords.any()


def test_motion_without_frames_is_stored_in_global_axes(zk, record, scatter_tables):
    scatter_tables(ndof=6)
    eh, nm = zk.elementhandling, None
    eh.getnodesmotion(np.array([[1.0], [2.0], [3.0]]), np.array([[0.1], [0.2]]), [13])
    nm = zk.nodaldata.nodesmotion
    np.testing.assert_allclose(nm[:, 2, 0], [1, 2, 3, 0.1, 0.2, 0])
    np.testing.assert_allclose(nm[:, 3, 1], [1, 2, 3, 0.1, 0.2, 0])
    assert not nm[:, :, 2].any() or np.count_nonzero(nm[:, :, 2]) == 0
    assert record()[0] == 0


def test_motion_turned_into_the_frames(zk, scatter_tables):
    scatter_tables(ndof=6)
    nd = zk.nodaldata
    tcurv, ti = rot(2, 30) @ rot(0, 20), rot(1, -50)
    nd.tcurvmatrices[:, :, 1] = tcurv
    nd.tnodalmatrices[:, :, 0, 1] = ti
    t, r = np.array([1.0, -2.0, 0.5]), np.array([0.3, 0.1, -0.2])
    zk.elementhandling.getnodesmotion(t[:, None], r[:, None], [12])
    np.testing.assert_allclose(nd.nodesmotion[:3, 0, 1], tcurv @ t, atol=1e-15)
    np.testing.assert_allclose(nd.nodesmotion[3:, 0, 1], tcurv @ ti.T @ ti @ r, atol=1e-15)
    # column 1 has zero frames: global axes
    np.testing.assert_allclose(nd.nodesmotion[:, 1, 0], np.concatenate([t, r]), atol=1e-15)


def test_only_tcurv_zero_gives_zero_translations(zk, scatter_tables):
    scatter_tables(ndof=6)
    nd = zk.nodaldata
    nd.tnodalmatrices[:, :, 0, 1] = np.eye(3)
    zk.elementhandling.getnodesmotion(np.ones((3, 1)), np.ones((3, 1)), [12])
    assert not nd.nodesmotion[:, 0, 1].any()


@pytest.mark.parametrize("ndof, t, r, defreal, stored", [
    (6, [0, 0, 0], [0, 0, 0], 0.0, None),                       # all missing: skipped
    (6, [0, 0, 0], [0, 0.5, 0], 0.0, [9, 9, 9, 0, 0.5, 0]),      # rotations only
    (6, [BIG] * 3, [1, 2, 3], BIG, [9, 9, 9, 1, 2, 3]),
    (6, [1, 2, 3], [BIG] * 3, BIG, [1, 2, 3, 9, 9, 9]),
    (6, [1, 0, 3], [0, 0, 0], 0.0, [1, 0, 3, 9, 9, 9]),          # a partly zero group is written
    (3, [1, 2, 3], [4, 5, 6], BIG, [1, 2, 3]),
    (5, [1, 2, 3], [4, 5, 6], BIG, [1, 2, 3, 4, 5]),
])
def test_missing_groups_and_dof_counts(zk, scatter_tables, ndof, t, r, defreal, stored):
    scatter_tables(ndof=ndof)
    nd = zk.nodaldata
    nd.nodesmotion[:] = 9.0
    zk.elementhandling.getnodesmotion(np.array(t, float)[:, None], np.array(r, float)[:, None], [14],
                                      defreal=defreal)
    np.testing.assert_array_equal(nd.nodesmotion[:, 3, 0], [9.0] * ndof if stored is None else stored)


def test_two_rotations_are_padded(zk, scatter_tables):
    scatter_tables(ndof=6)
    nd = zk.nodaldata
    ti = rot(0, 90)
    nd.tnodalmatrices[:, :, 3, 0] = ti
    nd.tcurvmatrices[:, :, 0] = np.eye(3)
    zk.elementhandling.getnodesmotion(np.zeros((3, 1)), np.array([[0.2], [0.4]]), [14])
    np.testing.assert_allclose(nd.nodesmotion[3:, 3, 0], [0.2, 0.4, 0], atol=1e-15)


def test_later_motion_entries_win_per_group(zk, scatter_tables):
    scatter_tables(ndof=6)
    t = np.array([[1.0, BIG, 5.0], [1.0, BIG, 5.0], [1.0, BIG, 5.0]])
    r = np.array([[2.0, 3.0, BIG], [2.0, 3.0, BIG], [2.0, 3.0, BIG]])
    zk.elementhandling.getnodesmotion(t, r, [11, 11, 11])
    np.testing.assert_array_equal(zk.nodaldata.nodesmotion[:, 0, 0], [5, 5, 5, 3, 3, 3])


def test_scatter_without_tables_does_nothing(zk, record, element_tables):
    element_tables(nelem=2, nnodes=4, only=("elemnodes",))
    zk.elementhandling.getnodalcoordinates(np.ones((3, 1)), [0])
    zk.elementhandling.getnodesmotion(np.ones((3, 1)), np.ones((3, 1)), [0])
    assert record()[0] == 0


# ---- patches ----------------------------------------------------------------------------------

def mesh(nx, ny):
    """nx x ny mesh of unit 4-node elements: coordinates (3, 4, n), node numbers (4, n)."""
    coords, nodes = [], []
    for j in range(ny):
        for i in range(nx):
            corners = [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
            coords.append([(x, y, 0.0) for x, y in corners])
            nodes.append([1 + x + (nx + 1) * y for x, y in corners])
    return np.asfortranarray(np.transpose(coords, (2, 1, 0))), np.asfortranarray(np.array(nodes, np.int32).T)


def points(patch):
    used = ~(patch == MARK).all(axis=0)
    assert not (patch[:, used.argmin():] != MARK).any() or used.all(), "points are packed to the front"
    return [tuple(p) for p in patch[:, used].T]


def new_patch(n):
    return np.zeros((3, n), order="F")


def test_patch_of_a_corner_element(zk, record):
    coords, nodes = mesh(2, 2)
    patch = new_patch(12)
    assert zk.elementhandling.getnodalpatch(patch, coords, nodes, 1) is None
    got = points(patch)
    grid = {(x, y, 0.0) for x in range(3) for y in range(3)} - {(0, 0, 0.0)}
    assert len(got) == 8 and set(got) == grid
    assert record()[0] == 0


def test_two_rings(zk):
    coords, nodes = mesh(4, 1)
    patch = new_patch(12)
    zk.elementhandling.getnodalpatch(patch, coords, nodes, 1, ntree=2)
    # the second ring is gathered around the neighbour, the element itself included
    assert set(points(patch)) == {(x, y, 0.0) for x in range(4) for y in range(2)}


def test_isolated_element(zk):
    coords, nodes = mesh(1, 1)
    coords = np.concatenate([coords, coords + 5], axis=2)
    nodes = np.asfortranarray(np.concatenate([nodes, nodes + 10], axis=1))
    patch = new_patch(6)
    zk.elementhandling.getnodalpatch(patch, coords, nodes, 2)
    assert (patch == MARK).all()
    zk.elementhandling.getnodalpatch(patch, coords, nodes, 2, exflag=1)
    assert set(points(patch)) == {(x + 5, y + 5, 5.0) for x in range(2) for y in range(2)}


def test_empty_node_slots_make_no_neighbours(zk):
    coords, nodes = mesh(3, 1)
    nodes = np.asfortranarray(np.vstack([nodes, np.zeros((2, 3), np.int32)]))
    coords = np.asfortranarray(np.concatenate([coords, np.full((3, 2, 3), 7.0)], axis=1))
    patch = new_patch(8)
    zk.elementhandling.getnodalpatch(patch, coords, nodes, 1, exflag=1)
    assert set(points(patch)) == {(x, y, 0.0) for x in range(3) for y in range(2)}


def test_patch_that_does_not_fit(zk, record):
    coords, nodes = mesh(2, 2)
    buffer = np.full((3, 8), 42.0, order="F")
    zk.elementhandling.getnodalpatch(buffer[:, :3], coords, nodes, 1)
    assert len(points(buffer[:, :3])) == 3
    assert (buffer[:, 3:] == 42.0).all()
    assert record() == (-3, "GetNodalPatch: more patch points than columns, npt = 3")


@pytest.mark.parametrize("npt, status, text", [
    (9, -3, "GetNodalPatch: more patch points than columns, npt = 9"),
    (1000, -1, "GetNodalPatch: expansion limit reached, ntree = 1000000"),
])
def test_deep_expansion_is_bounded(zk, record, npt, status, text):
    coords, nodes = mesh(2, 2)
    buffer = np.full((3, npt + 5), 42.0, order="F")
    zk.elementhandling.getnodalpatch(buffer[:, :npt], coords, nodes, 1, ntree=10 ** 6)
    assert (buffer[:, npt:] == 42.0).all()
    assert set(points(buffer[:, :npt])) <= {(x, y, 0.0) for x in range(3) for y in range(3)}
    assert record() == (status, text)


@pytest.mark.parametrize("make", [
    lambda: [[0.0] * 4] * 3,
    lambda: np.zeros((3, 4), np.int32, order="F"),
    lambda: np.zeros((3, 4)),          # row-major
])
def test_patch_array_must_be_a_fortran_float_array(zk, zerror, make):
    coords, nodes = mesh(2, 1)
    with pytest.raises((zerror, ValueError, TypeError)):
        zk.elementhandling.getnodalpatch(make(), coords, nodes, 1)


@pytest.mark.parametrize("elemid", [0, 3])
def test_element_column_out_of_range(zk, zerror, elemid):
    coords, nodes = mesh(2, 1)
    with pytest.raises(zerror, match="elemid"):
        zk.elementhandling.getnodalpatch(new_patch(4), coords, nodes, elemid)


def test_data_from_patch(zk):
    coords, _ = mesh(2, 1)
    refdata = np.asfortranarray(np.arange(2 * 4 * 2, dtype=float).reshape((2, 4, 2), order="F"))
    pts = np.array([[1.0, 0.0, 0.0], [0.5, 0.5, 0.0], [0.0, 0.0, 0.0]]).T
    data = zk.elementhandling.getdatafrompatch(refdata, pts, coords)
    # (1, 0) is node 2 of column 1 and node 1 of column 2: the later one wins
    np.testing.assert_array_equal(data, np.column_stack([refdata[:, 0, 1], [0, 0], refdata[:, 0, 0]]))
    assert not zk.elementhandling.getdatafrompatch(refdata, pts, coords, tolerance=-1.0).any()
