"""Entries of the nine mechanics module objects: an adapter stands in the
entries of the functions (their tables are checked in faces/test_tables.py)."""
import ctypes

import numpy as np
import pytest

from conftest import table_routines

MODULES = ["permcollection", "interaction", "nlcollection", "isscollection", "micromechanic", "lamina", "laminate",
           "resin", "elasticity"]
ADAPTERS = {"gethugonoitelasticlimit", "nlgibson", "nlmahieux", "gettrace", "getrankinestress",
            "gettrescastress", "getmisesstress", "gethydrostaticpressure", "getmatparambycurvefitting",
            "getplyzcoord", "getdangle", "getdecoupangle", "geteffectiveplatestiffness", "getexternaldata",
            "getderivatef", "getderivateg", "getstressfromplastitcity"}


def _ptr(a):
    return a.ctypes.data_as(ctypes.c_void_p)


def test_cpointer_of_an_adapter_takes_the_result_slot_first(zk, capsule_address):
    f = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p)(
        capsule_address(zk.lamina.getmisesstress._cpointer))
    result = np.zeros(1)
    stress = np.array([10.0, 0.0, 0.0, 0.0, 0.0, 0.0])
    n = np.array([6], dtype=np.int32)
    f(_ptr(result), _ptr(stress), _ptr(n))
    assert result[0] == 10.0


def test_cpointer_of_a_subroutine_is_the_library_routine(zk, capsule_address):
    f = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p)(
        capsule_address(zk.lamina.getprincipals._cpointer))
    ps = np.zeros(3)
    svoigt = np.array([1.0, 2.0, 0.0])
    n = np.array([3], dtype=np.int32)
    f(_ptr(ps), _ptr(svoigt), _ptr(n))
    assert ps.tolist() == [2.0, 1.0, 0.0]


@pytest.mark.parametrize("module", MODULES)
def test_functions_answer_through_their_adapters(zk, module):
    """An adapter entry is a function's: its documentation names a result of the routine's own name."""
    mod = getattr(zk, module)
    for n in table_routines(module):
        first = getattr(mod, n).__doc__.split("\n", 1)[0]
        if n in ADAPTERS and n not in ("getexternaldata", "getderivatef", "getderivateg",
                                       "getstressfromplastitcity"):
            assert first.startswith("%s = %s(" % (n, n)), first
