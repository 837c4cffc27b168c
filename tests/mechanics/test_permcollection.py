"""Permanent-indentation laws (permcollection) against their closed forms."""
import pytest


@pytest.mark.parametrize("amax, acr", [(2.0, 1.0), (0.8, 0.3), (1.0, 1.0), (0.5, 1.0)])
def test_tan_sun(zk, amax, acr):
    pc = zk.permcollection
    dent = amax > acr
    assert pc.pitansunlinear(amax, acr, 0.7) == pytest.approx(0.7 * (amax - acr) if dent else 0.0, rel=1e-15)
    want = amax * (1 - (acr / amax) ** 0.4) if dent else 0.0
    assert pc.pitansunnonlinear(amax, acr) == pytest.approx(want, rel=1e-15)
    if amax == 2 * acr:
        assert pc.pitansunnonlinear(amax, acr) == pytest.approx(amax * (1 - 0.5 ** 0.4), rel=1e-15)


@pytest.mark.parametrize("amax, acr, lbnds, llesscrit, want", [
    (2.0, 1.0, True, True, (0.333, 1.0)),
    (2.0, 1.0, True, False, (0.0, 0.0)),
    (1.0, 2.0, True, True, (0.0, 0.0)),
    (1.0, 1.0, True, True, (0.0, 0.0)),
    (2.0, 1.0, False, True, (0.5, -1.0)),
    (2.0, 1.0, False, False, (0.0, -1.0)),
    (1.0, 2.0, False, True, (0.0, -1.0)),
    (2.0, 1.0, [], "yes", (0.5, -1.0)),      # flags by their truth values
    (2.0, 1.0, "yes", [], (0.0, 0.0)),
])
def test_suresh(zk, amax, acr, lbnds, llesscrit, want):
    a0, a1 = zk.permcollection.pisuresh(amax, acr, 0.5, lbnds, llesscrit)
    assert (a0, a1) == pytest.approx(want, rel=1e-15)


@pytest.mark.parametrize("tges, delarea", [(4.0, 300.0), (2.5, 0.0), (1.0, 50.0)])
def test_airbus(zk, tges, delarea):
    assert zk.permcollection.piairbus(tges, delarea) == pytest.approx(9e-4 * delarea * tges ** -0.81, rel=1e-15)


def test_conversion_order(zk):
    with pytest.raises(ValueError) as err:
        zk.permcollection.pisuresh(1.0, 1.0, "k", True, True)
    assert str(err.value) == "_zelkor.permcollection.pisuresh() 3rd argument (kcce) can't be converted to double"
