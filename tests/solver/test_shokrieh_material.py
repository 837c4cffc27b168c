"""The woven-ply fatigue material routine umat_shokrieh of module toplevel,
against the Shokrieh ply law called directly (fatigue.getshokrieh) and NumPy
transcriptions of the ply rotation, the mean stress and the tangent."""
import numpy as np
import pytest

from conftest import trace_items
from fixtures.arrays import with_entry
from fixtures.conventions import CYCLIC as CYC, NDIRECT, USERMAT_NAMES
from fixtures.shokrieh import props as shokrieh_props

HUGE = np.finfo(float).max
NALL = 312


# element slot i -> 3-D slot (plane stress, axisymmetric, solid)
SLOTS = {3: [0, 1, 3], 4: [0, 2, 1, 4], 6: [0, 1, 2, 3, 4, 5]}


def expand(v, ntens):
    out = np.zeros(6)
    out[SLOTS[ntens]] = v
    return out


def initialised(cyclic=False, nall=NALL, statev=None):
    """A point's state after its initialisation (from zeros or from statev)."""
    sv = np.zeros(nall) if statev is None else statev.copy()
    start = 0.0 if cyclic else 1.0
    for ply in (1, 78):                 # 0-based start of each ply's 77 slots
        sv[ply] = sv[ply + 43] = start
        sv[ply + 58:ply + 73] = 1.0
    sv[sv.size // 2 - 1] = 0.0
    sv[156:312] = sv[:156]
    return sv


def umat(zk, ntens=6, statev=None, props=None, stress=None, stran=None, dstran=None, jstep=(1, 0, 0, 0), kinc=1,
         noel=1, sse=5.0, time=(0.2, 0.2), dtime=0.1, temp=293.0, **kw):
    stress = np.zeros(ntens) if stress is None else np.asarray(stress, float)
    statev = np.zeros(NALL) if statev is None else statev
    props = shokrieh_props() if props is None else props
    stran = np.zeros(ntens) if stran is None else np.asarray(stran, float)
    dstran = np.zeros(ntens) if dstran is None else np.asarray(dstran, float)
    eye = np.eye(3)
    return zk.toplevel.umat_shokrieh(stress, statev, sse, 1.5, 2.5, 0.0, np.zeros(ntens), np.zeros(ntens), 0.0,
                                     stran, dstran, list(time), dtime, temp, 0.0, 0.0, 0.0, "WOVEN", 3,
                                     ntens - 3, props, [0.0] * 3, eye, 0.75, 1.0, eye, eye, noel, 2, 3, 4,
                                     list(jstep), kinc, **kw)


def ply_law(zk, stress, statev, strain, dstrain, props, iszflag=1, kinc=1, noel=1, time=(0.2, 0.2), dtime=0.1,
            temp=293.0):
    """fatigue.getshokrieh on one ply's 77 slots and backup (copies)."""
    return zk.fatigue.getshokrieh(stress, statev.copy(), strain, dstrain, props, np.array(time), dtime, temp, 0.0,
                                  noel, [1, 0, 0, 0], kinc, iszflag, 0, statev.copy())


def strain_rotation(theta):
    """Nye strains (engineering shears) in axes turned by theta about axis 3,
    from the tensor rotation R eps R^T."""
    c, s = np.cos(theta), np.sin(theta)
    r = np.array([[c, s, 0.0], [-s, c, 0.0], [0.0, 0.0, 1.0]])
    pairs = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]
    t = np.zeros((6, 6))
    for j, (k, l) in enumerate(pairs):
        e = np.zeros((3, 3))
        e[k, l] = e[l, k] = 1.0 if k == l else 0.5
        e = r @ e @ r.T
        t[:, j] = [e[a, b] * (1.0 if a == b else 2.0) for a, b in pairs]
    return t


@pytest.fixture
def tables(fatigue_tables, record):
    return fatigue_tables


@pytest.mark.parametrize("ntens", [3, 4, 6])
def test_single_ply_is_the_ply_law(tables, record, ntens):
    zk = tables
    rng = np.random.default_rng(ntens)
    stran = rng.normal(scale=1e-3, size=ntens)
    dstran = rng.normal(scale=1e-4, size=ntens)
    old = rng.normal(scale=10.0, size=ntens)
    props = shokrieh_props()
    stress, statev, ddsdde, sse, spd, scd, pnewdt = umat(zk, ntens, stress=old, stran=stran, dstran=dstran,
                                                         props=props)
    assert record()[0] == 0
    start = initialised()
    s3, c3, ply, backup = ply_law(zk, expand(old, ntens), start[1:78], expand(stran, ntens),
                                  expand(dstran, ntens), props, iszflag=0 if ntens == 3 else 1)
    k = SLOTS[ntens]
    np.testing.assert_allclose(stress, s3[k], rtol=1e-13, atol=1e-10)
    np.testing.assert_allclose(ddsdde, c3[np.ix_(k, k)], rtol=1e-13)
    ply[76] = HUGE if ply[76] == 0.0 else ply[76]
    np.testing.assert_array_equal(statev[1:78], ply)
    np.testing.assert_array_equal(statev[157:234], backup)
    # nothing else changed but the angle and the cycles-to-failure slot of ply 2
    want = start.copy()
    want[1:78], want[157:234], want[154] = ply, backup, HUGE
    np.testing.assert_array_equal(statev, want)
    assert sse == pytest.approx(5.0 + np.sum((old + 0.5 * (stress - old)) * dstran), rel=1e-14)
    assert (spd, scd, pnewdt) == (1.5, 2.5, 0.75)


@pytest.mark.parametrize("angle", [45.0, 30.0])
def test_woven_ply(tables, record, angle):
    zk = tables
    props = shokrieh_props(angle)
    stran = np.array([1e-3, 0, 0, 0, 0, 0]) if angle == 45.0 else np.array([8e-4, -3e-4, 1e-4, 6e-4, 2e-4, -1e-4])
    dstran = 0.1 * stran
    old = np.array([5.0, 1.0, 0.5, 2.0, -1.0, 0.3])
    stress, statev, ddsdde, sse, *_ = umat(zk, 6, stress=old, stran=stran, dstran=dstran, props=props)
    assert record()[0] == 0 and statev[0] == angle
    start = initialised()
    t = [strain_rotation(np.radians(a)) for a in (angle, -angle)]
    plies = []
    for k, (first, bk) in enumerate([(1, 157), (78, 234)]):
        ts = np.linalg.inv(t[k]).T                      # the stress form of the rotation
        s, c, ply, backup = ply_law(zk, ts @ old, start[first:first + 77], t[k] @ stran, t[k] @ dstran, props)
        ply[76] = HUGE if ply[76] == 0.0 else ply[76]
        np.testing.assert_allclose(statev[first:first + 77], ply, rtol=1e-12, atol=1e-15)   # rounding of T
        np.testing.assert_array_equal(statev[bk:bk + 77], backup)
        plies.append((s, c))
    if angle == 45.0:
        # equal direct strains, shears of equal size and opposite sign: so the plies' stresses
        sv_stress = statev[53:59], statev[130:136]   # each ply's stress before degradation
        assert abs(sv_stress[0][3]) > 1.0
        np.testing.assert_allclose(sv_stress[0][:3], sv_stress[1][:3], rtol=1e-12)
        np.testing.assert_allclose(sv_stress[0][3], -sv_stress[1][3], rtol=1e-12)
    want = 0.5 * sum(tk.T @ s for tk, (s, _) in zip(t, plies))
    np.testing.assert_allclose(stress, want, rtol=1e-12, atol=1e-9)
    # central differences of the two linear ply maps T' C T
    mean = lambda e: 0.5 * sum(tk.T @ c @ tk @ e for tk, (_, c) in zip(t, plies))
    total = stran + dstran
    cd = np.column_stack([(mean(total + h) - mean(total - h)) / 2e-6 for h in 1e-6 * np.eye(6)])
    np.testing.assert_allclose(ddsdde, cd, rtol=1e-8, atol=1e-6 * np.abs(cd).max())
    assert sse == pytest.approx(5.0 + np.sum((old + 0.5 * (stress - old)) * dstran), rel=1e-13)


@pytest.mark.parametrize("jstep2, start", [(6, 0.0), (7, 0.0), (1, 1.0), (0, 1.0)])
def test_fresh_point_start(tables, jstep2, start):
    # increment 0: the ply law does not synchronise cycles, so the start values stay visible
    _, statev, *_ = umat(tables, 6, stran=[1e-4, 0, 0, 0, 0, 0], jstep=(1, jstep2, 1, 0), kinc=0,
                         props=shokrieh_props(30.0))
    init = initialised(cyclic=start == 0.0)
    for first in (1, 78):
        assert statev[first] == statev[first + 43] == start     # cycle number, last jump
        np.testing.assert_array_equal(statev[first + 58:first + 73], 1.0)
    np.testing.assert_array_equal(statev[156:312], init[:156])   # the backup half as initialised


def used_state(factor=0.5):
    sv = initialised()
    sv[1:78][58:73] = factor
    sv[78:155][58:73] = factor
    sv[20] = 0.25
    return sv


@pytest.mark.parametrize("statev, kinc, again", [
    (lambda: np.r_[used_state()[:311], HUGE], 1, True),     # the fresh-state marker
    (lambda: np.r_[used_state()[:311], 9.9e34], 0, True),
    (lambda: np.r_[used_state()[:311], HUGE], 2, False),    # only in the first increment
    (lambda: used_state(), 1, False),                       # a used point keeps its state
    (lambda: np.r_[np.zeros(156), used_state()[156:]], 1, True),   # the first half all zero
    (lambda: np.r_[used_state(), np.zeros(88), HUGE], 1, True),  # nallstatv 400: marker in slot 400
])
def test_initialised_again(tables, statev, kinc, again):
    sv0 = statev()
    _, sv, *_ = umat(tables, 6, statev=sv0, kinc=kinc, stran=[1e-4, 0, 0, 0, 0, 0])
    assert (sv[59] == 1.0) == again and (sv[136] == 1.0) == again
    if again:
        np.testing.assert_array_equal(sv[156:312], initialised(statev=sv0)[:156])
        assert sv[-1] == (0.0 if sv0.size == NALL else HUGE)   # a marker beyond slot 312 stays
    else:
        np.testing.assert_array_equal(sv[156:312], sv0[156:312])


STAR = "*" * 50


@pytest.mark.parametrize("ntens, jstep2, kinc, angle", [(3, 6, 1, 45.0), (4, 1, 2, 0.0), (6, 1, 1, 0.0)])
def test_traces(tables, capfd, debug_element, ntens, jstep2, kinc, angle):
    zk = tables
    debug_element(7)
    capfd.readouterr()
    umat(zk, ntens, noel=8, props=shokrieh_props(angle))
    assert capfd.readouterr().out == ""
    old = np.arange(1.0, ntens + 1.0)
    stran = np.full(ntens, 1e-4)
    stress, statev, ddsdde, *_ = umat(zk, ntens, noel=7, stress=old, stran=stran, dstran=0.5 * stran,
                                      jstep=(1, jstep2, 1, 0), kinc=kinc, props=shokrieh_props(angle),
                                      statev=None if kinc <= 1 else initialised())
    items = trace_items(capfd.readouterr().out)
    labels = [label for label, _ in items]
    n_top = labels.index("Angle") + 1
    kind = {3: "Shell elements", 4: "Axis elements", 6: "Solid elements"}[ntens]
    assert labels[:n_top] == (
        [STAR, STAR, "---------------- START TopLevel  ----------------", "JSTEP(2)"]
        + (["THIS IS AN DC ANALYSIS"] if jstep2 == 6 else []) + ["STATEV(NALLSTATV)"]
        + (["SET INITIAL VALUES"] if kinc <= 1 else [])
        + [kind, "-- Element No.", "-- Section Point", "-- LAYER", "-- Time", "-- Time + dtime",
           "-- StepTime + dtime", "-- Increment", "-- Old strain", "-- dstran", "-- New strain", "-- Stress",
           "-- INPUT DDSDDE", "Rewritten strains", "Rewritten strain increments", "Rewritten stresses", "Angle"])
    assert labels[-4:] == ["SDV", "SDV", "-- Tangent stiffness output", "-- Stress output"]
    top = dict(items[:n_top])
    assert (top["JSTEP(2)"], top["-- Element No."], top["-- Section Point"], top["-- LAYER"]) == (jstep2, 7, 4, 3)
    assert top["-- Increment"] == kinc and top["STATEV(NALLSTATV)"] == 0.0
    assert top["-- Time + dtime"] == pytest.approx(0.3) and top["-- StepTime + dtime"] == pytest.approx(0.3)
    assert top["Angle"] == pytest.approx(np.radians(angle), rel=1e-15)
    np.testing.assert_allclose(top["-- New strain"], 1.5 * stran, rtol=1e-15)
    np.testing.assert_allclose(top["Rewritten stresses"], expand(old, ntens), rtol=1e-15)
    end = [v for _, v in items[-4:]]
    assert end[:2] == [[78, statev[77]], [155, statev[154]]]
    np.testing.assert_allclose(end[2], ddsdde.ravel(order="F"), rtol=1e-15)
    np.testing.assert_allclose(end[3], stress, rtol=1e-15)
    # each ply receives the old stress in its own axes (woven: rotated by the stress form)
    ply_in = [v for label, v in items[n_top:] if label == "old_stress"]
    angles = (angle, -angle) if angle else (0.0,)
    assert len(ply_in) == len(angles)
    for a, v in zip(angles, ply_in):
        ts = np.linalg.inv(strain_rotation(np.radians(a))).T
        np.testing.assert_allclose(v, ts @ expand(old, ntens), rtol=1e-13, atol=1e-13)


@pytest.mark.parametrize("kw, text", [
    (dict(statev=np.zeros(311)), "(nallstatv >= 312) failed for 2nd keyword nallstatv: umat_shokrieh:nallstatv=311"),
    (dict(nallstatv=400), "(shape(statev, 0) == nallstatv) failed for 2nd keyword nallstatv: "
                          "umat_shokrieh:nallstatv=400"),
    (dict(ntens=5), "(ntens == 3 || ntens == 4 || ntens == 6) failed for 1st keyword ntens: umat_shokrieh:ntens=5"),
    (dict(props=shokrieh_props()[:149]), "(nprops >= 150 && (nprops <= 150 || nprops >= 159)) failed for 3rd keyword "
                                     "nprops: umat_shokrieh:nprops=149"),
    (dict(props=np.r_[shokrieh_props(), np.zeros(5)]), "(nprops >= 150 && (nprops <= 150 || nprops >= 159)) failed "
                                                   "for 3rd keyword nprops: umat_shokrieh:nprops=155"),
])
def test_refused_counts(tables, zerror, kw, text):
    ntens = kw.pop("ntens", 6)
    statev = kw.setdefault("statev", np.zeros(NALL))
    before = statev.copy()
    with pytest.raises(zerror) as e:
        umat(tables, ntens, **kw)
    assert str(e.value) == text
    np.testing.assert_array_equal(statev, before)


def test_temperature_laws_accepted(tables, record):
    stress, *_ = umat(tables, 6, props=shokrieh_props(laws=True), stran=[1e-4, 0, 0, 0, 0, 0])
    assert record()[0] == 0 and stress[0] > 0


# ---------------------------------------------------------------- values that are not finite

WOVEN_BAD = {
    "NaN strain": dict(stran=with_entry(np.zeros(6), 2, np.nan)),
    "infinite strain increment": dict(dstran=with_entry(np.zeros(6), 3, np.inf)),
    "NaN stress": dict(stress=with_entry(np.zeros(6), 0, np.nan)),
    "NaN temperature": dict(temp=np.nan),
    "NaN matrix strength": dict(props=with_entry(with_entry(shokrieh_props(30.0), 10, np.nan), 84, np.nan)),
}


@pytest.mark.parametrize("angle", [0.0, 30.0])
@pytest.mark.parametrize("bad", WOVEN_BAD, ids=list(WOVEN_BAD))
def test_a_value_that_is_not_finite_changes_nothing(tables, record, bad, angle):
    """One increment with a value that is not finite stores nothing (state,
    stress and energy as they came, a zero tangent); the history after it is
    the history without it."""
    zk = tables
    props = shokrieh_props(angle)
    strains = [np.array([1e-3, -2e-4, 1e-4, 5e-4, 0, 2e-4]) * f for f in (1.0, 2.0, 3.0)]

    def history(with_bad):
        sv, stress, sse = np.zeros(NALL), np.zeros(6), 0.0
        for k, (e0, e1) in enumerate(zip([np.zeros(6)] + strains, strains), 1):
            args = dict(stran=e0, dstran=e1 - e0, props=props, kinc=k, time=(0.1 * k, 0.1 * k))
            if k == 2:  # the bad increment, or none
                if with_bad:
                    args.update({"stress": stress.copy(), **WOVEN_BAD[bad]})
                    s_bad, sv_bad, c_bad, sse_bad, *_ = umat(zk, 6, statev=sv.copy(), sse=sse, **args)
                    np.testing.assert_array_equal(sv_bad, sv)
                    np.testing.assert_array_equal(s_bad, args["stress"])
                    assert sse_bad == sse and not c_bad.any()
                continue
            stress, sv, c, sse, *_ = umat(zk, 6, statev=sv, stress=stress, sse=sse, **args)
        return stress, sv, c, sse

    clean = history(False)
    assert record()[0] == 0
    got = history(True)
    status, message = record()
    assert status == -3 and message.startswith("umat_shokrieh: ") and message.endswith("; state kept")
    for g, w in zip(got, clean):
        np.testing.assert_array_equal(g, w)
    assert np.isfinite(got[1]).all()


# ---------------------------------------------------------------- the ANSYS USERMAT entry

def usermat_args(ncomp=6, angle=30.0, nstatev=NALL, props=None):
    rng = np.random.default_rng(ncomp)
    values = [3, 11, 2, 1, 4, 1, 1, NDIRECT[ncomp], ncomp - NDIRECT[ncomp], 0.2, 0.1, 293.0,
              0.0, rng.normal(size=ncomp), np.zeros(nstatev), np.full(1, 0.25), np.full(1, 7.0), np.full(1, 7.0),
              rng.normal(scale=1e-3, size=ncomp), rng.normal(scale=1e-4, size=ncomp), np.zeros(ncomp),
              shokrieh_props(angle) if props is None else props, np.array([1.0, 2.0, 3.0]), np.full(1, 7.0), np.eye(3),
              np.eye(3), np.zeros(2)] + [np.full(1, 7.0) for _ in range(8)]
    return dict(zip(USERMAT_NAMES, values))


def spy(log):
    """A UMAT function of the bridge's 37 arguments that keeps a copy of them."""
    names = ["a%d" % k for k in range(37)]
    scope = {"log": log, "np": np}
    exec("def f(%s):\n    log.append([np.array(x, copy=True) if isinstance(x, np.ndarray) else x for x in [%s]])"
         % (",".join(names), ",".join(names)), scope)
    return scope["f"]


def test_usermat_is_umat_through_the_bridge(tables, record):
    zk = tables
    log = []
    zk.wrapper.abq_umat_to_ansys_usermat(spy(log), **usermat_args())
    zk.errorhandling.rsxerr(1)   # the spy leaves a zero tangent, which the bridge cannot invert
    got = log[0]
    # what the bridge hands over: its name, the step array, six components of the cyclic input
    args = usermat_args()
    assert got[18] == "ABQ_WRAPPER" + " " * 69 and got[30].tolist() == [1, 2147483647, 1, 0]
    np.testing.assert_array_equal(got[0], args["stress"][CYC])
    np.testing.assert_array_equal(got[10], args["strain"][CYC])
    assert got[32:] == [3, 3, 6, NALL, 150]
    # umat_shokrieh called directly with those arguments (Nye order)
    stress, statev, ddsdde, sse, *_ = zk.toplevel.umat_shokrieh(got[0], got[1], *got[3:18], got[18], got[32], got[33], *got[19:32])
    keycut, dsdepl, epszz = zk.toplevel.usermat_shokrieh(**args)
    assert record()[0] == 0 and keycut == 0
    np.testing.assert_array_equal(args["stress"], stress[CYC])
    np.testing.assert_array_equal(dsdepl, ddsdde[np.ix_(CYC, CYC)])
    np.testing.assert_array_equal(args["ustatev"], statev)
    assert args["sedel"][0] == sse and statev[0] == 30.0
    # the compiled routine as the bridge's function gives the same
    b = usermat_args()
    zk.wrapper.abq_umat_to_ansys_usermat(zk.toplevel.umat_shokrieh._cpointer, **b)
    for name in ("stress", "ustatev", "sedel", "tsstif"):
        np.testing.assert_array_equal(b[name], args[name])


@pytest.mark.parametrize("kw, text", [
    (dict(nstatev=311), "(nstatev >= 312) failed for 2nd keyword nstatev: usermat_shokrieh:nstatev=311"),
    (dict(props=shokrieh_props()[:149]), "(nprop >= 150 && (nprop <= 150 || nprop >= 159)) failed for 3rd keyword "
                                     "nprop: usermat_shokrieh:nprop=149"),
])
def test_usermat_refused_counts(tables, zerror, kw, text):
    args = usermat_args(**kw)
    with pytest.raises(zerror) as e:
        tables.toplevel.usermat_shokrieh(**args)
    assert str(e.value) == text and not args["ustatev"].any()
