"""Six-component notations, flips and fourth-order tensors of module lamina."""
import numpy as np
import pytest

VOIGT_PAIRS = [(0, 0), (1, 1), (2, 2), (1, 2), (0, 2), (0, 1)]
NYE = [0, 1, 2, 5, 4, 3]      # Voigt slot of each Nye slot
CYCLIC = [0, 1, 2, 5, 3, 4]   # Voigt slot of each cyclic slot


@pytest.fixture
def lam(zk):
    return zk.lamina


@pytest.fixture
def rng():
    return np.random.default_rng(7)


def test_vector_notations_read_the_upper_triangle(lam, rng):
    q = rng.normal(size=(3, 3))
    voigt = [q[i, j] for i, j in VOIGT_PAIRS]
    assert lam.voigtnotation(q).tolist() == voigt
    assert lam.nyenotation(q).tolist() == [voigt[k] for k in NYE]
    assert lam.cyclicnotation(q).tolist() == [voigt[k] for k in CYCLIC]
    lower = q.copy()
    lower[np.tril_indices(3, -1)] = 99.0
    assert lam.voigtnotation(lower).tolist() == voigt


def test_cauchy_notation_and_back(lam):
    cn = lam.cauchynotation([1, 2, 3, 4, 5, 6])
    assert cn.tolist() == [[1, 6, 5], [6, 2, 4], [5, 4, 3]]
    assert lam.voigtnotation(cn).tolist() == [1, 2, 3, 4, 5, 6]
    assert lam.nyenotation(cn).tolist() == [1, 2, 3, 6, 5, 4]
    assert lam.cyclicnotation(cn).tolist() == [1, 2, 3, 6, 4, 5]


@pytest.mark.parametrize("flip, want", [
    (lambda lam, q: lam.flipvoigtnyenotation(q, 1), [1, 2, 3, 6, 5, 4]),
    (lambda lam, q: lam.flipvoigtcyclicnotation(q, 1, 2), [1, 2, 3, 6, 4, 5]),
    (lambda lam, q: lam.flipvoigtcyclicnotation(q, 1, -1), [1, 2, 3, 6, 4, 5]),
    (lambda lam, q: lam.flipvoigtcyclicnotation(q, 1, 1), [1, 2, 3, 5, 6, 4]),
    (lambda lam, q: lam.flipvoigtcyclicnotation(q, 1, 0), [1, 2, 3, 4, 5, 6]),
    (lambda lam, q: lam.flipvoigtcyclicnotation(q, 1, 3), [1, 2, 3, 4, 5, 6]),
    (lambda lam, q: lam.flipvoigtcyclicnotation(q, 1, -7), [1, 2, 3, 6, 4, 5]),
    (lambda lam, q: lam.flipvoigtcyclicnotation(q, 1, 2147483647), [1, 2, 3, 5, 6, 4]),
])
def test_flip_vectors(lam, flip, want):
    fn = flip(lam, np.arange(1.0, 7.0))
    assert fn.shape == (6, 1) and fn[:, 0].tolist() == want


def test_flip_matrix_moves_rows_and_columns(lam):
    m = np.array([[10.0 * i + j for j in range(1, 7)] for i in range(1, 7)])
    fn = lam.flipvoigtnyenotation(m, 6)
    assert (fn[3, 4], fn[4, 3], fn[4, 5], fn[5, 4]) == (65, 56, 54, 45)
    p = np.array(NYE)
    np.testing.assert_array_equal(fn, m[np.ix_(p, p)])
    c = np.array(CYCLIC)
    np.testing.assert_array_equal(lam.flipvoigtcyclicnotation(m, 6, 2), m[np.ix_(c, c)])


def test_flips_are_their_own_inverses(lam, rng):
    for q, sdim in ((rng.normal(size=6), 1), (rng.normal(size=(6, 6)), 6)):
        q2 = q.reshape(6, sdim)
        np.testing.assert_array_equal(lam.flipvoigtnyenotation(lam.flipvoigtnyenotation(q, sdim), sdim), q2)
        there = lam.flipvoigtcyclicnotation(q, sdim, 2)
        np.testing.assert_array_equal(lam.flipvoigtcyclicnotation(there, sdim, 1), q2)
        back = lam.flipvoigtcyclicnotation(q, sdim, 1)
        np.testing.assert_array_equal(lam.flipvoigtcyclicnotation(back, sdim, 2), q2)


@pytest.mark.parametrize("flip", ["nye", "cyclic"])
@pytest.mark.parametrize("sdim", [0, 2, 3])
def test_flip_unsupported_sdim_records_and_returns_zeros(lam, record, flip, sdim):
    q = np.ones((6, 6))
    if flip == "nye":
        fn = lam.flipvoigtnyenotation(q, sdim)
        msg = "Unsupported extents of Q in FlipVoigtNyeNotation"
    else:
        fn = lam.flipvoigtcyclicnotation(q, sdim, 2)
        msg = "Unsupported extents of Q inFlipVoigtCyclicNotation"
    assert fn.shape == (6, sdim) and not fn.any()
    assert record() == (-2, msg)


def test_flip_refuses_missing_columns_and_negative_sdim(lam, zerror):
    with pytest.raises(zerror, match=r"\(shape\(q, 1\) >= sdim .*failed for 1st argument q"):
        lam.flipvoigtnyenotation(np.ones((6, 3)), 6)
    with pytest.raises(zerror, match="failed for 1st argument q"):
        lam.flipvoigtcyclicnotation(np.ones((6, 0)), 1, 2)
    with pytest.raises(ValueError):
        lam.flipvoigtnyenotation(np.ones((6, 6)), -1)


def test_tensor_components(lam):
    assert lam.gettensorcomponents([1, 2, 3, 4, 5, 6]) == (1, 2, 3, 6, 5, 4)
    assert lam.gettensorcomponents([1, 2, 3, 4, 5, 6], shearfactor=0.5) == (1, 2, 3, 3, 2.5, 2)
    assert lam.gettensorcomponents([1, 2, 3]) == (1, 2, 0, 3, 0, 0)
    assert lam.gettensorcomponents([1, 2, 3], 3, 0.5) == (1, 2, 0, 1.5, 0, 0)
    assert lam.gettensorcomponents([1, 2, 3, 4], shearfactor=2) == (1, 2, 3, 8, 0, 0)


@pytest.mark.parametrize("n", [0, 1, 2, 5])
def test_short_vectors_are_refused(lam, zerror, n):
    v = np.ones(n)
    for call in (lam.gettensorcomponents, lam.getmisesstress, lam.getmisesflow, lam.getprincipals):
        with pytest.raises(zerror, match=r"\(n\w+ == 3 \|\| n\w+ == 4 \|\| n\w+ >= 6\) failed"):
            call(v)
    if n < 3:
        for call in (lam.gettrace, lam.gethydrostaticpressure, lam.getmeanstress):
            with pytest.raises(zerror, match=r"\(nstress >= 3\) failed for 1st keyword nstress"):
                call(v)


def test_voigt_matrix_to_tensor_and_back(lam, rng):
    csix = rng.normal(size=(6, 6))
    c4 = lam.gettensorfromvoigtstiffness(csix)
    assert c4[0, 1, 0, 0] == csix[5, 0] and c4[1, 0, 0, 0] == 0.0
    for i, j, k, l in np.ndindex(3, 3, 3, 3):
        if i > j or k > l:
            assert c4[i, j, k, l] == 0.0
        else:
            assert c4[i, j, k, l] == csix[VOIGT_PAIRS.index((i, j)), VOIGT_PAIRS.index((k, l))]
    np.testing.assert_array_equal(lam.getvoigtstiffnessfromtensor(c4), csix)


def test_tensor_to_voigt_reads_the_smaller_index_first(lam, rng):
    c4 = rng.normal(size=(3, 3, 3, 3))
    csix = lam.getvoigtstiffnessfromtensor(c4)
    want = [[c4[VOIGT_PAIRS[a] + VOIGT_PAIRS[b]] for b in range(6)] for a in range(6)]
    np.testing.assert_array_equal(csix, want)
    assert csix[3, 0] == c4[1, 2, 0, 0] and csix[0, 5] == c4[0, 0, 0, 1]
