"""The integration-point report (iohandling.getgausspointreport) and the small
solver hooks of module toplevel: uvarm_report, vucharlength_cel,
vdisp_nullify and mpc_nullify."""
import os

import numpy as np
import pytest

HEADER = "    NOEL     NPT" + "".join(a.rjust(25) for a in "xyz") + "\n"


def record_line(noel, npt, xyz):
    """The point record as Fortran's (i8, i8, 3f25.8) writes it: Python's
    fixed-point form where it fits, asterisks where it does not."""
    def f25(v):
        if np.isnan(v):
            return "NaN".rjust(25)
        if np.isinf(v):
            return ("Infinity" if v > 0 else "-Infinity").rjust(25)
        text = f"{v:25.8f}"
        return text if len(text) == 25 else "*" * 25

    def i8(k):
        text = f"{k:8d}"
        return text if len(text) == 8 else "*" * 8
    return i8(noel) + i8(npt) + "".join(f25(v) for v in xyz) + "\n"


def read(path):
    with open(path) as f:
        return f.read()


@pytest.fixture
def job(zk, tmp_path):
    """A job whose report is <tmp>/job.rst; step types and the update
    interval reset afterwards."""
    jd, dd = zk.jobdata, zk.debugdata
    jd.jobfilepath = str(tmp_path / "job")
    yield tmp_path / "job.rst"
    jd.stepid = None
    jd.jobfilepath = ""
    dd.nupdate = 0


# ---------------------------------------------------------------- the report

def test_report_created_with_header_then_appended(zk, record, tmp_path):
    path = tmp_path / "points.rst"
    report = zk.iohandling.getgausspointreport
    report(str(path), [0.5, -1.25, 100.0], 12, 3)
    assert read(path) == HEADER + record_line(12, 3, [0.5, -1.25, 100.0])
    line = read(path).splitlines()[1]
    # 12 in columns 1-8, 3 in 9-16, the values ending in columns 41, 66, 91
    assert line[:8] == "      12" and line[8:16] == "       3"
    assert line[40] == line[65] == line[90] == "0" and len(line) == 91
    report(str(path) + "   ", np.array([1.0, 2.0, 3.0]), 13, 1)  # trailing blanks are not part of the path
    assert read(path) == HEADER + record_line(12, 3, [0.5, -1.25, 100.0]) + record_line(13, 1, [1, 2, 3])
    assert record()[0] == 0


@pytest.mark.parametrize("noel, npt, xyz", [
    (1, 1, [0.123456785, -0.0, 5e-9]),                  # rounding to 8 decimals, signed zeros
    (-1234567, 99999999, [1e16 - 2, -1e15, 2.5e-9]),    # the widest values and numbers that fit
    (123456789, -12345678, [1e17, -1e16, 1e300]),       # too wide: asterisks
    (0, 0, [np.nan, np.inf, -np.inf]),
])
def test_report_fields(zk, tmp_path, noel, npt, xyz):
    path = tmp_path / "fields.rst"
    zk.iohandling.getgausspointreport(str(path), xyz, noel, npt)
    assert read(path) == HEADER + record_line(noel, npt, xyz)


def test_report_on_an_existing_file_appends_without_header(zk, tmp_path):
    path = tmp_path / "old.rst"
    path.write_text("kept\n")
    zk.iohandling.getgausspointreport(str(path), [1.0, 2.0, 3.0], 4, 5)
    assert read(path) == "kept\n" + record_line(4, 5, [1, 2, 3])


@pytest.mark.parametrize("name", ["missing/dir.rst", ".", ""])
def test_report_that_cannot_be_opened_writes_nothing(zk, record, tmp_path, name):
    before = sorted(os.listdir(tmp_path))
    zk.iohandling.getgausspointreport(str(tmp_path / name) if name else "", [1.0, 2.0, 3.0], 1, 1)
    assert sorted(os.listdir(tmp_path)) == before
    assert record()[0] == 0


def test_report_refuses_a_short_coord(zk):
    with pytest.raises(ValueError, match="getgausspointreport: failed to create array from the 2nd argument `coord`"):
        zk.iohandling.getgausspointreport("x.rst", [1.0, 2.0], 1, 1)


# ---------------------------------------------------------------- uvarm_report

def uvarm(zk, kstep, kinc, uvar=None, coord=(0.5, -1.25, 100.0), noel=12, npt=3, **kw):
    uvar = np.array([1.0, -2.0, 3.0]) if uvar is None else uvar
    eye = np.eye(3)
    return zk.toplevel.uvarm_report(uvar, eye, eye, [0.0, 1.0], 0.1, "MAT", "ORI", noel, npt, 1, 1, kstep, kinc, 3,
                                    3, list(coord), [0], [0], 0, 0, **kw)


@pytest.mark.parametrize("stepid, kstep, kinc, written", [
    ([0, 1], 1, 1, True),      # first increment of the initialising step
    ([0, 1], 1, 2, False),     # a later increment
    ([0, 1], 2, 1, False),     # a fatigue step
    ([2, 0], 2, 1, True),      # any step of type 0
    ([4, 5, 3], 3, 1, False),
])
def test_uvarm_writes_only_in_increment_1_of_initialisation(zk, record, job, stepid, kstep, kinc, written):
    zk.jobdata.stepid = stepid
    uvar = np.array([1.0, -2.0, 3.0])
    out = uvarm(zk, kstep, kinc, uvar=uvar)
    np.testing.assert_array_equal(out, [1.0, -2.0, 3.0])
    assert out is not uvar
    assert job.exists() == written
    if written:
        assert read(job) == HEADER + record_line(12, 3, [0.5, -1.25, 100.0])
    assert record()[0] == 0


def test_uvarm_later_jobs_append_to_the_same_report(zk, job):
    zk.jobdata.stepid = [0]
    uvarm(zk, 1, 1, noel=1, npt=1)
    zk.jobdata.stepid = None  # the job ends, the next one starts
    zk.jobdata.stepid = [0, 1]
    uvarm(zk, 1, 1, noel=2, npt=4, coord=(1.0, 2.0, 3.0))
    assert read(job) == HEADER + record_line(1, 1, [0.5, -1.25, 100.0]) + record_line(2, 4, [1, 2, 3])


def test_uvarm_without_job_writes_and_records_nothing(zk, record, job):
    out = uvarm(zk, 1, 1)
    np.testing.assert_array_equal(out, [1.0, -2.0, 3.0])
    assert not job.exists() and record()[0] == 0


@pytest.mark.parametrize("kstep", [3, 0, -1])
def test_uvarm_step_outside_the_table(zk, record, job, kstep):
    zk.jobdata.stepid = [0, 0]
    uvarm(zk, kstep, 1)
    assert not job.exists()
    assert record() == (-3, "Step number outside the step table in uvarm_report: %d" % kstep)


def test_uvarm_report_path_is_never_cut(zk, job, tmp_path):
    stem = str(tmp_path / "j") + "x" * (255 - len(str(tmp_path / "j")))
    zk.jobdata.jobfilepath = stem + "y"  # all 256 characters used
    zk.jobdata.stepid = [0]
    uvarm(zk, 1, 1)
    assert os.path.exists(stem + "y.rst")


def test_uvarm_blank_job_path_writes_nothing(zk, job, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    zk.jobdata.jobfilepath = ""
    zk.jobdata.stepid = [0]
    uvarm(zk, 1, 1)
    assert os.listdir(tmp_path) == []


def test_uvarm_overwrite_flag_and_short_coord(zk, zerror, job):
    uvar = np.zeros(2)
    assert uvarm(zk, 1, 1, uvar=uvar, overwrite_uvar=1) is uvar
    zk.jobdata.stepid = [0]
    with pytest.raises(zerror, match=r"\(shape\(coord, 0\) >= 3\) failed for 16th argument coord"):
        uvarm(zk, 1, 1, coord=(1.0, 2.0))
    assert not job.exists()


# ---------------------------------------------------------------- vucharlength_cel

def rotation(seed):
    q, r = np.linalg.qr(np.random.default_rng(seed).normal(size=(3, 3)))
    q = q * np.sign(np.diag(r))
    return q if np.linalg.det(q) > 0 else -q


def quad4_oracle(x, d):
    """Edges 1-2, 1-4 and the diagonal 1-3 projected onto the plane of the
    first two directions (columns of d, orthonormal)."""
    n = np.cross(d[:, 0], d[:, 1])
    def length(k):
        e = x[k] - x[0]
        return np.linalg.norm(e - (e @ n) * n)
    return [length(1), length(3), length(2)]


def hex8_oracle(x, d):
    diag = [x[6] - x[0], x[7] - x[1], x[4] - x[2], x[5] - x[3]]
    return [0.25 * sum(np.abs(g * d[:, j]).sum() for g in diag) for j in range(3)]


SQUARE = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0]], float)
CUBE = np.array([[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [0, 0, 1], [1, 0, 1], [1, 1, 1], [0, 1, 1]], float)


def charlength(zk, jeltype, nodes, dirs, ncomp=3, **kw):
    """nodes (nblock, nnode, ndim) and dirs (nblock, 3, 3), direction j in column j."""
    nblock, nnode, ndim = nodes.shape
    z = np.zeros
    return zk.toplevel.vucharlength_cel(ncomp, 1, 1, 1, [jeltype, 0, 0], np.arange(1, nblock + 1), 0.0, 0.0, 1e-6,
                                        "MAT", z((nblock, ndim)), nodes, dirs, dirs, z(2), z((nblock, 1)),
                                        z((nblock, 4)), **kw)


@pytest.mark.parametrize("jeltype, base, oracle, exact", [
    (3, SQUARE, quad4_oracle, [1.0, 1.0, np.sqrt(2.0)]),
    (6, CUBE, hex8_oracle, [1.0, 1.0, 1.0]),
])
def test_charlength_of_shells_and_bricks(zk, record, jeltype, base, oracle, exact):
    rng = np.random.default_rng(jeltype)
    r = rotation(jeltype)
    c = np.sqrt(0.5)
    z45 = np.array([[c, -c, 0], [c, c, 0], [0, 0, 1]])
    distorted = base * [2.0, 0.7, 1.3] + rng.normal(scale=0.1, size=base.shape)
    dirs = np.stack([np.eye(3), z45, r, r, rotation(10 + jeltype)])
    nodes = np.stack([base, base @ z45.T, base @ r.T, distorted @ r.T, distorted])
    out = charlength(zk, jeltype, nodes, dirs)
    # the unit element, also turned by 45 degrees about z with its directions
    np.testing.assert_allclose(out[:2], [exact, exact], rtol=1e-14)
    for k in range(5):
        np.testing.assert_allclose(out[k], oracle(nodes[k], dirs[k]), rtol=1e-13)
    # a lifted shell node moves out of the plane only: the lengths stay
    if jeltype == 3:
        lifted = nodes.copy()
        lifted[3, 2] += 0.5 * r[:, 2]
        np.testing.assert_allclose(charlength(zk, 3, lifted, dirs)[3], out[3], rtol=1e-13)
    assert record()[0] == 0


@pytest.mark.parametrize("jeltype, nnode, ncomp, columns", [
    (3, 4, 4, 3),    # a fourth column stays 0
    (6, 8, 2, 2),    # only the columns that exist
    (3, 5, 1, 1),    # nodes beyond the fourth are not read
    (1, 4, 3, 0),    # other element types: zeros
    (4, 8, 3, 0),
])
def test_charlength_columns_and_types(zk, jeltype, nnode, ncomp, columns):
    base = CUBE if nnode >= 8 else np.vstack([SQUARE * 2.0, np.ones((nnode - 4, 3)) * 7])
    out = charlength(zk, jeltype, base[None, :nnode] + 0.0, np.eye(3)[None], ncomp=ncomp)
    assert out.shape == (1, ncomp)
    full = {3: [2.0, 2.0, np.sqrt(8.0)], 6: [1.0, 1.0, 1.0]}.get(jeltype, [0.0] * 3)
    np.testing.assert_allclose(out[0, :columns], full[:columns], rtol=1e-15)
    assert not out[0, columns:].any()


@pytest.mark.parametrize("jeltype, nnode, ndim", [(3, 3, 3), (3, 4, 2), (6, 7, 3), (6, 8, 2)])
def test_charlength_refuses_too_small_elements(zk, zerror, jeltype, nnode, ndim):
    with pytest.raises(zerror, match=r"failed for 5th keyword nnode: vucharlength_cel:nnode=%d" % nnode):
        charlength(zk, jeltype, np.ones((2, nnode, ndim)), np.ones((2, 3, 3)))


def test_charlength_small_elements_of_other_types_pass(zk):
    assert not charlength(zk, 2, np.ones((2, 1, 1)), np.ones((2, 3, 3))).any()


# ---------------------------------------------------------------- vdisp_nullify

@pytest.fixture
def shell(element_tables):
    """One 4-node shell of the nodes 11 to 14; its frames are zero, so motions
    are stored in global axes."""
    ed = element_tables(nelem=1, nnodes=4, ndof=6,
                        only=("elemkind", "elemnodes", "nodalcoords", "nodesmotion", "tnodalmatrices",
                              "tcurvmatrices"))
    ed.elemkind[:] = [2]
    ed.elemnodes[:, 0] = [11, 12, 13, 14]
    return ed


NODES = [13, 11]
COORDS = np.array([[1.0, 2.0], [3.0, 4.0], [5.0, 6.0]])


def vdisp(zk, kstep, kinc, u=None, rval=None, **kw):
    mdof = 6 if u is None else u.shape[0]
    u = np.arange(1.0, 13.0).reshape(6, 2, order="F") if u is None else u
    rval = np.asfortranarray(np.full((mdof, 2), 7.0)) if rval is None else rval
    z = np.zeros
    return zk.toplevel.vdisp_nullify(kstep, kinc, 0.0, 0.0, 1e-6, 1e-6, "BC", 0, np.arange(1, mdof + 1), NODES,
                                     z(2), COORDS, u, z((mdof, 2)), z((mdof, 2)), z((mdof, 2)), z(2), z((3, 3, 2)),
                                     rval, **kw)


def test_vdisp_before_a_job_changes_nothing(zk, record, shell, job):
    for kinc in (1, 5):
        assert vdisp(zk, 1, kinc) is None
        assert vdisp(zk, 2, kinc) is None
    nd = zk.nodaldata
    assert not nd.nodalcoords.any() and not nd.nodesmotion.any() and record()[0] == 0


@pytest.mark.parametrize("stepid, kstep, kinc, recorded", [
    ([0, 3], 1, 1, True),
    ([1, 3], 1, 1, False),     # step 1 does not initialise
    ([0, 0], 2, 1, False),     # only step 1
    ([0, 3], 1, 2, False),     # only increment 1
])
def test_vdisp_records_coordinates(zk, record, shell, job, stepid, kstep, kinc, recorded):
    zk.jobdata.stepid = stepid
    zk.debugdata.nupdate = 7  # no motion in these increments
    vdisp(zk, kstep, kinc)
    nc = zk.nodaldata.nodalcoords[:, :, 0]
    expected = np.column_stack([COORDS[:, 1], np.zeros(3), COORDS[:, 0], np.zeros(3)]) if recorded else 0 * nc
    np.testing.assert_array_equal(nc, expected)
    assert record()[0] == 0


@pytest.mark.parametrize("nupdate, increments", [(5, [4, 9, 14]), (0, list(range(2, 16))), (1, list(range(2, 16)))])
def test_vdisp_motion_increments(zk, shell, job, nupdate, increments):
    zk.jobdata.stepid = [0, 3]
    zk.debugdata.nupdate = nupdate
    nd = zk.nodaldata
    seen = []
    for kinc in range(1, 16):
        nd.nodesmotion[:] = 0.0
        vdisp(zk, 2, kinc)
        if nd.nodesmotion.any():
            seen.append(kinc)
            np.testing.assert_array_equal(nd.nodesmotion[:, 0, 0], [7, 8, 9, 10, 11, 12])  # node 11: entry 2
            np.testing.assert_array_equal(nd.nodesmotion[:, 2, 0], [1, 2, 3, 4, 5, 6])
    assert seen == increments


@pytest.mark.parametrize("stepid, kstep, moves", [
    ([3, 3], 1, False),                 # never in step 1
    ([0, 1], 2, True), ([0, 3], 2, True),
    ([0, 0], 2, False), ([0, 2], 2, False), ([0, 4], 2, False), ([0, 5], 2, False),
])
def test_vdisp_motion_step_types(zk, shell, job, stepid, kstep, moves):
    zk.jobdata.stepid = stepid
    vdisp(zk, kstep, 3)
    assert zk.nodaldata.nodesmotion.any() == moves


@pytest.mark.parametrize("mdof, stored", [
    (3, [1, 2, 3, 9, 9, 9]),         # no rotation rows: not given
    (4, [1, 2, 3, 4, 0, 0]),         # one rotation, the second handed on as 0
    (5, [1, 2, 3, 4, 5, 0]),
    (1, [1, 0, 0, 9, 9, 9]),         # missing translation rows are 0
])
def test_vdisp_few_degrees_of_freedom(zk, record, shell, job, mdof, stored):
    zk.jobdata.stepid = [0, 3]
    nd = zk.nodaldata
    nd.nodesmotion[:] = 9.0
    u = np.asfortranarray(np.tile(np.arange(1.0, mdof + 1)[:, None], (1, 2)))
    vdisp(zk, 2, 2, u=u)
    np.testing.assert_array_equal(nd.nodesmotion[:, 0, 0], stored)
    assert record()[0] == 0


def test_vdisp_step_outside_the_table(zk, record, shell, job):
    zk.jobdata.stepid = [0, 3]
    vdisp(zk, 5, 1)
    assert record() == (-3, "Step number outside the step table in vdisp_nullify: 5")
    assert not zk.nodaldata.nodalcoords.any()


def test_vdisp_rval_in_place(zk, job):
    rval = np.asfortranarray(np.arange(12.0).reshape(6, 2))
    assert vdisp(zk, 1, 1, rval=rval) is None
    np.testing.assert_array_equal(rval, np.arange(12.0).reshape(6, 2))
    with pytest.raises(TypeError, match="not an array"):
        vdisp(zk, 1, 1, rval=rval.tolist())
    with pytest.raises(ValueError):
        vdisp(zk, 1, 1, rval=np.ascontiguousarray(rval))


# ---------------------------------------------------------------- mpc_nullify

def mpc(zk, ue, mdof=None, n=3, maxdof=6, nt=2, nf=1, lmpc=7, **kw):
    z = np.zeros
    return zk.toplevel.mpc_nullify(ue, 1, z((6, n)), z((maxdof, n)), z((maxdof, n)), lmpc, 1, 1, [0.0, 0.0],
                                   z((nt, n)), z((nf, nt, n)), z(n, np.int32), z((3, 3, n)), **kw)


def test_mpc_switches_the_constraint_off(zk):
    ue = np.array([1.5, -2.0, 3.0, 4.0])
    out_ue, a, jdof, lmpc = mpc(zk, ue)
    assert out_ue is not ue
    np.testing.assert_array_equal(out_ue, ue)
    assert a.shape == (4, 4, 3) and not a.any()
    assert jdof.shape == (4, 3) and jdof.dtype == np.int32 and not jdof.any()
    assert type(lmpc) is int and lmpc == 0
    assert mpc(zk, ue, overwrite_ue=1)[0] is ue


# ---------------------------------------------------------------- conversion orders and messages

T = "_zelkor.toplevel."
A = "_zelkor._zelkor.toplevel."


def noncontiguous_text():
    return np.zeros((4, 2), "S1")[:, 0]


@pytest.mark.parametrize("routine, changes, exc, text", [
    ("uvarm_report", dict(noel="x", coord=[1.0], dtime="y"), ValueError,
     T + "uvarm_report() 8th argument (noel) can't be converted to int"),
    ("uvarm_report", dict(orname=noncontiguous_text(), noel="x"), ValueError,
     "string_from_pyobj failed in converting 7th argument`orname' of " + T + "uvarm_report to C string"),
    ("uvarm_report", dict(dtime="y", tdirect=np.eye(2)), ValueError,
     T + "uvarm_report() 5th argument (dtime) can't be converted to double"),
    ("uvarm_report", dict(nuvarm=2), "zerror", "(shape(uvar, 0) == nuvarm) failed for 1st keyword nuvarm: uvarm_report:nuvarm=2"),
    ("vdisp_nullify", dict(kstep="x", dt="y", u=np.zeros(2)), ValueError,
     T + "vdisp_nullify() 1st argument (kstep) can't be converted to int"),
    ("vdisp_nullify", dict(dtnext="x", cbname=noncontiguous_text()), ValueError,
     T + "vdisp_nullify() 5th argument (dtnext) can't be converted to double"),
    ("vdisp_nullify", dict(cbname=noncontiguous_text(), jdof=[[1]]), ValueError,
     "string_from_pyobj failed in converting 7th argument`cbname' of " + T + "vdisp_nullify to C string"),
    ("vdisp_nullify", dict(ncoord=2), "zerror",
     "(shape(coordnp, 0) == ncoord) failed for 3rd keyword ncoord: vdisp_nullify:ncoord=2"),
    ("vdisp_nullify", dict(nblock=1, ncoord=2), "zerror",
     "(shape(jnodeuid, 0) == nblock) failed for 1st keyword nblock: vdisp_nullify:nblock=1"),
    ("mpc_nullify", dict(n="x", jtype="y"), ValueError, T + "mpc_nullify() 2nd argument (jtype) can't be converted to int"),
    ("mpc_nullify", dict(n="x"), ValueError, T + "mpc_nullify() 2nd keyword (n) can't be converted to int"),
    ("mpc_nullify", dict(tran=np.zeros((3, 3, 2))), ValueError,
     A + "mpc_nullify: failed to create array from the 13th argument `tran`"),
    ("mpc_nullify", dict(time=[0.0, 0.0, 0.0], lmpc="x"), ValueError,
     A + "mpc_nullify: failed to create array from the 9th argument `time`"),
    ("mpc_nullify", dict(nt=3, maxdof=4), "zerror", "(shape(temp, 0) == nt) failed for 4th keyword nt: mpc_nullify:nt=3"),
    ("mpc_nullify", dict(maxdof=4, nf=2), "zerror",
     "(shape(u, 0) == maxdof) failed for 3rd keyword maxdof: mpc_nullify:maxdof=4"),
    ("mpc_nullify", dict(nf=2), "zerror", "(shape(field, 0) == nf) failed for 5th keyword nf: mpc_nullify:nf=2"),
    ("mpc_nullify", dict(mdof=3, n=2), "zerror", "(shape(x, 1) == n) failed for 2nd keyword n: mpc_nullify:n=2"),
    ("mpc_nullify", dict(mdof=3), "zerror", "(shape(ue, 0) == mdof) failed for 1st keyword mdof: mpc_nullify:mdof=3"),
    ("vucharlength_cel", dict(cmname=noncontiguous_text(), ncomp="x"), ValueError,
     "string_from_pyobj failed in converting 10th argument`cmname' of " + T + "vucharlength_cel to C string"),
    ("vucharlength_cel", dict(ncomp="x", jeltype=[1]), ValueError,
     T + "vucharlength_cel() 1st argument (ncomp) can't be converted to int"),
    ("vucharlength_cel", dict(jeltype=[1, 0], dt="x"), ValueError,
     A + "vucharlength_cel: failed to create array from the 5th argument `jeltype`"),
    ("vucharlength_cel", dict(nprops=3, nblock=1), "zerror",
     "(shape(jelem, 0) == nblock) failed for 1st keyword nblock: vucharlength_cel:nblock=1"),
    ("vucharlength_cel", dict(nprops=3, ndim=2), "zerror",
     "(shape(props, 0) == nprops) failed for 3rd keyword nprops: vucharlength_cel:nprops=3"),
    ("vucharlength_cel", dict(nfieldv=2, ndim=2), "zerror",
     "(shape(field, 1) == nfieldv) failed for 2nd keyword nfieldv: vucharlength_cel:nfieldv=2"),
    ("vucharlength_cel", dict(ndim=2, nstatev=1), "zerror",
     "(shape(coordmp, 1) == ndim) failed for 4th keyword ndim: vucharlength_cel:ndim=2"),
    ("vucharlength_cel", dict(nstatev=1, nnode=2), "zerror",
     "(shape(stateold, 1) == nstatev) failed for 6th keyword nstatev: vucharlength_cel:nstatev=1"),
    ("vucharlength_cel", dict(nnode=5), "zerror",
     "(shape(coordnode, 1) == nnode) failed for 5th keyword nnode: vucharlength_cel:nnode=5"),
    ("vucharlength_cel", dict(ncomp=-1), ValueError, "must have defined dimensions"),
])
def test_faulty_calls(zk, zerror, record, job, routine, changes, exc, text):
    z = np.zeros
    eye = np.eye(3)
    args = {
        "uvarm_report": dict(uvar=z(3), tdirect=eye, t=eye, time=[0.0, 0.0], dtime=0.1, cmname="M", orname="O",
                             noel=1, npt=1, layer=1, kspt=1, kstep=1, kinc=1, ndi=3, nshr=3, coord=[1.0, 2.0, 3.0],
                             jmac=[0], jmatyp=[0], matlayo=0, laccfla=0),
        "vdisp_nullify": dict(kstep=1, kinc=1, steptime=0.0, totaltime=0.0, dtnext=0.0, dt=0.0, cbname="BC",
                              jbctype=0, jdof=[1, 2, 3], jnodeuid=[1, 2], amp=z(2), coordnp=z((3, 2)), u=z((3, 2)),
                              v=z((3, 2)), a=z((3, 2)), rf=z((3, 2)), rmass=z(2), rotaryi=z((3, 3, 2)),
                              rval=z((3, 2), order="F")),
        "mpc_nullify": dict(ue=z(4), jtype=1, x=z((6, 3)), u=z((6, 3)), uinit=z((6, 3)), lmpc=0, kstep=1, kinc=1,
                            time=[0.0, 0.0], temp=z((2, 3)), field=z((1, 2, 3)), ltran=[0, 0, 0], tran=z((3, 3, 3))),
        "vucharlength_cel": dict(ncomp=3, ksecpt=1, klayer=1, kintpt=1, jeltype=[3, 0, 0], jelem=[1, 2],
                                 totaltime=0.0, steptime=0.0, dt=0.0, cmname="M", coordmp=z((2, 3)),
                                 coordnode=z((2, 4, 3)), tdirect=z((2, 3, 3)), t=z((2, 3, 3)), props=z(2),
                                 field=z((2, 1)), stateold=z((2, 4))),
    }[routine]
    args.update(changes)
    with pytest.raises(zerror if exc == "zerror" else exc) as info:
        getattr(zk.toplevel, routine)(**args)
    assert text in str(info.value)
    assert record()[0] == 0 and not job.exists()


def test_texts_are_cut_or_padded(zk, record, job):
    zk.jobdata.stepid = [0]
    eye = np.eye(3)
    for name in ("A" * 100, "", None, b"MAT"):
        zk.toplevel.uvarm_report(np.zeros(1), eye, eye, [0.0, 0.0], 0.1, name, name, 1, 1, 1, 1, 1, 2, 3, 3,
                                 [1.0, 2.0, 3.0], [0], [0], 0, 0)
    assert record()[0] == 0
