"""Numerical tangent of elasticity with a Python function or a compiled law as
stress function: complex step (nmflag 1, complex vectors) and central
differences (any other nmflag, float vectors)."""
import time

import numpy as np
import pytest

from conftest import failing_calls_growth, run_in_threads
from fixtures.plies import CFRP_ROUND

TRAMPOLINE = "cb_getstressfromelasticity_in_getnumericaltangent__user__routines"


@pytest.fixture
def nt(zk):
    zk.errorhandling.rsxerr(1)
    yield zk.elasticity.getnumericaltangent
    zk.errorhandling.rsxerr(1)


def stiffness(n=6, seed=1):
    a = np.random.default_rng(seed).uniform(-1, 1, (n, n))
    return a + n * np.eye(n)  # unsymmetric on purpose: columns must not be swapped for rows


C = stiffness()
PROPS = C.flatten(order="F")  # the anisotropic laws read a full matrix column by column
X = np.random.default_rng(2).uniform(-1e-3, 1e-3, 6)
Z6 = np.zeros(6)


def linear(s, x, props, ndi, ntens, nprops):
    s[:] = props.reshape(ntens, ntens, order="F") @ x


@pytest.mark.parametrize("law,nmflag,h,tol", [
    (linear, 1, None, 1e-13),
    (linear, 0, 1e-6, 1e-8),
    ("cmplx_getstressfromanisotropichyperelasticity", 1, 1e-200, 1e-13),
    ("real_getstressfromanisotropichyperelasticity", 0, 1e-6, 1e-8),
    ("real_getstressfromanisotropichyperelasticity", 7, 1e-6, 1e-8),
])
def test_linear_law_gives_its_stiffness(zk, nt, law, nmflag, h, tol):
    f = getattr(zk.elasticity, law)._cpointer if isinstance(law, str) else law
    got = nt(f, PROPS, Z6, Z6, X, 3, False, h=h, nmflag=nmflag)
    assert got.shape == (6, 6) and got.dtype == np.float64
    np.testing.assert_allclose(got, C, rtol=0, atol=tol * np.abs(C).max())


@pytest.mark.parametrize("nmflag,dtype", [(1, np.complex128), (0, np.float64), (None, np.float64), (-3, np.float64)])
def test_function_sees_writeable_views_of_the_mode(nt, nmflag, dtype):
    seen = []

    def f(s, x, props, ndi, ntens, nprops):
        seen.append((type(s), s.dtype, s.shape, s.flags.writeable, x.dtype, x.shape, x.copy(),
                     props.dtype, ndi, ntens, nprops))
        props[0] += 1.0  # stays for the later calls and in the caller's array
        s[:] = 2.0 * x
        return "ignored"

    props = np.array([0.0, 5.0])
    x = np.array([1.0, 2.0, 3.0, 4.0])
    got = nt(f, props, np.zeros(4), np.zeros(4), x, 2, False, h=0.5, nmflag=nmflag)
    np.testing.assert_allclose(got, 2.0 * np.eye(4), rtol=1e-15)
    assert len(seen) == (4 if nmflag == 1 else 8)
    assert props[0] == len(seen)
    for kind, sd, ss, w, xd, xs, _, pd, ndi, ntens, nprops in seen:
        assert (kind, sd, ss, w, xd, xs, pd) == (np.ndarray, dtype, (4,), True, dtype, (4,), np.float64)
        assert (ndi, ntens, nprops) == (2, 4, 2)
    if nmflag == 1:  # imaginary part h in entry j
        assert [v[6].imag.tolist() for v in seen] == np.eye(4).__mul__(0.5).tolist()
    else:  # +h then -h in entry j
        assert [v[6].tolist() for v in seen[:2]] == [[1.5, 2, 3, 4], [0.5, 2, 3, 4]]


def _f4(s, x, props, ndi):
    _got.append((len(x), ndi))
    s[:] = x


def _f6(s, x, props, ndi, ntens, nprops):
    _got.append((ndi, ntens, nprops))
    s[:] = x


def _f8(s, x, props, ndi, ntens, nprops, a, b):
    _got.append((ndi, ntens, nprops, a, b))
    s[:] = x


_got = []


@pytest.mark.parametrize("nmflag", [0, 1])
@pytest.mark.parametrize("func,extra,expected", [
    (_f4, None, (2, 1)),
    (_f6, None, (1, 2, 3)),
    (_f8, ("a", 7), (1, 2, 3, "a", 7)),
    (_f6, ("ignored-none",), None),  # a sixth slot holds the extra argument
])
def test_argument_list_follows_the_function(nt, nmflag, func, extra, expected):
    _got.clear()
    kw = {} if extra is None else {"getstressfromelasticity_extra_args": extra}
    got = nt(func, np.zeros(3), np.zeros(2), np.zeros(2), np.ones(2), 1, 0, nmflag=nmflag, h=1e-3, **kw)
    np.testing.assert_allclose(got, np.eye(2), rtol=1e-12)
    if expected is None:
        assert _got[0] == (1, 2, "ignored-none")
    else:
        assert set(_got) == {expected}


def test_argument_list_errors(nt, zerror, capfd):
    def f(a, b, c, d, e, g, h):
        raise AssertionError("not called")

    with pytest.raises(zerror, match=r"^failed in processing argument list for call-back getstressfromelasticity\.$"):
        nt(f, [0.0], [0.0], [0.0], [0.0], 1, 0)
    assert "create_cb_arglist: Failed to build argument list" in capfd.readouterr().err
    with pytest.raises(TypeError):
        nt(_f6, [0.0], [0.0], [0.0], [0.0], 1, 0, getstressfromelasticity_extra_args=[1])


def cubic_law(s, x, props, ndi, ntens, nprops):
    s[:] = C @ x + 0.5 * x ** 3


@pytest.mark.parametrize("nmflag", [0, 1])
def test_default_step_on_a_cubic_law(nt, nmflag):
    x = np.array([3.0, -2.5, 0.1, 1e-3, -4.0, 2.0])
    got = nt(cubic_law, [0.0], Z6, Z6, x, 3, False, nmflag=nmflag)
    expected = C + np.diag(1.5 * x ** 2)
    np.testing.assert_allclose(got, expected, rtol=1e-7, atol=1e-7 * np.abs(expected).max())


@pytest.mark.parametrize("nmflag,h,x,steps", [
    (0, None, [3.0, 0.5], [2.0 ** -26 * 3.0, 2.0 ** -26]),
    (0, 0.0, [-3.0, 0.5], [2.0 ** -26 * 3.0, 2.0 ** -26]),
    (0, -1e-12, [0.0, 2.0], [-(2.0 ** -26), -(2.0 ** -25)]),
    (0, 1e-3, [5.0, 0.5], [1e-3, 1e-3]),
    (1, None, [3.0, 0.5], [2.2e-16, 2.2e-16]),
    (1, 0.0, [3.0, 0.5], [1e-8, 1e-8]),
])
def test_step_the_function_sees(nt, nmflag, h, x, steps):
    seen = []

    def f(s, xp, props, ndi):
        seen.append(xp.copy())
        s[:] = xp.imag if nmflag == 1 else xp

    nt(f, [0.0], np.zeros(2), np.zeros(2), np.array(x), 2, False, h=h, nmflag=nmflag)
    if nmflag == 1:
        assert [v.imag.max() for v in seen] == steps
    else:
        assert [(seen[2 * j][j] - seen[2 * j + 1][j]) / 2 for j in range(2)] == pytest.approx(steps, rel=1e-9)


def test_reference_tangent_on_exact_equality_only(nt):
    calls = []

    def f(s, x, props, ndi):
        calls.append(1)
        s[:] = 3.0 * x

    x = np.array([0.5, 0.25, 1.0, 0.75])
    tg = np.diag([1.0, 2.0, 4.0, 8.0])
    dx = np.array([0.5, 0.25, 2.0, 1.5])  # shears doubled: istensor, ndi 2
    s1 = tg @ dx
    got = nt(f, [0.0], s1, np.zeros(4), x, 2, True, tgref=tg, nmflag=1)
    assert calls == [] and got.tolist() == tg.tolist()
    s1[3] = np.nextafter(s1[3], 20.0)
    got = nt(f, [0.0], s1, np.zeros(4), x, 2, True, tgref=tg, nmflag=1, h=1e-20)
    assert len(calls) == 4
    np.testing.assert_allclose(got, 3.0 * np.eye(4), rtol=1e-15)


@pytest.mark.parametrize("istensor,seen", [(True, [1.0, 1.0, 2.0]), ([0], [1.0, 1.0, 2.0]), (0, [1.0, 1.0, 1.0]),
                                           (None, [1.0, 1.0, 1.0]), ([], [1.0, 1.0, 1.0])])
def test_istensor_doubles_the_shears(nt, istensor, seen):
    got = []

    def f(s, x, props, ndi):
        got.append(x.real.copy())
        s[:] = 0.0

    nt(f, [0.0], np.zeros(3), np.zeros(3), np.ones(3), 2, istensor, nmflag=1)
    assert got[0].tolist() == seen


def test_checks_before_the_library(nt, zerror):
    called = []

    def f(*a):
        called.append(a)

    with pytest.raises(zerror, match=r"\(shape\(stress1, 0\) == ntens\) failed for 1st keyword ntens: "
                                     r"getnumericaltangent:ntens=5"):
        nt(f, [0.0], Z6, Z6, X, 3, False, ntens=5)
    with pytest.raises(ValueError):
        nt(f, [0.0], Z6, np.zeros(5), X, 3, False)
    with pytest.raises(ValueError):
        nt(f, [0.0], Z6, Z6, X, 3, False, tgref=np.zeros((6, 5)))
    with pytest.raises(zerror, match="ndi"):  # shears at negative positions
        nt(f, [0.0], Z6, Z6, X, -1, True)
    with pytest.raises(ValueError, match=r"5th keyword \(nmflag\) can't be converted to int"):
        nt(f, [0.0], Z6, Z6, X, 3, False, nmflag="x")
    with pytest.raises(ValueError):  # the truth test of an array of several elements raises
        nt(f, [0.0], Z6, Z6, X, 3, np.ones(2))
    assert not called
    # negative ndi without tensor shears runs
    assert nt(lambda s, x, p, n: s.__setitem__(slice(None), x), [0.0], Z6, Z6, X, -1, False).shape == (6, 6)


def test_empty_vectors_give_an_empty_tangent(nt):
    got = nt(lambda *a: pytest.fail("called"), [0.0], np.zeros(0), [0.0], [0.0], 0, True)
    assert got.shape == (0, 0)
    with pytest.raises(ValueError, match="unexpected array size"):  # a fixed extent of 0 takes one element
        nt(lambda *a: None, [0.0], np.zeros(0), [0.0], np.zeros(0), 0, True)


def test_documentation_gives_the_call(zk):
    doc = zk.elasticity.getnumericaltangent.__doc__
    assert doc.splitlines()[0] == ("ddsdde = getnumericaltangent(getstressfromelasticity,props,stress1,stress0,dstrain,"
                                   "ndi,istensor,[ntens,nprops,tgref,h,nmflag,getstressfromelasticity_extra_args])")
    assert "def getstressfromelasticity(stresspercmplx,dstrainpercmplx,props,ndi,[ntens,nprops]): return" in doc


# ---- capsules ---------------------------------------------------------------------------------------------------

REAL = ["real_getstressfromanisotropichyperelasticity", "getstressfromorthotropicelasticity",
        "getstressfromnonlinearisotropic", "getstressfromisotropicviscoelasticity"]


@pytest.mark.parametrize("law", REAL)
def test_real_laws_as_capsules_match_their_python_calls(zk, nt, law):
    props = np.array([210e3, 0.3, 80e3, 0.25, 0.0, 0.0, 0.0] + [0.0] * 36)
    routine = getattr(zk.elasticity, law)
    if law.startswith("real_"):
        props = PROPS
    if law == "getstressfromorthotropicelasticity":
        props = CFRP_ROUND
    if law == "getstressfromisotropicviscoelasticity":
        props = np.array([1000.0, 0.3, 1.0, 0.0, 0.0])
    if law == "getstressfromnonlinearisotropic":
        props = np.array([1000.0, 0.3, 0.0, 0.0, 0.0])
    got = nt(routine._cpointer, props, Z6, Z6, X, 3, False, h=1e-7)
    expected = nt(lambda s, x, p, ndi: s.__setitem__(slice(None), routine(x, p, ndi)), props, Z6, Z6, X, 3, False,
                  h=1e-7)
    assert got.tolist() == expected.tolist()
    assert np.abs(got).max() > 0


def test_capsules_outside_their_mode_are_refused(zk, zerror):
    el = zk.elasticity
    nt = el.getnumericaltangent
    cases = [(el.cmplx_getstressfromanisotropichyperelasticity._cpointer, 0),
             (el.getstressfromcubicelasticity._cpointer, 1),
             (el.getcomponentstensioncompression._cpointer, 0),
             (el.getstressfromdevvoldecomposition._cpointer, 0),
             (el.getnumericaltangent._cpointer, 1),
             (zk.math.fpsafe._cpointer, 0)] + [(getattr(el, r)._cpointer, 1) for r in REAL]
    for capsule, nmflag in cases:
        with pytest.raises(zerror, match="capsule given for call-back getstressfromelasticity does not hold a routine"):
            nt(capsule, PROPS, Z6, Z6, X, 3, False, nmflag=nmflag)
    for capsule, nmflag in [(el.real_getstressfromanisotropichyperelasticity._cpointer, 0),
                            (el.cmplx_getstressfromanisotropichyperelasticity._cpointer, 1)]:
        with pytest.raises(zerror, match=r"^failed in processing argument list for call-back "
                                         r"getstressfromelasticity\.$"):
            nt(capsule, PROPS, Z6, Z6, X, 3, False, nmflag=nmflag, getstressfromelasticity_extra_args=(1,))


# ---- failures, nesting, threads ---------------------------------------------------------------------------------

@pytest.mark.parametrize("nmflag", [0, 1])
@pytest.mark.parametrize("raise_at", [1, 4])
def test_raising_function_abandons_the_tangent(zk, nt, capfd, nmflag, raise_at):
    calls = []

    def f(s, x, props, ndi):
        calls.append(1)
        s[:] = 1.0
        if len(calls) == raise_at:
            raise ValueError("no stress here")

    with pytest.raises(ValueError, match="^no stress here$"):
        nt(f, [0.0], Z6, Z6, X, 3, False, nmflag=nmflag)
    assert len(calls) == raise_at
    assert ("capi_return is NULL\nCall-back %s failed.\n" % TRAMPOLINE) in capfd.readouterr().err
    assert zk.errorhandling.errstat == 0
    np.testing.assert_allclose(nt(linear, PROPS, Z6, Z6, X, 3, False, nmflag=nmflag, h=1e-6 if nmflag != 1 else None),
                               C, atol=1e-7)


def test_nested_tangents_and_root_finder(zk, nt):
    log = []

    def inner(s, x, props, ndi):
        s[:] = 5.0 * x

    def outer(s, x, props, ndi):
        t = nt(inner, [0.0], np.zeros(2), np.zeros(2), np.ones(2), 1, False, nmflag=0, h=1e-3)
        root, istat = zk.math.bdsafe(lambda fa, d0, a, args, nfun: (a - 0.5, 1.0), 0.0, 1.0, [0.0], 1e-12, 50, 0)
        log.append((t[0, 0], round(root, 9), x.dtype))
        with pytest.raises(KeyError):
            nt(lambda *a: {}["k"], [0.0], np.zeros(2), np.zeros(2), np.ones(2), 1, False, nmflag=1)
        s[:] = 2.0 * x

    got = nt(outer, [0.0], np.zeros(3), np.zeros(3), np.ones(3), 1, False, nmflag=1)
    np.testing.assert_allclose(got, 2.0 * np.eye(3))
    assert len(log) == 3 and all(v[1] == 0.5 and v[2] == np.complex128 for v in log)
    np.testing.assert_allclose([v[0] for v in log], 5.0)

    def outer_failing(s, x, props, ndi):
        nt(lambda *a: 1 / 0, [0.0], np.zeros(2), np.zeros(2), np.ones(2), 1, False)

    with pytest.raises(ZeroDivisionError):
        nt(outer_failing, [0.0], np.zeros(2), np.zeros(2), np.ones(2), 1, False, nmflag=1)


def test_calls_from_several_threads_keep_their_functions(zk):
    nt = zk.elasticity.getnumericaltangent

    def worker(tag):
        def f(s, x, props, ndi):
            time.sleep(0)  # let the other threads run while this record is active
            s[:] = tag * x

        for k in range(200):
            mode = k % 2
            got = nt(f, [0.0], np.zeros(3), np.zeros(3), np.ones(3), 1, False, nmflag=mode,
                     h=1e-3 if mode == 0 else None)
            np.testing.assert_allclose(got, tag * np.eye(3), rtol=1e-12)
            if k % 40 == 0:
                with pytest.raises(ZeroDivisionError):
                    nt(lambda *a: 1 / 0, [0.0], np.zeros(3), np.zeros(3), np.ones(3), 1, False, nmflag=mode)

    assert not run_in_threads(worker, range(1, 7))


@pytest.mark.no_sanitizer
def test_repeated_failures_do_not_leak():
    growth, same = failing_calls_growth(
        "nt = _zelkor.elasticity.getnumericaltangent\nprops, z = np.zeros(2), np.zeros(8)",
        "nt(f, props, z, z, z, 3, True, nmflag=i % 2)", ["props"])
    assert same
    assert growth < 1 << 20, growth
