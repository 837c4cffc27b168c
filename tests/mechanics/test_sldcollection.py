"""Surface-pressure shapes, amplitudes and the solver load hooks of module
sldcollection."""
import ctypes
import math
import textwrap

import numpy as np
import pytest
from scipy.integrate import dblquad
from scipy.interpolate import PchipInterpolator

from conftest import run_python

BIG = 1.7976931348623157e308
F = 10.0


@pytest.fixture
def sl(zk):
    return zk.sldcollection


@pytest.fixture
def tables(zk, element_tables):
    """The shared tables the hooks read: released before and after each test.
    tables.steps(*codes) fills jobdata.stepid, tables.elements(list, kinds)
    the element tables of the sign rule (their lengths may differ)."""
    shared = [(zk.jobdata, "stepid"), (zk.loaddata, "dprops")]

    def release():
        for mod, name in shared:
            setattr(mod, name, None)

    class Tables:
        @staticmethod
        def steps(*codes):
            zk.jobdata.stepid = np.array(codes, dtype=np.int32)

        @staticmethod
        def elements(numbers, kinds):
            ed = element_tables(only=())
            ed.elemlist = np.array(numbers, dtype=np.int32)
            ed.elemkind = np.array(kinds, dtype=np.int32)

    release()
    yield Tables()
    release()


def names_in_record(zk):
    codes = zk.errorhandling.errasciim
    return bytes(int(c) for c in codes[:, 0]).decode()


# ---------------------------------------------------------------- shapes

def shape_formula(name, f, dr, ds, p, q):
    """The pressure formulas with dr, ds the offsets from the centre and
    (p, q) the element lengths or contact radii."""
    return {
        "uniform": lambda: 0.25 * f / (p * q),
        "pyramidal": lambda: f / (p * q) * (p - abs(dr)) / p * (q - abs(ds)) / q,
        "sine": lambda: f / (p * q) * math.sin(math.pi * dr / p) * math.sin(math.pi * ds / q),
        "cosine": lambda: f / (p * q) * math.cos(math.pi * dr / p) * math.cos(math.pi * ds / q),
        "parabolic": lambda: 3 * f / (8 * p * q) * (1 - dr**2 / (p * p + p * q) - ds**2 / (q * q + p * q)),
        "hertzian": lambda: 3 * f / (2 * math.pi * p * q) * math.sqrt(1 - dr**2 / p**2 - ds**2 / q**2),
    }[name]()


def call_shape(sl, name, f, r, s, r0, s0, p, q):
    if name == "uniform":
        return sl.uniformsurfaceload(f, p, q)
    return getattr(sl, name + "surfaceload")(f, r, s, r0, s0, p, q)


@pytest.mark.parametrize("name", ["uniform", "pyramidal", "sine", "cosine", "parabolic", "hertzian"])
def test_shape_formulas(sl, name):
    rng = np.random.default_rng(7)
    for _ in range(5):
        f, p, q = rng.uniform(0.5, 3.0, 3)
        r0, s0 = rng.uniform(-1, 1, 2)
        dr, ds = rng.uniform(-0.5, 0.5, 2) * (p, q)
        got = call_shape(sl, name, f, r0 + dr, s0 + ds, r0, s0, p, q)
        assert got == pytest.approx(shape_formula(name, f, dr, ds, p, q), rel=1e-13)


@pytest.mark.parametrize("name, total", [("uniform", F), ("pyramidal", F), ("parabolic", F), ("cosine", 0.0)])
def test_window_shapes_integrate_to_the_force(sl, name, total):
    lr, ls, r0, s0 = 1.5, 0.8, 0.3, -0.2
    integral, _ = dblquad(lambda s, r: call_shape(sl, name, F, r, s, r0, s0, lr, ls),
                          r0 - lr, r0 + lr, s0 - ls, s0 + ls, epsabs=1e-10, epsrel=1e-10)
    assert integral == pytest.approx(total, abs=1e-8)


def test_hertzian_shape_integrates_to_the_force_over_its_ellipse(sl):
    a, b = 1.5, 0.8
    integral, _ = dblquad(lambda s, r: sl.hertziansurfaceload(F, r, s, 0.0, 0.0, a, b), -a, a,
                          lambda r: -b * math.sqrt(max(0.0, 1 - (r / a) ** 2)),
                          lambda r: b * math.sqrt(max(0.0, 1 - (r / a) ** 2)), epsabs=1e-10, epsrel=1e-10)
    assert integral == pytest.approx(F, rel=1e-8)


def test_shapes_do_not_clip(sl):
    assert sl.pyramidalsurfaceload(1.0, 3.0, 0.0, 0.0, 0.0, 1.0, 1.0) == pytest.approx(-2.0)
    assert math.isnan(sl.hertziansurfaceload(1.0, 2.0, 0.0, 0.0, 0.0, 1.0, 1.0))


# ---------------------------------------------------------------- cload

@pytest.mark.parametrize("ldflag, cforce, sname, f, code", [
    (0.0, 1e-6, "POINT_SYMX", 2.0, 1.0),
    (0.0, 1.0, "COSINE", 0.0, 8.0),            # holds SINE too; the last keyword found wins
    (0.0, 1.0, "EDGE_POINT", 0.0, 9.0),
    (1.0, -1.0, "LOAD", 0.0, 1.0),
    (-1.0, -1.0, "LOAD", -4e6, -1.0),
    (1.0, 1.0, "SYMX_SYMY_SYM4", 4e6 / 16, 1.0),
    (1.0, 1.0, "SYM2", 2e6, 1.0),
    (7.0, 1.0, "POINT", 0.0, 7.0),              # a code on entry is kept
])
def test_cload(sl, record, ldflag, cforce, sname, f, code):
    got_f, got_code = sl.cload(ldflag, cforce, sname)
    assert got_f == pytest.approx(f, rel=1e-15)
    assert got_code == code
    assert record()[0] == 0


def test_cload_without_keyword_warns(zk, sl, record):
    assert sl.cload(0.0, 1.0, "point_symx") == (0.0, 0.0)  # keywords are case-sensitive
    assert record() == (-2, "Warning: No valid load state detected in %S")
    assert names_in_record(zk) == "LDFLAG  "


@pytest.mark.parametrize("sname, code", [
    ("x" * 80 + "POINT", 0.0),                  # cut after 80 characters
    ("x" * 75 + "POINT" + "x" * 20, 1.0),
    (b"POINT", 1.0),
    (None, 0.0),                                # 80 blanks
])
def test_cload_name_field(sl, record, sname, code):
    assert sl.cload(0.0, 1.0, sname)[1] == code
    assert record()[0] == (-2 if code == 0.0 else 0)


def test_cload_scalars_are_not_written_back(sl):
    ldflag = np.zeros(())
    assert sl.cload(ldflag, 1.0, "POINT")[1] == 1.0
    assert ldflag[()] == 0.0


# ---------------------------------------------------------------- deload

def impactor_records(forces, lengths=None, radii=None):
    n = len(forces)
    cprops = np.zeros((20, n), order="F")
    cprops[0] = forces
    if radii is not None:
        cprops[1] = radii
    cprops[17] = 0.5 if lengths is None else lengths
    return cprops


def deload(sl, sname, cprops, dircos=np.eye(3), **kw):
    n = cprops.shape[1]
    return sl.deload(np.zeros(3), 1, 1, [0.0, 0.0], 1, 1, np.zeros(3), dircos, 0, sname, cprops,
                     np.zeros((12, n), order="F"), **kw)


def test_deload_direction_is_the_reversed_normal(sl):
    dircos = np.eye(3, order="F")
    dircos[:, 2] = [1e-11, -0.5, -0.0]
    _, t, _ = deload(sl, "EDGE", impactor_records([1.0]), dircos)
    assert t.tolist() == [0.0, 0.5, 0.0]
    assert not np.signbit(t).any()


@pytest.mark.parametrize("sname, n, expected", [
    ("EDGE_12", 12, 2.0 + 4.0 + 2.0**12),        # impactors 1, 2 and 12
    ("EDGE_3", 2, 0.0),
    ("EDGE_1_2_SYMX", 2, (2.0 / 2 + 4.0) / 2),   # the running sum is halved per impactor
    ("EDGE_2_SYM4", 2, 4.0),                     # SYM4 does not scale an edge load
])
def test_deload_sums_the_named_impactors(sl, sname, n, expected):
    forces = 2.0 ** np.arange(1, n + 1)          # lengths 0.5: divisor 1
    alpha, _, _ = deload(sl, sname, impactor_records(forces))
    assert alpha == expected


def test_deload_divisor_stays_a_positive_normal_double(sl):
    alpha, _, _ = deload(sl, "EDGE_1", impactor_records([1e-300], lengths=[0.0]))
    assert alpha == pytest.approx(1e-300 / 2.2250738585072014e-308)


def test_deload_leaves_dprops_and_copies_by_default(sl):
    cprops = impactor_records([1.0, 2.0])
    dprops = np.asfortranarray(np.arange(24.0).reshape(12, 2))
    t = np.full(3, 7.0)
    _, t_out, d_out = sl.deload(t, 1, 1, [0.0, 0.0], 1, 1, np.zeros(3), np.eye(3), 0, "EDGE_1", cprops, dprops)
    np.testing.assert_array_equal(d_out, dprops)
    assert d_out is not dprops and t_out is not t and (t == 7.0).all()
    _, t_out, _ = sl.deload(t, 1, 1, [0.0, 0.0], 1, 1, np.zeros(3), np.eye(3), 0, "EDGE_1", cprops, dprops,
                            overwrite_t_user=1)
    assert t_out is t and t.tolist() == [0.0, 0.0, -1.0]


# ---------------------------------------------------------------- dsload

def load_record(code, centre=(0.0, 0.0, 0.0), rows=(0.0,) * 7):
    """Column of a load record: code, centre, rows 5 to 11."""
    return np.array([code, *centre, *rows, 0.0])


def dsload(sl, coords, records, cprops, kstep=1, dircos=np.eye(3), **kw):
    dprops = np.asfortranarray(np.column_stack(records))
    return sl.dsload(np.zeros(3), kstep, np.asarray(coords, float), dircos, cprops, dprops, **kw)


def random_rotation(rng):
    q, r = np.linalg.qr(rng.normal(size=(3, 3)))
    q = q * np.sign(np.diag(r))
    return q if np.linalg.det(q) > 0 else -q


def test_dsload_direction_is_the_reversed_normal(sl, tables):
    rng = np.random.default_rng(3)
    for _ in range(5):
        dircos = np.asfortranarray(random_rotation(rng))
        _, t, _ = sl.dsload(np.zeros(3), 1, np.zeros(3), dircos, np.zeros((20, 0)), np.zeros((12, 1)))
        np.testing.assert_allclose(t, -dircos[:, 2], atol=1e-14)
    _, t, _ = sl.dsload(np.zeros(3), 1, np.zeros(3), np.eye(3), np.zeros((20, 0)), np.zeros((12, 1)))
    assert t.tolist() == [0.0, 0.0, -1.0]


# First call for an impactor whose rows 5 to 7 are 0, at (0.3, 0.4) from the
# centre in element 7: distance 0.5, effective lengths 0.3 and 0.4.
FIRST_TRACKED = [7, 0.5, 0.5, 0, 0, 0.3, 0.4]   # rows 10, 11 (not 8, 9)
FIRST_INITIALISED = [7, 0.5, 0.5, 0, 0, 0, 0]


@pytest.mark.parametrize("step, rows, alpha", [
    (0, FIRST_TRACKED, 0.0),
    (1, FIRST_INITIALISED, 0.0),
    (4, FIRST_INITIALISED, 0.0),
    (5, FIRST_INITIALISED, 0.0),
    (2, FIRST_TRACKED, 0.25 * F / (0.3 * 0.4)),
    (3, FIRST_TRACKED, 0.25 * F / (0.3 * 0.4)),
])
def test_dsload_first_call_by_step_type(sl, tables, record, step, rows, alpha):
    tables.steps(1, step)
    got, _, dprops = dsload(sl, [0.3, 0.4, 0.0], [load_record(2)], impactor_records([F]), kstep=2, elemid=7)
    np.testing.assert_allclose(dprops[4:11, 0], rows, rtol=1e-15)
    assert got == pytest.approx(alpha, rel=1e-14)
    assert record()[0] == 0


def test_dsload_contact_force_zero_still_tracks(sl, tables):
    tables.steps(2)
    alpha, _, dprops = dsload(sl, [0.3, 0.4, 0.0], [load_record(2)], impactor_records([0.0]), elemid=7)
    assert alpha == 0.0
    np.testing.assert_allclose(dprops[4:11, 0], FIRST_TRACKED)


def test_dsload_settles_on_the_nearest_element(sl, tables):
    tables.steps(0)
    cprops = impactor_records([F])
    rec = load_record(2, rows=FIRST_TRACKED)
    # (point, element, rows 5 to 11 afterwards)
    walk = [
        ((0.1, 0.1), 8, [8, math.hypot(0.1, 0.1), math.hypot(0.1, 0.1), 0.1, 0.1, 0.3, 0.4]),   # nearer
        ((0.2, -0.3), 8, [8, math.hypot(0.1, 0.1), math.hypot(0.2, 0.3), 0.1, 0.1, 0.2, 0.3]),  # farther, same
        ((0.6, 0.6), 9, [8, math.hypot(0.1, 0.1), math.hypot(0.2, 0.3), 0.1, 0.1, 0.2, 0.3]),   # other element
        ((0.3, 0.0), 8, [8, math.hypot(0.1, 0.1), math.hypot(0.2, 0.3), 0.1, 0.1, 0.2, 0.3]),   # not the farthest
        ((0.4, 0.3), 8, [8, math.hypot(0.1, 0.1), 0.5, 0.1, 0.1, 0.4, 0.3]),                   # farthest
    ]
    for (x, y), noel, rows in walk:
        _, _, d = dsload(sl, [x, y, 0.0], [rec], cprops, elemid=noel)
        rec = d[:, 0]
        np.testing.assert_allclose(rec[4:11], rows, rtol=1e-15, err_msg=str((x, y, noel)))


# A record whose bookkeeping the point does not change: nearest element 99 at
# distance 0.01, window Lr = Ls = 1.
FIXED = (99, 0.01, 0.02, 0.5, 0.5, 0.5, 0.5)


def hertz(f, dr, ds, a):
    return shape_formula("hertzian", f, dr, ds, a, a)


@pytest.mark.parametrize("code, radius, point, expected", [
    (2, 0, (0.6, 0.2), shape_formula("uniform", F, 0.6, 0.2, 1, 1)),
    (3, 0, (0.6, 0.2), shape_formula("pyramidal", F, 0.6, 0.2, 1, 1)),
    (4, 0, (0.6, -0.2), shape_formula("parabolic", F, 0.6, -0.2, 1, 1)),
    (8, 0, (0.6, 0.2), shape_formula("cosine", F, 0.6, 0.2, 1, 1)),
    (2, 0, (1.2, 0.0), 0.0),                                      # outside the window
    (5, 1.0, (0.6, 0.2), hertz(F, 0.6, 0.2, 1.0)),
    (5, 0.5, (0.6, 0.2), 0.0),                                    # outside the contact radius
    (6, 2.0, (0.6, 0.2), hertz(F, 0.6, 0.2, 2.0)),                # radius beyond the window
    (6, 0.9, (0.6, 0.2), shape_formula("parabolic", F, 0.6, 0.2, 1, 1)),
    (6, 0.5, (0.6, 0.2), shape_formula("parabolic", F, 0.6, 0.2, 1, 1)),
    (6, 2.0, (1.5, 1.5), 0.0),
    (1, 1.0, (0.6, 0.2), 0.0),
    (7, 1.0, (0.6, 0.2), 0.0),
    (9, 1.0, (0.6, 0.2), 0.0),
    (0, 1.0, (0.6, 0.2), 0.0),
])
def test_dsload_shapes_over_the_window(sl, tables, code, radius, point, expected):
    tables.steps(2)
    centre = (1.0, -2.0, 0.5)
    coords = [centre[0] + point[0], centre[1] + point[1], centre[2]]
    alpha, _, d = dsload(sl, coords, [load_record(code, centre, FIXED)], impactor_records([F], radii=[radius]),
                         elemid=1)
    assert alpha == pytest.approx(expected, rel=1e-13, abs=1e-15)
    np.testing.assert_array_equal(d[4:11, 0], FIXED)


def test_dsload_sums_impactors_and_turns_at_continuum_shells(sl, tables):
    tables.steps(3)
    records = [load_record(2, (0, 0, 0), FIXED), load_record(4, (0.5, 0, 0), FIXED)]
    cprops = impactor_records([F, 2 * F])
    expected = shape_formula("uniform", F, 0.2, 0.1, 1, 1) + shape_formula("parabolic", 2 * F, -0.3, 0.1, 1, 1)
    point = [0.2, 0.1, 0.0]
    assert dsload(sl, point, records, cprops, elemid=4)[0] == pytest.approx(expected)
    tables.elements([3, 4, 5, 0], [10, 10, 1, 10])                # SC8 at element 4
    assert dsload(sl, point, records, cprops, elemid=4)[0] == pytest.approx(-expected)
    assert dsload(sl, point, records, cprops, elemid=5)[0] == pytest.approx(expected)
    assert dsload(sl, point, records, cprops)[0] == pytest.approx(expected)   # elemid 0: none
    tables.elements([3, 6, 4], [1, 11])                           # element 4 has no kind
    assert dsload(sl, point, records, cprops, elemid=4)[0] == pytest.approx(expected)


@pytest.mark.parametrize("steps, kstep", [(None, 1), ((2,), 2), ((2,), 0), ((2,), -1)])
def test_dsload_without_a_step_type_records_it(sl, tables, record, steps, kstep):
    if steps is not None:
        tables.steps(*steps)
    alpha, _, d = dsload(sl, [0.3, 0.4, 0.0], [load_record(2)], impactor_records([F]), kstep=kstep, elemid=7)
    status, message = record()
    assert status == -3 and message.startswith("dsload") and str(kstep) in message
    assert alpha == 0.0
    np.testing.assert_allclose(d[4:11, 0], FIRST_INITIALISED)


def test_dsload_without_impactors_reads_no_step_table(sl, tables, record):
    alpha, t, d = sl.dsload(np.zeros(3), 5, np.zeros(3), np.eye(3), np.zeros((20, 0)), np.zeros((12, 1)))
    assert (alpha, t.tolist()) == (0.0, [0.0, 0.0, -1.0])
    assert record()[0] == 0


def test_dsload_updates_the_shared_load_table_in_place(zk, sl, tables):
    tables.steps(0)
    zk.loaddata.dprops = load_record(2).reshape(12, 1)
    shared = zk.loaddata.dprops
    _, _, out = sl.dsload(np.zeros(3), 1, [0.3, 0.4, 0.0], np.eye(3), impactor_records([F]), shared,
                          elemid=7, overwrite_dprops=1)
    assert out is shared
    np.testing.assert_allclose(zk.loaddata.dprops[4:11, 0], FIRST_TRACKED)
    # with the default flag the shared table stays as it was
    zk.loaddata.dprops = load_record(2).reshape(12, 1)
    _, _, out = sl.dsload(np.zeros(3), 1, [0.3, 0.4, 0.0], np.eye(3), impactor_records([F]), zk.loaddata.dprops,
                          elemid=7)
    np.testing.assert_allclose(out[4:11, 0], FIRST_TRACKED)
    assert (zk.loaddata.dprops[4:11, 0] == 0).all()


@pytest.mark.parametrize("routine", ["dsload", "deload"])
def test_impactor_array_checks(sl, zerror, routine):
    def call(cprops, dprops, **kw):
        if routine == "dsload":
            return sl.dsload(np.zeros(3), 1, np.zeros(3), np.eye(3), cprops, dprops, **kw)
        return sl.deload(np.zeros(3), 1, 1, [0.0, 0.0], 1, 1, np.zeros(3), np.eye(3), 0, "E", cprops, dprops, **kw)

    with pytest.raises(zerror, match=r"\(shape\(cprops, 1\) == nimp\) failed for 1st keyword nimp"):
        call(np.zeros((20, 2)), np.zeros((12, 2)), nimp=1)
    with pytest.raises(ValueError, match="`cprops`"):
        call(np.zeros((19, 1)), np.zeros((12, 1)))
    with pytest.raises(ValueError, match="`dprops`"):
        call(np.zeros((20, 1)), np.zeros((11, 1)))
    with pytest.raises(ValueError, match="`dprops`"):
        call(np.zeros((20, 1)), np.zeros((12, 2)))


# ---------------------------------------------------------------- amplitudes

def table(x, y):
    return np.concatenate([x, y])


@pytest.mark.parametrize("n", [2, 3, 5, 20, 50])
def test_camplitude_matches_pchip(sl, n):
    rng = np.random.default_rng(n)
    x = np.cumsum(rng.uniform(0.1, 1.0, n))
    y = rng.normal(size=n)
    span = x[-1] - x[0]
    xs = np.concatenate([rng.uniform(x[0], x[-1], 20), [x[0], x[-1], x[0] - 0.3 * span, x[-1] + 0.5 * span]])
    got = [sl.camplitude(table(x, y), v) for v in xs]
    np.testing.assert_allclose(got, PchipInterpolator(x, y)(xs), rtol=1e-12, atol=1e-12)


def test_camplitude_odd_table_warns(zk, sl, record, zerror):
    assert sl.camplitude([0.0, 1.0, 2.0], 0.5) == 0.0
    assert record() == (-2, "Warning: Mismatch between x- and y-values in %S")
    assert names_in_record(zk) == "ZLK_AMPL"
    with pytest.raises(zerror, match=r"shape\(xydata, 0\) == ndata"):
        sl.camplitude([0.0, 1.0, 2.0, 3.0], 0.5, ndata=3)


@pytest.mark.parametrize("skip, skipped", [(True, True), (1, True), ("no", True), (0, False), (None, False)])
def test_amplitude_skip_is_a_truth_value(sl, record, skip, skipped):
    xy = table([0.0, 1.0], [2.0, 4.0])
    assert sl.camplitude(xy, 0.5, skip=skip) == (0.0 if skipped else 3.0)
    assert sl.chysteresis(0.0, xy, 0.5, skip=skip) == ((0.0, 0.0) if skipped else (3.0, 0.5))
    if skipped:  # no check at all: an odd, falling table passes
        assert sl.camplitude([3.0, 2.0, 1.0], 0.5, skip=skip) == 0.0
        assert record()[0] == 0


LOOP = table([0.0, 1.0, 2.0, 1.5, 0.5], [0.0, 1.0, 4.0, 3.0, 1.0])
UNLOADING = PchipInterpolator([0.5, 1.5, 2.0], [1.0, 3.0, 4.0])


def test_chysteresis_loading_then_unloading(sl):
    amp, passed = sl.chysteresis(0.0, LOOP, 3.0)
    assert (amp, passed) == (4.0, 3.0)                      # loading branch bounded at x = 2
    amp, passed = sl.chysteresis(passed, LOOP, 1.8)
    assert passed == BIG
    assert amp == pytest.approx(UNLOADING(1.8), rel=1e-12)
    assert sl.chysteresis(passed, LOOP, 1.8) == (amp, BIG)  # no state of its own
    assert sl.chysteresis(BIG, LOOP, 0.1) == (1.0, BIG)     # bounded below on the branch
    assert sl.chysteresis(BIG, LOOP, 5.0) == (4.0, BIG)
    amp, passed = sl.chysteresis(0.2, LOOP, 0.7)
    assert passed == 0.7 and amp == pytest.approx(PchipInterpolator([0, 1, 2], [0, 1, 4])(0.7), rel=1e-12)


def test_chysteresis_odd_table_keeps_passed(zk, sl, record):
    assert sl.chysteresis(3.0, LOOP[:-1], 1.0) == (0.0, 3.0)
    assert record() == (-2, "Warning: Mismatch between x- and y-values in %S")
    assert names_in_record(zk) == "ZLK_HYST"


@pytest.mark.parametrize("call, message", [
    ("camplitude(np.array([0.0, 2.0, 1.0, 0.0, 1.0, 2.0]), 0.5)", "X-ARRAY NOT STRICTLY INCREASING"),
    ("camplitude(np.array([0.0, 1.0]), 0.5)", "NUMBER OF DATA POINTS LESS THAN TWO"),
    ("camplitude(np.zeros(0), 0.5)", "NUMBER OF DATA POINTS LESS THAN TWO"),
    # rises again after falling: the loading branch is not increasing
    ("chysteresis(0.0, np.array([0.0, 2.0, 1.0, 3.0, 0.0, 1.0, 2.0, 3.0]), 0.5)", "X-ARRAY NOT STRICTLY INCREASING"),
    # a table without an unloading branch, once unloading
    ("chysteresis(2.0, np.array([0.0, 1.0, 2.0, 0.0, 1.0, 2.0]), 1.0)", "NUMBER OF DATA POINTS LESS THAN TWO"),
])
def test_refused_tables_end_the_process(call, message):
    code = textwrap.dedent("""
        import numpy as np, _zelkor
        _zelkor.sldcollection.%s
        print("returned")
    """) % call
    res = run_python(code)
    assert res.returncode == 1
    assert " ***MESSAGE FROM ROUTINE DPCHIM IN LIBRARY SLATEC." in res.stdout
    assert message in res.stdout and "returned" not in res.stdout
    assert res.stderr == "STOP 1\n"


# ---------------------------------------------------------------- entry addresses

def test_shape_entries_hold_result_adapters(sl, capsule_address):
    """The capsule of a shape holds an adapter that stores the value through
    its first argument; the other entries hold the hooks themselves."""
    d = ctypes.c_double
    adapter = ctypes.CFUNCTYPE(None, *[ctypes.POINTER(d)] * 4)(capsule_address(sl.uniformsurfaceload._cpointer))
    result = d(-1.0)
    adapter(ctypes.byref(result), ctypes.byref(d(8.0)), ctypes.byref(d(2.0)), ctypes.byref(d(0.5)))
    assert result.value == 2.0
    hook = ctypes.CFUNCTYPE(None, ctypes.POINTER(d), ctypes.POINTER(d), ctypes.POINTER(d), ctypes.c_char_p,
                            ctypes.c_size_t)(capsule_address(sl.cload._cpointer))
    f, ldflag = d(0.0), d(0.0)
    hook(ctypes.byref(f), ctypes.byref(ldflag), ctypes.byref(d(1e-6)), b"POINT_SYMX", 10)
    assert (f.value, ldflag.value) == (2.0, 1.0)
