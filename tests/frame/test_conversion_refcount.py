"""A refused array argument leaves NumPy's element types intact."""
import gc
import sys

import numpy as np
import pytest


@pytest.fixture
def clean(zk):
    yield
    zk.errorhandling.rsxerr(1)
    zk.listhandling.deallocatelist(3, 0)
    zk.listhandling.deallocatelist(3, 1)


@pytest.mark.parametrize("call", [
    lambda zk: zk.errorhandling.xerr(-2, "m", None, [1.0], [[1]], pyerr=1),
    lambda zk: zk.errorhandling.xerr(-2, "m", [1], [1.0], [[object()]], pyerr=1),
    lambda zk: zk.utility.int_inlist(1, ["x"], 1),
    lambda zk: zk.utility.int_inlist(1, ["x", "y"], 2),
    lambda zk: zk.listhandling.real_appendarray2list(3, ["a", "b"], 0),
    lambda zk: zk.listhandling.int_appendarray2list(3, None, 0),
])
def test_refused_array_keeps_type_references(zk, clean, call):
    dtypes = [np.dtype(np.int32), np.dtype(np.float64)]
    gc.collect()  # garbage of earlier tests holding arrays goes now, not during the loop
    before = [sys.getrefcount(d) for d in dtypes]
    for _ in range(500):
        with pytest.raises((TypeError, ValueError)):
            call(zk)
    assert [sys.getrefcount(d) for d in dtypes] == before
