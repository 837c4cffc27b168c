"""Isoparametric shape functions of the line, triangle, quadrilaterals and brick."""
import ctypes
import itertools

import numpy as np
import pytest


class Element:
    def __init__(self, module, prefix, nodes, coords, second):
        self.module, self.prefix, self.coords, self.second = module, prefix, np.array(nodes, float), second
        self.ncoord = coords

    def fns(self, zk):
        m = getattr(zk, self.module)
        sf = getattr(m, self.prefix + "sf")
        d1 = getattr(m, self.prefix + "firstderivsf")
        if self.ncoord == 1:  # the line takes no ordinal
            d1 = (lambda f: lambda xi, inode, idvar: f(xi, inode))(d1)
        d2 = getattr(m, self.prefix + "secondderivsf") if self.second else None
        return sf, d1, d2

    @property
    def count(self):
        return len(self.coords)

    def random_points(self, rng, n=6):
        if self.module == "tria6":
            p = rng.uniform(0, 1, (n * 3, 2))
            return p[p.sum(axis=1) <= 1][:n]
        return rng.uniform(-1, 1, (n, self.ncoord))


QUAD4 = [(-1, -1), (1, -1), (1, 1), (-1, 1)]
ELEMENTS = [
    Element("truss3", "truss3", [(-1,), (0,), (1,)], 1, False),
    Element("tria6", "tria6", [(0, 0), (1, 0), (0, 1), (0.5, 0), (0.5, 0.5), (0, 0.5)], 2, True),
    Element("quad4", "quad4", QUAD4, 2, False),
    Element("quad8", "quad8", QUAD4 + [(0, -1), (1, 0), (0, 1), (-1, 0)], 2, True),
    Element("hex8", "hex8", [c + (-1,) for c in QUAD4] + [c + (1,) for c in QUAD4], 3, True),
]
IDS = [e.module for e in ELEMENTS]


@pytest.fixture(params=ELEMENTS, ids=IDS)
def element(request):
    return request.param


def test_kronecker_property_at_every_node(zk, record, element):
    sf, _, _ = element.fns(zk)
    values = np.array([[sf(*x, a) for a in range(1, element.count + 1)] for x in element.coords])
    np.testing.assert_allclose(values, np.eye(element.count), atol=1e-14)
    assert record()[0] == 0


def test_partition_of_unity_and_zero_sum_derivatives(zk, element):
    sf, d1, d2 = element.fns(zk)
    nodes = range(1, element.count + 1)
    dirs = range(1, element.ncoord + 1)
    for x in element.random_points(np.random.default_rng(7)):
        assert sum(sf(*x, a) for a in nodes) == pytest.approx(1.0, abs=1e-13)
        for i in dirs:
            assert sum(d1(*x, a, i) for a in nodes) == pytest.approx(0.0, abs=1e-13)
            if d2:
                for j in dirs:
                    assert sum(d2(*x, a, i, j) for a in nodes) == pytest.approx(0.0, abs=1e-13)


def _shift(x, i, h):
    y = np.array(x, float)
    y[i] += h
    return y


def test_derivatives_against_central_differences(zk, element):
    sf, d1, d2 = element.fns(zk)
    h = 1e-5
    for x in element.random_points(np.random.default_rng(11)):
        for a in range(1, element.count + 1):
            for i in range(element.ncoord):
                fd = (sf(*_shift(x, i, h), a) - sf(*_shift(x, i, -h), a)) / (2 * h)
                assert d1(*x, a, i + 1) == pytest.approx(fd, abs=1e-8)
                if not d2:
                    continue
                for j in range(element.ncoord):
                    fd2 = (d1(*_shift(x, j, h), a, i + 1) - d1(*_shift(x, j, -h), a, i + 1)) / (2 * h)
                    assert d2(*x, a, i + 1, j + 1) == pytest.approx(fd2, abs=1e-8)
                    assert d2(*x, a, i + 1, j + 1) == d2(*x, a, j + 1, i + 1)


def test_pure_second_derivatives_of_the_brick_vanish(zk):
    for x in np.random.default_rng(3).uniform(-1, 1, (4, 3)):
        for a in range(1, 9):
            for i in (1, 2, 3):
                assert zk.hex8.hex8secondderivsf(*x, a, i, i) == 0.0


def test_edge_values(zk):
    xi = 0.3
    assert [zk.truss3.truss3sf(xi, a) for a in (1, 2, 3)] == pytest.approx(
        [xi * (xi - 1) / 2, 1 - xi ** 2, xi * (xi + 1) / 2], abs=1e-15)
    assert zk.tria6.tria6firstderivsf(0.23, 0.31, 1, 1) == pytest.approx(-0.84, abs=1e-14)
    assert zk.tria6.tria6firstderivsf(0.23, 0.31, 1, 2) == pytest.approx(-0.84, abs=1e-14)
    assert zk.hex8.hex8secondderivsf(0.2, -0.4, 0.37, 6, 1, 2) == pytest.approx(-(1 + 0.37) / 8, abs=1e-15)
    assert zk.hex8.hex8secondderivsf(0.2, -0.4, 0.37, 1, 1, 2) == pytest.approx((1 - 0.37) / 8, abs=1e-15)


W = "Warning: "
MESSAGES = [
    ("truss3", "truss3sf", (0.1, 4), W + "Overflow in Truss3SF."),
    ("truss3", "truss3firstderivsf", (0.1, 0), W + "Overflow in Truss3FirstDerivSF."),
    ("tria6", "tria6sf", (0.1, 0.2, 7), W + "Overflow in Tria6SF."),
    ("tria6", "tria6firstderivsf", (0.1, 0.2, 1, 3), W + "Invalid ordinal in Tria6FirstDerivSF."),
    ("tria6", "tria6firstderivsf", (0.1, 0.2, 0, 1), W + "Overflow in Tria6.Xi."),
    ("tria6", "tria6firstderivsf", (0.1, 0.2, 7, 2), W + "Overflow in Tria6.Eta."),
    ("tria6", "tria6secondderivsf", (0.1, 0.2, 1, 0, 1), W + "Invalid 1st ordinal in Tria6"),
    ("tria6", "tria6secondderivsf", (0.1, 0.2, 1, 1, 3), W + "Invalid 2nd ordinal in Tria6."),
    ("tria6", "tria6secondderivsf", (0.1, 0.2, 7, 1, 1), "Overflow in Tria6.XiXi."),
    ("tria6", "tria6secondderivsf", (0.1, 0.2, 7, 1, 2), W + "Overflow in Tria6.XiEta."),
    ("tria6", "tria6secondderivsf", (0.1, 0.2, 0, 2, 1), W + "Overflow in Tria6.EtaXi."),
    ("tria6", "tria6secondderivsf", (0.1, 0.2, 0, 2, 2), W + "Overflow in Tria6.EtaEta."),
    ("quad4", "quad4sf", (0.1, 0.2, 5), W + "Overflow in Quad4SF."),
    ("quad4", "quad4firstderivsf", (0.1, 0.2, 1, 3), W + "Invalid 1st ordinal in Quad4FirstDerivSF."),
    ("quad4", "quad4firstderivsf", (0.1, 0.2, 5, 1), W + "Overflow in Quad4FirstDerivSF.Xi."),
    ("quad4", "quad4firstderivsf", (0.1, 0.2, 0, 2), W + "Overflow in Quad4FirstDerivSF.Eta."),
    ("quad8", "quad8sf", (0.1, 0.2, 0), W + "Overflow in Quad8SF."),
    ("quad8", "quad8sf", (0.1, 0.2, 9), W + "Overflow in Quad8SF."),
    ("quad8", "quad8firstderivsf", (0.1, 0.2, 1, 0), W + "Invalid 1st ordinal in Quad8FirstDerivSF."),
    ("quad8", "quad8firstderivsf", (0.1, 0.2, 9, 1), W + "Overflow in Quad8FirstDerivSF.Xi."),
    ("quad8", "quad8firstderivsf", (0.1, 0.2, 9, 2), W + "Overflow in Quad8FirstDerivSF.Eta."),
    ("quad8", "quad8secondderivsf", (0.1, 0.2, 1, 3, 1), W + "Invalid 1st ordinal in Quad8SecondDerivSF"),
    ("quad8", "quad8secondderivsf", (0.1, 0.2, 1, 1, -1), W + "Invalid ordinal in Quad8SecondDerivSF."),
    ("quad8", "quad8secondderivsf", (0.1, 0.2, 9, 1, 1), W + "Overflow in Quad8SecondDerivSF.XiXi."),
    ("quad8", "quad8secondderivsf", (0.1, 0.2, 9, 1, 2), W + "Overflow in Quad8SecondDerivSF.XiEta."),
    ("quad8", "quad8secondderivsf", (0.1, 0.2, 9, 2, 1), W + "Overflow in Quad8SecondDerivSF.EtaXi."),
    ("quad8", "quad8secondderivsf", (0.1, 0.2, 9, 2, 2), W + "Overflow in Quad8SecondDerivSF.EtaEta."),
    ("hex8", "hex8sf", (0.1, 0.2, 0.3, 9), W + "Overflow in Hex8SF."),
    ("hex8", "hex8firstderivsf", (0.1, 0.2, 0.3, 1, 4), W + "Invalid 1st ordinal in Hex8FirstDerivSF."),
] + [
    ("hex8", "hex8firstderivsf", (0.1, 0.2, 0.3, 9, i), W + "Overflow in Hex8FirstDerivSF.%s." % n)
    for i, n in ((1, "Xi"), (2, "Eta"), (3, "Zeta"))
] + [
    ("hex8", "hex8secondderivsf", (0.1, 0.2, 0.3, 1, 4, 1), W + "Invalid 1st ordinal in Hex8SecondDerivSF"),
    ("hex8", "hex8secondderivsf", (0.1, 0.2, 0.3, 1, 1, 0), W + "Invalid 2nd ordinal in Hex8SecondDerivSF."),
] + [
    ("hex8", "hex8secondderivsf", (0.1, 0.2, 0.3, 9, i, j),
     W + "Overflow in Hex8SecondDerivSF.%s%s." % (n, m))
    for (i, n), (j, m) in itertools.product(((1, "Xi"), (2, "Eta"), (3, "Zeta")), repeat=2)
]


@pytest.mark.parametrize("module, routine, args, text", MESSAGES,
                         ids=["%s%s" % (c[1], c[2]) for c in MESSAGES])
def test_messages(zk, record, module, routine, args, text):
    f = getattr(getattr(zk, module), routine)
    assert f(*args) == 0.0
    assert record() == (-2, text)
    # an earlier record is kept
    zk.errorhandling.rsxerr(1)
    if routine == "tria6sf":
        zk.quad4.quad4sf(0.0, 0.0, 0)
    else:
        zk.tria6.tria6sf(0.0, 0.0, 0)
    earlier = record()
    assert earlier[1] != text
    assert f(*args) == 0.0
    assert record() == earlier


def test_ordinal_is_checked_before_the_node(zk, record):
    # a bad node together with a bad ordinal reports the ordinal
    assert zk.quad4.quad4firstderivsf(0.0, 0.0, 9, 3) == 0.0
    assert record() == (-2, "Warning: Invalid 1st ordinal in Quad4FirstDerivSF.")
    zk.errorhandling.rsxerr(1)
    assert zk.hex8.hex8secondderivsf(0.0, 0.0, 0.0, 0, 2, 5) == 0.0
    assert record() == (-2, "Warning: Invalid 2nd ordinal in Hex8SecondDerivSF.")


def test_keywords_in_any_order_equal_positional(zk):
    assert zk.quad8.quad8sf(inode=3, eta=0.25, xi=-0.4) == zk.quad8.quad8sf(-0.4, 0.25, 3)
    assert (zk.hex8.hex8secondderivsf(iidvar=3, inode=7, zeta=0.1, idvar=2, xi=0.3, eta=-0.2)
            == zk.hex8.hex8secondderivsf(0.3, -0.2, 0.1, 7, 2, 3))
    assert zk.truss3.truss3firstderivsf(inode=1, xi=2) == zk.truss3.truss3firstderivsf(2.0, 1) == 1.5
    with pytest.raises(TypeError):
        zk.quad4.quad4sf(0.1, 0.2)


# Every routine object holds its result adapter: result slot first.
ROUTINES = [(e, kind) for e in ELEMENTS for kind in ("sf", "firstderivsf", "secondderivsf")
            if kind != "secondderivsf" or e.second]


@pytest.mark.parametrize("element, kind", ROUTINES, ids=["%s%s" % (e.prefix, k) for e, k in ROUTINES])
def test_cpointer_is_the_result_adapter(zk, element, kind, capsule_address):
    f = getattr(getattr(zk, element.module), element.prefix + kind)
    x = [0.3, 0.2, -0.4][:element.ncoord]
    ints = [2] + [1] * {"sf": 0, "firstderivsf": 1, "secondderivsf": 2}[kind]
    if element.ncoord == 1:
        ints = [2]
    argtypes = [ctypes.POINTER(ctypes.c_double)] * (1 + len(x)) + [ctypes.POINTER(ctypes.c_int)] * len(ints)
    adapter = ctypes.CFUNCTYPE(None, *argtypes)(capsule_address(f._cpointer))
    result = ctypes.c_double(-7.0)
    adapter(ctypes.byref(result), *[ctypes.byref(ctypes.c_double(v)) for v in x],
            *[ctypes.byref(ctypes.c_int(v)) for v in ints])
    assert result.value == f(*x, *ints)
