"""The curing resin of module toplevel: the visco-elastic material point
umat_prony (and its ANSYS entry usermat_prony), the heat-generation hook
hetval_prony and the expansion hook uexpan_prony."""
import numpy as np
import pytest

from fixtures.conventions import CYCLIC
from fixtures.curing import C, CURE, HEAT_HISTORY, KINETICS, TERMS, cure_table, prony_props

R_GAS = 8.314462618
MARK = np.finfo(float).max
EYE = np.eye(3)
NSTATV = 510


def stiffness(d):
    """The transversely isotropic matrix of the five terms (Nye order)."""
    k = np.zeros((6, 6))
    k[0, 0] = d[0]
    k[0, 1] = k[1, 0] = k[0, 2] = k[2, 0] = d[1]
    k[1, 1] = k[2, 2] = d[2]
    k[1, 2] = k[2, 1] = d[3]
    k[3, 3] = k[4, 4] = d[4]
    k[5, 5] = 0.5 * (d[2] - d[3])
    return k


def long_term(terms=TERMS, c=C):
    return stiffness([ci * (1 - sum(p for p, _ in t)) for ci, t in zip(c, terms)])


def umat(zk, props, svar, stran, dstran, dtime, temp, cmname="RESIN", stress=None, **kw):
    stress = np.zeros(6) if stress is None else stress
    z = np.zeros(6)
    return zk.toplevel.umat_prony(stress, svar, 1.0, 2.0, 3.0, 0.0, z, z, 0.0, stran, dstran, [0.0, 0.0], dtime,
                                  temp, 0.0, 0.0, 0.0, cmname, 3, 3, props, [0.0, 0.0, 0.0], EYE, 0.5, 1.0, EYE,
                                  EYE, 1, 1, 1, 1, [1, 1, 1, 0], 1, **kw)


@pytest.fixture
def tables(zk):
    yield zk
    zk.materialdata.cuprops = None
    zk.sectiondata.secidlist = None
    zk.sectiondata.nsec = 0


def rng_strain(seed=0, scale=1e-3):
    return np.random.default_rng(seed).normal(scale=scale, size=6)


def shift_oracle(col, temp, tg):
    c1, c2, a, tsh = col
    if temp > tg + tsh:
        return -c1 * (temp - tg) / (c2 + temp - tg)
    return a * (1 / temp - 1 / (tg + tsh)) - c1 * tsh / (c2 + tsh)


# ------------------------------------------------------------------ umat_prony

@pytest.mark.parametrize("temp", [200.0, 273.15, 400.0, 573.15, 700.0])
def test_no_terms_is_linear_elastic(zk, record, temp):
    props = prony_props([[], [], [], [], []])
    e, de, s0 = rng_strain(1), rng_strain(2), rng_strain(3, 10.0)
    stress, svar, ddsdde, sse, spd, scd, pnewdt = umat(zk, props, np.zeros(NSTATV), e, de, 0.3, temp, stress=s0)
    k = stiffness(C)
    np.testing.assert_allclose(ddsdde, k, rtol=1e-14)
    np.testing.assert_allclose(stress, s0 + k @ de, rtol=1e-12, atol=1e-12)
    assert (sse, spd, scd, pnewdt) == (1.0, 2.0, 3.0, 0.5)
    assert svar[500] == k[0, 0] and svar[501] == k[1, 1]
    assert record()[0] == 0


def test_temperature_ranges(zk, record):
    props = prony_props()
    e, de = rng_strain(4), rng_strain(5)
    q0 = np.random.default_rng(6).normal(size=NSTATV)
    # at and above 573.15: fully relaxed, incremental update with the long-term stiffness
    for temp in (573.15, 650.0):
        s0 = rng_strain(7, 5.0)
        stress, svar, ddsdde, *_ = umat(zk, props, q0, e, de, 1.0, temp, stress=s0)
        np.testing.assert_allclose(ddsdde, long_term(), rtol=1e-13)
        np.testing.assert_allclose(stress, s0 + long_term() @ de, rtol=1e-12)
        assert svar[508] == q0[508] and svar[509] == q0[509]  # no shift written
    # below 273.15 frozen: instantaneous stiffness, branch states carried
    stress, svar, ddsdde, *_ = umat(zk, props, q0, e, de, 1.0, 273.1)
    np.testing.assert_allclose(ddsdde, stiffness(C), rtol=1e-14)
    np.testing.assert_array_equal(svar[:500], q0[:500])
    # 273.15 relaxes: the tangent is below the instantaneous one and the shift is written
    stress, svar, ddsdde, *_ = umat(zk, props, q0, e, de, 1.0, 273.15)
    assert ddsdde[0, 0] < C[0] and (svar[508], svar[509]) == (0.0, 0.0)
    assert not np.array_equal(svar[8:30], q0[8:30])
    assert record()[0] == 0


def branch_values(e, terms=TERMS, c=C):
    """The relaxed branch states p C e(k), block by block, in slot order."""
    blocks = [(0, 0, 1), (1, 1, 1), (1, 2, 1), (1, 0, 1), (2, 1, 1), (3, 2, 1), (1, 0, 1), (3, 1, 1), (2, 2, 1),
              (4, 3, 1), (4, 4, 1), (2, 5, 0.5), (3, 5, -0.5)]
    return np.array([w * p * c[t] * e[k] for t, k, w in blocks for p, _ in terms[t]])


def test_relaxed_states_and_limits_of_the_step(zk):
    props = prony_props()
    e, de = rng_strain(8), rng_strain(9)
    n = len(branch_values(e))
    q0 = np.random.default_rng(10).normal(size=NSTATV)
    # fully relaxed range sets every branch to its relaxed value
    _, svar, *_ = umat(zk, props, q0, e - de, de, 1.0, 600.0)
    np.testing.assert_allclose(svar[8:8 + n], branch_values(e), rtol=1e-14)
    np.testing.assert_array_equal(svar[8 + n:500], q0[8 + n:500])
    # relaxing, no time: states kept, instantaneous tangent
    _, svar, ddsdde, *_ = umat(zk, props, q0, e - de, de, 0.0, 400.0)
    np.testing.assert_array_equal(svar[8:500], q0[8:500])
    np.testing.assert_allclose(ddsdde, stiffness(C), rtol=1e-14)
    # relaxing, a very long step: states reach their relaxed values, long-term tangent
    _, svar, ddsdde, *_ = umat(zk, props, q0, e - de, de, 1e12, 400.0)
    np.testing.assert_allclose(svar[8:8 + n], branch_values(e), rtol=1e-9, atol=1e-18)
    np.testing.assert_allclose(ddsdde, long_term(), rtol=1e-9)


def test_first_block_without_c11_terms(zk):
    terms = [[], [(0.5, 1.0)], [], [], []]
    props = prony_props(terms)
    assert props[10] == 0.5 and props[11] == 1.0  # the C12 pair starts at props(11)
    e = np.zeros(6)
    e[1] = 1e-3
    _, svar, *_ = umat(zk, props, np.zeros(NSTATV), np.zeros(6), e, 1.0, 400.0)
    # c12state (C12 with strain 22) is slot 9: (0 + p C dt e2) / (tau + dt)
    assert svar[8] == pytest.approx(0.5 * C[1] * 1.0 * 1e-3 / 2.0, rel=1e-14)
    np.testing.assert_array_equal(svar[9:12], 0.0)  # c13, c21, c31: strains 33 and 11 are 0


MASTER8 = [12.0, 60.0, 3000.0, 5.0, 8.0, 45.0, 1500.0, 8.0]


@pytest.mark.parametrize("master, temp, tg", [
    (MASTER8[:4], 420.0, 380.0), (MASTER8[:4], 300.0, 380.0),
    (MASTER8, 420.0, 380.0), (MASTER8, 300.0, 380.0), (MASTER8[:6], 420.0, 380.0), ([], 420.0, 380.0)])
def test_shift_factors(zk, tables, record, master, temp, tg):
    cure_table(zk, {8: master} if master else {})
    col1 = (list(master[:4]) + [0.0] * 4)[:4]
    col2 = col1 if len(master) <= 4 else (list(master[4:8]) + [0.0] * 4)[:4]
    sv = np.zeros(NSTATV)
    sv[2] = tg
    _, svar, *_ = umat(zk, prony_props(), sv, np.zeros(6), rng_strain(11), 0.5, temp)
    want = (shift_oracle(col1, temp, tg), shift_oracle(col2, temp, tg)) if master else (0.0, 0.0)
    np.testing.assert_allclose(svar[508:510], want, rtol=1e-13, atol=1e-15)
    assert record()[0] == 0


def relaxation_response(zk, props, e, t_end, steps, temp, tg, cmname="RESIN"):
    """Stress after holding strain e (applied in the first increment) up to t_end."""
    sv = np.zeros(NSTATV)
    sv[2] = tg
    stress = np.zeros(6)
    dt = t_end / steps
    kw = dict(overwrite_stress=1, overwrite_svar=1, cmname=cmname)
    umat(zk, props, sv, np.zeros(6), e, dt, temp, stress=stress, **kw)
    for _ in range(steps - 1):
        umat(zk, props, sv, e, np.zeros(6), dt, temp, stress=stress, **kw)
    return stress, sv


def test_relaxation_under_constant_strain(zk, tables, record):
    cure_table(zk, {8: MASTER8})
    temp, tg, t_end = 400.0, 395.0, 4.0
    a1, a2 = (10.0 ** shift_oracle(MASTER8[k:k + 4], temp, tg) for k in (0, 4))
    assert abs(np.log10(a1 / a2)) > 0.1  # the two columns differ
    e = rng_strain(12)

    def rel(t, a):
        return 1 - sum(p * (1 - np.exp(-t_end / (tau * a))) for p, tau in TERMS[t])

    r11, r12a1, r12, r22, r23, r44 = rel(0, a1), rel(1, a1), rel(1, a2), rel(2, a2), rel(3, a2), rel(4, a2)
    c11, c12, c22, c23, c44 = C
    want = np.array([c11 * r11 * e[0] + c12 * r12 * (e[1] + e[2]),
                     c12 * r12a1 * e[0] + c22 * r22 * e[1] + c23 * r23 * e[2],
                     c12 * r12a1 * e[0] + c23 * r23 * e[1] + c22 * r22 * e[2],
                     c44 * r44 * e[3], c44 * r44 * e[4], 0.5 * (c22 * r22 - c23 * r23) * e[5]])
    errors = []
    for steps in (400, 800):
        stress, sv = relaxation_response(zk, prony_props(), e, t_end, steps, temp, tg)
        errors.append(np.abs(stress - want).max() / np.abs(want).max())
    assert errors[0] < 5e-3
    assert errors[1] == pytest.approx(errors[0] / 2, rel=0.15)  # first order in the step
    assert record()[0] == 0


def test_tangent_of_a_step(zk, tables):
    cure_table(zk, {8: MASTER8})
    temp, tg, dt = 400.0, 395.0, 0.7
    a = [10.0 ** shift_oracle(MASTER8[k:k + 4], temp, tg) for k in (0, 4)]
    sv = np.zeros(NSTATV)
    sv[2] = tg
    _, svar, ddsdde, *_ = umat(zk, prony_props(), sv, np.zeros(6), rng_strain(13), dt, temp)
    cols = [0, 0, 1, 1, 1]  # C11 and C12 entries shifted by a1, the others by a2
    d = [ci - sum(p * ci * dt / (tau * a[k] + dt) for p, tau in t) for ci, t, k in zip(C, TERMS, cols)]
    np.testing.assert_allclose(ddsdde, stiffness(d), rtol=1e-13)
    np.testing.assert_allclose(ddsdde, ddsdde.T)
    assert (svar[500], svar[501]) == (ddsdde[0, 0], ddsdde[1, 1])


def test_zero_shift_denominator_is_recorded(zk, tables, record):
    temp, tg = 420.0, 380.0
    cure_table(zk, {8: [12.0, -(temp - tg), 3000.0, 5.0]})  # C2 + temp - Tg = 0
    sv = np.zeros(NSTATV)
    sv[2] = tg
    _, svar, *_ = umat(zk, prony_props(), sv, np.zeros(6), rng_strain(14), 0.5, temp)
    assert (svar[508], svar[509]) == (0.0, 0.0)
    status, message = record()
    assert status == -3 and "shift factor" in message and "umat_prony" in message


@pytest.mark.parametrize("props, text", [
    (prony_props()[:-1], "Too few properties for the Prony terms in umat_prony: nprops = 23"),
    (np.r_[-1.0, prony_props()[1:]], "Negative Prony term count in umat_prony: -1"),
    (np.r_[[0, 0, 0, 0, 500], C, np.zeros(1000)], "Prony branch states beyond state variable 500 in umat_prony: 1008"),
    (prony_props()[:9], "Too few properties in umat_prony: nprops = 9")])
def test_unusable_properties(zk, record, props, text):
    s0, q0 = rng_strain(15), np.arange(NSTATV, dtype=float)
    stress, svar, ddsdde, *_ = umat(zk, props, q0, rng_strain(16), rng_strain(17), 0.5, 400.0, stress=s0)
    np.testing.assert_array_equal(stress, s0)
    np.testing.assert_array_equal(svar, q0)
    assert not ddsdde.any()
    assert record() == (-3, text)


@pytest.mark.parametrize("kw, text", [
    (dict(stress=np.zeros(4)), "(ntens == 6) failed for 1st keyword ntens: umat_prony:ntens=4"),
    (dict(svar=np.zeros(509)), "(nstatv >= 510) failed for 2nd keyword nstatv: umat_prony:nstatv=509"),
    (dict(nstatv=7), "(shape(svar, 0) == nstatv) failed for 2nd keyword nstatv: umat_prony:nstatv=7")])
def test_umat_boundary(zk, zerror, kw, text):
    svar = kw.pop("svar", np.zeros(NSTATV))
    with pytest.raises(zerror) as err:
        umat(zk, prony_props(), svar, np.zeros(6), np.zeros(6), 0.5, 400.0, **kw)
    assert text in str(err.value)


def test_umat_face(zk):
    doc = zk.toplevel.umat_prony.__doc__.split("\n")[0]
    assert doc == ("stress,svar,ddsdde,sse,spd,scd,pnewdt = umat_prony(stress,svar,sse,spd,scd,rpl,ddsddt,drplde,"
                   "drpldt,stran,dstran,time,dtime,temp,dtemp,predef,dpred,cmname,ndi,nshr,props,coords,drot,"
                   "pnewdt,celent,dfgrd0,dfgrd1,noel,npt,kslay,kspt,jstep,kinc,[ntens,nstatv,nprops,"
                   "overwrite_stress,overwrite_svar])")
    with pytest.raises(Exception, match="string_from_pyobj failed in converting 18th argument`cmname' of "
                                        "_zelkor.toplevel.umat_prony to C string"):
        umat(zk, prony_props(), np.zeros(NSTATV), np.zeros(6), np.zeros(6), 0.5, 400.0, cmname="\u00e9")
    sv, s0 = np.zeros(NSTATV), np.zeros(6)
    stress, svar, *_ = umat(zk, prony_props(), sv, np.zeros(6), rng_strain(18), 0.5, 400.0, stress=s0)
    assert not sv.any() and not s0.any() and svar.any() and stress.any()
    stress, svar, *_ = umat(zk, prony_props(), sv, np.zeros(6), rng_strain(18), 0.5, 400.0, stress=s0,
                            overwrite_svar=1, overwrite_stress=1)
    assert svar is sv and stress is s0 and sv.any()


def test_usermat_prony_is_umat_prony_in_cyclic_order(zk, record):
    e, de = rng_strain(19), rng_strain(20)
    props = prony_props()
    ref_stress, ref_svar, ref_d, *_ = umat(zk, props, np.zeros(NSTATV), e, de, 0.5, 400.0, stress=np.ones(6))
    stress, ustatev = np.ones(6), np.zeros(NSTATV)
    c = CYCLIC
    args = [3, 11, 2, 1, 4, 1, 1, 3, 3, 0.5, 0.5, 400.0, 0.0, stress, ustatev, np.zeros(1), np.zeros(1),
            np.zeros(1), e[c], de[c], np.zeros(6), props, np.zeros(3), np.zeros(1), EYE, EYE, np.zeros(2)]
    args += [np.zeros(1) for _ in range(8)]
    _, dsdepl, _ = zk.toplevel.usermat_prony(*args)
    np.testing.assert_allclose(stress, ref_stress[c], rtol=1e-13)
    np.testing.assert_allclose(dsdepl, ref_d[np.ix_(c, c)], rtol=1e-13)
    np.testing.assert_allclose(ustatev[:500], ref_svar[:500], rtol=1e-13)
    # the UMAT bridge takes the capsule of umat_prony
    stress2, ustatev2 = np.ones(6), np.zeros(NSTATV)
    args[13], args[14] = stress2, ustatev2
    _, dsdepl2, _ = zk.wrapper.abq_umat_to_ansys_usermat(zk.toplevel.umat_prony._cpointer, *args)
    np.testing.assert_array_equal(stress2, stress)
    np.testing.assert_array_equal(dsdepl2, dsdepl)
    assert record()[0] == 0


# ------------------------------------------------------------------ cure state: hetval_prony, uexpan_prony

def rate_oracle(t, a, degmax):
    k = KINETICS[:8] if t < KINETICS[7] else KINETICS[8:]
    a1, e1, a2, e2, l, m, n = k[:7]
    return (a1 * np.exp(-e1 / (R_GAS * t)) * (degmax - a) ** l
            + a2 * np.exp(-e2 / (R_GAS * t)) * a ** m * (degmax - a) ** n)


def attainable(t):
    return 1 / (1 + np.exp(CURE[5][1] - CURE[5][0] * (t - 273.15)))


def dibenedetto(alpha):
    tg0, tg1, lamb = CURE[6]
    return (tg1 - tg0) * lamb * alpha / (1 - (1 - lamb) * alpha) + tg0 + 273.15


def hetval(zk, svar, temp, dtime, cmname="RESIN", **kw):
    return zk.toplevel.hetval_prony(cmname, [temp, 0.0], [0.0, 1.0], dtime, svar, [0.0], [0.0], **kw)


def uexpan(zk, svar, temp, dtemp, dtime, total=1.0, cmname="RESIN", **kw):
    return zk.toplevel.uexpan_prony([temp, dtemp], [0.0, total], dtime, [0.0], [0.0], svar, cmname, 1, **kw)


def test_heat_flux_follows_the_cure(zk, tables, record):
    cure_table(zk, CURE)
    sv = np.zeros(4)
    degmax_seen = []
    for temp in HEAT_HISTORY:
        old = sv.copy()
        sv, flux = hetval(zk, sv, temp, 5.0)
        degmax = max(old[3], attainable(temp))
        assert sv[3] == pytest.approx(degmax, rel=1e-14)
        # the implicit step: new degree = old + dt rate(new degree)
        assert sv[1] == pytest.approx(rate_oracle(temp, sv[0], degmax), rel=1e-9)
        assert sv[0] == pytest.approx(old[0] + 5.0 * sv[1], abs=1e-5)
        assert sv[1] > 0 or sv[0] >= degmax
        assert flux[0] == pytest.approx(450.0 * sv[1], rel=1e-14) and flux[1] == 0.0
        assert sv[2] == pytest.approx(dibenedetto(sv[0]), rel=1e-14)
        degmax_seen.append(sv[3])
    assert degmax_seen == sorted(degmax_seen)  # never decreases
    assert record()[0] == 0


def test_degree_at_its_limit_gives_no_heat(zk, tables, record):
    cure_table(zk, CURE)
    d = attainable(400.0)
    sv, flux = hetval(zk, np.array([d, 0.7, 0.0, d]), 400.0, 20.0)
    assert (sv[0], sv[1], flux[0]) == (d, 0.0, 0.0)
    assert sv[2] == pytest.approx(dibenedetto(d), rel=1e-14)
    assert record()[0] == 0


@pytest.mark.parametrize("t0, alpha, coeffs", [(390.0, 0.3, "glassy"), (420.0, 0.1, "none"), (460.0, 0.6, "rubbery")])
def test_expansion_by_state(zk, tables, record, t0, alpha, coeffs):
    cure_table(zk, CURE)
    sv = np.zeros(508)
    sv[0] = sv[3] = alpha  # no further cure: the rate is 0 unless temperature raises the limit
    sv[502:508] = np.arange(1.0, 7.0)
    for dtemp in (-40.0, 25.0):
        expan, dexpandt, out = uexpan(zk, sv, t0, dtemp, 5.0)
        assert out[2] == pytest.approx(dibenedetto(out[0]), rel=1e-14)
        first = {"glassy": 0, "rubbery": 3, "none": None}[coeffs]
        assert (t0 < out[2]) == (coeffs == "glassy") and (out[0] >= CURE[1][0]) == (coeffs != "none")
        if first is None:
            want = np.zeros(3)
            chem = np.zeros(3)
        else:
            chem = np.array(CURE[4][first:first + 3]) * out[1] * 5.0
            want = np.array(CURE[3][first:first + 3]) * dtemp + chem
        np.testing.assert_allclose(expan[:3], want, rtol=1e-13, atol=1e-300)
        assert not expan[3:].any() and not dexpandt.any()
        np.testing.assert_allclose(out[6:8], chem[:2], rtol=1e-13, atol=1e-300)
        np.testing.assert_allclose(out[502:505], sv[502:505] + (want - chem), rtol=1e-13)
        np.testing.assert_allclose(out[505:508], sv[505:508] + chem, rtol=1e-13)
    assert record()[0] == 0


def test_expansion_history(zk, tables):
    cure_table(zk, CURE)
    sv = np.zeros(508)
    sv[:4] = [0.5, 0.1, 500.0, 0.6]
    # total time 0: the degree, rate and Tg start afresh, the largest degree is kept
    _, _, first = uexpan(zk, sv, 400.0, 5.0, 30.0, total=0.0)
    ref = np.zeros(4)
    ref[3] = 0.6
    want, _ = hetval(zk, ref, 405.0, 30.0)
    np.testing.assert_array_equal(first[:4], want)
    # strains accumulate in 503-508 over increments
    sv, totals = first, []
    for k in range(3):
        expan, _, sv = uexpan(zk, sv, 405.0 + 5 * k, 5.0, 30.0, total=30.0 * (k + 1))
        totals.append(expan[:3])
    np.testing.assert_allclose(sv[502:505] + sv[505:508], first[502:505] + first[505:508] + sum(totals),
                               rtol=1e-12)


@pytest.mark.parametrize("name, ply, section", [
    ("RESIN", 0, 1), ("RESIN_l@2@", 1, 1), ("RESIN_s@7@_l@3@", 2, 0), ("RESIN_s@9@", 0, 0)])
def test_ply_and_section_from_the_name(zk, tables, record, name, ply, section):
    cu = np.full((16, 8, 3, 2), MARK, order="F")
    for p in range(3):
        for s in range(2):
            cu[0, 1, p, s] = 100.0 * (p + 1) + s  # the enthalpy names its column
            cu[:8, 6, p, s] = KINETICS[:8]
            cu[:2, 4, p, s] = CURE[5]
    zk.materialdata.cuprops = cu
    zk.sectiondata.secidlist = np.array([7, 1], dtype=np.int32)
    zk.sectiondata.nsec = 2
    sv, flux = hetval(zk, np.zeros(4), 400.0, 10.0, cmname=name)
    assert sv[1] > 0 and flux[0] == pytest.approx((100.0 * (ply + 1) + section) * sv[1], rel=1e-14)
    assert record()[0] == 0


def test_name_without_tags_and_no_section_one(zk, tables):
    cu = np.full((16, 8, 1, 2), MARK, order="F")
    cu[0, 1, 0, :] = [10.0, 20.0]
    cu[:8, 6] = np.asarray(KINETICS[:8])[:, None, None]
    zk.materialdata.cuprops = cu
    zk.sectiondata.secidlist = np.array([4, 5], dtype=np.int32)
    zk.sectiondata.nsec = 2
    sv, flux = hetval(zk, np.zeros(4), 400.0, 10.0)
    assert flux[0] == pytest.approx(10.0 * sv[1], rel=1e-14)  # the first section


def test_missing_or_uncovered_curing_data(zk, tables, record):
    q0 = np.arange(1.0, 509.0)
    for routine in ("hetval", "uexpan"):
        zk.materialdata.cuprops = None
        if routine == "hetval":
            sv, flux = hetval(zk, q0[:4], 400.0, 10.0)
            assert not flux.any()
        else:
            expan, dexpandt, sv = uexpan(zk, q0, 400.0, 5.0, 10.0)
            assert not expan.any() and not dexpandt.any()
        np.testing.assert_array_equal(sv, q0[:sv.size])
        assert record()[0] == 0
        cure_table(zk, CURE)
        out = hetval(zk, q0[:4], 400.0, 10.0, cmname="R_l@2@") if routine == "hetval" else \
            uexpan(zk, q0, 400.0, 5.0, 10.0, cmname="R_l@2@")
        np.testing.assert_array_equal(out[-1 if routine == "uexpan" else 0], q0[:sv.size])
        assert record() == (-3, "Ply outside the curing table in %s_prony: 2" % routine)
        zk.errorhandling.rsxerr(1)
    # umat_prony without curing data shifts by 1 and records nothing
    zk.materialdata.cuprops = None
    sv = np.zeros(NSTATV)
    _, svar, *_ = umat(zk, prony_props(), sv, np.zeros(6), rng_strain(21), 0.5, 400.0)
    assert (svar[508], svar[509]) == (0.0, 0.0) and record()[0] == 0


# ------------------------------------------------------------------ Python faces of the hooks

def test_hook_faces(zk, zerror, tables):
    t = zk.toplevel
    assert t.hetval_prony.__doc__.split("\n")[0] == \
        "svar,flux = hetval_prony(cmname,temp,time,dtime,svar,predef,dpred,[overwrite_svar])"
    assert t.uexpan_prony.__doc__.split("\n")[0] == \
        "expan,dexpandt,svar = uexpan_prony(temp,time,dtime,predef,dpred,svar,cmname,noel,[nstatv,overwrite_svar])"
    cure_table(zk, CURE)
    sv = np.zeros(508)
    expan, dexpandt, out = uexpan(zk, sv, 400.0, 5.0, 10.0)
    assert expan.shape == dexpandt.shape == (6,) and out is not sv and not sv.any()
    _, _, out = uexpan(zk, sv, 400.0, 5.0, 10.0, overwrite_svar=1)
    assert out is sv and sv.any()
    sv4 = np.zeros(6)
    out, flux = hetval(zk, sv4, 400.0, 10.0)
    assert out.shape == (6,) and flux.shape == (2,) and not sv4.any()
    # conversion order: noel before cmname before dtime before the arrays
    bad = dict(temp="x", time=[0.0, 1.0], dtime="x", predef=[0.0], dpred=[0.0], svar=np.zeros(508),
               cmname="\u00e9", noel="x")
    with pytest.raises(Exception, match=r"uexpan_prony\(\) 8th argument \(noel\) can't be converted to int"):
        t.uexpan_prony(**bad)
    bad["noel"] = 1
    with pytest.raises(Exception, match="converting 7th argument`cmname' of _zelkor.toplevel.uexpan_prony"):
        t.uexpan_prony(**bad)
    bad["cmname"] = "R"
    with pytest.raises(Exception, match=r"uexpan_prony\(\) 3rd argument \(dtime\) can't be converted"):
        t.uexpan_prony(**bad)
    with pytest.raises(Exception, match="converting 1st argument`cmname' of _zelkor.toplevel.hetval_prony"):
        t.hetval_prony("\u00e9", "x", [0.0, 1.0], "x", np.zeros(4), [0.0], [0.0])
    with pytest.raises(Exception, match=r"hetval_prony\(\) 4th argument \(dtime\) can't be converted"):
        t.hetval_prony("R", "x", [0.0, 1.0], "x", np.zeros(4), [0.0], [0.0])


@pytest.mark.parametrize("call, text", [
    (lambda t: t.uexpan_prony([400.0, 1.0], [0.0, 1.0], 1.0, [0.0], [0.0], np.zeros(508), "R", 1, nstatv=9),
     "(shape(svar, 0) == nstatv) failed for 1st keyword nstatv: uexpan_prony:nstatv=9"),
    (lambda t: t.uexpan_prony([400.0, 1.0], [0.0, 1.0], 1.0, [0.0], [0.0], np.zeros(507), "R", 1),
     "(nstatv >= 508) failed for 1st keyword nstatv: uexpan_prony:nstatv=507"),
    (lambda t: t.hetval_prony("R", [400.0, 1.0], [0.0, 1.0], 1.0, np.zeros(3), [0.0], [0.0]),
     "(shape(svar, 0) >= 4) failed for 5th argument svar")])
def test_hook_boundary(zk, zerror, call, text):
    with pytest.raises(zerror) as err:
        call(zk.toplevel)
    assert text in str(err.value)
