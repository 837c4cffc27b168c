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
