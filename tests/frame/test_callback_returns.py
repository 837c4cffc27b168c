"""What a Python callback returns is taken back through the same array
creation as every argument: an array whose element count differs from the
declared count is refused with the conversion's error, whatever the runtime
would settle for it, and a failed conversion leaves neither a leaked
reference nor a message built on stray bytes."""
import gc
import sys

import numpy as np
import pytest

from fixtures.plies import CFRP_ORTHOTROPIC as PROPS

E = np.eye(3)


def muesli(zk, returned, nstatv):
    """The bridge with a function returning returned; the library's state
    vector has nstatv values (1, 2, ...)."""
    return zk.wrapper.muesli_to_abq_umat(
        lambda *a: returned, np.zeros(6), np.arange(1.0, nstatv + 1), 0., 0., 0., 0., np.zeros(6), np.zeros(6),
        0., np.full(6, 1e-3), np.full(6, 1e-4), [.5, 1.5], .1, 293., 0., [0.], [0.], "PLY", 3, 3, PROPS,
        [1., 2, 3], E, 1., 1., E, E, 1, 1, 1, 1, [1, 0, 0, 0], 1, 5)


def size_error(expected, got):
    return "unexpected array size: new_size=%d, got array with arr_size=%d\n" % (expected, got)


# (returned state, declared count, the conversion's error; None: taken back)
@pytest.mark.parametrize("returned, nstatv, error", [
    ((1.0,), 0, size_error(0, 1)),                    # one value for none
    ((np.ones(1),), 0, size_error(0, 1)),
    ((np.ones((1, 1)),), 0, size_error(0, 1)),        # of another rank
    ((np.ones(3),), 4, " -- 0-th dimension must be fixed to 4 but got 3"),   # too few
    ((np.ones(5),), 4, " -- 0-th dimension must be fixed to 4 but got 5"),   # too many
    ((np.ones((2, 2)),), 4, "too many axes: 2 (effrank=2), expected rank=1\n"),
    ((np.ones(0),), 4, size_error(4, 0)),             # empty
    ((np.ones(0),), 0, size_error(1, 0)),             # the runtime's rule for an extent of 0
    (([7.0] * 4,), 4, None),
    ((np.ones((4, 1)),), 4, None),
])
def test_returned_state_needs_its_declared_count(zk, returned, nstatv, error):
    if error is None:
        out = muesli(zk, returned, nstatv)
        np.testing.assert_array_equal(out[1], np.asarray(returned[0], dtype=float).ravel())
        return
    with pytest.raises(ValueError) as info:
        muesli(zk, returned, nstatv)
    assert str(info.value) == error


@pytest.mark.parametrize("returned, exc", [
    ((["a", "b", "c", "d"],), ValueError),       # not numbers
    ((object(),), TypeError),
    (([object()] * 4,), TypeError),
    ((np.ones(7),), ValueError),                  # wrong count, the message names the extents
])
def test_failed_conversions_leave_no_trace(zk, returned, exc):
    dtype = np.dtype(np.float64)
    gc.collect()  # garbage of earlier tests holding float64 arrays goes now, not during the loop
    before = sys.getrefcount(dtype)
    messages = set()
    for _ in range(50):
        with pytest.raises(exc) as info:
            muesli(zk, returned, 4)
        messages.add(str(info.value))
    assert len(messages) == 1                     # no text accumulating across calls
    (message,) = messages
    assert message.isascii() and "\x00" not in message
    assert sys.getrefcount(dtype) == before       # the float64 description keeps its references
