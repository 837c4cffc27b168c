"""The elastic lamina material point in the solver conventions: umat_lamina,
vumat_lamina and hypela_lamina of module toplevel."""
import numpy as np
import pytest

from fixtures.conventions import CYCLIC, SPLIT, UMAT_NAMES, VUMAT_NAMES
from fixtures.plies import CFRP_ORTHOTROPIC as PROPS
from oracles.clt import compliance6, ply_stiffness


def umat(zk, ntens, statev=None, props=PROPS, stress=None, jstep=(1, 0, 0, 0), **kw):
    ndi, nshr = SPLIT[ntens]
    rng = np.random.default_rng(ntens)
    stran = kw.pop("stran", rng.normal(scale=1e-3, size=ntens))
    dstran = kw.pop("dstran", rng.normal(scale=1e-4, size=ntens))
    stress = np.full(ntens, 99.0) if stress is None else stress
    statev = np.zeros(8) if statev is None else statev
    eye = np.eye(3)
    out = zk.toplevel.umat_lamina(stress, statev, 7.0, 8.0, 9.0, 0.0, np.zeros(ntens), np.zeros(ntens), 0.0,
                                  stran, dstran, [0.0, 0.0], 0.1, 293.0, 0.0, 0.0, 0.0, "PLY", ndi, nshr,
                                  props, [0.0, 0.0, 0.0], eye, 0.5, 1.0, eye, eye, 1, 1, 1, 1, list(jstep), 1, **kw)
    return out, stran + dstran


@pytest.fixture
def tables(zk):
    md, jd = zk.materialdata, zk.jobdata
    yield md, jd
    md.peprops = None
    jd.stepid = None


@pytest.mark.parametrize("ntens", [3, 4, 6])
def test_umat_elastic_point(zk, record, ntens):
    (stress, statev, ddsdde, sse, spd, scd, pnewdt), eps = umat(zk, ntens)
    c = ply_stiffness(PROPS, ntens)
    np.testing.assert_allclose(ddsdde, c, rtol=1e-12, atol=1e-9)
    np.testing.assert_allclose(stress, c @ eps, rtol=1e-12, atol=1e-9)
    assert sse == pytest.approx(0.5 * stress @ eps, rel=1e-12)
    assert (spd, scd, pnewdt) == (0.0, 0.0, 0.5)
    ndi, nshr = SPLIT[ntens]
    np.testing.assert_array_equal(statev[:ndi], stress[:ndi])
    np.testing.assert_array_equal(statev[3:3 + nshr], stress[ndi:])
    assert record()[0] == 0
    # the incoming stress plays no part
    (stress2, *_), _ = umat(zk, ntens, stress=np.zeros(ntens))
    np.testing.assert_array_equal(stress2, stress)


def test_umat_state_copy(zk):
    sv5 = np.arange(5.0)
    (_, statev, *_), _ = umat(zk, 6, statev=sv5)
    np.testing.assert_array_equal(statev, np.arange(5.0))
    (stress, statev, *_), _ = umat(zk, 3, statev=np.full(6, -1.0))
    np.testing.assert_array_equal(statev, [stress[0], stress[1], -1.0, stress[2], -1.0, -1.0])


def test_umat_from_elastic_table(zk, record, tables):
    md, _ = tables
    pe = np.zeros((9, 2, 1), order="F")
    pe[:, 1, 0] = PROPS
    pe[:, 0, 0] = PROPS * 2
    md.peprops = pe
    sv = np.zeros(22)
    sv[20], sv[21] = 2.9, 1.0
    (stress, _, ddsdde, *_), eps = umat(zk, 6, statev=sv, props=np.array([12345.0]))
    np.testing.assert_allclose(ddsdde, ply_stiffness(PROPS, 6), rtol=1e-12, atol=1e-9)
    assert record()[0] == 0


@pytest.mark.parametrize("peprops, sv21, sv22, nstatv, text", [
    (None, 1.0, 1.0, 22, "No elastic table for umat_lamina"),
    ("table", 1.0, 1.0, 21, "Too few state variables in umat_lamina"),
    ("table", 3.0, 1.0, 22, "Ply index out of range in umat_lamina"),
    ("table", np.nan, 1.0, 22, "Ply index out of range in umat_lamina"),
    ("table", 1.0, 0.0, 22, "Section index out of range in umat_lamina"),
    ("table", 1.0, np.inf, 22, "Section index out of range in umat_lamina"),
])
def test_umat_elastic_table_guards(zk, record, tables, peprops, sv21, sv22, nstatv, text):
    md, _ = tables
    if peprops:
        md.peprops = np.ones((9, 2, 1), order="F")
    sv = np.zeros(nstatv)
    if nstatv >= 22:
        sv[20], sv[21] = sv21, sv22
    (stress, _, ddsdde, sse, *_), _ = umat(zk, 6, statev=sv, props=np.array([1.0]))
    assert not stress.any() and not ddsdde.any() and sse == 0.0
    status, message = record()
    assert status == -3 and message.startswith(text)


@pytest.mark.parametrize("nprops", [3, 4, 6, 7, 8])
def test_umat_unsupported_property_count(zk, record, nprops):
    (stress, _, ddsdde, sse, *_), _ = umat(zk, 6, props=np.ones(nprops))
    assert not stress.any() and not ddsdde.any() and sse == 0.0
    assert record()[0] == -2


@pytest.mark.parametrize("route", ["props", "table"])
@pytest.mark.parametrize("ntens", [3, 4, 6])
def test_umat_all_zero_properties_have_no_stiffness(zk, record, tables, ntens, route):
    """No material: zero stiffness, stress and energy (as the explicit
    laminae give), recorded; nothing that is not a number."""
    sv, props = np.zeros(22), np.zeros(9)
    if route == "table":
        md, _ = tables
        md.peprops = np.zeros((9, 1, 1), order="F")
        sv[20], sv[21], props = 1.0, 1.0, np.array([1.0])
    (stress, statev, ddsdde, sse, *_), _ = umat(zk, ntens, statev=sv, props=props)
    assert not stress.any() and not ddsdde.any() and sse == 0.0
    assert record() == (-3, "All properties zero in umat_lamina: no stiffness")


def test_umat_dic_step(zk, record, tables):
    _, jd = tables
    jd.stepid = [1, 5]
    sv = np.zeros(22)
    sv[17] = 0.8
    (_, _, ddsdde, *_), _ = umat(zk, 6, statev=sv, jstep=(2, 0, 0, 0))
    np.testing.assert_allclose(ddsdde, ply_stiffness(PROPS, 6), rtol=1e-12, atol=1e-9)
    sv[7], sv[9], sv[11] = 1.0, 1.0, 1.0  # fibre failure, delamination, residual factor
    (stress, _, ddsdde, *_), eps = umat(zk, 6, statev=sv, jstep=(2, 0, 0, 0))
    dds = np.array([sv[7], 0, sv[8], 0, sv[9], 0, sv[10], sv[11], 0, 0])
    f = zk.degradation.falcomdegradation(dds, sv[17], 5, 1)
    e = zk.degradation.getnyedegradationmatrix(f, 6)
    np.testing.assert_allclose(ddsdde, ply_stiffness(PROPS, 6) * e, rtol=1e-12, atol=1e-30)
    np.testing.assert_allclose(stress, ddsdde @ eps, rtol=1e-12, atol=1e-20)
    # another step type never degrades
    (_, _, ddsdde, *_), _ = umat(zk, 6, statev=sv, jstep=(1, 0, 0, 0))
    np.testing.assert_allclose(ddsdde, ply_stiffness(PROPS, 6), rtol=1e-12, atol=1e-9)
    assert record()[0] == 0


@pytest.mark.parametrize("stepid, nstatv, jstep1, text", [
    ([5], 17, 1, "Too few state variables for the DIC step in umat_lamina"),
    ([5], 22, 2, "Step number outside the step table in umat_lamina"),
    ([5], 22, 0, "Step number outside the step table in umat_lamina"),
])
def test_umat_dic_guards(zk, record, tables, stepid, nstatv, jstep1, text):
    _, jd = tables
    jd.stepid = stepid
    sv = np.zeros(nstatv)
    sv[min(7, nstatv - 1)] = 1.0
    (_, _, ddsdde, *_), _ = umat(zk, 6, statev=sv, jstep=(jstep1, 0, 0, 0))
    np.testing.assert_allclose(ddsdde, ply_stiffness(PROPS, 6), rtol=1e-12, atol=1e-9)
    status, message = record()
    assert status == -3 and message.startswith(text)


@pytest.mark.parametrize("ntens, ndi, nshr, nstatv", [
    (6, -1, 3, 8), (6, 3, -1, 8), (4, 3, 2, 8), (6, 3, 3, 5.5),
])
def test_umat_split_refused(zk, zerror, ntens, ndi, nshr, nstatv):
    statev = np.zeros(int(nstatv) if nstatv != 5.5 else 6)
    if nstatv == 5.5:
        ndi, nshr = 7, 0
        ntens = 8
    eye = np.eye(3)
    with pytest.raises(zerror):
        zk.toplevel.umat_lamina(np.zeros(ntens), statev, 0.0, 0.0, 0.0, 0.0, np.zeros(ntens), np.zeros(ntens),
                                0.0, np.zeros(ntens), np.zeros(ntens), [0.0, 0.0], 0.1, 0.0, 0.0, 0.0, 0.0, "",
                                ndi, nshr, PROPS, [0.0] * 3, eye, 1.0, 1.0, eye, eye, 1, 1, 1, 1, [1, 0, 0, 0], 1)


def test_umat_unsupported_count(zk, record):
    eye = np.eye(3)
    out = zk.toplevel.umat_lamina(np.ones(5), np.zeros(8), 0.0, 0.0, 0.0, 0.0, np.zeros(5), np.zeros(5), 0.0,
                                  np.ones(5), np.ones(5), [0.0, 0.0], 0.1, 0.0, 0.0, 0.0, 0.0, "", 3, 2, PROPS,
                                  [0.0] * 3, eye, 1.0, 1.0, eye, eye, 1, 1, 1, 1, [1, 0, 0, 0], 1)
    stress, statev, ddsdde, sse = out[:4]
    assert not stress.any() and not ddsdde.any() and sse == 0.0
    assert record() == (-2, "Unsupported dimension in GetNyeStiffnessMatrix")


def test_umat_overwrite_flags_and_fresh_tangent(zk):
    stress = np.zeros(6)
    statev = np.zeros(8)
    (s1, v1, d1, *_), _ = umat(zk, 6, stress=stress, statev=statev)
    assert s1 is not stress and not stress.any() and not statev.any()
    (s2, v2, d2, *_), _ = umat(zk, 6, stress=stress, statev=statev, overwrite_stress=1, overwrite_statev=1)
    assert s2 is stress and v2 is statev and stress.any()
    assert d2 is not d1


# ---------------------------------------------------------------- vumat_lamina

def vumat(zk, ndir, nshr, nblock=3, straininc=None, stressold=None, **kw):
    nt = ndir + nshr
    rng = np.random.default_rng(nt)
    straininc = np.asfortranarray(rng.normal(scale=1e-4, size=(nblock, nt))) if straininc is None else straininc
    stressold = rng.normal(size=(nblock, nt)) if stressold is None else stressold
    z = lambda *s: np.zeros(s)
    out = zk.toplevel.vumat_lamina(ndir, nshr, 0, 0.0, 0.0, 1e-6, "PLY", z(nblock, 3), z(nblock, 1), PROPS,
                                   np.full(nblock, 1.5e-9), straininc, z(nblock, nshr), z(nblock), z(nblock, nt),
                                   z(nblock, ndir + 2 * nshr), z(nblock, 1), stressold, np.ones((nblock, 4)),
                                   np.full(nblock, 2.0), z(nblock), z(nblock), z(nblock, nt),
                                   z(nblock, ndir + 2 * nshr), z(nblock, 1), **kw)
    return out, straininc, stressold


def test_vumat_three_dimensional_block(zk):
    before = None
    (snew, statenew, enew, einel), strain, sold = vumat(zk, 3, 3)
    # cyclic order 11, 22, 33, 12, 23, 13 with tensor shear strains
    c = np.linalg.inv(compliance6(PROPS))[np.ix_(CYCLIC, CYCLIC)]
    eng = strain * [1, 1, 1, 2, 2, 2]
    np.testing.assert_allclose(snew, sold + eng @ c.T, rtol=1e-10, atol=1e-12)
    work = np.sum((snew + sold) * eng, axis=1) / 2
    np.testing.assert_allclose(enew, 2.0 + work / 1.5e-9, rtol=1e-12)
    assert not statenew.any() and not einel.any()


def test_vumat_shell_point(zk):
    straininc = np.asfortranarray(np.random.default_rng(1).normal(scale=1e-4, size=(2, 4)))
    original = straininc.copy()
    (snew, *_), strain, _ = vumat(zk, 3, 1, nblock=2, straininc=straininc, stressold=np.zeros((2, 4)))
    e1, e2, e3, nu12, nu13, nu23 = PROPS[:6]
    ds = snew
    np.testing.assert_allclose(straininc[:, 2], -nu13 / e1 * ds[:, 0] - nu23 / e2 * ds[:, 1], rtol=1e-12)
    np.testing.assert_array_equal(straininc[:, [0, 1, 3]], original[:, [0, 1, 3]])
    assert not snew[:, 2].any()
    s = compliance6(PROPS)[np.ix_([0, 1, 3], [0, 1, 3])]
    c = np.linalg.inv(s)
    eng = original[:, [0, 1, 3]] * [1, 1, 2]
    np.testing.assert_allclose(snew[:, [0, 1, 3]], eng @ c.T, rtol=1e-10)


def vumat_args(nblock=2, ndir=3, nshr=3):
    nt = ndir + nshr
    z = lambda *s: np.zeros(s)
    values = [ndir, nshr, 0, 0.0, 0.0, 1e-6, "PLY", z(nblock, 3), z(nblock, 1), PROPS, np.ones(nblock),
              np.zeros((nblock, nt), order="F"), z(nblock, nshr), z(nblock), z(nblock, nt), z(nblock, ndir + 2 * nshr), z(nblock, 1),
              z(nblock, nt), z(nblock, 2), z(nblock), z(nblock), z(nblock), z(nblock, nt),
              z(nblock, ndir + 2 * nshr), z(nblock, 1)]
    return dict(zip(VUMAT_NAMES, values))


@pytest.mark.parametrize("changes, exc, text", [
    (dict(dt="x", nblock=3), ValueError, r"6th argument \(dt\) can't be converted to double"),
    (dict(nblock=3), "zerror", r"\(shape\(coordmp, 0\) == nblock\) failed for 1st keyword nblock: vumat_lamina:nblock=3"),
    (dict(nshr=2, stretchold=np.zeros((2, 2))), "zerror",
     r"\(shape\(relspininc, 1\) == nshr\) failed for 2nd argument nshr: vumat_lamina:nshr=2"),
    (dict(nstatev=3), "zerror", r"\(shape\(stateold, 1\) == nstatev\) failed for 2nd keyword nstatev"),
    (dict(stressold=np.zeros((2, 5)), straininc=np.zeros((2, 5))), ValueError, "18th argument `stressold`"),
    (dict(straininc=[[0.0] * 6] * 2), TypeError, "not an array"),
])
def test_vumat_check_texts(zk, zerror, changes, exc, text):
    args = vumat_args()
    args.update(changes)
    with pytest.raises(zerror if exc == "zerror" else exc, match=text):
        zk.toplevel.vumat_lamina(**args)


def test_vumat_relation_check_for_empty_width(zk, zerror):
    args = vumat_args(ndir=3, nshr=3)
    args.update(ndir=-1, nshr=1, relspininc=np.zeros((2, 1)), stretchold=np.zeros((2, 1)))
    with pytest.raises(zerror, match=r"\(shape\(stretchold, 1\) == ndir \+ nshr\) failed for 15th argument stretchold"):
        zk.toplevel.vumat_lamina(**args)


def test_vumat_nshr_is_required(zk):
    args = vumat_args()
    del args["nshr"]
    with pytest.raises(TypeError):
        zk.toplevel.vumat_lamina(**args)
    args["nshr"] = None
    assert zk.toplevel.vumat_lamina(**args)[0].shape == (2, 6)


# ---------------------------------------------------------------- hypela_lamina

def hypela_args(ngens=4, len_cdata=2, cdata="MAT"):
    z = lambda *s: np.zeros(s)
    i2 = [0, 0]
    return [z(ngens), z(ngens), z(2), z(2), i2, 1, i2, i2, 3, 1, z(3, 4), z(3, 4), z(3, 4), z(3, 3), z(3, 3), z(3),
            z(3, 3), z(3, 3), z(3, 3), z(3), z(3, 3), 3, 3, 7, i2, 0, 0, 6, [1, 2], [0.5], cdata, len_cdata]


def test_hypela_returns_zeros(zk):
    d, g, s, error_code = zk.toplevel.hypela_lamina(*hypela_args())
    assert d.shape == (4, 4) and g.shape == (4,) and s.shape == (4,)
    assert not d.any() and not g.any() and not s.any() and error_code == 0
    for text in ("", "X" * 40, None):  # cut, padded or blank
        args = hypela_args(cdata=text)
        assert zk.toplevel.hypela_lamina(*args)[3] == 0


def test_hypela_size_checks_in_order(zk, zerror):
    args = hypela_args()
    with pytest.raises(zerror, match=r"shape\(idata, 0\) == len_idata"):
        zk.toplevel.hypela_lamina(*args, ngens=3, len_idata=5)
    with pytest.raises(zerror, match=r"shape\(e, 0\) == ngens"):
        zk.toplevel.hypela_lamina(*args, ngens=3, nstats=5)


# ---------------------------------------------------------------- the UMAT wrapper

def umat_args():
    z6, eye = np.zeros(6), np.eye(3)
    values = [np.zeros(6), np.zeros(8), 0.0, 0.0, 0.0, 0.0, z6, z6, 0.0, z6, z6, [0.0, 0.0], 0.1, 0.0, 0.0, 0.0,
              0.0, "PLY", 3, 3, PROPS, [0.0] * 3, eye, 1.0, 1.0, eye, eye, 1, 1, 1, 1, [1, 0, 0, 0], 1]
    return dict(zip(UMAT_NAMES, values))


U = "_zelkor.toplevel.umat_lamina() "
A = "_zelkor._zelkor.toplevel.umat_lamina: failed to create array from the "


@pytest.mark.parametrize("changes, exc, text", [
    (dict(ndi="x", jstep=[1, 2, 3], rpl="y"), ValueError, U + "19th argument (ndi) can't be converted to int"),
    (dict(kinc="x", jstep=[1, 2, 3]), ValueError, U + "33rd argument (kinc) can't be converted to int"),
    (dict(jstep=[1, 2, 3], materl="\u00e4", rpl="y"), ValueError, A + "32nd argument `jstep`"),
    (dict(dtime="x", time=[1.0, 2.0, 3.0]), ValueError, U + "13th argument (dtime) can't be converted to double"),
    (dict(time=[1.0, 2.0, 3.0], sse="x"), ValueError, A + "12th argument `time`"),
    (dict(dfgrd1=np.eye(2), sse="x"), ValueError, A + "27th argument `dfgrd1`"),
    (dict(sse="x", statev="y"), ValueError, U + "3rd argument (sse) can't be converted to double"),
    (dict(pnewdt="x", statev="y"), ValueError, U + "24th argument (pnewdt) can't be converted to double"),
    (dict(ntens=4, stran=np.zeros(4), dstran=np.zeros(4), ddsddt=np.zeros(4), drplde=np.zeros(4)), "zerror",
     "(shape(stress, 0) == ntens) failed for 1st keyword ntens: umat_lamina:ntens=4"),
    (dict(nstatv=3, nprops=2), "zerror", "(shape(statev, 0) == nstatv) failed for 2nd keyword nstatv: umat_lamina:nstatv=3"),
    (dict(nprops=2), "zerror", "(shape(props, 0) == nprops) failed for 3rd keyword nprops: umat_lamina:nprops=2"),
    (dict(stran=np.zeros(4), ddsddt=np.zeros(1)), ValueError, A + "10th argument `stran`"),
    (dict(dstran=np.zeros(1)), ValueError, "unexpected array size: new_size=6, got array with arr_size=1"),
    (dict(ndi=3, nshr=4), "zerror", "ndi + nshr <= ntens"),
])
def test_umat_faulty_calls(zk, zerror, changes, exc, text):
    args = umat_args()
    stress, statev = args["stress"], args["statev"]
    args.update(changes)
    with pytest.raises(zerror if exc == "zerror" else exc) as info:
        zk.toplevel.umat_lamina(**args)
    assert text in str(info.value)
    assert not stress.any() and not statev.any()


def test_umat_argument_forms(zk):
    base = umat_args()
    ref = zk.toplevel.umat_lamina(**base)
    args = umat_args()
    args.update(ndi=3.7, nshr="3", predef=0.0, jstep=np.array([1.0, 0, 0, 0]), sse=1, materl="A" * 90,
                drot=[[1, 0, 0], [0, 1, 0], [0, 0, 1]], ntens=None, nstatv=None, nprops=None)
    out = zk.toplevel.umat_lamina(**args)
    for a, b in zip(out, ref):
        np.testing.assert_array_equal(a, b)
    assert isinstance(out[3], float)


# The material name reaches the library as 80 characters (the width itself is
# checked on the first-error record, whose message takes the same conversion:
# tests/frame/test_wrapper_roles.py); the point update does not read it.
@pytest.mark.parametrize("materl", ["AB", "A" * 90, "AB\0CD", b"PLY", None])
def test_umat_material_name_forms(zk, materl):
    ref = zk.toplevel.umat_lamina(**umat_args())
    args = umat_args()
    args["materl"] = materl
    for a, b in zip(zk.toplevel.umat_lamina(**args), ref):
        np.testing.assert_array_equal(a, b)


S = "string_from_pyobj failed in converting %s of _zelkor.toplevel.%s to C string"


@pytest.mark.parametrize("routine, name, text", [
    ("umat_lamina", "materl", S % ("18th argument`materl'", "umat_lamina")),
    ("vumat_lamina", "cmname", S % ("7th argument`cmname'", "vumat_lamina")),
    ("hypela_lamina", "cdata", S % ("31st argument`cdata'", "hypela_lamina")),
])
def test_non_ascii_text_fails_at_its_step(zk, routine, name, text):
    bad = "\u00c4\u00d6"
    if routine == "hypela_lamina":
        args, kw = hypela_args(cdata=bad), {}
    else:
        args, kw = [], umat_args() if routine == "umat_lamina" else vumat_args()
        kw.update({name: bad, "dt" if routine == "vumat_lamina" else "rpl": "y"})  # a later step would fail too
    with pytest.raises(UnicodeError) as info:
        getattr(zk.toplevel, routine)(*args, **kw)
    assert str(info.value) == text
    assert isinstance(info.value.__cause__, UnicodeEncodeError)
