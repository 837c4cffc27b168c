"""Classical laminate stiffness (module laminate) against an independent
NumPy lamination theory: textbook Q-bar, heights from the mid-plane."""
import ctypes

import numpy as np
import pytest

from fixtures.plies import CFRP_ROUND as CFRP, QUASI_ISOTROPIC
from oracles.clt import clt, qbar_full

GFRP = [40e3, 9e3, 9e3, 0.25, 0.25, 0.4, 4e3, 4e3, 3e3]


def isotropic(e, nu):
    g = e / (2 * (1 + nu))
    return [e, e, e, nu, nu, nu, g, g, g]


def stack(angles, t=0.125, mats=None):
    n = len(angles)
    mats = mats or [CFRP] * n
    return (np.asfortranarray(np.array(mats, float).T), np.array(angles, float),
            np.broadcast_to(np.asarray(t, float), (n,)).copy())


rng = np.random.default_rng(19)
STACKS = {
    "one ply": stack([30.0]),
    "symmetric cross-ply": stack([0, 90, 90, 0]),
    "symmetric angle-ply": stack([45, -45, -45, 45], t=[0.2, 0.1, 0.1, 0.2]),
    "unsymmetric 0/90": stack([0, 90]),
    "random": stack(list(rng.uniform(-90, 90, 7)), t=rng.uniform(0.05, 0.3, 7),
                    mats=[CFRP, GFRP, CFRP, GFRP, GFRP, CFRP, CFRP]),
    "sixteen plies": stack(np.tile(QUASI_ISOTROPIC, 4), t=rng.uniform(0.1, 0.2, 16)),
}


def close(actual, expected, rtol=1e-12):
    np.testing.assert_allclose(actual, expected, rtol=rtol, atol=rtol * np.abs(expected).max())


@pytest.mark.parametrize("name", list(STACKS))
def test_abd_against_textbook_lamination_theory(zk, name):
    e, o, t = STACKS[name]
    lam = zk.laminate
    a, b, d = lam.getamatrix(e, o, t), lam.getbmatrix(e, o, t), lam.getdmatrix(e, o, t)
    ea, eb, ed = clt(e, o, t)
    close(a, ea)
    close(d, ed)
    np.testing.assert_allclose(b, eb, atol=1e-12 * np.abs(ea).max())
    if name == "one ply":
        close(a, qbar_full(e[:, 0], o[0]) * t[0])
        close(d, qbar_full(e[:, 0], o[0]) * t[0] ** 3 / 12)
    if name.startswith("symmetric") or name == "one ply":
        assert np.abs(b).max() < 1e-9 * np.abs(a).max()
    if name == "unsymmetric 0/90":
        assert b[0, 0] == pytest.approx(-b[1, 1], rel=1e-12) and b[0, 0] != 0
    np.testing.assert_array_equal(lam.getabdmatrix(a, b, d), np.block([[a, b], [b, d]]))


def test_partial_inversion_and_reduced_bending(zk):
    e, o, t = STACKS["random"]
    lam = zk.laminate
    a, b, d = lam.getamatrix(e, o, t), lam.getbmatrix(e, o, t), lam.getdmatrix(e, o, t)
    inv = np.linalg.inv(np.block([[a, b], [b, d]]))
    at, bt, dt = lam.getabdtilde(a, b, d)
    close(at, inv[:3, :3], 1e-9)
    close(dt, inv[3:, 3:], 1e-9)
    close(bt, -inv[3:, :3], 1e-9)
    close(lam.getreducedbendingstiffness(a, b, d), d - b @ np.linalg.inv(a) @ b, 1e-10)


def test_engineering_constants(zk):
    lam = zk.laminate
    e_mod, nu, h = 70e3, 0.3, 2.0
    e, o, t = stack([0.0], t=h, mats=[isotropic(e_mod, nu)])
    abd = lam.getabdmatrix(lam.getamatrix(e, o, t), lam.getbmatrix(e, o, t), lam.getdmatrix(e, o, t))
    g = e_mod / (2 * (1 + nu))
    for flag in (None, 0, False):
        eng = lam.getengconstsfromabdmatrix(abd, h) if flag is None else lam.getengconstsfromabdmatrix(abd, h, flag)
        close(eng, [e_mod, e_mod, g, nu, e_mod, e_mod, g, nu], 1e-12)
    for flag in (1, True):
        r = e_mod / (1 - nu**2)
        close(lam.getengconstsfromabdmatrix(abd, h, flag), [r, r, g, 0, r, r, g, 0], 1e-12)
    # symmetric cross-ply: the compliance closed forms of the A and D blocks
    e, o, t = STACKS["symmetric cross-ply"]
    h = t.sum()
    a, b, d = lam.getamatrix(e, o, t), lam.getbmatrix(e, o, t), lam.getdmatrix(e, o, t)
    sa, sd = np.linalg.inv(a), np.linalg.inv(d)
    expected = [1 / (h * sa[0, 0]), 1 / (h * sa[1, 1]), 1 / (h * sa[2, 2]), -sa[0, 1] / sa[0, 0],
                12 / (h**3 * sd[0, 0]), 12 / (h**3 * sd[1, 1]), 12 / (h**3 * sd[2, 2]), -sd[0, 1] / sd[0, 0]]
    close(lam.getengconstsfromabdmatrix(lam.getabdmatrix(a, b, d), h), expected, 1e-10)


def test_effective_plate_stiffness(zk):
    e, o, t = STACKS["random"]
    d = clt(e, o, t)[2]
    expected = np.sqrt(0.5 * d[0, 0] * d[1, 1] * (1 + (d[0, 1] + 2 * d[2, 2]) / np.sqrt(d[0, 0] * d[1, 1])))
    assert zk.laminate.geteffectiveplatestiffness(e, o, t) == pytest.approx(expected, rel=1e-12)


def test_ply_heights(zk):
    t = np.array([0.1, 0.2, 0.3])
    f = zk.laminate.getplyzcoord
    assert f(t, 1, 0) == pytest.approx(-0.3) and f(t, 3, 2) == pytest.approx(0.3)
    assert f(t, 0, 0) == f(t, 0, 2) == pytest.approx(-0.3)
    assert f(t, 2, 1) == pytest.approx(-0.1) and f(t, 2, 7) == pytest.approx(-0.2)
    assert f(t, 2, 1, refoffset=0.5) == pytest.approx(-0.6)
    assert f(t, 2, 1) == f(t, 2, 1, 3, 0.0)


def test_ply_height_adapter_takes_nplies_third_and_zpos_fourth(zk, capsule_address):
    d, i = ctypes.c_double, ctypes.c_int
    f = ctypes.CFUNCTYPE(None, ctypes.POINTER(d), ctypes.POINTER(d), ctypes.POINTER(i), ctypes.POINTER(i),
                         ctypes.POINTER(i), ctypes.POINTER(d))(capsule_address(zk.laminate.getplyzcoord._cpointer))
    t = (d * 3)(0.1, 0.2, 0.3)
    out = d()
    f(ctypes.byref(out), t, ctypes.byref(i(2)), ctypes.byref(i(3)), ctypes.byref(i(2)), ctypes.byref(d(0.0)))
    assert out.value == pytest.approx(0.0)  # top of ply 2 of three plies


def test_partial_matrices(zk):
    e, o, t = STACKS["random"]
    lam = zk.laminate
    n = len(t)
    top, bottom = t.sum() / 2, -t.sum() / 2
    close(lam.getpartialamatrix(e, o, t, top, n), lam.getamatrix(e, o, t))
    close(lam.getpartialbmatrix(e, o, t, top, n), lam.getbmatrix(e, o, t), 1e-10)
    assert not lam.getpartialamatrix(e, o, t, bottom, 1).any()
    assert not lam.getpartialbmatrix(e, o, t, bottom, 1).any()
    # inside ply 3: the plies below whole, ply 3 up to zcrd
    zb = bottom + t[:2].sum()
    zc = zb + 0.4 * t[2]
    ea, eb, _ = clt(e[:, :2], o[:2], t[:2])  # heights of the sub-stack differ: rebuild by hand
    z = np.concatenate([[0.0], np.cumsum(t)]) - t.sum() / 2
    pa = sum(qbar_full(e[:, k], o[k]) * (z[k + 1] - z[k]) for k in range(2)) + qbar_full(e[:, 2], o[2]) * (zc - zb)
    pb = sum(qbar_full(e[:, k], o[k]) * (z[k + 1] ** 2 - z[k] ** 2) / 2 for k in range(2)) \
        + qbar_full(e[:, 2], o[2]) * (zc**2 - zb**2) / 2
    close(lam.getpartialamatrix(e, o, t, zc, 3), pa)
    close(lam.getpartialbmatrix(e, o, t, zc, 3), pb, 1e-10)


def test_lamination_parameters(zk):
    v = zk.laminate.getvmatrix(np.array([0.0]), np.array([0.3]))
    np.testing.assert_allclose(v[:, 0], [1, 1, 0, 0], atol=1e-15)
    assert not v[:, 1].any()
    np.testing.assert_allclose(v[:, 2], v[:, 0], atol=1e-15)
    th, t = rng.uniform(-1.5, 1.5, 5), rng.uniform(0.1, 0.3, 5)  # radians
    h = t.sum()
    z = np.concatenate([[0.0], np.cumsum(t)]) - h / 2
    trig = np.array([np.cos(2 * th), np.cos(4 * th), np.sin(2 * th), np.sin(4 * th)])
    expected = np.stack([f * trig @ (z[1:] ** n - z[:-1] ** n) for n, f in ((1, 1 / h), (2, 2 / h**2),
                                                                            (3, 4 / h**3))], axis=1)
    close(zk.laminate.getvmatrix(th, t), expected, 1e-12)


@pytest.mark.parametrize("angles, expected", [([0, 90, 45], 0), ([45, 0], 45), ([30, -60], 30), ([-20], -20),
                                              ([10, 45, -45, 135], 45)])
def test_decoupling_angle(zk, angles, expected):
    assert zk.laminate.getdecoupangle(*stack(angles)) == expected


def test_decoupling_angle_weighs_stiffer_and_thicker_plies(zk):
    # one thick glass ply at 30 against two thin carbon plies at 0
    e, o, t = stack([0, 30, 0], t=[0.1, 0.5, 0.1], mats=[CFRP, GFRP, CFRP])
    w0 = 2 * 0.1 / 0.7 * (130e3 / 10e3)
    w30 = 0.5 / 0.7 * (31e3 / 9e3) * (40e3 / 140e3)
    assert zk.laminate.getdecoupangle(e, o, t) == (0 if w0 > w30 else 30)


@pytest.mark.parametrize("luflag, iply, expected", [(0, 1, 0.0), (0, 3, 60.0), (1, 2, -60.0), (1, 3, 0.0)])
def test_orientation_jump(zk, luflag, iply, expected):
    assert zk.laminate.getdangle(np.array([0.0, 30.0, 90.0]), luflag, iply) == expected


def test_orientation_jump_unknown_flag(zk, record):
    assert zk.laminate.getdangle(np.array([0.0, 30.0]), 2, 1) == 0.0
    assert record() == (-3, "Error: Default case in GetdAngle. Please check your input parameters.")


@pytest.mark.parametrize("intface, expected", [(2, [3, 4]), (3, [4, 4]), (1, [1, 1]), (0, [1, 0]), (4, [5, 4])])
def test_sub_laminate_split(zk, intface, expected):
    r = zk.laminate.getsublaminatestack(np.full(4, 0.2), intface)
    assert r.dtype == np.int32 and r.tolist() == expected


def test_sub_laminate_matrices_are_those_of_the_sub_stack(zk):
    e, o, t = STACKS["random"]
    lam = zk.laminate
    sub = slice(2, 5)
    se, so, st = np.asfortranarray(e[:, sub]), o[sub], t[sub]
    ss = np.array([3, 5], np.int32)
    close(lam.getsublaminatexmatrix("A", e, o, t, ss), lam.getamatrix(se, so, st))
    close(lam.getsublaminatexmatrix("B", e, o, t, ss), lam.getbmatrix(se, so, st))
    close(lam.getsublaminatexmatrix("DX", e, o, t, ss), lam.getdmatrix(se, so, st))
    for flag in ("d", "", "X"):
        assert not lam.getsublaminatexmatrix(flag, e, o, t, ss).any()
    assert not lam.getsublaminatexmatrix("A", e, o, t, np.array([5, 4], np.int32)).any()


E3, O3, T3 = stack([0, 45, 90])
GUARDS = [
    ("getplyzcoord", lambda lam: lam.getplyzcoord(T3, 4, 0), "iply"),
    ("getplyzcoord", lambda lam: lam.getplyzcoord(T3, -1, 2), "iply"),
    ("getplyzcoord", lambda lam: lam.getplyzcoord(T3, 0, 1), "iply"),
    ("getdangle", lambda lam: lam.getdangle(O3, 0, 0), "iply"),
    ("getdangle", lambda lam: lam.getdangle(O3, 1, 4), "iply"),
    ("getpartialamatrix", lambda lam: lam.getpartialamatrix(E3, O3, T3, 0.0, 4), "iply"),
    ("getpartialbmatrix", lambda lam: lam.getpartialbmatrix(E3, O3, T3, 0.0, 0), "iply"),
    ("getsublaminatestack", lambda lam: lam.getsublaminatestack(T3, 4), "intface"),
    ("getsublaminatestack", lambda lam: lam.getsublaminatestack(T3, -1), "intface"),
    ("getsublaminatexmatrix", lambda lam: lam.getsublaminatexmatrix("A", E3, O3, T3, np.array([0, 2])),
     "sublamstack"),
    ("getsublaminatexmatrix", lambda lam: lam.getsublaminatexmatrix("A", E3, O3, T3, np.array([2, 4])),
     "sublamstack"),
    ("getdecoupangle", lambda lam: lam.getdecoupangle(np.zeros((9, 0), order="F"), np.zeros(0), np.zeros(0)),
     "nplies"),
]


@pytest.mark.parametrize("name, call, what", GUARDS)
def test_indices_outside_the_stack_are_refused(zk, zerror, record, name, call, what):
    with pytest.raises(zerror, match=r"failed for .*%s" % what):
        call(zk.laminate)
    assert record()[0] == 0  # refused before the library
