"""The bridges between solver conventions (module wrapper) and the lamina
entries built on them (toplevel.usermat_lamina, toplevel.upermat_lamina):
conversions, results against closed forms and against umat_lamina, and the
Python material functions the bridges call back."""
import gc
import os
import time

import numpy as np
import pytest

from callback_inputs import keeps_its_arguments, not_utf8_names
from conftest import failing_calls_growth, run_in_threads
from fixtures.conventions import CYCLIC as CYC, PERIDIGM_NAMES, SPLIT, UMAT_NAMES, peridigm_args, usermat_args
from fixtures.plies import CFRP_ORTHOTROPIC as PROPS, CFRP_TRANSVERSELY_ISOTROPIC as TI_PROPS
from oracles.clt import ply_stiffness

E1, E2, E3, NU12, NU13, NU23, G12, G13, G23 = PROPS
EYE = np.eye(3)
BIG_INT = 2147483647
WRAPPER_NAME = "ABQ_WRAPPER" + " " * 69
TESTS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


# ---------------------------------------------------------------- argument lists

def umat_args(ntens=6, props=PROPS, materl="PLY", nstatv=8, seed=None):
    ndi, nshr = SPLIT.get(ntens, (3, ntens - 3))
    rng = np.random.default_rng(ntens if seed is None else seed)
    values = [rng.normal(size=ntens), np.zeros(nstatv), 0.25, 0.5, 0.75, 0.0, np.zeros(ntens), np.zeros(ntens),
              0.0, rng.normal(scale=1e-3, size=ntens), rng.normal(scale=1e-4, size=ntens), [0.5, 1.5], 0.1,
              293.0, 1.0, [0.0], [0.0], materl, ndi, nshr, props, [1.0, 2.0, 3.0], EYE, 0.5, 1.0, EYE, EYE, 11, 2,
              1, 4, [1, 0, 0, 0], 1]
    return dict(zip(UMAT_NAMES, values))


def scalars(args):
    return [float(np.asarray(args[n]).ravel()[0]) for n in ("sedel", "sedpl", "epseq", "var0")]


def recorder(n, log, body=None):
    """A function of exactly n positional parameters that records its arguments."""
    names = ["a%d" % k for k in range(n)]
    src = "def f(%s):\n    log.append([%s])\n    if body is not None:\n        return body([%s])\n" % (
        ",".join(names), ",".join(names), ",".join(names))
    scope = {"log": log, "body": body}
    exec(src, scope)
    return scope["f"]


@pytest.fixture
def tables(zk):
    yield zk.materialdata, zk.jobdata
    zk.materialdata.peprops = None
    zk.jobdata.stepid = None


# ---------------------------------------------------------------- usermat_lamina

def test_usermat_shear_23_in_cyclic_slot_5(zk, record):
    dstrain = np.zeros(6)
    dstrain[4] = 1e-3
    args = usermat_args(6, strain=np.zeros(6), dstrain=dstrain)
    keycut, dsdepl, epszz = zk.toplevel.usermat_lamina(**args)
    expect = np.zeros(6)
    expect[4] = G23 * 1e-3
    np.testing.assert_allclose(args["stress"], expect, rtol=1e-13, atol=1e-12)
    c = ply_stiffness(PROPS)
    np.testing.assert_allclose(dsdepl, c[np.ix_(CYC, CYC)], rtol=1e-12, atol=1e-9)
    assert dsdepl[4, 4] == pytest.approx(G23)
    s = np.linalg.inv(dsdepl)  # cyclic compliance: slot 5 is 23, slot 6 is 13
    np.testing.assert_allclose(args["tsstif"], [1 / s[5, 5], 1 / s[4, 4]], rtol=1e-12)
    np.testing.assert_allclose(args["tsstif"], [G13, G23], rtol=1e-12)
    assert (keycut, epszz) == (0, 0.0)
    assert scalars(args)[1:] == [0.0, 0.0, 7.0]  # sedpl, epseq set to 0; var0 untouched
    assert [float(args["var%d" % k][0]) for k in range(1, 9)] == [7.0] * 8
    assert scalars(args)[0] == pytest.approx(0.5 * G23 * 1e-6)
    assert record()[0] == 0


@pytest.mark.parametrize("ncomp", [3, 4, 6])
def test_usermat_energy_and_state(zk, ncomp):
    args = usermat_args(ncomp)
    zk.toplevel.usermat_lamina(**args)
    eps = args["strain"] + args["dstrain"]
    if ncomp == 3:  # the energy of the 3-D point the law saw: no thickness strain, so a thickness stress
        eps3 = np.array([eps[0], eps[1], 0.0, eps[2], 0.0, 0.0])
        energy = 0.5 * (ply_stiffness(PROPS) @ eps3) @ eps3
    else:
        energy = 0.5 * args["stress"] @ eps
    assert args["sedel"][0] == pytest.approx(energy, rel=1e-12)
    # a float sedel is accepted and its value lost
    args2 = usermat_args(ncomp)
    args2["sedel"] = 0.0
    zk.toplevel.usermat_lamina(**args2)
    np.testing.assert_array_equal(args2["stress"], args["stress"])


def test_usermat_plane_stress_thickness_strain(zk):
    args = usermat_args(3, ndirect=2)
    keycut, dsdepl, epszz = zk.toplevel.usermat_lamina(**args)
    q = ply_stiffness(PROPS, 3)
    s = args["stress"]
    np.testing.assert_allclose(dsdepl, q, rtol=1e-12, atol=1e-9)
    np.testing.assert_allclose(s, q @ (args["strain"] + args["dstrain"]), rtol=1e-12, atol=1e-12)
    assert epszz == pytest.approx(-NU13 / E1 * s[0] - NU23 / E2 * s[1], rel=1e-12)
    np.testing.assert_allclose(args["tsstif"], [G13, G23], rtol=1e-12)


@pytest.mark.parametrize("ncomp, ndirect, tsstif2", [
    (3, 3, G23), (4, 3, G23), (4, 2, G23), (6, 3, G23), (6, 2, G23), (6, 1, 0.0), (3, 1, 0.0), (5, 3, 0.0),
])
def test_usermat_transverse_stiffness_conditions(zk, ncomp, ndirect, tsstif2):
    # G23 for a direct count of 2 or 3 with 3, 4 or 6 components; the
    # thickness strain only for plane stress with 2 direct components
    args = usermat_args(ncomp, ndirect=ndirect)
    _, _, epszz = zk.toplevel.usermat_lamina(**args)
    assert args["tsstif"][0] == pytest.approx(G13, rel=1e-12)
    assert args["tsstif"][1] == pytest.approx(tsstif2, rel=1e-12)
    assert epszz == 0.0


def test_usermat_axisymmetric_components(zk):
    # (11, 22, 33, 12) of the element are the 3-D (11, 33, 22, 13)
    args = usermat_args(4)
    _, dsdepl, _ = zk.toplevel.usermat_lamina(**args)
    idx = [0, 2, 1, 4]
    c = ply_stiffness(PROPS)[np.ix_(idx, idx)]
    np.testing.assert_allclose(dsdepl, c, rtol=1e-12, atol=1e-9)
    np.testing.assert_allclose(args["stress"], c @ (args["strain"] + args["dstrain"]), rtol=1e-12)


def test_usermat_dic_load_step_degrades(zk, record, tables):
    _, jd = tables
    jd.stepid = [1, 5]
    sv = np.zeros(22)
    sv[7], sv[9], sv[11], sv[17] = 1.0, 1.0, 1.0, 0.8
    dds = np.array([sv[7], 0, sv[8], 0, sv[9], 0, sv[10], sv[11], 0, 0])
    factors = zk.degradation.falcomdegradation(dds, sv[17], 5, 1)
    degraded = ply_stiffness(PROPS) * zk.degradation.getnyedegradationmatrix(factors, 6)
    for ldstep, expect in ((2, degraded), (1, ply_stiffness(PROPS))):
        args = usermat_args(6, nstatev=22, ldstep=ldstep)
        args["ustatev"][:] = sv
        _, dsdepl, _ = zk.toplevel.usermat_lamina(**args)
        np.testing.assert_allclose(dsdepl, expect[np.ix_(CYC, CYC)], rtol=1e-12, atol=1e-9)
    assert record()[0] == 0


@pytest.mark.parametrize("ncomp, ndirect", [(6, 3), (4, 3), (3, 2)])
def test_usermat_all_zero_properties_have_no_stiffness(zk, record, ncomp, ndirect):
    """No material: the point of zero stiffness that umat_lamina returns,
    without transverse stiffness or thickness strain (nothing inverted)."""
    args = usermat_args(ncomp, ndirect=ndirect, props=np.zeros(9))
    args["tsstif"] = np.full(2, 7.0)
    keycut, dsdepl, epszz = zk.toplevel.usermat_lamina(**args)
    assert record() == (-3, "All properties zero in umat_lamina: no stiffness")
    assert not args["stress"].any() and not dsdepl.any() and (keycut, epszz) == (0, 0.0)
    np.testing.assert_array_equal(args["tsstif"], [0.0, 0.0])


def test_usermat_unsupported_count_leaves_outputs(zk, record):
    args = usermat_args(5)
    keycut, dsdepl, epszz = zk.toplevel.usermat_lamina(**args)
    np.testing.assert_array_equal(args["stress"], np.full(5, 99.0))
    assert not dsdepl.any() and epszz == 0.0 and keycut == 0
    assert args["sedel"][0] == 0.0  # the wrapped law saw zero strains
    np.testing.assert_allclose(args["tsstif"], [G13, 0.0], rtol=1e-12)
    assert record()[0] == 0


U = "_zelkor.toplevel.usermat_lamina() "
A = "_zelkor._zelkor.toplevel.usermat_lamina: failed to create array from the "


@pytest.mark.parametrize("changes, exc, text", [
    (dict(matid="x", elemid="y"), ValueError, U + "1st argument (matid) can't be converted to int"),
    (dict(nshear="x", time="y"), ValueError, U + "9th argument (nshear) can't be converted to int"),
    (dict(time="x", coords=[1.0]), ValueError, U + "10th argument (time) can't be converted to double"),
    (dict(dtemp="x", coords=[1.0]), ValueError, U + "13th argument (dtemp) can't be converted to double"),
    (dict(coords=[1.0, 2.0], prop="x"), ValueError, A + "23rd argument `coords`"),
    (dict(defgrad=np.eye(2), tsstif=[0.0, 0.0]), ValueError, A + "26th argument `defgrad`"),
    (dict(tsstif=[0.0, 0.0], sedel="x"), TypeError, "input 'list' object is not an array"),
    (dict(sedel="x", stress=[0.0] * 6), ValueError, U + "16th argument (sedel) can't be converted to double"),
    (dict(stress=[0.0] * 6, var0="x"), TypeError, "input 'list' object is not an array"),
    (dict(ustatev=np.zeros(8, np.int32), var0="x"), ValueError, "failed to initialize intent(inout) array"),
    (dict(var0="x", ncomp="y"), ValueError, U + "24th argument (var0) can't be converted to double"),
    (dict(var8="x", ncomp="y"), ValueError, U + "35th argument (var8) can't be converted to double"),
    (dict(ncomp=5, nstatev=3, strain=np.zeros(5)), "zerror",
     "(shape(stress, 0) == ncomp) failed for 1st keyword ncomp: usermat_lamina:ncomp=5"),
    (dict(nstatev=3, nprop=2), "zerror", "(shape(ustatev, 0) == nstatev) failed for 2nd keyword nstatev"),
    (dict(nprop=2, strain=np.zeros(2)), "zerror", "(shape(prop, 0) == nprop) failed for 3rd keyword nprop: "
                                                  "usermat_lamina:nprop=2"),
    (dict(strain=np.zeros(5), epspl=np.zeros(1)), ValueError, A + "19th argument `strain`"),
])
def test_usermat_faulty_calls_in_order(zk, zerror, changes, exc, text):
    args = usermat_args(6)
    stress, ustatev, tsstif = args["stress"].copy(), args["ustatev"].copy(), args["tsstif"].copy()
    args.update(changes)
    with pytest.raises(zerror if exc == "zerror" else exc) as info:
        zk.toplevel.usermat_lamina(**args)
    assert text in str(info.value)
    for name, before in (("stress", stress), ("ustatev", ustatev), ("tsstif", tsstif)):
        if isinstance(args[name], np.ndarray) and args[name].dtype == float:
            np.testing.assert_array_equal(args[name], before)


def test_usermat_extents_default_to_the_shapes(zk):
    a, b = usermat_args(6), usermat_args(6)
    ra = zk.toplevel.usermat_lamina(**a)
    rb = zk.toplevel.usermat_lamina(**b, ncomp=6, nstatev=8, nprop=9)
    np.testing.assert_array_equal(ra[1], rb[1])
    np.testing.assert_array_equal(a["stress"], b["stress"])
    assert rb[1] is not ra[1]


# ---------------------------------------------------------------- upermat_lamina

def test_upermat_block(zk, record):
    args = peridigm_args(npoint=4)
    stressnew, statenew = zk.toplevel.upermat_lamina(**args)
    inc = args["straininc"] @ ply_stiffness(PROPS).T
    np.testing.assert_allclose(stressnew, args["stressold"] + inc, rtol=1e-12, atol=1e-12)
    # umat_lamina keeps the stress it computed (the increment's) in 1 to 6
    np.testing.assert_allclose(statenew[:, :6], inc, rtol=1e-12, atol=1e-12)
    np.testing.assert_array_equal(statenew[:, 6:], args["stateold"][:, 6:])
    assert record()[0] == 0


@pytest.mark.parametrize("ndir, nshr, nstatev", [(3, 3, 8), (3, 1, 8), (2, 1, 5), (3, 3, 0)])
def test_upermat_zero_increment(zk, ndir, nshr, nstatev):
    nc = ndir + nshr
    args = peridigm_args(npoint=2, ndir=ndir, nshr=nshr, nstatev=nstatev, straininc=np.zeros((2, nc)))
    stressnew, statenew = zk.toplevel.upermat_lamina(**args)
    np.testing.assert_array_equal(stressnew, args["stressold"])
    expect = args["stateold"].copy()
    if nstatev > 5:
        expect[:, :6] = 0.0
    np.testing.assert_array_equal(statenew, expect)


def test_upermat_plane_stress_and_unsupported_width(zk):
    args = peridigm_args(npoint=2, ndir=2, nshr=1)
    stressnew, _ = zk.toplevel.upermat_lamina(**args)
    np.testing.assert_allclose(stressnew, args["stressold"] + args["straininc"] @ ply_stiffness(PROPS, 3).T, rtol=1e-12)
    args = peridigm_args(npoint=2, ndir=3, nshr=2)  # five components: nothing is added
    stressnew, _ = zk.toplevel.upermat_lamina(**args)
    np.testing.assert_array_equal(stressnew, args["stressold"])


P = "_zelkor.toplevel.upermat_lamina"


@pytest.mark.parametrize("changes, exc, text", [
    (dict(matid="x", steptime="y"), ValueError, P + "() 8th argument (matid) can't be converted to int"),
    (dict(steptime="x", props="y"), ValueError, P + "() 5th argument (steptime) can't be converted to double"),
    (dict(props="x", npoint=2), ValueError, "could not convert string to float"),
    (dict(nprops=8, npoint=2), "zerror", "(shape(props, 0) == nprops) failed for 3rd keyword nprops: "
                                         "upermat_lamina:nprops=8"),
    (dict(stressold=np.zeros((3, 4)), npoint=2), ValueError, "1st argument `stressold`"),
    (dict(ndir=-1, nshr=1, stressold=np.zeros((3, 1))), "zerror",
     "(shape(stressold, 1) == ndir + nshr) failed for 1st argument stressold"),
    (dict(npoint=2), "zerror", "(shape(stressold, 0) == npoint) failed for 1st keyword npoint: "
                               "upermat_lamina:npoint=2"),
    (dict(stateold=np.zeros((2, 8))), ValueError, "2nd argument `stateold`"),
    (dict(straininc=np.zeros((3, 5))), ValueError, "3rd argument `straininc`"),
    (dict(nstatev=7), "zerror", "(shape(stateold, 1) == nstatev) failed for 2nd keyword nstatev"),
])
def test_upermat_checks_in_order(zk, zerror, changes, exc, text):
    args = peridigm_args()
    args.update(changes)
    with pytest.raises(zerror if exc == "zerror" else exc) as info:
        zk.toplevel.upermat_lamina(**args)
    assert text in str(info.value)


def test_upermat_accepts_lists(zk):
    args = peridigm_args(npoint=2)
    ref = zk.toplevel.upermat_lamina(**args)
    lists = {k: (v.tolist() if isinstance(v, np.ndarray) else v) for k, v in args.items()}
    out = zk.toplevel.upermat_lamina(**lists)
    for a, b in zip(out, ref):
        np.testing.assert_array_equal(a, b)
    assert out[0].shape == (2, 6) and out[1].shape == (2, 8)


# ---------------------------------------------------------------- bridges with compiled routines

@pytest.mark.parametrize("ncomp", [3, 4, 5, 6])
def test_ansys_bridge_with_umat_capsule_is_usermat_lamina(zk, ncomp):
    a, b = usermat_args(ncomp), usermat_args(ncomp)
    ra = zk.toplevel.usermat_lamina(**a)
    rb = zk.wrapper.abq_umat_to_ansys_usermat(zk.toplevel.umat_lamina._cpointer, **b)
    assert ra[0] == rb[0] and ra[2] == rb[2]
    np.testing.assert_array_equal(ra[1], rb[1])
    for name in ("stress", "ustatev", "tsstif", "sedel", "sedpl", "epseq", "var0", "var8"):
        np.testing.assert_array_equal(a[name], b[name])


@pytest.mark.parametrize("npoint, ndir, nshr, nstatev, nprops, step_type", [
    (3, 3, 3, 8, 9, 1),     # solid
    (2, 3, 1, 8, 9, 1),     # axisymmetric
    (2, 2, 1, 5, 9, 1),     # plane stress, the stress not kept in the state
    (2, 3, 2, 8, 9, 1),     # five components: nothing added
    (1, 3, 3, 0, 9, 1),     # no state variables
    (70, 3, 3, 22, 1, 1),   # the elastic table, one ply index outside it
    (4, 3, 3, 22, 9, 5),    # a DIC step: discounted plies
    (3, 3, 3, 8, 4, 1),     # constants the stiffness cannot take
])
def test_peridigm_bridge_with_umat_capsule_is_upermat_lamina(zk, record, tables, npoint, ndir, nshr, nstatev, nprops,
                                                              step_type):
    """upermat_lamina is the Peridigm bridge around umat_lamina: against the
    bridge calling umat_lamina's capsule, every output bit for bit and the
    same first error, with a non-finite increment in the block."""
    materials, job = tables
    pe = np.asfortranarray(np.broadcast_to(PROPS[:, None, None], (9, 2, 2)))
    pe[0, 1, 1] = 70000.0
    materials.peprops = pe
    job.stepid = np.array([step_type], np.int32)
    args = peridigm_args(npoint=npoint, ndir=ndir, nshr=nshr, nstatev=nstatev, seed=npoint)
    args["props"] = PROPS[:nprops]
    args["straininc"][0, 0] = np.nan
    rng = np.random.default_rng(npoint)
    if nstatev >= 22:
        sv = args["stateold"]
        sv[:, 7:12] = rng.integers(0, 2, (npoint, 5))  # failure flags of the discount
        sv[:, 17] = 0.25
        sv[:, 20], sv[:, 21] = rng.integers(1, 3, npoint), rng.integers(1, 3, npoint)
        sv[-1, 20] = 3
    got = zk.toplevel.upermat_lamina(**args), record()
    zk.errorhandling.rsxerr(1)
    want = zk.wrapper.abq_umat_to_peridigm_upermat(zk.toplevel.umat_lamina._cpointer, **args), record()
    assert got[1] == want[1]
    for x, y in zip(got[0], want[0]):
        assert x.shape == y.shape and (x.view(np.uint64) == y.view(np.uint64)).all()


def umat_reference(zk, ntens, props=PROPS):
    args = umat_args(ntens, props)
    return args, zk.toplevel.umat_lamina(**args)


def ansys_usermat(zk, dfunc, args, **kw):
    stress, statev = np.array(args["stress"], float), np.array(args["statev"], float)
    sse = np.array([args["sse"]])
    spd, scd, pnewdt = np.array([args["spd"]]), np.array([args["scd"]]), np.array([args["pnewdt"]])
    a = dict(args, stress=stress, statev=statev, sse=sse, spd=spd, scd=scd, pnewdt=pnewdt)
    ddsdde = zk.wrapper.ansys_usermat_to_abq_umat(dfunc, **a, **kw)
    return stress, statev, ddsdde, sse[0], spd[0], scd[0], pnewdt[0]


def test_usermat_capsule_under_umat_reproduces_umat_lamina(zk):
    cap = zk.toplevel.usermat_lamina._cpointer
    args, ref = umat_reference(zk, 6)
    out = ansys_usermat(zk, cap, args)
    for k in range(6):
        np.testing.assert_allclose(out[k], ref[k], rtol=1e-13, atol=1e-12)
    assert out[6] == 1.0 and ref[6] == 0.5  # pnewdt is returned as 1
    args, ref = umat_reference(zk, 3)
    out = ansys_usermat(zk, cap, args)
    np.testing.assert_allclose(out[0], ref[0], rtol=1e-12)
    np.testing.assert_allclose(out[2], ref[2], rtol=1e-12, atol=1e-9)
    args, ref = umat_reference(zk, 4, TI_PROPS)
    out = ansys_usermat(zk, cap, args)
    np.testing.assert_allclose(out[0], ref[0], rtol=1e-12)
    np.testing.assert_allclose(out[2], ref[2], rtol=1e-12, atol=1e-9)


@pytest.mark.parametrize("materl, matid", [("PLY", 1), ("PLY_m@7@", 7), ("A_M@12@_m@3@", 3), ("PLY_m@0@", 1),
                                           ("PLY_m@-4@", 1), ("PLY_m@x@", 1)])
def test_usermat_bridge_material_id_from_the_name(zk, materl, matid):
    log = []
    f = recorder(41, log)
    args = umat_args(6, materl=materl)
    ansys_usermat(zk, f, args)
    got = log[0]  # the counts come last
    assert got[0] == matid
    assert got[1:8] == [11, 2, 1, 4, 1, 1, 0]  # noel, npt, kslay, kspt, ldstep = jstep(1), kinc, keycut
    assert got[8:12] == [0.5, 0.1, 293.0, 1.0] and got[36:] == [3, 3, 6, 8, 9]
    np.testing.assert_array_equal(got[12], np.asarray(args["stress"])[CYC])
    np.testing.assert_array_equal(got[18], np.asarray(args["stran"])[CYC])
    np.testing.assert_array_equal(got[19], np.asarray(args["dstran"])[CYC])
    assert not got[14].any() and not got[20].any() and not got[26].any()  # dsdepl, epspl, tsstif
    assert got[15].shape == () and got[15][()] == 0.25  # sse as sedel
    assert got[16:18] == [0.0, 0.0] and got[23] == 0.0 and got[27:36] == [0.0] * 9


# ---------------------------------------------------------------- Python functions

def test_umat_function_receives_the_fixed_values(zk):
    log = []
    f = recorder(37, log)
    args = peridigm_args(npoint=2, nstatev=5)
    zk.wrapper.abq_umat_to_peridigm_upermat(f, **args)
    assert len(log) == 2
    got = log[1]
    assert got[18] == WRAPPER_NAME and isinstance(got[18], str)
    assert got[30].dtype == np.int32 and got[30].tolist() == [1, BIG_INT, 1, 0]
    assert not got[10].any() and got[11].tolist() == args["straininc"][1].tolist()
    assert got[0].tolist() == args["stressold"][1].tolist()
    assert got[32:] == [3, 3, 6, 5, 9]
    assert (got[3], got[4], got[5], got[6], got[9]) == (0.0, 0.0, 0.0, 0.0, 0.0)
    assert got[12].tolist() == [0.5, 1.5] and got[13] == 0.1
    assert got[20].tolist() == [1.0, 1.0, 1.0] and (got[22], got[23]) == (1.0, 1.0)
    for k in (21, 24, 25):
        np.testing.assert_array_equal(got[k], EYE)
    assert got[26:30] == [1, 1, 1, 1] and got[31] == 1
    assert not got[2].any() and got[2].shape == (6, 6) and got[2].flags.f_contiguous
    # the ANSYS bridge: jstep(1) is ldstep, the time its own, the counts its own
    log.clear()
    args = usermat_args(6, ldstep=4, nstatev=3)
    zk.wrapper.abq_umat_to_ansys_usermat(recorder(37, log), **args)
    got = log[0]
    assert got[18] == WRAPPER_NAME and got[30].tolist() == [4, BIG_INT, 1, 0]
    assert got[12].tolist() == [0.5, np.finfo(float).max] and got[32:] == [3, 3, 6, 3, 9]
    assert got[26:30] == [11, 2, 1, 4] and got[31] == 1


@pytest.mark.parametrize("ndir, nshr", [(3, 3), (2, 1), (2, 3)])
def test_each_point_starts_from_the_same_outputs(zk, ndir, nshr):
    """A function that writes into every array it receives: each later point
    still receives zero tangent, ddsddt, drplde and total strain and zero
    energies, with its own state variables, and for a solid point its own
    stress and strain increment (an unsupported count: zeros)."""
    seen = []

    def body(a):
        seen.append([np.array(x) if isinstance(x, np.ndarray) else x for x in a[:12]])
        for k in (0, 1, 2, 7, 8, 10, 11):
            a[k][...] = 7.0

    args = peridigm_args(npoint=3, ndir=ndir, nshr=nshr)
    zk.wrapper.abq_umat_to_peridigm_upermat(recorder(37, [], body), **args)
    assert len(seen) == 3
    for k, got in enumerate(seen):
        assert not got[2].any() and not got[7].any() and not got[8].any() and not got[10].any()
        assert got[3:7] == [0.0] * 4 and got[9] == 0.0
        np.testing.assert_array_equal(got[1], args["stateold"][k])
        if ndir + nshr == 6:
            np.testing.assert_array_equal(got[0], args["stressold"][k])
            np.testing.assert_array_equal(got[11], args["straininc"][k])
        elif ndir + nshr == 5:
            assert not got[0].any() and not got[11].any()


@pytest.mark.parametrize("n, extra, first, tail", [
    (3, (), 3, []),
    (34, ("a", "b"), 32, ["a", "b"]),
    (39, ("a", "b"), 37, ["a", "b"]),
])
def test_argument_list_follows_the_function(zk, n, extra, first, tail):
    log = []
    args = peridigm_args(npoint=1)
    zk.wrapper.abq_umat_to_peridigm_upermat(recorder(n, log), **args, dfunc_extra_args=extra)
    got = log[0]
    assert len(got) == n and got[first:] == tail
    assert got[0].shape == (6,) and got[2].shape == (6, 6)


def test_function_with_too_many_parameters_is_refused(zk, zerror, capfd):
    log = []
    with pytest.raises(zerror, match=r"^failed in processing argument list for call-back dfunc\.$"):
        zk.wrapper.abq_umat_to_peridigm_upermat(recorder(40, log), **peridigm_args())
    assert not log and "create_cb_arglist: Failed to build argument list" in capfd.readouterr().err


def test_step_three_comes_before_the_conversions(zk, zerror):
    junk = {k: "junk" for k in PERIDIGM_NAMES}
    with pytest.raises(zerror, match=r"^failed in processing argument list for call-back dfunc\.$"):
        zk.wrapper.abq_umat_to_peridigm_upermat(None, **junk)
    cap = zk.toplevel.umat_lamina._cpointer
    with pytest.raises(zerror, match="failed in processing argument list"):
        zk.wrapper.abq_umat_to_peridigm_upermat(cap, **junk, dfunc_extra_args=(1,))
    with pytest.raises(TypeError):
        zk.wrapper.abq_umat_to_peridigm_upermat(cap, **peridigm_args(), dfunc_extra_args=[1])
    with pytest.raises(TypeError):
        zk.wrapper.abq_umat_to_peridigm_upermat(**peridigm_args())
    # the capsule with no extras, or an empty tuple, is accepted
    ref = zk.toplevel.upermat_lamina(**peridigm_args())
    out = zk.wrapper.abq_umat_to_peridigm_upermat(cap, **peridigm_args(), dfunc_extra_args=())
    np.testing.assert_array_equal(out[0], ref[0])


W = "_zelkor.wrapper."


@pytest.mark.parametrize("bridge, changes, exc, text", [
    ("abq_umat_to_peridigm_upermat", dict(matid="x", props="y"), ValueError,
     W + "abq_umat_to_peridigm_upermat() 9th argument (matid) can't be converted to int"),
    ("abq_umat_to_peridigm_upermat", dict(ndir=-1, nshr=1, stressold=np.zeros((3, 1))), "zerror",
     "(shape(stressold, 1) == ndir + nshr) failed for 2nd argument stressold"),
    ("abq_umat_to_ansys_usermat", dict(time="x", coords=[0.0]), ValueError,
     W + "abq_umat_to_ansys_usermat() 11th argument (time) can't be converted to double"),
    ("abq_umat_to_ansys_usermat", dict(nstatev="x", strain=[0.0]), ValueError,
     W + "abq_umat_to_ansys_usermat() 2nd keyword (nstatev) can't be converted to int"),
    ("ansys_usermat_to_abq_umat", dict(time=[0.0] * 3, sse="x"), ValueError,
     "_zelkor." + W + "ansys_usermat_to_abq_umat: failed to create array from the 13th argument `time`"),
    ("ansys_usermat_to_abq_umat", dict(jstep=[1, 2], materl="\u00e4"), ValueError, "33rd argument `jstep`"),
    ("ansys_usermat_to_abq_umat", dict(stress=[0.0] * 6, ntens=2), TypeError, "not an array"),
    ("muesli_to_abq_umat", dict(matid="x", ndi="y"), ValueError,
     W + "muesli_to_abq_umat() 35th argument (matid) can't be converted to int"),
    ("muesli_to_abq_umat", dict(materl=np.frombuffer(b"abcdef", "S1")[::2], rpl="x"), ValueError,
     "string_from_pyobj failed in converting 19th argument`materl' of _zelkor.wrapper.muesli_to_abq_umat to C "
     "string"),
    ("muesli_to_abq_umat", dict(ntens=5, nstatv=1), "zerror",
     "(shape(stress, 0) == ntens) failed for 1st keyword ntens: muesli_to_abq_umat:ntens=5"),
])
def test_bridge_conversions_in_order(zk, zerror, capfd, bridge, changes, exc, text):
    log = []
    if bridge == "abq_umat_to_peridigm_upermat":
        args = peridigm_args()
    elif bridge == "abq_umat_to_ansys_usermat":
        args = usermat_args(6)
    else:
        args = umat_args(6)
        args.update(stress=np.zeros(6), statev=np.zeros(8))
        if bridge == "muesli_to_abq_umat":
            args["matid"] = 1
    args.update(changes)
    with pytest.raises(zerror if exc == "zerror" else exc) as info:
        getattr(zk.wrapper, bridge)(recorder(1, log), **args)
    assert text in str(info.value) + capfd.readouterr().err
    assert not log


def _named_capsule():
    import ctypes
    new = ctypes.pythonapi.PyCapsule_New
    new.restype, new.argtypes = ctypes.py_object, [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_void_p]
    return new(ctypes.cast(ctypes.pythonapi.Py_IncRef, ctypes.c_void_p).value, b"name", None)


@pytest.mark.parametrize("bridge", ["abq_umat_to_peridigm_upermat", "abq_umat_to_ansys_usermat",
                                    "ansys_usermat_to_abq_umat", "muesli_to_abq_umat"])
def test_capsules_of_other_routines_are_refused(zk, zerror, bridge):
    t, w = zk.toplevel, zk.wrapper
    allowed = {"abq_umat_to_peridigm_upermat": t.umat_lamina, "abq_umat_to_ansys_usermat": t.umat_lamina,
               "ansys_usermat_to_abq_umat": t.usermat_lamina, "muesli_to_abq_umat": None}[bridge]
    others = [t.umat_lamina, t.usermat_lamina, t.vumat_lamina, t.hypela_lamina, t.upermat_lamina,
              w.muesli_to_abq_umat, getattr(w, bridge)]
    junk = ("junk",) * 40
    for capsule in [r._cpointer for r in others if r is not allowed] + [_named_capsule()]:
        for extra in ((), (1,)):  # the capsule is judged before the argument list is made
            with pytest.raises(zerror, match="capsule given for call-back dfunc does not hold a routine"):
                getattr(w, bridge)(capsule, *junk[:{"abq_umat_to_peridigm_upermat": 10,
                                                    "abq_umat_to_ansys_usermat": 35,
                                                    "ansys_usermat_to_abq_umat": 33,
                                                    "muesli_to_abq_umat": 34}[bridge]],
                                   dfunc_extra_args=extra)


def test_routine_object_gets_the_positional_arguments(zk):
    # umat_lamina's own Python signature does not take the library's list: its error arrives
    with pytest.raises(ValueError, match=r"^_zelkor\.toplevel\.umat_lamina\(\) 19th argument \(ndi\)"):
        zk.wrapper.abq_umat_to_peridigm_upermat(zk.toplevel.umat_lamina, **peridigm_args())


def muesli_args(ntens=6, nstatv=4):
    args = umat_args(ntens, nstatv=nstatv)
    args["statev"] = np.arange(1.0, nstatv + 1)
    return args


@pytest.mark.parametrize("returned, statev, rest", [
    (lambda s: (s, 1.0, 2.0, 3.0, 0.5), "s", (1.0, 2.0, 3.0, 0.5)),
    (lambda s: (s, 1.0, 2.0, 3.0, 0.5, "ignored", None), "s", (1.0, 2.0, 3.0, 0.5)),
    (lambda s: (s, 1.0), "s", (1.0, 0.5, 0.75, 0.5)),
    (lambda s: s, "s", (0.25, 0.5, 0.75, 0.5)),
    (lambda s: None, "old", (0.25, 0.5, 0.75, 0.5)),
    (lambda s: [9.0, 8.0, 7.0, 6.0], [9.0, 8.0, 7.0, 6.0], (0.25, 0.5, 0.75, 0.5)),
])
def test_muesli_takes_back_what_the_function_returns(zk, returned, statev, rest):
    s = np.array([4.0, 3.0, 2.0, 1.0])
    args = muesli_args()
    old = args["statev"].copy()
    out = zk.wrapper.muesli_to_abq_umat(lambda *a: returned(s), **args, matid=5)
    expect = {"s": s, "old": old}.get(statev, statev) if isinstance(statev, str) else statev
    np.testing.assert_array_equal(out[1], expect)
    assert out[3:] == rest and all(isinstance(x, float) for x in out[3:])
    np.testing.assert_array_equal(args["statev"], old)  # copied without overwrite_statev


def test_muesli_function_sees_its_list_and_writes_back(zk):
    log = []

    def body(a):
        a[2][:] = -1.0  # statev in place, then taken back from what it returns
        a[1][:] = np.arange(6.0)  # its new stress in place
        a[3][:] = np.eye(6) * 2.0
        return (np.full(3, 5.0),)

    f = recorder(38, log, body)
    args = muesli_args(ntens=6, nstatv=3)
    stress, statev, ddsdde, sse, spd, scd, pnewdt = zk.wrapper.muesli_to_abq_umat(f, **args, matid=5)
    got = log[0]
    assert got[0] == 5 and got[19] == "PLY" + " " * 77 and got[33:] == [3, 3, 6, 3, 9]
    assert got[13].tolist() == [0.5, 1.5] and got[31].tolist() == [1, 0, 0, 0]
    np.testing.assert_array_equal(got[11], args["stran"])
    np.testing.assert_array_equal(stress, np.arange(6.0))
    np.testing.assert_array_equal(ddsdde, np.eye(6) * 2.0)
    np.testing.assert_array_equal(statev, [5.0, 5.0, 5.0])
    assert (sse, spd, scd, pnewdt) == (0.25, 0.5, 0.75, 0.5)
    # overwrite flags use the caller's arrays
    st, sv = np.array(args["stress"]), np.array(args["statev"])
    out = zk.wrapper.muesli_to_abq_umat(f, **dict(args, stress=st, statev=sv), matid=5, overwrite_stress=1,
                                        overwrite_statev=1)
    assert out[0] is st and out[1] is sv and sv.tolist() == [5.0] * 3


def test_muesli_plane_stress_and_long_name(zk):
    log = []

    def body(a):
        a[1][:] = a[11] + a[12]  # a stress equal to the 3-D strain
        a[3][:] = np.diag([1.0, 2.0, 3.0, 4.0, 5.0, 6.0])

    args = muesli_args(ntens=3)
    args["materl"] = "M" * 90
    stress, _, ddsdde, *_ = zk.wrapper.muesli_to_abq_umat(recorder(38, log, body), **args, matid=1)
    assert log[0][19] == "M" * 80
    eps = np.asarray(args["stran"]) + np.asarray(args["dstran"])
    np.testing.assert_allclose(stress, eps, rtol=1e-12)
    np.testing.assert_allclose(ddsdde, np.diag([1.0, 2.0, 4.0]), rtol=1e-12)


@pytest.mark.parametrize("returned, exc, text", [
    (lambda s: (np.zeros(3),), ValueError, "rv_cb_arr is NULL"),
    (lambda s: (s, "abc"), ValueError, "double_from_pyobj failed in converting argument sse of call-back "
                                       "function cb_dfunc_in_muesli_to_abq_umat__user__routines to C double"),
    (lambda s: (s, 1.0, 2.0, 3.0, object()), TypeError, "argument pnewdt"),
])
def test_muesli_take_back_failures(zk, capfd, returned, exc, text):
    s = np.array([4.0, 3.0, 2.0, 1.0])
    with pytest.raises(exc) as info:
        zk.wrapper.muesli_to_abq_umat(lambda *a: returned(s), **muesli_args(), matid=1)
    err = capfd.readouterr().err
    assert text in str(info.value) + err
    assert "Call-back cb_dfunc_in_muesli_to_abq_umat__user__routines failed.\n" in err


def test_writes_in_place_and_returned_arrays(zk):
    def writes(*a):
        a[0][:] = 1.0
        a[1][:] = -3.0  # the point's state variables

    def returns(*a):
        return np.ones(6)

    # the Peridigm bridge adds the stress the function leaves to the old one
    for f, expect in ((writes, lambda old: old + 1.0), (returns, lambda old: old + old)):
        args = peridigm_args(npoint=2)
        stressnew, statenew = zk.wrapper.abq_umat_to_peridigm_upermat(recorder(2, [], lambda a: f(*a)), **args)
        np.testing.assert_array_equal(stressnew, expect(args["stressold"]))
        np.testing.assert_array_equal(statenew, -3.0 if f is writes else args["stateold"])


def test_zero_dimensional_sedel(zk):
    def assign(a):
        a[3][()] = 5.0

    def rebind(a):
        a[3] = 5.0

    for body, expect in ((assign, 5.0), (rebind, 0.0)):
        args = usermat_args(6)
        zk.wrapper.abq_umat_to_ansys_usermat(recorder(4, [], body), **args)
        assert args["sedel"][0] == expect


def test_failing_function_keeps_its_earlier_writes(zk, capfd, record):
    class Boom(Exception):
        pass

    def body(a):
        a[1][:] = 42.0  # ustatev, the caller's own array
        a[3][()] = 3.0  # sedel: the wrapper's value, not written back on failure
        raise Boom("no stress here")

    args = usermat_args(6)
    with pytest.raises(Boom, match="^no stress here$"):
        zk.wrapper.abq_umat_to_ansys_usermat(recorder(4, [], body), **args)
    err = capfd.readouterr().err
    assert "capi_return is NULL\nCall-back cb_dfunc_in_abq_umat_to_ansys_usermat__user__routines failed.\n" in err
    np.testing.assert_array_equal(args["ustatev"], 42.0)
    np.testing.assert_array_equal(args["stress"], 99.0)
    assert args["sedel"][0] == 0.0 and args["var0"][0] == 7.0
    # a failure at the second point: no result
    calls = []

    def second(a):
        calls.append(1)
        if len(calls) == 2:
            raise Boom("second")

    with pytest.raises(Boom, match="second"):
        zk.wrapper.abq_umat_to_peridigm_upermat(recorder(1, [], second), **peridigm_args(npoint=3))
    assert len(calls) == 2
    assert record()[0] == 0


def test_kept_arrays_are_harmless(zk):
    kept = []

    def body(a):
        kept.extend(x for x in a if isinstance(x, np.ndarray))

    args = usermat_args(6)
    zk.wrapper.abq_umat_to_ansys_usermat(recorder(37, [], body), **args)
    stress = args["stress"].copy()
    gc.collect()
    for x in kept:
        x[...] = 123.0  # the library's storage of that call is gone; these are the function's own
    np.testing.assert_array_equal(args["stress"], stress)
    assert all(x.flags.owndata for x in kept)
    # the next call starts from the library's values again
    log = []
    zk.wrapper.abq_umat_to_ansys_usermat(recorder(37, log), **usermat_args(6))
    assert log[0][18] == WRAPPER_NAME and not log[0][2].any()


def test_reshaped_and_resized_arrays(zk):
    def reshape(a):
        a[0].shape = (2, 3)  # the same buffer: copied back byte for byte, as a view would be written
        a[0][:] = [[1.0, 2.0, 3.0], [4.0, 5.0, 6.0]]

    def resize(a):
        a[0].resize(100, refcheck=False)  # a new buffer: nothing is copied back
        a[0][:] = 1.0

    args = peridigm_args(npoint=1)
    stressnew, _ = zk.wrapper.abq_umat_to_peridigm_upermat(recorder(1, [], reshape), **args)
    np.testing.assert_array_equal(stressnew, args["stressold"] + np.arange(1.0, 7.0))
    stressnew, _ = zk.wrapper.abq_umat_to_peridigm_upermat(recorder(1, [], resize), **args)
    np.testing.assert_array_equal(stressnew, 2 * args["stressold"])


def test_nested_calls_find_their_own_function(zk):
    log = []

    def inner(a):
        log.append(("inner", a[0]))

    def outer(a):
        log.append(("outer", len(a)))
        zk.wrapper.muesli_to_abq_umat(recorder(1, [], inner), **muesli_args(), matid=9)
        with pytest.raises(KeyError):
            zk.wrapper.abq_umat_to_ansys_usermat(lambda x: (_ for _ in ()).throw(KeyError("k")), **usermat_args())
        a[0][:] = 2.0

    args = peridigm_args(npoint=2)
    stressnew, _ = zk.wrapper.abq_umat_to_peridigm_upermat(recorder(2, [], outer), **args)
    np.testing.assert_array_equal(stressnew, args["stressold"] + 2.0)
    assert [x[0] for x in log] == ["outer", "inner", "outer", "inner"]

    def same_bridge(a):
        inner_out = zk.wrapper.abq_umat_to_peridigm_upermat(zk.toplevel.umat_lamina._cpointer,
                                                            **peridigm_args(npoint=1))
        a[0][:] = inner_out[0][0]

    args = peridigm_args(npoint=1)
    inner_ref = zk.toplevel.upermat_lamina(**peridigm_args(npoint=1))[0][0]
    stressnew, _ = zk.wrapper.abq_umat_to_peridigm_upermat(recorder(1, [], same_bridge), **args)
    np.testing.assert_array_equal(stressnew[0], args["stressold"][0] + inner_ref)


def test_calls_from_two_threads(zk):
    def worker(tag):
        def body(a):
            time.sleep(0)  # let the other thread run while this record is active
            a[0][:] = float(tag)

        for k in range(200):
            args = peridigm_args(npoint=2, seed=tag)
            stressnew, _ = zk.wrapper.abq_umat_to_peridigm_upermat(recorder(1, [], body), **args)
            np.testing.assert_array_equal(stressnew, args["stressold"] + tag)
            if k % 40 == 0:
                with pytest.raises(ZeroDivisionError):
                    zk.wrapper.abq_umat_to_ansys_usermat(lambda x: 1 / 0, **usermat_args())

    assert not run_in_threads(worker, [1, 2])


@pytest.mark.no_sanitizer
def test_repeated_failures_do_not_leak():
    setup = """
w = _zelkor.wrapper
eye = np.eye(3)
stress, ustatev, tsstif, sedel = np.zeros(6), np.zeros(4), np.zeros(2), np.zeros(1)
uargs = [1, 1, 1, 1, 1, 1, 1, 3, 3, 0.0, 0.1, 0.0, 0.0, stress, ustatev, sedel, 0.0, 0.0, np.zeros(6), np.zeros(6),
         np.zeros(6), np.ones(9), np.zeros(3), 0.0, eye, eye, tsstif] + [0.0] * 8
pargs = [np.zeros((2, 6)), np.zeros((2, 4)), np.zeros((2, 6)), np.ones(9), 0.0, 0.0, 0.1, 1, 3, 3]
margs = [np.zeros(6), np.zeros(4), 0.0, 0.0, 0.0, 0.0, np.zeros(6), np.zeros(6), 0.0, np.zeros(6), np.zeros(6),
         [0.0, 0.0], 0.1, 0.0, 0.0, [0.0], [0.0], "M", 3, 3, np.ones(9), np.zeros(3), eye, 1.0, 1.0, eye, eye,
         1, 1, 1, 1, [1, 0, 0, 0], 1]
extra = ("x", np.zeros(3))
"""
    call = ("w.abq_umat_to_ansys_usermat(f, *uargs, dfunc_extra_args=extra) if i % 4 == 0 else "
            "w.abq_umat_to_peridigm_upermat(f, *pargs) if i % 4 == 1 else "
            "w.ansys_usermat_to_abq_umat(f, *margs) if i % 4 == 2 else w.muesli_to_abq_umat(f, *margs, 1)")
    growth, same = failing_calls_growth(setup, call, ["extra", "stress", "ustatev", "pargs", "margs"])
    assert same
    assert growth < 1 << 20, growth


# ---------------------------------------------------------------- material names that are not UTF-8
#
# The material name reaches a MUESLI function (of 20 parameters or more) as
# the str of its 80 bytes decoded as UTF-8.  Bytes that do not decode make
# no str: the function is not called, the bridge is abandoned with the
# trampoline's failure line, and the decoding's error is raised.

NOT_UTF8 = not_utf8_names()
MUESLI_FAILED = "Call-back cb_dfunc_in_muesli_to_abq_umat__user__routines failed.\n"


def name_bytes(materl):
    """The 80 bytes the library hands on: the name cut to 80 and blank-padded."""
    raw = materl.tobytes() if isinstance(materl, np.ndarray) else materl
    return (raw + b" " * 80)[:80]


def decode_error(materl):
    with pytest.raises(UnicodeDecodeError) as info:
        name_bytes(materl).decode("utf-8")
    return info.value


@pytest.mark.parametrize("materl", list(NOT_UTF8.values()), ids=list(NOT_UTF8))
def test_muesli_name_not_utf8_raises_its_decoding_error(zk, capfd, materl):
    expected = decode_error(materl)
    log = []
    args = dict(muesli_args(), materl=materl)
    for n in (20, 38):  # the name is the 20th argument of the function
        with pytest.raises(UnicodeDecodeError) as info:
            zk.wrapper.muesli_to_abq_umat(recorder(n, log), **args, matid=1)
        assert (str(info.value), info.value.object, info.value.start) == (str(expected), expected.object,
                                                                           expected.start)
        err = capfd.readouterr().err
        assert err == MUESLI_FAILED  # not called: no "capi_return is NULL"
    assert log == []
    # a function that does not take the name is called as ever
    zk.wrapper.muesli_to_abq_umat(recorder(19, log), **args, matid=1)
    assert len(log) == 1 and log[0][0] == 1
    # as is one that takes it, with a name that decodes
    out = zk.wrapper.muesli_to_abq_umat(recorder(38, log), **dict(args, materl=b"PLY"), matid=1)
    assert log[1][19] == "PLY" + " " * 77 and len(out) == 7


@pytest.mark.parametrize("materl", [b"PLY", "PLY", "Mat\u00e9riau".encode(), "\u00e9".encode() * 40,
                                    "\u00e9".encode() * 41, b"M" * 78 + "\u00e9".encode(),
                                    np.array(["Mat\u00e9riau".encode()])],
                         ids=["ASCII bytes", "ASCII str", "UTF-8", "80 bytes of 2-byte characters",
                              "82 bytes cut between characters", "80 bytes ending in a 2-byte character",
                              "UTF-8 bytes array"])
def test_muesli_function_receives_the_name_decoded(zk, capfd, materl):
    log = []
    expected = name_bytes(materl.encode() if isinstance(materl, str) else materl).decode("utf-8")
    out = zk.wrapper.muesli_to_abq_umat(recorder(38, log, lambda a: (a[2] + 1.0,)),
                                        **dict(muesli_args(), materl=materl), matid=1)
    assert log[0][19] == expected and isinstance(log[0][19], str)
    assert len(expected.encode()) == 80
    np.testing.assert_array_equal(out[1], muesli_args()["statev"] + 1.0)
    assert capfd.readouterr().err == ""


@pytest.mark.parametrize("materl", list(NOT_UTF8.values()), ids=list(NOT_UTF8))
def test_usermat_bridge_takes_any_name(zk, materl):
    # the USERMAT function receives no text: the name only gives the material id
    log = []
    out = ansys_usermat(zk, recorder(41, log), umat_args(6, materl=materl))
    assert log[0][0] == 1 and not any(isinstance(x, str) for x in log[0]) and out[2].shape == (6, 6)


@pytest.mark.no_sanitizer
def test_names_not_utf8_leak_nothing():
    setup = "sys.path.insert(0, %r)\nfrom callback_inputs import not_utf8_names\n" % TESTS + """
w = _zelkor.wrapper
Boom = UnicodeDecodeError
exec("def f(%s):\\n    raise AssertionError('called')" % ",".join("a%d" % k for k in range(38)))
eye = np.eye(3)
stress, statev, props = np.zeros(6), np.arange(4.0), np.ones(9)
names = list(not_utf8_names().values())
margs = [[stress, statev, 0.0, 0.0, 0.0, 0.0, np.zeros(6), np.zeros(6), 0.0, np.zeros(6), np.zeros(6),
          [0.0, 0.0], 0.1, 0.0, 0.0, [0.0], [0.0], name, 3, 3, props, np.zeros(3), eye, 1.0, 1.0, eye, eye,
          1, 1, 1, 1, [1, 0, 0, 0], 1, 1] for name in names]
"""
    growth, same = failing_calls_growth(setup, "w.muesli_to_abq_umat(f, *margs[i % 4])",
                                        ["stress", "statev", "props", "names[3]", "margs"])
    assert same
    assert growth < 1 << 20, growth


def test_function_keeping_its_argument_list(zk, capfd):
    KeepsItsArguments = keeps_its_arguments()  # a material routine that keeps the argument list of each call
    args = peridigm_args(npoint=3)
    zk.wrapper.abq_umat_to_peridigm_upermat(KeepsItsArguments, **args)
    kept = [e.args for e in KeepsItsArguments.kept]
    assert len(kept) == 3 and len({id(a) for a in kept}) == 3  # each call had a list of its own
    for point, a in enumerate(kept):  # and each list is as the function received it
        assert len(a) == 37 and a[18] == WRAPPER_NAME
        np.testing.assert_array_equal(a[0], args["stressold"][point])
    assert capfd.readouterr().err == ""


class UnreadableCall:
    """A callable whose __call__ cannot be read: the reading raises the given error."""
    def __init__(self, error):
        self.error = error

    def __getattribute__(self, name):
        if name == "__call__":
            raise object.__getattribute__(self, "error")
        return object.__getattribute__(self, name)

    def __call__(self, *a):
        raise AssertionError("called")


@pytest.mark.parametrize("error", [RuntimeError("__call__ unreadable"), AttributeError("__call__ gone")])
def test_callable_whose_call_cannot_be_read(zk, zerror, error):
    # __call__ is read once: an AttributeError says the object has none (it is
    # refused), any other failure of the reading fails the call with it
    for _ in range(3):
        with pytest.raises(zerror if isinstance(error, AttributeError) else RuntimeError) as info:
            zk.wrapper.muesli_to_abq_umat(UnreadableCall(error), **muesli_args(), matid=1)
        assert str(info.value) == ("failed in processing argument list for call-back dfunc."
                                   if isinstance(error, AttributeError) else "__call__ unreadable")


# ---------------------------------------------------------------- documentation

SIGNATURES = {
    "abq_umat_to_peridigm_upermat": "stressnew,statenew = abq_umat_to_peridigm_upermat(dfunc,stressold,stateold,"
                                    "straininc,props,steptime,totaltime,dt,matid,ndir,nshr,[npoint,nstatev,nprops,"
                                    "dfunc_extra_args])",
    "abq_umat_to_ansys_usermat": "keycut,dsdepl,epszz = abq_umat_to_ansys_usermat(dfunc,matid,elemid,kdomintpt,"
                                 "klayer,ksectpt,ldstep,isubst,ndirect,nshear,time,dtime,temp,dtemp,stress,ustatev,"
                                 "sedel,sedpl,epseq,strain,dstrain,epspl,prop,coords,var0,defgrad_t,defgrad,tsstif,"
                                 "var1,var2,var3,var4,var5,var6,var7,var8,[ncomp,nstatev,nprop,dfunc_extra_args])",
    "ansys_usermat_to_abq_umat": "ddsdde = ansys_usermat_to_abq_umat(dfunc,stress,statev,sse,spd,scd,rpl,ddsddt,"
                                 "drplde,drpldt,stran,dstran,time,dtime,temp,dtemp,predef,dpred,materl,ndi,nshr,"
                                 "props,coords,drot,pnewdt,celent,dfgrd0,dfgrd1,noel,npt,kslay,kspt,jstep,kinc,"
                                 "[ntens,nstatv,nprops,dfunc_extra_args])",
    "muesli_to_abq_umat": "stress,statev,ddsdde,sse,spd,scd,pnewdt = muesli_to_abq_umat(dfunc,stress,statev,sse,"
                          "spd,scd,rpl,ddsddt,drplde,drpldt,stran,dstran,time,dtime,temp,dtemp,predef,dpred,materl,"
                          "ndi,nshr,props,coords,drot,pnewdt,celent,dfgrd0,dfgrd1,noel,npt,kslay,kspt,jstep,kinc,"
                          "matid,[ntens,nstatv,nprops,dfunc_extra_args,overwrite_stress,overwrite_statev])",
}
CALLABLE = {
    "abq_umat_to_peridigm_upermat": ("    def dfunc(stress_3d,statev,ddsdde_3d,sse,spd,scd,rpl,ddsddt_3d,drplde_3d,"
                                     "drpldt,strain_3d,dstrain_3d,abq_time,dt,temp,dtemp,predef,dpred,materl,props,"
                                     "coords,drot,pnewdt,celent,dfgrd0,dfgrd1,noel,npt,kslay,kspt,jstep,kinc,"
                                     "[ndir_3d,nshr_3d,ntens_3d,nstatev,nprops]): return "),
    "muesli_to_abq_umat": ("    def dfunc(matid,stress_3d,statev,ddsdde_3d,sse,spd,scd,rpl,ddsddt_3d,drplde_3d,"
                           "drpldt,strain_3d,dstrain_3d,time,dtime,temp,dtemp,predef,dpred,materl,props,coords,drot,"
                           "pnewdt,celent,dfgrd0,dfgrd1,noel,npt,kslay,kspt,jstep,kinc,"
                           "[ndir_3d,nshr_3d,ntens_3d,nstatv,nprops]): return statev,sse,spd,scd,pnewdt"),
}


@pytest.mark.parametrize("bridge", list(SIGNATURES))
def test_documentation(zk, bridge):
    doc = getattr(zk.wrapper, bridge).__doc__
    lines = doc.split("\n")
    assert lines[0] == SIGNATURES[bridge]
    assert "dfunc : call-back function\n" in doc
    assert "\nOther Parameters\n----------------\ndfunc_extra_args : input tuple, optional\n    Default: ()\n" in doc
    notes = doc[doc.index("\nNotes\n-----\nCall-back functions::\n\n"):]
    if bridge in CALLABLE:
        assert CALLABLE[bridge] + "\n" in notes
    for text in ("    Required arguments:\n", "    Optional arguments:\n",
                 "        ndir_3d : input int, optional\n    Default: 3\n",
                 "        ntens_3d : input int, optional\n    Default: 6\n"):
        assert text in notes
    kinds = {"abq_umat_to_ansys_usermat": ["        ustatev : in/output rank-1 array('d') with bounds (nstatev)",
                                           "        sedel : in/output rank-0 array(float,'d')",
                                           "    Default: shape(ustatev, 0)"],
             "ansys_usermat_to_abq_umat": ["        statev : in/output rank-1 array('d') with bounds (nstatv)",
                                           "        sse : in/output rank-0 array(float,'d')",
                                           "        tsstif : input rank-1 array('d') with bounds (2)"],
             "abq_umat_to_peridigm_upermat": ["        ddsdde_3d : input rank-2 array('d') with bounds (6,6)",
                                              "        jstep : input rank-1 array('i') with bounds (4)",
                                              "        materl : input string(len=80)",
                                              "    Default: shape(statev, 0)", "    Default: shape(props, 0)"],
             "muesli_to_abq_umat": ["    Return objects:\n        statev : rank-1 array('d') with bounds (nstatv)"]}
    for text in kinds[bridge]:
        assert text in notes
