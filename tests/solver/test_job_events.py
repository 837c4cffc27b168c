import random

import numpy as np
import pytest

from fixtures.cards import NO_MATERIAL, tables, ws  # noqa: F401 (fixtures)

G = 9.80665
NO_DECK = "Cannot process any input file. Execution stops. Please check paths and your inpu"


class Job:
    """A job in a directory: its deck, card, message and model-data files and its events."""

    def __init__(self, zk, path):
        self.zk, self.path = zk, path
        self.stem = path / "job"

    def file(self, ext, text):
        (self.path / ("job" + ext)).write_text(text)

    def card(self, name, text):
        (self.path / (name + ".zlk")).write_text(text)

    def event(self, lop, kstep=1, kinc=1, dtime=0.1, exflag=0):
        self.zk.toplevel.uexternaldb_iocontrol(lop, 0, [0.0, 0.0], dtime, kstep, kinc, exflag=exflag)

    def explicit(self, k, kstep=1, kinc=1, dtime=0.1, rank=0):
        self.zk.toplevel.vexternaldb_iocontrol(k, np.array([0, 0, kstep, kinc], np.int32), [0.0, 0.0, dtime],
                                               mpi_rank=rank)

    def start(self, deck=None):
        if deck is not None:
            self.file(".inp", deck)
        self.event(0)


def clear(zk):
    zk.toplevel.uexternaldb_iocontrol(3, 0, [0.0, 0.0], 0.0, 0, 0)
    jd = zk.jobdata
    jd.jobfilepath, jd.joboutdir = "", ""
    jd.stepcount = jd.nsteps = jd.solverid = 0
    zk.loaddata.nimp = 0
    zk.elementdata.nelem = zk.nodaldata.nnodes = zk.nodaldata.ndof = 0
    zk.debugdata.nupdate = 0


@pytest.fixture
def job(tables, tmp_path, record):
    """A job whose files lie in tmp_path; every job table is released before and after."""
    zk = tables
    clear(zk)
    zk.jobdata.jobfilepath = str(tmp_path / "job")
    zk.jobdata.joboutdir = str(tmp_path)
    yield Job(zk, tmp_path)
    clear(zk)


def steps(*options):
    return "".join("*Step, name=S%d%s\n*Static\n*End Step\n" % (i, o) for i, o in enumerate(options))


# ---- job start ----------------------------------------------------------------------------

@pytest.mark.parametrize("deck, types", [
    (steps(", ZLK_INITIALIZATION", "", ", ZLK_IMPACT"), [0, 1, 3]),
    (steps(", ZLK_IMPACT ZLK_FATIGUE", ", zlk_dic", ", perturbation=ZLK_RELAXATION"), [1, 5, 4]),
    (steps(", ZLK_STRUCTRESPONSE, ZLK_INITIALIZATION"), [0]),
    ("  *step , ZLK_DIC\n*Stepx, ZLK_DIC\n*STEP\n** *Step, ZLK_IMPACT\n", [5, 1]),  # key "*STEP" only
    ("*Heading\n*Part, name=P\n", []),
])
def test_step_types(job, record, deck, types):
    job.start(deck)
    jd = job.zk.jobdata
    assert int(jd.nsteps) == len(types) and jd.stepid.tolist() == types
    assert int(jd.solverid) == 1
    assert record()[0] == 0


def test_pes_before_inp_and_inp_alone(job):
    job.file(".inp", steps(", ZLK_DIC"))
    job.start()
    assert job.zk.jobdata.stepid.tolist() == [5]
    job.event(3)
    job.file(".pes", steps(", ZLK_IMPACT", ""))
    job.start()
    assert job.zk.jobdata.stepid.tolist() == [3, 1]


def test_no_deck_still_reads_the_cards(job, record):
    zk = job.zk
    job.card("SectionCard", "++Begin Section, SecID=4\n+Orientation\n0 90\n++End Section\n")
    job.start()
    assert record() == (-3, NO_DECK)
    assert zk.jobdata.stepid is None and int(zk.loaddata.nimp) == 0
    assert zk.sectiondata.secidlist.tolist() == [4] and int(zk.sectiondata.nplies) == 2


def test_second_start_without_end_takes_the_failure_path(job, record):
    zk = job.zk
    job.start(steps(", ZLK_IMPACT") + "*Instance, name=I, ZLK_SENSORELEMENT\n1, 2, 3\n")
    assert int(zk.loaddata.nimp) == 1 and record()[0] == 0
    job.file(".inp", steps(", ZLK_DIC", ""))
    job.start()
    assert record() == (-3, NO_DECK)
    assert zk.jobdata.stepid.tolist() == [3] and int(zk.loaddata.nimp) == 0
    assert zk.impactdata.cprops.shape == (20, 1)


@pytest.mark.parametrize("sensor, centre", [
    ("*Instance, name=Imp, part=Ball, ZLK_SENSORELEMENT\n10., 20., 5.\n", [10, 20, 5]),
    ("*Instance, name=Imp, zlk_sensorelement\n\n10.\n  20. 5.\n", [10, 20, 5]),
    ("*Step, name=Drop, ZLK_IMPACT, ZLK_SENSORELEMENT\n-1.5e1 2 3 4\n", [-15, 2, 3]),
])
def test_sensor_instance(job, record, sensor, centre):
    zk = job.zk
    job.start(sensor + steps(", ZLK_IMPACT"))
    assert int(zk.loaddata.nimp) == 1
    d, c = zk.loaddata.dprops, zk.impactdata.cprops
    assert d.shape == (12, 1) and d[1:4, 0].tolist() == centre and not d[[0] + list(range(4, 12)), 0].any()
    expected = np.zeros(20)
    expected[[5, 13, 14]] = [G, 1, 1e-10]
    assert c[:, 0].tolist() == expected.tolist()
    assert record()[0] == 0


def test_sensors_without_coordinates_and_without_sensors(job, record):
    zk = job.zk
    job.start("*Instance, name=A, ZLK_SENSORELEMENT\n7.\n*End Instance\n"
              "*Instance, name=B, ZLK_SENSORELEMENT\n1 2 3\n")
    assert zk.loaddata.dprops[1:4].T.tolist() == [[7, 0, 0], [1, 2, 3]]
    assert zk.impactdata.cprops[13].tolist() == [1, 2]
    assert record() == (-2, "Error: UEXTERNALDB_IOControl: sensor 1 has 1 of 3 coordinates; 0 taken")
    job.event(3)
    job.start(steps(""))
    assert zk.impactdata.cprops.shape == (20, 0) and zk.loaddata.dprops.shape == (12, 0)


def test_deck_path_that_does_not_fit_is_refused(job, record):
    zk = job.zk
    long_stem = str(job.path) + "/" + "j" * (253 - len(str(job.path)))  # ".inp" does not fit 256 characters
    with open(long_stem + ".inp", "w") as f:
        f.write(steps(""))
    zk.jobdata.jobfilepath = long_stem
    job.event(0)
    assert record() == (-3, NO_DECK) and zk.jobdata.stepid is None


def test_section_matrices_from_the_first_temperature_block(job, record):
    zk = job.zk
    job.card("SectionCard", "++Begin Section, SecID=1\n+Material\n1 2\n+Orientation\n0 90\n+Thickness\n0.25\n"
                            "++End Section\n")
    job.card("MaterialCard", "++Begin Material, MatID=1\n+Temperature\n293 353\n"
                             "+Elastic\n140000 9000 9000 0.3 0.3 0.45 4500 4500 3100\n"
                             "+Table, TYPE=TEMPERATURE\n1 1 1 1 1 1 1 1 1 1\n0.5 0.5 0.5 1 1 1 0.5 0.5 0.5 1\n"
                             "+Strength\n1\n++End Material\n"
                             "++Begin Material, MatID=2\n+Elastic\n70000 0.3\n++End Material\n")
    job.start(steps(""))
    m, s = zk.materialdata, zk.sectiondata
    assert m.peprops.shape == (18, 2, 1)
    block1 = np.asfortranarray(m.peprops[:9])
    ids, ori, thick = m.matidlist, s.plyorientation, s.plythickness
    np.testing.assert_array_equal(s.sehmatrix, zk.laminate.getsectionhmatrix(ids, ori, thick, block1))
    np.testing.assert_array_equal(s.sefmatrix, zk.laminate.getsectionfmatrix(ids, ori, thick, s.plyzcoord, block1))
    assert s.sehmatrix.any() and s.sefmatrix.any()
    assert record()[0] == 0


# ---- increments ------------------------------------------------------------------------

def impact_job(job, *columns):
    """An impact step with one impactor per column of (row, value) settings."""
    zk = job.zk
    sensors = "".join("*Instance, name=I%d, ZLK_SENSORELEMENT\n0 0 0\n" % k for k in range(len(columns)))
    job.start(sensors + steps(", ZLK_IMPACT"))
    c = zk.impactdata.cprops
    for k, settings in enumerate(columns):
        for row, value in settings.items():
            c[row - 1, k] = value
    return c


def hht(c, dt):
    """Rows 4 to 6 after one HHT-alpha step, written out with NumPy."""
    f, m, u, v, a = c[0], c[6], c[3], c[4], c[5]
    alpha, beta, gamma = c[7], c[8], c[9]
    a1 = G - ((1 + alpha) * f - alpha * c[10]) / m
    v1 = v + dt * ((1 - gamma) * a + gamma * a1)
    u1 = u + dt * v + dt ** 2 * ((0.5 - beta) * a + beta * a1)
    return np.array([u1, v1, a1])


def test_impactor_updates(job):
    dt = 0.01
    cd = {7: 1.0}                                                        # central difference from rest
    cd.update({8: -1, 9: -1, 10: -1})
    wt = {1: 2.0, 4: 0.5, 5: 1.0, 7: 4.0, 8: -2, 9: -2, 10: -2, 20: 0.3}  # weighted
    hh = {1: 2.0, 4: 0.5, 5: 1.0, 7: 4.0, 8: -0.05, 9: 0.275625, 10: 0.55, 11: 1.5}
    still = {1: 3.0, 3: 0.2, 7: 4.0}                                     # no motion update
    c = impact_job(job, cd, wt, hh, still)
    before = np.array(c)
    job.event(2, dtime=dt)
    after = job.zk.impactdata.cprops
    # central difference from rest: vm = 0.5 dt a
    vm = 0.5 * dt * G
    np.testing.assert_allclose(after[[3, 4, 5, 18, 19], 0], [dt * vm, vm + 0.5 * dt * G, G, vm, dt], rtol=1e-15)
    w = 0.3
    a1 = G - 2.0 / 4.0
    np.testing.assert_allclose(after[3:6, 1], [0.5 + dt * 1.0 + 0.5 * dt ** 2 * a1,
                                               1.0 + dt * ((1 - w) * G + w * a1), a1], rtol=1e-15)
    np.testing.assert_allclose(after[3:6, 2], hht(before[:, 2], dt), rtol=1e-15)
    assert after[3:6, 3].tolist() == before[3:6, 3].tolist()
    # every impactor that moves: previous force and radius, running maxima
    np.testing.assert_array_equal(after[10], before[0])
    np.testing.assert_array_equal(after[13], np.maximum(before[13], before[0]))
    np.testing.assert_array_equal(after[14], np.maximum(before[14], before[2]))


def test_central_difference_example(job):
    c = impact_job(job, {7: 1.0, 8: -1, 9: -1, 10: -1})
    job.event(2, dtime=0.1)
    np.testing.assert_allclose(c[[3, 4, 5, 18, 19], 0], [0.04903325, 0.980665, G, 0.4903325, 0.1], rtol=1e-15)


def test_end_of_impact(job):
    impact_job(job, {7: 1.0}, {7: 1.0})
    c = job.zk.impactdata.cprops
    history = [(5, 1), (4, 2), (3, 3), (2, 4), (1, 5), (1, 3)]  # falling from the start / rising then falling
    flags = []
    for f0, f1 in history:
        c[0, :] = [f0, f1]
        job.event(2)
        flags.append(c[15].tolist())
    assert flags == [[0, 0]] * 4 + [[1, 0], [1, 1]]  # never before the fifth increment end


@pytest.mark.parametrize("forces, kept", [([0.0, 2.0], [1, 0, 0]), ([-1.0, 2.0], [0, 1, 1])])
def test_impactor_reset_at_increment_setup(job, forces, kept):
    c = impact_job(job, {1: forces[0], 2: 1, 3: 1, 13: 1, 7: 0.0}, {1: forces[1], 2: 1, 3: 1, 13: 1, 7: 2.0})
    job.event(1)
    # an impactor without mass keeps everything while all forces press
    assert c[[0, 1, 2, 12], 0].tolist() == ([forces[0], 1, 1, 1] if kept[0] else [forces[0], 0, 0, 0])
    assert c[[0, 1, 2, 12], 1].tolist() == [0 if not kept[1] else forces[1], 0, 0, 0]


def test_structural_response_step_clears_the_maxima(job):
    zk = job.zk
    job.start("*Instance, name=I, ZLK_SENSORELEMENT\n0 0 0\n" + steps(", ZLK_STRUCTRESPONSE", ", ZLK_IMPACT"))
    c = zk.impactdata.cprops
    job.event(2, kstep=1)
    assert c[13:15, 0].tolist() == [0, 0]
    c[[0, 2, 6], 0] = [3.0, 0.1, 1.0]
    job.event(2, kstep=2)
    assert c[13:15, 0].tolist() == [3.0, 0.1]


MSG = ("   Step 1 Increment 1\n  cycle 1200 of 5000\n some text\n   CYCLE 1500, 0.5\nend\n")


@pytest.mark.parametrize("msg, algorithm, before, after", [
    (MSG, 5, 0, 1500),
    (MSG, 4, 0, 0),
    (None, 5, 0, 1),                      # no message file
    (None, 5, 7, 7),
    ("no cycles here\n", 5, -2, 1),
    ("CYCLE 33 1\nother\n", 5, 0, 33),   # a record on line 1 is found
    ("CYCLE 33\n", 5, 4, 4),              # the file ends before the third word
    ("Cycle 44\nx y\n", 5, 4, 44),        # the words run on into the next record
    ("CYCLE abc 1\n", 5, 4, 4),           # no number: kept, recorded
])
def test_cycle_number_from_the_message_file(job, record, msg, algorithm, before, after):
    zk = job.zk
    zk.jobdata.stepid = np.array([1, 1], np.int32)
    props = np.zeros((11, 2), order="F")
    props[2, 1] = algorithm
    zk.shokriehdata.cycleprops = props
    zk.shokriehdata.cycles = np.full((1, 2), float(before), order="F")
    if msg is not None:
        job.file(".msg", msg)
    job.event(1, kstep=2)
    assert zk.shokriehdata.cycles.tolist() == [[before, after]]
    if "abc" in (msg or ""):
        assert record() == (-2, 'Error: UEXTERNALDB_IOControl: no cycle number in "abc"')
    else:
        assert record()[0] == 0


def test_cycle_tables_and_step_table_outside(job, record):
    zk = job.zk
    zk.jobdata.stepid = np.array([1, 1, 1], np.int32)
    zk.shokriehdata.cycleprops = np.full((11, 2), 5.0, order="F")
    zk.shokriehdata.cycles = np.zeros((1, 2), order="F")
    job.event(1, kstep=3)
    assert record() == (-3, "UEXTERNALDB_IOControl: step outside the cycle tables, kstep = 3")
    zk.errorhandling.rsxerr(1)
    job.event(1, kstep=4)
    assert record() == (-3, "UEXTERNALDB_IOControl: step outside the step table, kstep = 4")
    zk.errorhandling.rsxerr(1)
    zk.jobdata.stepid = None
    job.event(1, kstep=4)
    assert zk.shokriehdata.cycles.tolist() == [[0, 0]] and record()[0] == 0


def mesh(zk, kinds, points=2, nplies=3):
    n = len(kinds)
    zk.elementdata.nelem = n
    zk.sectiondata.nplies = nplies
    zk.elementdata.elemkind = np.array(kinds, np.int32)
    zk.sectiondata.nsectionpoints = np.array([points] + [1] * (n - 1), np.int32)


@pytest.mark.parametrize("kinds, npt, recovered", [
    ([2, 11], 27, True), ([1, 3], 4, True), ([6, 7, 9, 0], 4, False), ([8], 4, True), ([10], 27, False),
])
def test_per_element_storage(job, kinds, npt, recovered):
    zk = job.zk
    zk.jobdata.stepid = np.array([0, 1], np.int32)
    mesh(zk, kinds)
    job.event(1, kstep=1)  # the first step: no ply storage
    s = zk.sectiondata
    assert s.sestress is None
    solid = any(k > 9 for k in kinds)
    assert (zk.elementdata.elemlength is not None) == solid
    if solid:
        assert (zk.elementdata.elemlength == -1).all() and zk.elementdata.elemlength.shape == (3, len(kinds))
    job.event(1, kstep=2)
    assert s.sestress.shape == (6, 2 * 3, npt, len(kinds))
    assert (s.tnormalstress is not None) == recovered and (s.tshearstress is not None) == recovered
    if recovered:
        assert s.tnormalstress.shape == (7, len(kinds)) and s.tshearstress.shape == (6, 2, 4, len(kinds))


def test_no_ply_storage_in_steps_of_other_types(job):
    zk = job.zk
    zk.jobdata.stepid = np.array([1, 0, 2, 4, 5, 3], np.int32)
    mesh(zk, [2])
    for kstep in range(2, 6):
        job.event(7, kstep=kstep)
        assert zk.sectiondata.sestress is None
    job.event(7, kstep=6)
    assert zk.sectiondata.sestress is not None


def test_increment_end_clears_stresses_and_shell_motions(job):
    zk = job.zk
    mesh(zk, [1, 2, 3, 4, 11])
    zk.sectiondata.tnormalstress = np.ones((3, 5), order="F")
    zk.sectiondata.tshearstress = np.ones((2, 2, 4, 5), order="F")
    zk.nodaldata.nodesmotion = np.ones((6, 8, 5), order="F")
    job.event(2)
    assert not zk.sectiondata.tnormalstress.any() and not zk.sectiondata.tshearstress.any()
    nm = zk.nodaldata.nodesmotion
    assert nm[:, :4].all() and not nm[:, 4:, :3].any() and nm[:, 4:, 3:].all()


def test_end_of_analysis_and_uaccess(job):
    zk = job.zk
    job.start(steps(""))
    zk.sectiondata.tnormalstress = np.ones((3, 2), order="F")
    zk.toplevel.uaccess_iocontrol(2, 0.0)
    assert not zk.sectiondata.tnormalstress.any() and zk.jobdata.stepid is not None
    zk.toplevel.uaccess_iocontrol(3, 0.0)
    assert zk.jobdata.stepid is None and zk.sectiondata.tnormalstress is None
    job.start(steps(""))
    job.event(3)
    assert zk.jobdata.stepid is None and zk.materialdata.matidlist is None


def test_impactor_count_changes_after_uaccess_end(job):
    zk = job.zk
    sensor = "*Instance, name=I%d, ZLK_SENSORELEMENT\n0 0 0\n"
    job.start(sensor % 1 + steps(", ZLK_IMPACT"))
    zk.toplevel.uaccess_iocontrol(3, 0.0)  # keeps the force windows
    job.start(sensor % 1 + sensor % 2 + steps(", ZLK_IMPACT"))
    c = zk.impactdata.cprops
    c[[0, 6], :] = [[5.0, 6.0], [1.0, 1.0]]
    for _ in range(5):
        job.event(2)
    assert c[15].tolist() == [0, 0] and c[13].tolist() == [5, 6]


# ---- the explicit protocol -------------------------------------------------------------

def test_explicit_codes(job):
    zk = job.zk
    job.file(".inp", steps(", ZLK_FATIGUE", ""))
    job.explicit(0)
    assert zk.jobdata.stepid.tolist() == [1, 1]
    mesh(zk, [2, 11])
    zk.sectiondata.tnormalstress = np.ones((3, 2), order="F")
    job.explicit(3, kstep=2)                         # increment start: nothing
    assert zk.elementdata.elemlength is None
    job.explicit(2, kstep=2)                         # increment set-up
    assert zk.elementdata.elemlength is not None and zk.sectiondata.sestress is not None
    job.explicit(1, kstep=2)                         # step start: the step count only
    job.explicit(1, kstep=1)
    assert int(zk.jobdata.stepcount) == 2
    zk.sectiondata.tnormalstress[:] = 1
    job.explicit(5, kstep=2)                         # step end: nothing
    assert zk.sectiondata.tnormalstress.all()
    job.explicit(4, kstep=2, kinc=0)                 # increment end, nupdate 1
    assert not zk.sectiondata.tnormalstress.any()
    job.explicit(6)
    assert zk.jobdata.stepid is None


def test_explicit_update_interval(job):
    zk = job.zk
    job.file(".inp", steps(""))
    job.explicit(0)
    mesh(zk, [2])
    cleared = {}
    for nupdate in (10, 0):
        zk.debugdata.nupdate = nupdate
        cleared[nupdate] = []
        for kinc in range(0, 31):
            zk.sectiondata.tnormalstress = np.ones((3, 1), order="F")
            job.explicit(4, kinc=kinc)
            if not zk.sectiondata.tnormalstress.any():
                cleared[nupdate].append(kinc)
    assert cleared == {10: [9, 19, 29], 0: list(range(31))}


def test_other_ranks(job):
    zk = job.zk
    job.file(".inp", steps(""))
    for k in range(7):
        job.explicit(k, kstep=3, rank=1)
    assert zk.jobdata.stepid is None and int(zk.jobdata.stepcount) == 0
    job.explicit(0)
    mesh(zk, [2])
    zk.sectiondata.tnormalstress = np.ones((3, 1), order="F")
    job.explicit(6, rank=2)  # only increment and step ends pass
    assert zk.jobdata.stepid is not None
    job.explicit(4, rank=2)
    assert not zk.sectiondata.tnormalstress.any()


def test_explicit_argument_checks(job, zerror, record):
    t = job.zk.toplevel
    with pytest.raises(zerror, match=r"\(shape\(i_array, 0\) == niarray\) failed for 1st keyword niarray"
                                     r": vexternaldb_iocontrol:niarray=3"):
        t.vexternaldb_iocontrol(0, np.zeros(4, np.int32), np.zeros(3), niarray=3)
    for k, i, r in [(7, 4, 3), (-1, 4, 3), (0, 3, 3), (0, 4, 2)]:
        with pytest.raises(zerror):
            t.vexternaldb_iocontrol(k, np.zeros(i, np.int32), np.zeros(r))
    t.vexternaldb_iocontrol(1, [0, 0, 3, 1], [0.0, 0.0, 0.0])
    assert int(job.zk.jobdata.stepcount) == 3
    t.vexternaldb_iocontrol(4, [0, 0, 1, 1], [0.0, 0.0, 0.0], mpi_rank=2)
    assert record()[0] == 0


# ---- the printed model data ----------------------------------------------------------------

DAT = """
                           E L E M E N T   D E F I N I T I O N S

 NUMBER  TYPE      PROPERTY    NODES FORMING ELEMENT
                   REFERENCE

      1  S4R          1         1      2      7      6
      2  S4R          1         2      3      8      7
      3  S4R          1         3      4      9      8
      4  S4R          1         4      5     10      9
      5  C3D8R        2         1      2      3      4      6      7      8      9
      6  CINPE4       3         1      2      3      4

 more text of the solver

                           N O D E   D E F I N I T I O N S

 NUMBER     COORDINATES
      1  0.0  0.0  0.0
      2  1.0  0.0  0.0
      3  2.0  0.0  0.0
      4  3.0  0.0  0.0
      5  4.0  0.0  0.0
      6  0.0  1.0  0.0
      7  1.0  1.0  0.5
      8  2.0  1.0  0.0
      9  3.0  1.0  0.0
     10  4.0  1.0 -2.5E-01

 end
"""


def coords(n):
    return [float(n - 1) if n <= 5 else float(n - 6), 0.0 if n <= 5 else 1.0, {7: 0.5, 10: -0.25}.get(n, 0.0)]


def read_dat(zk, job, text):
    job.file(".dat", text)
    zk.iohandling.getabqdatafromfile(str(job.stem) + ".dat")
    return zk.elementdata, zk.nodaldata


def test_model_data_example(job, record):
    zk = job.zk
    e, n = read_dat(zk, job, DAT)
    assert (int(e.nelem), int(n.nnodes), int(n.ndof)) == (5, 8, 6)
    assert e.elemlist.tolist() == [1, 2, 3, 4, 5] and e.elemkind.tolist() == [2, 2, 2, 2, 11]
    assert e.elemnodes[:4, :4].T.tolist() == [[1, 2, 7, 6], [2, 3, 8, 7], [3, 4, 9, 8], [4, 5, 10, 9]]
    assert not e.elemnodes[4:].any() and not e.elemnodes[:, 4].any()
    assert n.nodalcoords.shape == (3, 8, 5) and n.nodesmotion.shape == (6, 8, 5)
    for slot in range(4):
        for k, node in enumerate(e.elemnodes[:4, slot]):
            assert n.nodalcoords[:, k, slot].tolist() == coords(node)
    assert not n.nodalcoords[:, :, 4].any() and not n.nodalcoords[:, 4:].any()
    assert record()[0] == 0


@pytest.mark.parametrize("edit, check", [
    (lambda t: t.replace("S4R ", "S4R5").replace("C3D8R ", "S4R5  "), lambda e, n: int(n.ndof) == 5),
    (lambda t: t.replace("  0.0\n", "\n").replace("  0.5\n", "\n").replace("-2.5E-01", ""),  # x-y nodes
     lambda e, n: not n.nodalcoords.any() and int(e.nelem) == 5),
    (lambda t: t.replace("      4  S4R", "\n      4  S4R"), lambda e, n: int(e.nelem) == 3),  # blank ends
    (lambda t: t.replace("      1  S4R", "      3  S4R").replace("      2  S4R", "      5  S4R")
                .replace("      3  S4R          1         3", "      7  S4R          1         3")
                .replace("      4  S4R", "      9  S4R").replace("      5  C3D8R", "     11  C3D8R"),
     lambda e, n: e.elemlist.tolist() == [3, 5, 7, 9, 11]),
    (lambda t: t.replace("     10      9", "    999      9").replace("     10  4.0", "    999  4.0"),
     lambda e, n: n.nodalcoords[:, 2, 3].tolist() == [4.0, 1.0, -0.25]),  # above ndof nnodes nelem
    (lambda t: t.replace("     10  4.0", "      2  4.0"),  # a smaller number ends the node table
     lambda e, n: not n.nodalcoords[:, 2, 3].any() and n.nodalcoords[:, 1, 0].tolist() == [1.0, 0.0, 0.0]),
    (lambda t: t.replace("      9  3.0", "      8  3.0"),  # an equal number: the later coordinates
     lambda e, n: n.nodalcoords[:, 2, 1].tolist() == [3.0, 1.0, 0.0] and not n.nodalcoords[:, 2, 2].any()),
])
def test_model_data_variants(job, edit, check):
    e, n = read_dat(job.zk, job, edit(DAT))
    assert check(e, n)


@pytest.mark.parametrize("text", [
    DAT.split("      5  C3D8R")[0],      # the file ends inside the element table
    DAT.replace("E L E M E N T", "E L E M E N T S"),
    "",
])
def test_model_data_without_a_complete_element_table(job, text):
    e, _ = read_dat(job.zk, job, text)
    assert e.elemlist is None and int(e.nelem) == 0


def test_model_data_unreadable_records_and_a_second_read(job, record):
    zk = job.zk
    e, n = read_dat(zk, job, DAT.replace("      2  S4R          1         2      3 ",
                                         "      2  S4R          1         2      x ")
                    .replace("      7  1.0  1.0  0.5", "      7  1.0  y  0.5"))
    assert e.elemlist.tolist() == [1, 3, 4, 5, 0]
    assert not n.nodalcoords[:, 2, 0].any()  # node 7 skipped
    assert record() == (-2, "Note: getabqdatafromfile skipped element 2: not all of its values are numbers")
    e, n = read_dat(zk, job, DAT.replace("      5  C3D8R", "      5  S9R5 ").replace("      6  CINPE4", "      6  S4"))
    assert e.elemlist.shape == (6,) and n.nodalcoords.shape == (3, 9, 6) and int(n.ndof) == 6
    assert e.elemkind.tolist() == [2, 2, 2, 2, 6, 1]


def test_explicit_start_reads_the_model_data(job):
    zk = job.zk
    job.file(".inp", steps(", ZLK_INITIALIZATION"))
    job.file(".dat", DAT)
    job.explicit(0)
    assert int(zk.elementdata.nelem) == 5 and zk.jobdata.stepid.tolist() == [0]


@pytest.mark.parametrize("elemtype, given, counts", [
    ("S4R", (0, 0, 0), (1, 4, 6)), ("S4R5", (0, 0, 0), (1, 4, 5)), ("STRI65", (0, 0, 0), (1, 6, 5)),
    ("SC8R", (0, 0, 0), (1, 8, 6)), ("C3D20", (0, 0, 0), (1, 20, 6)), ("C3D8R", (2, 20, 5), (3, 20, 6)),
    ("S8R5", (1, 4, 6), (2, 8, 6)), ("CINPE4", (1, 2, 3), (1, 2, 3)), ("B31", (0, 0, 0), (0, 0, 0)),
    ("SAXA", (0, 3, 0), (1, 3, 6)), ("C3D", (0, 3, 0), (1, 3, 6)), ("CAX4R", (0, 0, 0), (1, 4, 6)),
    ("S4", (2147483647, 0, 0), (2147483647, 4, 6)),
])
def test_element_data_extents(zk, elemtype, given, counts):
    assert zk.iohandling.getelementdataextents(elemtype, *given) == counts


# ---- malformed files ---------------------------------------------------------------------

@pytest.mark.parametrize("seed", range(6))
def test_garbled_job_files(job, seed):
    rng = random.Random(seed)
    pieces = ["*Step, ZLK_IMPACT\n", "*Instance, ZLK_SENSORELEMENT\n", "1, 2\n", "x y z\n", "\n",
              "E L E M E N T   D E F I N I T I O N S\n", "N O D E   D E F I N I T I O N S\n", " 1 S4R 1 1 2 3 4\n",
              " 2 C3D8R 1 1 2\n", " 3 1.0 2.0\n", " 4 1 2 3\n", "CYCLE x\n", "cycle 5 5 5\n", "\x00\xff\t,\n"]
    text = "".join(rng.choice(pieces) for _ in range(150)) + "".join(chr(rng.randrange(1, 256)) for _ in range(500))
    for ext in (".inp", ".msg", ".dat"):
        (job.path / ("job" + ext)).write_bytes(text.encode("latin-1"))
    zk = job.zk
    zk.shokriehdata.cycleprops = np.full((11, 3), 5.0, order="F")
    zk.shokriehdata.cycles = np.zeros((1, 3), order="F")
    for k in (0, 1, 2, 3, 4, 5, 4, 6, 0):
        for kstep in (1, 2, 7):
            job.explicit(k, kstep=kstep, kinc=seed)
            job.event(k, kstep=kstep)


U, V = "_zelkor.toplevel.uexternaldb_iocontrol() ", "_zelkor.toplevel.vexternaldb_iocontrol() "


@pytest.mark.parametrize("call, message", [
    (lambda t: t.uexternaldb_iocontrol("x", "x", None, "x", "x", "x", exflag="x"),
     U + "1st argument (lop) can't be converted to int"),
    (lambda t: t.uexternaldb_iocontrol(0, 0, None, "x", "x", "x", exflag="x"),
     U + "5th argument (kstep) can't be converted to int"),
    (lambda t: t.uexternaldb_iocontrol(0, 0, "abc", "x", 1, 1, exflag="x"),
     U + "1st keyword (exflag) can't be converted to int"),
    (lambda t: t.uexternaldb_iocontrol(0, 0, [0.0, 0.0], "x", 1, 1),
     U + "4th argument (dtime) can't be converted to double"),
    (lambda t: t.vexternaldb_iocontrol("x", "y", "z", mpi_rank="q"), V + "1st argument (k) can't be converted to int"),
    (lambda t: t.vexternaldb_iocontrol(0, [0, 0, 1, 1], "z", mpi_rank="q"),
     V + "3rd keyword (mpi_rank) can't be converted to int"),
    (lambda t: t.uaccess_iocontrol(3, "x"), "_zelkor.toplevel.uaccess_iocontrol() 2nd argument (dtime) can't be "
                                            "converted to double"),
])
def test_conversion_order(job, call, message):
    zk = job.zk
    job.start(steps(""))
    with pytest.raises(ValueError) as e:
        call(zk.toplevel)
    assert str(e.value) == message
    assert zk.jobdata.stepid is not None  # the library was not called
