"""Impact contact laws (interaction): the force-indentation residual against its
closed form and against SciPy's root and interpolant, the root finders on its
capsule, contact stiffness, radius and depth, the nearest-point bookkeeping."""
import math
import textwrap

import numpy as np
import pytest
from scipy.interpolate import PchipInterpolator
from scipy.optimize import brentq

from conftest import run_python
from fixtures.contact import LAWS  # k, q, wiun, wpn, wpun, pwr, a0

HUGE = 1.7976931348623157e308


def law_ref(xold, args):
    """(fx, dfx) of the contact-force equation; no force for a negative
    approach where the power is not a number."""
    k, q, wiun, wpn, wpun, pwr, a0 = args[:7]
    c = abs(wiun + wpun)
    delta = q - wpn - a0 - xold * c
    if delta < 0 and pwr != int(pwr):
        return -xold, -1.0
    return k * delta ** pwr - xold, -(pwr * c * k * delta ** (pwr - 1)) - 1


@pytest.mark.parametrize("args", LAWS)
@pytest.mark.parametrize("frac", [0.0, 0.3, 0.9])
def test_contact_law_closed_form(zk, record, args, frac):
    law = zk.interaction.contactlaw
    c = abs(args[2] + args[4])
    xold = frac * (args[1] - args[3] - args[6]) / c    # positive approach
    fx, dfx = law(xold, args, 0)
    want = law_ref(xold, args)
    assert fx == pytest.approx(want[0], rel=1e-12, abs=1e-9 * abs(xold))
    assert dfx == pytest.approx(want[1], rel=1e-12)
    assert law(xold, args, 2) == (fx, dfx)
    h = 1e-6 * max(1.0, xold)
    central = (law(xold + h, args, 0)[0] - law(xold - h, args, 0)[0]) / (2 * h)
    assert dfx == pytest.approx(central, rel=1e-5)
    assert record()[0] == 0


@pytest.mark.parametrize("args, xold", [(LAWS[0], 1e5), (LAWS[1], 3e4), (LAWS[4], 50.0)])
def test_negative_approach_is_no_contact(zk, record, args, xold):
    assert args[1] - args[3] - args[6] - xold * abs(args[2] + args[4]) < 0
    assert zk.interaction.contactlaw(xold, args, 0) == (-xold, -1.0)
    assert record()[0] == 0


def test_negative_approach_with_integer_power_follows_the_law(zk):
    args = LAWS[2]
    xold = 1e6
    fx, dfx = zk.interaction.contactlaw(xold, args, 0)
    assert (fx, dfx) == pytest.approx(law_ref(xold, args), rel=1e-12)
    assert fx < -xold   # the law itself, not the no-contact value


def test_non_finite_input_is_recorded(zk, record):
    args = list(LAWS[0])
    args[0] = math.nan
    fx, dfx = zk.interaction.contactlaw(1.0, args, 0)
    assert math.isnan(fx) and math.isnan(dfx)
    status, text = record()
    assert status == -1 and text.startswith("ContactLaw")


@pytest.mark.parametrize("xold", [0.5, 1.7, 3.2, 4.0])
def test_contact_law_table(zk, xold):
    base = list(LAWS[4])
    x, kv = [0.0, 1.0, 2.5, 4.0], [800.0, 1500.0, 1700.0, 2600.0]
    args = base + x + kv + [99.0]          # a last odd slot is not used
    k = float(PchipInterpolator(x, kv)(xold))
    want = law_ref(xold, [k] + base[1:])
    assert zk.interaction.contactlaw(xold, args, 1) == pytest.approx(want, rel=1e-12)
    # a table whose value is not positive leaves slot 1
    neg = base + x + [-1.0, -2.0, -3.0, -4.0]
    assert zk.interaction.contactlaw(xold, neg, 1) == pytest.approx(law_ref(xold, base), rel=1e-14)


@pytest.mark.parametrize("table", [[1.0, 500.0], [0.0, 2.0, 1.0, 5.0, 6.0, 7.0]])
def test_contact_law_bad_table_ends_the_process(table):
    code = textwrap.dedent("""
        import _zelkor
        print(_zelkor.interaction.contactlaw(0.5, %r, 1))
    """) % ([*LAWS[4], *table],)
    res = run_python(code)
    assert res.returncode == 1
    assert "IN LIBRARY SLATEC" in res.stdout and "STOP 1" in res.stderr
    assert "(" not in res.stdout.splitlines()[-1]   # nothing returned


def test_contact_law_flags_and_sizes(zk, zerror, record):
    law = zk.interaction.contactlaw
    assert law(0.1, LAWS[0], 7) == (0.0, 0.0)
    assert record() == (-3, "Unknown contact law flag")
    with pytest.raises(zerror, match=r"^\(numargs >= 7\) failed for 1st keyword numargs: contactlaw:numargs=6$"):
        law(0.1, LAWS[0][:6], 0)
    with pytest.raises(zerror, match=r"^\(shape\(args, 0\) == numargs\) failed for 1st keyword numargs: "
                                     r"contactlaw:numargs=8$"):
        law(0.1, LAWS[0], 0, 8)
    with pytest.raises(ValueError) as err:
        law("x", "a", "f")
    assert str(err.value) == "_zelkor.interaction.contactlaw() 3rd argument (clflag) can't be converted to int"
    with pytest.raises(ValueError) as err:
        law("x", LAWS[0], 0)
    assert str(err.value) == "_zelkor.interaction.contactlaw() 1st argument (xold) can't be converted to double"


def root_ref(args):
    def f(x):
        return law_ref(x, args)[0]
    c = abs(args[2] + args[4])
    hi = 2 * (args[1] - args[3] - args[6]) / c     # reaches a negative approach
    return brentq(f, 0.0, hi, xtol=1e-12, rtol=1e-15), hi


@pytest.mark.parametrize("args", LAWS)
@pytest.mark.parametrize("finder", ["bdsafe", "nrsafe"])
def test_root_finders_on_the_capsule(zk, record, args, finder):
    want, hi = root_ref(args)
    root, istat = getattr(zk.math, finder)(zk.interaction.contactlaw._cpointer, 0.0, hi, args, 1e-10, 200, 0)
    assert istat == 0 and record()[0] == 0
    assert root == pytest.approx(want, rel=1e-9)


def test_short_args_through_the_capsule(zk, record):
    root, istat = zk.math.bdsafe(zk.interaction.contactlaw._cpointer, 0.0, 1.0, [1.0, 2.0, 3.0], 1e-10, 50, 0)
    status, text = record()
    assert status == -3 and text == "ContactLaw: fewer than 7 arguments, numargs = 3"
    assert (root, istat) == (0.0, 0)


STIFF = [0.008, 0.05, 210e3, 0.3, 0.5, 0.7, 60e3, 0.25, 1.5, 9e3, 0.4, 0.05, 2e3]


def eeff_ref(a, plate_poisson=True):
    plate = (1 - a[7] ** 2) / a[6] if plate_poisson else 1 / a[6]
    return 1 / ((1 - a[3] ** 2) / a[2] + plate)


def test_contact_stiffness(zk, record):
    cs = zk.interaction.contactstiffness
    a = STIFF
    e0 = eeff_ref(a)
    assert cs(a, 0) == pytest.approx((4 / 3 * e0 * math.sqrt(1 / (1 / a[0] + a[4])), e0), rel=1e-14)
    e1 = eeff_ref(a, False)
    assert cs(a, 1) == pytest.approx((4 / 3 * e1 * math.sqrt(1 / (1 / a[0] + a[4])), e1), rel=1e-14)
    other_nu2 = a[:7] + [0.45] + a[8:]
    assert cs(other_nu2, 1) == cs(a, 1) and cs(other_nu2, 0) != cs(a, 0)
    assert cs(a, 2) == pytest.approx((a[9] / (a[10] - a[11]) ** a[8], 0.0), rel=1e-14)
    assert cs(a, 2)[1] == 0.0
    k3 = a[9] ** (a[8] - 0.5) * a[10] ** (1 - a[8]) / a[11] ** (a[8] + 1)
    assert cs(a, 3) == pytest.approx((k3, e1), rel=1e-14)
    for fx in (a[12], 0.0):
        alpha = math.sqrt(4 * max(fx, 2.0 ** -52) * a[0] / (math.pi * e0))
        want = math.pi * e0 * a[1] / (math.log(a[1] / alpha) + 1.886)
        assert cs(a[:12] + [fx], 6) == pytest.approx((want, e0), rel=1e-14)
    assert record()[0] == 0


@pytest.mark.parametrize("csflag, message", [
    (4, "Goldsmith is not implemented so far."),
    (5, "Goldsmith + Sun et. al is not implemented so far."),
    (7, "Unknown contact stiffness flag"),
    (-1, "Unknown contact stiffness flag"),
])
def test_contact_stiffness_errors(zk, record, csflag, message):
    assert zk.interaction.contactstiffness(STIFF, csflag) == (0.0, 0.0)
    assert record() == (-3, message)


def test_contact_stiffness_needs_thirteen_slots(zk, zerror):
    with pytest.raises(zerror, match="contactstiffness:numargs=12"):
        zk.interaction.contactstiffness(STIFF[:12], 0)


@pytest.mark.parametrize("cdflag", range(-1, 8))
def test_contact_radius_and_depth(zk, cdflag):
    f, eeff, reff, length = 1500.0, 8e4, 0.01, 0.03
    radius = zk.interaction.contactradius([f, eeff, reff, length], cdflag)
    if 0 <= cdflag <= 4:
        assert radius == pytest.approx((3 * f * reff / (4 * eeff)) ** (1 / 3), rel=1e-14)
    elif cdflag in (5, 6):
        assert radius == pytest.approx(math.sqrt(4 * f * reff / (math.pi * length * eeff)), rel=1e-14)
    else:
        assert radius == HUGE
    eps = 0.002
    depth = zk.interaction.contactdepth([f, reff, eeff, eps], cdflag)
    want = {0: (9 * f ** 2 / (16 * reff * eeff ** 2)) ** (1 / 3), 1: f / (2 * reff * eeff), 2: math.pi / 2 * eps}
    assert depth == (pytest.approx(want[cdflag], rel=1e-14) if cdflag in want else HUGE)


@pytest.mark.parametrize("call, count", [
    (lambda i: i.contactradius([1.0, 2.0], 0), 2), (lambda i: i.contactradius([1.0, 2.0, 3.0], 5), 3),
    (lambda i: i.contactdepth([1.0, 2.0, 3.0], 2), 3), (lambda i: i.contactdepth([1.0, 2.0], 7), 2)])
def test_radius_and_depth_need_their_slots(zk, zerror, call, count):
    with pytest.raises(zerror, match="numargs=%d$" % count):
        call(zk.interaction)


def test_hugoniot_elastic_limit(zk):
    assert zk.interaction.gethugonoitelasticlimit(1.0, 0.25) == 3.0
    assert zk.interaction.gethugonoitelasticlimit(250.0, 0.3) == pytest.approx(250 * 0.7 / 0.4 ** 2, rel=1e-15)


def impact_table():
    d = np.zeros((12, 2), order="F")
    d[1:4, 0] = (0.0, 0.0, 0.0)
    d[1:4, 1] = (10.0, 0.0, 0.0)
    d[[0, 6, 11], :] = 7.0           # rows never written
    return d


def test_contact_area_nearest_points(zk):
    ca = zk.interaction.contactarea
    d = impact_table()
    d1 = ca(d, [3.0, 4.0, 0.0], 11)                       # first point of both impactors
    assert list(d1[4]) == [11, 11]
    np.testing.assert_allclose(d1[5], [5.0, math.hypot(7.0, 4.0)], rtol=1e-15)
    assert np.all(d == impact_table())                    # a copy by default
    d2 = ca(d1, [1.0, 0.0, 0.0], 12, elemlength=[2.0, 0.0, 5.0])   # nearer to impactor 1 only
    assert list(d2[4]) == [12, 11] and d2[5, 0] == 1.0
    assert list(d2[7:11, 0]) == [1.0] * 4 and list(d2[7:11, 1]) == [0.0] * 4
    d3 = ca(d2, [9.5, 0.0, 0.0], 13, elemlength=[2.0, -1.0, 5.0])  # nearer to 2, no lengths
    assert list(d3[4]) == [12, 13] and d3[5, 1] == 0.5 and list(d3[7:11, 1]) == [0.0] * 4
    d4 = ca(d3, [30.0, 0.0, 0.0], 14, elemlength=[4.0, 4.0, 4.0])  # farther: nothing changes
    assert np.array_equal(d4, d3)
    assert np.all(d4[[0, 6, 11]] == 7.0) and np.array_equal(d4[1:4], impact_table()[1:4])


def test_contact_area_point_at_the_centre_is_kept(zk):
    ca = zk.interaction.contactarea
    d = ca(impact_table(), [0.0, 0.0, 0.0], 5, elemlength=[3.0, 1.0, 0.0])
    assert d[4, 0] == 5 and 0.0 < d[5, 0] <= np.finfo(float).tiny
    assert list(d[7:11, 0]) == [1.5, 0.5, 1.5, 0.5]
    d = ca(d, [0.5, 0.0, 0.0], 6)
    assert d[4, 0] == 5


def test_contact_area_in_place_and_checks(zk, zerror):
    ca = zk.interaction.contactarea
    d = impact_table()
    out = ca(d, [3.0, 4.0, 0.0], 11, overwrite_dprops=1)
    assert out is d and d[4, 0] == 11
    with pytest.raises(zerror, match=r"^\(shape\(dprops, 1\) == nimp\) failed for 1st keyword nimp: "
                                     r"contactarea:nimp=3$"):
        ca(impact_table(), [0.0, 0.0, 0.0], 1, nimp=3)
    with pytest.raises(ValueError, match="failed to create array from the 1st argument `dprops`"):
        ca(np.zeros((11, 2)), [0.0, 0.0, 0.0], 1)
    with pytest.raises(ValueError) as err:
        ca(impact_table(), [0.0, 0.0, 0.0], 1, nimp="n")
    assert str(err.value) == "_zelkor.interaction.contactarea() 1st keyword (nimp) can't be converted to int"
