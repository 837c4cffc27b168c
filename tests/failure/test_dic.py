"""Evaluation of compression specimens (module dic)."""
import numpy as np
import pytest

from fixtures.plies import CFRP_G4600 as CFRP, QUASI_ISOTROPIC
from oracles.clt import clt

NOTE = "The extreme value point of weighted stressdistribution curve can not be found"
PLIES = np.array([0.25, 0.25, 0.5])  # t = 1


def evaluate(zk, s, x, alpha=0.0, strength=600.0, load=-2.0e4, disp=-0.3, length=50.0, width=40.0):
    return zk.dic.getcomprfailurebydic(np.asarray(s, float), np.asarray(x, float), PLIES, alpha, strength, load,
                                       disp, length, width)


def expected(s, x, k, alpha, strength=600.0, load=-2.0e4, disp=-0.3, length=50.0, width=40.0):
    """fresult and distribution when sorted point k (0-based) fails."""
    order = np.argsort(x, kind="stable")
    s, x = np.abs(np.asarray(s, float)[order]), np.asarray(x, float)[order]
    w = s * (1 + alpha * np.sqrt(2 * np.abs(x / width)))
    f = strength / w[k]
    res = [abs(load) * f, abs(disp) * f / length, abs(load) * f / width, abs(x[k])]
    return np.array(res), np.column_stack([s * f, w * f])


def test_single_bump_fails_at_the_smallest_weighted_stress(zk, record):
    x = np.linspace(-20, 20, 21)
    s = -(300 + 80 * np.exp(-(x / 6) ** 2))
    res, dist = evaluate(zk, s, x, alpha=0.3)
    w = np.abs(s) * (1 + 0.3 * np.sqrt(2 * np.abs(x / 40)))
    r, d = expected(s, x, int(np.argmin(w)), 0.3)
    np.testing.assert_allclose(res, r, rtol=1e-13)
    np.testing.assert_allclose(dist, d, rtol=1e-13)
    assert dist.shape == (21, 2) and record()[0] == 0
    assert res[0] == pytest.approx(2e4 * 600 / w.min())


TWO_BUMPS = [10, 20, 30, 60, 30, 15, 25, 50, 25, 12, 18]


@pytest.mark.parametrize("sign", [1, -1])
def test_two_bumps_take_the_higher_valley(zk, record, sign):
    # walking out from the maxima at 60 and 50 ends in the valleys 10 (left
    # end) and 12; the higher one, 12 at coordinate 9, fails
    x = sign * np.arange(11.0)
    res, dist = evaluate(zk, TWO_BUMPS, x)
    r, d = expected(TWO_BUMPS, np.arange(11.0), 9, 0.0)
    np.testing.assert_allclose(res, r, rtol=1e-14)
    np.testing.assert_allclose(dist, d if sign == 1 else d[::-1], rtol=1e-14)
    assert res[3] == 9.0 and record()[0] == 0


def test_signs_of_load_displacement_and_stress_do_not_matter(zk):
    s, x = np.array(TWO_BUMPS, float), np.linspace(-19, 19, 11) + 0.5
    ref = evaluate(zk, s, x, alpha=0.4)
    for kw in ({"load": 2.0e4}, {"disp": 0.3}):
        out = evaluate(zk, s, x, alpha=0.4, **kw)
        np.testing.assert_array_equal(out[0], ref[0])
    out = evaluate(zk, -s, x, alpha=0.4)
    np.testing.assert_array_equal(out[0], ref[0])
    np.testing.assert_array_equal(out[1], ref[1])


def test_equal_coordinates_keep_input_order(zk):
    s, x = [300, 310, 320, 330], [1.0, 0.0, 1.0, -1.0]
    _, dist = evaluate(zk, s, x, alpha=0.0)
    f = 600.0 / 300.0  # one maximum (330 at the left end): the smallest stress fails
    np.testing.assert_allclose(dist[:, 0], np.array([330, 310, 300, 320]) * f)


def test_both_walks_reaching_the_ends_note_and_return(zk, record):
    s = [10, 50, 20, 45, 12]
    res, _ = evaluate(zk, s, np.arange(5.0))
    assert record() == (-1, NOTE)
    np.testing.assert_allclose(res, expected(s, np.arange(5.0), 4, 0.0)[0])


def test_maxima_of_one_height_take_the_next_one(zk, record):
    # maxima at coordinates 1, 3 and 5 of equal height: the pair (1, 3)
    # walks to the valley at 4; the pair (1, 5) would reach both ends
    s, x = [5, 10, 5, 10, 5, 10, 5], np.arange(7.0)
    res, _ = evaluate(zk, s, x, alpha=0.2, width=12.0)
    np.testing.assert_allclose(res, expected(s, x, 4, 0.2, width=12.0)[0], rtol=1e-14)
    assert record()[0] == 0


def test_flat_measurement_uses_the_smallest_weighted_stress(zk, record):
    x = np.array([3.0, -1.0, 0.0, 2.0])
    res, _ = evaluate(zk, [400.0] * 4, x, alpha=0.5)
    np.testing.assert_allclose(res, expected([400.0] * 4, x, 1, 0.5)[0])
    assert res[3] == 0.0 and record()[0] == 0


def test_extents_are_checked(zk, zerror):
    with pytest.raises(ValueError, match="coords"):
        evaluate(zk, [1.0, 2.0, 3.0], [0.0, 1.0])
    with pytest.raises(zerror, match=r"shape\(avgcomprstress, 0\) == nstress"):
        zk.dic.getcomprfailurebydic([1.0, 2.0], [0.0, 1.0], PLIES, 0, 1, 1, 1, 1, 1, nstress=1)


# ---- damage influence of buckled sub-laminates ----------------------------------


def records(nplies, buckled=(), fill=0):
    real = np.zeros((12, nplies - 1), order="F")
    ints = np.full((4, nplies - 1), fill, np.int32, order="F")
    for i, (a, b, f) in enumerate(buckled):
        ints[1:3, i] = a, b
        real[1, i] = f
    return real, ints


@pytest.mark.parametrize("t, buckled, fill, want", [
    ([1.0] * 8, (), 0, 1.0),
    ([1.0] * 8, [(2, 4, 0.5)], 0, 1.0),
    ([1.0] * 8, [(2, 4, 0.5), (6, 7, 0.7)], 0, 1.25 ** (5 / 8)),
    ([0.25] * 4, [(1, 1, 0.5)], 0, 0.5 ** 0.25),
    ([1.0] * 8, [(5, 8, 0.5), (1, 1, 0.5)], -1, 1.0),   # later -1 records: nothing buckled
    ([1.0] * 8, (), -1, 1.0),
    ([0.5, 1.0, 0.5], [(1, 1, 0.3), (3, 3, 0.3)], 0, 1.0),  # c = 1/2
])
def test_damage_influence_factor(zk, record, t, buckled, fill, want):
    real, ints = records(len(t), buckled, fill)
    assert zk.dic.getdmginfluencefactor(np.array(t), real, ints) == pytest.approx(want, rel=1e-14)
    assert record()[0] == 0


def test_buckled_plies_outside_the_stack_are_passed_over(zk, record):
    real, ints = records(4, [(3, 9, 0.5), (1, 1, 0.5)])
    assert zk.dic.getdmginfluencefactor(np.full(4, 0.25), real, ints) == pytest.approx(0.5 ** 0.25)
    assert record()[0] == -3


def test_damage_records_need_nplies_minus_one_columns(zk):
    real, ints = records(5)
    with pytest.raises(ValueError, match="bukrealdatalist"):
        zk.dic.getdmginfluencefactor(np.ones(4), real, ints)
    with pytest.raises(ValueError, match="bukintdatalist"):
        zk.dic.getdmginfluencefactor(np.ones(5), real, ints[:, :3])


# ---- central open hole -------------------------------------------------------------


def test_open_hole_isotropic_ply(zk):
    e = np.array([[1, 1, 1, 0.25, 0.25, 0.25, 0.4, 0.4, 0.4]], float).T
    got = zk.dic.getcentralopenholefactor(e, [0.0], [1.0], 3.0, 1.0, 8.0)
    assert got == pytest.approx(3 * (0.25 ** 1.25 - 0.0625) + 0.375, rel=1e-14)


@pytest.mark.parametrize("kt", [3.0, 2.2])
def test_open_hole_layup_against_numpy(zk, kt):
    angles, t = [*QUASI_ISOTROPIC, 30.0], [0.125, 0.125, 0.25, 0.125, 0.2]
    props = np.asfortranarray(np.tile(np.array(CFRP)[:, None], 5))
    a, b, d = clt(props, angles, t)
    abd = np.block([[a, b], [b, d]])
    c = np.linalg.inv(abd)
    nu = -c[1, 0] / c[0, 0]
    x = 2 * 3.0 / 36.0
    want = (x ** (x + 1) - x * x) * kt + abs((a[0, 0] + a[0, 1]) / (2 * a[1, 1] * ((kt - 3) ** 2 + 1)) - nu)
    got = zk.dic.getcentralopenholefactor(props, angles, t, kt, 3.0, 36.0)
    assert got == pytest.approx(want, rel=1e-10)


def test_open_hole_extents(zk, zerror):
    props = np.ones((9, 2), order="F")
    with pytest.raises(ValueError, match="plyelastic"):
        zk.dic.getcentralopenholefactor(np.ones((8, 2), order="F"), [0, 0], [1, 1], 3, 1, 8)
    with pytest.raises(zerror, match=r"shape\(plyelastic, 1\) == nplies"):
        zk.dic.getcentralopenholefactor(props, [0], [1], 3, 1, 8, nplies=1)
