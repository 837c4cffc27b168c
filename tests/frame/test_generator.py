"""The wrapper generator's corrections, checked on a small signature file."""
import os
import subprocess
import sys

import pytest

from subprocess_bound import SUBPROCESS_SECONDS

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
DRIVER = os.path.join(ROOT, "python", "tools", "zelkor_f2py.py")

FIXTURE = """
module utility
    subroutine many(a1,a2,a3,a4,a5,a6,a7,a8,a9,a10,a11,a12,a13,a21)
        fortranname many
        integer(kind=4), intent(in) :: a1,a2,a3,a4,a5,a6,a7,a8,a9,a10,a11,a12,a13,a21
    end subroutine many
    subroutine square(a,n,w,v)
        fortranname square
        real(kind=8), dimension(n,n), intent(in) :: a
        integer(kind=4), intent(in) :: n
        real(kind=8), dimension(4), optional, intent(in) :: w = (/0.1,0.2,0.15,0.15/)
        real(kind=8), dimension(2), optional, intent(in), depend(n) :: v = (n, -0.5)
    end subroutine square
    function lead(a,n)
        !zk square: a
        real(kind=8), dimension(n,n), intent(in) :: a
        integer(kind=4), intent(in) :: n
        real(kind=8) :: lead
    end function lead
    subroutine split(x,n,k,y)
        fortranname split
        real(kind=8), dimension(n), intent(in) :: x
        integer(kind=4), intent(in) :: n
        integer(kind=4), intent(in) :: k
        real(kind=8), dimension(n/k), intent(out), depend(n,k) :: y
    end subroutine split
    subroutine copied(q,lambda,p)
        !zk copy of: q = p
        real(kind=8), intent(in) :: lambda
        real(kind=8), dimension(3), intent(in) :: p
        real(kind=8), dimension(3), intent(out) :: q
    end subroutine copied
end module utility
"""


@pytest.fixture(scope="module")
def generated(tmp_path_factory):
    src = tmp_path_factory.mktemp("python")
    out = tmp_path_factory.mktemp("gen")
    (src / "modules.txt").write_text("utility\n")
    (src / "utility.pyf").write_text(FIXTURE)
    headers = tmp_path_factory.mktemp("src")
    (headers / "core").mkdir()
    (headers / "core" / "utility.hpp").write_text("")
    r = subprocess.run([sys.executable, DRIVER, str(src), str(out), str(headers)], capture_output=True, text=True,
                       timeout=SUBPROCESS_SECONDS)
    assert r.returncode == 0, r.stderr + r.stdout
    return ((out / "_zelkormodule.c").read_text(), (out / "_zelkor_init.cpp").read_text(),
            (out / "zelkor_entries" / "utility.hpp").read_text())


def test_ordinals(generated):
    c, _, _ = generated
    for label in ("11th argument (a11)", "12th argument (a12)", "13th argument (a13)",
                  "14th argument (a21)", "1st argument (a1)", "2nd argument (a2)", "3rd argument (a3)"):
        assert label in c
    for wrong in ("11st", "12nd", "13rd"):
        assert wrong not in c


def test_square_matrix_checks_both_extents(generated):
    c, _, _ = generated
    assert 'CHECKSCALAR(shape(a, 0) == n,' in c
    assert 'CHECKSCALAR(shape(a, 1) == n,' in c


def test_marked_square_matrix_may_be_wider(generated):
    c, _, _ = generated
    assert 'CHECKSCALAR(shape(a, 1) >= n,' in c
    assert 'CHECKSCALAR(shape(a, 1) == n,' in c  # unmarked: square() keeps both extents


NO_SQUARE = ("        !zk square: a\n", "")


# (edits of the fixture, each old text replaced by the new one wherever it
# stands; what the refusal names)
@pytest.mark.parametrize("edits, refusal", [
    # a square directive names a square argument of its routine: not a count ...
    ([NO_SQUARE, ("        fortranname square\n", "        fortranname square\n        !zk square: n\n")],
     "square directive"),
    # ... and it stands in a routine, not in the module
    ([NO_SQUARE, ("module utility\n", "module utility\n    !zk square: a\n")], "square directive"),
    # a copy fills a hidden result, not an input, from an input array of the
    # result's type and extents, not a scalar or a name of no argument
    ([("!zk copy of: q = p", "!zk copy of: p = q")], "copy directive"),
    ([("!zk copy of: q = p", "!zk copy of: q = lambda")], "copy directive"),
    ([("!zk copy of: q = p", "!zk copy of: q = r")], "copy directive"),
    # the copy is filled from the input array, converted before it
    ([("        real(kind=8), dimension(3), intent(in) :: p\n        real(kind=8), dimension(3), intent(out) :: q\n",
       "        real(kind=8), dimension(3), intent(out) :: q\n        real(kind=8), dimension(3), intent(in) :: p\n")],
     "q depends on p (its default) but comes before it in the conversion order"),
], ids=["square-of-a-count", "square-outside-a-routine", "copy-into-an-input", "copy-of-a-scalar",
        "copy-of-no-argument", "copy-before-its-array"])
def test_misplaced_directive_is_refused(tmp_path, edits, refusal):
    text = FIXTURE
    for old, new in edits:
        text = text.replace(old, new)
    src = tmp_path / "python"
    src.mkdir()
    (src / "modules.txt").write_text("utility\n")
    (src / "utility.pyf").write_text(text)
    (tmp_path / "src" / "core").mkdir(parents=True)
    (tmp_path / "src" / "core" / "utility.hpp").write_text("")
    r = subprocess.run([sys.executable, DRIVER, str(src), str(tmp_path / "gen"), str(tmp_path / "src")],
                       capture_output=True, text=True, timeout=SUBPROCESS_SECONDS)
    assert r.returncode != 0
    assert refusal in r.stderr + r.stdout


def test_list_default_is_indexed(generated):
    c, _, _ = generated
    assert "ZK_LIST_DEFAULT(double, capi_w_as_array, 0.1,0.2,0.15,0.15)" in c
    assert "(/0.1" not in c.split("Default:")[-1].split("\n", 1)[1]


def test_list_default_may_name_arguments(generated):
    c, _, _ = generated
    fill = c.index("ZK_LIST_DEFAULT(double, capi_v_as_array, n,-0.5)")
    # n is converted before the default that reads it is filled
    assert c.index("int_from_pyobj(&n,") < fill
    assert "Default: (n, -0.5)" in c


def _wrapper_of(c, routine):
    start = c.index("f2py_rout__zelkor_utility_%s(" % routine)
    return c[start:c.index("\n}\n", start)]


def test_copy_of_fills_hidden_result_from_its_argument(generated):
    c, _, hpp = generated
    body = _wrapper_of(c, "copied")
    fill = body.index("q[capi_i++] = ZK_COPY_OF(p, capi_q_as_array);")
    # p is converted first although q stands before it, and q is no parameter
    assert body.index("capi_p_as_array = ndarray_from_pyobj(") < fill
    assert '{"lambda","p",NULL}' in body.replace(" ", "")
    assert ("void copied_(zk::Fixed<double, 3> q, const double* lambda, zk::Fixed<const double, 3> p) noexcept;"
            in hpp)


def test_python_keyword_is_a_parameter_name(generated):
    c, _, _ = generated
    body = _wrapper_of(c, "copied")
    assert "double lambda = 0;" in body and "(*f2py_func)(q,&lambda,p)" in body.replace(" ", "")
    assert "q = copied(lambda,p)" in c


def test_zero_divisor_refused(generated):
    c, _, _ = generated
    assert 'CHECKSCALAR(k != 0,' in c
    assert c.index('CHECKSCALAR(k != 0,') < c.index('y_Dims[0]=zk_extent(((npy_intp)(n))/((npy_intp)(k)))')


def test_init_shims_in_table_order(generated):
    _, cpp, hpp = generated
    assert 'extern "C" void f2pyinitutility_(void* setup)' in cpp
    body = cpp[cpp.index("f2pyinitutility_"):]
    assert body.index("&many_") < body.index("&square_") < body.index("&split_")
    assert '#include "core/utility.hpp"' in cpp
    # the entries' declarations, from the blocks
    assert '#include "zelkor_entries.hpp"' in cpp
    assert ("void square_(const double* a, const int* n, zk::Fixed<const double, 4> w, zk::Fixed<const double, 2> v) "
            "noexcept;" in hpp)


def test_conversion_failures_raise_through_the_frame(generated):
    c, _, _ = generated
    # f2py raises with the pending exception's type, which may take no message alone
    assert "PyErr_SetString(err" not in c
    assert "zelkor_raise_conversion(err, errmess);" in c
