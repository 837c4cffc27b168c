"""Python face of module micromechanic (its routine table is checked with the
other mechanics modules in test_module_tables.py): the order in which each
routine converts its arguments (it decides the message when several are
unusable) and the library argument order of lth."""
import ctypes
import re

import numpy as np
import pytest

from fixtures.micromechanics import GLASS_FIBRE, GLASS_MATRIX

M66 = (np.eye(6), np.ones((6, 5)))
FLOAT = (0.5, object())
INT = (0, object())


def vec(n):
    return (np.ones(n), np.ones(n + 1))


# an array of any length fails only in NumPy's own conversion, which names nothing
TEXT = np.array(["a"])
NUMPY_FAILS = "could not convert string to float"
ANY_LENGTH = (np.ones(4), TEXT)
RULE = [("fiberprops", vec(4)), ("matrixprops", vec(2)), ("vf", FLOAT)]
# conversion order of every routine: (parameter, (usable value, unusable value))
ORDER = {
    "getengconstsfromcompliancematrix": [("s", M66)],
    "getvoigtcompliancematrix": [("props", vec(5))],
    "geteshelbytensor": [("incltype", INT), ("inclratio", FLOAT), ("nu_m", FLOAT), ("c_m", M66)],
    "getstrainconcentrationtensor": [("vinc", FLOAT), ("et", M66), ("cinc", M66), ("cm", M66), ("atype", INT)],
    "getaveragescfromdualequation": [("vinc", FLOAT), ("bainc", M66), ("scinc", M66), ("scm", M66)],
    "getporousresincompliancematrix": [("voidtype", INT), ("vv", FLOAT), ("sm", M66)],
    "getfiberbundlecompliancematrix": [("vf", FLOAT), ("vinter", FLOAT), ("sf", M66), ("sinter", M66)],
    "getphasereduction": [("fiberprops", vec(5)), ("matrixprops", vec(2)), ("vf", FLOAT), ("voidtype", INT),
                          ("vvoid", FLOAT), ("vint", FLOAT), ("interprops", vec(2))],
    "getudstrengthfrombridgingmatrix": [("bridging", M66), ("fiberprops", vec(4)), ("matrixprops", vec(5)),
                                        ("vf", FLOAT)],
    "foye": [("laminaprops", vec(2)), ("matrixprops", vec(2))],
    "krimmer": [("vf", FLOAT), ("laminaprops", vec(3)), ("fiberprops", vec(5)), ("matrixprops", vec(2))],
    "ruleofmixture": RULE,
    "hopkinschamis": RULE,
    "puck": RULE,
    "abolinsh": RULE,
    "halpintsai": RULE + [("zeta", vec(2))],
    "chamis": [("fiberprops", ANY_LENGTH)] + RULE[1:] + [("csdim", (4, object()))],
    "lth": [("fmflag", INT), ("tcflag", INT), ("vf", FLOAT), ("fiberprops", vec(5)),
            ("matrixprops", (np.ones(2), TEXT)), ("mdim", (2, object()))],
}
PHASES = [("fiberprops", vec(5)), ("matrixprops", vec(2)), ("vf", FLOAT)]
ESTIMATE = PHASES + [("voidtype", INT), ("yzratio", FLOAT), ("vvoid", FLOAT), ("vint", FLOAT),
                     ("interprops", vec(2))]
for _name in ("dilute", "lielens", "moritanaka", "chow", "mura"):
    ORDER[_name] = ESTIMATE
ORDER["hashinshtrikman"] = [("luflag", INT)] + ESTIMATE
for _name in ("voigt", "reuss"):
    ORDER[_name] = PHASES + [("voidtype", INT), ("vvoid", FLOAT), ("vint", FLOAT), ("interprops", vec(2))]
ORDER["cscs"] = PHASES + [("maxit", INT), ("voidtype", INT), ("threshold", FLOAT), ("yzratio", FLOAT),
                          ("vvoid", FLOAT), ("vint", FLOAT), ("interprops", vec(2))]
ORDER["huang"] = PHASES + [("voidtype", INT), ("vvoid", FLOAT), ("vint", FLOAT), ("cp", vec(2)),
                           ("interprops", vec(2)), ("strengthprops", vec(4))]
ORDER["cumulative"] = PHASES + [("rvetype", INT), ("voidtype", INT), ("vvoid", FLOAT), ("vint", FLOAT),
                                ("yzratio", FLOAT), ("interprops", vec(2)), ("strengthprops", vec(4))]
_STIFF = np.zeros((6, 6, 1))
ORDER["generalizedmoritanaka"] = [("cinc", (_STIFF, TEXT)), ("c0", (np.eye(6), np.ones((6, 5)))),
                                  ("ninc", (1, object())), ("eshinc", (_STIFF, np.zeros((6, 6, 2)))),
                                  ("vinc", (np.zeros(1), np.zeros(2)))]


@pytest.mark.parametrize("routine", list(ORDER))
def test_arguments_are_converted_in_their_order(zk, routine):
    fn = getattr(zk.micromechanic, routine)
    order = ORDER[routine]
    for k, (name, _) in enumerate(order):
        kwargs = {n: (vals[0] if i < k else vals[1]) for i, (n, vals) in enumerate(order)}
        named = r"\(%s\)|`%s`" % (name, name)
        with pytest.raises((TypeError, ValueError), match=NUMPY_FAILS if order[k][1][1] is TEXT else named):
            fn(**kwargs)
    fn(**{n: vals[0] for n, vals in order})


def test_documented_parameters_are_the_converted_ones(zk):
    for routine, order in ORDER.items():
        doc = getattr(zk.micromechanic, routine).__doc__
        params = re.findall(r"^(\w+) : input", doc, re.M)
        assert sorted(params) == sorted(n for n, _ in order), routine


def test_lth_reaches_the_library_with_mdim_before_the_flags(zk, capsule_address):
    entry = ctypes.CFUNCTYPE(None, *[ctypes.c_void_p] * 7)(capsule_address(zk.micromechanic.lth._cpointer))
    fibre, matrix = np.array(GLASS_FIBRE), np.array(GLASS_MATRIX)
    lh, vf = np.zeros(5), np.array([0.8])
    mdim, fmflag, tcflag = (np.array([x], dtype=np.int32) for x in (2, 0, 0))
    entry(*(a.ctypes.data for a in (lh, fibre, matrix, vf, mdim, fmflag, tcflag)))
    assert lh.tolist() == zk.micromechanic.lth(fibre, matrix, 0.8, 0, 0).tolist()
