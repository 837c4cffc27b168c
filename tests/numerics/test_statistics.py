"""Statistics and scalar functions of module math."""
import math

import numpy as np
import pytest

MAXD = 1.7976931348623157e308
inf, nan = math.inf, math.nan


@pytest.mark.parametrize("array,percentile,classsize,expected", [
    ([3.0, 7.0, 12.0, 18.0], 50.0, 5, 6.0),
    ([3.0, 7.0, 12.0, 18.0], 100.0, 5, 16.0),
    ([3.0, 7.0, 12.0, 18.0], 0.0, 5, 1.0),
    ([1.0, 5.0, 5.0], 50.0, 1, 5.0),
    ([1.0, 2.0, 3.0, 4.0, 5.0], 50.0, 1, 3.0),
    ([5.0, 3.0, 1.0, 4.0, 2.0], 100.0, 1, 5.0),
    ([42.5], 50.0, 7, 42.5),                       # one entry: returned unchanged
    ([MAXD, inf, nan], 50.0, 4, -3.0),             # no sample value: 1 - classsize
    ([MAXD, 2.0, nan, 9.0], 50.0, 1, 2.0),         # markers do not count
    ([3.0, 7.0], 101.0, 5, -4.0),                  # never reached
    ([3.0, 7.0], nan, 5, -4.0),
    ([-7.0, -3.0], 50.0, 5, 1.0),                  # t(-0.6) + 1: one class
    ([-7.0, -6.0], 50.0, 5, -4.0),                 # t(-1.2) + 1: no class
    ([1e300, 1.0], 100.0, 1, 1e300),               # huge classes: no overflow, no hang
    ([], 50.0, 5, -4.0),
])
def test_getpercentile(zk, array, percentile, classsize, expected):
    assert zk.math.getpercentile(np.array(array, dtype=float), percentile, classsize) == expected


def test_getpercentile_nonpositive_classsize(zk):
    assert zk.math.getpercentile([1.0, 2.0], 50.0, 0) == 1.0
    assert zk.math.getpercentile([1.0, 2.0], 50.0, -3) == 4.0


def test_fisher_transformation(zk):
    m = zk.math
    assert m.fishertransformation(0.5) == pytest.approx(0.5 * math.log(3.0), rel=1e-15)
    assert m.fishertransformation(0.5) == pytest.approx(math.atanh(0.5), rel=1e-15)
    assert m.fishertransformation(0.5, 0) == pytest.approx(math.tanh(0.5), rel=1e-15)
    assert m.fishertransformation(0.5, 1) == pytest.approx(math.tanh(0.5), rel=1e-15)
    assert m.fishertransformation(1.0) == inf


def test_error_measures(zk):
    m = zk.math
    x, y = np.array([1.0, 2.0, 4.0]), np.array([2.0, 2.0, 1.0])
    assert m.meanabsoluteerror(x, y) == pytest.approx(4.0 / 3.0, rel=1e-15)
    assert m.rootmeansquareerror(x, y) == pytest.approx(math.sqrt(10.0 / 3.0), rel=1e-15)
    with pytest.raises(ValueError):                       # y's extent is fixed to 0
        m.meanabsoluteerror([], [])


@pytest.mark.parametrize("name,x,expected", [
    ("dasinh", 0.5, math.asinh(0.5)), ("dasinh", -2.0, math.log(math.sqrt(5.0) - 2.0)),
    ("dacosh", 2.0, math.acosh(2.0)), ("dacosh", 0.5, nan),
    ("datanh", 0.5, math.atanh(0.5)), ("datanh", 1.0, inf),
    ("dacoth", 2.0, 0.5 * math.log(3.0)), ("dacoth", 0.5, nan),
])
def test_inverse_hyperbolic(zk, name, x, expected):
    got = getattr(zk.math, name)(x)
    if math.isnan(expected):
        assert math.isnan(got)
    else:
        assert got == pytest.approx(expected, rel=1e-14)


@pytest.mark.parametrize("args,expected", [
    ((3.14159265, 2), 3.14), ((0.129, 2), 0.12), ((-0.129, 2), -0.12), ((-2.71828, 2), -2.71),
    ((1234.5, -2), 1200.0), ((1.123456789123,), 1.12345678), ((2.0 ** 60 + 0.0, 3), 2.0 ** 60),
])
def test_droundsf(zk, args, expected):
    assert zk.math.droundsf(*args) == pytest.approx(expected, rel=1e-15)


def test_droundsf_sig_conversion(zk):
    m = zk.math
    assert m.droundsf(1.987654321, sig=None) == pytest.approx(1.98765432, rel=1e-15)
    assert m.droundsf(1.5678, 2.7) == pytest.approx(1.56, rel=1e-15)
    with pytest.raises(OverflowError):
        m.droundsf(1.5, 2 ** 40)
    assert math.isnan(m.droundsf(1.5, 400))               # 10^400 overflows: inf/inf


@pytest.mark.parametrize("a,expected", [(2.0, 3.0), (2.7, 3.0), (-2.5, -1.0), (-0.5, 1.0), (-1.5, 0.0),
                                        ("2.5", 3.0), ([2.5], 3.0)])
def test_dceil(zk, a, expected):
    assert zk.math.dceil(a) == expected


def test_scalar_conversion_message(zk):
    with pytest.raises(TypeError) as e:
        zk.math.dceil(None)
    assert str(e.value) == "_zelkor.math.dceil() 1st argument (a) can't be converted to double"
    assert zk.math.dceil.__doc__.startswith("dceil = dceil(a)\n")
    assert zk.math.dasinh.__doc__.startswith("y = dasinh(x)\n")
