"""Arguments reach their parameters however a call names them, malformed calls
raise the interpreter's standard errors, and reading a routine of a module
object finds the routine wherever it stands in the module's table while data
attributes stay live."""
import random

import numpy as np
import pytest

from conftest import run_in_threads
from fixtures.conventions import UMAT_NAMES, umat_lamina_call
from fixtures.plies import CFRP


def orthotropic_stiffness():
    """The stiffness of the nine constants, the inverse of their compliance."""
    e1, e2, e3, nu12, nu13, nu23, g12, g13, g23 = CFRP
    s = np.diag([1 / e1, 1 / e2, 1 / e3, 1 / g12, 1 / g13, 1 / g23])
    s[0, 1] = s[1, 0] = -nu12 / e1
    s[0, 2] = s[2, 0] = -nu13 / e1
    s[1, 2] = s[2, 1] = -nu23 / e2
    return np.linalg.inv(s)


def check_umat_results(results, kw):
    c = orthotropic_stiffness()
    eps = kw["stran"] + kw["dstran"]
    stress, statev, ddsdde, sse, spd, scd, pnewdt = results
    np.testing.assert_allclose(stress, c @ eps, rtol=1e-12)
    np.testing.assert_allclose(ddsdde, c, rtol=1e-12, atol=1e-9)
    assert sse == pytest.approx(0.5 * (c @ eps) @ eps, rel=1e-12)
    assert (spd, scd, pnewdt) == (0.0, 0.0, 1.0)


def fresh_key(name):
    """An equal name that is not the interned string of the same text."""
    key = "".join([name[:1], name[1:]])
    assert key == name
    return key


@pytest.mark.parametrize("form", ["keywords in order", "keywords shuffled", "keywords not interned",
                                  "first half by position", "by position", "flags by keyword"])
def test_umat_arguments_reach_their_parameters(zk, form):
    kw = umat_lamina_call()
    names = list(UMAT_NAMES)
    args, kwargs = (), dict(kw)
    if form == "keywords shuffled":
        random.Random(7).shuffle(names)
        kwargs = {n: kw[n] for n in names}
    elif form == "keywords not interned":
        kwargs = {fresh_key(n): kw[n] for n in names}
    elif form == "first half by position":
        args = tuple(kw[n] for n in names[:17])
        kwargs = {n: kw[n] for n in names[17:]}
    elif form == "by position":
        args, kwargs = tuple(kw.values()), {}
    elif form == "flags by keyword":
        kwargs.update(ntens=6, nstatv=8, nprops=9, overwrite_stress=True, overwrite_statev=0)
    results = zk.toplevel.umat_lamina(*args, **kwargs)
    check_umat_results(results, kw)
    # an input-and-result array that may be overwritten comes back as the caller's own array
    assert (results[0] is kw["stress"]) == (form == "flags by keyword")


# What the standard parser raises for each malformed call (recorded before
# the parser was given a fast path).
UMAT = "_zelkor.toplevel.umat_lamina()"
MALFORMED = [
    ("unknown keyword", lambda zk, kw: zk.toplevel.umat_lamina(**kw, bogus=1),
     TypeError, "'bogus' is an invalid keyword argument for " + UMAT),
    ("keyword and position", lambda zk, kw: zk.toplevel.umat_lamina(kw["stress"], **kw),
     TypeError, "argument for %s given by name ('stress') and position (1)" % UMAT),
    ("missing keyword", lambda zk, kw: zk.toplevel.umat_lamina(**{k: v for k, v in kw.items() if k != "kinc"}),
     TypeError, UMAT + " missing required argument 'kinc' (pos 33)"),
    ("missing position", lambda zk, kw: zk.toplevel.umat_lamina(*list(kw.values())[:-1]),
     TypeError, UMAT + " missing required argument 'kinc' (pos 33)"),
    ("too many", lambda zk, kw: zk.toplevel.umat_lamina(*kw.values(), 6, 8, 9, 0, 0, 7),
     TypeError, UMAT + " takes at most 38 arguments (39 given)"),
    ("flag float", lambda zk, kw: zk.toplevel.umat_lamina(**kw, overwrite_stress=1.5),
     TypeError, "'float' object cannot be interpreted as an integer"),
    ("flag beyond int", lambda zk, kw: zk.toplevel.umat_lamina(**kw, overwrite_stress=2**40),
     OverflowError, "signed integer is greater than maximum"),
    ("flag beyond long", lambda zk, kw: zk.toplevel.umat_lamina(**kw, overwrite_stress=2**80),
     OverflowError, "Python int too large to convert to C long"),
    ("flag text", lambda zk, kw: zk.toplevel.umat_lamina(**kw, overwrite_stress="1"),
     TypeError, "'str' object cannot be interpreted as an integer"),
    ("extra arguments not a tuple",
     lambda zk, kw: zk.math.fpsafe(lambda x: x, 0.5, np.zeros(1), 1e-10, 10, 0, 1, dfunc_extra_args=[1]),
     TypeError, "_zelkor.math.fpsafe() argument 8 must be tuple, not list"),
    ("small: missing", lambda zk, kw: zk.utility.int_inlist(1, [1]),
     TypeError, "_zelkor.utility.int_inlist() missing required argument 'n' (pos 3)"),
    ("small: too many", lambda zk, kw: zk.utility.int_inlist(1, [1], 1, 2),
     TypeError, "_zelkor.utility.int_inlist() takes at most 3 arguments (4 given)"),
    ("small: keyword and position", lambda zk, kw: zk.utility.int_inlist(1, [1], 1, scalar=1),
     TypeError, "_zelkor.utility.int_inlist() takes at most 3 arguments (4 given)"),
    ("small: unknown keyword", lambda zk, kw: zk.utility.int_inlist(1, [1], 1, bogus=1),
     TypeError, "_zelkor.utility.int_inlist() takes at most 3 arguments (4 given)"),
    ("small: unknown keyword and a missing one", lambda zk, kw: zk.utility.int_inlist(1, [1], bogus=1),
     TypeError, "_zelkor.utility.int_inlist() missing required argument 'n' (pos 3)"),
    ("small: unknown keyword within the count", lambda zk, kw: zk.utility.int_inc(5, bogus=1),
     TypeError, "'bogus' is an invalid keyword argument for _zelkor.utility.int_inc()"),
    ("small: no arguments", lambda zk, kw: zk.utility.int_inc(),
     TypeError, "_zelkor.utility.int_inc() missing required argument 'i' (pos 1)"),
    ("small: keyword of another routine", lambda zk, kw: zk.utility.int_inc(j=1),
     TypeError, "_zelkor.utility.int_inc() missing required argument 'i' (pos 1)"),
]


@pytest.mark.parametrize("call, error, message", [c[1:] for c in MALFORMED], ids=[c[0] for c in MALFORMED])
def test_malformed_calls_raise_the_standard_errors(zk, call, error, message):
    with pytest.raises(error) as e:
        call(zk, umat_lamina_call())
    assert type(e.value) is error and str(e.value) == message


def test_small_routines_by_keyword_and_extra_arguments(zk):
    u = zk.utility
    a = np.array([4, 5, 6], dtype=np.int32)
    assert [u.int_inlist(scalar=5, list=a, n=3), u.int_inlist(n=3, list=a, scalar=7),
            u.int_inlist(6, n=3, list=a)] == [1, 0, 1]
    assert (u.int_inc(i=5), u.int_inc(step=-2, i=5), u.int_inc(5, step=None)) == (6, 3, 6)
    seen = []

    def g(xnew, fargs, nfun, na, e1, e2):
        seen.append((e1, e2))
        return xnew

    assert zk.math.fpsafe(dfunc=g, xs=1.5, args=[0.0], xacc=1e-10, maxit=5, nfun=1,
                          dfunc_extra_args=("e", 2)) == (1.5, 0)
    assert seen == [("e", 2)]


def test_calls_inside_a_callback_keep_their_own_arguments(zk):
    """A routine called by keyword from inside a callback of a routine called
    by keyword: each call receives its own arguments."""
    u = zk.utility
    inner = []

    def g(xnew, fargs, nfun, na):
        inner.append((u.int_inc(i=nfun, step=na), u.int_inlist(scalar=nfun, list=np.array([nfun], np.int32), n=1)))
        return xnew

    assert zk.math.fpsafe(dfunc=g, xs=2.0, args=np.zeros(4), xacc=1e-10, maxit=5, nfun=7) == (2.0, 0)
    assert inner == [(11, 1)]


def test_keyword_calls_in_threads(zk):
    def worker(tag):
        for k in range(300):
            assert zk.utility.int_inc(step=tag, i=k) == k + tag
            kw = umat_lamina_call()
            check_umat_results(zk.toplevel.umat_lamina(**kw), kw)

    assert run_in_threads(worker, list(range(1, 5))) == []


# ---- reading attributes ------------------------------------------------------------

def module_objects(zk):
    kind = type(zk.math)
    return [(name, obj) for name, obj in vars(zk).items() if type(obj) is kind and not name.startswith("_")]


def test_every_routine_is_found_wherever_it_stands(zk):
    kind = type(zk.math)
    count = 0
    for name, mod in module_objects(zk):
        for rname, routine in vars(mod).items():
            if type(routine) is kind:
                assert getattr(mod, rname) is routine, "%s.%s" % (name, rname)
                count += 1
    assert count > 0


def test_data_attributes_stay_live(zk):
    z = zk.sectiondata
    d = zk.datahandling
    try:
        z.nsec = 3
        assert z.nsec == 3
        z.plythickness = np.array([[0.1, 0.2], [0.3, 0.4]])
        first = z.plythickness
        np.testing.assert_array_equal(first, [[0.1, 0.2], [0.3, 0.4]])
        z.plythickness = np.array([[1.0, 2.0, 3.0]])
        assert z.plythickness.shape == (1, 3) and first.shape == (2, 2)
        # a name put into the object's dictionary does not hide its table
        vars(z)["plythickness"] = zk.math.dceil
        assert z.plythickness.shape == (1, 3)
        z.plythickness = None
        assert z.plythickness is None
    finally:
        vars(z).pop("plythickness", None)
        d.deallocall()
        z.nsec = 0


def test_names_added_to_an_object_and_missing_names(zk):
    m = zk.math
    vars(m)["zk_alias"] = m.dceil  # a routine stored under another name is what the dictionary holds
    try:
        assert m.zk_alias is m.dceil
    finally:
        del vars(m)["zk_alias"]
    with pytest.raises(AttributeError):
        m.zk_alias
    assert m.dceil.__name__ == "function dceil"
