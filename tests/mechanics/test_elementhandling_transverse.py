"""Transverse stresses of layered shells recovered from equilibrium
(getshelltransversestresses): closed forms of a bending field on one ply,
reuse of filled tables, the switches, the element kinds, the curved path and
the checks."""
import numpy as np
import pytest

from fixtures.plies import CFRP_SHELL as PLY, GFRP as GLASS

T = 0.2            # ply thickness
H = (3.0, 5.0)     # diagonal shear stiffness (H11, H22)
B = 0.01           # w = B x^2 / 2
G = 1 / np.sqrt(3)

# 8-node square of side 2 over x in [1, 3], y in [-1, 1]; 6-node triangle
# with its right angle at (1, 0)
QUAD = np.array([[-1, -1], [1, -1], [1, 1], [-1, 1], [0, -1], [1, 0], [0, 1], [-1, 0]], float) + [2, 0]
TRIA = np.array([[0, 0], [1, 0], [0, 1], [0.5, 0], [0.5, 0.5], [0, 0.5]], float) + [1, 0]
QUAD_POINTS = [(-G, -G), (G, -G), (G, G), (-G, G)]
TRIA_POINTS = [(0.16666666667, 0.16666666667), (0.16666666667, 0.66666666667),
               (0.66666666667, 0.16666666667), (0.0, 0.0)]


def element(kind=5, nodes=QUAD, motion=lambda x, y: (0, 0, B * x * x / 2, 0, 0), nelem=2, curv=(0.0, 0.0),
            sestress=None):
    """Tables of one ply, one section and nelem element columns; column 1 holds
    the element, the others stay empty."""
    nn = 8
    coords = np.zeros((3, nn, nelem), order="F")
    moving = np.zeros((6, nn, nelem), order="F")
    for k, (x, y) in enumerate(nodes):
        coords[:2, k, 0] = x, y
        moving[:5, k, 0] = motion(x, y)
    kinds = np.zeros(nelem, np.int32)
    kinds[0] = kind
    curvatures = np.zeros((2, nelem), order="F")
    curvatures[:, 0] = curv
    f = np.zeros((3, 4, 1), order="F")
    f[1, :, 0] = 1.5 / T, 0, 0, 1.5 / T
    st = np.zeros((6, 3, 4, nelem), order="F")
    if sestress is not None:
        st[:, :, :, 0] = np.asarray(sestress, float).reshape(6, 1, 1)
    return dict(tnormalstress=np.zeros((3, nelem), order="F"), tshearstress=np.zeros((3, 2, 4, nelem), order="F"),
                nodalcoords=coords, nodesmotion=moving, sestress=st,
                sehmatrix=np.diag(H).reshape(2, 2, 1).copy(order="F"), sefmatrix=f,
                plyorientation=np.zeros((1, 1)), plythickness=np.full((1, 1), T),
                plyzcoord=np.array([[-T / 2], [0.0], [T / 2]]),
                plyelastic=np.array(PLY, float).reshape(9, 1, 1), elemsectionpoints=np.full(nelem, 3, np.int32),
                elemcurvatures=curvatures, elemkind=kinds, sectionlist=np.ones((1, 1), np.int32))


@pytest.fixture
def recover(zk, record):
    def run(tables, elemid=1, gpid=1, secid=1, itnsflag=1, itshrflag=1, **kw):
        return zk.elementhandling.getshelltransversestresses(elemid=elemid, gpid=gpid, secid=secid,
                                                              itnsflag=itnsflag, itshrflag=itshrflag,
                                                              **dict(tables, **kw))
    return run


def bending_s33():
    return np.array([0.0, -H[1] * B / 2, -H[1] * B])


def bending_shear(x):
    return np.array([[0.0, 0.0], [0.0, 1.5 * H[1] * B * x / T], [0.0, 0.0]])


@pytest.mark.parametrize("gpid", [1, 2, 3, 4])
@pytest.mark.parametrize("itnsflag", [1, 2])
def test_bending_of_one_ply_closed_form(recover, record, gpid, itnsflag):
    tables = element()
    s33, tau = recover(tables, gpid=gpid, itnsflag=itnsflag)
    np.testing.assert_allclose(s33[:, 0], bending_s33(), atol=1e-12)
    x = 2 + QUAD_POINTS[gpid - 1][0]
    np.testing.assert_allclose(tau[:, :, gpid - 1, 0], bending_shear(x), atol=1e-12)
    # other points, other element columns and the arrays passed are untouched
    assert not np.delete(tau[:, :, :, 0], gpid - 1, axis=2).any() and not tau[:, :, :, 1].any()
    assert not s33[:, 1].any() and not tables["tnormalstress"].any() and not tables["tshearstress"].any()
    assert record()[0] == 0


def test_linear_membrane_field_gives_no_transverse_stress(recover):
    s33, tau = recover(element(motion=lambda x, y: (0.01 * x - 0.02 * y, 0.03 * x + 0.005 * y, 0, 0, 0)))
    assert np.abs(s33).max() < 1e-14 and np.abs(tau).max() < 1e-14


def test_second_call_reuses_the_filled_tables(recover):
    first = recover(element())
    moved = element(motion=lambda x, y: (0, 0, 7 * B * x * x, 0, 0))
    again = recover(dict(moved, tnormalstress=first[0], tshearstress=first[1]))
    np.testing.assert_array_equal(again[0], first[0])
    np.testing.assert_array_equal(again[1], first[1])


@pytest.mark.parametrize("itnsflag, itshrflag", [(0, 1), (1, 0), (0, 0)])
def test_switches(recover, itnsflag, itshrflag):
    s33, tau = recover(element(), itnsflag=itnsflag, itshrflag=itshrflag)
    assert bool(s33.any()) == bool(itnsflag) and bool(tau.any()) == bool(itshrflag)


@pytest.mark.parametrize("kind, filled, treated", [
    (2, False, False), (2, True, True), (1, True, True), (3, True, True), (4, True, True), (5, True, True),
    (0, True, False), (6, True, False), (7, True, False), (9, True, False), (11, True, False), (-1, True, False)])
def test_element_kinds(recover, kind, filled, treated):
    tables = element(kind=kind)
    if not filled:
        tables["nodalcoords"][:, 4:, 0] = 0
        tables["nodesmotion"][:, 4:, 0] = 0
    s33, tau = recover(tables)
    if treated:
        np.testing.assert_allclose(s33[:, 0], bending_s33(), atol=1e-12)
    else:
        assert not s33.any() and not tau.any()


@pytest.mark.parametrize("gpid", [1, 2, 3, 4])
def test_triangle(recover, gpid):
    s33, tau = recover(element(kind=8, nodes=TRIA), gpid=gpid)
    np.testing.assert_allclose(s33[:, 0], bending_s33(), atol=1e-12)
    x = 1 + TRIA_POINTS[gpid - 1][0]  # gpid 4 is the node at (0, 0)
    np.testing.assert_allclose(tau[:, :, gpid - 1, 0], bending_shear(x), atol=1e-12)


def test_element_at_rest_and_element_zero_change_nothing(recover):
    for tables, elemid in ((element(motion=lambda x, y: (0, 0, 0, 0, 0)), 1), (element(), 0)):
        s33, tau = recover(tables, elemid=elemid)
        assert not s33.any() and not tau.any()


def test_ninety_degree_ply_turns_the_shear_pair(recover):
    tables = element()
    tables["plyorientation"][:] = 90.0
    s33, tau = recover(tables, gpid=2)
    # the pair (Q1, Q2) = (0, q) turned by the in-plane rotation of 90 degrees: (-q, 0)
    np.testing.assert_allclose(tau[1, :, 1, 0], [-1.5 * H[1] * B * (2 + G) / T, 0.0], atol=1e-12)


def test_curved_path_approaches_the_flat_one(recover):
    flat = recover(element())
    previous = None
    for k in (1e-2, 1e-4, 1e-6):
        curved = recover(element(curv=(k, 0.0)))
        gap = max(np.abs(curved[0] - flat[0]).max(), np.abs(curved[1] - flat[1]).max())
        if previous is not None:
            assert gap < previous / 10
        previous = gap
    assert previous < 1e-6
    # k1 = 0.01 takes the curved path: the result differs from the flat one
    curved = recover(element(curv=(0.01, 0.0)))
    assert np.abs(curved[0] - flat[0]).max() > 1e-9


def layered(angles, t, mats, curv):
    """element() over one section of the given plies (three section points each)."""
    n = len(angles)
    tables = element(curv=curv)
    zf = np.concatenate([[0.0], np.cumsum(t)]) - sum(t) / 2
    z = np.sort(np.concatenate([zf, (zf[1:] + zf[:-1]) / 2]))
    tables.update(tnormalstress=np.zeros((2 * n + 1, 2), order="F"),
                  tshearstress=np.zeros((3 * n, 2, 4, 2), order="F"), sestress=np.zeros((6, 3 * n, 4, 2), order="F"),
                  sefmatrix=np.zeros((2 * n + 1, 4, 1), order="F"),
                  plyorientation=np.array(angles, float)[:, None], plythickness=np.array(t, float)[:, None],
                  plyzcoord=z[:, None].copy(), plyelastic=np.asfortranarray(np.array(mats, float).T[:, :, None]),
                  sectionlist=np.ones((n, 1), np.int32))
    return tables


@pytest.mark.parametrize("angles, t, mats", [
    ([0, 90, 90], [0.05, 0.1, 0.15], [PLY, GLASS, PLY]),
    ([0, 90, 0, 90], [0.05, 0.1, 0.075, 0.125], [PLY, GLASS, GLASS, PLY]),
    ([30, -45, 0], [0.05, 0.1, 0.08], [GLASS, PLY, PLY]),
])
def test_curved_unsymmetric_section_in_equilibrium(recover, angles, t, mats):
    # a barely curved element takes the rebuilt tables: no shear stress at
    # the free faces, shear stresses that add up to the shear force
    # (0, H22 B x), and s33 that carries the load -dQ2/dx = -H22 B at the top
    gpid = 2
    s33, tau = recover(layered(angles, t, mats, (1e-7, 0.0)), gpid=gpid)
    q = np.array([0.0, H[1] * B * (2 + QUAD_POINTS[gpid - 1][0])])
    lam = np.empty((3 * len(angles), 2))  # back to laminate axes
    for k, a in enumerate(np.radians(angles)):
        r = np.array([[np.cos(a), -np.sin(a)], [np.sin(a), np.cos(a)]])
        lam[3 * k:3 * k + 3] = tau[3 * k:3 * k + 3, :, gpid - 1, 0] @ r
    assert np.abs(lam[[0, -1]]).max() < 1e-6 * np.abs(q).max()
    simpson = sum(tk / 6 * (lam[3 * k] + 4 * lam[3 * k + 1] + lam[3 * k + 2]) for k, tk in enumerate(t))
    np.testing.assert_allclose(simpson, q, rtol=1e-6, atol=1e-9)
    np.testing.assert_allclose(s33[[0, -1], 0], [0.0, -H[1] * B], rtol=1e-6, atol=1e-12)


@pytest.mark.parametrize("curv, stress, k, component", [
    ((0.01, 0.0), (0, 40.0, 0, 0, 0, 0), 0.01, 1),    # s22 with (kmax, kmin): hoop term of kmax
    ((0.0, 0.01), (0, 40.0, 0, 0, 0, 0), 0.01, 1),
    ((-0.01, 0.0), (40.0, 0, 0, 0, 0, 0), -0.01, 0),  # s11 with (kmin, kmax)
    ((0.01, 0.0), (40.0, 0, 0, 0, 0, 0), 0.0, 0),     # kmin 0: no s11 term
])
def test_membrane_contribution_of_a_curved_ply(recover, curv, stress, k, component):
    bare = recover(element(curv=curv), itshrflag=0)[0][:, 0]
    loaded = recover(element(curv=curv, sestress=stress), itshrflag=0)[0][:, 0]
    z = np.array([-T / 2, 0.0, T / 2])
    sigma = stress[component]
    # four point slots at weight 1/4: -k sigma (z - zb) / (1 - k z)
    np.testing.assert_allclose(loaded - bare, -k * sigma * (z + T / 2) / (1 - k * z), rtol=1e-12, atol=1e-14)


def test_overwrite_flags_update_the_shared_table(zk, recover):
    sd = zk.sectiondata
    tables = element()
    sd.tnormalstress = np.zeros((3, 2), order="F")
    sd.tshearstress = np.zeros((3, 2, 4, 2), order="F")
    try:
        tables.update(tnormalstress=sd.tnormalstress, tshearstress=sd.tshearstress)
        s33, tau = recover(tables, overwrite_tnormalstress=1, overwrite_tshearstress=1)
        np.testing.assert_allclose(sd.tnormalstress[:, 0], bending_s33(), atol=1e-12)
        np.testing.assert_array_equal(sd.tshearstress, tau)
        # a copy is worked on by default
        mine = np.zeros((3, 2), order="F")
        s33 = recover(dict(tables, tnormalstress=mine), itshrflag=0)[0]
        assert s33 is not mine and not mine.any()
        own = np.zeros((3, 2), order="F")
        assert recover(dict(tables, tnormalstress=own), itshrflag=0, overwrite_tnormalstress=1)[0] is own
    finally:
        sd.tnormalstress = None
        sd.tshearstress = None


@pytest.mark.parametrize("change, text", [
    (dict(elemid=3), r"elemid >= 0 && elemid <= nelem"),
    (dict(elemid=-1), r"elemid >= 0 && elemid <= nelem"),
    (dict(gpid=0), r"gpid >= 1 && gpid <= 4"),
    (dict(gpid=5), r"gpid >= 1 && gpid <= 4"),
    (dict(secid=2), r"secid >= 1 && secid <= nsec"),
    (dict(secid=0), r"secid >= 1 && secid <= nsec"),
    (dict(nsec=2), r"shape\(sehmatrix, 2\) == nsec"),
    (dict(nzcoord=4), r"shape\(tnormalstress, 0\) == nzcoord"),
    (dict(nelem=1), r"shape\(tnormalstress, 1\) == nelem"),
    (dict(nplies=2), r"shape\(plyorientation, 0\) == nplies"),
    (dict(nintpoint=2), r"shape\(tshearstress, 0\) == nintpoint"),
    (dict(nnodes=6), r"shape\(nodalcoords, 1\) == nnodes"),
    (dict(ndof=5), r"shape\(nodesmotion, 0\) == ndof"),
])
def test_refused_arguments(recover, zerror, change, text):
    with pytest.raises(zerror, match=text):
        recover(element(), **change)


def short_tables(rows):
    t = element()
    t.update(tnormalstress=np.zeros((rows, 2), order="F"), sefmatrix=np.zeros((rows, 4, 1), order="F"),
             plyzcoord=np.zeros((rows, 1)))
    return t


def test_too_few_through_thickness_points(recover, zerror):
    with pytest.raises(zerror, match=r"nzcoord >= 2 \* nplies \+ 1"):
        recover(short_tables(2))
    with pytest.raises(zerror, match=r"nzcoord >= 2 \* nplies \+ 1"):
        recover(short_tables(0))


@pytest.mark.parametrize("edit, value", [
    (lambda t: t["elemsectionpoints"].__setitem__(0, 0), 0),
    (lambda t: t["elemsectionpoints"].__setitem__(0, -1), -1),
    (lambda t: t["elemsectionpoints"].__setitem__(0, 4), 4),
])
def test_library_refuses_counts_beyond_the_tables(recover, record, edit, value):
    tables = element()
    edit(tables)
    s33, tau = recover(tables)
    assert not s33.any() and not tau.any()
    status, message = record()
    assert status == -3 and message.startswith("GetShellTransverseStresses") and str(value) in message


def test_library_refuses_fewer_node_slots_than_nodes(recover, record):
    tables = element()
    tables["nodalcoords"] = tables["nodalcoords"][:, :6].copy(order="F")
    tables["nodesmotion"] = tables["nodesmotion"][:, :6].copy(order="F")
    s33, tau = recover(tables)
    assert not s33.any() and not tau.any()
    assert record()[0] == -3 and "nnodes" in record()[1]
