"""A refused array argument leaves NumPy's element types intact."""
import sys

import numpy as np
import pytest


@pytest.mark.parametrize("call", [
    lambda zk: zk.errorhandling.xerr(-2, "m", None, [1.0], [[1]], pyerr=1),
    lambda zk: zk.errorhandling.xerr(-2, "m", [1], [1.0], [[object()]], pyerr=1),
    lambda zk: zk.utility.int_inlist(1, ["x"], 1),
])
def test_refused_array_keeps_type_references(zk, call):
    before = sys.getrefcount(np.dtype(np.int32)), sys.getrefcount(np.dtype(np.float64))
    for _ in range(200):
        with pytest.raises((TypeError, ValueError)):
            call(zk)
    after = sys.getrefcount(np.dtype(np.int32)), sys.getrefcount(np.dtype(np.float64))
    assert after == before
    zk.errorhandling.rsxerr(1)
