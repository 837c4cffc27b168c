"""The resin material routine umat_resin of module toplevel: the resin laws,
the polymer criteria, the degradation of a failed point and the fatigue
cycles."""
import numpy as np
import pytest

from conftest import trace_items
from fixtures.arrays import with_entry
from fixtures.conventions import CYCLIC as CYC, USERMAT_NAMES
from fixtures.resin import ISO, PL_BLOCK, PLASTIC, TEMP, name as named, state
from oracles.clt import FROM_MODULI_FIRST, compliance6, iso_stiffness
from oracles.fatigue import life_oracle

HUGE = np.finfo(float).max
T1, T2 = 273.15, 373.15
E, NU, NUM, XT, NP, GAMMA = 3000.0, 0.35, 1e-4, 80.0, 2.5, 20.0
XC, AW, EW, DEGR = 120.0, 0.9, -0.1, 0.2
STRAN = np.array([2e-3, -1e-3, 5e-4, 1e-3, -4e-4, 6e-4])
DSTRAN = np.array([1e-4, 2e-5, -3e-5, 5e-5, 1e-5, -2e-5])
EYE = np.eye(3)


@pytest.fixture
def job(fatigue_tables):
    """The resin job's shared values: job.model(m) sets materialdata.modelid,
    job.curve(name, x, y) a curve table (the same curve at T1 and T2, also
    setting the temperature axis); modelid, regularization, the temperature
    axis and every curve are reset after the test (the fatigue tables by
    fatigue_tables)."""
    zk = fatigue_tables
    md = zk.materialdata
    counts = {"flowprops": "nflowdata", "secantprops": "nsecantdata", "normalprops": "nnormaldata",
              "shearprops": "nsheardata", "alpha1props": "nalpha1data", "alpha2props": "nalpha2data",
              "alpha3props": "nalpha3data"}

    def reset():
        md.modelid = 0
        md.regularization = None
        md.temperatures = None
        for name, count in counts.items():
            setattr(md, name, None)
            setattr(md, count, 0)

    class Job:
        @staticmethod
        def model(m):
            md.modelid = m

        @staticmethod
        def curve(name, x, *columns):
            md.temperatures = np.array([T1, T2])
            t = np.column_stack([x, *columns])
            setattr(md, name, np.asfortranarray(np.stack([t, t])))
            setattr(md, counts[name], len(x))

    reset()
    yield Job()
    reset()


def umat(zk, props=ISO, statev=None, strain=STRAN, dstrain=DSTRAN, spannung=None, name="RESIN", time=(0.5, 0.5),
         kinc=1, noel=1, jstep1=1, dtime=0.1, dfgrd1=EYE, temp=TEMP, **kw):
    """One call; returns (spannung, statev, tangente)."""
    n = len(strain)
    spannung = np.zeros(n) if spannung is None else spannung
    statev = np.zeros(22) if statev is None else statev
    out = zk.toplevel.umat_resin(spannung, statev, 0.0, 0.0, 0.0, 0.0, np.zeros(n), np.zeros(n), 0.0, strain,
                                 dstrain, list(time), dtime, temp, 0.0, 0.0, 0.0, name, 3, n - 3, props, [0.0] * 3,
                                 EYE, 1.0, 1.0, EYE, dfgrd1, noel, 1, 1, 1, [jstep1, 0, 0, 0], kinc, **kw)
    return spannung, out[0], out[1]


def iso_law(zk, strain, props):
    return zk.elasticity.getstressfromisotropicviscoelasticity(strain, np.asarray(props, float), 3)


def central_differences(law, x, h=1e-6):
    cols = []
    for j in range(6):
        e = np.zeros(6)
        e[j] = h
        cols.append((law(x + e) - law(x - e)) / (2 * h))
    return np.column_stack(cols)


def equivalent(zk, stress, xt=XT, xc=XC, np_=NP):
    eq = np.array(0.0)
    zk.fatigue.getequivalentfatiguestress(np.asarray(stress, float), xt, xc, np_, eq)
    return float(eq)


# ---------------------------------------------------------------- stress laws and tangents

@pytest.mark.parametrize("model", [1, 2, 3])
def test_models_1_to_3_differ_only_in_the_law_entry(zk, job, record, model):
    job.model(model)
    s, sv, t = umat(zk)
    props = [E, GAMMA, NU, NUM, model, 0, 0, 0]
    end = STRAN + DSTRAN
    np.testing.assert_allclose(s, iso_law(zk, end, props), rtol=1e-14)
    np.testing.assert_allclose(t, central_differences(lambda x: iso_law(zk, x, props), end), rtol=1e-9,
                               atol=1e-9)
    assert (sv[3], sv[4], sv[15]) == (E, GAMMA, XT)
    assert record()[0] == 0


@pytest.mark.parametrize("sign, nu", [(1.0, 0.36), (-1.0, 0.4)])
def test_model_0_secant_modulus_and_poisson_ratio_by_sign(zk, job, record, sign, nu):
    job.model(0)
    job.curve("flowprops", [0.0, 1.0], [1600.0, 1600.0], [10.0, 10.0])
    job.curve("secantprops", [-1.0, 1.0], [2500.0, 2500.0])
    end = sign * np.abs(STRAN + DSTRAN)
    s, sv, t = umat(zk, PLASTIC, strain=end, dstrain=np.zeros(6))
    c = iso_stiffness(2500.0, nu)
    np.testing.assert_allclose(s, c @ end, rtol=1e-12)
    np.testing.assert_allclose(t, c, rtol=1e-7, atol=1e-6)  # central differences of a linear law
    assert sv[3] == 2500.0 and sv[15] == 80.0
    assert record()[0] == 0


def test_model_5_dev_vol_law_and_its_tangent(zk, job, record):
    job.model(5)
    s, sv, t = umat(zk)
    stress, tangent = zk.elasticity.getstressfromdevvoldecomposition(STRAN + DSTRAN, [E, GAMMA, NU, NUM, 1.0], 3)
    np.testing.assert_array_equal(s, stress)
    np.testing.assert_array_equal(t, tangent)
    assert record()[0] == 0


def alpha_curves(job):
    x = [-1.0, 0.0, 1.0]
    for k, value in ((1, 5000.0), (2, 7000.0), (3, 11000.0)):
        job.curve("alpha%dprops" % k, x, [value] * 3)


def cubic_stiffness():
    """Model 6's stiffness with the constant coefficients a1, a2, a3 of
    alpha_curves, intact: the closed form."""
    c = np.zeros((6, 6))
    c[:3, :3] = (5000.0 - 7000.0) / 3
    c[np.arange(3), np.arange(3)] += 7000.0
    c[np.arange(3, 6), np.arange(3, 6)] = 11000.0 / 2
    return c


@pytest.mark.parametrize("life, d, factor", [(1.0, 0.0, DEGR), (0.0, 1.0, DEGR), (0.5, 0.99, 1.0)])
def test_model_6_stiffness_factor(zk, job, life, d, factor):
    job.model(6)
    alpha_curves(job)
    s, sv, t = umat(zk, statev=state(s6=life, s3=d))
    law = lambda x: zk.elasticity.getstressfromcubicelasticity(x, [TEMP, factor], 3, np.zeros((6, 6)), 1)
    np.testing.assert_allclose(s, law(STRAN + DSTRAN), rtol=1e-14)
    # the law gives no tangent of its own: central differences
    np.testing.assert_allclose(t, central_differences(law, STRAN + DSTRAN), rtol=1e-12, atol=1e-9)
    np.testing.assert_allclose(t, factor * cubic_stiffness(), rtol=1e-7, atol=1e-6)


def orthotropic(zk, end, d=0.0):
    c = zk.resin.getresinorthotropicproperties(ISO, TEMP, 0.1, STRAN, end, 1, d)
    e1, e2, e3, nu12, nu13, nu23, nu21, nu31, nu32, g12, g13, g23 = c[:12]
    return np.array([e1, e2, e3, g12, g13, g23, nu12, nu13, nu23, nu21, nu31, nu32])


def compliance12(p):
    """The compliance of the first nine of the twelve orthotropic values."""
    return compliance6(np.asarray(p)[FROM_MODULI_FIRST])


def nonlinear_curves(job, slope=(40.0, 25.0)):
    job.curve("normalprops", [-1.0, 1.0], [slope[0]] * 2)
    job.curve("shearprops", [-1.0, 1.0], [slope[1]] * 2)


@pytest.mark.parametrize("d", [0.0, 1.0])
def test_model_7_orthotropic_stiffness_and_numerical_tangent(zk, job, record, d):
    job.model(7)
    nonlinear_curves(job)
    end = STRAN + DSTRAN
    s, sv, t = umat(zk, statev=state(s3=d))
    p = orthotropic(zk, end)
    c = np.linalg.inv(compliance12(p))
    np.testing.assert_allclose(s, c @ end, rtol=1e-12)
    if d < 1:
        np.testing.assert_allclose(t, c, rtol=1e-12, atol=1e-9)
    else:  # the central differences of the orthotropic law
        law = lambda x: zk.elasticity.getstressfromorthotropicelasticity(x, p, 3)
        np.testing.assert_allclose(t, central_differences(law, end), rtol=1e-12, atol=1e-9)
        np.testing.assert_allclose(t, c, rtol=1e-7, atol=1e-6)
    assert record()[0] == 0


@pytest.mark.parametrize("curves, regularization, want", [
    ((0.0, 0.0), None, "ratio"),    # isotropic constants: ratio 1
    ((40.0, 25.0), None, "ratio"),
    ((40.0, 25.0), [0.0, 5.0], "ratio"),
    ((40.0, 25.0), [0.7, 5.0], 0.7),
])
def test_model_7_initial_degradation_factor(zk, job, curves, regularization, want):
    job.model(7)
    nonlinear_curves(job, curves)
    zk.materialdata.regularization = regularization
    _, sv, _ = umat(zk)
    if want == "ratio":
        e1, e2, e3, g12, g13, g23, nu12, nu13, nu23, nu21, nu31, nu32 = orthotropic(zk, STRAN + DSTRAN)
        g = E / (2 * (1 + NU))
        want = ((1 - 3 * NU ** 2 - 2 * NU ** 3) / (1 - nu12 * nu21 - nu23 * nu32 - nu13 * nu31 - 2 * nu21 * nu32 * nu13)
                * min(g12 / g, g13 / g, g23 / g, e1 / E, e2 / E, e3 / E))
        if curves == (0.0, 0.0):
            assert want == pytest.approx(1.0, rel=1e-14)
    assert sv[16] == pytest.approx(want, rel=1e-14)


def test_model_7_failed_point_degrades_towards_the_isotropic_reference(zk, job, capfd):
    job.model(7)
    nonlinear_curves(job)
    zk.materialdata.regularization = [0.5, 0.0]
    s, sv, t = umat(zk, statev=state(s18=1.0, s17=0.5, s3=1.0))
    g = E / (2 * (1 + NU))
    # no viscosity: the factor degr at once, on the isotropic moduli; nu unchanged
    p = np.array([E, E, E, g, g, g] + [NU] * 6)
    p[:6] *= DEGR
    np.testing.assert_allclose(s, np.linalg.inv(compliance12(p)) @ (STRAN + DSTRAN), rtol=1e-12)
    assert sv[16] == pytest.approx(DEGR, rel=1e-14) and sv[3] == pytest.approx(DEGR * E, rel=1e-14)
    # the degradation routine's three lines, written at every call
    labels = [label for label, _ in trace_items(capfd.readouterr().out)]
    assert labels == ["Get regularised degradation factor", "Viskose degradation for FF",
                      "Viskose degradation for IFF"]


def test_plane_strain_returns_four_components(zk, job):
    job.model(1)
    s6, sv6, t6 = umat(zk, strain=np.r_[STRAN[:4], 0, 0], dstrain=np.r_[DSTRAN[:4], 0, 0])
    s4, sv4, t4 = umat(zk, strain=STRAN[:4], dstrain=DSTRAN[:4])
    assert s4.shape == (4,) and t4.shape == (4, 4)
    np.testing.assert_array_equal(s4, s6[:4])
    np.testing.assert_array_equal(t4, t6[:4, :4])
    np.testing.assert_array_equal(sv4, sv6)


def test_strain_energy_increment(zk, job):
    job.model(2)
    _, sv, t = umat(zk, statev=state(s10=0.5))
    # the tangent that came in is zero from Python
    want = 0.5 + 0.5 * (STRAN + DSTRAN) @ t @ DSTRAN
    assert sv[9] == pytest.approx(want, rel=1e-13)


# ---------------------------------------------------------------- plasticity (model 4)

@pytest.fixture
def plastic(job):
    job.model(4)
    job.curve("flowprops", [0.0, 1.0], [4.0, 4.0], [0.5, 0.5])
    return job


def plasticity(zk, props, eqpl):
    e = np.array(eqpl)
    stress, tangent = zk.elasticity.getstressfromplastitcity(e, np.zeros(6), STRAN + DSTRAN, props, 3, 8, TEMP)
    return stress, tangent, float(e)


@pytest.mark.parametrize("failed", [False, True])
def test_model_4_plasticity_from_the_start_of_the_increment(zk, plastic, capfd, failed):
    slots = dict(s11=0.01, s18=1.0, s3=1.0) if failed else dict(s11=0.01)
    s, sv, t = umat(zk, PLASTIC, statev=state(**slots), strain=np.zeros(6), dstrain=STRAN + DSTRAN)
    props = np.array([*PL_BLOCK[:5], 4.0, 0.5, 1.2])
    if failed:  # Et times degr, Ec times (1 - 1); the increment is applied once, from the start
        props[0] *= DEGR
        props[1] = 0.0
    stress, tangent, eqpl = plasticity(zk, props, 0.01)
    assert eqpl > 0.01
    np.testing.assert_allclose(s, stress, rtol=1e-13)
    np.testing.assert_allclose(t, tangent, rtol=1e-13)
    assert sv[10] == pytest.approx(eqpl, rel=1e-13)  # slot 11: the new equivalent plastic strain
    assert "START PLASTICITY CALCULATION" in capfd.readouterr().out


def paraboloid(stress, eqpl, stran, dstran, a0, a1, p=PL_BLOCK):
    """The paraboloid plasticity update, transcribed: an elastic predictor
    with the tension or compression constants by the sign of the strain
    trace, cutting-plane passes (at most ten) to f = sv^2 - a0 - a1 sm = 0
    along the potential g = sv^2 + (alpha / 9) I1^2, and the norm of the
    plastic strain increment (tensor shears) added to eqpl.  Returns (stress,
    eqpl) with tensor shear stresses."""
    et, ec, g, nut, nuc, alpha = p[0], p[1], p[2], p[3], p[4], p[5]
    strain = np.asarray(stran) + np.asarray(dstran)
    e, nu = (et, nut) if strain[:3].sum() >= 0 else (ec, nuc)
    c = np.zeros((6, 6))
    c[:3, :3] = nu * e / ((1 - 2 * nu) * (1 + nu))
    c[np.arange(3), np.arange(3)] = (1 - nu) * e / ((1 - 2 * nu) * (1 + nu))
    c[np.arange(3, 6), np.arange(3, 6)] = 2 * g
    elastic = np.asarray(stress) + c @ (np.asarray(dstran) * [1, 1, 1, 0.5, 0.5, 0.5])
    f = lambda s: mises2(s) - a0 - a1 * sum(s[:3]) / 3
    if f(elastic) <= 0:
        return elastic, eqpl
    s = elastic
    for _ in range(10):  # the law's at most ten Newton steps
        dev = np.array([2 * s[0] - s[1] - s[2], 2 * s[1] - s[0] - s[2], 2 * s[2] - s[0] - s[1]])
        df = np.r_[dev - a1 / 3, 6 * s[3:]]
        dg = np.r_[dev + 2.0 / 9.0 * alpha * sum(s[:3]), 6 * s[3:]]
        s = s - f(s) / ((df @ c) @ dg) * (c @ dg)
        if abs(f(s)) <= 9.999999747378752e-05:
            break
    return s, eqpl + np.linalg.norm(np.linalg.solve(c, elastic - s))


@pytest.mark.parametrize("entry", ["umat_resin", "usermat_resin"])
def test_model_4_in_fatigue_steps_keeps_its_plastic_strain_apart(zk, job, fatigue, record, entry):
    """A fatigue history of model 4 stays finite: the zero-range cycle of the
    first increment (cycles to failure +inf in slot 13) no longer reaches
    the plastic law, whose equivalent plastic strain (slot 11) grows as the
    transcribed update says, the flow parameters read at its value."""
    fatigue()
    job.model(4)
    job.curve("flowprops", [0.0, 1.0], [4.0, 6.0], [0.5, 0.5])  # a0 = 4 + 2 eqpl, a1 = 0.5
    times = np.arange(0.0, 2.01, 0.25)
    sv, stress, eqpl = np.zeros(22), np.zeros(6), 0.0
    grew = []
    for k, t in enumerate(times):
        stran, dstran = 0.1 * k * STRAN, 0.1 * STRAN
        if entry == "umat_resin":
            s, sv, _ = umat(zk, PLASTIC, statev=sv, spannung=stress.copy(), strain=stran, dstrain=dstran,
                            time=(t, t + 1.0), kinc=k + 1)
        else:
            args = usermat_args(time=t, isubst=k + 1)
            args.update(stress=stress[CYC].copy(), ustatev=sv.copy(), strain=stran[CYC], dstrain=dstran[CYC],
                        prop=PLASTIC)
            zk.toplevel.usermat_resin(**args)
            s, sv = args["stress"][CYC], args["ustatev"]
        want, eqpl_new = paraboloid(stress, eqpl, stran, dstran, 4.0 + 2.0 * eqpl, 0.5)
        assert np.isfinite(s).all() and np.isfinite(np.delete(sv, [11, 12])).all()
        np.testing.assert_allclose(s, want, rtol=1e-9, atol=1e-9)
        assert sv[10] == pytest.approx(eqpl_new, rel=1e-9, abs=1e-15)
        grew.append(eqpl_new > eqpl)
        stress, eqpl = s, eqpl_new
    first = grew.index(True)  # elastic at first, then plastic in every increment
    assert record()[0] == 0 and first < len(grew) - 3 and all(grew[first:])
    assert sv[19] > 2.0 and sv[12] != HUGE  # cycles completed, each with its cycles to failure


# ---------------------------------------------------------------- state

def test_fresh_point_outside_fatigue(zk, job):
    job.model(1)
    s, sv, _ = umat(zk)
    ratio = equivalent(zk, s) / XT
    assert (sv[0], sv[19]) == (1.0, 1.0)
    assert sv[7] == sv[18] == pytest.approx(ratio, rel=1e-14)
    assert sv[21] == pytest.approx(ratio * XT, rel=1e-14)
    assert (sv[8], sv[5], sv[17], sv[20]) == (0.0, 0.0, 0.0, 0.0)


@pytest.mark.parametrize("nstatv, kinc, fresh", [(22, 1, True), (30, 1, True), (30, 2, False), (30, 0, True)])
def test_fresh_state_marker(zk, job, nstatv, kinc, fresh):
    job.model(1)
    sv = np.zeros(nstatv)
    sv[-1] = HUGE
    _, out, _ = umat(zk, statev=sv, kinc=kinc)
    assert out[0] == (1.0 if fresh else 0.0) and out[19] == (1.0 if fresh else 0.0)
    if nstatv > 22:
        assert out[-1] == (0.0 if fresh else HUGE)
    else:  # the marker slot is slot 22: the equivalent stress
        assert out[21] > 0.0


# ---------------------------------------------------------------- criteria

def criterion_oracle(zk, tag, stress, d_old):
    end = STRAN + DSTRAN
    if tag == "_GPHASTRAIN":
        return zk.gpcollection.gpha(end * [1, 1, 1, 0.5, 0.5, 0.5], XT, XC, NP)[0]
    if tag.startswith("_GPHA"):
        return zk.gpcollection.gpha(stress, XT, XC, NP)[0]
    if tag == "_GPRA":  # the index of a zero start, then never below d_old
        return min(1.0, max(zk.gpcollection.gpraghava(stress, XT, XC), d_old))
    if tag == "_GPBA":
        d = np.array(d_old)
        zk.gpcollection.gpbauwens(stress, XT, XC, d)
        return float(d)
    if tag == "_GPDP":
        d, di1 = np.array(d_old), np.array(0.0)
        zk.gpcollection.gpdruckerprager(stress, XT, XC, d, di1)
        return float(d)
    return d_old


@pytest.mark.parametrize("tag, at, d_old, decreases", [
    ("_GPRA", 10, 0.0, False), ("_GPRA", 10, 0.9, False), ("_GPRA", 11, 0.3, False),
    ("_GPBA", 10, 0.0, False), ("_GPBA", 10, 0.9, False),
    ("_GPHA", 10, 0.9, True), ("_GPHAXYZ", 10, 0.0, True), ("_GPHASTRAIN", 10, 0.9, True),
    ("_GPHASTRAIN", 9, 0.0, False), ("_GPDP", 10, 0.4, False), ("", 10, 0.4, False),
])
def test_criterion_by_tag(zk, job, record, tag, at, d_old, decreases):
    job.model(1)
    s, sv, _ = umat(zk, statev=state(s3=d_old, s2=-7.0, s7=-8.0), name=named(tag, at))
    selected = tag if at == 10 else ""
    want = criterion_oracle(zk, selected, s, d_old)
    assert sv[2] == pytest.approx(want, rel=1e-13)
    if decreases:
        assert sv[2] < d_old or d_old == 0.0
    else:
        assert sv[2] >= d_old
    ha = selected.startswith("_GPHA")
    assert (sv[1] != -7.0) == (ha or selected == "_GPDP")  # the invariant part where computed
    assert (sv[6] != -8.0) == ha                            # the von Mises part likewise
    assert record()[0] == 0


@pytest.mark.parametrize("tag", ["_GPHA", "_GPHASTRAIN"])
def test_failed_point_stays_failed_and_is_degraded(zk, job, tag):
    job.model(2)
    s, sv, _ = umat(zk, statev=state(s18=1.0, s3=1.0), name=named(tag))
    assert sv[17] == 1.0 and sv[2] < 1.0
    # F3 with the current d < 1 and life 0: the intact vector again
    np.testing.assert_allclose(s, iso_law(zk, STRAN + DSTRAN, [E, GAMMA, NU, NUM, 2, 0, 0, 0]), rtol=1e-14)
    assert (sv[3], sv[4]) == (E, GAMMA)


def test_failed_point_without_tag_keeps_the_degraded_vector(zk, job):
    job.model(3)
    s, sv, _ = umat(zk, statev=state(s18=1.0, s3=1.0))
    np.testing.assert_allclose(s, iso_law(zk, STRAN + DSTRAN, [DEGR * E, 0.0, NU, NUM, 3, 0, 0, 0]), rtol=1e-14)
    assert (sv[3], sv[4]) == (pytest.approx(DEGR * E, rel=1e-15), 0.0)


def test_strain_criterion_marks_failure(zk, job):
    job.model(1)
    big = STRAN * 1e5  # a strain index of the stress strengths reaches 1 only far out
    s, sv, _ = umat(zk, strain=big, name=named("_GPHASTRAIN"))
    assert sv[2] == 1.0 and sv[17] == 1.0
    # failed in this call: degraded with d = life = 1 and the stress evaluated again
    np.testing.assert_allclose(s, iso_law(zk, big + DSTRAN, [DEGR * E, 0.0, NU, NUM, 1, 0, 0, 0]), rtol=1e-14)


# ---------------------------------------------------------------- fatigue cycles

def cycle_column(jumpalgo=1, period=1.0, flag=1.0):
    # 1 unused, 2 flag, 3 algorithm, 4 period, 5 calculation time, 6 maximum
    # cycles, 7, 8 minimum and maximum jump, 9 allowed jump, 10 largest cycle
    return [0.0, flag, jumpalgo, period, 10.0, 1e6, 5.0, 100.0, 10.0, 1e6]


@pytest.fixture
def fatigue(job, zk):
    """A fatigue step (step 1 of one) of period 1 under jump algorithm a:
    fatigue(a, period, flag)."""
    job.model(1)
    zk.materialdata.r_crit = np.array([0.1])
    zk.jobdata.nsteps = 1

    def step(jumpalgo=1, period=1.0, flag=1.0):
        zk.shokriehdata.cycleprops = np.array([cycle_column(jumpalgo, period, flag)]).T
    return step


@pytest.mark.parametrize("time1, time2, completes", [
    (0.2, 0.2, False), (0.4, 0.4, False), (0.6, 0.6, False), (0.8, 0.8, False), (1.0, 1.0, True),
    (0.0, 3.0, True), (0.0, 0.0, False), (1.0, 0.0, False), (1.2, 1.2, True),
])
def test_cycle_completion(zk, fatigue, record, time1, time2, completes):
    fatigue()
    _, sv, _ = umat(zk, time=(time1, time2))
    assert sv[19] == (2.0 if completes else 1.0)
    if completes:
        assert (sv[7], sv[18]) == (-HUGE, HUGE)   # the extremes start again
    else:
        assert sv[7] == sv[18] != HUGE
    assert record()[0] == 0


def test_completed_cycle_against_the_fatigue_routines(zk, fatigue):
    fatigue()
    sv0 = state(s6=0.25, s8=0.05, s19=0.01, s1=3.0, s9=7.0)
    s, sv, _ = umat(zk, statev=sv0, time=(1.0, 1.0))
    eq = equivalent(zk, s)
    assert sv[21] == pytest.approx(eq, rel=1e-14)
    nf, life = np.array(0.0), np.array(0.25)
    zk.fatigue.getfatiguelife(min(0.01, eq / XT), max(0.05, eq / XT), AW, EW, 0.0, 7.0, nf, life, 1)
    assert sv[12] == float(nf) and sv[5] == float(life)
    assert sv[11] == pytest.approx((1 - float(life)) * float(nf), rel=1e-14)
    assert (sv[0], sv[8]) == (8.0, 5.0)  # algorithm 1: the minimum jump
    assert sv[17] == 0.0


def test_end_of_fatigue_life(zk, fatigue):
    fatigue()
    _, sv, _ = umat(zk, statev=state(s6=1.0), time=(1.0, 1.0))
    assert (sv[5], sv[17], sv[11]) == (1.0, 1.0, HUGE)
    # the next increment degrades the failed point
    s, sv2, _ = umat(zk, statev=sv, time=(1.2, 1.2), kinc=2)
    np.testing.assert_allclose(s, iso_law(zk, STRAN + DSTRAN, [DEGR * E, 0.0, NU, NUM, 1, 0, 0, 0]), rtol=1e-14)


def test_global_jump_under_algorithm_4(zk, fatigue):
    fatigue(jumpalgo=4)
    zk.shokriehdata.dnf = 10.0
    sv = np.zeros(22)
    seen = []
    for k, t in enumerate([0.5, 1.0, 1.5, 2.0, 2.5]):
        _, sv, _ = umat(zk, statev=sv, time=(t, t), kinc=k + 1)
        seen.append((sv[0], sv[8], sv[19], sv[20]))
    # slots 1, 9 move only at the global jump after the first period (dnf 10: jumps of 11)
    assert seen == [(1.0, 0.0, 1.0, 1.0), (1.0, 0.0, 2.0, 1.0), (12.0, 11.0, 2.0, 2.0), (12.0, 11.0, 3.0, 2.0),
                    (23.0, 11.0, 3.0, 3.0)]


def test_fatigue_needs_the_step_cycle_data(zk, fatigue, record):
    # "_FATIGUE" without cycle data: no cycle steps, nothing recorded
    _, sv, _ = umat(zk, time=(1.0, 1.0), name=named(fatigue=True))
    assert sv[19] == 1.0 and record()[0] == 0
    # "_FATIGUE" in a step whose flag is off: fatigue mode
    fatigue(flag=0.0)
    _, sv, _ = umat(zk, time=(1.0, 1.0), name=named(fatigue=True))
    assert sv[19] == 2.0 and record()[0] == 0
    # a step outside the columns
    _, sv, _ = umat(zk, time=(1.0, 1.0), jstep1=2)
    assert sv[19] == 1.0
    status, message = record()
    assert status == -3 and message == "Step outside the cycle parameters in umat_resin: jstep(1) = 2"


@pytest.mark.parametrize("period", [0.0, 4e-4, np.nan])
def test_unusable_load_period(zk, fatigue, record, period):
    fatigue(period=period)
    _, sv, _ = umat(zk, time=(1.0, 1.0))
    assert (sv[19], sv[20]) == (1.0, 0.0)
    status, message = record()
    assert status == -3 and message.startswith("Load period unusable in umat_resin")


# ---------------------------------------------------------------- independent transcriptions

def tensor(strain):
    """The strain tensor of a Nye vector with engineering shears."""
    e = np.asarray(strain, float)
    return np.array([[e[0], e[3] / 2, e[4] / 2], [e[3] / 2, e[1], e[5] / 2], [e[4] / 2, e[5] / 2, e[2]]])


def nye(t):
    return np.array([t[0, 0], t[1, 1], t[2, 2], t[0, 1], t[0, 2], t[1, 2]])


def kaestner(strain, e=E, gamma=GAMMA, nu=NU):
    """Model 1's law: the deviatoric and volumetric parts, each softened
    hyperbolically by its own strain norm."""
    eps = tensor(strain)
    tr = np.trace(eps)
    dev = eps - tr / 3 * np.eye(3)
    g, komp = e / (2 * (1 + nu)), e / (3 * (1 - 2 * nu))
    gammag, gammak = np.sqrt(1.5) * gamma / (1 + nu), gamma / (1 - 2 * nu)
    return nye(2 * g / (1 + gammag * np.linalg.norm(dev)) * dev + komp / (1 + gammak * abs(tr)) * tr * np.eye(3))


def mises2(s):
    return 0.5 * ((s[0] - s[1]) ** 2 + (s[1] - s[2]) ** 2 + (s[2] - s[0]) ** 2) + 3 * (s[3] ** 2 + s[4] ** 2 + s[5] ** 2)


def raghava_index(s, xt=XT, xc=XC):
    return (1 / xt - 1 / xc) * sum(s[:3]) + mises2(s) / (xt * xc)


def ha_parts(s, xt=XT, xc=XC, np_=NP):
    """(d, di1, dmises) of the Ha index."""
    r = xc / xt
    misescr = xt * ((r ** np_ + r) / (r + 1)) ** (1 / np_)
    i1cr = xt * (r ** np_ + r) / (r ** np_ - 1)
    dmises, di1 = (np.sqrt(mises2(s)) / misescr) ** np_, sum(s[:3]) / i1cr
    return min(1.0, dmises + di1), di1, dmises


def equivalent_stress(s, xt=XT, xc=XC, np_=NP):
    """The pressure-sensitive equivalent fatigue stress."""
    _, di1, dmises = ha_parts(s, xt, xc, np_)
    k, i1 = abs(xc / xt), sum(s[:3])
    g = np.sqrt((k - 1) ** 2 * i1 ** 2 + 4 * k * mises2(s))
    return ((k - 1) * i1 + g) / (2 * k) if di1 / dmises >= -0.05 else -((k - 1) * i1 + g) / 2


def fatigue_life(eq_min, eq_max, dn, life):
    """(nf, life) of one cycle by the Woehler curve at the critical ratio 0.1."""
    return life_oracle(eq_min, eq_max, AW, EW, dn, life, 0.1)


# ---------------------------------------------------------------- values that are not finite

NAN, INF = np.nan, np.inf
# one increment's arguments that are not finite: strains, constants, the temperature
NOT_FINITE = {
    "NaN strain": dict(strain=with_entry(STRAN, 1, NAN)),
    "infinite strain increment": dict(dstrain=with_entry(DSTRAN, 3, INF)),
    "-inf strain increment": dict(dstrain=with_entry(DSTRAN, 0, -INF)),
    "NaN modulus": dict(props=with_entry(with_entry(ISO, 0, NAN), 10, NAN)),
    "zero tensile strength": dict(props=with_entry(with_entry(ISO, 3, 0.0), 13, 0.0)),
    "NaN temperature": dict(temp=NAN),
}


@pytest.mark.parametrize("model", [1, 6])
@pytest.mark.parametrize("tag", ["_GPRA", "_GPBA", "_GPHA", "_GPHASTRAIN", "_GPDP", ""])
@pytest.mark.parametrize("bad", NOT_FINITE, ids=list(NOT_FINITE))
def test_a_value_that_is_not_finite_changes_nothing(zk, job, record, tag, bad, model):
    """One increment with a value that is not finite stores nothing; the
    history after it is the history without it, the intact law's."""
    job.model(model)
    if model == 6:
        alpha_curves(job)
    law = kaestner if model == 1 else lambda e: cubic_stiffness() @ e
    name = named(tag)
    strains = [f * STRAN for f in (0.5, 1.0, 1.5, 2.0)]

    def history(with_bad):
        sv, s = np.zeros(22), np.zeros(6)
        for k, strain in enumerate(strains, 1):
            if with_bad and k == 3:
                args = {"strain": strain, **NOT_FINITE[bad]}
                s_bad, sv_bad, t_bad = umat(zk, statev=sv.copy(), spannung=s.copy(), name=name, kinc=k, **args)
                # the neutral result: stress and state as they came, a zero tangent
                np.testing.assert_array_equal(s_bad, s)
                np.testing.assert_array_equal(sv_bad, sv)
                assert not t_bad.any()
            s, sv, t = umat(zk, statev=sv, spannung=s, strain=strain, name=name, kinc=k)
        return s, sv, t

    clean = history(False)
    assert record()[0] == 0
    s, sv, t = history(True)
    status, message = record()
    assert status == -3 and message.startswith("umat_resin: ") and message.endswith("; state kept")
    assert "not finite (" in message
    for a, b in zip((s, sv, t), clean):
        np.testing.assert_array_equal(a, b)
    # no failure: the intact law and the largest index of the finite increments
    ends = [strain + DSTRAN for strain in strains]
    np.testing.assert_allclose(s, law(ends[-1]), rtol=1e-12)
    if tag in ("_GPRA", "_GPBA"):
        index = raghava_index if tag == "_GPRA" else (
            lambda x: 0.5 * (1 / XC + 1 / XT) * np.sqrt(mises2(x)) + 0.5 * (1 / XT - 1 / XC) * sum(x[:3]))
        assert sv[2] == pytest.approx(max(index(law(e)) for e in ends), rel=1e-12)
        assert sv[2] < 1 and sv[17] == 0.0


@pytest.mark.parametrize("tag", ["_GPRA", "_GPHA"])
def test_a_zero_modulus_of_model_7_is_recorded_not_a_failure(zk, job, record, tag):
    job.model(7)
    nonlinear_curves(job)
    props = with_entry(with_entry(ISO, 0, 0.0), 10, 0.0)
    sv0 = state(s6=0.25)
    s, sv, t = umat(zk, props=props, statev=sv0.copy(), spannung=np.full(6, 2.0), name=named(tag))
    np.testing.assert_array_equal(sv, sv0)
    np.testing.assert_array_equal(s, np.full(6, 2.0))
    assert not t.any()
    # the first value met: the isotropy ratio of slot 17 (0 / 0)
    assert record() == (-3, "umat_resin: degradation factor not finite (nan); state kept")


@pytest.mark.parametrize("dnf", [NAN, INF, -INF])
def test_an_allowed_jump_that_is_not_finite_changes_no_cycle(zk, fatigue, record, dnf):
    fatigue(jumpalgo=4)
    times = [0.5, 1.0, 1.5, 2.0, 2.5, 3.0]

    def history(bad):
        """The increments at times, the one at 1.5 (cycle 2's global jump)
        with dnf as given, or left out (bad None)."""
        sv = np.zeros(22)
        for k, t in enumerate(times, 1):
            zk.shokriehdata.dnf = 10.0
            if t == 1.5:
                if bad is None:
                    continue
                zk.shokriehdata.dnf = bad
                _, sv_bad, t_bad = umat(zk, statev=sv.copy(), time=(t, t), kinc=k)
                np.testing.assert_array_equal(sv_bad, sv)
                assert not t_bad.any()
                continue
            _, sv, _ = umat(zk, statev=sv, time=(t, t), kinc=k)
        return sv

    without = history(None)
    assert record()[0] == 0
    np.testing.assert_array_equal(history(dnf), without)
    status, message = record()
    assert status == -3 and message.startswith("umat_resin: allowed jump dnf not finite (")
    # cycle 3's global jump (dnf 10: 11 cycles) is the only one kept; a
    # constant load: cycles without range, of infinite life (slots 12, 13)
    assert np.isfinite(np.delete(without, [11, 12])).all() and (without[11], without[12]) == (INF, INF)
    assert (without[0], without[8], without[19], without[20]) == (12.0, 11.0, 4.0, 2.0)


@pytest.mark.parametrize("value", [NAN, INF])
def test_a_tabulated_cycle_that_is_not_finite_changes_nothing(zk, fatigue, record, value):
    fatigue(jumpalgo=3)
    zk.shokriehdata.cycles = np.array([[5.0, value, 40.0]]).T
    sv0 = state(s1=5.0, s9=5.0, s8=0.05, s19=0.01)
    _, sv, t = umat(zk, statev=sv0.copy(), time=(1.0, 1.0))  # a completed cycle reads row 2
    np.testing.assert_array_equal(sv, sv0)
    assert not t.any()
    assert record() == (-3, "Tabulated cycle not finite in CycleCount: %s" % ("nan" if np.isnan(value) else "inf"))
    _, sv, _ = umat(zk, statev=sv0.copy(), time=(2.0, 2.0))  # row 3: a jump from 5 to 40
    assert (sv[0], sv[8], sv[19]) == (40.0, 35.0, 2.0)


# ---------------------------------------------------------------- cycles of later steps

def resin_fatigue_oracle(steps, period, dnf, maxcycle):
    """Slots (1, 6, 9, 20, 21) after every increment of model 1 without a
    tag under jump algorithm 4, transcribed: steps is a list of (step time,
    total time, strain) per step.  A cycle completes when nint(1000 t) is a
    multiple of nint(1000 period), or when t / period reaches the load cycle
    of the step's own time, with total time != 0; the global jump takes the
    first increment inside each cycle after the first period of its step."""
    huge = HUGE
    st = dict(n=0.0, jump=0.0, s20=0.0, s21=0.0, base=0.0, life=0.0, smax=0.0, smin=0.0)
    seen = []
    first = True
    for increments in steps:
        for t1, t2, strain in increments:
            if first:  # a fresh point
                st.update(n=1.0, s20=1.0, smax=-huge, smin=huge)
                n, jump = 1.0, 1.0
                first = False
            else:
                n = st["n"]
                jump = 1.0 if n == 1.0 else st["jump"]
            eq = equivalent_stress(kaestner(strain + DSTRAN)) / XT
            st["smax"], st["smin"] = max(st["smax"], eq), min(st["smin"], eq)
            ratio = t1 / period
            cycle = st["s20"] - st["base"]
            rem = round(1000 * t1) % round(1000 * period)
            if (rem == 0 or ratio >= cycle) and t2 != 0:
                st["s20"] += 1
                if t1 == 0:
                    st["base"] = st["s20"] - 1
                _, st["life"] = fatigue_life(st["smin"], st["smax"], jump, st["life"])
                st["smax"], st["smin"] = -huge, huge
            cycle = st["s20"] - st["base"]
            if ratio - (cycle - 1) >= 1e-15 and ratio - cycle <= 1e-15 and st["s20"] != st["s21"] and t2 != 0:
                st["s21"] += 1
                jump = np.trunc(dnf) + 1
                if n + jump >= maxcycle:
                    jump = maxcycle - n
                n += jump
                if t1 > period:
                    st["jump"], st["n"] = jump, n
            seen.append((st["n"], st["life"], st["jump"], st["s20"], st["s21"]))
    return seen


def test_two_fatigue_steps_under_algorithm_4_count_cycles_in_both(zk, fatigue, record):
    job_steps, period, dt = 2, 1.0, 0.25
    column = cycle_column(4, period)
    zk.shokriehdata.cycleprops = np.array([column, column]).T
    zk.jobdata.nsteps = job_steps
    zk.shokriehdata.dnf = 10.0
    steps = []
    for k in range(job_steps):
        times = np.arange(0.0, 4.0, dt)
        # a load of one period, from 0.6 to 1.4 times STRAN
        steps.append([(t, 4.0 * k + t, STRAN * (1.0 + 0.4 * np.sin(2 * np.pi * t / period))) for t in times])
    want = resin_fatigue_oracle(steps, period, 10.0, 1e6)
    sv, got = np.zeros(22), []
    for k, increments in enumerate(steps, 1):
        for i, (t1, t2, strain) in enumerate(increments, 1):
            _, sv, _ = umat(zk, statev=sv, strain=strain, time=(t1, t2), kinc=i, jstep1=k)
            got.append((sv[0], sv[5], sv[8], sv[19], sv[20]))
    assert record()[0] == 0
    for g, w in zip(got, want):
        assert g[0] == w[0] and g[2:] == w[2:]
        assert g[1] == pytest.approx(w[1], rel=1e-12)
    # the second step jumps as the first: three global jumps after its first period
    first, second = got[len(steps[0]) - 1], got[-1]
    assert second[0] - first[0] == 3 * 11.0 and second[1] > first[1] > 0.0


@pytest.mark.parametrize("regularization, status", [(None, 0), ([0.4], -3), ([0.4, 0.0], 0)])
def test_regularization_reads(zk, job, record, regularization, status):
    # a failed point of model 7 reads the viscosity, entry 2
    job.model(7)
    nonlinear_curves(job)
    zk.materialdata.regularization = regularization
    umat(zk, statev=state(s18=1.0, s3=1.0, s17=0.5))
    assert record()[0] == status


# ---------------------------------------------------------------- traces

PLAIN_TRACE = [
    "-----------------------------", "NOEL", "ModelID", "Increment", "ENDSTRAN", "DSTRAN", "DFGRD0", "DFGRD1",
    "DFGRD1 transponse", "Greenendstran", "time(1)", "time(1)+dtime", "Regularization", "isFatigue", "d-old",
    "failure indicator", "temp", "T1", "T2", "E =", "E =", "PEProps", "STRESS", "", "d =", "failure indicator =",
    "OLD DEGR", "DTIME", "Equivalent Stress", "statev(22)", "current xt", "sdv", "statev(8)", "statev(19)",
    "Numerische Tangente", "DDSDDE", "", "isFatigue",
]


def test_trace_of_the_debug_element(zk, job, capfd, debug_element):
    job.model(1)
    zk.materialdata.regularization = [0.3, 2.0]
    f1 = np.array([[1.01, 0.02, 0.0], [0.0, 0.99, 0.01], [0.03, 0.0, 1.0]])
    debug_element(4)
    capfd.readouterr()
    umat(zk, noel=5, dfgrd1=f1)
    assert capfd.readouterr().out == ""
    s, sv, t = umat(zk, noel=4, dfgrd1=f1, kinc=3, statev=state(s3=0.2, s18=0.0))
    out = capfd.readouterr().out
    items = trace_items(out)
    k = [label for label, _ in items].index("DDSDDE") + 1  # a line of values alone
    items[k] = ("", [float(x) for x in out.splitlines()[k].split()])
    assert [label for label, _ in items] == PLAIN_TRACE
    v = dict(items[:14])
    assert (v["NOEL"], v["ModelID"], v["Increment"], v["isFatigue"]) == (4, 1, 3, False)
    np.testing.assert_allclose(v["ENDSTRAN"], STRAN + DSTRAN, rtol=1e-15)
    np.testing.assert_allclose(v["DFGRD1"], f1.ravel(order="F"), rtol=1e-15)
    np.testing.assert_allclose(v["DFGRD1 transponse"], f1.T.ravel(order="F"), rtol=1e-15)
    np.testing.assert_allclose(v["Greenendstran"], (0.5 * (f1.T @ f1 - np.eye(3))).ravel(order="F"),
                               rtol=1e-14, atol=1e-17)
    assert v["time(1)+dtime"] == pytest.approx(0.6) and v["Regularization"] == [0.3, 2.0]
    rest = items[14:]
    assert rest[0][1] == 0.2 and rest[7][1] == [E, GAMMA, NU, NUM, 1.0, 0.0, 0.0, 0.0]
    np.testing.assert_allclose(rest[8][1], s, rtol=1e-15)
    assert rest[15][1] == pytest.approx(sv[21], rel=1e-15)
    assert rest[17] == ("sdv", [3, 0.2])  # "sdv 3" and the value: the 3 parses as a value
    np.testing.assert_allclose(np.reshape(rest[-2][1], (6, 6), order="F"), t, rtol=1e-15)


def test_trace_of_a_completed_cycle(zk, fatigue, capfd, debug_element):
    fatigue()
    debug_element(2)
    capfd.readouterr()
    umat(zk, noel=2, time=(1.0, 1.0), name=named("_GPRA"))
    labels = [label for label, _ in trace_items(capfd.readouterr().out)]
    assert labels[labels.index("STRESS") + 1:labels.index("STRESS") + 3] == ["_GPRA", "GPRA Stress auswerten"]
    start = labels.index("fatigue starts")
    assert labels[start:start + 2] == ["fatigue starts", "Step"]
    assert labels[start + 2:start + 9] == [
        "CycleProps(2,JSTEP(1))", "mod", "(time(1)/Time_period)", "Statev(20)",
        "(time(1)/Time_period) .GE. STATEV(20)", "(time(1)/Time_period) - STATEV(20)", "Cycle completed"]
    assert labels[-4:] == ["time(1)/Time_period", "statev(20)", "statev(21)", "statev(20)-1"]
    i = labels.index("So")
    assert labels[i:i + 7] == ["So", "Su", "Nf", "life", "Cycle", "dn", "statev(12)"]


# ---------------------------------------------------------------- the Python face

def test_spannung_is_updated_in_place(zk, job):
    job.model(1)
    spannung = np.zeros(6)
    statev = np.zeros(22)
    out = zk.toplevel.umat_resin(spannung, statev, 1.0, 2.0, 3.0, 0.0, np.zeros(6), np.zeros(6), 0.0, STRAN,
                                 DSTRAN, [0.5, 0.5], 0.1, TEMP, 0.0, 0.0, 0.0, "RESIN", 3, 3, ISO, [0.0] * 3, EYE,
                                 0.25, 1.0, EYE, EYE, 1, 1, 1, 1, [1, 0, 0, 0], 1)
    assert len(out) == 6 and out[0] is not statev and not statev.any()
    assert spannung.any() and out[2:] == (1.0, 2.0, 3.0, 0.25)
    _, sv, _ = umat(zk, statev=statev, overwrite_statev=1)
    assert sv is statev and statev[0] == 1.0


@pytest.mark.parametrize("spannung, exc, text", [
    ([0.0] * 6, TypeError, "failed to initialize intent(inout|inplace|cache) array, input 'list' object is not an array"),
    (np.zeros(6, np.float32), ValueError, "failed to initialize intent(inout) array"),
    (np.zeros(6)[::2], ValueError, "failed to initialize intent(inout) array"),
])
def test_spannung_must_be_a_double_array(zk, job, spannung, exc, text):
    with pytest.raises(exc) as info:
        umat(zk, spannung=spannung, strain=STRAN[:len(spannung)], dstrain=DSTRAN[:len(spannung)])
    assert text in str(info.value)


@pytest.mark.parametrize("n, nstatv, text", [
    (6, 21, "nstatv >= 22"), (3, 22, "nstresscomp == 4 || nstresscomp == 6"), (5, 40, "nstresscomp == 4"),
])
def test_refused_counts(zk, zerror, job, n, nstatv, text):
    spannung = np.full(n, 3.0)
    with pytest.raises(zerror, match=text.replace("|", r"\|")):
        umat(zk, spannung=spannung, statev=np.zeros(nstatv), strain=np.zeros(n), dstrain=np.zeros(n))
    assert (spannung == 3.0).all()


# ---------------------------------------------------------------- usermat_resin (ANSYS bridge)

def usermat_args(nstatev=22, time=0.5, ldstep=1, isubst=1, sedel=None):
    values = [3, 11, 2, 1, 4, ldstep, isubst, 3, 3, time, 0.1, TEMP, 0.0, np.zeros(6), np.zeros(nstatev),
              np.array([2.5]) if sedel is None else sedel, np.full(1, 7.0), np.full(1, 7.0), STRAN[CYC],
              DSTRAN[CYC], np.zeros(6), ISO, np.array([1.0, 2.0, 3.0]), np.full(1, 7.0), EYE, EYE, np.zeros(2)]
    return dict(zip(USERMAT_NAMES, values + [np.full(1, 7.0) for _ in range(8)]))


@pytest.mark.parametrize("dfunc", [None, "capsule"])
def test_usermat_resin_is_the_bridge_around_umat_resin(zk, job, record, dfunc):
    job.model(3)
    args = usermat_args()
    if dfunc is None:
        keycut, dsdepl, epszz = zk.toplevel.usermat_resin(**args)
    else:
        keycut, dsdepl, epszz = zk.wrapper.abq_umat_to_ansys_usermat(zk.toplevel.umat_resin._cpointer, **args)
    # the UMAT call the bridge makes: its name (no tag), (ldstep, ...), isubst, time(2) the largest double
    s, sv, t = umat(zk, name="ABQ_WRAPPER", time=(0.5, HUGE), noel=11)
    np.testing.assert_array_equal(args["stress"], s[CYC])
    np.testing.assert_array_equal(dsdepl, t[np.ix_(CYC, CYC)])
    np.testing.assert_array_equal(args["ustatev"], sv)
    assert (keycut, epszz) == (0, 0.0)
    # umat_resin writes no energy: sedel keeps its value; sedpl and epseq are set to 0 in the arrays
    assert [float(args[k][0]) for k in ("sedel", "sedpl", "epseq", "var0")] == [2.5, 0.0, 0.0, 7.0]
    assert record()[0] == 0


def test_usermat_resin_plain_floats_and_plane_stress(zk, job):
    job.model(1)
    args = usermat_args(sedel=0.0)
    args.update(sedpl=7.0, epseq=7.0)
    zk.toplevel.usermat_resin(**args)  # floats are accepted, nothing is written into them
    assert (args["sedel"], args["sedpl"]) == (0.0, 7.0)
    args = usermat_args()
    args.update(ndirect=2, nshear=1, stress=np.zeros(3), strain=STRAN[[0, 1, 3]], dstrain=DSTRAN[[0, 1, 3]],
                epspl=np.zeros(3))
    keycut, dsdepl, epszz = zk.toplevel.usermat_resin(**args)
    assert dsdepl.shape == (3, 3) and epszz != 0.0 and args["stress"].any()


@pytest.mark.parametrize("flag, completes", [(1.0, True), (0.0, False)])
def test_usermat_resin_fatigue_only_by_the_step_flag(zk, fatigue, flag, completes):
    # no "_FATIGUE" reaches the law through the bridge
    fatigue(flag=flag)
    args = usermat_args(time=1.0)
    zk.toplevel.usermat_resin(**args)
    assert args["ustatev"][19] == (2.0 if completes else 1.0)


def test_usermat_resin_with_too_few_state_variables(zk, job, record, capfd):
    job.model(1)
    args = usermat_args(nstatev=21)
    args["stress"] = np.arange(6.0)
    zk.toplevel.usermat_resin(**args)
    assert capfd.readouterr().out.startswith(" WARNING: Too less nstatev allocated for material ABQ_WRAPPER")
    np.testing.assert_array_equal(args["stress"], np.arange(6.0))
    assert not args["ustatev"].any()
    assert record() == (-3, "Too few state variables for umat_resin: nstatv = 21")
