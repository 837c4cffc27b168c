"""Peaks, moving averages, shaping functions, means, barrier and limits."""
import math

import numpy as np
import pytest

TINY = 2.2250738585072014e-308
HUGE = 1.7976931348623157e308
INT_MIN, INT_MAX = -2147483648, 2147483647


@pytest.mark.parametrize("args,expected", [
    ((7, 5), 2), ((0, 5), 5), ((5, 5), 5), ((6, 5), 1), ((-1, 5), 4), ((3, 0), 0),
    ((-7, -5), -2), ((7, -5), -3), ((INT_MIN, -1), -1), ((INT_MAX, 1), 1),
    ((INT_MIN, INT_MAX), INT_MAX - 1), ((INT_MAX, INT_MIN), -1),
])
def test_mod_limit(zk, args, expected):
    assert zk.signalprocessing.mod_limit(*args) == expected


def test_limits(zk):
    s = zk.signalprocessing
    assert s.int_limit(7, 0, 5) == 5 and s.int_limit(-2, 0, 5) == 0 and s.int_limit(3, 0, 5) == 3
    assert s.int_limit(7, 9, 5) == 5  # xlow above xup: xup wins above it
    assert s.real_limit(7.5, 0.0, 5.0) == 5.0 and s.real_limit(-2.0, 0.0, 5.0) == 0.0
    assert s.real_limit(2.5, 0.0, 5.0) == 2.5
    assert type(s.int_limit(1, 0, 2)) is int and type(s.mod_limit(1, 2)) is int


def test_logarithmic_barrier(zk):
    s = zk.signalprocessing
    assert s.logarithmicbarrier(2.0, 1.0) == pytest.approx(-math.log(2.0 ** -52))
    assert s.logarithmicbarrier(1.0, 1.0) == pytest.approx(52 * math.log(2))
    assert s.logarithmicbarrier(0.0, math.e) == pytest.approx(-1.0)


def test_generalized_mean(zk):
    s = zk.signalprocessing
    x = np.array([1.0, 4.0])
    assert s.generalizedmean(x, 1.0) == pytest.approx(2.5)
    assert s.generalizedmean(x, 0.0) == pytest.approx(2.0)
    assert s.generalizedmean(x, -1.0) == pytest.approx(1.6)
    assert s.generalizedmean(x, 2.0) == pytest.approx(math.sqrt(8.5))
    x = np.array([3.0, 1.0, 8.0])
    w = np.full(3, 1 / 3)
    for p in (1.0, 2.0, 0.0, -1.5):
        assert s.generalizedmean(x, p) == pytest.approx(s.generalizedmean(x, p, wi=w))
    assert s.generalizedmean(x, 1.0, wi=[0.0, 0.0, 1.0]) == 8.0
    assert s.generalizedmean(x, HUGE) == 8.0 and s.generalizedmean(x, -HUGE) == 1.0
    assert s.generalizedmean([math.nan, 2.0, 5.0], -HUGE) == 2.0
    assert math.isnan(s.generalizedmean([math.nan], HUGE))
    assert s.generalizedmean([], -HUGE) == HUGE and s.generalizedmean([], HUGE) == -HUGE
    assert s.generalizedmean([], 1.0) == 0.0


def test_shaping_functions(zk):
    s = zk.signalprocessing
    assert s.logistic(0.3, 4.0, 0.3) == 0.5
    assert s.logistic(0.3, 4.0, 0.3, 2.0) == 1.0
    assert s.logistic(1.0, 2.0, 0.0) == pytest.approx(1 / (1 + math.exp(-2)))
    args = (0.4, 0.1, 2.0, 3.0, 0.5, 2.0)
    ref = 0.1 + (2.0 - 0.1) / (1.0 + 0.5 * math.exp(-3.0 * 0.4)) ** 0.5
    assert s.generallogistic(*args) == pytest.approx(ref)
    assert s.generallogistic(*args, c=1.0) == s.generallogistic(*args)
    assert s.generalsigmoidal(0.5, 0.0) == 0.5
    assert s.generalsigmoidal(0.5, 0.5) == pytest.approx((0.5 - 0.25) / (0.5 - 0.5 + 1))
    assert s.generalsigmoidal(1.0, -0.7) == pytest.approx(1.0)


@pytest.mark.parametrize("x", [0.0, 0.1, 0.37, 0.5, 0.81, 1.0])
def test_smooth_step(zk, x):
    s = zk.signalprocessing
    assert s.generalsmoothstep(x, 1) == pytest.approx(3 * x ** 2 - 2 * x ** 3)
    assert s.generalsmoothstep(x, 2) == pytest.approx(6 * x ** 5 - 15 * x ** 4 + 10 * x ** 3)
    assert s.generalsmoothstep(x, 0) == x
    # orders above 14 continue the same polynomial family (regularised beta)
    # (the alternating sum of order 14 loses digits to cancellation)
    for n, tol in ((14, 1e-6), (15, 1e-12), (40, 1e-12)):
        ref = sum(math.comb(2 * n + 1, j) * x ** j * (1 - x) ** (2 * n + 1 - j) for j in range(n + 1, 2 * n + 2))
        assert s.generalsmoothstep(x, n) == pytest.approx(ref, abs=tol)


def test_smooth_step_edges(zk):
    s = zk.signalprocessing
    assert s.generalsmoothstep(0.5, 1) == 0.5
    assert s.generalsmoothstep(1.5, 2) == pytest.approx(1.0)
    assert s.generalsmoothstep(-3.0, 0) == 0.0 and s.generalsmoothstep(3.0, 0) == 1.0
    assert s.generalsmoothstep(0.3, -1) == 0.0
    assert s.generalsmoothstep(0.4999, INT_MAX) == pytest.approx(0.0, abs=1e-6)
    assert s.generalsmoothstep(0.5001, INT_MAX) == pytest.approx(1.0, abs=1e-6)
    assert s.generalsmoothstep(0.5, INT_MAX) == 0.5


def test_cumulative_moving_average(zk):
    s = zk.signalprocessing
    assert s.cumulativemovingaverage(2.0, 4.0, 1) == 3.0
    assert s.cumulativemovingaverage(2.0, 5.0, 2) == 3.0
    cma = np.array(2.0)
    s.cumulativemovingaverage(cma, 5.0, 2)
    assert cma == 2.0  # the object passed is not changed
    assert s.cumulativemovingaverage(1.0, 1.0, INT_MAX) == pytest.approx(1.0)


def test_weighted_moving_average_sequence(zk):
    s = zk.signalprocessing
    a = np.zeros(3)
    sma, a1, d = s.weightedmovingaverage(7.0, a, 0)
    assert (sma, list(a1), d) == (7.0, [7, 0, 0], 1)
    assert list(a) == [0, 0, 0]  # copied unless overwrite_a
    sma, a2, d = s.weightedmovingaverage(8.0, a1, d)
    assert (sma, list(a2), d) == (7.5, [7, 8, 0], 2)
    sma, a3, d = s.weightedmovingaverage(9.0, np.array([7.0, 8.0, 6.0]), 3)
    assert sma == pytest.approx(23 / 3) and list(a3) == [8, 6, 9] and d == 3


def test_weighted_moving_average_running_mean_and_weights(zk):
    s = zk.signalprocessing
    a = np.zeros(5)
    d = 0
    vals = [3.0, 1.0, 4.0, 1.0, 5.0, 9.0, 2.0, 6.0]
    for i, v in enumerate(vals):
        sma, a2, d = s.weightedmovingaverage(v, a, d, overwrite_a=1)
        assert a2 is a
        assert sma == pytest.approx(np.mean(vals[max(0, i - 4):i + 1]))
    b = np.array([1.0, 2.0])
    assert s.weightedmovingaverage(4.0, b, 2, wi=[1.0, -1.0])[0] == 3.0  # weights summing to 0: all 1
    assert s.weightedmovingaverage(4.0, b, 2, wi=[0.0, 2.0])[0] == 4.0  # divisor is the count


@pytest.mark.parametrize("denom,expected_a,expected_denom", [
    (-5, [9, 2, 3], 1), (7, [2, 3, 9], 3),
])
def test_weighted_moving_average_count_outside_window(zk, denom, expected_a, expected_denom):
    sma, a, d = zk.signalprocessing.weightedmovingaverage(9.0, np.array([1.0, 2.0, 3.0]), denom)
    assert list(a) == expected_a and d == expected_denom


def test_weighted_moving_average_empty_window(zk):
    sma, a, d = zk.signalprocessing.weightedmovingaverage(9.0, np.zeros(0), 0, 0, [0.0])
    assert sma == 0.0 and d == 0


def test_peaks(zk):
    s = zk.signalprocessing
    maxtab, mintab, nmax, nmin = s.getpeaks([0.0, 1.0, 0.0, 1.0, 0.0], 0.5)
    assert (nmax, nmin) == (2, 1)
    np.testing.assert_array_equal(maxtab[:2], [[2, 1], [4, 1]])
    np.testing.assert_array_equal(mintab[:1], [[3, 0]])
    assert (maxtab[2:] == TINY).all() and (mintab[1:] == TINY).all()
    maxtab, mintab, nmax, nmin = s.getpeaks([0.0, 2.0, 0.0, 2.0, 0.0], -1.0, x=[10, 20, 30, 40, 50])
    np.testing.assert_array_equal(maxtab[:2], [[20, 2], [40, 2]])
    np.testing.assert_array_equal(mintab[:1], [[30, 0]])


def test_peaks_no_records(zk):
    s = zk.signalprocessing
    maxtab, mintab, nmax, nmin = s.getpeaks(np.arange(6.0), 0.5)
    assert (nmax, nmin) == (0, 0) and (maxtab == TINY).all() and (mintab == TINY).all()
    # a fall of exactly delta is not a peak
    assert s.getpeaks([0.0, 1.0, 0.5], 0.5)[2] == 0
    maxtab, mintab, nmax, nmin = s.getpeaks(np.zeros(0), 0.5)
    assert maxtab.shape == (0, 2) and (nmax, nmin) == (0, 0)


def test_size_check_message(zk, zerror):
    with pytest.raises(zerror) as e:
        zk.signalprocessing.getpeaks([0.0, 1.0, 0.0, 1.0, 0.0], 0.5, n=4)
    assert str(e.value) == "(shape(v, 0) == n) failed for 1st keyword n: getpeaks:n=4"
    with pytest.raises(ValueError):
        zk.signalprocessing.generalizedmean([1.0, 2.0], 1.0, wi=[1.0])
