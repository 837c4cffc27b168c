"""The truss and impactor user elements of module toplevel: uel_truss and
uel_impact (implicit solver, UEL list), vuel_truss and vuel_impact (explicit
solver, a block of bars, VUEL list)."""
import numpy as np
import pytest

from fixtures.elements import BAR as ALUMINIUM  # E, density, area

BAR = np.array([[0.0, 2.0], [0.0, 0.0], [0.0, 0.0]])  # nodes in the columns


def uel_args(coords=BAR, u=None, props=(200.0, 0.0, 1.0), lflags=(1, 1, 1, 0), nrhs=1, du=None, v=None, a=None,
             svars=None, energy=None, params=(0.0, 0.25, 0.5), dtime=0.1, loads=(), pnewdt=1.0, kstep=1, kinc=1,
             time=(0.0, 0.0), jprops=(0, 0, 0), nsvars=12):
    """Keyword arguments of a UEL call (loads: (type, magnitude, increment) triples)."""
    mdload = max(len(loads), 1)
    jdltyp = np.zeros((mdload, 1), np.int32)
    adlmag, ddlmag = np.zeros((mdload, 1)), np.zeros((mdload, 1))
    for i, (t, m, dm) in enumerate(loads):
        jdltyp[i, 0], adlmag[i, 0], ddlmag[i, 0] = t, m, dm
    return dict(svars=np.zeros(nsvars) if svars is None else svars, energy=np.zeros(8) if energy is None else energy,
                nrhs=nrhs, props=np.array(props, float), coords=np.asarray(coords, float),
                u=np.zeros(6) if u is None else np.asarray(u, float),
                du=np.zeros((6, nrhs)) if du is None else du, v=np.zeros(6) if v is None else v,
                a=np.zeros(6) if a is None else a, jtype=1, time=list(time), dtime=dtime, kstep=kstep, kinc=kinc,
                jelem=1, params=list(params), ndload=len(loads), jdltyp=jdltyp, adlmag=adlmag,
                predef=np.zeros((2, 1, 2)), lflags=np.array(lflags, np.int32), ddlmag=ddlmag, pnewdt=pnewdt,
                jprops=np.array(jprops, np.int32), period=1.0)


def reference(k):
    """A NumPy transcript of the truss element for the request of the call k."""
    E, rho, A = k["props"][:3]
    x = k["coords"]
    d = x[:, 1] - x[:, 0]
    L0 = np.linalg.norm(d)
    te = np.zeros((2, 6))
    te[0, :3] = te[1, 3:] = d / L0
    nrhs = k["nrhs"]
    ue, due = te @ k["u"], te @ k["du"]
    ak, am = E * A / L0, 0.5 * A * rho * L0
    w = te[0] - te[1]
    kg = ak * np.outer(w, w)
    rhs, amat = np.zeros((6, nrhs)), np.zeros((6, 6))
    sv, en = k["svars"].copy(), k["energy"].copy()
    el = ue[1] - ue[0]
    F = ak * el
    f = te.T @ [-F, F]
    alpha, beta = k["params"][:2]
    proc, op, pert = k["lflags"][0], k["lflags"][2], k["lflags"][3]
    a, v = k["a"], k["v"]

    def perturbation(j):
        dF = ak * (due[1, j] - due[0, j])
        rhs[:, j] = te.T @ [dF, -dF]
        return dF

    def pert_energy(dF):
        dd = due[1, 0] - due[0, 0]
        en[1] = 0.5 * F * dd + 0.5 * el * dF + 0.5 * dd * dF

    if op == 1 and proc in (1, 2):
        amat = kg
        if pert == 0:
            loc = np.zeros((2, nrhs))
            loc[:, 0] = [F, -F]
            for i in range(k["ndload"]):
                if k["jdltyp"][i, 0] == 1001:
                    loc[1, 0] += k["adlmag"][i, 0]
                    en[7] += (k["adlmag"][i, 0] - 0.5 * k["ddlmag"][i, 0]) * due[1, 0]
                    if nrhs == 2:
                        loc[1, 1] += k["ddlmag"][i, 0]
            rhs = te.T @ loc
            en[1] = 0.5 * F * el
        else:
            pert_energy(perturbation(0))
    elif op == 1 and proc in (11, 12):
        amat = (1 + alpha) * kg + am / (beta * k["dtime"] ** 2) * np.eye(6)
        rhs[:, 0] = -am * a - ((1 + alpha) * f - alpha * sv[:6])
        sv[6:12], sv[:6] = sv[:6].copy(), f
        en[0], en[1] = 0.5 * am * v @ v, 0.5 * F * el
    elif op == 2:
        amat = kg
    elif op == 4:
        amat = am * np.eye(6)
    elif op == 5:
        rhs[:, 0] = -am * a - (1 + alpha) * f + 0.5 * alpha * (sv[:6] + sv[6:12])
    elif op == 6:
        amat = am * np.eye(6)
        rhs[:, 0] = -f
        sv[:6] = f
        en[0], en[1] = 0.5 * am * v @ v, 0.5 * F * el
    elif op == 100 and proc in (1, 2, 41):
        if proc == 41:
            for j in range(min(nrhs, 2)):
                perturbation(j)
        else:
            pert_energy(perturbation(0))
        sv[:] = 0.0
        sv[:6] = rhs[:, 0]
    return rhs, amat, sv, en


def test_uel_bar_example(zk):
    rhs, amatrx, svars, energy, pnewdt = zk.toplevel.uel_truss(**uel_args(u=[0, 0, 0, 0.01, 0, 0]))
    np.testing.assert_allclose(rhs[:, 0], [1, 0, 0, -1, 0, 0], atol=1e-14)
    assert energy[1] == pytest.approx(0.005)
    expected = np.zeros((6, 6))
    expected[0, 0] = expected[3, 3] = 100.0
    expected[0, 3] = expected[3, 0] = -100.0
    np.testing.assert_allclose(amatrx, expected, atol=1e-12)
    assert pnewdt == 1.0 and not svars.any()


@pytest.mark.parametrize("direction", [(0, 1, 0), (0, 3, 4), (1, -2, 2)])
def test_uel_bar_in_space(zk, direction):
    d = np.array(direction, float)
    coords = np.column_stack([[1.0, 2.0, 3.0], [1.0, 2.0, 3.0] + d])
    L0, c = np.linalg.norm(d), d / np.linalg.norm(d)
    u = np.r_[np.zeros(3), 0.01 * c + 0.003 * np.cross(c, [1, 0, 0])]  # elongation 0.01 plus a transverse part
    rhs, amatrx, _, energy, _ = zk.toplevel.uel_truss(**uel_args(coords=coords, u=u))
    ak = 200.0 / L0
    np.testing.assert_allclose(rhs[:, 0], ak * 0.01 * np.r_[c, -c], atol=1e-12)
    np.testing.assert_allclose(amatrx, ak * np.outer(np.r_[c, -c], np.r_[c, -c]), atol=1e-12)
    assert energy[1] == pytest.approx(0.5 * ak * 0.01 ** 2)


REQUESTS = [  # (lflags, nrhs, loads)
    ((1, 1, 1, 0), 1, ()),
    ((2, 1, 1, 0), 2, ((1001, 3.0, 0.5), (7, 9.0, 9.0), (1001, -1.0, 0.25))),
    ((1, 1, 1, 1), 1, ()),
    ((11, 1, 1, 0), 1, ()),
    ((12, 1, 1, 0), 1, ()),
    ((1, 1, 2, 0), 1, ()),
    ((11, 1, 4, 0), 1, ()),
    ((11, 1, 5, 0), 1, ()),
    ((12, 1, 6, 0), 1, ()),
    ((1, 1, 100, 1), 1, ()),
    ((41, 1, 100, 1), 2, ()),
    ((41, 1, 100, 1), 1, ()),
    ((41, 1, 1, 0), 1, ()),
    ((11, 1, 100, 0), 1, ()),
    ((1, 1, 3, 0), 2, ()),
]


@pytest.mark.parametrize("lflags, nrhs, loads", REQUESTS)
def test_uel_requests_against_transcript(zk, lflags, nrhs, loads):
    rng = np.random.default_rng(sum(lflags) + nrhs)
    coords = rng.normal(size=(3, 2))
    k = uel_args(coords=coords, u=rng.normal(scale=1e-2, size=6), props=ALUMINIUM, lflags=lflags,
                 nrhs=nrhs, du=rng.normal(scale=1e-3, size=(6, nrhs)), v=rng.normal(size=6),
                 a=rng.normal(size=6), svars=rng.normal(size=14), energy=rng.normal(size=8),
                 params=(-0.05, 0.275625, 0.55), loads=loads)
    k["du"] = np.asfortranarray(k["du"])
    rhs, amatrx, svars, energy, pnewdt = zk.toplevel.uel_truss(**k)
    ref = reference(k)
    for got, want in zip((rhs, amatrx, svars, energy), ref):
        np.testing.assert_allclose(got, want, rtol=1e-12, atol=1e-12 * np.abs(want).max(initial=1.0))
    assert pnewdt == 1.0


def test_uel_dynamic_without_time_step(zk, record):
    k = uel_args(u=[0, 0, 0, 0.01, 0, 0], props=(200.0, 1.0, 1.0), lflags=(11, 1, 1, 0), dtime=0.0)
    rhs, amatrx, *_ = zk.toplevel.uel_truss(**k)
    assert np.isfinite(amatrx).all() and amatrx[0, 0] == pytest.approx(100.0)
    status, message = record()
    assert status == -3 and message.startswith("Zero or invalid beta dtime^2 in uel_truss")


def test_uel_coincident_nodes_stay_finite(zk, record):
    rhs, amatrx, svars, energy, _ = zk.toplevel.uel_truss(**uel_args(coords=np.zeros((3, 2)),
                                                                     lflags=(11, 1, 1, 0)))
    assert all(np.isfinite(x).all() for x in (rhs, amatrx, svars, energy))
    assert record()[0] == -2


def test_uel_copy_and_overwrite(zk):
    k = uel_args(u=[0, 0, 0, 0.01, 0, 0], lflags=(11, 1, 1, 0))
    svars, energy = k["svars"], k["energy"]
    out = zk.toplevel.uel_truss(**k)
    assert out[2] is not svars and not svars.any() and out[2].any()
    out = zk.toplevel.uel_truss(**k, overwrite_svars=1, overwrite_energy=1)
    assert out[2] is svars and out[3] is energy and svars.any()
    k["svars"] = [0.0] * 12
    assert type(zk.toplevel.uel_truss(**k)[2]) is np.ndarray


# ---------------------------------------------------------------- vuel_truss

def vuel_args(coords, u=None, props=(200.0, 2.0, 1.0), lflags=(17, 1, 2), nsvars=2, jdltyp=0, adlmag=None):
    nb = coords.shape[0]
    z = np.zeros((nb, 6))
    return dict(nsvars=nsvars, props=np.array(props, float), jprops=np.zeros(2, np.int32), coords=coords,
                u=z if u is None else u, du=z, v=z, a=z, jtype=1, jelem=np.arange(1, nb + 1, dtype=np.int32),
                time=[0.0, 0.0], period=1.0, dtimecur=1e-6, dtimeprev=1e-6, kstep=1, kinc=1,
                lflags=np.array(lflags, np.int32), dmassscalefactor=np.ones(nb), predef=np.zeros((nb, 2, 1, 2)),
                jdltyp=jdltyp, adlmag=np.zeros(nb) if adlmag is None else adlmag)


def block(rng, nb):
    a = rng.normal(size=(nb, 3))
    b = a + rng.normal(size=(nb, 3))
    return np.asfortranarray(np.stack([a, b], axis=1))  # (nb, node, coordinate)


def test_vuel_mass(zk):
    coords = block(np.random.default_rng(1), 4)
    rhs, amass, dt, svars, energy = zk.toplevel.vuel_truss(**vuel_args(coords, lflags=(17, 1, 1)))
    L0 = np.linalg.norm(coords[:, 1] - coords[:, 0], axis=1)
    expected = 0.5 * 2.0 * 1.0 * L0[:, None, None] * np.eye(6)
    np.testing.assert_allclose(amass, expected, rtol=1e-14)
    assert not rhs.any() and not dt.any() and not svars.any() and not energy.any()


def test_vuel_force_energy_and_stable_increment(zk):
    rng = np.random.default_rng(2)
    coords = block(rng, 5)
    d = coords[:, 1] - coords[:, 0]
    L0 = np.linalg.norm(d, axis=1)
    c = d / L0[:, None]
    stretch = np.array([1.1, 0.9, 1.0, 1.5, 0.5])
    u = np.zeros((5, 6))
    u[:, 3:] = c * (L0 * (stretch - 1))[:, None] + rng.normal(scale=0.1, size=(5, 3)) * 0  # axial motion of node 2
    E, rho, A = 200.0, 2.0, 1.0
    k = vuel_args(coords, u=u, props=(E, rho, A))
    rhs, amass, dt, svars, energy = zk.toplevel.vuel_truss(**k)
    L = L0 * stretch
    Ac = A * L0 / L
    F = np.log(stretch) * E * Ac
    np.testing.assert_allclose(svars, np.column_stack([L, F]), rtol=1e-12, atol=1e-13)
    np.testing.assert_allclose(rhs, np.column_stack([-F[:, None] * c, F[:, None] * c]), rtol=1e-12, atol=1e-13)
    np.testing.assert_allclose(dt, 0.99 * np.sqrt(rho * A * L0 / (E * Ac / L)), rtol=1e-12)
    np.testing.assert_allclose(energy[:, 2], 0.5 * F * L, rtol=1e-12, atol=1e-13)
    assert not np.delete(energy, 2, axis=1).any() and not amass.any()
    # nothing is carried from one call to the next
    again = zk.toplevel.vuel_truss(**k)
    np.testing.assert_array_equal(again[3], svars)
    np.testing.assert_array_equal(again[4], energy)


def test_vuel_zero_lengths_stay_finite(zk, record):
    coords = np.zeros((2, 2, 3))
    coords[0, 1] = [1.0, 0.0, 0.0]
    u = np.zeros((2, 6))
    u[0, 3] = -1.0  # bar 1 pressed to zero length; bar 2 has coincident nodes
    rhs, amass, dt, svars, energy = zk.toplevel.vuel_truss(**vuel_args(coords, u=u))
    for x in (rhs, dt, svars, energy):
        assert np.isfinite(x).all()
    assert svars[0, 0] == 2.220446049250313e-16 and svars[0, 1] < 0
    assert svars[1, 1] == 0.0


@pytest.mark.parametrize("lflags", [(1, 1, 2), (11, 1, 1), (16, 1, 3)])
def test_vuel_other_procedures_touch_nothing(zk, lflags):
    coords = block(np.random.default_rng(3), 2)
    out = zk.toplevel.vuel_truss(**vuel_args(coords, u=np.ones((2, 6)), lflags=lflags, jdltyp=123,
                                             adlmag=np.ones(2)))
    assert not any(x.any() for x in out)


@pytest.mark.parametrize("jdltyp, loaded", [(123, True), (124, False)])
def test_vuel_axial_load(zk, jdltyp, loaded):
    coords = block(np.random.default_rng(4), 3)
    d = coords[:, 1] - coords[:, 0]
    c = d / np.linalg.norm(d, axis=1)[:, None]
    rhs, *_ = zk.toplevel.vuel_truss(**vuel_args(coords, lflags=(17, 1, 3), jdltyp=jdltyp,
                                                 adlmag=np.array([1.0, -2.0, 0.5])))
    expected = np.column_stack([np.zeros((3, 3)), c * np.array([1.0, -2.0, 0.5])[:, None]])
    np.testing.assert_allclose(rhs, expected if loaded else 0.0, atol=1e-15)


# ---------------------------------------------------------------- conversion orders and checks

T = "_zelkor.toplevel.uel_truss() "
TA = "_zelkor._zelkor.toplevel.uel_truss: failed to create array from the "


@pytest.mark.parametrize("changes, exc, text", [
    (dict(nrhs="x", jdltyp="y"), ValueError, T + "3rd argument (nrhs) can't be converted to int"),
    (dict(kstep="x", time=[1.0, 2.0, 3.0]), ValueError, T + "13th argument (kstep) can't be converted to int"),
    (dict(lflags=[1, 1, 1], period="x"), "zerror", "shape(lflags, 0) >= 4"),
    (dict(dtime="x", props="y"), ValueError, T + "12th argument (dtime) can't be converted to double"),
    (dict(time=[1.0, 2.0, 3.0], pnewdt="x"), ValueError, TA + "11th argument `time`"),
    (dict(du=np.zeros((6, 1)), nrhs=2, pnewdt="x"), "zerror", "nrhs >= 1 && shape(du, 1) >= nrhs"),
    (dict(pnewdt="x", svars=np.zeros((2, 2, 2))), ValueError, T + "23rd argument (pnewdt) can't be converted"),
    (dict(energy=np.zeros(7), nprops=2), ValueError, TA + "2nd argument `energy`"),
    (dict(nprops=2, ndofel=5), "zerror",
     "(shape(props, 0) == nprops) failed for 3rd keyword nprops: uel_truss:nprops=2"),
    (dict(props=[1.0, 2.0], u=np.zeros(5)), "zerror", "nprops >= 3"),
    (dict(u=np.zeros(5), v=np.zeros(5), a=np.zeros(5)), "zerror", "ndofel == 6"),
    (dict(svars=np.zeros(11)), "zerror", "nsvars >= 12"),
    (dict(coords=np.zeros((2, 2))), "zerror", "mcrd >= 3"),
    (dict(coords=np.zeros((3, 1))), "zerror", "nnode >= 2"),
    (dict(du=np.zeros((5, 1))), "zerror", "mlvarx >= 6"),
    (dict(v=np.zeros(5), ndload=3), ValueError, TA + "8th argument `v`"),
    (dict(ndload=2), "zerror", "ndload <= mdload"),
    (dict(mlvarx=7), "zerror", "(shape(du, 0) == mlvarx) failed for 7th keyword mlvarx: uel_truss:mlvarx=7"),
    (dict(npredf=3), "zerror", "(shape(predef, 1) == npredf) failed for 6th keyword npredf: uel_truss:npredf=3"),
])
def test_uel_faulty_calls(zk, zerror, changes, exc, text):
    k = uel_args()
    svars, energy = k["svars"], k["energy"]
    k.update(changes)
    with pytest.raises(zerror if exc == "zerror" else exc) as info:
        zk.toplevel.uel_truss(**k)
    assert text in str(info.value)
    assert not svars.any() and not energy.any()


V = "_zelkor.toplevel.vuel_truss() "


@pytest.mark.parametrize("changes, exc, text", [
    (dict(nsvars="x", kinc="y"), ValueError, V + "1st argument (nsvars) can't be converted to int"),
    (dict(nsvars=1), "zerror", "nsvars >= 2"),
    (dict(kstep="x", lflags=[1, 2]), ValueError, V + "15th argument (kstep) can't be converted to int"),
    (dict(lflags=[17, 1, 2, 0]), ValueError, "17th argument `lflags`"),
    (dict(period="x", props="y"), ValueError, V + "12th argument (period) can't be converted to double"),
    (dict(nblock=3, nprops=2), "zerror",
     "(shape(coords, 0) == nblock) failed for 1st keyword nblock: vuel_truss:nblock=3"),
    (dict(props=[1.0, 2.0]), "zerror", "nprops >= 3"),
    (dict(coords=np.zeros((2, 2, 2))), "zerror", "ncrd >= 3"),
    (dict(coords=np.zeros((2, 1, 3))), "zerror", "nnode >= 2"),
    (dict(jelem=[1, 2, 3], u=np.zeros((2, 5))), ValueError, "10th argument `jelem`"),
    (dict(u=np.zeros((2, 5)), du=np.zeros((2, 5)), v=np.zeros((2, 5)), a=np.zeros((2, 5))), "zerror",
     "ndofel == 6"),
    (dict(npredef=4), "zerror", "(shape(predef, 2) == npredef) failed for 7th keyword npredef"),
    (dict(a=np.zeros((2, 5))), ValueError, "8th argument `a`"),
])
def test_vuel_faulty_calls(zk, zerror, changes, exc, text):
    k = vuel_args(np.ones((2, 2, 3)))
    k.update(changes)
    with pytest.raises(zerror if exc == "zerror" else exc) as info:
        zk.toplevel.vuel_truss(**k)
    assert text in str(info.value)


# ---------------------------------------------------------------- the impactor elements

# impactor modulus E1 and Poisson ratio nu1, the plate's Poisson ratio nu2, the
# exponent argument, impact energy, mass, radius R1, length, curvature term of
# the plate, the plate's modulus E2, contact delay, critical indentation
IPROPS = np.array([2.0e5, 0.3, 0.25, 1.5, 10.0, 5.0, 8.0, 0.0, 0.0, 5.0e4, 0.0, 0.05])
DYN = (11, 1, 1, 0)
PARAMS = (-0.05, 0.275625, 0.55)
EPS = 2.220446049250313e-16


@pytest.fixture
def job(zk):
    """The step table, the compliance records and the impactor count, reset after the test."""
    jd = zk.jobdata
    yield jd
    jd.stepid = None
    zk.impactdata.csvars = None
    zk.loaddata.nimp = 0


def hertz(zk, props=IPROPS, law=0):
    """Contact stiffness and effective modulus of the properties, each in the
    slot of the contact-stiffness list that means it."""
    e1, nu1, nu2, pwr, _, _, r1, length, xcurv, e2 = props[:10]
    args = np.zeros(14)
    args[:9] = r1, length, e1, nu1, xcurv, 0.0, e2, nu2, pwr
    return zk.interaction.contactstiffness(args, law)


def cprops_of(**rows):
    """An impactor record with the given 1-based rows (r4=..)."""
    c = np.zeros(20)
    for k, v in rows.items():
        c[int(k[1:]) - 1] = v
    return c


def uel_impact(zk, cprops, props=IPROPS, nsvars=20, svars=None, lflags=DYN, jprops=(1, 0, 0), **kw):
    k = uel_args(props=props, lflags=lflags, params=kw.pop("params", PARAMS), jprops=jprops, nsvars=nsvars,
                 svars=svars, **kw)
    rhs, amatrx, svars, energy, pnewdt, cprops = zk.toplevel.uel_impact(**k, cprops=cprops)
    return cprops, svars, pnewdt


def vuel_impact(zk, cprops, props=IPROPS, jprops=(1, 0), kinc=1, time=(0.0, 0.0), svars16=0.0, **kw):
    coords = np.zeros((1, 2, 3))
    coords[0, 1, 0] = 1.0
    u = np.zeros((1, 6))
    u[0, 3] = svars16
    k = vuel_args(coords, u=u, props=props, lflags=(17, 1, 2), nsvars=18)
    k.update(jprops=np.array(jprops, np.int32), kinc=kinc, time=list(time), **kw)
    rhs, amass, dt, svars, energy, cprops = zk.toplevel.vuel_impact(**k, cprops=cprops)
    return cprops, svars


@pytest.mark.parametrize("delay", [0.0, -0.3, 0.2])
def test_initialisation_step(zk, job, record, delay):
    job.stepid = [0]
    props = IPROPS.copy()
    props[7], props[10] = 0.5, delay
    sv = np.full(20, 7.0)
    c, svars, _ = uel_impact(zk, cprops_of(r6=9.81), props=props, svars=sv, kstep=1)
    assert (c[4], c[6], c[3]) == (pytest.approx(2.0), 5.0, min(delay, 0.0))
    assert (c[16], c[17], svars[12]) == (8.0, 0.5, 9.81)
    assert not svars[13:18].any() and svars[18] == 7.0
    c, svars = vuel_impact(zk, cprops_of(r6=9.81), props=props, dtimecur=0.01)
    assert (c[4], c[6], c[3], c[16], c[17]) == (pytest.approx(2.0), 5.0, min(delay, 0.0), 8.0, 0.5)
    assert c[18] == pytest.approx(2.0 - 0.5 * 0.01 * 9.81) and svars[0, 12] == 9.81
    assert record()[0] == 0


def test_contact_delay_keeps_the_force(zk, job):
    job.stepid = [3]
    props = IPROPS.copy()
    props[10] = 0.5
    stored = dict(r1=7.0, r2=8.0, r3=9.0, r4=1.0, r7=5.0)
    c, *_ = uel_impact(zk, cprops_of(**stored), props=props, time=(0.1, 0.1))
    assert not c[7:10].any() and list(c[:3]) == [7.0, 8.0, 9.0]
    c, _ = vuel_impact(zk, cprops_of(**stored), props=props, time=(0.1, 0.1))
    assert not c[7:10].any() and list(c[:3]) == [7.0, 8.0, 9.0]
    c, _ = vuel_impact(zk, cprops_of(**stored), jprops=(1, 0, 0, 2), time=(0.6, 0.6))
    assert list(c[7:10]) == [-2.0] * 3 and c[19] == 0.5


def test_repeated_increment(zk, job):
    job.stepid = [3]
    c, svars, _ = uel_impact(zk, cprops_of(r1=3.0, r7=5.0, r11=5.0, r12=0.7), kinc=2)
    assert (c[0], c[1]) == (-5.0, 0.7)


def approach(c, svars, dt, params=PARAMS):
    alpha, beta = params[:2]
    return (c[3] + c[4] * dt + dt * dt * ((0.5 - beta) * c[5] + beta * svars[12])
            + alpha * beta * dt * dt * c[10] / c[6])


def impact_state(g=1e-3, r=1e-4):
    c = cprops_of(r4=2e-3, r5=3.0, r6=-9.81, r7=5.0, r11=100.0)
    sv = np.zeros(20)
    sv[12], sv[13], sv[14] = -9.0, g, r
    return c, sv


def test_closed_form_force(zk, job, record):
    job.stepid = [1, 3]
    c0, sv0 = impact_state()
    dt = 1e-4
    c, svars, _ = uel_impact(zk, c0.copy(), svars=sv0.copy(), kstep=2, dtime=dt)
    k, eeff = hertz(zk)
    e = (1 + PARAMS[0]) * PARAMS[1] * dt * dt / c0[6]
    pr = approach(c0, sv0, dt) - sv0[14]
    roots = np.roots([k * (e + sv0[13]), 1.0, 0.0, -pr])
    x = max(z.real for z in roots if abs(z.imag) < 1e-12)
    F = k * x ** 3
    assert c[0] == pytest.approx(F, rel=1e-9)
    assert c[1] == pytest.approx((3 * F * IPROPS[6] / (4 * eeff)) ** (1 / 3), rel=1e-12)
    assert c[2] == pytest.approx((9 * F * F / (16 * IPROPS[6] * eeff * eeff)) ** (1 / 3), rel=1e-12)
    assert svars[16] == c[0] and svars[14] == 0.0
    assert record()[0] == 0


def brent_case(zk, case):
    """(jprops, props, cprops, svars, residual(x, p, r, e, g), upper end offset) of a root-search case."""
    c, sv = impact_state()
    props = IPROPS
    k, _ = hertz(zk)
    if case == "hertz":
        return (2, 0, 0), props, c, sv, lambda d: k * d ** 1.5, 0.0
    if case == "given":
        props = np.r_[IPROPS[:11], 2e4, 1.2]
        return (2, 0, 2), props, c, sv, lambda d: 2e4 * d ** 1.2, 0.0
    if case == "table":  # the Hertz stiffness tabulated over the force, exponent 1
        return (2, 0, 1), props, c, sv, lambda d: k * d, 0.0
    # unloading after the impact through the running maxima (force 120, depth 2e-3)
    fmax, amax = 120.0, 2e-3
    c[13], c[14], c[15] = fmax, amax, 1.0
    sv[16] = fmax
    props = IPROPS.copy()
    props[11] = 1e-3
    a0 = amax * (1 - (1e-3 / amax) ** 0.4)
    ku = fmax / (amax - a0) ** 2.5
    return (2, 1, 0), props, c, sv, lambda d: ku * (d - a0) ** 2.5 if d > a0 else 0.0, a0


@pytest.mark.parametrize("case", ["hertz", "given", "table", "unloading"])
def test_root_search_force(zk, job, record, case):
    from scipy.optimize import brentq
    job.stepid = [3]
    jprops, props, c0, sv0, law, a0 = brent_case(zk, case)
    dt = 1e-4
    c, *_ = uel_impact(zk, c0.copy(), props=props, svars=sv0.copy(), jprops=jprops, dtime=dt)
    e = (1 + PARAMS[0]) * PARAMS[1] * dt * dt / c0[6]
    g, pr = sv0[13], approach(c0, sv0, dt) - sv0[14]
    upper = (pr - EPS) / (e + g) - a0 / (e + g)
    F = brentq(lambda x: law(pr - x * (e + g)) - x, 0.0, upper, xtol=1e-12)
    assert F > 1.0 and c[0] == pytest.approx(F, abs=2e-3)
    assert record()[0] == 0


def test_unknown_force_procedure(zk, job, record):
    job.stepid = [3]
    c0, sv0 = impact_state()
    c, *_ = uel_impact(zk, c0.copy(), svars=sv0, jprops=(4, 0, 0))
    assert list(c[:3]) == [0.0, 0.0, 0.0]
    assert record() == (-3, "Error: Invalid root finding procedure")
    zk.errorhandling.rsxerr(1)
    c, _ = vuel_impact(zk, cprops_of(r1=5.0, r4=0.04, r7=5.0), jprops=(7, 0))
    assert list(c[:3]) == [0.0, 0.0, 0.0]
    assert record() == (-3, "Error: Invalid root finding procedure")


@pytest.mark.parametrize("case, text", [
    ("mass", "Zero or invalid impactor mass in uel_impact"),
    ("compliance", "Zero or invalid compliance e + g in uel_impact"),
])
def test_impact_guards(zk, job, record, case, text):
    job.stepid = [3]
    c0, sv0 = impact_state(g=0.0 if case == "compliance" else 1e-3)
    if case == "mass":
        c0[6] = 0.0
    c, *_ = uel_impact(zk, c0, svars=sv0, params=(-1.0, 0.25, 0.5) if case == "compliance" else PARAMS)
    assert c[0] == 0.0 and np.isfinite(c).all()
    status, message = record()
    assert status == -3 and message.startswith(text)


def test_explicit_force(zk, job, record):
    job.stepid = [3]
    props = IPROPS.copy()
    props[[0, 1, 2, 9, 6, 8]] = [1.5, 0.0, 0.0, 1.5, 1.0, 0.0]  # Hertz stiffness 1
    assert hertz(zk, props)[0] == pytest.approx(1.0, rel=1e-15)
    c, svars = vuel_impact(zk, cprops_of(r4=0.04, r7=5.0), props=props)
    assert c[0] == pytest.approx(0.008, rel=1e-12) and svars[0, 16] == c[0]
    # unloading below the permanent indentation: no force, never NaN
    c, svars = vuel_impact(zk, cprops_of(r4=1e-4, r7=5.0, r14=1.0, r15=0.5, r16=1.0), props=props, jprops=(2, 1))
    assert c[0] == 0.0 and np.isfinite(c).all()
    assert record()[0] == 0


# A steel sphere (E 210 GPa, nu 0.3) on an aluminium plate (E 70 GPa, nu 0.33),
# in N and mm.
STEEL_ON_ALUMINIUM = np.array([2.1e5, 0.3, 0.33, 1.5, 10.0, 5.0, 10.0, 0.0, 0.0, 7.0e4, 0.0, 0.05])


@pytest.mark.parametrize("element", ["uel_impact", "vuel_impact"])
@pytest.mark.parametrize("law, radius, curvature", [(0, 10.0, 0.0), (0, 6.35, 0.0), (1, 10.0, 0.0),
                                                    (0, 10.0, 0.02)])
def test_hertz_contact_of_a_steel_sphere_on_an_aluminium_plate(zk, job, record, element, law, radius, curvature):
    # F = 4/3 E* sqrt(R) d^1.5, contact radius sqrt(R d), with 1/E* = (1 - nu1^2)/E1
    # + (1 - nu2^2)/E2 (law 1 leaves out the plate's Poisson factor) and
    # 1/R = 1/R1 + the plate's curvature term
    job.stepid = [3]
    props = STEEL_ON_ALUMINIUM.copy()
    props[6], props[8] = radius, curvature
    e_star = 1 / ((1 - 0.3**2) / 2.1e5 + (1 - (0.33**2 if law == 0 else 0.0)) / 7.0e4)
    r = 1 / (1 / radius + curvature)
    if element == "vuel_impact":
        depth = 0.01
        c, _ = vuel_impact(zk, cprops_of(r4=depth, r7=5.0), props=props, jprops=(1, law))
    else:
        c0, sv0 = impact_state()
        dt = 1e-4
        c, *_ = uel_impact(zk, c0.copy(), props=props, svars=sv0.copy(), jprops=(1, law, 0), dtime=dt)
        e = (1 + PARAMS[0]) * PARAMS[1] * dt * dt / c0[6]
        depth = approach(c0, sv0, dt) - sv0[14] - (e + sv0[13]) * c[0]  # the approach the force leaves
        assert depth > 0.0
    force = 4 / 3 * e_star * np.sqrt(r) * depth**1.5
    assert c[0] == pytest.approx(force, rel=1e-9)
    if curvature == 0.0:  # contact radius and depth take R1 alone
        assert (c[1], c[2]) == pytest.approx((np.sqrt(radius * depth), depth), rel=1e-9)
    assert record()[0] == 0


def test_step_table_guards(zk, job, record):
    c0, sv0 = impact_state()
    c, *_ = uel_impact(zk, c0.copy(), svars=sv0.copy())
    np.testing.assert_array_equal(c, c0)
    assert record()[0] == 0
    job.stepid = [3]
    c, *_ = uel_impact(zk, c0.copy(), svars=sv0.copy(), kstep=2)
    np.testing.assert_array_equal(c, c0)
    status, message = record()
    assert status == -3 and message.startswith("Step number outside the step table in uel_impact")


def bar_stretch(e0):
    u = np.zeros(6)
    u[3] = e0
    return u


def test_compliance_without_table(zk, job):
    job.stepid = [2]
    c, svars, pnewdt = uel_impact(zk, cprops_of(r14=1.0), nsvars=18, u=bar_stretch(0.004), dtime=0.1)
    assert (c[0], c[1], c[12], c[14], pnewdt) == (0.0, 0.0, 0.004, np.finfo(float).max, 0.8)
    assert svars[13] == 0.004 and svars[15] == 0.004


def test_compliance_table_recording(zk, job, record):
    job.stepid = [2, 3]
    zk.loaddata.nimp = 1
    c = cprops_of(r14=1.0, r15=0.01)
    sv = np.zeros(26)
    pn = []
    for dt, e0 in [(0.1, 0.004), (0.055, 0.003), (0.01, 0.002)]:
        c, sv, pnewdt = uel_impact(zk, c, svars=sv, nsvars=26, u=bar_stretch(e0), dtime=dt)
        pn.append(pnewdt)
    col = [0.1, 0.055, 0.01, 0.004, 0.003, 0.002]
    np.testing.assert_allclose(zk.impactdata.csvars[:, 0], col, rtol=1e-15)
    np.testing.assert_allclose(pn, [0.55, 0.01 / 0.055, 0.8], rtol=1e-12)
    assert c[12] == 0.1 and c[14] == np.finfo(float).max
    assert sv[13] == 0.1 and sv[19] == 1.0
    np.testing.assert_allclose(sv[20:], col)  # copied while the recording runs
    # the impact step interpolates the table at the time increment
    sv[20:] = col
    c2, sv2, _ = uel_impact(zk, cprops_of(r4=1e-3, r7=5.0, r11=1.0), svars=sv.copy(), nsvars=26, kstep=2,
                            dtime=0.055)
    assert sv2[18] == pytest.approx(0.003, rel=1e-14)
    assert zk.impactdata.csvars.shape == (1, 1)  # an impact step keeps one row per impactor
    assert record()[0] == 0


def test_compliance_table_without_increment(zk, job, record):
    job.stepid = [2]
    zk.loaddata.nimp = 1
    c, svars, pnewdt = uel_impact(zk, cprops_of(r14=1.0, r15=0.0), nsvars=26, u=bar_stretch(0.004))
    assert (c[12], pnewdt) == (0.004, 0.8)
    status, message = record()
    assert status == -3 and message.startswith("Smallest time increment not positive in uel_impact")


def test_compliance_column_guard(zk, job, record):
    job.stepid = [3]
    zk.impactdata.csvars = np.zeros((1, 1))
    c0, sv0 = impact_state()
    sv0[19] = 7.0
    uel_impact(zk, c0, svars=sv0)
    status, message = record()
    assert status == -3 and message.startswith("Impactor column outside the compliance records in uel_impact")


def test_compliance_table_that_does_not_rise_ends_the_process():
    from conftest import run_python
    r = run_python("""
import numpy as np, _zelkor as zk
zk.jobdata.stepid = [3]
z = np.zeros
zk.toplevel.uel_impact(z(24), z(8), 1, np.r_[z(6), 5.0, z(5)], np.eye(3)[:, :2], z(6), z((6, 1)), z(6), z(6), 1,
                       [0.0, 0.0], 0.1, 1, 1, 1, [0.0, 0.25, 0.5], 0, np.zeros((1, 1), np.int32), z((1, 1)),
                       z((2, 1, 2)), np.array([11, 1, 1, 0], np.int32), z((1, 1)), 1.0,
                       np.array([1, 0, 0], np.int32), 1.0, z(20))
print("returned")
""")
    assert r.returncode == 1 and "returned" not in r.stdout
    assert "SLATEC" in r.stdout + r.stderr


I = "_zelkor._zelkor.toplevel.uel_impact: failed to create array from the "


@pytest.mark.parametrize("routine, changes, exc, text", [
    ("uel_impact", dict(cprops=np.zeros(21), nprops=3), ValueError, I + "26th argument `cprops`"),
    ("uel_impact", dict(props=np.zeros(11)), "zerror", "nprops >= 12"),
    ("uel_impact", dict(jprops=[1, 0]), "zerror", "njprop >= 3"),
    ("uel_impact", dict(svars=np.zeros(17)), "zerror", "nsvars >= 18"),
    ("vuel_impact", dict(cprops=np.zeros(19), nblock=4), ValueError,
     "_zelkor._zelkor.toplevel.vuel_impact: failed to create array from the 22nd argument `cprops`"),
    ("vuel_impact", dict(jprops=[1]), "zerror", "njprops >= 2"),
    ("vuel_impact", dict(nsvars=17), "zerror", "nsvars >= 18"),
])
def test_impact_faulty_calls(zk, zerror, routine, changes, exc, text):
    if routine == "uel_impact":
        k = uel_args(props=IPROPS, nsvars=20, jprops=(1, 0, 0))
    else:
        k = vuel_args(np.ones((2, 2, 3)), props=IPROPS, nsvars=18)
    k["cprops"] = np.ones(20)
    cprops = k["cprops"]
    k.update(changes)
    with pytest.raises(zerror if exc == "zerror" else exc) as info:
        getattr(zk.toplevel, routine)(**k)
    assert text in str(info.value)
    assert (cprops == 1.0).all()


def test_impact_cprops_copy_and_overwrite(zk, job):
    job.stepid = [0]
    k = uel_args(props=IPROPS, nsvars=20, jprops=(1, 0, 0))
    cprops = np.zeros(20)
    out = zk.toplevel.uel_impact(**k, cprops=cprops)
    assert out[5] is not cprops and not cprops.any() and out[5][6] == 5.0
    out = zk.toplevel.uel_impact(**k, cprops=cprops, overwrite_cprops=1)
    assert out[5] is cprops and cprops[6] == 5.0
