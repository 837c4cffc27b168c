"""Strip delaminations under compression and tension (module delisio)."""
import numpy as np
import pytest

from fixtures.plies import CFRP_G4600 as PLY, QUASI_ISOTROPIC
from oracles.clt import clt

LOWEST = -1.7976931348623157e308
PROPS = np.r_[PLY, 0.3, 5.0, 1e-3]  # toughness, Paris exponent and coefficient
TPLY = 0.125


def stiffness(angles, t=TPLY):
    props = np.tile(np.array(PLY)[:, None], len(angles))
    a, b, d = clt(props, angles, [t] * len(angles))
    return np.block([[a, b], [b, d]])


def strip(angles, interface, dof):
    """Laminate, sub-laminate stiffnesses and force cases of a strip."""
    abd = stiffness(angles)
    sub = np.array([stiffness(angles[:interface]), stiffness(angles[interface:])])
    return abd, sub, np.array([abd @ dof, sub[0] @ dof, sub[1] @ dof])


# ---- a NumPy model of the strip under compression ----------------------------------

def np_energy(s, k, area):
    return 0.5 * area * s @ k @ s


def np_sublaminate(abd, dof, a, b, forces, bf=1.0, r=0.0):
    A, B, D = abd[:3, :3], abd[:3, 3:], abd[3:, 3:]
    red = abd.copy()
    red[3:, 3:] = D - B.T @ np.linalg.solve(A, B)
    dr = red[3:, 3:]
    p = np.pi ** 2 / (2 * b) ** 2
    d3, g = dr[0, 1] + 2 * dr[2, 2], np.sqrt(dr[0, 0] * dr[1, 1])
    ncr = -0.5 * (2 * p * (d3 + g) + p * (4.53 * g + 2.62 * dr[0, 0] * (b / a) ** 2 + 2.62 * d3))
    ecr = dof * ncr / forces[0]
    if bf != 1:
        ecr[0] *= bf
        ncr = abd[0, 0] * ecr[0]
    if forces[0] > ncr:
        return np_energy(dof, red, 4 * a * b), max(ncr, forces[0]), False
    delta = dof[0] - ecr[0]
    return (np_energy(ecr, red, 4 * a * b) + 4 * a * b * delta * (ncr + 0.5 * r * abd[0, 0] * delta),
            ncr + r * abd[0, 0] * delta, True)


def np_balance(n11, nsub, b, wr, wl, w, e):
    d = 2 * b * nsub
    c1, c2 = (b - e) / 2 + w / 4, (b + e) / 2 + w / 4
    return (n11 * w - e * d / c1 - d) / (c2 / c1 + 1) / wl, (n11 * w + e * d / c2 - d) / (c1 / c2 + 1) / wr


def np_transfer(abd, sub, fc, n1, n2, left, right, dw, w, e, r):
    k = []
    buckled = [n1 > fc[1, 0], n2 > fc[2, 0]]
    for i in range(2):
        k.append(r * sub[i][0, 0] if buckled[i] else sub[i][0, 0])
    ie1 = ie2 = 0.0
    if any(buckled):
        u = dw * ((fc[1, 0] - n1) + (fc[2, 0] - n2))
        dd = u / ((k[0] + k[1]) * dw + abd[0, 0] * (left + right))
        m1, m2 = n1 + k[0] * dd, n2 + k[1] * dd
        ie1, ie2 = 0.5 * (n1 + m1) * dd, 0.5 * (n2 + m2) * dd
        n1, n2 = m1, m2
    nl, nr = np_balance(fc[0, 0], n1 + n2, dw / 2, right, left, w, e)
    return nl, nr, ie1, ie2


def np_rates(dof, abd, sub, fc, a, b, W, Lg, e=0.0, da=0.1, db=0.1, bf=1.0, r=0.0):
    e0 = 0.5 * dof @ abd @ dof
    n = fc[0, 0]
    L, R = W / 2 - b - e, W / 2 - b + e
    configs = {"base": (a, b, L, R, 2 * b, e), "x": (a + da, b, L, R, 2 * b, e),
               "y": (a, b + db, L - db, R - db, 2 * (b + db), e),
               "yl": (a, b + db, L - 2 * db, R, 2 * (b + db), e + db),
               "yr": (a, b + db, L, R - 2 * db, 2 * (b + db), e - db)}
    out = {}
    for name, (ac, bc, lc, rc, dw, ec) in configs.items():
        e1, n1, _ = np_sublaminate(sub[0], dof, ac, bc, fc[1], bf, r)
        e2, n2, _ = np_sublaminate(sub[1], dof, ac, bc, fc[2], bf, r)
        nl, nr, ie1, ie2 = np_transfer(abd, sub, fc, n1, n2, lc, rc, dw, W, ec, r)
        u = e0 * ((nl / n) ** 2 * 2 * lc * ac + (nr / n) ** 2 * 2 * rc * ac + (Lg - 2 * ac) * W) + e1 + e2 \
            + 4 * ac * bc * (ie1 + ie2)
        a11 = abd[0, 0]
        x = 2 * ac * dof[0] * np.sqrt(((nl / (a11 * dof[0])) ** 2 * lc + (nr / (a11 * dof[0])) ** 2 * rc)
                                      / (W - 2 * bc)) + (Lg - 2 * ac) * dof[0]
        out[name] = (u, x)
    ub, xb = out["base"]
    g = {k: (ub - u + n * W * (x - xb)) for k, (u, x) in out.items()}
    return g["x"] / (4 * b * da), g["y"] / (4 * a * db), g["yl"] / (4 * a * db), g["yr"] / (4 * a * db)


CROSS = [0.0, 90.0, 90.0, 0.0]
DOF = np.array([-0.004, 0.0012, 0.0, 0.0, 0.0, 0.0])


# ---- energies --------------------------------------------------------------------------

def test_linear_and_reduced_energy(zk):
    rng = np.random.default_rng(3)
    k = rng.normal(size=(4, 4))
    k = np.asfortranarray(k + k.T)
    s = rng.normal(size=4)
    d = zk.delisio
    assert d.linearelasticenergy(s, k, 2.5) == pytest.approx(1.25 * s @ k @ s, rel=1e-13)
    assert d.reducedelasticenergy(s, k, 7.0, 0, 0) == pytest.approx(d.linearelasticenergy(s, k, 1.0), rel=1e-14)
    for row, col in [(2, 0), (0, 3), (1, 4), (4, 4)]:
        kr = k.copy()
        if col:
            kr[:, col - 1] = 0
        if row:
            kr[row - 1, :] = 0
        assert d.reducedelasticenergy(s, k, 99.0, row, col) == pytest.approx(0.5 * s @ kr @ s, rel=1e-13)
    assert d.linearelasticenergy(s[:3], k[:3, :3], 1.0) == pytest.approx(0.5 * s[:3] @ k[:3, :3] @ s[:3])
    with pytest.raises(ValueError):
        d.linearelasticenergy(s[:3], np.ones((3, 4)), 1.0)


@pytest.mark.parametrize("call", [
    lambda d: d.reducedelasticenergy(np.ones(3), np.eye(3), 1.0, 4, 0),
    lambda d: d.reducedelasticenergy(np.ones(3), np.eye(3), 1.0, 0, -1),
    lambda d: d.serr_delatension(np.ones(6), np.eye(3), 0, 0, 1, 0, 4),
])
def test_component_indices_are_checked(zk, zerror, call):
    with pytest.raises(zerror):
        call(zk.delisio)


def test_energy_of_a_sublaminate(zk):
    d = zk.delisio
    abd, sub, fc = strip(CROSS, 1, DOF)
    s1 = sub[0]
    # tension never buckles: the linear energy over 4ab
    e, n, buckled = d.energysublaminat(s1, -DOF, 10.0, 5.0, -fc[1])
    assert not buckled and n == pytest.approx(-fc[1][0])
    assert e == pytest.approx(np_energy(-DOF, s1, 200.0), rel=1e-12)
    # the thin outer ply buckles: critical energy plus the work along r
    for bf, r in [(1.0, 0.0), (1.0, 0.3), (0.7, 0.0), (0.7, 0.2)]:
        e, n, buckled = d.energysublaminat(s1, DOF, 10.0, 5.0, fc[1], bf, r)
        want = np_sublaminate(s1, DOF.copy(), 10.0, 5.0, fc[1], bf, r)
        assert buckled == 1 and e == pytest.approx(want[0], rel=1e-12) and n == pytest.approx(want[1], rel=1e-12)
    # r = 0: the force stays N_cr; the knock-down replaces N_cr by A11 times the scaled strain
    _, ncr, _ = d.energysublaminat(s1, DOF, 10.0, 5.0, fc[1])
    _, nbf, _ = d.energysublaminat(s1, DOF, 10.0, 5.0, fc[1], 0.5)
    assert nbf == pytest.approx(s1[0, 0] * 0.5 * DOF[0] * ncr / fc[1][0], rel=1e-12)


@pytest.mark.parametrize("n11, nsub, b, wr, wl, w, e", [
    (-100.0, -40.0, 5.0, 18.0, 22.0, 50.0, 2.0),
    (-100.0, -40.0, 5.0, 20.0, 20.0, 50.0, 0.0),
    (80.0, 10.0, 3.0, 10.0, 6.0, 22.0, -2.0),
])
def test_side_forces_balance_the_strip(zk, n11, nsub, b, wr, wl, w, e):
    nl, nr = zk.delisio.momentumbalance(n11, nsub, b, wr, wl, w, e)
    assert nl * wl + nr * wr == pytest.approx(n11 * w - 2 * b * nsub, rel=1e-12)
    np.testing.assert_allclose((nl, nr), np_balance(n11, nsub, b, wr, wl, w, e), rtol=1e-13)


def test_force_transfer(zk):
    d = zk.delisio
    abd, sub, fc = strip(CROSS, 1, DOF)
    # forces as the sub-laminates strain with the laminate: nothing moves
    out = d.forcetransfer(abd, sub, fc, fc[1, 0], fc[2, 0], 50.0, 18.0, 22.0, 10.0, 50.0, 2.0, 0.4)
    assert out[2:] == (fc[1, 0], fc[2, 0], 0.0, 0.0, 0.0)
    np.testing.assert_allclose(out[:2], np_balance(fc[0, 0], fc[1, 0] + fc[2, 0], 5.0, 22.0, 18.0, 50.0, 2.0))
    # a buckled sub-laminate sheds its deficit
    n1 = 0.5 * fc[1, 0]
    out = d.forcetransfer(abd, sub, fc, n1, fc[2, 0], 0.0, 18.0, 22.0, 10.0, 50.0, 2.0, 0.4)
    nl, nr, ie1, ie2 = np_transfer(abd, sub, fc, n1, fc[2, 0], 18.0, 22.0, 10.0, 50.0, 2.0, 0.4)
    np.testing.assert_allclose([out[0], out[1], out[5], out[6]], [nl, nr, ie1, ie2], rtol=1e-12)


def test_equivalent_end_displacement(zk):
    abd = stiffness(CROSS)
    got = zk.delisio.equivdisp(abd, 10.0, 5.0, 50.0, DOF, 123.0, -30.0, -20.0, 18.0, 22.0)
    n0 = abd[0, 0] * DOF[0]
    assert got == pytest.approx(20 * DOF[0] * np.sqrt(((-30 / n0) ** 2 * 18 + (-20 / n0) ** 2 * 22) / 40), rel=1e-13)


@pytest.mark.parametrize("interface, kw", [
    (1, {}), (1, {"e_in": 2.0, "da_in": 0.1}), (2, {"e_in": -3.0, "db_in": 0.2, "r_in": 0.3}),
    (1, {"buckfactor_in": 0.8, "r_in": 0.1, "da_in": 0.5}), (3, {"e_in": 1.0}),
])
def test_energy_release_rates_against_numpy(zk, interface, kw):
    abd, sub, fc = strip(CROSS, interface, DOF)
    got = zk.delisio.energyreleaserate(DOF, abd, sub, 10.0, 5.0, 50.0, 100.0, 0.0, fc, **kw)
    opts = {"e": kw.get("e_in", 0.0), "da": kw.get("da_in", 1.0), "db": kw.get("db_in", 0.1),
            "bf": kw.get("buckfactor_in", 1.0), "r": kw.get("r_in", 0.0)}
    want = np_rates(DOF, abd, sub, fc, 10.0, 5.0, 50.0, 100.0, **opts)
    np.testing.assert_allclose(got, want, rtol=1e-10, atol=1e-12 * max(map(abs, want)))


def test_energy_release_rate_symmetry_and_default_extension(zk):
    d = zk.delisio
    abd, sub, fc = strip(CROSS, 1, DOF)
    args = (DOF, abd, sub, 10.0, 5.0, 50.0, 100.0, 0.0, fc)
    g = d.energyreleaserate(*args)
    assert g[2] == pytest.approx(g[3], rel=1e-12)
    assert g == d.energyreleaserate(*args, da_in=1.0)
    assert g[0] != d.energyreleaserate(*args, da_in=0.1)[0]


# ---- growth laws -----------------------------------------------------------------------

def test_paris_laws(zk):
    d = zk.delisio
    assert d.growthrateparis(2.0, 1e-3, 3.0) == pytest.approx(8e-3, rel=1e-15)
    g, n = np.array(0.5), np.array(-1.0)
    assert d.growthinitiationparis(g, n, 2.0, 3.0) is None
    assert n[()] == pytest.approx(4.0 ** 3) and g[()] == 0.5
    g, n = np.array(0.0), np.array(100.0)
    d.growthinitiationparis(g, n, 2.0, 4.0)
    assert g[()] == pytest.approx(2.0 * 100.0 ** 0.25) and n[()] == 100.0
    assert d.growthinitiationparis(0.5, -1.0, 2.0, 3.0) is None


# ---- growth under compression -----------------------------------------------------------

def comp_growth(zk, totalcycles, **kw):
    return zk.delisio.delacompgrowth(CROSS, TPLY, DOF, 1, PROPS, 100.0, 50.0, 2.0, 8.0, 20.0, totalcycles, **kw)


def test_compression_growth_history(zk):
    res = comp_growth(zk, 10)
    abd, sub, fc = strip(CROSS, 1, DOF)
    assert res.shape == (13, 11)
    np.testing.assert_allclose(res[:, 0], [0, (abd @ DOF)[0], DOF[0] * 100, 20, 8, 160, 0, 0, 0, 0, 0, 0, 0],
                               rtol=1e-12)
    np.testing.assert_array_equal(res[0], np.arange(11.0))
    # each pass: rates of the previous size, half-axes grown by C g^n
    for c in (1, 2, 10):
        a, b = res[3, c - 1] / 2, res[4, c - 1] / 2
        g = zk.delisio.energyreleaserate(DOF, abd, sub, a, b, 50.0, 100.0, 0.0, fc, e_in=2.0, da_in=0.1)
        np.testing.assert_allclose(res[8:12, c], g, rtol=1e-9)
        rx, ry = 1e-3 * g[0] ** 5, 1e-3 * g[1] ** 5
        np.testing.assert_allclose(res[[3, 4, 5, 6, 7], c], [2 * (a + rx), 2 * (b + ry), 4 * (a + rx) * (b + ry),
                                                              rx, ry], rtol=1e-8)


def test_compression_growth_jumps_and_refusals(zk, zerror):
    res = comp_growth(zk, 10, incyclejump=3)
    np.testing.assert_array_equal(res[0, :5], [0, 3, 6, 9, 12])
    assert not res[:, 5:].any()
    assert comp_growth(zk, 0).shape == (13, 1)
    for kw in ({"incyclejump": 0}, {"totalcycles": -1}, {"props": PROPS[:11]}, {"indof": DOF[:5]}):
        args = dict(layup=CROSS, tply=TPLY, indof=DOF, dela_interface=1, props=PROPS, length=100.0, width=50.0,
                    extensdmg=2.0, dmgwidth=8.0, dmglength=20.0, totalcycles=5)
        args.update(kw)
        with pytest.raises(zerror):
            zk.delisio.delacompgrowth(**args)
    for interface in (0, 4):
        with pytest.raises(zerror):
            zk.delisio.delacompgrowth(CROSS, TPLY, DOF, interface, PROPS, 100.0, 50.0, 2.0, 8.0, 20.0, 5)


# ---- allowables under compression --------------------------------------------------------

def comp_allowable(zk, sizes, **kw):
    return zk.delisio.find_allowable_nogrowth_comp(CROSS, TPLY, 0.0, 100.0, 50.0, kw.pop("props", PROPS),
                                                   np.asfortranarray(sizes, float), **kw)


def test_compression_allowables_interpolate_the_recorded_steps(zk, capfd):
    sizes = [[20.0, 8.0], [0.0, 0.0], [30.0, 10.0]]
    sa, force, eps, allow = comp_allowable(zk, sizes)
    out = capfd.readouterr().out.splitlines()
    assert len(out) == 1 and out[0].split() == ["ERR", "for", "a", "life", "of", "1.0000000000000000",
                                                "cycles", "is", "0.29999999999999999"]
    assert eps.shape == (3, 6, 100) and not eps[1].any() and allow[1] == force[1] == 0.0
    for i in (0, 2):
        g = np.maximum(eps[i, 1], eps[i, 2])
        k = int(np.argmax(g > 0.3))
        g0, n0 = (g[k - 1], eps[i, 3, k - 1]) if k else (0.0, 0.0)
        t = (0.3 - g[k]) / (g[k] - g0)
        assert allow[i] == pytest.approx(eps[i, 0, k] - 0.001 * t, rel=1e-12)
        assert force[i] == pytest.approx(eps[i, 3, k] + (eps[i, 3, k] - n0) * t, rel=1e-12)
        np.testing.assert_allclose(eps[i, 0], -0.001 * np.arange(1, 101), rtol=1e-14)
    assert sa == max(allow[0], allow[2]) < 0


def test_compression_allowables_for_cycles(zk, capfd):
    base = comp_allowable(zk, [[20.0, 8.0]])
    capfd.readouterr()
    low = comp_allowable(zk, [[20.0, 8.0]], inloadcycles=0.5)
    out = capfd.readouterr().out.splitlines()
    assert out[:2] == [" Invalid number of cycles was given", " Static limit is calculated"]
    assert out[2].split()[5] == "0.50000000000000000"
    np.testing.assert_array_equal(low[3], base[3])
    onset = PROPS.copy()
    onset[10:] = 0.5, 4.0
    sa, _, _, allow = comp_allowable(zk, [[20.0, 8.0]], inloadcycles=1e4, props=onset)
    words = capfd.readouterr().out.split()
    assert float(words[5]) == 1e4 and float(words[-1]) == pytest.approx(5.0, rel=1e-15)
    assert sa == allow[0] < base[0]  # a higher toughness: a larger compressive strain


def test_compression_allowables_without_growth(zk, capfd):
    sa, force, eps, allow = comp_allowable(zk, [[0.0, 5.0], [10.0, 0.0], [0.0, 0.0]])
    assert sa == LOWEST and not force.any() and not eps.any() and not allow.any()
    tough = PROPS.copy()
    tough[9] = 1e30
    sa, force, _, allow = comp_allowable(zk, [[20.0, 8.0], [0.0, 0.0]], props=tough)
    assert np.isnan(sa) and np.isnan(allow[0]) and np.isnan(force[0]) and allow[1] == 0.0


def test_compression_allowable_refusals(zk, zerror):
    with pytest.raises(zerror):
        comp_allowable(zk, np.ones((4, 2)))
    with pytest.raises(zerror):
        comp_allowable(zk, np.ones((1, 2)), props=PROPS[:11])


# ---- tension -----------------------------------------------------------------------------

def test_serr_delatension(zk):
    d = zk.delisio
    a = stiffness([30.0])[:3, :3]
    dof = np.array([0.01, -0.002, 0.004, 9.0, 9.0, 9.0])
    for direction in (1, 2):
        want = 0.5 * dof[direction - 1] * (a @ dof[:3])[direction - 1]
        inner = d.serr_delatension(dof, a, 1.0, 2.0, 3.0, 4.0, direction)
        assert inner == pytest.approx(want / 2, rel=1e-12)
        assert d.serr_delatension(dof, a, 7.0, -2.0, -0.01, 40.0, direction, 1) == pytest.approx(want, rel=1e-12)
    assert d.serr_delatension(dof, a, 0, 0, 0, 0, 0) == 0.0


def test_fibre_crack_rate(zk):
    assert zk.delisio.fibertension_lefm(100.0, 1.0, 0.0, [1.0e5]) == pytest.approx(np.pi / 10, rel=1e-15)
    assert zk.delisio.fibertension_lefm(50.0, 2.0, 9.0, PROPS) == pytest.approx(2500 * 2 * np.pi / PLY[0])


LAYUP_T = QUASI_ISOTROPIC
DOF_T = np.array([0.005, 0.002, 0.0, 0.0, 0.0, 0.0])


def tension(zk, ncrack, totalcycles, **kw):
    return zk.delisio.delatensiongrowth(LAYUP_T, TPLY, DOF_T, ncrack, PROPS, 0.0, 0.0, 0.0, 4.0, 6.0, 2.0,
                                        totalcycles, **kw)


def test_tension_history(zk):
    res = tension(zk, 1, 10, incyclejump=5)
    assert res.shape == (13, 1000)
    np.testing.assert_array_equal(res[0, :3], [0, 5, 10])
    assert not res[:, 3:].any()
    # ply 1 at 0 degrees without shear: principal direction 0, the crack
    # along it grows the area through r1 only
    abd = stiffness(LAYUP_T)
    q = stiffness([0.0])[:3, :3] / TPLY
    g1 = 0.5 * DOF_T[0] * (q * TPLY @ DOF_T[:3])[0]  # outer ply: n = 1
    r1 = 1e-3 * g1 ** 5
    assert res[1, 0] == pytest.approx((abd @ DOF_T)[0], rel=1e-12)
    assert res[6, 0] == pytest.approx(g1, rel=1e-12) and res[7, 0] == pytest.approx(2 * 2.0 * r1, rel=1e-12)
    assert res[9, 0] == pytest.approx(1.0)
    np.testing.assert_allclose(res[5, :3], np.pi / 4 * 24 + np.arange(3) * 5 * 4 * r1, rtol=1e-12)
    np.testing.assert_allclose(res[3, :3], 6 + np.arange(3) * 5 * r1, rtol=1e-12)
    g2 = 0.5 * DOF_T[1] * (q * TPLY @ DOF_T[:3])[1]
    assert res[8, 0] == pytest.approx(g2, rel=1e-12)
    np.testing.assert_allclose(res[4, :3], 4 + np.arange(3) * 5 * 1e-3 * g2 ** 5, rtol=1e-12)


def test_tension_defaults_and_onset(zk):
    res = tension(zk, 2, 25, incyclejump=-1)
    assert res[0, 1] == 0 and res[9, 0] == 1.0
    assert tension(zk, 2, 25, paris_ng=[1.0, 0.0])[9, 0] == 1.0
    g1 = tension(zk, 2, 1)[6, 0]
    assert tension(zk, 2, 1, paris_ng=[2.0, 1.5])[9, 0] == pytest.approx((2.0 / g1) ** 1.5, rel=1e-12)
    # an inner ply releases half the energy difference of an outer one at the same angle
    outer, inner = tension(zk, 1, 1), zk.delisio.delatensiongrowth(
        [0.0, 0.0, 0.0], TPLY, DOF_T, 2, PROPS, 0, 0, 0, 4.0, 6.0, 2.0, 1)
    assert inner[6, 0] == pytest.approx(outer[6, 0] / 2, rel=1e-12)


def test_equal_normal_stresses_have_principal_angle_zero(zk):
    iso = np.array([1e4, 1e4, 1e4, 0.25, 0.25, 0.25, 4e3, 4e3, 4e3, 0.3, 2.0, 1e-3])
    res = zk.delisio.delatensiongrowth([30.0, 30.0], 1.0, [0.01, 0.01, 0, 0, 0, 0], 1, iso, 0, 0, 0, 1.0, 1.0,
                                       2.0, 1)
    assert np.isfinite(res[:, :2]).all()
    q11 = 1e4 / (1 - 0.0625)
    assert res[6, 0] == pytest.approx(0.5 * 0.01 * (q11 + 0.25 * q11) * 0.01, rel=1e-12)


@pytest.mark.parametrize("kw", [{"incyclejump": 0}, {"totalcycles": 1000, "incyclejump": 1},
                                {"ncrack": 0}, {"ncrack": 5}, {"props": PROPS[:11]}, {"indof": DOF_T[:5]},
                                {"paris_ng": [1.0, 2.0, 3.0]}])
def test_tension_refusals(zk, zerror, kw):
    args = dict(layup=LAYUP_T, tply=TPLY, indof=DOF_T, ncrack=1, props=PROPS, length=0.0, width=0.0, extensdmg=0.0,
                indmgwidth=4.0, indmglength=6.0, l_crack=2.0, totalcycles=10)
    args.update(kw)
    with pytest.raises((zerror, ValueError)):
        zk.delisio.delatensiongrowth(**args)
    assert tension(zk, 1, 999, incyclejump=1)[0, 999] == 999


def tension_allowable(zk, cracks, **kw):
    return zk.delisio.find_allowable_nogrowth_tension(LAYUP_T, TPLY, 0.0, 0.0, 0.0, kw.pop("props", PROPS),
                                                      cracks, np.array([[6.0, 4.0], [9.0, 2.0]]), **kw)


def test_tension_allowables(zk, capfd):
    allow, sa, force = tension_allowable(zk, [1.0, 0.0, 0.5, 2.0])
    assert capfd.readouterr().out == ""
    assert allow[1] == force[1] == 0.0 and sa == min(allow[[0, 2, 3]]) > 0
    # recomputed from the rates of the strain steps
    for j in (0, 2, 3):
        g = []
        for k in range(1, 101):
            r = zk.delisio.delatensiongrowth(LAYUP_T, TPLY, [0.001 * k, 0, 0, 0, 0, 0], j + 1, PROPS, 0, 0, 0,
                                             4.0, 6.0, [1.0, 0.0, 0.5, 2.0][j], 1)
            g.append((max(r[6, 0], r[8, 0]), r[1, 0]))
        k = next(i for i, (gk, _) in enumerate(g) if gk > 0.3)
        (gk, nk), (gp, npv) = g[k], (g[k - 1] if k else (0.0, 0.0))
        assert allow[j] == pytest.approx(0.001 * (k + 1) + 0.001 * (0.3 - gk) / (gk - gp), rel=1e-12)
        assert force[j] == pytest.approx(nk + (nk - npv) * (0.3 - gk) / (gk - gp), rel=1e-12)
    same = tension_allowable(zk, [1.0, 0.0, 0.5, 2.0], inloadcycles=1.0, inincrement=0.001)
    assert capfd.readouterr().out == ""
    np.testing.assert_array_equal(same[0], allow)
    low = tension_allowable(zk, [1.0, 0.0, 0.5, 2.0], inloadcycles=0.0)
    assert capfd.readouterr().out == " Invalid number of cycles was given\n Static limit is calculated\n"
    np.testing.assert_array_equal(low[0], allow)


def test_tension_allowables_without_cracks_or_growth(zk):
    allow, sa, force = tension_allowable(zk, [0.0] * 4)
    assert sa == 0.0 and not allow.any() and not force.any()
    tough = PROPS.copy()
    tough[9] = 1e30
    allow, sa, force = tension_allowable(zk, [1.0, 0.0, 0.0, 0.0], props=tough)
    assert np.isnan(sa) and np.isnan(allow[0]) and np.isnan(force[0]) and allow[1] == 0.0
