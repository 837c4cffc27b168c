"""The damage framework at a ply point: gen_damage, its solver entries
usdfld_dmg and vusdfld_dmg, and gen_sdvini (module toplevel).

The job tables are assigned through the module attributes by the `job`
fixture: two sections of two plies (section ids 3 and 7), a step table, the
material tables of every ply and, when asked, one predefined damage, the
element table of one element and an impactor load record."""
import math

import numpy as np
import pytest

from fixtures.conventions import CYCLIC
from fixtures.damage import ELASTIC as E9, STRENGTHS as X10

NOEL = 11
MAXD = np.finfo(float).max
EYE = np.eye(3)
POINT = (3.0, 2.0, 0.0)


def fortran(shape, value=0.0, dtype=float):
    return np.full(shape, value, dtype, order="F")


def slots(sv):
    """Damage-block slot k (1-based) of a state vector: sv[k - 1 - 40]."""
    return lambda k: sv[len(sv) - 40 + k - 1]


@pytest.fixture
def job(zk):
    """job(types, codes=..., ...) sets up the job tables; everything is
    released after the test."""
    sd, md, dd, ed, ld = zk.sectiondata, zk.materialdata, zk.damagedata, zk.elementdata, zk.loaddata

    def make(types=(1, 1), codes=(0, 0, 0, 0, 0), evolution=(1, 1, 1, 1, 1), damage=False, element=False,
             impactor=False):
        sd.nplies, sd.nsec = 2, 2
        sd.secidlist = np.array([3, 7], np.int32)
        sd.plyorientation = fortran((2, 2))
        sd.plythickness = fortran((2, 2), 0.25)
        zk.jobdata.stepid = np.array(types, np.int32)
        md.pfflags = np.asfortranarray(np.tile(np.array(codes, np.int32)[:, None, None], (1, 2, 2)))
        md.peflags = np.asfortranarray(np.tile(np.array(evolution, np.int32)[:, None, None], (1, 2, 2)))
        md.pelimits = fortran((12, 2, 2), -1.0)
        md.peprops = np.asfortranarray(np.tile(E9[:, None, None], (1, 2, 2)))
        md.psprops = np.asfortranarray(np.tile(X10[:, None, None], (1, 2, 2)))
        md.pdprops = fortran((4, 2, 2), MAXD)
        md.pfprops = fortran((5, 2, 2), 0.3)
        if damage:
            # damage 1: a general extent of half-axes 10 around the origin in
            # both plies; buckling records marked "none"
            zk.datahandling.allocatedamagedata(2, 2, 1)
            g = dd.generaldds
            g[:2, :, 0] = 10.0
            dd.generaldds = g
            zk.bukdata.bukrealdatalist = fortran((12, 1, 1, 2), 0.5)
            zk.bukdata.bukintdatalist = fortran((4, 1, 1, 2), -1, np.int32)
        if element:
            ed.nelem = 1
            ed.elemlist = np.array([NOEL], np.int32)
            ed.elemkind = np.array([element if element is not True else 1], np.int32)
            sd.nsectionpoints = np.zeros(1, np.int32)
        if impactor:
            ld.nimp = 1
            ld.dprops = fortran((12, 1))
        return md

    yield make
    zk.datahandling.deallocall()
    dd.userdds = None
    for module, name in ((sd, "nsec"), (sd, "nplies"), (dd, "ndmg"), (ed, "nelem"), (ld, "nimp"),
                         (zk.nodaldata, "nnodes"), (zk.nodaldata, "ndof")):
        setattr(module, name, 0)
    for listid in (1, 2, 3):
        for ifflag in (0, 1, 2):
            zk.listhandling.deallocatelist(listid, ifflag)


def gen_damage(zk, statev, field=None, kstep=2, kinc=2, layer=1, kspt=1, npt=1, cmname="PLY", coord=POINT,
               celent=2.0, tdirect=EYE, **kw):
    field = np.zeros(5) if field is None else field
    return zk.toplevel.gen_damage(field, statev, tdirect, EYE, celent, [0.1, 0.1], 0.1, cmname, NOEL, npt, layer,
                                  kspt, kstep, kinc, list(coord), **kw)


def usdfld(zk, statev, field=None, kstep=2, kinc=2, layer=1, kspt=1, npt=1, cmname="PLY", coord=POINT,
           pnewdt=0.75, **kw):
    field = np.zeros(5) if field is None else field
    return zk.toplevel.usdfld_dmg(field, statev, pnewdt, EYE, EYE, 2.0, [0.1, 0.1], 0.1, cmname, "ORIENT", NOEL,
                                  npt, layer, kspt, kstep, kinc, 3, 3, list(coord), [0], [0], 0, 0, **kw)


def vusdfld(zk, stateold, field, stress, strain=None, steptime=0.2, dt=0.1, kstep=2, klayer=1, ksecpt=1,
            kintpt=1, ndir=3, nshr=3, cmname="PLY", jelem=None, **kw):
    nb = stateold.shape[0]
    jelem = np.full(nb, NOEL, np.int32) if jelem is None else np.array(jelem, np.int32)
    strain = np.zeros_like(stress) if strain is None else strain
    tdirect = np.tile(EYE, (nb, 1, 1))
    return zk.toplevel.vusdfld_dmg(ndir, nshr, jelem, kintpt, klayer, ksecpt, kstep,
                                   np.full(nb, 293.0), steptime, 1.0, dt, cmname, np.tile(POINT, (nb, 1)), tdirect,
                                   tdirect, np.full((nb, 3), 2.0), [0.0], stateold, stress, strain, field, **kw)


def first_state(nstatv=40):
    return np.zeros(nstatv)


# ---- set-up of the damage block -------------------------------------------------------


def test_first_call_fills_the_block(zk, record, job):
    job(types=(1, 1))
    field = np.full(7, 9.0)
    f, sv = gen_damage(zk, first_state(), field=field, kstep=1, kinc=1, celent=2.5)
    s = slots(sv)
    assert (s(21), s(22), s(24), s(25), s(35)) == (1, 1, -1, -1, 2.5)
    assert (s(18), s(19), s(20)) == (1, 1, 1)
    assert [s(k) for k in range(27, 31)] == [-1] * 4
    assert not f.any() and (field == 9.0).all()  # a copy
    assert record()[0] == 0


@pytest.mark.parametrize("entry", ["gen_damage", "usdfld"])
def test_overwrite_flags_update_in_place(zk, job, entry):
    job(types=(1, 1))
    sv, field = first_state(), np.full(5, 9.0)
    call = gen_damage if entry == "gen_damage" else usdfld
    out = call(zk, sv, field=field, kstep=1, kinc=1, overwrite_statev=1, overwrite_field=1)
    assert out[0] is field and out[1] is sv
    assert slots(sv)(21) == 1 and not field.any()


@pytest.mark.parametrize("layer, cmname, ply, section", [
    (3, "PLY", 2, 1),                 # the layer within the plies
    (0, "PLY", 1, 1),
    (1, "PLY_L@5@", 5, 1),            # a ply tag raises it (any case)
    (2, "PLY_l@1@", 2, 1),            # ... never lowers it
    (1, "A_s@7@B", 1, 2),             # section id 7 is the second section
    (1, "A_s@3@_s@7@", 1, 2),         # the last tag counts
    (1, "A_s@9@", 1, -1),             # an unknown section id
])
def test_ply_and_section_at_the_first_call(zk, record, job, layer, cmname, ply, section):
    job(types=(1,))
    _, sv = gen_damage(zk, first_state(), kstep=1, kinc=1, layer=layer, cmname=cmname)
    assert (slots(sv)(21), slots(sv)(22)) == (ply, section)
    # the element reference record of ply 1 needs the section
    status, message = record()
    assert status == 0 if section > 0 else (status, message) == (-3, "gen_damage: section outside the sections, "
                                                                     "slot 22 = -1")


@pytest.mark.parametrize("cmname, slot, value", [("PLY_l@5@", 21, 5), ("A_s@9@", 22, -1)])
def test_tags_beyond_the_tables_are_recorded_in_a_later_step(zk, record, job, cmname, slot, value):
    job(types=(1, 1), codes=(1, 1, 1, 0, 0))
    sv = first_state()
    sv[0] = 5000.0  # would fail every criterion
    f, out = gen_damage(zk, sv, cmname=cmname)
    s = slots(out)
    assert s(slot) == value and s(21) >= 1
    assert [s(k) for k in range(7, 18)] == [0] * 11  # no evaluation
    assert (s(18), s(24)) == (1, -1)  # the block was written back
    status, message = record()
    assert status == -3 and message == "gen_damage: %s outside the sections, slot %d = %d" % (
        "ply" if slot == 21 else "section", slot, value)


def test_short_state_vector_returns_copies_unchanged(zk, record, job):
    job(types=(1, 1), codes=(1, 1, 1, 0, 0))
    sv, field = np.arange(39.0), np.full(7, 4.0)
    f, out = gen_damage(zk, sv, field=field)
    np.testing.assert_array_equal(out, np.arange(39.0))
    np.testing.assert_array_equal(f, np.full(7, 4.0))
    assert out is not sv and f is not field
    assert record()[0] == 0


def test_longer_state_vector_keeps_its_leading_entries(zk, job):
    job(types=(1, 1))
    sv = np.concatenate([np.arange(1.0, 6.0), np.zeros(40)])
    _, out = gen_damage(zk, sv, kstep=1, kinc=1)
    np.testing.assert_array_equal(out[:5], np.arange(1.0, 6.0))
    assert slots(out)(21) == 1 and slots(out)(18) == 1


# ---- the step types ---------------------------------------------------------------


EFFECTS = {  # type: (after the first step, in the first step)
    0: ({"dds"}, {"dds", "first"}),
    1: ({"eval"}, {"first"}),
    2: ({"count"}, {"count", "first"}),
    3: ({"eval"}, {"first"}),
    4: ({"grow"}, {"first"}),
    5: ({"dds"}, {"dds", "first"}),
    -1: ({"count", "eval", "grow"}, {"count", "first"}),
    7: ({"eval", "grow"}, {"first"}),
}


@pytest.mark.parametrize("first", [False, True], ids=["later", "first"])
@pytest.mark.parametrize("steptype", list(EFFECTS))
def test_step_type_table(zk, record, job, steptype, first):
    # general failure off, fibre by the maximum stress; the point lies in
    # the general extent of damage 1; its matrix flag is already set
    job(types=(steptype, steptype), codes=(0, 1, 0, 0, 0), damage=True, element=True, impactor=True)
    sv = first_state()
    sv[0] = 2000.0     # s11 beyond Xt = 1500
    sv[8] = 1.0        # slot 9: matrix failed
    sv[20], sv[21] = 1.0, 1.0
    _, out = gen_damage(zk, sv, kstep=1 if first else 2, kinc=1, kspt=3)
    s = slots(out)
    seen = set()
    if s(7) == 1.0:
        seen.add("dds")
    if s(14) != 0.0:
        seen.add("eval")
        assert s(14) == pytest.approx(2000.0 / 1500.0) and s(8) == 1.0
    if zk.damagedata.matrixdds[0, 0, 0] != 0.0:
        seen.add("grow")
        np.testing.assert_allclose(zk.damagedata.matrixdds[:2, 0, 0], POINT[:2])
    if zk.sectiondata.nsectionpoints[0] == 3:
        seen.add("count")
    if zk.loaddata.dprops[4, 0] == NOEL:
        seen.add("first")
        assert zk.loaddata.dprops[5, 0] == pytest.approx(math.hypot(*POINT))
    assert seen == EFFECTS[steptype][1 if first else 0]
    assert record()[0] == 0


def test_relaxation_without_failure_grows_nothing(zk, record, job):
    job(types=(1, 4), damage=True)
    sv = first_state()
    sv[6:11] = 0.99
    gen_damage(zk, sv)
    assert not zk.damagedata.matrixdds.any() and not zk.damagedata.fiberdds.any()
    assert record()[0] == 0


@pytest.mark.parametrize("kstep, text", [(3, "gen_damage: step outside the step table, kstep = 3"),
                                         (0, "gen_damage: step outside the step table, kstep = 0")])
def test_step_outside_the_step_table(zk, record, job, kstep, text):
    job(types=(1, 1), codes=(1, 1, 1, 0, 0))
    sv = first_state()
    sv[0] = 5000.0
    _, out = gen_damage(zk, sv, kstep=kstep)
    assert slots(out)(13) == 0 and slots(out)(21) == 1
    assert record() == (-3, text)


def test_no_job_records_nothing(zk, record):
    # no step, material, section, element or damage table
    sv = first_state()
    sv[0] = 5000.0
    for kstep, kinc in ((1, 1), (2, 1), (5, 3)):
        f, sv = gen_damage(zk, sv, field=np.zeros(8), kstep=kstep, kinc=kinc, table=np.arange(16.0))
        s = slots(sv)
        assert (s(21), s(22), s(13)) == (1, 1, 0) and not f.any()
    assert record()[0] == 0


# ---- the failure evaluation ---------------------------------------------------------


def interface_job(zk, job, codes, lower, upper, evolution=(1, 1, 1, 1, 1)):
    """The point is the top section point of ply 1 in an element of one
    section point per ply: an interface point; sestress holds the two plies'
    stresses."""
    md = job(types=(1, 1), codes=codes, evolution=evolution, element=True)
    zk.sectiondata.nsectionpoints = np.array([1], np.int32)
    st = fortran((6, 2, 4, 1))
    st[:, 0, 0, 0], st[:, 1, 0, 0] = lower, upper
    zk.sectiondata.sestress = st
    return md


STRESSES = [
    ([900.0, 40.0, 20.0, 30.0, 25.0, 15.0], [200.0, 20.0, 20.0, 10.0, 30.0, 12.0]),
    ([-1300.0, -150.0, 60.0, 70.0, -50.0, 40.0], [100.0, 5.0, 60.0, 3.0, 2.0, 1.0]),
    ([100.0, 10.0, -5.0, 5.0, 1.0, 2.0], [50.0, 2.0, -5.0, 1.0, 1.0, 1.0]),
]


@pytest.mark.parametrize("lower, upper", STRESSES)
@pytest.mark.parametrize("codes, params", [((4, 4, 2, 5, 0), None), ((2, 12, 9, 3, 1), (0.3, 0.25, 0.2, 0.2))])
def test_indices_match_the_dispatchers(zk, record, job, lower, upper, codes, params):
    md = interface_job(zk, job, codes, lower, upper, evolution=(1, 0, 1, 0, 1))
    if params:
        pd = md.pdprops
        pd[:4, 0, 0] = params
        md.pdprops = pd
    f, sv = gen_damage(zk, first_state(), kstep=2)
    s = slots(sv)
    np.testing.assert_array_equal([s(k) for k in range(1, 7)], lower)
    d = zk.damage
    pe, ps, orient, thick = md.peprops, md.psprops, zk.sectiondata.plyorientation, zk.sectiondata.plythickness
    expected = [
        d.generalfailure(lower, ps, orient, 1, 1, codes[0]),
        d.fiberbreakage(lower, pe, ps, orient, 1, 1, codes[1]),
        d.matrixcracking(lower, pe, ps, md.pdprops, orient, 1, 1, codes[2])[:2],
        d.delamination(lower[2], lower, upper, pe, ps, orient, thick, 1, 1, codes[3]),
        d.corecrushing(lower, ps, orient, 1, 1, codes[4]),
    ]
    np.testing.assert_array_equal([s(k) for k in range(13, 18)], [r[1] for r in expected])
    flags = [r[0] for r in expected]
    np.testing.assert_array_equal([s(k) for k in range(7, 12)], flags)
    np.testing.assert_array_equal(f, np.array(flags) * [1, 0, 1, 0, 1])
    assert s(26) == 400 * flags[1] + 40 * flags[2] + 4 * flags[3]
    assert s(23) == 1


def test_matrix_failure_sets_the_fracture_plane_once(zk, record, job):
    md = job(types=(1, 1), codes=(0, 0, 6, 0, 0))
    pd = md.pdprops
    pd[0, 0, 0] = math.degrees(0.9)  # the plane angle of a criterion without a search
    md.pdprops = pd
    sv = first_state()
    sv[1], sv[3] = 80.0, 10.0  # s22 beyond Xt22 = 50
    _, sv = gen_damage(zk, sv, kstep=2)
    s = slots(sv)
    index = math.hypot(80.0 / 50.0, 10.0 / 80.0)  # Chang-Chang, matrix tension
    assert (s(9), s(26)) == (1.0, 40.0)
    assert s(15) == pytest.approx(index)
    assert s(24) == pytest.approx(0.9, abs=1e-15)
    assert s(25) == pytest.approx(zk.lamina.getphimeasuredfromxzplane(s(24), 1), abs=1e-15)
    assert 0.0 <= s(25) <= math.pi
    kept = s(24), s(25)
    sv[len(sv) - 40 + 1] = 10.0  # a later increment below failure
    _, sv = gen_damage(zk, sv, kstep=2, kinc=3)
    s = slots(sv)
    assert s(9) == 1.0 and (s(24), s(25)) == kept and s(15) == pytest.approx(math.hypot(0.2, 10.0 / 80.0))
    assert record()[0] == 0


@pytest.mark.parametrize("nfield", [4, 5, 6, 7])
def test_field_variables_by_count(zk, record, job, nfield):
    md = job(types=(1, 1), codes=(1, 1, 0, 0, 0), evolution=(1, 0, 2, 1, 1))
    sv = first_state()
    sv[0] = 3000.0
    sv[23], sv[24] = 0.4, 0.4  # fracture plane known: the Bogenfeld branch may run
    field = np.full(nfield, 9.0)
    f, out = gen_damage(zk, sv, field=field, table=np.r_[293.0, np.zeros(6), 0.0, 0.2, 0.0, 0.0, 0.0, 0.0,
                                                          2.0, 2.0, 2.0])
    if nfield == 4:
        np.testing.assert_array_equal(f, field)
    else:
        # the table's stress replaced slots 1-6: no failure; flags masked
        assert slots(out)(7) == 0
        np.testing.assert_array_equal(f[:5], [0, 0, 0, 0, 0])
        if nfield == 6:
            assert f[5] == 0.0
        if nfield == 7:
            # the degradation starts at the first evaluation: no damage yet
            assert f[5] == pytest.approx(0.4 / math.pi) and f[6] == 0.0
            assert all(slots(out)(k) != -1.0 for k in range(27, 31))
    assert record()[0] == 0
    sv[0] = 3000.0
    f, out = gen_damage(zk, sv, field=np.zeros(max(nfield, 5)))
    np.testing.assert_array_equal(f[:5], [1, 0, 0, 0, 0])  # fibre flag masked by its evolution flag 0


@pytest.mark.parametrize("limits, dmax3", [(0.5, 0.5), ("one -1", 0.995), (-1.0, 0.995)])
def test_maximum_damage(zk, record, job, limits, dmax3):
    md = job(types=(1, 1), codes=(0, 0, 0, 0, 0), evolution=(0, 0, 2, 0, 0))
    pl = fortran((12, 2, 2), 0.5)
    if limits == "one -1":
        pl[7, 0, 0] = -1.0  # anywhere in the ply's column
    elif limits == -1.0:
        pl[:] = -1.0
    md.pelimits = pl
    sv = first_state()
    # a fracture plane with its degradation state initiated at a small strain
    sv[23], sv[24] = 0.0, 0.0
    sv[26:30] = (1e-4, 40.0, 0.3, 2e-4)
    sv[23], sv[24] = 0.5, 0.5
    table = np.r_[293.0, np.zeros(6), 0.0, 0.05, 0.0, 0.0, 0.0, 0.0, 2.0, 2.0, 2.0]
    f, out = gen_damage(zk, sv, field=np.zeros(7), table=table)
    s = slots(out)
    assert f[6] == pytest.approx(dmax3) and s(20) == pytest.approx(1.0 - dmax3)
    assert s(19) == 1.0 and s(18) == 1.0
    assert record()[0] == 0


def test_sixteen_minus_ones_are_no_table(zk, record, job):
    # with the Bogenfeld branch open and no strain storage: an absent table
    # gives no degradation, so must a table of sixteen -1
    md = job(types=(1, 1), codes=(1, 1, 1, 0, 0), evolution=(1, 1, 2, 1, 1))
    sv = first_state()
    sv[:6] = [3000.0, 60.0, 0, 5.0, 0, 0]
    sv[23], sv[24] = 0.5, 0.5
    sv[26:30] = (1e-4, 40.0, 0.3, 2e-4)
    omitted = gen_damage(zk, sv, field=np.zeros(8))
    minus = gen_damage(zk, sv, field=np.zeros(8), table=np.full(16, -1.0))
    none = gen_damage(zk, sv, field=np.zeros(8), table=None)
    implicit = usdfld(zk, sv, field=np.zeros(8))
    for other in (minus, none, implicit[:2]):
        np.testing.assert_array_equal(other[0], omitted[0])
        np.testing.assert_array_equal(other[1], omitted[1])
    assert omitted[0][6] == 0.0 and slots(omitted[1])(20) == 1.0 and slots(omitted[1])(8) == 1.0
    assert implicit[2] == 0.75 and type(implicit[2]) is float
    assert record()[0] == 0


@pytest.mark.parametrize("bogenfeld", [False, True])
def test_toughness_table_of_one_row(zk, record, job, bogenfeld):
    # a material card without "+Fracture" leaves pfprops one row deep: the
    # criteria still run; only an open fracture-energy branch misses it
    md = job(types=(1, 1), codes=(0, 1, 6, 0, 0), evolution=(1, 1, 2 if bogenfeld else 1, 1, 1))
    md.pfprops = fortran((1, 2, 2))
    sv = first_state()
    sv[:6] = [1800.0, 30.0, 0.0, 40.0, 0.0, 0.0]
    sv[23], sv[24] = 0.5, 0.5
    f, out = gen_damage(zk, sv, field=np.zeros(7 if bogenfeld else 5))
    s = slots(out)
    assert s(14) == pytest.approx(1800.0 / 1500.0) and s(8) == 1.0
    assert s(15) == pytest.approx(math.hypot(30.0 / 50.0, 40.0 / 80.0))
    assert s(20) == 1.0 and f[:5].tolist() == [0.0, 1.0, 0.0, 0.0, 0.0]
    status, message = record()
    assert (status, message) == (-3, "gen_damage: pfprops has too few rows, rows = 1") if bogenfeld else status == 0


# ---- values that are not finite ----------------------------------------------------------


def strength_nan(md):
    ps = md.psprops
    ps[0] = np.nan  # Xt of every ply
    md.psprops = ps


# one increment's value that is not finite: (statev slots 1-6, explicit table stress, job change)
NOT_FINITE = {
    "NaN ply stress": (np.array([np.nan, 0, 0, 0, 0, 0]), None, None),
    "infinite table stress": (None, np.array([0, np.inf, 0, 0, 0, 0]), None),
    "NaN table stress": (None, np.array([np.nan, 0, 0, 0, 0, 0]), None),
    "NaN strength": (None, None, strength_nan),
}


@pytest.mark.parametrize("puck", [False, True], ids=["fibre only", "Puck golden section"])
@pytest.mark.parametrize("bad", NOT_FINITE, ids=list(NOT_FINITE))
def test_a_value_that_is_not_finite_changes_nothing(zk, record, job, bad, puck):
    """An increment whose ply stress, strength or index is not finite leaves
    the block and the field variables as they came; the history after it is
    the history without it (the maximum stress criterion of the fibre:
    index s11 / Xt, failed from 1; with or without Puck's matrix criterion,
    its plane found by golden section)."""
    md = job(types=(1, 1), codes=(0, 1, 9 if puck else 0, 0, 0))
    if puck:
        pd = md.pdprops
        pd[:2] = np.array([5.0, 1.0])[:, None, None]  # search step, golden section
        md.pdprops = pd
    loads = [900.0, None, 1200.0, 1800.0]  # s11 of each increment; None: the bad one
    sv_bad, table_bad, change = NOT_FINITE[bad]

    def history(with_bad):
        sv, field = first_state(), np.full(5, 7.0)
        for k, s11 in enumerate(loads, 2):
            if s11 is None:
                if not with_bad:
                    continue
                kept = md.psprops.copy()
                if change:
                    change(md)
                table = None if table_bad is None else np.r_[293.0, table_bad, np.zeros(6), 2.0, 2.0, 2.0]
                state = sv.copy()
                if sv_bad is not None:
                    state[:6] = sv_bad
                f_bad, out = gen_damage(zk, state.copy(), field=field.copy(), kinc=k,
                                        **({} if table is None else {"table": table}))
                np.testing.assert_array_equal(out, state)
                np.testing.assert_array_equal(f_bad, field)
                md.psprops = kept
                continue
            sv[:6] = [s11, 0, 0, 0, 0, 0]
            field, sv = gen_damage(zk, sv, field=field, kinc=k)
        return field, sv

    clean = history(False)
    assert record()[0] == 0
    field, sv = history(True)
    status, message = record()
    assert status == -3 and message.startswith("gen_damage: ") and message.endswith(" not finite (%s); state kept" % (
        "inf" if "infinite" in bad else "nan"))
    np.testing.assert_array_equal(field, clean[0])
    np.testing.assert_array_equal(sv, clean[1])
    s = slots(sv)
    assert (s(8), s(14), s(26)) == (1.0, 1800.0 / 1500.0, 400.0)


# ---- stored ply stresses and the element tables -------------------------------------


@pytest.mark.parametrize("n, kspt, z, ipp", [(2, 1, 3, 3), (3, 2, 4, 5), (3, 3, 5, 6), (1, 1, 5, 2)])
def test_stored_and_recovered_stresses_replace_the_slots(zk, record, job, n, kspt, z, ipp):
    job(types=(1, 1), element=7)  # S3: no recovery, its stored transverse stresses are read
    zk.sectiondata.nsectionpoints = np.array([n], np.int32)
    npt = 2
    st = fortran((6, 2 * n, 4, 1))
    st[:, :, npt - 1, 0] = np.arange(1.0, 6 * 2 * n + 1).reshape(6, 2 * n, order="F")
    zk.sectiondata.sestress = st
    tn = fortran((5, 1))
    tn[:, 0] = [-1.0, -2.0, -3.0, -4.0, -5.0]
    zk.sectiondata.tnormalstress = tn
    ts = fortran((2 * n, 2, 4, 1))
    ts[:, 0, npt - 1, 0] = 100.0 + np.arange(2 * n)
    ts[:, 1, npt - 1, 0] = 200.0 + np.arange(2 * n)
    zk.sectiondata.tshearstress = ts
    _, sv = gen_damage(zk, first_state(), layer=2, kspt=kspt, npt=npt, cmname="PLY_l@2@")
    expected = st[:, ipp - 1, npt - 1, 0].copy()
    expected[2] = tn[z - 1, 0]
    expected[4] = 200.0 + ipp - 1
    expected[5] = 100.0 + ipp - 1
    np.testing.assert_array_equal(sv[:6], expected)
    assert record()[0] == 0


SHELL_T, SHELL_H, SHELL_B = 0.2, (3.0, 5.0), 0.01


def bent_shell(zk, job, points=4, curvatures=(0.0, 0.0), stored=None):
    """One ply, one section: the point's element (an S8R5) is bent by w = B
    x^2 / 2; sestress has `points` integration-point slots, the first four
    holding `stored` (6 x 3 x 4) when given.  Returns the state after a call
    at the middle section point of the second integration point."""
    t = SHELL_T
    sd = zk.sectiondata
    job(types=(1, 1), codes=(1, 0, 0, 0, 0), element=5)
    sd.nplies, sd.nsec = 1, 1
    sd.secidlist = np.array([3], np.int32)
    sd.plyorientation, sd.plythickness = fortran((1, 1)), fortran((1, 1), t)
    sd.plyzcoord = np.array([[-t / 2], [0.0], [t / 2]])
    sd.seflags = np.ones((2, 1), np.int32, order="F")
    sd.sehmatrix = np.diag(SHELL_H).reshape(2, 2, 1).copy(order="F")
    f = fortran((3, 4, 1))
    f[1, :, 0] = 1.5 / t, 0, 0, 1.5 / t
    sd.sefmatrix = f
    md = zk.materialdata
    md.peprops = np.asfortranarray(np.tile(E9[:, None, None], (2, 1, 1)))  # two temperature blocks
    md.psprops = np.asfortranarray(X10.reshape(10, 1, 1))
    md.pfflags = np.ones((5, 1, 1), np.int32, order="F")
    for name in ("peflags", "pelimits", "pdprops", "pfprops"):
        setattr(md, name, None)
    md.matidlist = np.ones((1, 1), np.int32, order="F")
    sd.nsectionpoints = np.array([3], np.int32)
    sd.tnormalstress = fortran((3, 1))
    sd.tshearstress = fortran((3, 2, 4, 1))
    st = fortran((6, 3, points, 1))
    if stored is not None:
        st[:, :, :4, 0] = stored
    sd.sestress = st
    zk.elementdata.elemcurvatures = np.array(curvatures, float).reshape(2, 1)
    nodes = np.array([[-1, -1], [1, -1], [1, 1], [-1, 1], [0, -1], [1, 0], [0, 1], [-1, 0]], float) + [2, 0]
    coords, motion = fortran((3, 8, 1)), fortran((6, 8, 1))
    for k, (x, y) in enumerate(nodes):
        coords[:2, k, 0] = x, y
        motion[2, k, 0] = SHELL_B * x * x / 2
    zk.nodaldata.nodalcoords, zk.nodaldata.nodesmotion = coords, motion
    _, sv = gen_damage(zk, first_state(), layer=1, kspt=2, npt=2)
    return sv


def test_recovered_stresses_of_a_bent_shell(zk, record, job):
    """The recovery gives s33 = -H22 B / 2 and s13 = 1.5 H22 B x / T at the
    middle of the ply (closed form of the equilibrium)."""
    sv = bent_shell(zk, job)
    h, b, t = SHELL_H, SHELL_B, SHELL_T
    np.testing.assert_allclose(zk.sectiondata.tnormalstress[:, 0], [0.0, -h[1] * b / 2, -h[1] * b], atol=1e-12)
    x = 2 + 1 / math.sqrt(3)  # the second Gauss point
    np.testing.assert_allclose(sv[:6], [0, 0, -h[1] * b / 2, 0, 1.5 * h[1] * b * x / t, 0], atol=1e-12)
    assert slots(sv)(13) == 0.0  # s11 is 0: max-stress index 0
    assert record()[0] == 0


def test_curved_recovery_reads_the_storage_of_27_points(zk, record, job):
    # the same stored ply stresses in a table of 4 and of 27 points per element
    stored = np.random.default_rng(3).normal(scale=50.0, size=(6, 3, 4))
    results = []
    for points in (4, 27):
        bent_shell(zk, job, points=points, curvatures=(0.05, 0.02), stored=stored)
        results.append(zk.sectiondata.tnormalstress[:, 0].copy())
    assert np.abs(results[0]).max() > 0.0
    np.testing.assert_array_equal(results[1], results[0])
    assert record()[0] == 0


def test_brick_lengths(zk, record, job):
    job(types=(1, 1), element=11)  # C3D
    a, b, c = 2.0, 3.0, 0.5
    box = np.array([[0, 0, 0], [a, 0, 0], [a, b, 0], [0, b, 0], [0, 0, c], [a, 0, c], [a, b, c], [0, b, c]], float)
    zk.nodaldata.nodalcoords = np.asfortranarray(box.T.reshape(3, 8, 1))
    zk.elementdata.elemlength = fortran((3, 1), -1.0)
    gen_damage(zk, first_state(), celent=2.0)
    np.testing.assert_allclose(zk.elementdata.elemlength[:, 0], [a, b, c])
    # kept while slot 35 equals celent
    zk.elementdata.elemlength = fortran((3, 1), 7.0)
    sv = first_state()
    sv[34] = 2.0
    gen_damage(zk, sv, celent=2.0)
    assert (zk.elementdata.elemlength == 7.0).all()
    assert record()[0] == 0


@pytest.mark.parametrize("table, shape, text", [
    ("sestress", (6, 2, 4, 1), "gen_damage: sestress does not hold the ply point, ipp = 3"),
    ("sestress", (6, 4, 1, 1), "gen_damage: sestress does not hold the integration point, npt = 2"),
    ("elemlist", None, "gen_damage: element slot outside the element tables, slot 23 = 5"),
    ("tnormalstress", (2, 1), "gen_damage: tnormalstress does not hold the point, z = 3"),
])
def test_storage_that_does_not_hold_the_point(zk, record, job, table, shape, text):
    job(types=(1, 1), codes=(1, 0, 0, 0, 0), element=7)
    zk.sectiondata.nsectionpoints = np.array([2], np.int32)
    sv = first_state()
    if table == "elemlist":
        sv[22] = 5.0  # an element slot kept from another job
    elif table == "tnormalstress":
        zk.sectiondata.tnormalstress = np.ones(shape, order="F")
    else:
        zk.sectiondata.sestress = np.ones(shape, order="F")
    sv[0] = 2000.0
    _, out = gen_damage(zk, sv, layer=2, npt=2, cmname="PLY_l@2@")
    assert record() == (-3, text)
    assert slots(out)(13) == pytest.approx(2000.0 / 1500.0)  # the criteria still ran on the slots


def test_material_table_smaller_than_the_plies(zk, record, job):
    md = job(types=(1, 1), codes=(1, 0, 0, 0, 0))
    md.psprops = np.asfortranarray(X10.reshape(10, 1, 1))
    sv = first_state()
    sv[0] = 2000.0
    _, out = gen_damage(zk, sv, layer=2)
    assert record() == (-3, "gen_damage: psprops does not cover the ply, ply = 2")
    assert slots(out)(7) == 0.0 and slots(out)(21) == 2


# ---- the explicit entry -------------------------------------------------------------------


def test_vusdfld_converts_and_stores_the_point_stress(zk, record, job):
    job(types=(1, 1), codes=(1, 0, 0, 0, 0), element=True)
    zk.sectiondata.sestress = fortran((6, 2, 4, 1))
    cyclic = np.array([[1600.0, 2.0, 3.0, 4.0, 5.0, 6.0], [10.0, 20.0, 30.0, 40.0, 50.0, 60.0]])
    strain = cyclic * 1e-5
    stateold = np.zeros((2, 42))
    stateold[:, 0] = [7.0, 8.0]
    field = np.zeros((2, 5))
    # the second point's element is not in the element table
    statenew, f = vusdfld(zk, stateold, field, cyclic, strain, kintpt=3, jelem=[NOEL, NOEL + 1])
    nye = cyclic[:, CYCLIC]
    np.testing.assert_array_equal(statenew[:, 2:8], nye)
    np.testing.assert_array_equal(statenew[:, 0], [7.0, 8.0])
    assert statenew[0, 2 + 12] == pytest.approx(1600.0 / 1500.0)  # slot 13 of the first point
    np.testing.assert_array_equal(f[:, 0], [1.0, 0.0])
    # the first point's stress in the storage of its element and point
    np.testing.assert_array_equal(zk.sectiondata.sestress[:, 0, 2, 0], nye[0])
    assert statenew[0, 2 + 22] == 1 and statenew[1, 2 + 22] == -1  # slot 23
    assert not field.any() and not stateold[:, 2:].any()
    assert record()[0] == 0


@pytest.mark.parametrize("ndir, nshr", [(3, 1), (2, 1)])
def test_vusdfld_completes_short_stresses_with_zeros(zk, record, job, ndir, nshr):
    job(types=(1, 1))
    n = ndir + nshr
    stress = np.arange(1.0, n + 1).reshape(1, n)
    statenew, _ = vusdfld(zk, np.zeros((1, 40)), np.zeros((1, 5)), stress, ndir=ndir, nshr=nshr)
    cyclic = np.r_[stress[0], np.zeros(6 - n)]
    np.testing.assert_array_equal(statenew[0, :6], cyclic[CYCLIC])
    assert record()[0] == 0


@pytest.mark.parametrize("steptime, dt, counted", [(0.2, 0.1, False), (0.0, 0.1, False), (0.1, 0.1, True),
                                                   (0.15, 0.1, False), (0.5, 0.0, False)])
def test_vusdfld_increment_number(zk, record, job, steptime, dt, counted):
    # section points are counted in increment 1 of a structural-response step only
    job(types=(2, 2), element=True)
    vusdfld(zk, np.zeros((1, 40)), np.zeros((1, 5)), np.zeros((1, 6)), steptime=steptime, dt=dt, ksecpt=4)
    assert zk.sectiondata.nsectionpoints[0] == (4 if counted else 0)
    assert record()[0] == 0


def test_vusdfld_short_state_copies_the_old_state(zk, record, job):
    job(types=(1, 1), codes=(1, 1, 1, 0, 0))
    stateold = np.arange(20.0).reshape(2, 10)
    statenew, f = vusdfld(zk, stateold, np.full((2, 6), 3.0), np.full((2, 6), 5000.0))
    np.testing.assert_array_equal(statenew, stateold)
    assert (f == 3.0).all()


# ---- gen_sdvini -----------------------------------------------------------------------------


@pytest.mark.parametrize("statev, marked", [(np.zeros(5), True), (np.zeros(1), True),
                                            (np.r_[np.zeros(4), 1e-300], False), (np.r_[1.0, np.zeros(4)], False),
                                            (np.r_[np.zeros(2), -0.0, 0.0], True)])
def test_gen_sdvini(zk, statev, marked):
    before = statev.copy()
    out = zk.toplevel.gen_sdvini(statev, [0.0, 0.0, 0.0], 1, 1, 1, 1)
    expected = before.copy()
    if marked:
        expected[-1] = MAXD
    np.testing.assert_array_equal(out, expected)
    np.testing.assert_array_equal(statev, before)
    out = zk.toplevel.gen_sdvini(statev, [0.0], 1, 1, 1, 1, overwrite_statev=1)
    np.testing.assert_array_equal(statev, expected)


# ---- the Python faces ------------------------------------------------------------------------


def test_face_refusals(zk, zerror):
    t = zk.toplevel
    with pytest.raises(zerror, match=r"^\(nstatv >= 1\) failed for 1st keyword nstatv"):
        t.gen_sdvini(np.zeros(0), [0.0], 1, 1, 1, 1)
    with pytest.raises(zerror, match=r"^\(shape\(statev, 0\) == nstatv\) failed for 1st keyword nstatv: "
                                     r"gen_sdvini:nstatv=3"):
        t.gen_sdvini(np.zeros(5), [0.0], 1, 1, 1, 1, nstatv=3)
    with pytest.raises(zerror, match=r"shape\(coord, 0\) >= 3"):
        gen_damage(zk, first_state(), coord=(1.0, 2.0))
    with pytest.raises(zerror, match=r"shape\(coord, 0\) >= 3"):
        usdfld(zk, first_state(), coord=(1.0, 2.0))
    with pytest.raises(zerror, match=r"^\(shape\(statev, 0\) == nstatv\) failed for 2nd keyword nstatv: "
                                     r"usdfld_dmg:nstatv=41"):
        usdfld(zk, first_state(), nstatv=41)
    with pytest.raises(zerror, match=r"^\(shape\(field, 0\) == nfield\) failed for 1st keyword nfield: "
                                     r"gen_damage:nfield=2"):
        gen_damage(zk, first_state(), nfield=2)
    with pytest.raises(ValueError, match="failed to create array from the 3rd keyword `table`"):
        gen_damage(zk, first_state(), table=np.zeros(15))
    sv, f, st = np.zeros((2, 40)), np.zeros((2, 5)), np.zeros((2, 6))
    with pytest.raises(zerror, match=r"^\(shape\(jelem, 0\) == nblock\) failed for 1st keyword nblock: "
                                     r"vusdfld_dmg:nblock=1"):
        vusdfld(zk, sv, f, st, nblock=1)
    with pytest.raises(zerror, match=r"shape\(coordmp, 1\) >= 3"):
        zk.toplevel.vusdfld_dmg(3, 3, [1, 1], 1, 1, 1, 1, [0, 0], 0.1, 0.1, 0.1, "P", np.zeros((2, 2)),
                                np.zeros((2, 3, 3)), np.zeros((2, 3, 3)), np.zeros((2, 3)), [0.0], sv, st, st, f)
    with pytest.raises(zerror, match=r"shape\(charlength, 1\) >= 3"):
        zk.toplevel.vusdfld_dmg(3, 3, [1, 1], 1, 1, 1, 1, [0, 0], 0.1, 0.1, 0.1, "P", np.zeros((2, 3)),
                                np.zeros((2, 3, 3)), np.zeros((2, 3, 3)), np.zeros((2, 2)), [0.0], sv, st, st, f)


def test_vusdfld_wrong_stress_width_computes_nothing(zk, zerror, job):
    job(types=(1, 1))
    stateold = np.zeros((1, 40))
    with pytest.raises((zerror, ValueError), match=r"19th argument `?stressold"):
        vusdfld(zk, stateold, np.zeros((1, 5)), np.zeros((1, 4)))
    with pytest.raises((zerror, ValueError), match=r"20th argument `?strainold"):
        vusdfld(zk, stateold, np.zeros((1, 5)), np.zeros((1, 6)), np.zeros((1, 4)))


class BadText:
    def __str__(self):
        raise RuntimeError("no text")


@pytest.mark.parametrize("routine, first, second, text", [
    ("usdfld", "matlayo", "layer", "22nd argument (matlayo)"),
    ("usdfld", "jmac", "cmname", "invalid literal"),
    ("usdfld", "threadid", "cmname", "3rd keyword (threadid)"),
    ("usdfld", "cmname", "orname", "9th argument`cmname'"),
    ("usdfld", "coord", "pnewdt", "failed for 19th argument coord"),
    ("gen_damage", "kinc", "cmname", "14th argument (kinc)"),
    ("gen_damage", "dtime", "tdirect", "7th argument (dtime)"),
    ("gen_damage", "table", "field", "3rd keyword `table`"),
    ("vusdfld", "kstep", "jelem", "7th argument (kstep)"),
    ("vusdfld", "dt", "props", "11th argument (dt)"),
    ("vusdfld", "temp", "stateold", "failed to create array from the 8th argument `temp`"),
    ("vusdfld", "cmname", "steptime", "12th argument`cmname'"),
])
def test_conversion_order(zk, zerror, routine, first, second, text):
    """Two bad arguments: the one converted first is reported."""
    eye = np.eye(3)
    args = {
        "usdfld": dict(field=np.zeros(5), statev=np.zeros(40), pnewdt=1.0, tdirect=eye, t=eye, celent=1.0,
                       time=[0.0, 0.0], dtime=0.1, cmname="P", orname="O", noel=1, npt=1, layer=1, kspt=1,
                       kstep=1, kinc=1, ndi=3, nshr=3, coord=[0.0, 0.0, 0.0], jmac=[0], jmatyp=[0], matlayo=0,
                       laccfla=0, threadid=0),
        "gen_damage": dict(field=np.zeros(5), statev=np.zeros(40), tdirect=eye, t=eye, celent=1.0,
                           time=[0.0, 0.0], dtime=0.1, cmname="P", noel=1, npt=1, layer=1, kspt=1, kstep=1,
                           kinc=1, coord=[0.0, 0.0, 0.0], table=np.full(16, -1.0)),
        "vusdfld": dict(ndir=3, nshr=3, jelem=[1], kintpt=1, klayer=1, ksecpt=1, kstep=1, temp=[0.0], steptime=0.1,
                        totaltime=0.1, dt=0.1, cmname="P", coordmp=np.zeros((1, 3)), tdirect=np.zeros((1, 3, 3)),
                        t=np.zeros((1, 3, 3)), charlength=np.zeros((1, 3)), props=[0.0], stateold=np.zeros((1, 40)),
                        stressold=np.zeros((1, 6)), strainold=np.zeros((1, 6)), field=np.zeros((1, 5))),
    }[routine]
    # a bad value of each kind; arrays of a wrong extent name themselves
    bad = {"cmname": BadText(), "orname": BadText(), "jmac": "abc", "coord": [0.0], "table": np.zeros(15),
           "temp": [0.0, 0.0]}
    arrays = ("tdirect", "jelem", "props", "stateold", "field")
    args[first] = bad.get(first, "x")
    args[second] = bad.get(second, np.zeros((2, 2, 2, 2)) if second in arrays else "x")
    name = {"usdfld": "usdfld_dmg", "gen_damage": "gen_damage", "vusdfld": "vusdfld_dmg"}[routine]
    with pytest.raises((zerror, TypeError, ValueError, RuntimeError)) as info:
        getattr(zk.toplevel, name)(**args)
    assert text in str(info.value)


def test_random_points_stay_inside_the_tables(zk, job):
    """Slots, counts and table extents drawn from values that are no valid
    index, on storage tables of mismatched extents: the calls finish (and,
    on the sanitizer build, stay inside every array)."""
    rng = np.random.default_rng(52)
    sd, ed = zk.sectiondata, zk.elementdata
    md = job(types=(-1, 1, 4, 5, 0, 2, 3, 9), codes=(4, 4, 9, 5, 1), evolution=(1, 1, 2, 1, 1), damage=True,
             element=True, impactor=True)
    md.matidlist = np.ones((2, 2), np.int32, order="F")
    sd.seflags = np.ones((2, 2), np.int32, order="F")
    sd.plyzcoord = fortran((5, 2), 0.1)
    sd.sehmatrix = fortran((2, 2, 2), 1.0)
    sd.sefmatrix = fortran((5, 4, 2), 1.0)
    zk.nodaldata.nodalcoords = np.asfortranarray(rng.normal(size=(3, 8, 1)))
    zk.nodaldata.nodesmotion = np.asfortranarray(rng.normal(size=(6, 8, 1)))
    ed.elemcurvatures = fortran((2, 1), 0.1)
    values = np.array([0.0, -1.0, 1.0, 2.0, 3.0, 5.0, 0.5, 1e10, -1e10, np.nan, np.inf, -np.inf, 2147483648.0])
    shapes = {"sestress": [(6, 4, 4, 1), (6, 1, 1, 1), (6, 6, 27, 1), (3, 2, 4, 1)],
              "sestrain": [None, (6, 4, 4, 1), (6, 1, 1, 1)],
              "tnormalstress": [None, (5, 1), (2, 1), (5, 3)],
              "tshearstress": [None, (4, 2, 4, 1), (1, 1, 1, 1), (6, 2, 4, 1)],
              "nsectionpoints": [None, (1,), (3,)],
              "elemlength": [None, (3, 1), (1, 1)],
              "elemkind": [(1,), (3,)]}
    for i in range(300):
        for name, options in shapes.items():
            shape = options[rng.integers(len(options))]
            module = ed if name in ("elemlength", "elemkind") else sd
            if shape is None:
                setattr(module, name, None)
            elif name in ("nsectionpoints", "elemkind"):
                setattr(module, name, rng.choice([-1, 0, 1, 2, 3, 5, 8, 10, 11], shape).astype(np.int32))
            else:
                setattr(module, name, np.asfortranarray(rng.choice(values[:9], shape)))
        sv = rng.choice(values, 40 + rng.integers(3))
        nfield = int(rng.choice([0, 4, 5, 7, 9]))
        table = rng.choice(values, 16) if rng.random() < 0.5 else None
        kw = dict(kstep=int(rng.integers(-1, 10)), kinc=int(rng.integers(0, 3)), layer=int(rng.integers(-2, 8)),
                  kspt=int(rng.integers(-1, 7)), npt=int(rng.integers(-1, 30)))
        f, out = gen_damage(zk, sv, field=np.zeros(nfield), table=table, cmname=rng.choice(
            ["PLY", "PLY_l@7@", "P_s@7@", "P_s@9@_l@-3@", "P_l@99999999999@"]), **kw)
        assert out.shape == sv.shape and f.shape == (nfield,)
        nb = int(rng.integers(1, 3))
        vusdfld(zk, rng.choice(values, (nb, 40)), np.zeros((nb, nfield)), rng.choice(values, (nb, 6)),
                rng.choice(values, (nb, 6)), steptime=float(rng.choice(values)), dt=float(rng.choice(values)),
                kstep=kw["kstep"], klayer=kw["layer"], ksecpt=kw["kspt"], kintpt=kw["npt"])
