"""The sensor materials of module toplevel: umat_sensor (implicit solver) and
vumat_sensor (explicit solver, a block of points)."""
import numpy as np
import pytest

from fixtures.conventions import SPLIT, UMAT_NAMES as UMAT_LIST, VUMAT_NAMES as VUMAT_LIST

E, NU = 1e-20, 0.49
LAME = E * NU / ((1 + NU) * (1 - 2 * NU))
G = E / (2 * (1 + NU))
CPROPS = np.arange(1.0, 21.0)


def vanishing(ndi, ntens):
    c = np.diag(np.full(ntens, G))
    c[:ndi, :ndi] = LAME
    c[range(ndi), range(ndi)] = LAME + 2 * G
    return c


# the UMAT list without jstep, then the sensor's own
UMAT_NAMES = [n for n in UMAT_LIST if n != "jstep"] + ["stepid", "cprops", "dprops"]


def umat_args(ntens=6, nstatv=8, props=(3.0, 4.0, 5.0), stepid=1, stran=None, dstran=None, dprops=None):
    ndi, nshr = SPLIT[ntens]
    z, eye = np.zeros(ntens), np.eye(3)
    values = [np.full(ntens, 5.0), np.full(nstatv, 9.0), 2.0, 3.0, 4.0, 0.0, z, z, 0.0,
              z if stran is None else stran, z if dstran is None else dstran, [0.0, 0.0], 0.1, 0.0, 0.0, 0.0, 0.0,
              "SENSOR", ndi, nshr, np.array(props, float), [0.0] * 3, eye, 0.5, 1.0, eye, eye, 1, 1, 1, 1, 1, stepid,
              CPROPS, np.ones(12) if dprops is None else dprops]
    return dict(zip(UMAT_NAMES, values))


@pytest.mark.parametrize("ntens", [3, 4, 6])
def test_umat_vanishing_stiffness(zk, record, ntens):
    ndi = SPLIT[ntens][0]
    rng = np.random.default_rng(ntens)
    stran, dstran = rng.normal(size=ntens), rng.normal(size=ntens)
    stress, statev, ddsdde, sse, spd, scd, pnewdt, dprops = zk.toplevel.umat_sensor(
        **umat_args(ntens, stran=stran, dstran=dstran))
    c = vanishing(ndi, ntens)
    np.testing.assert_allclose(ddsdde, c, rtol=1e-15)
    np.testing.assert_allclose(stress, c @ (stran + dstran), rtol=1e-12)
    assert sse == pytest.approx(0.5 * stress @ (stran + dstran), rel=1e-12)
    assert (spd, scd, pnewdt) == (0.0, 0.0, 0.5)
    assert record()[0] == 0


def test_umat_unit_strain_constants(zk):
    out = zk.toplevel.umat_sensor(**umat_args(6, stran=np.eye(6)[0]))
    np.testing.assert_array_equal(out[0], [1.711409395973153e-19, 1.6442953020134214e-19, 1.6442953020134214e-19,
                                           0.0, 0.0, 0.0])
    assert out[2][3, 3] == 3.355704697986577e-21


@pytest.mark.parametrize("nprops, row1, expected", [
    (2, 1.0, [-1.0, 2, 3, 4, 5, 6, 7, 3.0, 4.0, 0.0, 0.0, 12]),
    (2, 2.0, [2.0, 2, 3, 4, 5, 6, 7, 3.0, 4.0, 0.0, 0.0, 12]),
    (3, 1.0, [1.0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12]),
])
def test_load_record(zk, nprops, row1, expected):
    dprops = np.arange(1.0, 13.0)
    dprops[0] = row1
    out = zk.toplevel.umat_sensor(**umat_args(props=(3.0, 4.0, 5.0)[:nprops], dprops=dprops))
    np.testing.assert_array_equal(out[7], expected)
    out = zk.toplevel.vumat_sensor(**vumat_args(props=(3.0, 4.0, 5.0)[:nprops], dprops=dprops))
    np.testing.assert_array_equal(out[5], expected)


@pytest.mark.parametrize("stepid, nstatv, expected", [
    (3, 8, [4, 5, 6, 1, 2, 3, 0, 0]),
    (2, 8, [4, 5, 6, 0, 0, 0, 0, 0]),
    (3, 5, [4, 5, 6, 0, 0]),
    (3, 3, [4, 5, 6]),
])
def test_state_variables(zk, stepid, nstatv, expected):
    out = zk.toplevel.umat_sensor(**umat_args(nstatv=nstatv, stepid=stepid))
    np.testing.assert_array_equal(out[1], expected)
    out = zk.toplevel.vumat_sensor(**vumat_args(nstatev=nstatv, stepid=stepid))
    np.testing.assert_array_equal(out[2], [expected] * 2)


# ---------------------------------------------------------------- vumat_sensor

VUMAT_NAMES = [*VUMAT_LIST, "stepid", "cprops", "dprops"]


def vumat_args(nblock=2, ndir=3, nshr=3, nstatev=8, props=(3.0, 4.0, 5.0), stepid=1, straininc=None,
               stressold=None, dprops=None):
    nt = ndir + nshr
    z = lambda *s: np.zeros(s)
    values = [ndir, nshr, 0, 0.0, 0.0, 1e-6, "SENSOR", z(nblock, 3), z(nblock, 1), np.array(props, float),
              np.full(nblock, 2.0), np.zeros((nblock, nt), order="F") if straininc is None else straininc,
              z(nblock, nshr), z(nblock), z(nblock, nt), z(nblock, ndir + 2 * nshr), z(nblock, 1),
              z(nblock, nt) if stressold is None else stressold, np.full((nblock, nstatev), 9.0),
              np.full(nblock, 3.0), z(nblock), z(nblock), z(nblock, nt), z(nblock, ndir + 2 * nshr), z(nblock, 1),
              stepid, CPROPS, np.ones(12) if dprops is None else dprops]
    return dict(zip(VUMAT_NAMES, values))


@pytest.mark.parametrize("ndir, nshr", [(3, 3), (2, 1), (3, 1)])
def test_vumat_block(zk, ndir, nshr):
    nt = ndir + nshr
    rng = np.random.default_rng(nt)
    strain = np.asfortranarray(rng.normal(size=(3, nt)))
    sold = rng.normal(size=(3, nt)) * 1e-19
    straininc, snew, statenew, enew, einel, dprops = zk.toplevel.vumat_sensor(
        **vumat_args(3, ndir, nshr, straininc=strain, stressold=sold))
    c = vanishing(ndir, nt)
    ds = strain @ c.T  # shear increments taken as given
    np.testing.assert_allclose(snew, sold + ds, rtol=1e-12)
    used = strain.copy()
    if (ndir, nshr) == (3, 1):
        used[:, 2] = -4.9e19 * (ds[:, 0] + ds[:, 1])
    np.testing.assert_allclose(straininc, used, rtol=1e-12)
    work = 0.5 * np.sum((snew + sold) * used, axis=1)
    np.testing.assert_allclose(enew, 3.0 + work / 2.0, rtol=1e-12)
    assert not einel.any()


def test_vumat_plane_stress_thickness_strain(zk):
    # in-plane stress increments (1e-20, 0) at a plane-stress point
    c = vanishing(3, 4)
    e12 = np.linalg.solve(c[:2, :2], [1e-20, 0.0])
    strain = np.zeros((1, 4), order="F")
    strain[0, :2] = e12
    out = zk.toplevel.vumat_sensor(**vumat_args(1, 3, 1, straininc=strain))
    assert out[0][0, 2] == pytest.approx(-0.49, rel=1e-12)
    assert not strain[0, 2]  # a copy by default
    out = zk.toplevel.vumat_sensor(**vumat_args(1, 3, 1, straininc=strain), overwrite_straininc=1)
    assert out[0] is strain and strain[0, 2] == pytest.approx(-0.49, rel=1e-12)
    nested = zk.toplevel.vumat_sensor(**vumat_args(1, 3, 1, straininc=[[e12[0], e12[1], 0.0, 0.0]]))
    assert nested[0][0, 2] == pytest.approx(-0.49, rel=1e-12)


def test_dprops_copy_and_overwrite(zk):
    for routine, args, k in ((zk.toplevel.umat_sensor, umat_args, 7), (zk.toplevel.vumat_sensor, vumat_args, 5)):
        dprops = np.ones(12)
        a = args(props=(3.0, 4.0), dprops=dprops)
        out = routine(**a)
        assert out[k] is not dprops and (dprops == 1.0).all() and out[k][0] == -1.0
        out = routine(**a, overwrite_dprops=1)
        assert out[k] is dprops and dprops[0] == -1.0
        lst = [1.0] * 12
        a["dprops"] = lst
        out = routine(**a, overwrite_dprops=1)
        assert lst == [1.0] * 12 and out[k][0] == -1.0


def test_cprops_column_of_the_shared_table(zk):
    table = np.asfortranarray(np.arange(40.0).reshape(20, 2, order="F"))
    zk.impactdata.cprops = table
    try:
        column = zk.impactdata.cprops[:, 1]
        out = zk.toplevel.umat_sensor(**dict(umat_args(stepid=3), cprops=column))
        np.testing.assert_array_equal(out[1][:6], np.r_[column[3:6], column[:3]])
    finally:
        zk.impactdata.cprops = None


# ---------------------------------------------------------------- conversion orders and checks

U = "_zelkor.toplevel.umat_sensor() "
UA = "_zelkor._zelkor.toplevel.umat_sensor: failed to create array from the "


@pytest.mark.parametrize("changes, exc, text", [
    (dict(kinc="x", stepid="y"), ValueError, U + "32nd argument (kinc) can't be converted to int"),
    (dict(stepid="x", materl="\u00e4"), ValueError, U + "33rd argument (stepid) can't be converted to int"),
    (dict(dfgrd1=np.eye(2), cprops=np.zeros(21)), ValueError, UA + "27th argument `dfgrd1`"),
    (dict(cprops=np.zeros(21), sse="x"), ValueError, UA + "34th argument `cprops`"),
    (dict(sse="x", statev="y"), ValueError, U + "3rd argument (sse) can't be converted to double"),
    (dict(stress=[[1.0], [1.0, 2.0]], dprops=np.zeros(13)), ValueError, "inhomogeneous"),  # stress first
    (dict(dprops=np.zeros(13), ntens=5), ValueError, UA + "35th argument `dprops`"),
    (dict(ntens=5, nstatv=2), "zerror", "(shape(stress, 0) == ntens) failed for 1st keyword ntens: umat_sensor:ntens=5"),
    (dict(statev=np.zeros(2)), "zerror", "nstatv >= 3"),
    (dict(nprops=2), "zerror", "(shape(props, 0) == nprops) failed for 3rd keyword nprops: umat_sensor:nprops=2"),
    (dict(ndi=3, nshr=4), "zerror", "ndi + nshr <= ntens"),
])
def test_umat_faulty_calls(zk, zerror, changes, exc, text):
    a = umat_args()
    stress, statev, dprops = a["stress"], a["statev"], a["dprops"]
    a.update(changes)
    with pytest.raises(zerror if exc == "zerror" else exc) as info:
        zk.toplevel.umat_sensor(**a)
    assert text in str(info.value)
    assert (stress == 5.0).all() and (statev == 9.0).all() and (dprops == 1.0).all()


def test_umat_signature(zk):
    a = umat_args()
    with pytest.raises(TypeError):
        zk.toplevel.umat_sensor(**a, jstep=[1, 0, 0, 0])
    doc = zk.toplevel.umat_sensor.__doc__
    assert doc.startswith("stress,statev,ddsdde,sse,spd,scd,pnewdt,dprops = umat_sensor(stress,statev,sse,spd,scd,"
                          "rpl,ddsddt,drplde,drpldt,stran,dstran,time,dtime,temp,dtemp,predef,dpred,materl,ndi,nshr,"
                          "props,coords,drot,pnewdt,celent,dfgrd0,dfgrd1,noel,npt,kslay,kspt,kinc,stepid,cprops,"
                          "dprops,[ntens,nstatv,nprops,overwrite_stress,overwrite_statev,overwrite_dprops])")


V = "_zelkor.toplevel.vumat_sensor() "
VA = "_zelkor._zelkor.toplevel.vumat_sensor: failed to create array from the "


@pytest.mark.parametrize("changes, exc, text", [
    (dict(lanneal="x", stepid="y"), ValueError, V + "3rd argument (lanneal) can't be converted to int"),
    (dict(stepid="x", cmname="\u00e4"), ValueError, V + "26th argument (stepid) can't be converted to int"),
    (dict(props=[[1.0], [1.0, 2.0]], cprops=np.zeros(21)), ValueError, "inhomogeneous"),  # props first
    (dict(cprops=np.zeros(21), dprops=np.zeros(13)), ValueError, VA + "27th argument `cprops`"),
    (dict(dprops=np.zeros(13), nblock=3), ValueError, VA + "28th argument `dprops`"),
    (dict(nblock=3), "zerror", "(shape(coordmp, 0) == nblock) failed for 1st keyword nblock: vumat_sensor:nblock=3"),
    (dict(stateold=np.zeros((2, 2))), "zerror", "nstatev >= 3"),
    (dict(straininc=np.zeros((2, 5)), stressold=np.zeros((2, 5))), ValueError, VA + "18th argument `stressold`"),
    (dict(straininc=np.zeros((2, 5))), ValueError, VA + "12th argument `straininc`"),
])
def test_vumat_faulty_calls(zk, zerror, changes, exc, text):
    a = vumat_args()
    dprops = a["dprops"]
    a.update(changes)
    with pytest.raises(zerror if exc == "zerror" else exc) as info:
        zk.toplevel.vumat_sensor(**a)
    assert text in str(info.value)
    assert (dprops == 1.0).all()
