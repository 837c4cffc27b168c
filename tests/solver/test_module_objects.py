"""Module objects of the solver interface: toplevel, wrapper and iohandling.
Every routine of the three tables has its name, documentation layout and
capsule (the tables themselves are checked in faces/test_tables.py)."""
import ctypes

import pytest

from conftest import table_routines

MODULES = ["toplevel", "wrapper", "iohandling"]


@pytest.mark.parametrize("modname", MODULES)
def test_routine_objects(zk, modname):
    mod = getattr(zk, modname)
    for name in table_routines(modname):
        f = getattr(mod, name)
        assert f.__name__ == "function %s" % name
        lines = f.__doc__.split("\n")
        assert f.__doc__.endswith("\n")
        assert lines[0].endswith(")") and (" = %s(" % name in lines[0] or lines[0].startswith(name + "("))
        assert lines[1:4] == ["", "Wrapper for ``%s``." % name, ""]
        if lines[4] == "Parameters":
            assert lines[5] == "-" * 10
        assert type(f._cpointer).__name__ == "PyCapsule" and f._cpointer is f._cpointer


def capsule_address(capsule):
    get_name = ctypes.pythonapi.PyCapsule_GetName
    get_name.restype, get_name.argtypes = ctypes.c_char_p, [ctypes.py_object]
    get = ctypes.pythonapi.PyCapsule_GetPointer
    get.restype, get.argtypes = ctypes.c_void_p, [ctypes.py_object, ctypes.c_char_p]
    return get(capsule, get_name(capsule))


@pytest.mark.parametrize("modname", MODULES)
def test_capsules_are_distinct(zk, modname):
    mod = getattr(zk, modname)
    addresses = [capsule_address(getattr(mod, n)._cpointer) for n in table_routines(modname)]
    assert len(set(addresses)) == len(addresses) and all(addresses)


def test_function_capsule_holds_the_adapter(zk):
    # the adapter of a function takes the result's storage first
    mod = zk.iohandling
    adapter = ctypes.CFUNCTYPE(None, *[ctypes.POINTER(ctypes.c_int)] * 3)(
        capsule_address(mod.getfreeunitnumber._cpointer))
    result, first, last = ctypes.c_int(-99), ctypes.c_int(100), ctypes.c_int(110)
    adapter(ctypes.byref(result), ctypes.byref(first), ctypes.byref(last))
    assert result.value == mod.getfreeunitnumber(100, 110)


def test_subroutine_capsule_is_the_routine(zk):
    # hypela_lamina's own argument list: d, g, e, de, s, ... error_code, text length
    mod = zk.toplevel
    P = ctypes.c_void_p
    ngens = ctypes.c_int(2)
    d = (ctypes.c_double * 4)(*[5.0] * 4)
    g = (ctypes.c_double * 2)(5.0, 5.0)
    s = (ctypes.c_double * 2)(5.0, 5.0)
    code = ctypes.c_int(7)
    routine = ctypes.CFUNCTYPE(None, *[P] * 43, ctypes.c_size_t)(capsule_address(mod.hypela_lamina._cpointer))
    args = [None] * 43
    args[0], args[1], args[4], args[7], args[42] = (ctypes.cast(d, P), ctypes.cast(g, P), ctypes.cast(s, P),
                                                    ctypes.cast(ctypes.pointer(ngens), P),
                                                    ctypes.cast(ctypes.pointer(code), P))
    routine(*args, 0)
    assert list(d) == [0.0] * 4 and list(g) == [0.0] * 2 and list(s) == [0.0] * 2 and code.value == 0
