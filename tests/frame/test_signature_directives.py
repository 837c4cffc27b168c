"""The directives of the signature files, each as the generator documents it:
the conversion order of the declarations or of an order line, family lines
that give a member its own checks, templated blocks written out once per
type, and the process endings a block declares."""
import os
import re
import subprocess
import sys

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DRIVER = os.path.join(ROOT, "python", "tools", "zelkor_f2py.py")
sys.path.insert(0, os.path.join(ROOT, "python", "tools"))
from zelkor_gen import join  # noqa: E402

PYF = """
python module drive__user__routines
    interface
        subroutine law(stress,ndi)
            !zk capsule: probe.umatx
            real(kind=8), dimension(3) :: stress
            integer(kind=4) :: ndi
        end subroutine law
    end interface
end python module drive__user__routines
module probe
    subroutine ordered(a,n,s,t)
        !zk order: t, n, a, s
        real(kind=8), dimension(n), intent(in), depend(n) :: a
        integer(kind=4), intent(in) :: n
        real(kind=8), intent(in) :: s
        real(kind=8), intent(in) :: t
    end subroutine ordered
    subroutine declared(a,n,s,t)
        real(kind=8), intent(in) :: s
        integer(kind=4), intent(in) :: n
        real(kind=8), intent(in) :: t
        real(kind=8), dimension(n), intent(in), depend(n) :: a
    end subroutine declared
    subroutine umatx(stress,ndi)
        !zk endings: memory
        !zk binding: zk::probe::law(stress, ndi)
        real(kind=8), dimension(3), intent(in,out) :: stress
        integer(kind=4), intent(in), check(ndi >= 0) :: ndi
    end subroutine umatx
    !zk family umatx: umaty
    !zk with ndi: check(ndi == 3), check(ndi <= 3)
    !zk endings: lapack
    !zk binding: zk::probe::law_y(stress, ndi)
    !zk family umatx: umatz
    !zk variants: <type> = integer(kind=4) | real(kind=8) | complex(kind=8); <prefix> = int | real | cmplx; <letter> = i | f | c
    subroutine <prefix>_swap(a,b)
        fortranname <letter>swap
        <type>, intent(in,out) :: a
        <type>, intent(in,out) :: b
    end subroutine <prefix>_swap
    !zk variants begin: <type> = integer(kind=4) | real(kind=8); <prefix> = int | real
    !zk variants: <what> = vector | matrix; <shape> = : | :,:
    subroutine <prefix>_fill<what>(a,lambda)
        <type>, dimension(<shape>), intent(in,out) :: a
        <type>, intent(in) :: lambda
    end subroutine <prefix>_fill<what>
    subroutine <prefix>_last(x)
        <type>, intent(in) :: x
    end subroutine <prefix>_last
    !zk variants end
    subroutine drive(law,stress)
        use drive__user__routines
        external law
        real(kind=8), dimension(3), intent(in,out) :: stress
    end subroutine drive
end module probe
"""


def write(tmp_path, pyf):
    py, src = tmp_path / "python", tmp_path / "src"
    (src / "probe").mkdir(parents=True, exist_ok=True)
    py.mkdir(exist_ok=True)
    (src / "probe" / "probe.hpp").write_text("")
    (py / "modules.txt").write_text("probe\n")
    (py / "probe.pyf").write_text(pyf)
    return py


def generate(tmp_path, pyf):
    py = write(tmp_path, pyf)
    gen = tmp_path / "gen"
    return subprocess.run([sys.executable, DRIVER, str(py), str(gen), str(tmp_path / "src")],
                          capture_output=True, text=True), gen


def section(c, name):
    m = re.search(r"/\*+ %s \*+/\n.*?/\*+ end of %s \*+/" % (name, name), c, re.S)
    assert m, name
    return m.group(0)


def conversion_order(c, name):
    return re.findall(r"/\* Processing variable (\w+) \*/", section(c, name))


@pytest.fixture(scope="module")
def generated(tmp_path_factory):
    r, gen = generate(tmp_path_factory.mktemp("directives"), PYF)
    assert r.returncode == 0, r.stderr + r.stdout
    return (gen / "_zelkormodule.c").read_text()


@pytest.mark.parametrize("routine, order", [
    ("ordered", ["t", "n", "a", "s"]),   # the order line, not the declarations
    ("declared", ["s", "n", "t", "a"]),  # the declarations, not the argument list
])
def test_conversion_order_is_the_declared_one(generated, routine, order):
    assert conversion_order(generated, routine) == order


def test_family_member_with_its_own_checks(generated):
    model, own, plain = (section(generated, r) for r in ("umatx", "umaty", "umatz"))
    assert plain == model.replace("umatx", "umatz")
    assert "CHECKSCALAR(ndi >= 0," in model
    assert "ndi >= 0" not in own
    assert "CHECKSCALAR(ndi == 3," in own and "CHECKSCALAR(ndi <= 3," in own
    # apart from its checks, the member is the routine under its own name
    drop = re.compile(r"\n[^\n]*CHECKSCALAR\(.*?\} else \{", re.S)
    assert drop.sub("", own) == drop.sub("", model).replace("umatx", "umaty")


def test_templated_blocks_written_out_in_order(generated):
    table = generated[generated.index("static FortranDataDef f2py_probe_def[]"):]
    names = re.findall(r'\{"(\w+)",-1', table)
    assert names == ["ordered", "declared", "umatx", "umaty", "umatz", "int_swap", "real_swap", "cmplx_swap",
                     "int_fillvector", "int_fillmatrix", "int_last", "real_fillvector", "real_fillmatrix",
                     "real_last", "drive"]
    for prefix, ctype in (("int", "int"), ("real", "double"), ("cmplx", "complex_double")):
        swap = section(generated, prefix + "_swap")
        assert re.search(r"\n    %s a\b" % ctype, swap) and re.search(r"\n    %s b\b" % ctype, swap), prefix
    assert "rank-2 array('d') with bounds (f2py_a_d0,f2py_a_d1)" in section(generated, "real_fillmatrix")


def test_joined_directives(tmp_path):
    joined = join.join_signatures(str(write(tmp_path, PYF)))
    assert joined.endings == {("probe", "umatx"): ["memory"], ("probe", "umaty"): ["lapack"],
                              ("probe", "umatz"): ["memory"]}
    assert joined.orders == {("probe", "ordered"): ["t", "n", "a", "s"]}
    # a member's entry is its own: the routine's binding is not copied
    assert joined.bindings == {("probe", "umatx"): "zk::probe::law(stress, ndi)",
                               ("probe", "umaty"): "zk::probe::law_y(stress, ndi)"}
    # the plain member stands in for its routine; the one with its own checks does not
    assert joined.capsules == {"cb_law_in_drive__user__routines": ["probe.umatx", "probe.umatz"]}


REFUSED = [
    # conversion order
    ("        !zk order: t, n, a, s\n", "        !zk order: t, n, a, s, x\n", "the order line names x, no argument"),
    ("        !zk order: t, n, a, s\n", "        !zk order: t, n, a\n", "the order line leaves out s"),
    ("        !zk order: t, n, a, s\n", "        !zk order: t, n, a, s, t\n", "names t more than once"),
    ("        !zk order: t, n, a, s\n", "        !zk order: t, a, n, s\n",
     "probe.ordered: a depends on n (its depend()) but comes before it in the conversion order"),
    ("        real(kind=8), intent(in) :: s\n        integer(kind=4), intent(in) :: n\n",
     "        real(kind=8), intent(in), check(s < t) :: s\n        integer(kind=4), intent(in) :: n\n",
     "probe.declared: s depends on t (a check) but comes before it"),
    # family lines
    ("    !zk family umatx: umaty\n", "", "a with line must follow a family line"),
    ("    !zk with ndi: check(ndi == 3), check(ndi <= 3)\n", "    !zk with nshr: check(nshr == 3)\n",
     "family member umaty: with line for nshr, no argument declared by umatx"),
    ("    !zk with ndi: check(ndi == 3), check(ndi <= 3)\n", "    !zk with ndi: ndi == 3\n",
     "expected check(...) clauses"),
    ("    !zk with ndi: check(ndi == 3), check(ndi <= 3)\n",
     "    !zk with ndi: check(ndi == 3)\n    !zk with ndi: check(ndi <= 3)\n", "two with lines for ndi"),
    # templated blocks
    ("<letter> = i | f | c", "<letter> = i | f", "the rules give different numbers of values"),
    ("<letter> = i | f | c", "<letter> = i | f | c; <kind> = 4 | 8 | 8", "rule <kind>: its mark is not used"),
    ("    !zk variants end\n", "", "'variants begin' without 'variants end'"),
    ("    subroutine <prefix>_swap(a,b)\n", "\n    subroutine <prefix>_swap(a,b)\n",
     "a variants line must stand right before a routine block"),
    # process endings
    ("        !zk endings: memory\n", "        !zk endings: memory, segfault\n",
     "umatx: endings line names segfault, no process ending of the system"),
    ("    !zk endings: lapack\n", "    !zk endings: lapack\n    !zk endings: memory\n",
     "family member umaty: more than one endings line"),
]


@pytest.mark.parametrize("old, new, words", REFUSED, ids=[w for _, _, w in REFUSED])
def test_faulty_directives_stop_the_generator(tmp_path, old, new, words):
    assert old in PYF
    r, _ = generate(tmp_path, PYF.replace(old, new, 1))
    assert r.returncode != 0
    assert words in r.stderr + r.stdout, r.stderr + r.stdout
