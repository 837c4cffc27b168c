"""Module fatigue: cycle jumps, Shokrieh model data, resin fatigue life and the
Shokrieh ply fatigue law, against NumPy transcriptions of the laws."""
import numpy as np
import pytest

from conftest import trace_items
from fixtures.arrays import with_entry
from oracles.clt import FROM_MODULI_FIRST, compliance6
from oracles.fatigue import life_oracle

HUGE = np.finfo(float).max
L4 = np.log10(4.0)

# ---------------------------------------------------------------- cycle counter

def count(zk, n=5.0, maxcycle=1e6, time=2.4, time_calc=11.0, time_period=1.0, njimp_min=10.0, njimp_max=0.0,
          njimp_zul=999.6, ncycles=5, istep=1, nstep=2, jumpalgo=1, stepflag=1):
    return zk.fatigue.cyclecount(n, maxcycle, time, time_calc, time_period, njimp_min, njimp_max, njimp_zul,
                                 ncycles, 0, istep, nstep, jumpalgo, stepflag)


# cycles(i, step): step 1 rows 10, 20, ..., 50; step 2 rows 60, ..., 100
CYCLES = np.asfortranarray(np.arange(10.0, 101.0, 10.0).reshape(2, 5).T)
# a table whose smallest entry above 100 is 500
TABLE4 = np.array([[50.0, 800.0], [500.0, 1000.0]], order="F")


def log_spacing(maxcycle, time_calc, period, time):
    k = np.log(maxcycle) / (time_calc - period)
    nint = lambda x: np.sign(x) * np.floor(np.abs(x) + 0.5)
    return max(1.0, nint(np.exp(k * time)) - nint(np.exp(k * (time - period))))


@pytest.mark.parametrize("kw, table, expected", [
    (dict(stepflag=0, jumpalgo=3), True, (1.0, 1.0)),
    (dict(stepflag=2, jumpalgo=1), False, (1.0, 1.0)),
    (dict(jumpalgo=1), False, (10.0, 15.0)),
    (dict(jumpalgo=2, maxcycle=1.0), False, (1.0, 6.0)),
    (dict(jumpalgo=2, maxcycle=1e4, time=5.0), False, (log_spacing(1e4, 11.0, 1.0, 5.0),) * 1),
    (dict(jumpalgo=3, time=2.4), True, (25.0, 30.0)),          # row floor(2) + 1 = 3
    (dict(jumpalgo=3, time=2.6), True, (35.0, 40.0)),          # the time rounds to 3 first: row 4
    (dict(jumpalgo=3, time=6.2), True, (55.0, 60.0)),          # beyond the step: next step's first cycle
    (dict(jumpalgo=3, time=5.2, istep=2), True, (95.0, 100.0)),  # last step: row i - 1 = 5
    (dict(jumpalgo=3, time=4.0, time_period=2.0), True, (25.0, 30.0)),
    (dict(jumpalgo=4, n=100.0), TABLE4, (400.0, 500.0)),      # limited by the next tabulated cycle
    (dict(jumpalgo=4, n=100.0), False, (1000.0, 1100.0)),     # no table: trunc(999.6) + 1
    (dict(jumpalgo=4, n=1e6, njimp_zul=HUGE), False, (0.0, 1e6)),
    (dict(jumpalgo=4, n=2e6, njimp_zul=HUGE), False, (-1e6, 1e6)),  # pulled back to maxcycle
    (dict(jumpalgo=4, n=999500.0), False, (500.0, 1e6)),
    (dict(jumpalgo=5, n=60.0, istep=2), True, (0.0, 60.0)),
    (dict(jumpalgo=5, n=5.0, istep=2), True, (55.0, 60.0)),
    (dict(jumpalgo=3), False, (0.0, 5.0)),                     # no table: no tabulated cycles
    (dict(jumpalgo=5), False, (0.0, 5.0)),
])
def test_cyclecount(fatigue_tables, record, kw, table, expected):
    zk = fatigue_tables
    if table is not False:
        zk.shokriehdata.cycles = CYCLES if table is True else table
    njimp, n = count(zk, **kw)
    if len(expected) == 1:  # the jump only
        assert njimp == expected[0] and n == kw.get("n", 5.0) + njimp
    else:
        assert (njimp, n) == expected
    assert record()[0] == 0


@pytest.mark.parametrize("kw, text", [
    (dict(jumpalgo=3, istep=3), "Step outside the cycle table in CycleCount: 3"),
    (dict(jumpalgo=5, istep=0), "Step outside the cycle table in CycleCount: 0"),
    (dict(jumpalgo=3, time=12.0, istep=2), "Cycle row outside the table in CycleCount: 12"),
    (dict(jumpalgo=3, time=-3.0), "Cycle row outside the table in CycleCount: -2"),
    (dict(jumpalgo=3, time=6.2, istep=1, nstep=3, ncycles=5), None),  # next step 2 exists
    (dict(jumpalgo=3, time=6.2, istep=2, nstep=3), "Step outside the cycle table in CycleCount: 3"),
    (dict(jumpalgo=3, time_period=0.0), "Cycle row not finite in CycleCount"),
    (dict(jumpalgo=3, time=np.nan), "Cycle row not finite in CycleCount"),
    # the last step without tabulated cycles has no row to fall back on
    (dict(jumpalgo=3, time=2.4, istep=2, ncycles=0), "No tabulated cycles of the last step in CycleCount: ncycles = 0"),
    (dict(jumpalgo=3, time=0.4, istep=2, ncycles=-1),
     "No tabulated cycles of the last step in CycleCount: ncycles = -1"),
    (dict(jumpalgo=3, time=2.4, istep=1, ncycles=0), None),  # not the last step: the next step's first
])
def test_cyclecount_table_guards(fatigue_tables, record, kw, text):
    zk = fatigue_tables
    zk.shokriehdata.cycles = CYCLES
    njimp, n = count(zk, **kw)
    if text is None:
        assert record()[0] == 0 and njimp == 55.0  # cycles(1, 2) = 60 from n = 5
    else:
        assert (njimp, n) == (0.0, 5.0)
        assert record() == (-3, text)


@pytest.mark.parametrize("algo", [0, -1, 6, 7])
def test_cyclecount_unknown_algorithm(fatigue_tables, record, algo):
    assert count(fatigue_tables, n=7.0, jumpalgo=algo) == (0.0, 7.0)
    assert record() == (-2, "Unknown cycle jump flag in CycleCount")


def test_cyclecount_trace_when_edebug_is_one(fatigue_tables, capfd, debug_element):
    zk = fatigue_tables
    zk.shokriehdata.cycles = TABLE4
    debug_element(2)
    count(zk, jumpalgo=4, n=100.0)
    assert capfd.readouterr().out == ""
    debug_element(1)
    count(zk, jumpalgo=4, n=100.0)
    items = trace_items(capfd.readouterr().out)
    assert [t for t, _ in items] == ["StepFlag", "Allocated cycles?", "jumpAlgo", "njimp_zul", "njimp",
                                     "n_individual", "n_individual-n", "njimp", "n+njimp", "njimp", "n+njimp",
                                     "njimp", "n+njimp", "new cycle number"]
    assert items[1][1] is True and items[2][1] == 4 and items[5][1] == 500.0 and items[-1][1] == 500.0


# ---------------------------------------------------------------- allowable jump

def jump_oracle(*args):
    with np.errstate(all="ignore"):
        return _jump_oracle(*map(np.float64, args))


def _jump_oracle(speak, sbottom, ft, fc, f0, e0, eps_f, a, b, u, v, nm, alpha, beta, gamma, lam, x_n, e_n, tol):
    sbottom = 1e-8 if sbottom == 0 else sbottom
    m = max(abs(speak), abs(sbottom))
    if speak < 1:
        lgnf = np.log10(a * 1e8 ** b / a) / b
    else:
        smax, smin = max(speak, sbottom), min(speak, sbottom)
        q = smin / smax
        sa, sm = (1 - q) * smax / 2, (1 + q) * smax / 2
        U = (sa / ft) / (np.power(1 - sm / ft, u) * np.power(abs(fc) / ft + sm / ft, v))
        U = max(U, a * 10 ** b)
        lgnf = np.log10(U / a) / b
    nf = 10 ** lgnf
    L = lgnf + L4
    n_r = 10 ** (np.power(1 - np.power((tol * x_n - m) / (f0 - m), alpha), 1 / beta) * L - L4)
    em = m / eps_f
    n_e = 10 ** (np.power(1 - np.power((tol * e_n - em) / (e0 - em), gamma), 1 / lam) * L - L4)
    return min(n_e, n_r) - max(1.0, nm * min(nf, HUGE)), sbottom


COMPONENT = dict(ft=1.0, fc=-1.5, f0=1.0, e0=1.0, eps_f=0.02, a=1.0, b=-0.08, u=1.0, v=1.0, nm=0.001, alpha=2.0,
                 beta=1.1, gamma=1.7, lam=0.9, x_n=0.95, e_n=0.97)


@pytest.mark.parametrize("speak, sbottom", [(0.5, 0.05), (0.9, 0.0), (1.0, 0.1), (1.2, 0.3), (1.1, -0.4),
                                            (1.05, 1.05)])
def test_allowable_cycle_jump(zk, speak, sbottom):
    c = COMPONENT
    sb = np.array(sbottom)
    got = zk.fatigue.allowablecyclejump(speak, sb, c["ft"], c["fc"], c["f0"], c["e0"], c["eps_f"], c["a"], c["b"],
                                        c["u"], c["v"], c["nm"], c["alpha"], c["beta"], c["gamma"], c["lam"],
                                        c["x_n"], c["e_n"], 1.0, 0.9, 0.01, 0.9)
    want, want_sb = jump_oracle(speak, sbottom, c["ft"], c["fc"], c["f0"], c["e0"], c["eps_f"], c["a"], c["b"],
                                c["u"], c["v"], c["nm"], c["alpha"], c["beta"], c["gamma"], c["lam"], c["x_n"],
                                c["e_n"], 0.9)
    assert got == pytest.approx(want, rel=1e-12, nan_ok=True)
    assert float(sb) == want_sb


def test_allowable_jump_of_failed_component(zk):
    c = COMPONENT
    sb = np.array(0.0)
    args = (c["ft"], c["fc"], c["f0"], c["e0"], c["eps_f"], c["a"], c["b"], c["u"], c["v"], c["nm"], c["alpha"],
            c["beta"], c["gamma"], c["lam"], c["x_n"], c["e_n"], 1.0)
    assert zk.fatigue.allowablecyclejump(1.2, sb, *args, 0.01, 0.01, 0.9) == 1e8
    assert float(sb) == 0.0
    zk.fatigue.allowablecyclejump(1.2, sb, *args, 0.5, 0.01, 0.9)
    assert float(sb) == 1e-8


# ---------------------------------------------------------------- Shokrieh data

def data_set(scale, temp):
    """One data set of 74 values (entry k at index k - 1), values scaled."""
    s = np.zeros(74)
    s[0:9] = [140000, 9000, 9100, 4600, 4700, 3100, 0.3, 0.31, 0.45]
    s[9:12] = [2000, 50, 52]
    s[12:15] = [1200, 200, 210]
    s[15:18] = [80, 81, 60]
    s[18:27] = [2.0, 1.8, 1.5, 1.4, 1.55, 1.45, 1.3, 1.32, 1.2]
    s[27:36] = [1.1, 1.0, 0.9, 0.85, 0.91, 0.86, 0.8, 0.81, 0.75]
    s[36:42] = [0.9, 0.92, 0.93, 0.94, 0.95, 0.96]
    s[42:48] = [1.7, 1.71, 1.72, 1.73, 1.74, 1.75]
    s[48:60] = [1.0, -0.08, 1.01, -0.09, 1.02, -0.1, 1.03, -0.11, 1.04, -0.12, 1.05, -0.13]
    s[60] = 40.0
    s[61:67] = [1.0, 1.1, 1.2, 1.3, 1.4, 1.5]
    s[67:73] = [1.0, 0.9, 0.8, 0.7, 0.6, 0.5]
    s[:73] *= scale
    s[73] = temp
    return s


def make_props(a=None, b=None, degr_fac=0.01, laws=None):
    a = data_set(1.0, 293.0) if a is None else a
    b = data_set(0.8, 353.0) if b is None else b
    p = np.concatenate([a, b, [0.0, degr_fac]])
    return p if laws is None else np.concatenate([p, laws])


def expected_properties(values, degr_fac, moduli=None):
    """The outputs of getshokriehproperties for the 73 values of a set."""
    v = lambda k: values[k - 1]
    e = np.array([v(k) for k in range(1, 10)])
    if moduli is not None:
        e[:6] = moduli
    xf = np.array([v(10), -abs(v(13)), v(11), -abs(v(14)), v(12), -abs(v(15)), v(16), v(17), v(18)])
    eps = xf / e[[0, 0, 1, 1, 2, 2, 3, 4, 5]]
    at = [v(19), v(21), v(23), v(25), v(26), v(27)]
    ac = [v(20), v(22), v(24), v(25), v(26), v(27)]
    bt = [v(28), v(30), v(32), v(34), v(35), v(36)]
    bc = [v(29), v(31), v(33), v(34), v(35), v(36)]
    lam = [v(k) for k in range(37, 43)]
    gam = [v(k) for k in range(43, 49)]
    a = [v(k) for k in range(49, 61, 2)]
    b = [v(k) for k in range(50, 61, 2)]
    u = [v(k) for k in range(62, 68)]
    w = [v(k) for k in range(68, 74)]
    return [e, xf, eps, at, ac, bt, bc, lam, gam, a, b, u, w, v(61), degr_fac]


def check_properties(got, want):
    for g, w in zip(got, want):
        np.testing.assert_allclose(g, w, rtol=1e-13)


@pytest.mark.parametrize("temp, mix", [(323.0, 0.5), (250.0, 0.0), (293.0, 0.0), (400.0, 1.0), (353.0, 1.0),
                                       (308.0, 0.25)])
def test_shokrieh_properties_interpolate(zk, temp, mix):
    a, b = data_set(1.0, 293.0), data_set(0.8, 353.0)
    want = expected_properties(a[:73] + mix * (b[:73] - a[:73]), 0.01)
    check_properties(zk.fatigue.getshokriehproperties(make_props(a, b), temp), want)
    # the sets in the other order, and compressive strengths of any sign
    b_neg = b.copy()
    b_neg[12:15] *= -1
    a_mixed = a.copy()
    a_mixed[13] *= -1
    check_properties(zk.fatigue.getshokriehproperties(make_props(b_neg, a_mixed), temp), want)


def test_shokrieh_properties_temperature_laws(zk):
    laws = np.array([-2e-4, 1e-3, 1.0, 250.0, 400.0, 0.6, 2.0, 0.7, 3.0])
    a, b = data_set(1.0, 273.0), data_set(0.8, 353.0)
    props = make_props(a, b, laws=laws)
    c2, c1, c0, t_keep, tr, f0, m, r1, m1 = laws
    f = lambda t: c2 * (t - 273.15) ** 2 + c1 * (t - 273.15) + c0
    f_ref = f(293.0)
    cases = {
        240.0: a[:6],                                                   # at or below entry 154: the lower set
        280.0: np.concatenate([[a[0] + (b[0] - a[0]) * (280 - 273) / 80], f(280.0) * a[1:6]]),
        293.0: np.concatenate([[a[0] + (b[0] - a[0]) * 20 / 80],
                               (f_ref - (f_ref - f0) * np.exp(-(19.85 / (tr - 273.15)) ** m)) * a[1:6]]),
        330.0: np.concatenate([[(1 - (1 - r1) * np.exp(-((330 - 273.15) / (tr - 273.15)) ** m1)) * a[0]],
                               (f_ref - (f_ref - f0) * np.exp(-((330 - 273.15) / (tr - 273.15)) ** m)) * a[1:6]]),
    }
    for temp, moduli in cases.items():
        mix = min(max((temp - 273.0) / 80.0, 0.0), 1.0)
        want = expected_properties(a[:73] + mix * (b[:73] - a[:73]), 0.01, moduli=moduli)
        check_properties(zk.fatigue.getshokriehproperties(props, temp), want)


@pytest.mark.parametrize("n, nprops", [(150, 151), (149, None), (151, None), (158, None)])
def test_shokrieh_properties_refuse_short_vectors(zk, zerror, n, nprops):
    props = np.ones(n)
    with pytest.raises(zerror):
        if nprops is None:
            zk.fatigue.getshokriehproperties(props, 300.0)
        else:
            zk.fatigue.getshokriehproperties(props, 300.0, nprops)


# ---------------------------------------------------------------- resin fatigue

def mises(s):
    return np.sqrt(0.5 * ((s[0] - s[1]) ** 2 + (s[1] - s[2]) ** 2 + (s[2] - s[0]) ** 2)
                   + 3 * (s[3] ** 2 + s[4] ** 2 + s[5] ** 2))


@pytest.mark.parametrize("stress", [[50, 20, 10, 5, 0, 3], [-60, -40, -30, 10, 2, 1], [30, 0, 0, 0, 0, 0],
                                    [-30, 0, 0, 0, 0, 0]])
@pytest.mark.parametrize("xt, xc", [(60.0, 60.0), (60.0, -60.0), (60.0, 100.0)])  # 100: both branches
def test_equivalent_fatigue_stress(zk, stress, xt, xc):
    s = np.array(stress, float)
    eq = np.array(0.0)
    assert zk.fatigue.getequivalentfatiguestress(s, xt, xc, 2.0, eq) is None
    k = abs(xc / xt)
    i1, vm = s[:3].sum(), mises(s)
    g = np.sqrt((k - 1) ** 2 * i1 ** 2 + 4 * k * vm ** 2)
    _, di1, dmises, _, _, _ = zk.gpcollection.gpha(s, xt, xc, 2.0)
    want = ((k - 1) * i1 + g) / (2 * k) if di1 / dmises >= -0.05 else -((k - 1) * i1 + g) / 2
    assert float(eq) == pytest.approx(want, rel=1e-13)
    if k == 1:  # the von Mises stress, signed by the branch
        assert abs(float(eq)) == pytest.approx(vm, rel=1e-13)


@pytest.mark.parametrize("eq_min, eq_max, dn, life", [
    (-0.4, 0.4, 1000.0, 0.1),     # fully reversed: eq_m = 0
    (0.1, 0.5, 1000.3, 0.2),      # tensile mean
    (-0.4, -0.2, 1000.0, 0.0),    # compressive mean, small amplitude
    (-0.6, 0.4, 1000.0, 0.0),     # compressive mean, large amplitude
    (0.1, 0.5, 0.0, 0.3),         # no cycles: unchanged
    (0.1, 0.5, -50.0, 0.3),       # never lowered
    (0.1, 0.5, 1e9, 0.3),         # at most 1
    (0.1, 0.5, 10.0, 1.0),
])
def test_fatigue_life(fatigue_tables, eq_min, eq_max, dn, life):
    zk = fatigue_tables
    zk.materialdata.r_crit = np.array([-0.5])
    nf, lf = np.array(0.0), np.array(life)
    assert zk.fatigue.getfatiguelife(eq_min, eq_max, 0.9, -0.1, 7.0, dn, nf, lf, 1) is None
    want_nf, want_life = life_oracle(eq_min, eq_max, 0.9, -0.1, dn, life, -0.5)
    assert float(nf) == pytest.approx(want_nf, rel=1e-13)
    assert float(lf) == pytest.approx(want_life, rel=1e-13)
    assert float(lf) >= life


def test_fatigue_life_without_r_crit_and_plain_floats(fatigue_tables, record):
    zk = fatigue_tables
    nf, lf = np.array(3.0), np.array(0.25)
    zk.fatigue.getfatiguelife(0.1, 0.5, 0.9, -0.1, 0.0, 1000.0, nf, lf, 1)
    assert (float(nf), float(lf)) == (HUGE, 0.25) and record()[0] == 0
    zk.materialdata.r_crit = np.array([-0.5])
    assert zk.fatigue.getfatiguelife(0.1, 0.5, 0.9, -0.1, 0.0, 1000.0, 0.0, 0.25, 1) is None


def test_fatigue_life_trace(fatigue_tables, capfd, debug_element):
    zk = fatigue_tables
    zk.materialdata.r_crit = np.array([-0.5, 3.0])
    debug_element(9)
    zk.fatigue.getfatiguelife(0.1, 0.5, 0.9, -0.1, 0.0, 10.0, np.array(0.0), np.array(0.0), 8)
    assert capfd.readouterr().out == ""
    zk.fatigue.getfatiguelife(0.1, 0.5, 0.9, -0.1, 0.0, 10.0, np.array(0.0), np.array(0.0), 9)
    out = capfd.readouterr().out.splitlines()
    assert out[0].split() == ["R_crit", "-0.50000000000000000", "3.0000000000000000"]
    assert [t for t, _ in trace_items("\n".join(out[1:]))] == ["eq_min", "eq_max", "eq_m", "eq_a", "m_crit", "f",
                                                                 "Nf"]


# ---------------------------------------------------------------- Shokrieh ply fatigue

PROPS = make_props()                    # set A at 293 K: the values at 293 K are set A's
SET_A = data_set(1.0, 293.0)
E_A = SET_A[:9]                          # E1, E2, E3, G12, G13, G23, nu12, nu13, nu23
XF_A = np.array([2000, -1200, 50, -200, 52, -210, 80, 81, 60], float)
ETA = SET_A[60]
DEGR = 0.01


def stiffness(e):
    """The orthotropic 3-D stiffness (Nye order, engineering shears) of
    (E1, E2, E3, G12, G13, G23, nu12, nu13, nu23)."""
    return np.linalg.inv(compliance6(np.asarray(e)[FROM_MODULI_FIRST]))


def fresh_state(n=0.0):
    sv = np.zeros(77)
    sv[58:73] = 1.0
    sv[0] = n
    return sv


def step_column(fatigue=1.0, algo=1, period=1.0, calc=10.0, maxcycles=1e6, jmin=10.0, jmax=1000.0,
                maxcycle=1e6, rows=10):
    col = np.array([0.0, fatigue, algo, period, calc, maxcycles, jmin, jmax, 0.0, maxcycle, 0.2][:rows])
    return np.asfortranarray(col.reshape(rows, 1))


def point(zk, strain=np.zeros(6), statev=None, backup=None, time=(0.0, 0.0), dtime=0.1, temp=293.0, kinc=2,
          idcflag=0, noel=1, props=PROPS, **kw):
    statev = fresh_state() if statev is None else statev
    backup = np.zeros(77) if backup is None else backup
    return zk.fatigue.getshokrieh(np.zeros(6), statev, np.zeros(6), np.asarray(strain, float), props,
                                  np.array(time, float), dtime, temp, 0.0, noel, [1, 0, 0, 0], kinc, 1, idcflag,
                                  backup, **kw)


def test_fresh_point_at_rest(fatigue_tables, record):
    stress, ddsdde, sv, backup = point(fatigue_tables, kinc=1)
    np.testing.assert_array_equal(stress, np.zeros(6))
    np.testing.assert_allclose(ddsdde, stiffness(E_A), rtol=1e-12)
    assert record()[0] == 0  # no cycle parameters: not a fatigue step, nothing recorded
    np.testing.assert_array_equal(sv[58:73], np.ones(15))
    np.testing.assert_allclose(sv[13:19], E_A[:6], rtol=1e-15)
    np.testing.assert_allclose(sv[4:13], XF_A, rtol=1e-15)
    assert sv[73] == sv[74] == 293.0


def test_fibre_failure_within_the_increment(fatigue_tables):
    # uniaxial stress 1.2 Xt1: the fibre index is 1.2, the matrix index 0
    strain = np.linalg.solve(stiffness(E_A), [1.2 * 2000, 0, 0, 0, 0, 0])
    stress, ddsdde, sv, _ = point(fatigue_tables, strain)
    e_deg = E_A * DEGR          # moduli, and the Poisson ratios follow de(1), de(2)
    np.testing.assert_allclose(ddsdde, stiffness(e_deg), rtol=1e-10)
    np.testing.assert_allclose(stress, stiffness(e_deg) @ strain, rtol=1e-10, atol=1e-9)
    np.testing.assert_allclose(sv[52:58], [2400, 0, 0, 0, 0, 0], rtol=1e-12, atol=1e-9)  # before the discount
    assert (sv[1], sv[44], sv[45]) == (1.0, 1.0, 0.0) and sv[2] < 1e-12
    np.testing.assert_allclose(sv[58:64], DEGR, rtol=1e-14)
    np.testing.assert_allclose(sv[64:73], DEGR, rtol=1e-14)
    np.testing.assert_allclose(sv[4:13], DEGR * XF_A, rtol=1e-14)
    np.testing.assert_allclose(sv[13:19], DEGR * E_A[:6], rtol=1e-14)
    # the extremes of the cycle from the returned stress and the intact strengths
    t, c = [0, 2, 4, 6, 7, 8], [1, 3, 5, 6, 7, 8]
    np.testing.assert_allclose(sv[19:25], np.maximum(0, stress / XF_A[t]), rtol=1e-12, atol=1e-15)
    np.testing.assert_allclose(sv[31:37], np.abs(stress / XF_A[c]), rtol=1e-12, atol=1e-15)


def test_shear_nonlinearity_is_symmetric(fatigue_tables):
    g = []
    for sign in (1.0, -1.0):
        strain = np.array([0, 0, 0, sign * 0.01, 0, 0])
        stress, ddsdde, sv, _ = point(fatigue_tables, strain)
        g.append(ddsdde[3, 3])
        assert stress[3] == pytest.approx(sign * 0.01 * ddsdde[3, 3], rel=1e-14)
    assert g[0] == g[1] == pytest.approx(E_A[3] / (1 + ETA * 0.01), rel=1e-13)


def test_cycle_synchronisation_saves_and_restores(fatigue_tables):
    zk = fatigue_tables
    zk.shokriehdata.cycleprops = step_column(algo=5)
    zk.shokriehdata.cycles = np.array([[10.0]])
    zk.jobdata.nsteps = 1
    strain = np.array([1e-3, 2e-3, 0, 0.004, 0, 0])
    _, _, sv1, backup1 = point(zk, strain, fresh_state(n=5.0), kinc=1, idcflag=1)
    assert (sv1[0], sv1[43]) == (10.0, 5.0)               # the solver's cycle, the cycles it jumped
    assert backup1[0] == 10.0 and backup1[43] == 5.0 and backup1[19] == 0.0   # saved before the update
    # the same cycle again, from a state changed since: the saved state is taken back
    later = sv1.copy()
    later[19] = 0.99
    later[1] = 0.5
    stress2, _, sv2, backup2 = point(zk, strain, later, backup1.copy(), kinc=1, idcflag=1)
    np.testing.assert_array_equal(sv2, sv1)
    np.testing.assert_array_equal(backup2, backup1)


def run_increments(zk, ends, dtime, statev=None, **kw):
    """Calls of increments ending at the step times `ends`; the cycle numbers after each."""
    sv = fresh_state(n=1.0) if statev is None else statev
    numbers = []
    for te in ends:
        _, _, sv, _ = point(zk, statev=sv, time=(te - dtime, te - dtime), dtime=dtime, **kw)
        numbers.append(sv[0])
    return numbers, sv


@pytest.mark.parametrize("period, dtime, ends, numbers", [
    (1.0, 0.5, [0.4, 0.5, 1.0, 1.5, 2.0], [1, 1, 11, 11, 21]),
    (0.3, 0.3, [0.3, 0.6, 0.9], [11, 21, 31]),
])
def test_cycle_ends(fatigue_tables, record, period, dtime, ends, numbers):
    zk = fatigue_tables
    zk.shokriehdata.cycleprops = step_column(algo=1, period=period, jmin=10.0)
    zk.jobdata.nsteps = 1
    got, sv = run_increments(zk, ends, dtime)
    assert got == numbers
    assert sv[43] == 10.0 and record()[0] == 0
    # the extremes are reset for the next cycle
    np.testing.assert_array_equal(sv[19:25], 0.0)
    np.testing.assert_array_equal(sv[25:31], HUGE)


@pytest.mark.parametrize("algo", [4, 7])
def test_jump_at_cycle_start(fatigue_tables, algo):
    zk = fatigue_tables
    zk.shokriehdata.cycleprops = step_column(algo=algo)
    zk.shokriehdata.dnfshok = 99.5
    zk.jobdata.nsteps = 1
    sv = fresh_state(n=1.0)
    _, _, sv, _ = point(zk, statev=sv, time=(0.0, 0.0))   # the first increment of the job: no jump
    assert (sv[0], sv[43]) == (1.0, 0.0)
    _, _, sv, _ = point(zk, statev=sv, time=(1.0, 1.0))   # a cycle starts
    assert (sv[0], sv[43]) == (101.0, 100.0)
    _, _, sv, _ = point(zk, statev=sv, time=(1.1, 1.1))   # within the cycle
    assert sv[0] == 101.0


def test_unknown_end_of_cycle_algorithm(fatigue_tables, record):
    zk = fatigue_tables
    zk.shokriehdata.cycleprops = step_column(algo=6)
    zk.jobdata.nsteps = 1
    numbers, sv = run_increments(zk, [1.0], 0.5)
    assert numbers == [1.0] and sv[43] == 0.0   # the held jump is 0: n advances by 0
    assert record() == (-2, "Unknown cycle jump flag in CycleCount")
    assert np.isfinite(sv[76]) and sv[76] != HUGE   # the allowable jumps were formed


def test_exhausted_life_fails_the_point(fatigue_tables):
    zk = fatigue_tables
    zk.shokriehdata.cycleprops = step_column(algo=1)
    zk.jobdata.nsteps = 1
    sv = fresh_state(n=1.0)
    sv[46] = 1.5                                  # component 1 has used up its life
    _, ddsdde, sv, _ = point(zk, statev=sv, time=(0.5, 0.5), dtime=0.5)
    assert (sv[1], sv[44]) == (1.0, 1.0)
    np.testing.assert_allclose(sv[13:19], DEGR * E_A[:6], rtol=1e-14)
    assert sv[76] == HUGE


@pytest.mark.parametrize("column, text", [
    (step_column(rows=9), "Too few cycle parameters in GetShokrieh: 9"),
    (np.zeros((10, 0), order="F"), "Step outside the cycle parameters in GetShokrieh: 1"),
])
def test_step_parameter_guards(fatigue_tables, record, column, text):
    zk = fatigue_tables
    zk.shokriehdata.cycleprops = column
    stress, ddsdde, sv, _ = point(zk, time=(0.5, 0.5), dtime=0.5)
    assert record() == (-3, text)
    np.testing.assert_allclose(ddsdde, stiffness(E_A), rtol=1e-12)   # as outside a fatigue step
    assert sv[0] == 0.0


def test_overwrite_flags_and_kstep(fatigue_tables):
    zk = fatigue_tables
    sv, backup = fresh_state(), np.zeros(77)
    r = point(zk, [1e-3, 0, 0, 0, 0, 0], sv, backup)
    assert r[2] is not sv and sv[13] == 0.0 and r[2][13] > 0.0
    r = point(zk, [1e-3, 0, 0, 0, 0, 0], sv, backup, overwrite_statev=1, overwrite_statev_backup=1)
    assert r[2] is sv and r[3] is backup and sv[13] > 0.0
    with pytest.raises(ValueError):
        zk.fatigue.getshokrieh(np.zeros(6), fresh_state(), np.zeros(6), np.zeros(6), PROPS, [0.0, 0.0], 0.1,
                               293.0, 0.0, 1, [1, 0, 0], 2, 1, 0, np.zeros(77))


def test_trace_for_the_debug_element_only(fatigue_tables, capfd, debug_element):
    zk = fatigue_tables
    zk.shokriehdata.cycleprops = step_column(algo=1)
    zk.jobdata.nsteps = 1
    debug_element(5)
    point(zk, time=(0.5, 0.5), dtime=0.5, noel=4)
    assert capfd.readouterr().out == ""
    point(zk, time=(0.5, 0.5), dtime=0.5, noel=5)
    labels = [t for t, _ in trace_items(capfd.readouterr().out)]
    expected = ["Stress", "old_stress", "Get data from shared arrays", "CycleProps current Step", "Fatigue?",
                "*" * 50, "*" * 50, "---------------- START Shokrieh  ----------------", "-- iDCFlag", "-- Time",
                "-- Time + dtime", "-- Temp", "-- Increment", "-- Strain", "-- Stress last ink", "-- isFatigue",
                "Used Properties for DDSDDE", "-- Current stiffness matrix", "-- Current stress",
                "-- Current Fiber failure index", "-- Current matrix failure index", "-- Fracture angle",
                "-- Total fiber failure index", "-- Total matrix failure index", "Apply degradation within cycle",
                "Sudden degradation static within cycle", "-- Fibre failure flag STAEV46(45)",
                "-- Matrix failure flag STAEV46(46)"] + ["-- dF"] * 9 + [
                "-- dE", "-- dnu", "-- eta_n/eta", "Stress Update?", "Save peak / bottom stresses",
                "Saved peak / bottom stresses", "Saved temperature values", "Bottom of cycle?", "Bottom of cycle?",
                "GetShokriehProperties"]
    assert labels[:len(expected)] == expected
    rest = labels[len(expected):]
    assert rest[-4:] == ["-- Cycle No. next cycle", "-- Cycle jump parameter", "Used Properties for DDSDDE",
                         "Update State variables"]
    assert "Apply sudden cyclic degradation" in rest


# ---------------------------------------------------------------- values that are not finite

STEP = [2e-4, 1e-3, 0.0, 0.0, 0.0, 0.0]  # direct strains only: no shear nonlinearity
# one increment's value that is not finite, and the jump algorithm of the step
SHOKRIEH_BAD = {
    "NaN strain": (dict(strain=with_entry(STEP, 1, np.nan)), 1),
    "infinite strain": (dict(strain=with_entry(STEP, 0, np.inf)), 1),
    "NaN temperature": (dict(temp=np.nan), 1),
    "NaN modulus": (dict(props=with_entry(with_entry(PROPS, 1, np.nan), 75, np.nan)), 1),
    "NaN transverse strength": (dict(props=with_entry(with_entry(PROPS, 10, np.nan), 84, np.nan)), 1),
    "NaN dnfshok": ("dnfshok", 4),
    "infinite dnfshok": ("dnfshok", 7),
}


@pytest.mark.parametrize("bad", SHOKRIEH_BAD, ids=list(SHOKRIEH_BAD))
def test_shokrieh_value_that_is_not_finite_changes_nothing(fatigue_tables, record, bad):
    """One increment with a value that is not finite stores nothing (state
    and backup as they came, zero stress and tangent); the history after it
    is the history without it: the stiffness of the moduli degraded by the
    state's factors."""
    zk = fatigue_tables
    change, algo = SHOKRIEH_BAD[bad]
    zk.shokriehdata.cycleprops = step_column(algo=algo)
    zk.jobdata.nsteps = 1
    starts = [0.0, 0.5, 1.0, 1.5, 2.0]  # increments of 0.5; the one from 1.0 starts cycle 2
    seen = []

    def history(with_bad):
        sv, backup = fresh_state(n=1.0), np.zeros(77)
        for t in starts:
            zk.shokriehdata.dnfshok = 99.5
            args = dict(strain=np.array(STEP) * (1.0 + t), time=(t, 0.0 if t == 0.0 else t + 1.0), dtime=0.5)
            if t == 1.0:
                if not with_bad:
                    continue
                if change == "dnfshok":
                    zk.shokriehdata.dnfshok = np.inf if "infinite" in bad else np.nan
                else:
                    args.update(change)
                zk.errorhandling.rsxerr(1)  # algorithm 7's cycle ends record their unknown count (-2)
                stress, ddsdde, sv_bad, backup_bad = point(zk, statev=sv.copy(), backup=backup.copy(), **args)
                seen.append(record())
                np.testing.assert_array_equal(sv_bad, sv)
                np.testing.assert_array_equal(backup_bad, backup)
                assert not stress.any() and not ddsdde.any()
                continue
            stress, ddsdde, sv, backup = point(zk, statev=sv, backup=backup, **args)
        return stress, ddsdde, sv, backup

    clean = history(False)
    got = history(True)
    status, message = seen[0]
    assert status == -3 and message.startswith("GetShokrieh: ") and message.endswith("; state kept")
    for g, w in zip(got, clean):
        np.testing.assert_array_equal(g, w)
    sv = got[2]
    assert np.isfinite(sv).all() and sv[0] == (101.0 if algo in (4, 7) else 21.0)  # jumps of 100 or 10
    de = sv[58:64]
    e = np.r_[E_A[:6] * de, E_A[6:8] * de[0], E_A[8] * de[1]]
    np.testing.assert_allclose(got[0], stiffness(e) @ (np.array(STEP) * 3.0), rtol=1e-12)


@pytest.mark.parametrize("value", [np.inf, -np.inf, np.nan])
@pytest.mark.parametrize("algo", [3, 5])
def test_cyclecount_refuses_a_tabulated_cycle_that_is_not_finite(fatigue_tables, record, algo, value):
    zk = fatigue_tables
    table = CYCLES.copy()
    table[2 if algo == 3 else 0, 0] = value  # the row algorithm 3 reads at time 2.4, or the first
    zk.shokriehdata.cycles = table
    assert count(zk, jumpalgo=algo) == (0.0, 5.0)
    assert record() == (-3, "Tabulated cycle not finite in CycleCount: %s" % ("nan" if np.isnan(value) else
                                                                             "%g" % value))


@pytest.mark.parametrize("value", [np.inf, np.nan])
def test_cycle_synchronisation_refuses_a_solver_cycle_that_is_not_finite(fatigue_tables, record, value):
    """A cycle of the message file that is not finite changes nothing: state
    and backup as they came, zero stress and tangent; a finite one then
    synchronises as ever (the solver's cycle, the cycles it jumped)."""
    zk = fatigue_tables
    zk.shokriehdata.cycleprops = step_column(algo=5)
    zk.jobdata.nsteps = 1
    strain = np.array([1e-3, 2e-3, 0, 0.004, 0, 0])
    sv0, backup0 = fresh_state(n=5.0), np.zeros(77)
    zk.shokriehdata.cycles = np.array([[value]])
    stress, ddsdde, sv, backup = point(zk, strain, sv0.copy(), backup0.copy(), kinc=1, idcflag=1)
    np.testing.assert_array_equal(sv, sv0)
    np.testing.assert_array_equal(backup, backup0)
    assert not stress.any() and not ddsdde.any()
    assert record() == (-3, "Tabulated cycle not finite in CycleCount: %s" % ("nan" if np.isnan(value) else "inf"))
    zk.shokriehdata.cycles = np.array([[10.0]])
    _, _, sv, backup = point(zk, strain, sv0.copy(), backup0.copy(), kinc=1, idcflag=1)
    assert (sv[0], sv[43], backup[0]) == (10.0, 5.0, 10.0)
