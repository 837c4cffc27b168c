"""Counts from the caller in checks, extents and text lengths: their sums,
differences and products are formed without wrapping, so a count near the
end of the 4-byte range is refused like any other count that fails its
check, and the library never sees it."""
import numpy as np
import pytest

from fixtures.plies import CFRP_ORTHOTROPIC as PROPS

E = np.eye(3)
BIG = 2 ** 31 - 1


def umat(routine, ndi, nshr, statev=40):
    """A UMAT-list call of a toplevel routine with the given component counts."""
    return lambda zk: getattr(zk.toplevel, routine)(
        np.zeros(6), np.zeros(statev), 0., 0., 0., 0., np.zeros(6), np.zeros(6), 0., np.full(6, 1e-3),
        np.full(6, 1e-4), [.5, 1.5], .1, 293., 0., [0.], [0.], "PLY", ndi, nshr, PROPS, [1., 2, 3], E, 1., 1.,
        E, E, 1, 1, 1, 1, [1, 0, 0, 0], 1)


def umat_sensor(ndi, nshr):
    return lambda zk: zk.toplevel.umat_sensor(
        np.zeros(6), np.zeros(40), 0., 0., 0., 0., np.zeros(6), np.zeros(6), 0., np.full(6, 1e-3),
        np.full(6, 1e-4), [.5, 1.5], .1, 293., 0., [0.], [0.], "PLY", ndi, nshr, PROPS, [1., 2, 3], E, 1., 1.,
        E, E, 1, 1, 1, 1, 1, 1, np.zeros(20), np.zeros(12))


# (call with a count at the end of the range, the same call with a small
# count that fails the same check): both refused alike
@pytest.mark.parametrize("huge, small", [
    (umat("umat_hyper", 6, BIG), umat("umat_hyper", 6, 7)),
    (umat("umat_hyper", BIG, 6), umat("umat_hyper", 7, 6)),
    (umat("umat_hyper", BIG, BIG), umat("umat_hyper", 7, 7)),
    (umat("umat_lamina", 6, BIG), umat("umat_lamina", 6, 7)),
    (umat("umat_lamina", BIG, BIG), umat("umat_lamina", 7, 7)),
    (umat_sensor(6, BIG), umat_sensor(6, 7)),
    (umat_sensor(BIG, BIG), umat_sensor(7, 7)),
])
def test_component_counts_at_the_end_of_the_range_are_refused(zk, zerror, huge, small):
    with pytest.raises(zerror) as small_info:
        small(zk)
    with pytest.raises(zerror) as huge_info:
        huge(zk)
    assert str(huge_info.value) == str(small_info.value)


def vumat_lamina(ndir, nshr, nblock=1):
    """A VUMAT-list call whose arrays have ndir + nshr = 6 components."""
    n = 6
    z = lambda *s: np.zeros(s, order="F")  # noqa: E731
    return lambda zk: zk.toplevel.vumat_lamina(
        ndir, nshr, 0, 0., 0., 1e-3, "PLY", z(nblock, 3), np.ones(nblock), PROPS, np.ones(nblock),
        z(nblock, n), z(nblock, 3), np.zeros(nblock), z(nblock, n), z(nblock, 9), z(nblock, 1), z(nblock, n),
        z(nblock, 8), np.zeros(nblock), np.zeros(nblock), np.zeros(nblock), z(nblock, n), z(nblock, 9),
        z(nblock, 1))


@pytest.mark.parametrize("ndir, nshr", [(7, BIG), (BIG, 7), (-BIG, BIG), (BIG, -BIG)])
def test_extents_summed_from_counts_do_not_wrap(zk, ndir, nshr):
    # ndir + nshr is the second extent of the block's arrays: a sum that
    # wrapped around to 6 would let the library index by the two counts
    with pytest.raises((ValueError, zk.__zelkor_error)):
        vumat_lamina(ndir, nshr)(zk)


@pytest.mark.parametrize("len_cdata", [2 ** 29, 2 ** 30, BIG, -1])
def test_text_lengths_computed_from_counts_do_not_wrap(zk, zerror, len_cdata):
    # cdata has 8 * len_cdata characters and is converted right after
    # len_cdata: 2**29 would wrap to a length of 0, -1 would ask for the
    # length of the value
    args = [None] * 30 + ["ABCDEFGH", len_cdata]
    with pytest.raises(zerror) as info:
        zk.toplevel.hypela_lamina(*args)
    assert str(info.value) == ("string_from_pyobj failed in converting 31st argument`cdata' of "
                               "_zelkor.toplevel.hypela_lamina to C string")
