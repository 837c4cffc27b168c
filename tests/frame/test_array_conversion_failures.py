"""Failed conversions of array arguments leave NumPy's dtypes intact."""
import sys

import numpy as np
import pytest


@pytest.mark.parametrize("call,bad", [
    (lambda zk, v: zk.listhandling.real_appendarray2list(3, v, 0), ["a", "b"]),
    (lambda zk, v: zk.listhandling.int_appendarray2list(3, v, 0), None),
    (lambda zk, v: zk.utility.int_inlist(1, v, 2), ["x", "y"]),
])
def test_failed_conversions_keep_dtype_references(zk, call, bad):
    dtypes = [np.dtype("d"), np.dtype("i")]
    before = [sys.getrefcount(d) for d in dtypes]
    for _ in range(1000):
        with pytest.raises((TypeError, ValueError)):
            call(zk, bad)
    assert [sys.getrefcount(d) for d in dtypes] == before
    zk.listhandling.deallocatelist(3, 0)
    zk.listhandling.deallocatelist(3, 1)
