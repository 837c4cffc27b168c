"""Nonlinear ply laws (nlcollection) and the strain-degraded material
parameter of lamina: closed forms, the Hahn-Tsai stress against the real root
of its cubic, the capsule of the recursive form, argument checks."""
import math

import numpy as np
import pytest

from fixtures.nonlinear import HAHN_TSAI  # (tg, beta, eps)


def hahn_tsai_root(tg, beta, eps):
    """The real stress solving eps = sig/tg + beta sig^3."""
    roots = np.roots([beta, 0.0, 1.0 / tg, -eps])
    real = roots[np.abs(roots.imag) < 1e-9 * max(1.0, np.abs(roots).max())].real
    assert real.size == 1
    return real[0]


def hahn_tsai_ref(tg, beta, sig, eps):
    q = 3 * beta * tg * sig ** 2
    return 0.0 if eps == 0 else (q - 2 * beta * sig ** 3 / eps) / (q + 1)


@pytest.mark.parametrize("tg, beta, eps", HAHN_TSAI)
def test_hahn_tsai_fixed_point_solves_the_cubic(zk, record, tg, beta, eps):
    nl = zk.nlcollection
    root = hahn_tsai_root(tg, beta, eps)
    args = np.array([0.0, eps, tg, beta])
    # the secant map as a compiled routine, driven by the toolkit's search
    sig, istat = zk.math.fpsafe(nl.recu_nlhahntsai._cpointer, 0.0, args, 1e-3, 100, 2)
    assert istat == 0 and record()[0] == 0
    assert sig == pytest.approx(root, abs=1e-2)
    # ns 1 runs that very search and returns the reduction at its stress
    dnl = nl.recu_nlhahntsai(args, ns=1)
    assert dnl == nl.pure_nlhahntsai(tg, beta, sig, eps)
    slope = abs(hahn_tsai_ref(tg, beta, root + 1e-2, eps) - hahn_tsai_ref(tg, beta, root - 1e-2, eps))
    assert dnl == pytest.approx(hahn_tsai_ref(tg, beta, root, eps), abs=slope + 1e-15)
    # the reduced modulus reproduces the stress: tg eps (1 - dnl) = sig
    assert tg * eps * (1 - dnl) == pytest.approx(root, abs=1e-2)


@pytest.mark.parametrize("tg, beta, sig, eps", [
    (5000.0, 1e-8, 60.0, 0.02), (5000.0, 1e-8, -60.0, -0.02), (1000.0, 1e-4, 3.0, 0.004),
    (5000.0, 1e-8, 60.0, 0.0), (5000.0, 0.0, 60.0, 0.02)])
def test_hahn_tsai_closed_and_secant_forms(zk, tg, beta, sig, eps):
    nl = zk.nlcollection
    dnl = hahn_tsai_ref(tg, beta, sig, eps)
    assert nl.pure_nlhahntsai(tg, beta, sig, eps) == pytest.approx(dnl, abs=1e-15)
    args = [sig, eps, tg, beta]
    assert nl.recu_nlhahntsai(args) == nl.pure_nlhahntsai(tg, beta, sig, eps)
    assert nl.recu_nlhahntsai(args, ns=7) == nl.pure_nlhahntsai(tg, beta, sig, eps)
    assert nl.recu_nlhahntsai(args, ns=2) == pytest.approx(tg * eps * (1 - dnl), rel=1e-14, abs=0)
    if eps == 0:
        assert nl.recu_nlhahntsai(args, ns=2) == 0.0 == nl.recu_nlhahntsai(args) == nl.recu_nlhahntsai(args, ns=1)


def test_hahn_tsai_capsule_path_is_safe(zk, zerror, record):
    nl, m = zk.nlcollection, zk.math
    with pytest.raises(zerror):
        m.fpsafe(nl.recu_nlhahntsai._cpointer, 0.0, [0.0, 0.02, 5000.0, 1e-8], 1e-3, 100, 2,
                 dfunc_extra_args=(1.0,))
    # a short argument list is recorded and not read: the map gives 0
    assert m.fpsafe(nl.recu_nlhahntsai._cpointer, 5.0, [5.0, 0.02], 1e-3, 100, 2) == (0.0, 0)
    status, text = record()
    assert status == -3 and text.startswith("FPHahnTsai") and text.endswith(" 2")
    for capsule in (nl.pure_nlhahntsai._cpointer, nl.nlgibson._cpointer, zk.lamina.getmatparambycurvefitting._cpointer):
        with pytest.raises(zerror, match="capsule given for call-back dfunc does not hold a routine"):
            m.fpsafe(capsule, 0.0, [0.0, 0.02, 5000.0, 1e-8], 1e-3, 100, 2)


@pytest.mark.parametrize("beta, eps", [(3.0, 0.0), (3.0, 0.2), (3.0, -0.2), (0.5, 1.5), (0.0, 0.7)])
def test_krause_and_kaestner(zk, beta, eps):
    nl = zk.nlcollection
    assert nl.nlkrause(beta, eps) == pytest.approx(-np.expm1(-beta * abs(eps)), rel=1e-14, abs=0)
    assert nl.nlkaestner(beta, eps) == pytest.approx(beta * abs(eps) / (1 + beta * abs(eps)), rel=1e-14, abs=0)
    assert nl.nlkrause(beta, -eps) == nl.nlkrause(beta, eps)
    assert nl.nlkaestner(beta, -eps) == nl.nlkaestner(beta, eps)
    if eps == 0:
        assert nl.nlkrause(beta, eps) == 0.0 == nl.nlkaestner(beta, eps)


@pytest.mark.parametrize("l, x, n, nf, alpha, beta, lg", [
    (100.0, 40.0, 1e3, 1e6, 1.5, 0.8, None),
    (100.0, 40.0, 1e3, 1e6, 1.5, 0.8, (0.25, 0.25)),
    (70.0, 10.0, 5e4, 2e5, 0.7, 2.0, (1.0, 0.5)),
    (70.0, 10.0, 1.0, 2e5, 0.7, 2.0, (1.0, 3.0)),     # n = lg(1): e = 0, no reduction
    (70.0, 10.0, 0.25, 1e4, 9.0, 1.0, None),          # the same with the default lg
])
def test_adam(zk, l, x, n, nf, alpha, beta, lg):
    g = (0.25, 0.25) if lg is None else lg
    e = ((np.log10(n) - np.log10(g[0])) / (np.log10(nf) - np.log10(g[1]))) ** beta
    want = 1 - ((l - x) * (1 - e) ** (1 / alpha) + x) / l
    got = zk.nlcollection.nladam(l, x, n, nf, alpha, beta) if lg is None else \
        zk.nlcollection.nladam(l, x, n, nf, alpha, beta, lg)
    assert got == pytest.approx(want, rel=1e-13, abs=1e-15)
    if n == g[0]:
        assert got == 0.0


TRANSITIONS = [  # props (P1, T1, ..., Pn+1), shape values
    ([3.0, 400.0, 1.0], [10.0]),
    ([9.0, 330.0, 5.0, 420.0, 0.5], [8.0, 20.0]),
    ([9.0, 330.0, 5.0, 420.0, 0.5, 480.0, 0.1], [8.0, 20.0, 3.0]),
]


def mahieux_ref(t, props, m):
    p, tt = props[0::2], props[1::2]
    return sum((p[i] - p[i + 1]) * math.exp(-(t / tt[i]) ** m[i]) for i in range(len(m))) + p[-1]


def gibson_ref(t, props, xi):
    p, tt = props[0::2], props[1::2]
    return sum((p[i] + p[i + 1]) / 2 - (p[i] - p[i + 1]) / 2 * math.tanh(xi[i] * t / tt[i]) for i in range(len(xi)))


@pytest.mark.parametrize("props, shape", TRANSITIONS)
@pytest.mark.parametrize("t", [0.0, 293.15, 400.0, 450.0])
def test_temperature_laws(zk, props, shape, t):
    nl = zk.nlcollection
    assert nl.nlmahieux(t, props, shape) == pytest.approx(mahieux_ref(t, props, shape), rel=1e-14)
    assert nl.nlgibson(t, props, shape) == pytest.approx(gibson_ref(t, props, shape), rel=1e-14)
    assert nl.nlmahieux(t, props, shape, len(shape)) == nl.nlmahieux(t, props, shape)


def test_temperature_law_landmarks(zk):
    nl = zk.nlcollection
    assert nl.nlmahieux(400.0, [3.0, 400.0, 1.0], [10.0]) == pytest.approx(1 + 2 / math.e, rel=1e-15)
    assert nl.nlgibson(0.0, [3.0, 400.0, 1.0], [10.0]) == 2.0


@pytest.mark.parametrize("call, message", [
    (lambda nl: nl.nlgibson(1.0, [1.0, 2.0, 3.0, 4.0], [1.0]),
     r"^\(shape\(props, 0\) == 1 \+ 2 \* ntrans\) failed for 1st keyword ntrans: nlgibson:ntrans=1$"),
    (lambda nl: nl.nlmahieux(1.0, [1.0, 2.0, 3.0], [1.0], 2),
     r"failed for 1st keyword ntrans: nlmahieux:ntrans=2$"),
    (lambda nl: nl.recu_nlhahntsai([1.0, 2.0, 3.0]), r"^\(na >= 4\) failed for 1st keyword na: recu_nlhahntsai:na=3$"),
    (lambda nl: nl.recu_nlhahntsai([1.0, 2.0, 3.0, 4.0], 5),
     r"^\(shape\(args, 0\) == na\) failed for 1st keyword na: recu_nlhahntsai:na=5$"),
])
def test_size_checks(zk, zerror, call, message):
    with pytest.raises(zerror, match=message):
        call(zk.nlcollection)


def test_shape_values_one_per_transition(zk):
    with pytest.raises(ValueError, match="`m` -- 0-th dimension must be fixed to 1 but got 2"):
        zk.nlcollection.nlmahieux(1.0, [1.0, 2.0, 3.0], [1.0, 2.0])


@pytest.mark.parametrize("call, message", [
    (lambda zk: zk.nlcollection.nladam("a", "b", "c", "d", "e", "f"),
     "_zelkor.nlcollection.nladam() 3rd argument (n) can't be converted to double"),
    (lambda zk: zk.nlcollection.nlgibson("t", [1.0, 2.0], "xi"),
     "_zelkor.nlcollection.nlgibson() 1st argument (t) can't be converted to double"),
    (lambda zk: zk.nlcollection.recu_nlhahntsai("args", ns="x"),
     "_zelkor.nlcollection.recu_nlhahntsai() 2nd keyword (ns) can't be converted to int"),
    (lambda zk: zk.lamina.getmatparambycurvefitting("l", "e", "s", 1.0, 1.0, "f"),
     "_zelkor.lamina.getmatparambycurvefitting() 6th argument (nlflag) can't be converted to int"),
    (lambda zk: zk.lamina.getmatparambycurvefitting("l", "e", "s", 1.0, 1.0, 1),
     "_zelkor.lamina.getmatparambycurvefitting() 1st argument (l) can't be converted to double"),
    (lambda zk: zk.lamina.getmatparambycurvefitting(1.0, "e", "s", 1.0, 1.0, 1),
     "_zelkor.lamina.getmatparambycurvefitting() 3rd argument (stress0) can't be converted to double"),
])
def test_conversion_order(zk, call, message):
    with pytest.raises(Exception) as err:
        call(zk)
    assert str(err.value) == message


@pytest.mark.parametrize("l, eta, stress0, strain0, dstrain", [
    (10.0, 1.0, 0.0, -0.5, -0.5),
    (5000.0, 1e-8, 0.0, 0.02, 0.005),
    (5000.0, 1e-8, 40.0, -0.02, 0.03),
    (1000.0, 1e-4, 1.0, 0.01, 0.0),
])
def test_mat_param_by_curve_fitting(zk, l, eta, stress0, strain0, dstrain):
    f = zk.lamina.getmatparambycurvefitting
    e = abs(strain0 + dstrain)
    assert f(l, eta, stress0, strain0, dstrain, 1) == pytest.approx(l / (1 + eta * e), rel=1e-15)
    assert f(l, eta, stress0, strain0, dstrain, 2) == pytest.approx(l * math.exp(-eta * e), rel=1e-15)
    assert f(l, eta, stress0, strain0, dstrain, 7) == l == f(l, eta, stress0, strain0, dstrain, 0)
    # Hahn-Tsai at the state of the start of the increment, iterated from stress0
    got = f(l, eta, stress0, strain0, dstrain, 3)
    assert got == l * (1 - zk.nlcollection.recu_nlhahntsai([stress0, strain0, l, eta], ns=1))
    root = hahn_tsai_root(l, eta, strain0)
    assert got * strain0 == pytest.approx(root, abs=1e-2)   # the secant modulus of the solved stress
    if (l, eta, strain0, dstrain) == (10.0, 1.0, -0.5, -0.5):
        assert f(l, eta, stress0, strain0, dstrain, 1) == 5.0
