"""Sub-laminate Ritz tables, sub-laminate buckling and the buckling records
(module sublaminate)."""
from fractions import Fraction as F
from math import factorial

import numpy as np
import pytest
import scipy.linalg

from fixtures.plies import CFRP, QUASI_ISOTROPIC, columns

# ---- exact oracle: the Ritz field's polynomials integrated monomial by monomial


def _dfact(n):
    r = 1
    while n > 1:
        r, n = r * n, n - 2
    return r


def _mul(a, b):
    r = {}
    for (i, j), c in a.items():
        for (k, m), d in b.items():
            r[(i + k, j + m)] = r.get((i + k, j + m), 0) + c * d
    return r


def _lin(*terms):
    r = {}
    for f, p in terms:
        for k, v in p.items():
            r[k] = r.get(k, 0) + f * v
    return r


def _dx(a):
    return {(i - 1, j): c * i for (i, j), c in a.items() if i > 0}


def _dy(a):
    return {(i, j - 1): c * j for (i, j), c in a.items() if j > 0}


def _disk(i, j):  # 1/(2 pi) times the moment over the unit disk
    if i % 2 or j % 2:
        return F(0)
    p, q = i // 2, j // 2
    return F(_dfact(2 * p - 1) * _dfact(2 * q - 1), 2 ** (p + q + 1) * factorial(p + q + 1))


def _square(i, j):  # 1/2 times the moment over [-1, 1]^2
    if i % 2 or j % 2:
        return F(0)
    return F(2, (i + 1) * (j + 1))


ONE, X, Y = {(0, 0): F(1)}, {(1, 0): F(1)}, {(0, 1): F(1)}
_r2 = _lin((1, ONE), (-1, _mul(X, X)), (-1, _mul(Y, Y)))
_bx, _by = _lin((1, ONE), (-1, _mul(X, X))), _lin((1, ONE), (-1, _mul(Y, Y)))
ENVELOPE = {1: (_mul(_r2, _r2), _disk), 2: (_mul(_mul(_bx, _bx), _mul(_by, _by)), _square),
            3: (_mul(_bx, _by), _square)}
POLY = [ONE, X, Y, _mul(X, Y), _mul(X, X), _mul(Y, Y)]


def exact_table(shape, kind):
    phi, moment = ENVELOPE[shape]
    w = [_mul(phi, p) for p in POLY]
    wx, wy = [_dx(f) for f in w], [_dy(f) for f in w]
    wxx, wyy, wxy = [_dx(f) for f in wx], [_dy(f) for f in wy], [_dy(f) for f in wx]
    integrand = {
        "nx": lambda k, m: _mul(wx[k], wx[m]),
        "ny": lambda k, m: _mul(wy[k], wy[m]),
        "nxy": lambda k, m: _lin((1, _mul(wx[k], wy[m])), (1, _mul(wy[k], wx[m]))),
        "d11": lambda k, m: _mul(wxx[k], wxx[m]),
        "d22": lambda k, m: _mul(wyy[k], wyy[m]),
        "d1266": lambda k, m: _lin((1, _mul(wxx[k], wyy[m])), (1, _mul(wyy[k], wxx[m]))),
        "d16": lambda k, m: _lin((2, _mul(wxx[k], wxy[m])), (2, _mul(wxy[k], wxx[m]))),
        "d26": lambda k, m: _lin((2, _mul(wyy[k], wxy[m])), (2, _mul(wxy[k], wyy[m]))),
    }[kind]
    return np.array([[float(sum((c * moment(i, j) for (i, j), c in integrand(k, m).items()), F(0)))
                      for m in range(6)] for k in range(6)])


SHAPES = {1: ("getkgellipse", "getkkellipse", "GetKGEllipse", "GetKKEllipse"),
          2: ("getkgrectangle", "getkkrectangle", "GetKGRectangle", "GetKKRectangle"),
          3: ("getkgrecttang", "getkkrecttang", "GetKGRectTang", "GetKKRectTang")}
KG_KINDS = {1: "nx", 2: "ny", 3: "nxy"}
KK_KINDS = {1: "d11", 2: "d22", 3: "d1266", 4: "d16", 5: "d26"}
SWAP = [0, 2, 1, 3, 5, 4]  # xi <-> eta: polynomials 2, 3 and 5, 6 exchanged


def tables(zk, shape):
    kg, kk = (getattr(zk.sublaminate, n) for n in SHAPES[shape][:2])
    return [kg(c) for c in (1, 2, 3)] + [kk(c) for c in (1, 2, 3, 4, 5)]


@pytest.mark.parametrize("shape", [1, 2, 3])
def test_tables_are_the_exact_integrals(zk, record, shape):
    kg, kk = (getattr(zk.sublaminate, n) for n in SHAPES[shape][:2])
    for routine, kinds, aliases in ((kg, KG_KINDS, (11, 22, 33)), (kk, KK_KINDS, (11, 22, 33, 16, 26))):
        for (code, kind), alias in zip(kinds.items(), aliases):
            t = routine(code)
            np.testing.assert_allclose(t, exact_table(shape, kind), rtol=0, atol=1e-15)
            np.testing.assert_array_equal(t, t.T)
            np.testing.assert_array_equal(routine(alias), t)
    t = tables(zk, shape)
    for a, b in ((0, 1), (3, 4), (6, 7)):  # Ny, D22, D26 are Nx, D11, D16 with xi and eta exchanged
        np.testing.assert_array_equal(t[b], t[a][np.ix_(SWAP, SWAP)])
    assert np.linalg.eigvalsh(t[0]).min() > 0 and np.linalg.eigvalsh(t[1]).min() > 0
    assert all(np.linalg.eigvalsh(m).min() > -1e-12 for m in t[3:6])
    assert record()[0] == 0


@pytest.mark.parametrize("shape", [1, 2, 3])
@pytest.mark.parametrize("which,code", [(0, 0), (0, 4), (0, 12), (1, 0), (1, 6), (1, 12), (1, 36)])
def test_unknown_code_gives_zeros_and_the_routine_message(zk, record, shape, which, code):
    name = SHAPES[shape][which]
    out = getattr(zk.sublaminate, name)(code)
    assert out.shape == (6, 6) and not out.any()
    expected = ("Error: Default case in subroutine %s. Please check your input parameters" % SHAPES[shape][2 + which])
    assert record() == (-2, expected[:80])


def isotropic_ply(e=70000.0, nu=0.3):
    g = e / (2 * (1 + nu))
    return np.array([e, e, e, nu, nu, nu, g, g, g])


def laminate_of(zk, elastic, angles, thick):
    lam = zk.laminate
    a = lam.getamatrix(elastic, angles, thick)
    b = lam.getbmatrix(elastic, angles, thick)
    d = lam.getdmatrix(elastic, angles, thick)
    abd = np.block([[a, b], [b, d]])
    return a, b, d, abd


def test_sub_matrices_scale_and_sum_the_tables(zk, record):
    sl = zk.sublaminate
    dred = np.array([[7.0, 2.0, 0.5], [2.0, 5.0, 0.25], [0.5, 0.25, 3.0]])
    a, b = 3.0, 2.0
    for shape in (1, 2, 3):
        t = tables(zk, shape)
        expected = (7.0 * b / a ** 3 * t[3] + 5.0 * a / b ** 3 * t[4] + (2.0 + 6.0) / (a * b) * t[5]
                    + 0.5 / a ** 2 * t[6] + 0.25 / b ** 2 * t[7])
        np.testing.assert_allclose(sl.getsubkk(dred, a, b, shape), expected, rtol=1e-14)
    # Load rotated into the delamination axes, strains by abdinv, forces by A.
    rng = np.random.default_rng(3)
    m = rng.normal(size=(6, 6))
    abd = m @ m.T + 6 * np.eye(6)
    abdinv = np.linalg.inv(abd)
    nglob = np.array([1.5, -0.5, 0.75])
    th = np.radians(30.0)
    c, s = np.cos(th), np.sin(th)
    tmat = np.array([[c * c, s * s, 2 * c * s], [s * s, c * c, -2 * c * s], [-c * s, c * s, c * c - s * s]])
    n = abd[:3, :3] @ (abdinv[:3, :3] @ (tmat @ nglob))
    t = tables(zk, 2)
    np.testing.assert_allclose(sl.getsubkg(nglob, abd, abdinv, a, b, 30.0, 2),
                               b / a * n[0] * t[0] + a / b * n[1] * t[1] + n[2] * t[2], rtol=1e-13, atol=1e-15)
    assert record()[0] == 0


def test_circle_under_unit_load_gives_the_nx_table_and_a_quarter_turn_the_ny_table(zk, record):
    _, _, _, abd = laminate_of(zk, np.tile(isotropic_ply(), (2, 1)).T, np.array([0.0, 0.0]), np.array([0.5, 0.5]))
    inv = np.linalg.inv(abd)
    t = tables(zk, 1)
    sub = zk.sublaminate.getsubkg
    np.testing.assert_allclose(sub([1.0, 0.0, 0.0], abd, inv, 4.0, 4.0, 0.0, 1), t[0], rtol=1e-12, atol=1e-15)
    np.testing.assert_allclose(sub([1.0, 0.0, 0.0], abd, inv, 4.0, 4.0, 90.0, 1), t[1], rtol=1e-12, atol=1e-15)
    assert record()[0] == 0


@pytest.mark.parametrize("dshape,message", [(0, None), (4, "DShape"), (-1, "DShape")])
def test_shape_codes_of_the_sub_matrices(zk, record, dshape, message):
    sl = zk.sublaminate
    kk = sl.getsubkk(np.eye(3), 1.0, 1.0, dshape)
    status, text = record()
    assert not kk.any() and (status == 0 if message is None else (status, text) == (
        -2, "Error: Default case in subroutine GetSubKK. DShape has to be an integer between"))
    zk.errorhandling.rsxerr(1)
    kg = sl.getsubkg([1.0, 0.0, 0.0], np.eye(6), np.eye(6), 1.0, 1.0, 0.0, dshape)
    status, text = record()
    assert not kg.any() and (status == 0 if message is None else (status, text) == (
        -2, "Error: Default case in subroutine GetSubKG. DShape has to be an integer between"))


# ---- buckling of one sub-laminate: clamped circular plate

E, NU, T, R = 70000.0, 0.3, 1.0, 10.0
DPLATE = E * T ** 3 / (12 * (1 - NU ** 2))
J11 = 3.8317059702075125


def plate_buckling(zk, nglob):
    return zk.sublaminate.getsublambucklingstrain([R, R, 0.0], nglob, isotropic_ply()[:, None],
                                                  [0.0], [T], 1)


def test_clamped_circular_plate_under_biaxial_compression(zk, record):
    eps, nx, mode = plate_buckling(zk, [-1.0, -1.0, 0.0])
    lam = eps * E * T  # a11 = 1/(E t)
    exact = J11 ** 2 * DPLATE / R ** 2  # 14.681970642 D/a^2
    assert exact < lam < 1.002 * exact
    # The same problem from the tables by a generalized symmetric eigensolver.
    t = tables(zk, 1)
    kk = DPLATE / R ** 2 * (t[3] + t[4] + t[5])
    w = scipy.linalg.eigh(kk, t[0] + t[1], eigvals_only=True)
    assert lam == pytest.approx(w.min(), rel=1e-7)
    assert lam == pytest.approx(14.701778718652964 * DPLATE / R ** 2, rel=1e-7)
    assert nx == pytest.approx(lam / T, rel=1e-12) and np.linalg.norm(mode) == pytest.approx(1.0)
    assert record()[0] == 0


def test_clamped_circular_plate_under_uniaxial_compression(zk, record):
    eps, nx, mode = plate_buckling(zk, [-1.0, 0.0, 0.0])
    lam = 27.455321200873026 * DPLATE / R ** 2
    assert eps == pytest.approx(lam / (E * T), rel=1e-7)
    assert nx == pytest.approx(lam / T, rel=1e-7)
    assert np.linalg.norm(mode) == pytest.approx(1.0, rel=1e-12)
    # The mode solves the pencil with this load factor.
    t = tables(zk, 1)
    kk = DPLATE / R ** 2 * (t[3] + t[4] + t[5])
    assert np.linalg.norm(kk @ mode - lam * t[0] @ mode) < 1e-6 * np.linalg.norm(kk @ mode)
    assert record()[0] == 0


def test_buckling_strain_refuses_a_ply_count_beyond_the_stack(zk, zerror):
    with pytest.raises(zerror, match=r"^\(shape\(plyelastic, 1\) == nplies\) failed for 1st keyword nplies"):
        zk.sublaminate.getsublambucklingstrain([1.0, 1.0, 0.0], [-1.0, 0.0, 0.0], np.ones((9, 5)), np.zeros(5),
                                               np.ones(5), 1, 4)


# ---- sequential analysis

XC = 1200.0


def stack(n, angles=None, thick=None):
    angles = np.zeros(n) if angles is None else np.asarray(angles, float)
    thick = np.full(n, 0.25) if thick is None else np.asarray(thick, float)
    return columns(CFRP, n), angles, thick


def reference_analysis(zk, elastic, angles, thick, delam, dshape, capacity, xc=XC):
    """The sequential analysis written out on top of the single sub-laminate routine."""
    n = len(thick)
    buck = lambda s, e, i: zk.sublaminate.getsublambucklingstrain(  # noqa: E731
        delam[:, i - 1], [-1.0, 0.0, 0.0], elastic[:, s - 1:e], angles[s - 1:e], thick[s - 1:e], dshape[i - 1])
    rec = []
    epsbuck, s, e = 0.0, 1, n
    while e > s:  # every pass ends the analysis or narrows [s, e) by at least one ply
        best = None
        for i in range(s, e):
            if not (delam[0, i - 1] >= 1e-10 and delam[1, i - 1] >= 1e-10):
                continue
            for ints in ((i, s, i, 0), (i, i + 1, e, 1)):
                r = buck(ints[1], ints[2], i)
                if r[0] < (1e20 if best is None else best[1][0]):
                    best = (ints, r, delam[:, i - 1])
                    if not rec:
                        epsbuck = r[0]
        if best is None or not best[1][0] < 1e19:
            break
        rec.append(best)
        if best[0][3]:
            e = best[0][0]
        else:
            s = best[0][0] + 1
    lo = (s - 1, delam[0, s - 2] * delam[1, s - 2]) if s > 1 else None
    up = (e, delam[0, e - 1] * delam[1, e - 1]) if e < n else None
    j = up[0] if up and (not lo or up[1] >= lo[1]) else (lo[0] if lo else 0)
    real, ints = np.zeros((12, capacity)), np.zeros((4, capacity), np.int32)
    if j:
        rec.append(((j, s, e, 0), buck(s, e, j), delam[:, j - 1]))
    for k, (iv, (eps, nx, mode), d) in enumerate(rec[:capacity]):
        ints[:, k] = iv
        real[:, k] = np.concatenate([[eps, nx / xc, nx], d, mode])
    written = min(len(rec), capacity)
    if not j and capacity:
        ints[:, len(rec)] = (s, s, e, 0)
        real[1:3, len(rec)] = (1.0, xc)
        written += 1
    return epsbuck, real, ints, written


def test_no_delamination_gives_the_intact_record(zk, record):
    el, an, th = stack(4)
    delam = np.array([[5e-11, 5.0, 0.0], [5.0, 5e-11, 0.0], [5.0, -1.0, 0.0]]).T
    epsbuck, real, ints = zk.sublaminate.delaminatedbucklinganalysis(XC, el, an, th, delam, [1, 1, 1])
    assert epsbuck == 0.0
    assert ints[:, 0].tolist() == [1, 1, 4, 0] and not ints[:, 1:].any()
    assert real[:, 0].tolist() == [0.0, 1.0, XC] + [0.0] * 9 and not real[:, 1:].any()
    assert real.dtype == np.float64 and ints.dtype == np.int32 and real.shape == (12, 3)
    assert record()[0] == 0


CASES = {
    # one delamination near the top: the upper sub-laminate buckles, the rest is bounded by it
    "upper": (stack(4, [0, 90, 90, 0]), [[0, 0, 0], [0, 0, 0], [20.0, 12.0, 15.0]], [1, 1, 2]),
    # two delaminations: the window is cut twice
    "two": (stack(6, [0, 45, -45, -45, 45, 0]), [[25.0, 20.0, 0], [0, 0, 0], [0, 0, 0], [18.0, 18.0, 30.0],
                                                  [0, 0, 0]], [1, 1, 1, 3, 1]),
    # every interface delaminated: buckling ply by ply, the final record has no column left
    "chain": (stack(4, [0, 0, 0, 0], [0.2, 0.2, 0.2, 0.2]), [[30.0, 30.0, 0.0]] * 3, [1, 1, 1]),
    # equal sub-laminates on both sides: the lower candidate (tested first) is kept
    "tie": (stack(2), [[15.0, 10.0, 0.0]], [2]),
}


@pytest.mark.parametrize("case", sorted(CASES))
def test_sequential_analysis_matches_the_written_out_sequence(zk, record, case):
    (el, an, th), delam, dshape = CASES[case]
    delam = np.array(delam, float).T.copy(order="F")
    epsbuck, real, ints = zk.sublaminate.delaminatedbucklinganalysis(XC, el, an, th, delam, dshape)
    ref = reference_analysis(zk, el, an, th, delam, np.array(dshape), len(th) - 1)
    assert epsbuck == ref[0] and epsbuck > 0
    np.testing.assert_array_equal(ints, ref[2])
    np.testing.assert_allclose(real, ref[1], rtol=1e-14, atol=0)
    assert record()[0] == 0


def test_ties_keep_the_lower_candidate_and_a_chain_fills_every_column(zk):
    (el, an, th), delam, dshape = CASES["tie"]
    epsbuck, real, ints = zk.sublaminate.delaminatedbucklinganalysis(
        XC, el, an, th, np.array(delam, float).T, dshape)
    assert ints[:, 0].tolist() == [1, 1, 1, 0] and real.shape == (12, 1) and epsbuck == real[0, 0]
    (el, an, th), delam, dshape = CASES["chain"]
    epsbuck, real, ints = zk.sublaminate.delaminatedbucklinganalysis(
        XC, el, an, th, np.array(delam, float).T, dshape)
    assert ints.T.tolist() == [[1, 1, 1, 0], [2, 2, 2, 0], [3, 3, 3, 0]] and epsbuck == real[0, 0]


def test_final_record_takes_the_larger_bound_and_the_upper_one_on_a_tie(zk):
    # Thin outer plies over delaminations at interfaces 1 and 3 buckle first;
    # the two middle plies are left between both delaminations.
    el, an, th = stack(4, [0, 0, 0, 0], [0.1, 0.4, 0.4, 0.1])
    for sizes, bound in (((30.0, 25.0), 1), ((25.0, 30.0), 3), ((30.0, 30.0), 3)):
        delam = np.array([[sizes[0], sizes[0], 0.0], [0.0, 0.0, 0.0], [sizes[1], sizes[1], 0.0]]).T.copy(order="F")
        ref = reference_analysis(zk, el, an, th, delam, np.array([1, 1, 1]), 3)
        _, real, ints = zk.sublaminate.delaminatedbucklinganalysis(XC, el, an, th, delam, [1, 1, 1])
        np.testing.assert_array_equal(ints, ref[2])
        np.testing.assert_allclose(real, ref[1], rtol=1e-14, atol=0)
        assert ints[:, 2].tolist() == [bound, 2, 3, 0]
    # The tie of the first pass keeps the lower candidate of interface 1.
    assert ints.T.tolist() == [[1, 1, 1, 0], [3, 4, 4, 1], [3, 2, 3, 0]]


def test_single_ply_returns_empty_records(zk, record):
    el, an, th = stack(1)
    # The interface arrays of no interface take one (unread) element, as every
    # declared extent of 0 does.
    epsbuck, real, ints = zk.sublaminate.delaminatedbucklinganalysis(XC, el, an, th, np.zeros((3, 1)), [1])
    assert epsbuck == 0.0 and real.shape == (12, 0) and ints.shape == (4, 0)
    assert record()[0] == 0


def test_sequential_analysis_derives_the_interface_extents(zk, zerror):
    el, an, th = stack(3)
    with pytest.raises(ValueError, match="plydelamination"):
        zk.sublaminate.delaminatedbucklinganalysis(XC, el, an, th, np.zeros((3, 3)), [1, 1])
    with pytest.raises(zerror, match=r"^\(shape\(plyelastic, 1\) == nplies\) failed for 1st keyword nplies"):
        zk.sublaminate.delaminatedbucklinganalysis(XC, el, an, th, np.zeros((3, 1)), [1], 2)


# ---- records of every damage and section

M = 2147483647


def dds_data(nplies=4, nsec=3, ndmg=2):
    el = np.empty((9, nplies, nsec), order="F")
    el[:] = CFRP[:, None, None]
    angles = np.tile(QUASI_ISOTROPIC[:nplies], (nsec, 1)).T.copy(order="F")
    thick = np.full((nplies, nsec), 0.25, order="F")
    delam = np.zeros((3, nplies - 1, ndmg), order="F")
    delam[:, nplies - 2, 0] = (20.0, 15.0, 10.0)
    delam[:, 0, 1] = (25.0, 25.0, 0.0)
    delam[:, nplies - 2, 1] = (12.0, 12.0, 0.0)
    dshape = np.ones((nplies - 1, ndmg), np.int32, order="F")
    return delam, dshape, np.array([XC, 900.0, 800.0][:nsec]), el, angles, thick


def test_records_of_every_damage_and_section(zk, record):
    delam, dshape, xc, el, an, th = dds_data()
    sections = np.array([[1, 2, 3, 4], [M, M, M, M], [1, 2, 3, M]], np.int32).T.copy(order="F")
    real, ints = zk.sublaminate.getbukdatafromdds(delam, dshape, xc, el, an, th, sections)
    assert real.shape == (12, 3, 2, 3) and ints.shape == (4, 3, 2, 3)
    assert real.dtype == np.float64 and ints.dtype == np.int32
    assert (ints[:, :, :, 1] == -1).all() and not real[:, :, :, 1].any()  # an unused section
    for idmg in range(2):
        full = zk.sublaminate.delaminatedbucklinganalysis(xc[0], el[:, :, 0], an[:, 0], th[:, 0],
                                                          delam[:, :, idmg], dshape[:, idmg])
        np.testing.assert_array_equal(ints[:, :, idmg, 0], full[2])
        np.testing.assert_array_equal(real[:, :, idmg, 0], full[1])
        # Three plies in a block of three columns: the final record has its
        # column; the columns behind the cleared and written ones keep -1 and 0.
        _, pr, pi, written = reference_analysis(zk, el[:, :3, 2], an[:3, 2], th[:3, 2], delam[:, :2, idmg],
                                                dshape[:2, idmg], 3, xc[2])
        pi[:, max(written, 2):] = -1
        np.testing.assert_array_equal(ints[:, :, idmg, 2], pi)
        np.testing.assert_allclose(real[:, :, idmg, 2], pr, rtol=1e-14, atol=0)
    assert record()[0] == 0


def test_marker_handling_of_the_section_list(zk):
    delam, dshape, xc, el, an, th = dds_data()
    sections = np.array([[M, 5, M, M], [1, 2, 3, M], [1, 2, 3, M]], np.int32).T.copy(order="F")
    real, ints = zk.sublaminate.getbukdatafromdds(delam, dshape, xc, el, an, th, sections)
    # A list that starts with the marker: no plies, the intact record with last ply 0.
    assert ints[:, 0, 0, 0].tolist() == [1, 1, 0, 0] and real[:3, 0, 0, 0].tolist() == [0.0, 1.0, XC]
    assert (ints[:, 1:, :, 0] == -1).all()
    same = zk.sublaminate.getbukdatafromdds(delam, dshape, xc, el, an, th, sections, defint=M)
    np.testing.assert_array_equal(same[1], ints)
    # defint 0 matches no entry: every section is analysed over all plies.
    real0, ints0 = zk.sublaminate.getbukdatafromdds(delam, dshape, xc, el, an, th, sections, defint=0)
    full = zk.sublaminate.delaminatedbucklinganalysis(xc[2], el[:, :, 2], an[:, 2], th[:, 2], delam[:, :, 1],
                                                      dshape[:, 1])
    np.testing.assert_array_equal(ints0[:, :, 1, 2], full[2])
    assert not (ints0 == -1).any()


@pytest.mark.parametrize("kw,message", [
    (dict(ndmg=3), "(shape(delamdds, 2) == ndmg) failed for 1st keyword ndmg"),
    (dict(nplies=5), "(shape(delamdds, 1) == -1 + nplies) failed for 2nd keyword nplies"),
    (dict(nsec=2), "(shape(comprstrength, 0) == nsec) failed for 3rd keyword nsec"),
])
def test_record_extents_are_checked(zk, zerror, kw, message):
    delam, dshape, xc, el, an, th = dds_data()
    sections = np.ones((4, 3), np.int32)
    with pytest.raises(zerror) as e:
        zk.sublaminate.getbukdatafromdds(delam, dshape, xc, el, an, th, sections, **kw)
    assert str(e.value).startswith(message)
