"""The fibre, plasticity, hyperelastic, porosity and endochronic material
points of module toplevel in the UMAT convention: umat_fiber, umat_hail,
umat_hyper, umat_porosity and umat_krause."""
import collections
import sys

import numpy as np
import pytest

from conftest import run_python
from fixtures.conventions import CYCLIC as CYC, SPLIT, peridigm_args, usermat_args
from fixtures.plasticity import E, H, LINEAR, NU, SY
from fixtures.plies import CFRP_FIBRE as P11, CFRP_ORTHOTROPIC as PROPS, FIBRE_STRENGTHS, FIVE
from fixtures.resin import KRAUSE
from oracles.clt import ply_stiffness

Result = collections.namedtuple("Result", "stress statev ddsdde sse spd scd pnewdt")
BIG = sys.float_info.max


def umat_args(name, props, statev, ntens=6, **kw):
    ndi, nshr = SPLIT[ntens]
    z, eye = np.zeros(ntens), np.eye(3)
    args = dict(stress=z, statev=np.asarray(statev, float), sse=7.0, spd=8.0, scd=9.0, rpl=0.0, ddsddt=z,
                drplde=z, drpldt=0.0, stran=z, dstran=z, time=[0.0, 0.0], dtime=0.1, temp=293.0, dtemp=0.0,
                predef=0.0, dpred=0.0, materl="PLY", ndi=ndi, nshr=nshr, props=np.asarray(props, float),
                coords=[0.0] * 3, drot=eye, pnewdt=0.5, celent=1.0, dfgrd0=eye, dfgrd1=eye, noel=1, npt=1, kslay=1,
                kspt=1, jstep=[1, 0, 0, 0], kinc=1)
    if name == "umat_porosity":
        del args["jstep"]
    args.update(kw)
    return args


def umat(zk, name, props, statev, ntens=6, **kw):
    return Result(*getattr(zk.toplevel, name)(**umat_args(name, props, statev, ntens, **kw)))


def mises(s):
    d = s[:3] - s[:3].mean()
    return np.sqrt(1.5 * d @ d + 3 * s[3:] @ s[3:])


# ---------------------------------------------------------------- umat_hail

G, KB = E / (2 * (1 + NU)), E / (3 * (1 - 2 * NU))


def isotropic(e=E, nu=NU, ntens=6):
    return ply_stiffness([e, e, e, nu, nu, nu] + [e / (2 * (1 + nu))] * 3, ntens)


# The hydrostatic cut-off, once on, acts for the rest of the process: the
# calls here keep the mean stress below props(4); the cut-off itself is
# tested in a subprocess.
def hail(zk, props, dstran, stress=None, statev=None, ntens=6):
    statev = np.zeros(2 * ntens + 1) if statev is None else statev
    stress = np.zeros(ntens) if stress is None else stress
    return umat(zk, "umat_hail", props, statev, ntens, stress=stress, dstran=np.asarray(dstran, float))


@pytest.mark.parametrize("ntens", [4, 6])
def test_hail_pure_shear_against_the_closed_form(zk, record, ntens):
    g = 0.01
    dstran = np.zeros(ntens)
    dstran[3] = g
    r = hail(zk, [E, NU, 1.0, SY, 0.0], dstran, ntens=ntens)
    tau = SY / np.sqrt(3)
    gamma_e = tau / G
    deqpl = (g - gamma_e) / np.sqrt(3)
    np.testing.assert_allclose(r.stress, np.eye(ntens)[3] * tau, rtol=1e-12, atol=1e-9)
    np.testing.assert_allclose(r.statev[:ntens], np.eye(ntens)[3] * gamma_e, rtol=1e-10, atol=1e-15)
    np.testing.assert_allclose(r.statev[ntens:2 * ntens], np.eye(ntens)[3] * (g - gamma_e), rtol=1e-10, atol=1e-15)
    assert r.statev[-1] == pytest.approx(deqpl, rel=1e-10)
    assert r.spd == pytest.approx(deqpl * SY, rel=1e-10)
    assert (r.sse, r.scd, r.pnewdt) == (7.0, 9.0, 0.5)
    assert record()[0] == 0


def radial_return(stress0, statev, dstran):
    """The closed-form return of linear hardening, with NumPy."""
    trial = stress0 + isotropic() @ dstran
    eqp = statev[12]
    p = trial[:3].mean()
    dev = trial.copy()
    dev[:3] -= p
    smises = mises(trial)
    deqpl = (smises - SY - H * eqp) / (3 * G + H)
    n = dev / smises
    sy = SY + H * (eqp + deqpl)
    stress = n * sy
    stress[:3] += p
    dp = deqpl * np.array([1.5, 1.5, 1.5, 3, 3, 3]) * n
    sv = np.r_[statev[:6] + dstran - dp, statev[6:12] + dp, eqp + deqpl]
    return stress, sv, deqpl * (2 * SY + H * (2 * eqp + deqpl)) / 2


def test_hail_uniaxial_tension_with_linear_hardening(zk, record):
    dstran = np.array([0.004, -0.0018, -0.0018, 0, 0, 0])
    stress, statev = np.zeros(6), np.zeros(13)
    for _ in range(2):  # the second increment starts plastic
        r = hail(zk, LINEAR, dstran, stress, statev)
        es, ev, espd = radial_return(stress, statev, dstran)
        np.testing.assert_allclose(r.stress, es, rtol=1e-9, atol=1e-9)
        np.testing.assert_allclose(r.statev, ev, rtol=1e-9, atol=1e-15)
        assert r.spd == pytest.approx(espd, rel=1e-9) and r.spd > 0
        assert mises(r.stress) == pytest.approx(SY + H * r.statev[12], rel=1e-9)
        stress, statev = r.stress, r.statev
    assert record()[0] == 0


def test_hail_tangent_against_central_differences(zk):
    stress0 = np.array([120.0, -30.0, 10.0, 40.0, -20.0, 15.0])
    statev0 = np.r_[np.zeros(12), 0.01]
    dstran = np.array([0.002, -0.0009, -0.0009, 0.0015, -0.0003, 0.0005])
    r = hail(zk, LINEAR, dstran, stress0, statev0)
    assert r.statev[12] > 0.01
    h = 1e-7
    fd = np.empty((6, 6))
    for j in range(6):
        e = np.eye(6)[j] * h
        fd[:, j] = (hail(zk, LINEAR, dstran + e, stress0, statev0).stress -
                    hail(zk, LINEAR, dstran - e, stress0, statev0).stress) / (2 * h)
    np.testing.assert_allclose(r.ddsdde, fd, rtol=1e-5, atol=1e-4 * np.abs(fd).max())


@pytest.mark.parametrize("factor, plastic", [(1.000001, False), (1.000001 * (1 + 1e-12), True)])
def test_hail_yield_test(zk, factor, plastic):
    stress0 = np.array([factor * SY, 0, 0, 0, 0, 0])
    r = hail(zk, [E, NU, 1.0, SY, 0.0], np.zeros(6), stress0)
    assert (r.statev[12] > 0) == plastic
    if not plastic:
        np.testing.assert_array_equal(r.stress, stress0)
        np.testing.assert_allclose(r.ddsdde, isotropic(), rtol=1e-12, atol=1e-6)
        assert r.spd == 8.0


@pytest.mark.parametrize("props", [[E, NU], [E, NU, 0.0, SY, 0.0, SY, 1.0]])
def test_hail_elastic_without_plasticity(zk, props):
    stress0 = np.array([10.0, 20, 30, 40, 50, 60])
    statev0 = np.arange(13.0) / 100
    dstran = np.array([0.05, 0.04, 0.03, 0.02, 0.01, 0.03])  # far beyond the yield stress, hydrostatic too
    r = hail(zk, props, dstran, stress0, statev0)
    np.testing.assert_allclose(r.stress, stress0 + isotropic() @ dstran, rtol=1e-12)
    np.testing.assert_allclose(r.statev[:6], statev0[:6] + dstran, rtol=1e-15)
    np.testing.assert_array_equal(r.statev[6:], statev0[6:])
    assert r.spd == 8.0


def test_hail_near_incompressible_moduli(zk):
    nu = 0.49995
    props = [E, nu, 1.0, SY, 0.0]
    elastic = hail(zk, props, np.zeros(6))
    np.testing.assert_allclose(elastic.ddsdde[:3, :3].sum(axis=1), E / (1 - 2 * nu), rtol=1e-9)
    dstran = np.array([0.002, -0.001, -0.001, 0, 0, 0])
    r = hail(zk, props, dstran)
    assert r.statev[12] > 0
    # the flow direction is deviatoric: each direct row sums to 3K, the
    # shear terms outside the flow keep G syield / smises
    np.testing.assert_allclose(r.ddsdde[:3, :3].sum(axis=1), E / 0.001999974250793457, rtol=1e-9)
    smises = mises(isotropic(E, nu) @ dstran)
    assert r.ddsdde[5, 5] == pytest.approx(E / 1.4990000128746033 / 2 * SY / smises, rel=1e-9)


def test_hail_not_converging_warns_and_carries_on(zk, capfd):
    props = [E, NU, 1.0, 1000.0, 0.0, 700.0, 0.0013, 700.0, 1.0]
    capfd.readouterr()
    r = hail(zk, props, [0.01, -0.003, -0.003, 0, 0, 0])
    out = capfd.readouterr().out
    assert out == "\n\n" + " " * 30 + "***WARNING - PLASTICITY ALGORITHM DID NOT CONVERGE AFTER  10 ITERATIONS\n"
    assert np.isfinite(r.statev).all() and r.statev[12] != 0


CUTOFF = """
import numpy as np, _zelkor
eye = np.eye(3)
def hail(props, dstran, ntens=6):
    z = np.zeros(ntens)
    r = _zelkor.toplevel.umat_hail(z, np.zeros(2 * ntens + 1), 0.0, 0.0, 0.0, 0.0, z, z, 0.0, z,
                                   np.asarray(dstran, float), [0.0, 0.0], 0.1, 0.0, 0.0, 0.0, 0.0, "M",
                                   ntens - 3 if ntens == 6 else ntens - 1, 3 if ntens == 6 else 1, props,
                                   [0.0] * 3, eye, 1.0, 1.0, eye, eye, 1, 1, 1, 1, [1, 0, 0, 0], 1)
    print(" ".join("%g" % v for v in r[0]))
hydro = [0.002, 0.002, 0.002, 0.0, 0.0, 0.0]
hail([200000.0, 0.3, 0.0, 250.0, 0.0], hydro)      # plasticity off: no cut-off
hail([200000.0, 0.3, 1.0, 250.0, 0.0], [0.0001, 0, 0, 0, 0, 0])
hail([200000.0, 0.3, 1.0, 250.0, 0.0], hydro)      # mean stress above props(4)
hail([200000.0, 0.3, 1.0, 300.0, 0.0], [0.0001, 0, 0, 0, 0, 0])
hail([200000.0, 0.3, 1.0, 300.0, 0.0], [0.0, 0.0, 0.0], ntens=3)
_zelkor.toplevel.uexternaldb_iocontrol(0, 0, [0.0, 0.0], 0.0, 1, 1)  # a job start clears it
hail([200000.0, 0.3, 1.0, 300.0, 0.0], [0.0001, 0, 0, 0, 0, 0])
"""


def test_hail_hydrostatic_cutoff_switches_every_later_call_until_a_job_start(zk):
    r = run_python(CUTOFF)
    assert r.returncode == 0, r.stderr
    lines = r.stdout.split("\n")
    assert lines[0] == " ".join(["1000"] * 3 + ["0"] * 3)
    assert lines[1].split()[0] == "26.9231" and lines[2] == "250 250 250 0 0 0"
    assert lines[3] == "300 300 300 0 0 0" and lines[4] == "300 300 300"
    assert lines[5] == lines[1]


def test_hail_table_whose_strains_do_not_increase_ends_the_process(zk):
    r = run_python("import numpy as np, _zelkor\n"
                   "eye = np.eye(3); z = np.zeros(6)\n"
                   "_zelkor.toplevel.umat_hail(z, np.zeros(13), 0.0, 0.0, 0.0, 0.0, z, z, 0.0, z, z, [0.0, 0.0], "
                   "0.1, 0.0, 0.0, 0.0, 0.0, 'M', 3, 3, [2e5, 0.3, 1.0, 300.0, 0.1, 400.0, 0.05], [0.0] * 3, eye, "
                   "1.0, 1.0, eye, eye, 1, 1, 1, 1, [1, 0, 0, 0], 1)\n")
    assert r.returncode == 1 and "INTERP_LINEAR - Fatal error!" in r.stdout + r.stderr


def test_hail_without_hardening_row(zk, record):
    r = hail(zk, [E, NU, 1.0, 100.0], [0.01, 0, 0, 0, 0, 0])
    np.testing.assert_allclose(r.stress, isotropic() @ [0.01, 0, 0, 0, 0, 0], rtol=1e-12)
    assert record() == (-3, "No hardening table in umat_hail: nprops = 4")


# A history of uniaxial increments, the second one with a value that is not
# finite (or left out), in a process of its own: a cut-off switched on by an
# infinite mean stress would stay on for the rest of the process.
NOT_FINITE_HISTORY = """
import json, numpy as np, _zelkor
eye = np.eye(3)
props = np.array(%r)
def call(stress, statev, dstran):
    z = np.zeros(6)
    r = _zelkor.toplevel.umat_hail(stress.copy(), statev.copy(), 0.0, 0.0, 0.0, 0.0, z, z, 0.0, z, dstran,
                                   [0.0, 0.0], 0.1, 0.0, 0.0, 0.0, 0.0, "M", 3, 3, props, [0.0] * 3, eye, 1.0,
                                   1.0, eye, eye, 1, 1, 1, 1, [1, 0, 0, 0], 1)
    return r[0], r[1], r[2]
out = {}
for bad in (None, %s):
    _zelkor.errorhandling.rsxerr(1)
    stress, statev = np.zeros(6), np.zeros(13)
    for k in range(3):
        dstran = np.array([0.004, -0.0018, -0.0018, 0, 0, 0])
        if k == 1:
            if bad is None:
                continue
            d = dstran.copy()
            d[bad[0]] = bad[1]
            s_bad, sv_bad, c_bad = call(stress, statev, d)
            assert (s_bad == stress).all() and (sv_bad == statev).all() and not c_bad.any()
            continue
        stress, statev, _ = call(stress, statev, dstran)
    out[repr(bad)] = [stress.tolist(), statev.tolist(), int(_zelkor.errorhandling.errstat[()]),
                      _zelkor.errorhandling.errstring[()].decode().rstrip()]
print(json.dumps(out))
"""


@pytest.mark.parametrize("bad", [(0, float("nan")), (1, float("inf")), (0, -float("inf"))])
def test_hail_value_that_is_not_finite_changes_nothing(zk, bad):
    """An increment with a strain that is not finite stores nothing (the
    hydrostatic cut-off included); the history after it is the history
    without it: the closed-form return of linear hardening."""
    import json
    r = run_python(NOT_FINITE_HISTORY % (LINEAR, repr(bad).replace("inf", "float('inf')").replace(
        "nan", "float('nan')")))
    assert r.returncode == 0, r.stderr
    out = json.loads(r.stdout)
    clean, got = out["None"], [v for k, v in out.items() if k != "None"][0]
    assert clean[2] == 0 and got[2] == -3
    assert got[3].startswith("umat_hail: ") and got[3].endswith("; state kept")
    assert got[:2] == clean[:2]
    dstran = np.array([0.004, -0.0018, -0.0018, 0, 0, 0])
    stress, statev, _ = radial_return(np.zeros(6), np.zeros(13), dstran)
    stress, statev, _ = radial_return(stress, statev, dstran)
    np.testing.assert_allclose(got[0], stress, rtol=1e-9, atol=1e-9)
    np.testing.assert_allclose(got[1], statev, rtol=1e-9, atol=1e-15)


# ---------------------------------------------------------------- umat_fiber

XT, XC = FIBRE_STRENGTHS


def fiber(zk, props, statev=None, stran=None, **kw):
    statev = np.zeros(12) if statev is None else statev
    stran = np.zeros(6) if stran is None else np.asarray(stran, float)
    return umat(zk, "umat_fiber", props, statev, stran=stran, **kw)


def test_fiber_compressive_failure_caps_the_index_and_is_not_degraded_without_factor(zk, record):
    c = ply_stiffness(PROPS, 6)
    r = fiber(zk, P11, stran=[-2 * XC / c[0, 0], 0, 0, 0, 0, 0])
    assert r.stress[0] == pytest.approx(-2 * XC)
    np.testing.assert_array_equal(r.statev, [0, 0, 1.0] + [0] * 8 + [BIG])
    eps = np.array([1e-3, 2e-4, 0, 1e-4, 0, 0])
    r2 = fiber(zk, P11, statev=r.statev, stran=eps)
    np.testing.assert_allclose(r2.ddsdde, c, rtol=1e-12, atol=1e-9)
    np.testing.assert_allclose(r2.stress, c @ eps, rtol=1e-12)
    assert r2.sse == pytest.approx(0.5 * r2.stress @ eps, rel=1e-12)
    assert (r2.spd, r2.scd, r2.pnewdt) == (0.0, 0.0, 0.5)
    assert record()[0] == 0


@pytest.mark.parametrize("nprops, s11, index", [
    (9, -500.0, 0.25), (10, -500.0, 0.0), (10, 600.0, 0.4), (11, -500.0, 0.5), (11, 600.0, 0.4),
])
def test_fiber_index(zk, nprops, s11, index):
    c = ply_stiffness(PROPS, 6)
    sv = np.zeros(12)
    sv[2] = 0.25
    r = fiber(zk, P11[:nprops], statev=sv, stran=[s11 / c[0, 0], 0, 0, 0, 0, 0])
    assert r.statev[2] == pytest.approx(max(index, 0.25), rel=1e-12)


def two_sets(first, second, t1, t2):
    return np.r_[first, t1, second, t2]


@pytest.mark.parametrize("nprops, scaled", [(12, True), (13, False), (24, False), (25, True), (26, False)])
def test_fiber_knock_down_after_fibre_failure(zk, nprops, scaled):
    f = 0.1
    props = np.r_[two_sets(P11, P11, 300.0, 400.0), f, 0.0][:nprops]
    props[11] = f if nprops < 24 else 300.0
    sv = np.zeros(12)
    sv[2] = 1.0
    r = fiber(zk, props, statev=sv)
    np.testing.assert_allclose(r.ddsdde, ply_stiffness(PROPS * f if scaled else PROPS, 6), rtol=1e-12, atol=1e-12)


@pytest.mark.parametrize("t_a, t_b, temp, weight_b", [
    (400.0, 300.0, 350.0, 0.5), (300.0, 400.0, 300.0, 0.0), (300.0, 400.0, 500.0, 1.0), (300.0, 400.0, 325.0, 0.25),
    (300.0, 300.0, 300.0, 1.0), (300.0, 300.0, 300.5, 0.0),
])
def test_fiber_two_temperature_sets(zk, t_a, t_b, temp, weight_b):
    a, b = P11, P11 * [2, 2, 2, 1, 1, 1, 2, 2, 2, 2, 2]
    expect = (1 - weight_b) * a + weight_b * b
    c = ply_stiffness(expect[:9], 6)
    s11 = 300.0
    r = fiber(zk, two_sets(a, b, t_a, t_b), stran=[s11 / c[0, 0], 0, 0, 0, 0, 0], temp=temp - 10.0, dtemp=10.0)
    np.testing.assert_allclose(r.ddsdde, c, rtol=1e-12, atol=1e-9)
    assert r.statev[2] == pytest.approx(s11 / expect[9], rel=1e-9)


@pytest.mark.parametrize("bad", [
    dict(stran=[np.nan, 0, 0, 0, 0, 0]),
    dict(stran=[np.inf, 0, 0, 0, 0, 0]),
    dict(props=np.r_[PROPS, np.nan, XC]),
    dict(props=np.r_[PROPS, 0.0, XC]),      # an infinite index
], ids=["NaN strain", "infinite strain", "NaN strength", "zero strength"])
def test_fiber_value_that_is_not_finite_changes_nothing(zk, record, bad):
    """An increment whose index is not finite stores nothing (zero stress,
    tangent and energy, the state as it came, the fresh-state marker
    included); the index after it is the largest of the finite increments."""
    c = ply_stiffness(PROPS, 6)
    loads = [600.0, None, 900.0]

    def history(with_bad):
        sv = np.zeros(14)
        sv[13] = 1e35  # the fresh-state marker, cleared in the first increment
        for k, s11 in enumerate(loads, 1):
            if s11 is None:
                if with_bad:
                    args = {"stran": [1e-3, 0, 0, 0, 0, 0], "props": P11, **bad}
                    r = fiber(zk, statev=sv.copy(), kinc=1, **args)
                    np.testing.assert_array_equal(r.statev, sv)
                    assert not r.stress.any() and not r.ddsdde.any() and r.sse == 0.0
                continue
            r = fiber(zk, P11, statev=sv, stran=[s11 / c[0, 0], 0, 0, 0, 0, 0], kinc=k)
            sv = r.statev
        return r

    clean = history(False)
    assert record()[0] == 0
    got = history(True)
    status, message = record()
    assert status == -3 and message == "umat_fiber: failure index not finite (%s); state kept" % (
        "nan" if "nan" in repr(bad).lower() else "inf")
    for a, b in zip(got, clean):
        np.testing.assert_array_equal(a, b)
    assert got.statev[2] == pytest.approx(900.0 / XT, rel=1e-12) and got.statev[13] == 0.0


@pytest.mark.parametrize("kinc, last, after", [(1, 1e35, 0.0), (0, 9.9e34, 0.0), (1, 9.8e34, 9.8e34), (2, 1e35, 1e35)])
def test_fiber_fresh_state_marker(zk, kinc, last, after):
    sv = np.zeros(14)
    sv[13] = last
    r = fiber(zk, P11, statev=sv, kinc=kinc)
    assert r.statev[13] == after and r.statev[11] == BIG


# ---------------------------------------------------------------- umat_hyper

def packed_upper_columns(c):
    return np.concatenate([c[:j + 1, j] for j in range(c.shape[0])])


def test_hyper_packed_triangle_on_both_tangent_paths(zk, record):
    rng = np.random.default_rng(3)
    a = rng.integers(-3, 4, size=(6, 6)).astype(float)
    c = a @ a.T + 6 * np.eye(6)  # integers: every product below is exact
    stran, dstran = rng.integers(-4, 5, size=6) / 8.0, rng.integers(-4, 5, size=6) / 64.0
    for stress0 in (c @ stran, np.full(6, 123.0)):  # exact test, then the complex step
        r = umat(zk, "umat_hyper", packed_upper_columns(c), np.zeros(8), stress=stress0, stran=stran,
                 dstran=dstran)
        np.testing.assert_allclose(r.ddsdde, c, rtol=1e-15, atol=1e-15)
        np.testing.assert_array_equal(r.stress, c @ (stran + dstran))
        assert r.sse == pytest.approx(0.5 * r.stress @ (stran + dstran), rel=1e-15)
        np.testing.assert_array_equal(r.statev[:6], r.stress)
        assert (r.spd, r.scd) == (0.0, 0.0)
    assert record()[0] == 0


@pytest.fixture
def peprops(zk):
    yield zk.materialdata
    zk.materialdata.peprops = None


def test_hyper_from_the_elastic_table(zk, record, peprops):
    pe = np.zeros((9, 2, 2), order="F")
    pe[:, :, :] = (PROPS * 2)[:, None, None]
    pe[:, 0, 1] = PROPS
    peprops.peprops = pe
    sv = np.zeros(22)
    sv[20], sv[21] = 1.0, 2.0
    r = umat(zk, "umat_hyper", [99.0], sv, stran=np.full(6, 1e-3))
    np.testing.assert_allclose(r.ddsdde, ply_stiffness(PROPS, 6), rtol=1e-12, atol=1e-9)
    np.testing.assert_allclose(r.stress, ply_stiffness(PROPS, 6) @ np.full(6, 1e-3), rtol=1e-12)
    assert record()[0] == 0


@pytest.mark.parametrize("props", [PROPS, PROPS[FIVE]])
def test_hyper_from_constants(zk, props):
    r = umat(zk, "umat_hyper", props, np.zeros(6), ntens=4, stran=np.full(4, 1e-3))
    np.testing.assert_allclose(r.ddsdde, ply_stiffness(PROPS if len(props) == 9 else
                                                       [PROPS[0], PROPS[1], PROPS[1], PROPS[3], PROPS[3], PROPS[5],
                                                        PROPS[6], PROPS[6], PROPS[1] / (2 * (1 + PROPS[5]))], 4),
                               rtol=1e-12, atol=1e-9)


def test_hyper_without_elastic_table(zk, record):
    sv = np.zeros(22)
    sv[20] = sv[21] = 1.0
    r = umat(zk, "umat_hyper", [1.0], sv, stress=np.ones(6), stran=np.ones(6))
    assert not r.stress.any() and not r.ddsdde.any() and r.sse == 0.0
    np.testing.assert_array_equal(r.statev, sv)
    assert record() == (-3, "No elastic table for umat_hyper: nprops = 1")


# ---------------------------------------------------------------- umat_porosity

@pytest.mark.parametrize("marker, factor", [(0.999, 1.0), (1.0, 0.0010000000474974513)])
def test_porosity(zk, marker, factor):
    stress0 = np.arange(1.0, 7.0)
    dstran = np.array([1e-3, -2e-4, 3e-4, 1e-4, 2e-4, -1e-4])
    r = umat(zk, "umat_porosity", PROPS, [marker, 5.0], stress=stress0, dstran=dstran)
    c = ply_stiffness(PROPS, 6)
    np.testing.assert_allclose(r.ddsdde, c * factor, rtol=1e-12, atol=1e-9 * factor)
    assert (r.ddsdde == 0).sum() == (np.abs(c) < 1e-6).sum() == 24
    np.testing.assert_allclose(r.stress, stress0 + r.ddsdde @ dstran, rtol=1e-12)
    np.testing.assert_array_equal(r.statev, [marker, 5.0])
    assert (r.sse, r.spd, r.scd, r.pnewdt) == (0.0, 0.0, 0.0, 0.5)


def test_porosity_has_no_jstep(zk):
    args = umat_args("umat_porosity", PROPS, [0.0])
    with pytest.raises(TypeError):
        zk.toplevel.umat_porosity(**args, jstep=[1, 0, 0, 0])
    positional = [args[k] for k in args] + [6]  # a 33rd positional argument is ntens
    assert zk.toplevel.umat_porosity(*positional)[2].shape == (6, 6)


# ---------------------------------------------------------------- umat_krause

def test_krause_single_update_and_central_difference_tangent(zk, record):
    rng = np.random.default_rng(5)
    statev0 = rng.normal(size=42)
    stran, dstran = rng.normal(scale=1e-3, size=6), rng.normal(scale=1e-4, size=6)
    r = umat(zk, "umat_krause", KRAUSE, statev0, stran=stran, dstran=dstran, dtime=0.2)
    law = zk.resin.endochroneviscoplasticity
    stress, statev = law(stran, dstran, KRAUSE, np.zeros(6), statev0, 0.2, 1, 1)
    np.testing.assert_array_equal(r.stress, stress)
    np.testing.assert_array_equal(r.statev, statev)
    d = 1e-8
    fd = np.column_stack([(law(stran, dstran + d * e, KRAUSE, np.zeros(6), statev, 0.0, 0, 1)[0] -
                           law(stran, dstran - d * e, KRAUSE, np.zeros(6), statev, 0.0, 0, 1)[0]) / (2 * d)
                          for e in np.eye(6)])
    np.testing.assert_allclose(r.ddsdde, fd, rtol=1e-12, atol=1e-12)
    assert (r.sse, r.spd, r.scd) == (7.0, 8.0, 9.0)
    assert record()[0] == 0


# ---------------------------------------------------------------- the Python faces

MEMBERS = ["umat_porosity", "umat_hail", "umat_hyper", "umat_fiber", "umat_krause"]


@pytest.mark.parametrize("name", MEMBERS)
def test_member_texts(zk, zerror, name):
    f = getattr(zk.toplevel, name)
    steps = "kinc" if name == "umat_porosity" else "jstep,kinc"
    assert f.__doc__.split("\n")[0] == (
        "stress,statev,ddsdde,sse,spd,scd,pnewdt = %s(stress,statev,sse,spd,scd,rpl,ddsddt,drplde,drpldt,stran,"
        "dstran,time,dtime,temp,dtemp,predef,dpred,materl,ndi,nshr,props,coords,drot,pnewdt,celent,dfgrd0,dfgrd1,"
        "noel,npt,kslay,kspt,%s,[ntens,nstatv,nprops,overwrite_stress,overwrite_statev])" % (name, steps))
    args = umat_args(name, KRAUSE, np.zeros(42))
    with pytest.raises(ValueError, match=r"^_zelkor\.toplevel\.%s\(\) %s argument \(kinc\) can't be converted to int"
                       % (name, "32nd" if name == "umat_porosity" else "33rd")):
        f(**dict(args, kinc="x"))
    with pytest.raises(zerror, match=r"\(shape\(stress, 0\) == ntens\) failed for 1st keyword ntens: %s:ntens=4"
                       % name):
        f(**args, ntens=4)


@pytest.mark.parametrize("name, changes", [
    ("umat_hail", dict(statev=np.zeros(12))), ("umat_hail", dict(ndi=7)), ("umat_hail", dict(props=[E])),
    ("umat_fiber", dict(statev=np.zeros(11))), ("umat_fiber", dict(props=PROPS[:8])),
    ("umat_hyper", dict(statev=np.zeros(5))), ("umat_hyper", dict(props=np.ones(20))),
    ("umat_hyper", dict(props=[1.0], statev=np.zeros(21))), ("umat_hyper", dict(props=[])),
    ("umat_hyper", dict(ndi=3, nshr=4)),
    ("umat_krause", dict(statev=np.zeros(41))), ("umat_krause", dict(props=KRAUSE[:10])),
    ("umat_krause", dict(ntens=4, stress=np.zeros(4), stran=np.zeros(4), dstran=np.zeros(4), ddsddt=np.zeros(4),
                         drplde=np.zeros(4), ndi=3, nshr=1)),
    ("umat_porosity", dict(statev=np.zeros(0))),
])
def test_counts_outside_the_arrays_are_refused(zk, zerror, name, changes):
    args = umat_args(name, KRAUSE, np.zeros(42))
    args.update(changes)
    with pytest.raises(zerror, match="failed for hidden ddsdde"):
        getattr(zk.toplevel, name)(**args)


# ---------------------------------------------------------------- usermat_fiber

@pytest.mark.parametrize("ncomp, ndirect", [(6, 3), (3, 2), (4, 3)])
def test_usermat_fiber_incremental_point(zk, record, ncomp, ndirect):
    args = usermat_args(ncomp, ndirect=ndirect)
    stress0 = args["stress"].copy()
    keycut, dsdepl, epszz = zk.toplevel.usermat_fiber(**args)
    d = ply_stiffness(PROPS, 6)[np.ix_(CYC, CYC)] if ncomp == 6 else ply_stiffness(PROPS, ncomp)
    np.testing.assert_allclose(dsdepl, d, rtol=1e-12, atol=1e-9)
    de = args["dstrain"]
    np.testing.assert_allclose(args["stress"], stress0 + d @ de, rtol=1e-12)
    assert args["sedel"][0] == pytest.approx(0.5 * (args["stress"] + stress0) @ de, rel=1e-12)
    assert (keycut, args["sedpl"][0], args["epseq"][0]) == (0, 0.0, 0.0)
    e1, e2, _, _, nu13, nu23, _, g13, g23 = PROPS
    s = args["stress"]
    assert epszz == (pytest.approx(-nu13 / e1 * s[0] - nu23 / e2 * s[1], rel=1e-12) if ncomp == 3 else 0.0)
    np.testing.assert_array_equal(args["tsstif"], [g13, 0.0 if ncomp == 6 else g23])
    assert record()[0] == 0


@pytest.mark.parametrize("ncomp, ndirect", [(5, 3), (2, 2), (1, 1), (2, 1), (5, 2)])
def test_usermat_fiber_unsupported_count_keeps_its_transverse_stiffness(zk, record, ncomp, ndirect):
    """Another count has no stiffness (recorded, the stress as it came) but
    its constants: tsstif(1) = G13 and, for ndirect 2 or 3 and at most four
    components, tsstif(2) = G23, as for the supported counts."""
    args = usermat_args(ncomp, ndirect=ndirect)
    args["tsstif"] = np.full(2, 7.0)
    stress0 = args["stress"].copy()
    keycut, dsdepl, epszz = zk.toplevel.usermat_fiber(**args)
    assert record() == (-2, "Unsupported dimension in GetNyeStiffnessMatrix")
    np.testing.assert_array_equal(args["stress"], stress0)
    assert not dsdepl.any() and (keycut, epszz, args["sedel"][0]) == (0, 0.0, 0.0)
    g13, g23 = PROPS[7], PROPS[8]
    np.testing.assert_array_equal(args["tsstif"], [g13, g23 if ndirect in (2, 3) and ncomp <= 4 else 7.0])


def test_usermat_fiber_zero_increment(zk):
    args = usermat_args(6, dstrain=np.zeros(6))
    args["sedel"][0] = 5.0
    zk.toplevel.usermat_fiber(**args)
    np.testing.assert_array_equal(args["stress"], 99.0)
    assert args["sedel"][0] == 0.0


def test_usermat_fiber_against_umat_fiber_through_the_ansys_bridge(zk):
    # the bridge turns umat_fiber's secant law into the USERMAT convention
    a, b = usermat_args(6, nstatev=12), usermat_args(6, nstatev=12)
    d = ply_stiffness(PROPS, 6)[np.ix_(CYC, CYC)]
    a["stress"][:] = b["stress"][:] = d @ a["strain"]
    ra = zk.toplevel.usermat_fiber(**a)
    rb = zk.wrapper.abq_umat_to_ansys_usermat(zk.toplevel.umat_fiber._cpointer, **b)
    np.testing.assert_allclose(ra[1], rb[1], rtol=1e-12, atol=1e-9)
    np.testing.assert_allclose(a["stress"], b["stress"], rtol=1e-12)


def test_usermat_fiber_texts(zk):
    f = zk.toplevel.usermat_fiber
    assert f.__doc__.split("\n")[0] == (
        "keycut,dsdepl,epszz = usermat_fiber(matid,elemid,kdomintpt,klayer,ksectpt,ldstep,isubst,ndirect,nshear,"
        "time,dtime,temp,dtemp,stress,ustatev,sedel,sedpl,epseq,strain,dstrain,epspl,prop,coords,var0,defgrad_t,"
        "defgrad,tsstif,var1,var2,var3,var4,var5,var6,var7,var8,[ncomp,nstatev,nprop])")
    with pytest.raises(ValueError, match=r"^_zelkor\.toplevel\.usermat_fiber\(\) 1st argument \(matid\) can't be "
                                         r"converted to int"):
        f(**dict(usermat_args(6), matid="x"))


# ---------------------------------------------------------------- the bridges' capsules

@pytest.mark.parametrize("name, props, nstatev", [
    ("umat_fiber", PROPS, 12), ("umat_hail", [E, NU, 1.0, 1e6, 0.0], 13), ("umat_hyper", PROPS, 8),
    ("umat_krause", KRAUSE, 42),
])
def test_umat_capsules_drive_both_umat_bridges(zk, record, name, props, nstatev):
    capsule = getattr(zk.toplevel, name)._cpointer
    args = dict(peridigm_args(npoint=2, nstatev=nstatev), props=np.asarray(props, float))
    stressnew, statenew = zk.wrapper.abq_umat_to_peridigm_upermat(capsule, **args)
    assert np.isfinite(stressnew).all() and stressnew.any()
    args = dict(usermat_args(6, nstatev=nstatev), prop=np.asarray(props, float))
    zk.wrapper.abq_umat_to_ansys_usermat(capsule, **args)
    assert np.isfinite(args["stress"]).all()
    assert record()[0] == 0


def test_umat_porosity_capsule_is_refused(zk, zerror):
    # its argument list lacks jstep
    with pytest.raises(zerror, match="capsule given for call-back dfunc does not hold a routine"):
        zk.wrapper.abq_umat_to_peridigm_upermat(zk.toplevel.umat_porosity._cpointer, **peridigm_args())
