"""Section geometry and ply strains of module laminate."""
import numpy as np
import pytest

MARK = 2147483647


def heights(t):
    """Bottom and middle of every ply, then the top of the last, from the mid-plane."""
    t = np.asarray(t, float)
    bottom = np.concatenate([[0.0], np.cumsum(t)[:-1]]) - t.sum() / 2
    z = np.empty(2 * len(t) + 1)
    z[0:-1:2], z[1:-1:2], z[-1] = bottom, bottom + t / 2, t.sum() / 2
    return z


def test_sections_of_three_and_two_plies_and_marker_sections(zk):
    sl = np.array([[1, 2, 3, MARK], [4, 5, MARK, MARK], [MARK, MARK, MARK, MARK], [MARK, 6, 7, MARK]],
                  np.int32).T.copy(order="F")
    t = np.asfortranarray([[0.1, 0.2, 0.3, 9.0], [0.4, 0.1, 7.0, 9.0], [1.0] * 4, [1.0] * 4]).T
    z = zk.laminate.getsectionzcoord(sl, t)
    assert z.shape == (9, 4)
    np.testing.assert_allclose(z[:7, 0], heights([0.1, 0.2, 0.3]), atol=1e-15)
    np.testing.assert_allclose(z[:5, 1], heights([0.4, 0.1]), atol=1e-15)
    assert not z[7:, 0].any() and not z[5:, 1].any()
    assert not z[:, 2].any() and not z[:, 3].any()


def test_marker_given_as_minus_one(zk):
    sl = np.asfortranarray([[1, -1], [MARK, MARK]], np.int32).T
    t = np.full((2, 2), 0.5, order="F")
    z = zk.laminate.getsectionzcoord(sl, t, defint=-1)
    np.testing.assert_allclose(z[:, 0], [-0.25, 0, 0.25, 0, 0])
    np.testing.assert_allclose(z[:, 1], heights([0.5, 0.5]))  # 2147483647 is an id now
    np.testing.assert_array_equal(zk.laminate.getsectionzcoord(sl, t)[:, 1], 0)


@pytest.mark.parametrize("angle, slot", [(0.0, 0), (90.0, 1)])
def test_section_strain_under_curvature(zk, angle, slot):
    t = np.array([0.2, 0.3, 0.1])
    o = np.array([angle] * 3)
    e = zk.laminate.getsectionstrain(np.array([0, 0, 0, 1.0, 0, 0]), o, t)
    assert e.shape == (3, 9)
    z = heights(t)
    expected = np.array([z[2 * k + p] for k in range(3) for p in range(3)])
    np.testing.assert_allclose(e[slot], expected, atol=1e-15)
    np.testing.assert_allclose(np.delete(e, slot, axis=0), 0, atol=1e-15)


def test_section_strain_against_strain_transformation(zk):
    rng = np.random.default_rng(3)
    t, o, se = rng.uniform(0.1, 0.3, 4), rng.uniform(-90, 90, 4), rng.normal(size=6)
    ref = t.sum() / 2
    e = zk.laminate.getsectionstrain(se, o, t, reference=ref)
    z = heights(t) - ref
    assert z[0] == pytest.approx(-t.sum())
    for k in range(4):
        c, s = np.cos(np.radians(o[k])), np.sin(np.radians(o[k]))
        tm = np.array([[c * c, s * s, s * c], [s * s, c * c, -s * c], [-2 * s * c, 2 * s * c, c * c - s * s]])
        for p in range(3):
            lam = se[:3] + z[2 * k + p] * se[3:]
            np.testing.assert_allclose(e[:, 3 * k + p], tm @ lam, rtol=1e-12, atol=1e-14)
    np.testing.assert_array_equal(zk.laminate.getsectionstrain(se, o, t), zk.laminate.getsectionstrain(se, o, t, 4, 0.0))


def test_ply_strain(zk):
    se = np.array([1.0, 2.0, 3.0, 4.0, 5.0, 6.0])
    z = np.array([-0.5, 0.0, 0.25])
    np.testing.assert_allclose(zk.laminate.getplystrain(se, z), se[:3, None] + np.outer(se[3:], z))


def stresses(n):
    return np.asfortranarray(np.arange(1.0, 6 * n + 1).reshape(n, 6).T)


@pytest.mark.parametrize("counts, nz, points", [
    ([3, 3, 3], 9, [1, 3, 4, 6, 7, 9]),
    ([2, 4], 6, [1, 2, 3, 6]),
    ([1, 2, 1], 4, [1, 1, 2, 3, 4, 4]),  # a ply of one point: bottom and top alike
    ([3, 3, 3], 7, [1, 3, 4, 6, 7, 7]),  # counts beyond nzcrd
    ([3, 5], 3, [1, 0, 0, 3]),  # the top of ply 1 would be the last point: left 0
])
def test_ply_bottom_top_stress(zk, counts, nz, points):
    s = stresses(nz)
    sbt = zk.laminate.getplybottomtopstress(s, np.array(counts, np.int32))
    expected = np.column_stack([s[:, p - 1] if p else np.zeros(6) for p in points])
    np.testing.assert_array_equal(sbt, expected)


@pytest.mark.parametrize("sestress, counts", [
    (np.zeros((6, 0)), [1]),
    (np.zeros((6, 3)), []),
    (np.zeros((6, 3)), [2, 0, 1]),
    (np.zeros((6, 5)), [2, 2]),
])
def test_bottom_top_stress_refuses_counts_that_miss_the_points(zk, zerror, sestress, counts):
    with pytest.raises(zerror, match="failed for .*keyword (nzcrd|nplies)"):
        zk.laminate.getplybottomtopstress(np.asfortranarray(sestress), np.array(counts, np.int32))


@pytest.mark.parametrize("seed", range(4))
def test_heights_are_the_per_ply_heights(zk, seed):
    """Random stacks (up to 300 plies, thicknesses over four decades, sections
    of random lengths, a random reference): the section heights and the
    heights in the section strains are those of getplyzcoord ply by ply, bit
    for bit."""
    rng = np.random.default_rng(seed)
    nplies, nsec = int(rng.integers(1, 300)), 4
    t = np.asfortranarray(10.0 ** rng.uniform(-3, 1, (nplies, nsec)))
    sl = np.ones((nplies, nsec), np.int32, order="F")
    used = [nplies, *rng.integers(0, nplies + 1, nsec - 1)]
    for sec, m in enumerate(used):
        sl[m:, sec] = MARK
    z = zk.laminate.getsectionzcoord(sl, t)
    ply_z = zk.laminate.getplyzcoord
    for sec, m in enumerate(used):
        want = np.zeros(2 * nplies + 1)
        if m > 0:
            ts = t[:m, sec].copy()
            want[:2 * m:2] = [ply_z(ts, k, 0) for k in range(1, m + 1)]
            want[1:2 * m:2] = [ply_z(ts, k, 1) for k in range(1, m + 1)]
            want[2 * m] = ply_z(ts, m, 2)
        assert z[:, sec].tolist() == want.tolist()
    # pure curvature about x at 0-degree plies: eps11 is the height itself
    ref = rng.uniform(-1.0, 1.0)
    e = zk.laminate.getsectionstrain(np.array([0, 0, 0, 1.0, 0, 0]), np.zeros(nplies), t[:, 0], reference=ref)
    want = [ply_z(t[:, 0].copy(), k, p) - ref for k in range(1, nplies + 1) for p in range(3)]
    assert e[0].tolist() == want
