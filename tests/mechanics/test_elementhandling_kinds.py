"""Element kinds, registration of solver elements, truss geometry,
characteristic lengths, edge mid-points and displacement vectors."""
import numpy as np
import pytest


KINDS = [("S4", 1), ("S4R", 2), ("S4R5", 3), ("S8R", 4), ("S8R5", 5), ("S9R5", 6), ("S3", 7), ("S3R", 7),
         ("STRI65", 8), ("STRI3", 8), ("SC6R", 9), ("SC8R", 10), ("C3D8R", 11), ("C3D20", 11),
         ("CPE4", 0), ("SAX1", 0), ("B31", -1), ("T3D2", -1), ("s4r", -1), (" S4R", -1), ("", -1),
         ("S4R\0\0", 2), (b"S8R5", 5)]


@pytest.mark.parametrize("name, code", KINDS)
def test_element_kind(zk, name, code):
    assert zk.elementhandling.getabqelementkind(name) == code


def test_registration_fills_slots_in_turn(zk, record, element_tables):
    ed = element_tables(nelem=3, nnodes=8)
    eh = zk.elementhandling
    assert eh.getabqelementconnectivity([11, 12, 13, 14], 101, "S4R") == 1
    assert eh.getabqelementconnectivity([21, 22, 23, 24, 25, 26], 102, "STRI65", iele=1) == 2
    assert eh.getabqelementconnectivity(connectivity=[31] * 8, elemid=103, elemtype="C3D8R", iele=2) == 3
    assert ed.elemlist.tolist() == [101, 102, 103]
    assert ed.elemkind.tolist() == [2, 8, 11]
    np.testing.assert_array_equal(ed.elemnodes[:, 0], [11, 12, 13, 14, 0, 0, 0, 0])
    np.testing.assert_array_equal(ed.elemnodes[:, 1], [21, 22, 23, 24, 25, 26, 0, 0])
    assert record()[0] == 0


@pytest.mark.parametrize("elemtype", ["CINPE4", "B31", "T3D2", ""])
def test_names_not_registered(zk, record, element_tables, elemtype):
    ed = element_tables()
    assert zk.elementhandling.getabqelementconnectivity([1, 2], 7, elemtype, iele=1) == 1
    assert not ed.elemlist.any() and not ed.elemnodes.any()
    assert record()[0] == 0


@pytest.mark.parametrize("missing", ["elemlist", "elemkind", "elemnodes"])
def test_unallocated_table_changes_nothing(zk, record, element_tables, missing):
    ed = element_tables(only=[n for n in ("elemlist", "elemkind", "elemnodes") if n != missing])
    assert zk.elementhandling.getabqelementconnectivity([1, 2], 7, "S4") == 0
    for name in ("elemlist", "elemkind", "elemnodes"):
        table = getattr(ed, name)
        assert table is None if name == missing else not table.any()
    assert record()[0] == 0


@pytest.mark.parametrize("iele, connectivity, text", [
    (3, [1, 2, 3, 4], "getabqelementconnectivity: element slot out of range, iele = 3"),
    (-1, [1, 2, 3, 4], "getabqelementconnectivity: element slot out of range, iele = -1"),
    (0, list(range(1, 10)), "getabqelementconnectivity: more nodes than node slots, nconnect = 9"),
])
def test_registration_outside_the_tables(zk, record, element_tables, iele, connectivity, text):
    ed = element_tables(nelem=3, nnodes=8)
    assert zk.elementhandling.getabqelementconnectivity(connectivity, 7, "S4R", iele=iele) == iele
    assert not ed.elemlist.any() and not ed.elemkind.any() and not ed.elemnodes.any()
    assert record() == (-3, text)


def test_registration_refuses_a_wrong_nconnect(zk, zerror, element_tables):
    ed = element_tables()
    with pytest.raises(zerror) as err:
        zk.elementhandling.getabqelementconnectivity([1, 2, 3, 4], 7, "S4R", nconnect=3)
    assert str(err.value) == ("(shape(connectivity, 0) == nconnect) failed for 2nd keyword nconnect: "
                              "getabqelementconnectivity:nconnect=3")
    assert not ed.elemlist.any()


def test_truss_geometry(zk, record):
    x = np.array([[1.0, 4.0], [2.0, 6.0], [-1.0, -1.0]])  # 3-4-5 line
    assert zk.elementhandling.gettruss3elemlength(x) == pytest.approx(5.0, rel=1e-15)
    te = zk.elementhandling.gettruss3transformationmatrix(x)
    np.testing.assert_allclose(te, [[0.6, 0.8, 0, 0, 0, 0], [0, 0, 0, 0.6, 0.8, 0]], atol=1e-15)
    assert record()[0] == 0


def test_truss_with_coincident_nodes(zk, record):
    x = np.ones((3, 2))
    assert zk.elementhandling.gettruss3elemlength(x) == 0.0
    assert not zk.elementhandling.gettruss3transformationmatrix(x).any()
    assert record() == (-2, "GetTruss3TransformationMatrix: the two nodes coincide")


UNIT_CUBE = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0],
                      [0, 0, 1], [1, 0, 1], [1, 1, 1], [0, 1, 1]], float).T


def rot_z(deg):
    c, s = np.cos(np.radians(deg)), np.sin(np.radians(deg))
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1.0]])


@pytest.mark.parametrize("cube, matcos, expected", [
    (UNIT_CUBE, np.eye(3), [1, 1, 1]),
    (rot_z(45) @ UNIT_CUBE, rot_z(45), [1, 1, 1]),
    (UNIT_CUBE, rot_z(45), [np.sqrt(2), np.sqrt(2), 1]),
    (np.diag([2.0, 3.0, 0.5]) @ UNIT_CUBE, np.eye(3), [2, 3, 0.5]),
])
def test_hex8_lengths(zk, cube, matcos, expected):
    got = zk.elementhandling.gethex8elemlength(matcos, cube)
    np.testing.assert_allclose(got, expected, rtol=1e-14)


@pytest.mark.parametrize("lift", [0.0, 1.0])
def test_quad4_lengths(zk, lift):
    x = np.array([[0, 0, 0], [2, 0, 0], [2, 1, lift], [0, 1, 0]], float).T
    np.testing.assert_allclose(zk.elementhandling.getquad4elemlength(np.eye(3), x), [2, 1, np.sqrt(5)],
                               rtol=1e-14)


def test_center_nodes(zk):
    square = np.array([[0, 0], [1, 0], [1, 1], [0, 1]], float).T
    np.testing.assert_allclose(zk.elementhandling.getcenternodes(square).T,
                               [[0.5, 0], [1, 0.5], [0.5, 1], [0, 0.5]])
    pts = np.random.default_rng(1).normal(size=(3, 5))
    np.testing.assert_allclose(zk.elementhandling.getcenternodes(pts), (pts + np.roll(pts, -1, axis=1)) / 2)


@pytest.mark.parametrize("rm, expected", [((0, 1, 0), 90.0), ((0, -1, 0), -90.0), ((1, 1, 0), 45.0),
                                          ((1, 0, 0), 0.0), ((-1, -1e-300, 0), -180.0)])
def test_element_orientation(zk, rm, expected):
    got = zk.elementhandling.getabqelementorientation(np.array(rm, float), np.eye(3))
    assert got == pytest.approx(expected, abs=1e-12)


def test_element_orientation_in_a_tilted_plane(zk):
    # plane spanned by x and the direction (0, 1, 1): the projection of Y is (0, .5, .5)
    tdirect = np.array([[1, 0, 0], [0, 1, 1], [0, -1, 1]], float).T / [1, np.sqrt(2), np.sqrt(2)]
    rm = np.array([0, 1, 1.0]) / np.sqrt(2)
    assert zk.elementhandling.getabqelementorientation(rm, tdirect) == pytest.approx(90.0, abs=1e-12)


@pytest.mark.parametrize("shape", [(6, 3), (3, 2), (5, 8), (0, 4)])
def test_displacement_vector(zk, shape):
    nmotion = np.arange(1.0, 1 + shape[0] * shape[1]).reshape(shape, order="F")
    u = zk.elementhandling.getdisplacementvector(nmotion)
    expected = np.zeros((5, 8))
    m = min(shape[0], 5)
    expected[:m, :shape[1]] = nmotion[:m]
    np.testing.assert_array_equal(u, expected.ravel(order="F"))


def test_displacement_vector_refuses_more_than_eight_nodes(zk, zerror):
    with pytest.raises(zerror, match=r"\(inodes <= 8\) failed for 1st keyword inodes"):
        zk.elementhandling.getdisplacementvector(np.ones((5, 9)))


def test_function_entries_hold_result_adapters(zk, capsule_address):
    import ctypes
    eh = zk.elementhandling
    kind = ctypes.CFUNCTYPE(None, ctypes.POINTER(ctypes.c_int), ctypes.c_char_p, ctypes.c_size_t)(
        capsule_address(eh.getabqelementkind._cpointer))
    result = ctypes.c_int(-9)
    kind(ctypes.byref(result), b"S8R5xx", 6)
    assert result.value == 5
    dp = ctypes.POINTER(ctypes.c_double)
    orientation = ctypes.CFUNCTYPE(None, dp, dp, dp)(capsule_address(eh.getabqelementorientation._cpointer))
    angle = ctypes.c_double(0.0)
    rm, tdirect = (ctypes.c_double * 3)(0, -1, 0), (ctypes.c_double * 9)(1, 0, 0, 0, 1, 0, 0, 0, 1)
    orientation(ctypes.byref(angle), rm, tdirect)
    assert angle.value == pytest.approx(-90.0)
