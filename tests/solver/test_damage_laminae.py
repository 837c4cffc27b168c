"""The explicit continuum-damage laminae of module toplevel: vumat_cartesian
(damaging orthotropic continuum) and vumat_bogenfeld (fibre softening and
fracture-plane damage)."""
import numpy as np
import pytest

from fixtures.conventions import CYCLIC as CYC, VUMAT_NAMES as NAMES
from fixtures.laminae import BOGENFELD as BPROPS, CARTESIAN_BASE as BASE, cartesian_props as cprops, state


def stiffness_cyclic(e1, e2, e3, g12, g13, g23, v12, v13, v23, shear=2.0):
    """Orthotropic stiffness in cyclic order from the NumPy inverse compliance;
    shear entries `shear` G (2 G acts on tensor shear strains)."""
    s = np.zeros((3, 3))
    s[0, 0], s[1, 1], s[2, 2] = 1 / e1, 1 / e2, 1 / e3
    s[0, 1] = s[1, 0] = -v12 / e1
    s[0, 2] = s[2, 0] = -v13 / e1
    s[1, 2] = s[2, 1] = -v23 / e2
    c = np.zeros((6, 6))
    c[:3, :3] = np.linalg.inv(s)
    c[3, 3], c[4, 4], c[5, 5] = shear * g12, shear * g23, shear * g13
    return c


def moduli(p, st):
    """Cartesian stiffness with the tension or compression moduli of the total strain."""
    e1 = p[0] if st[0] > 0 else p[18]
    e2 = p[1] if st[1] > 0 else p[19]
    return stiffness_cyclic(e1, e2, p[2], p[3], p[4], p[5], p[6], p[7], p[8])


def vumat(zk, routine, props, straininc, stateold=None, stressold=None, totaltime=1.0, dt=1e-6, nstatev=82,
          ndir=3, nshr=3, length=1.0, enerinternold=2.0, **kw):
    straininc = np.asfortranarray(np.atleast_2d(np.asarray(straininc, float)))
    nb, nt = straininc.shape
    z = lambda *s: np.zeros(s)
    stateold = z(nb, nstatev) if stateold is None else np.atleast_2d(stateold)
    stressold = z(nb, nt) if stressold is None else np.atleast_2d(stressold)
    values = [ndir, nshr, 0, 0.0, totaltime, dt, "PLY", z(nb, 3), np.full((nb, 3), length), props,
              np.full(nb, 1.5e-9), straininc, z(nb, nshr), z(nb), z(nb, nt), z(nb, ndir + 2 * nshr), z(nb, 1),
              stressold, stateold, np.full(nb, enerinternold), np.full(nb, 0.5), z(nb), z(nb, nt),
              z(nb, ndir + 2 * nshr), z(nb, 1)]
    args = dict(zip(NAMES, values))
    args.update(kw)
    return getattr(zk.toplevel, routine)(**args)


# ---------------------------------------------------------------- vumat_cartesian

def test_initial_call(zk, record):
    p = cprops()
    rng = np.random.default_rng(1)
    inc = rng.normal(scale=1e-4, size=(3, 6))
    old = rng.normal(size=(3, 82))
    snew, statenew, enew, einel = vumat(zk, "vumat_cartesian", p, inc, stateold=old, totaltime=0.0)
    c = stiffness_cyclic((p[0] + p[18]) / 2, (p[1] + p[19]) / 2, *p[2:9])
    np.testing.assert_allclose(snew, inc @ c.T, rtol=1e-10)
    np.testing.assert_array_equal(statenew[:, 20:26], inc)
    np.testing.assert_array_equal(statenew[:, 38:44], inc)
    assert not statenew[:, :18].any() and not statenew[:, 26:38].any()
    np.testing.assert_array_equal(statenew[:, 18:20], old[:, 18:20])
    np.testing.assert_array_equal(statenew[:, 44:], old[:, 44:])
    assert record()[0] == 0


@pytest.mark.parametrize("total", [
    [1e-4, -2e-4, 5e-5, 3e-5, -1e-5, 2e-5],
    [-1e-4, 2e-4, -5e-5, 0.0, 1e-5, 0.0],
    [0.0, 0.0, 1e-5, 1e-5, 0.0, 0.0],  # a strain of exactly 0 takes the compression modulus
])
def test_undamaged_path_independence(zk, total):
    p = cprops()
    total = np.array(total)
    one = vumat(zk, "vumat_cartesian", p, total, stateold=state())
    split = vumat(zk, "vumat_cartesian", p, 0.3 * total, stateold=state(s21=0.7 * total[0], s22=0.7 * total[1],
                                                                              s23=0.7 * total[2], s24=0.7 * total[3],
                                                                              s25=0.7 * total[4], s26=0.7 * total[5]))
    np.testing.assert_allclose(one[0], split[0], rtol=1e-12, atol=1e-16)
    np.testing.assert_allclose(one[0][0], moduli(p, total) @ total, rtol=1e-10, atol=1e-14)
    assert not one[1][0, :18].any()


@pytest.mark.parametrize("rate, term", [(400.0, 0.0), (-500.0, 0.0), (3000.0, 2500.0 ** 2), (6000.0, 5000.0 ** 2),
                                        (-9000.0, -5000.0 ** 2)])
def test_rate_terms(zk, rate, term):
    dt = 1e-6
    inc = np.zeros(6)
    inc[0] = rate * dt
    base = vumat(zk, "vumat_cartesian", cprops(), inc, stateold=state(), dt=dt)[0][0]
    d2 = vumat(zk, "vumat_cartesian", cprops(damp2=1e-12), inc, stateold=state(), dt=dt)[0][0]
    d3 = vumat(zk, "vumat_cartesian", cprops(damp3=1e-15), inc, stateold=state(), dt=dt)[0][0]
    c = moduli(cprops(), inc)
    np.testing.assert_allclose(d2 - base, c[:, 0] * 1e-12 * term, rtol=1e-8, atol=1e-12)
    np.testing.assert_allclose(d3 - base, c[:, 0] * 1e-15 * abs(term) * rate, rtol=1e-8, atol=1e-12)


def test_deleted_point_gains_no_energy(zk):
    inc = np.full(6, 1e-5)
    sv = state()
    sv[0, 18] = 0.0
    snew, statenew, enew, einel = vumat(zk, "vumat_cartesian", cprops(), inc, stateold=sv, enerinternold=2.0)
    assert statenew[0, 18] == 0.0 and enew[0] == 2.0 and einel[0] == 2.0 and snew.any()


def test_deletion_by_fibre_damage(zk):
    # mode damages 1 and x (exhausted onsets far away): property damages 0.999 and x
    keep, delete = 0.791, 1.7901 - 0.999
    assert 0.999 + keep < 1.7901 <= 0.999 + delete
    p = cprops(dmgacc=0.0)
    inc = np.array([1e-5, 0, 0, 0, 0, 0])
    for x, status in ((keep, 1.0), (delete, 0.0)):
        sv = state(s10=1.0, s11=x, s45=1.0, s46=1.0, s54=2.0, s55=2.0)
        snew, statenew, enew, einel = vumat(zk, "vumat_cartesian", p, inc, stateold=sv)
        assert (statenew[0, 0], statenew[0, 1], statenew[0, 18]) == (0.999, x, status)
        if status == 0.0:
            assert enew[0] == 2.0 and einel[0] == 2.0


def test_exponential_shear_law(zk):
    g, a = 4600.0, 20.0
    p = cprops(nls=1.0, alpha=a, g_ini=g, criterion=0.0)
    sv = vumat(zk, "vumat_cartesian", p, np.zeros(6), stateold=state(), totaltime=0.0)[1]
    path = list(np.full(8, 3e-3)) + list(np.full(4, -2e-3))  # the law peaks at 1/(2 a) = 0.025
    gamma, taus, ins = 0.0, [], []
    for d in path:
        inc = np.zeros(6)
        inc[3] = d
        gamma += d
        snew, sv, *_ = vumat(zk, "vumat_cartesian", p, inc, stateold=sv)
        taus.append(snew[0, 3])
        ins.append(sv[0, 29])
    eps = np.cumsum(path)[:8]
    np.testing.assert_allclose(taus[:8], 2 * g * eps * np.exp(-2 * a * eps), rtol=1e-10)
    # unloading runs along the linear branch and leaves a permanent shear strain
    np.testing.assert_allclose(np.diff(taus[7:]), 2 * g * -2e-3, rtol=1e-10)
    assert ins[-1] == pytest.approx(ins[7]) and ins[-1] > 0.0
    assert sv[0, 35] == pytest.approx(max(abs(t) for t in taus))


def fail_of(sv, mode):
    return sv[0, 70 + mode]


@pytest.mark.parametrize("es", [1.0, 2.0])
def test_family_1_indices(zk, es):
    p = cprops(es=es, criterion=1.0)
    inc = 0.5 * np.array([0.8 * 2000 / 140000, 0.5 * 60 / 9000, 0.0, 0.3 * 90 / 9200, 0.4 * 70 / 6200, 0.0])
    snew, sv, *_ = vumat(zk, "vumat_cartesian", p, inc, stateold=state())
    stress = moduli(p, inc) @ inc
    if es == 1.0:
        x = np.array([2000 / 140000, 1200 / 120000, 60 / 9000, 200 / 9500, 55 / 8500, 190 / 8500, 90 / 9200,
                      70 / 6200, 85 / 8800])
        eff = np.array([inc[0], 0, inc[1], 0, 0, 0, inc[3], inc[4], inc[5]])
    else:
        x = np.array(BASE[9:18])[[0, 3, 1, 4, 2, 5, 6, 8, 7]]
        eff = np.array([stress[0], 0, stress[1], 0, 0, 0, stress[3], stress[4], stress[5]])
    r = eff / x
    # mode 1 ignores shear; mode 3 is the root sum of its own and both interacting shear ratios
    assert fail_of(sv, 1) == pytest.approx(r[0], rel=1e-12)
    assert fail_of(sv, 3) == pytest.approx(np.sqrt(r[2] ** 2 + r[7] ** 2 + r[6] ** 2), rel=1e-12)
    assert not sv[0, 9:18].any()


def test_family_1_onset_closed_forms(zk):
    p = cprops(es=1.0, criterion=1.0)
    x0 = 2000.0 / 140000.0
    inc = np.array([1.3 * x0, 0, 0, 0, 0, 0])
    length = 0.5
    snew, sv, *_ = vumat(zk, "vumat_cartesian", p, inc, stateold=state(), length=length)
    fail = 1.3
    s1 = (moduli(p, inc) @ inc)[0]
    r0 = inc[0] / fail ** 0.25
    seff = inc[0] * s1 / r0
    gmix = 90.0 * s1 ** 2 / seff ** 2
    r1 = max(2 * gmix / (seff * length), 1.1 * r0)
    d = r1 * (inc[0] - r0) / (inc[0] * (r1 - r0))
    np.testing.assert_allclose([sv[0, 44], sv[0, 53], sv[0, 62], sv[0, 9]], [r0, r1, seff, d], rtol=1e-12)
    # damage never decreases: a smaller strain keeps it, a larger one follows the bilinear law
    for scale, expected in ((0.5, d), (3.0, None)):
        st = state(**{"s10": d, "s45": r0, "s54": r1, "s63": seff})
        _, sv2, *_ = vumat(zk, "vumat_cartesian", p, scale * inc, stateold=st, length=length)
        e = scale * inc[0]
        want = expected if expected is not None else min(r1 * (e - r0) / (e * (r1 - r0)), 1.0)
        assert sv2[0, 9] == pytest.approx(want, rel=1e-12)


def test_family_2_pure_shear(zk):
    p = cprops(es=2.0, criterion=2.0)
    e4 = 1.2 * 90.0 / (2 * 4600.0)
    inc = np.array([0, 0, 0, e4, 0, 0])
    snew, sv, *_ = vumat(zk, "vumat_cartesian", p, inc, stateold=state())
    rs = sv[0, 9:18]
    assert rs[6] > 0 and not np.delete(rs, 6).any()
    x0 = 90.0 / (2 * 4600.0)
    r0 = e4 / 1.2 ** 0.25
    r1 = max(1.1 * x0 * x0 / r0, 1.1 * r0)
    np.testing.assert_allclose([sv[0, 50], sv[0, 59]], [r0, r1], rtol=1e-12)
    assert rs[6] == pytest.approx(r1 * (e4 - r0) / (e4 * (r1 - r0)), rel=1e-12)


@pytest.mark.parametrize("family", [3.0, 4.0, 6.0])
def test_fracture_plane_families(zk, family):
    p = cprops(es=2.0, criterion=family)
    c = moduli(p, [-1, 0, 0, 0, 0, 0])
    inc = np.linalg.solve(c[:3, :3], [-0.4 * 1200.0, 0.0, 0.0])
    snew, sv, *_ = vumat(zk, "vumat_cartesian", p, np.r_[inc, 0, 0, 0], stateold=state())
    assert fail_of(sv, 2) == pytest.approx(0.4, rel=1e-12)
    # a large 33 tension starts mode 5 under family 1 only
    inc = np.array([0, 0, 5 * 55.0 / 8500.0, 0, 0, 0])
    _, sv, *_ = vumat(zk, "vumat_cartesian", p, inc, stateold=state())
    assert sv[0, 13] == 0.0 and fail_of(sv, 5) == 0.0
    _, sv, *_ = vumat(zk, "vumat_cartesian", cprops(es=2.0, criterion=1.0), inc, stateold=state())
    assert sv[0, 13] > 0.0


@pytest.mark.parametrize("family", [1.0, 2.0, 3.0, 4.0, 5.0, 6.0])
def test_stress_onset_without_strain_stays_intact(zk, record, family):
    """A 33 strain whose Poisson stress brings the 22 tensile effort to its
    allowable while the 22 strain is zero: the mode's strain measure is 0,
    the bilinear law has no slope (0 / 0).  Mode 3 stays intact and its
    onset slots (47, 56, 65) keep what they held; nothing is stored that is
    not finite, nothing is recorded."""
    p = cprops(es=2.0, criterion=family)
    total = np.array([0, 0, 0.02, 0, 0, 0])
    s22 = (moduli(p, total) @ total)[1]
    assert s22 > 60.0  # the 22 tensile allowable, by the NumPy stiffness
    sv = state(s47=0.25, s56=0.5, s65=0.75)
    stress = np.zeros((1, 6))
    for _ in range(2):
        stress, sv, *_ = vumat(zk, "vumat_cartesian", p, total / 2, stateold=sv, stressold=stress)
    assert np.isfinite(sv).all() and np.isfinite(stress).all()
    assert sv[0, 11] == 0.0 and (sv[0, 46], sv[0, 55], sv[0, 64]) == (0.25, 0.5, 0.75)
    if family in (1.0, 5.0):  # the index is stored: the effort over the allowable
        assert fail_of(sv, 3) == pytest.approx(s22 / 60.0, rel=1e-12)
    assert record()[0] == 0


@pytest.mark.parametrize("changes", [dict(criterion=0.0), dict(stiff_deg=0.0)])
def test_no_damage_or_no_degradation(zk, changes):
    p = cprops(**changes)
    inc = np.array([3 * 2000 / 140000, 4 * 60 / 9000, 0, 0, 0, 0])
    snew, sv, *_ = vumat(zk, "vumat_cartesian", p, inc, stateold=state())
    assert not sv[0, :9].any()
    assert sv[0, 9:18].any() == (changes.get("criterion") != 0.0)
    np.testing.assert_allclose(snew[0], moduli(p, inc) @ inc, rtol=1e-12)


def test_compression_and_permanent_strain_rules(zk):
    x0c = 1200.0 / 120000.0
    exhausted = dict(s11=1.0, s46=1e-3, s55=2e-3)
    # comp_flag 2: the exhausted compression mode keeps a residual stress by an inelastic strain
    p = cprops(criterion=2.0, comp=2.0)
    _, sv, *_ = vumat(zk, "vumat_cartesian", p, [-0.05, 0, 0, 0, 0, 0], stateold=state(**exhausted))
    assert sv[0, 26] == pytest.approx(-10 * x0c)
    # perm_flag 1: 90 % of a tensile fibre strain stays after full tensile failure
    p = cprops(criterion=2.0, perm=1.0)
    st = state(s10=1.0, s45=1e-3, s54=2e-3)
    _, sv, *_ = vumat(zk, "vumat_cartesian", p, [0.02, 0, 0, 0, 0, 0], stateold=st)
    assert sv[0, 26] == pytest.approx(0.018)
    sv[0, 20] = 0.02
    _, sv2, *_ = vumat(zk, "vumat_cartesian", p, [-0.015, 0, 0, 0, 0, 0], stateold=sv)
    assert sv2[0, 26] == pytest.approx(0.018) and sv2[0, 20] == pytest.approx(0.005)


@pytest.mark.parametrize("nprops", [1, 9, 21])
def test_cartesian_short_forms_are_elastic(zk, tables, nprops):
    props9 = np.array([140000.0, 9000.0, 8500.0, 0.3, 0.28, 0.45, 4600.0, 4400.0, 3100.0])
    c_cyc = stiffness_cyclic(*props9[:3], props9[6], props9[7], props9[8], *props9[3:6], shear=1.0)
    if nprops == 1:
        tables.peprops = props9.reshape(9, 1, 1)
        props = np.array([7.0])
        sv = state(s21=1.0, s22=1.0)
    elif nprops == 9:
        props, sv = props9, state()
    else:
        nye = c_cyc[np.ix_(CYC, CYC)]  # the order swap is its own inverse
        props, sv = np.concatenate([nye[:j + 1, j] for j in range(6)]), state()
    inc = np.array([1.0, 2.0, -1.0, 0.5, 0.25, -0.5]) * 1e-3
    sold = np.arange(6.0)
    snew, statenew, enew, einel = vumat(zk, "vumat_cartesian", props, inc, stateold=sv, stressold=sold)
    eng = inc * [1, 1, 1, 2, 2, 2]
    np.testing.assert_allclose(snew[0], sold + c_cyc @ eng, rtol=1e-10)
    np.testing.assert_array_equal(statenew, sv)
    assert einel[0] == enew[0]


@pytest.fixture
def tables(zk):
    yield zk.materialdata
    zk.materialdata.peprops = None


# ---------------------------------------------------------------- vumat_bogenfeld

def bogenfeld_stiffness(p=BPROPS, shear=1.0):
    return stiffness_cyclic(*p[:3], p[3], p[4], p[5], *p[6:9], shear=shear)


@pytest.mark.parametrize("props, totaltime", [(BPROPS, 0.0), (np.zeros(29), 1.0)])
def test_bogenfeld_elastic_branch(zk, props, totaltime):
    rng = np.random.default_rng(2)
    inc = rng.normal(scale=1e-4, size=(2, 6))
    old = rng.normal(size=(2, 47))
    sold = rng.normal(size=(2, 6))
    snew, statenew, enew, einel = vumat(zk, "vumat_bogenfeld", props, inc, stateold=old, stressold=sold,
                                        nstatev=47, totaltime=totaltime)
    c = bogenfeld_stiffness() if props.any() else np.zeros((6, 6))
    np.testing.assert_allclose(snew, sold + (inc * [1, 1, 1, 2, 2, 2]) @ c.T, rtol=1e-10)
    np.testing.assert_array_equal(statenew, old)
    np.testing.assert_array_equal(einel, enew)


def test_bogenfeld_shell_thickness_strain(zk):
    inc = np.asfortranarray([[1e-3, -2e-4, 0.0, 3e-4]])
    vumat(zk, "vumat_bogenfeld", BPROPS, inc, ndir=3, nshr=1, nstatev=47, stateold=state(n=47))
    # the plane-stress in-plane block of a shell point
    e1, e2, nu12, nu13, nu23 = BPROPS[[0, 1, 6, 7, 8]]
    q = np.array([[e1, nu12 * e2], [nu12 * e2, e2]]) / (1 - nu12 * nu12 * e2 / e1)
    ds = q @ [1e-3, -2e-4]
    assert inc[0, 2] == pytest.approx(-nu13 / e1 * ds[0] - nu23 / e2 * ds[1], rel=1e-12)


def test_bogenfeld_fibre_checks_use_the_old_stress(zk):
    inc = np.array([0.02, 0, 0, 0, 0, 0])
    snew, sv, *_ = vumat(zk, "vumat_bogenfeld", BPROPS, inc, nstatev=47, stateold=state(n=47),
                         stressold=[1000.0, 0, 0, 0, 0, 0])
    assert snew[0, 0] > 2000.0 and sv[0, 0] == 0.0 and sv[0, 17] == pytest.approx(0.5)
    snew2, sv2, *_ = vumat(zk, "vumat_bogenfeld", BPROPS, np.zeros(6), nstatev=47, stateold=sv, stressold=snew)
    assert sv2[0, 12] > 0.0 and sv2[0, 17] == pytest.approx(snew[0, 0] / 2000.0)


@pytest.mark.parametrize("sign", [1.0, -1.0])
def test_bogenfeld_fibre_onset_strains(zk, sign):
    strength = 2000.0 if sign > 0 else 1200.0
    e = np.array([sign * 0.01, 0, 0, 2e-3, 0, 1e-3])
    sv = state(n=47, s21=e[0], s24=e[3], s26=e[5])
    _, out, *_ = vumat(zk, "vumat_bogenfeld", BPROPS, np.zeros(6), nstatev=47, stateold=sv,
                       stressold=[sign * 1.1 * strength, 0, 0, 0, 0, 0], length=0.5)
    eps = np.sqrt(e[0] ** 2 + e[3] ** 2 + e[5] ** 2)
    if sign > 0:
        x0 = eps / 1.21
        x1 = max(2 * 90.0 / (0.5 * 2200.0), 1.2 * x0)
        np.testing.assert_allclose(out[0, [12, 13, 14, 44]], [x0, x1, 90.0, 2200.0], rtol=1e-12)
        assert out[0, 0] == pytest.approx(min(x1 * (1 - x0 / eps) / (x1 - x0), 0.999), rel=1e-12)
    else:
        x0 = eps / 1.1 ** 0.25
        x1 = max(2 * 80.0 / (0.5 * 1320.0), 1.5 * x0)
        np.testing.assert_allclose(out[0, [15, 16, 45]], [x0, x1, 1320.0], rtol=1e-12)


def test_bogenfeld_short_length_final_strain(zk):
    e = np.array([0.01, 0, 0, 0, 0, 0])
    _, out, *_ = vumat(zk, "vumat_bogenfeld", BPROPS, np.zeros(6), nstatev=47, stateold=state(n=47, s21=0.01),
                       stressold=[2200.0, 0, 0, 0, 0, 0], length=1e-4)
    assert out[0, 13] == pytest.approx(1.2 * out[0, 12], rel=1e-14)


@pytest.mark.parametrize("sign, slot, cap", [(1.0, 0, 0.999), (-1.0, 1, 0.97)])
def test_bogenfeld_caps_delete_the_point(zk, sign, slot, cap):
    onset = {"s%d" % (slot + 1): 0.5, "s%d" % (13 + 3 * slot): 1e-4, "s%d" % (14 + 3 * slot): 2e-4}
    sv = state(n=47, s21=sign * 0.05, **onset)
    snew, out, enew, einel = vumat(zk, "vumat_bogenfeld", BPROPS, np.zeros(6), nstatev=47, stateold=sv,
                                   stressold=[sign * 100.0, 0, 0, 0, 0, 0])
    assert out[0, slot] == cap and out[0, 18] == 0.0 and enew[0] == 2.0


@pytest.mark.parametrize("s22, factor", [(-10.0, 1.0), (10.0, 0.5)])
def test_bogenfeld_crack_state(zk, s22, factor):
    # an inter-fibre crack on the 1-3 plane (angle 0) with damage 0.5 and far-off plane values
    sv = state(n=47, s3=0.5, s7=10.0, s8=1.0, s9=1.0, s10=1.5, s11=20.0)
    e2 = 1e-3
    snew, out, *_ = vumat(zk, "vumat_bogenfeld", BPROPS, [0, e2, 0, 0, 0, 0], nstatev=47, stateold=sv,
                          stressold=[0, s22, 0, 0, 0, 0])
    c = bogenfeld_stiffness()
    np.testing.assert_allclose(snew[0, :3], factor * c[:3, 1] * e2, rtol=1e-10)
    assert out[0, 2] == 0.5 and out[0, 9] == 1.5


def test_bogenfeld_packed_form_stays_elastic(zk):
    c = bogenfeld_stiffness()
    nye = c[np.ix_(CYC, CYC)]
    props = np.concatenate([nye[:j + 1, j] for j in range(6)])
    inc = np.array([0.05, 0.01, 0, 0.01, 0, 0])
    snew, out, *_ = vumat(zk, "vumat_bogenfeld", props, inc, nstatev=47, stateold=state(n=47),
                          stressold=np.full(6, 5000.0))
    np.testing.assert_allclose(snew[0], 5000.0 + c @ (inc * [1, 1, 1, 2, 2, 2]), rtol=1e-10)
    assert not out[0, :4].any()


# ---------------------------------------------------------------- values that are not finite

def history(zk, routine, props, incs, nstatev):
    """Points of a block (one row each) through increments incs[k] (nb x 6),
    each starting from the last; the rows of the last call."""
    nb = incs[0].shape[0]
    stress, sv, e_int, e_inel = np.zeros((nb, 6)), state(nb, nstatev), np.full(nb, 2.0), np.full(nb, 0.5)
    for inc in incs:
        stress, sv, e_int, e_inel = vumat(zk, routine, props, inc, stateold=sv, stressold=stress, nstatev=nstatev,
                                          enerinternold=e_int, enerinelasold=e_inel)
    return stress, sv, e_int, e_inel


ROUTINES = {
    "cartesian family 1": ("vumat_cartesian", cprops(), 82),
    "cartesian family 6": ("vumat_cartesian", cprops(es=2.0, criterion=6.0), 82),
    "bogenfeld": ("vumat_bogenfeld", BPROPS, 47),
}


@pytest.mark.parametrize("value", [np.nan, np.inf, -np.inf])
@pytest.mark.parametrize("point", ROUTINES, ids=list(ROUTINES))
def test_a_value_that_is_not_finite_changes_nothing(zk, record, point, value):
    """A strain increment that is not finite at one point of a block leaves
    that point as it came (the others go on); its history after it is the
    history without it: the same increments that damage a point of 22
    tension."""
    routine, props, nstatev = ROUTINES[point]
    step = np.array([[0.0, 4e-3, 0, 0, 0, 0], [2e-4, 3e-3, 0, 1e-4, 0, 0]])
    bad = step.copy()
    bad[0, 1] = value
    got = history(zk, routine, props, [step, bad, step], nstatev)
    status, message = record()
    assert status == -3 and message.startswith(routine + ": ") and message.endswith("; state kept")
    zk.errorhandling.rsxerr(1)
    without = history(zk, routine, props, [step[:1], step[:1]], nstatev)  # point 1 without the bad increment
    other = history(zk, routine, props, [step[1:], step[1:], step[1:]], nstatev)
    assert record()[0] == 0
    for g, w0, w1 in zip(got, without, other):
        np.testing.assert_array_equal(g[0], w0[0])
        np.testing.assert_array_equal(g[1], w1[0])
    if routine == "vumat_cartesian":
        assert got[1][0, 11] > 0.0  # mode 3 (22 tension) damaged: the history did reach failure


# ---------------------------------------------------------------- the Python faces

@pytest.mark.parametrize("routine, changes, text", [
    ("vumat_cartesian", dict(straininc=[[0.0] * 6]), "not an array"),
    ("vumat_cartesian", dict(nblock=3), "(shape(coordmp, 0) == nblock) failed for 1st keyword nblock: "
                                        "vumat_cartesian:nblock=3"),
    ("vumat_cartesian", dict(nshr=1, relspininc=np.zeros((1, 1)), stretchold=np.zeros((1, 4))),
     "ndir == 3 && nshr == 3"),
    ("vumat_cartesian", dict(stateold=np.zeros((1, 81))), "nstatev >= 82"),
    ("vumat_cartesian", dict(props=np.ones(30)), "nprops >= 39"),
    ("vumat_cartesian", dict(charlength=np.ones((1, 2))), "shape(charlength, 1) >= 3"),
    ("vumat_bogenfeld", dict(stateold=np.zeros((1, 46))), "nstatev >= 47"),
    ("vumat_bogenfeld", dict(props=np.ones(28)), "nprops >= 29"),
    ("vumat_bogenfeld", dict(nstatev=5), "(shape(stateold, 1) == nstatev) failed for 2nd keyword nstatev: "
                                         "vumat_bogenfeld:nstatev=5"),
])
def test_faulty_calls(zk, zerror, routine, changes, text):
    nstatev = 82 if routine == "vumat_cartesian" else 47
    props = cprops() if routine == "vumat_cartesian" else BPROPS
    args = dict(zip(NAMES, [3, 3, 0, 0.0, 1.0, 1e-6, "P", np.zeros((1, 3)), np.ones((1, 3)), props, np.ones(1),
                            np.zeros((1, 6), order="F"), np.zeros((1, 3)), np.zeros(1), np.zeros((1, 6)),
                            np.zeros((1, 9)), np.zeros((1, 1)), np.zeros((1, 6)), np.zeros((1, nstatev)),
                            np.zeros(1), np.zeros(1), np.zeros(1), np.zeros((1, 6)), np.zeros((1, 9)),
                            np.zeros((1, 1))]))
    args.update(changes)
    with pytest.raises(TypeError if text == "not an array" else zerror) as info:
        getattr(zk.toplevel, routine)(**args)
    assert text in str(info.value)


@pytest.mark.parametrize("routine", ["vumat_cartesian", "vumat_bogenfeld"])
def test_straininc_is_the_callers(zk, routine):
    props = cprops() if routine == "vumat_cartesian" else BPROPS
    shell = routine == "vumat_bogenfeld"
    inc = np.asfortranarray([[1e-3, 1e-4, 0.0, 1e-4] if shell else [1e-3] * 6])
    before = inc.copy()
    out = vumat(zk, routine, props, inc, stateold=state(n=82), ndir=3, nshr=1 if shell else 3)
    assert len(out) == 4 and out[0].shape == inc.shape
    assert (inc[0, 2] != before[0, 2]) == shell
