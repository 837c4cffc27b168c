import numpy as np
import pytest

ELEMENT_TABLES = ("elemlist", "elemkind", "elemnodes")


@pytest.fixture
def element_tables(zk):
    """Makes the element tables (elemlist, elemkind, elemnodes) of `nelem`
    slots and `nnodes` node slots through the elementdata attributes; every
    table is released after the test."""
    ed = zk.elementdata

    def make(nelem=3, nnodes=8, only=ELEMENT_TABLES):
        shapes = {"elemlist": (nelem,), "elemkind": (nelem,), "elemnodes": (nnodes, nelem)}
        for name in only:
            setattr(ed, name, np.zeros(shapes[name], np.int32, order="F"))
        return ed

    yield make
    for name in ELEMENT_TABLES:
        setattr(ed, name, None)


def listed_routines(zk, module):
    """The routines of a module object in the order the module documentation lists them."""
    import re
    entries = re.search(r"  %s --- ([^ ]*)" % module, zk.__doc__).group(1)
    return [e[:-2] for e in entries.rstrip(".").split(",")]


def capsule_address(capsule):
    """The address a routine object's _cpointer capsule holds."""
    import ctypes
    api = ctypes.pythonapi
    api.PyCapsule_GetName.restype = ctypes.c_char_p
    api.PyCapsule_GetName.argtypes = [ctypes.py_object]
    api.PyCapsule_GetPointer.restype = ctypes.c_void_p
    api.PyCapsule_GetPointer.argtypes = [ctypes.py_object, ctypes.c_char_p]
    return api.PyCapsule_GetPointer(capsule, api.PyCapsule_GetName(capsule))
