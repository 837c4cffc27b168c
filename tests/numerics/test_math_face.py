"""Python face of module math: arrays checked against every extent they were
declared with, square matrices wider than their order, conversion order of
the arguments, and sizes computed from extreme integers."""
import numpy as np
import pytest

from conftest import run_python

UNEXPECTED = "unexpected array size: new_size={}, got array with arr_size={}"


@pytest.mark.parametrize("routine,args,new_size,arr_size", [
    ("hadamardproduct", (np.ones((3, 1)), np.zeros(0)), 3, 0),
    ("hadamarddivision", (np.ones((3, 1)), np.zeros(0)), 3, 0),
    ("matrixsum", (np.ones((3, 1)), np.zeros(0)), 3, 0),
    ("matrixsub", (np.ones((3, 1)), np.zeros(0)), 3, 0),
    ("matrixscalarmultiplication", (np.ones((3, 1)), np.zeros(0), 2.0), 3, 0),
    ("matrixshrinkage", (np.ones((3, 1)), np.zeros(0), 0.5), 3, 0),
    ("matrixmodalassurancecriterion", (np.ones((1, 1)), []), 1, 0),
    ("generalmatrixproduct", (1.0, np.ones((3, 1)), np.ones((1, 1)), 1.0, np.zeros(0), "N", "N"), 3, 0),
    ("hadamardproduct", (np.ones((2, 3)), np.zeros((2, 0))), 6, 0),
])
def test_arrays_short_of_their_declared_extents_are_refused(zk, routine, args, new_size, arr_size):
    with pytest.raises(ValueError, match="^" + UNEXPECTED.format(new_size, arr_size)):
        getattr(zk.math, routine)(*args)


def test_arrays_of_lower_rank_with_the_declared_size_still_pass(zk):
    c = zk.math.hadamardproduct(np.ones((3, 1)), np.full(3, 2.0))
    assert c.tolist() == [[2.0], [2.0], [2.0]]
    assert zk.math.matrixsum(np.zeros((1, 1)), 5.0).tolist() == [[5.0]]


@pytest.fixture(scope="module")
def wide():
    """A 3 by 5 column-major array and its leading 3 by 3 block."""
    rng = np.random.default_rng(15)
    m = rng.normal(size=(3, 3))
    block = m @ m.T + 3.0 * np.eye(3)  # symmetric positive definite
    a = np.asfortranarray(np.hstack([block, rng.normal(size=(3, 2))]))
    return a, np.asfortranarray(block)


SQUARE = [
    ("trace", ()), ("ispositivedefinite", ()), ("getnearestpdnorm", ()), ("getfirstminor", (2, 3)),
    ("getprincipleminor", (2,)), ("matrixdiagonal", (1,)), ("matrixdiagonal", (-2,)), ("matrixsymmetrize", ()),
    ("determinant", ()), ("lufactdeterminant", ()),
]


@pytest.mark.parametrize("routine,extra", SQUARE)
def test_wider_square_matrix_uses_its_leading_block(zk, wide, routine, extra):
    a, block = wide
    f = getattr(zk.math, routine)
    assert np.array_equal(f(a, *extra), f(block, *extra))
    assert np.array_equal(f(a, *extra), f(np.ascontiguousarray(a), *extra))


@pytest.mark.parametrize("routine,extra", SQUARE)
def test_narrower_square_matrix_is_refused(zk, zerror, wide, routine, extra):
    with pytest.raises(zerror, match=r"\(shape\((x|sm|a), 1\) >= (n|k)\) failed"):
        getattr(zk.math, routine)(np.ones((3, 2)), *extra)


def test_trace_of_a_wide_array_reads_its_first_columns(zk):
    assert zk.math.trace(np.arange(15.0).reshape(3, 5, order="F")) == 0.0 + 4.0 + 8.0


@pytest.mark.parametrize("call,message", [
    ("droundsf(object(), object())", "_zelkor.math.droundsf() 1st keyword (sig) can't be converted to int"),
    ("vectoramplify(object(), object())", "_zelkor.math.vectoramplify() 2nd argument (c) can't be converted to double"),
    ("matrixamplify(object(), object())", "_zelkor.math.matrixamplify() 2nd argument (c) can't be converted to double"),
    ("vectorscalarmultiplication(object(), object(), object())",
     "_zelkor.math.vectorscalarmultiplication() 3rd argument (c) can't be converted to double"),
    ("matrixscalarmultiplication(object(), object(), object())",
     "_zelkor.math.matrixscalarmultiplication() 3rd argument (c) can't be converted to double"),
    ("matrixshrinkage(object(), object(), object())",
     "_zelkor.math.matrixshrinkage() 3rd argument (alpha) can't be converted to double"),
    ("determinant(object(), pdflag=object())", "_zelkor.math.determinant() 2nd keyword (pdflag) can't be converted to int"),
    ("matrixdiagonal(object(), object())", "_zelkor.math.matrixdiagonal() 2nd argument (k) can't be converted to int"),
])
def test_the_first_argument_in_conversion_order_is_reported(zk, call, message):
    with pytest.raises(TypeError) as info:
        eval(call, {"np": np, **{name: getattr(zk.math, name) for name in dir(zk.math)}})
    assert str(info.value) == message


@pytest.mark.parametrize("call,like", [
    ("math.matrixdiagonal(np.ones((4, 4)), -2**31)", "math.matrixdiagonal(np.ones((4, 4)), -5)"),
    ("math.matrixdiagonal(np.ones((4, 4)), 2**31 - 1)", "math.matrixdiagonal(np.ones((4, 4)), 5)"),
    ("math.polynomialfitting([1.0, 2.0], [1.0, 2.0], 2**31 - 1)", None),
    ("utility.matrixconcatenation(np.ones((2, 2)), np.ones((2, 2)), 2**31 - 1)", None),
    ("utility.matrixconcatenation(np.ones((3, 2)), np.ones((2, 2)), 2**31 - 1, m=2)", None),
])
def test_sizes_from_extreme_integers_are_refused(zk, call, like):
    env = {"np": np, "math": zk.math, "utility": zk.utility}
    with pytest.raises(ValueError) as info:
        eval(call, env)
    if like is not None:  # refused as the same call with a small out-of-range value
        with pytest.raises(ValueError) as small:
            eval(like, env)
        assert str(info.value).split(" but got")[0] == str(small.value).split(" but got")[0]


@pytest.mark.no_sanitizer
def test_text_of_the_largest_length_is_allocated_without_overflow():
    r = run_python("""
import resource
resource.setrlimit(resource.RLIMIT_AS, (1 << 30, resource.getrlimit(resource.RLIMIT_AS)[1]))
import _zelkor
try:
    _zelkor.stringhandling.inistringwithcharacter("a", 2**31 - 1)
except MemoryError as e:
    print("MemoryError", e)
print(len(_zelkor.stringhandling.inistringwithcharacter("a", 5)))
""")
    assert r.returncode == 0, r.stderr[-2000:]
    lines = r.stdout.split("\n")
    assert lines[0].startswith("MemoryError") and lines[1] == "5"
