"""The directives of the signature files, each as the generator documents it:
the conversion order of the declarations or of an order line, family lines
that give a member its own checks, templated blocks written out once per
type, the process endings a block declares, and the library entries of
binding lines (each argument handed to the typed function in the form its
declaration gives, the value stored where the binding says, an optional
number left out by a C caller taking its default)."""
import os
import re
import shutil
import subprocess
import sys

import pytest

from subprocess_bound import SUBPROCESS_SECONDS

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DRIVER = os.path.join(ROOT, "python", "tools", "zelkor_f2py.py")
CXX = shutil.which("g++")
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
    !zk variants: <t> = integer(kind=4) | real(kind=8) | complex(kind=8); <prefix> = int | real | cmplx; <l> = i | f | c
    subroutine <prefix>_swap(a,b)
        fortranname <l>swap
        <t>, intent(in,out) :: a
        <t>, intent(in,out) :: b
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


def write(tmp_path, pyf, header=""):
    py, src = tmp_path / "python", tmp_path / "src"
    (src / "probe").mkdir(parents=True, exist_ok=True)
    py.mkdir(exist_ok=True)
    (src / "probe" / "probe.hpp").write_text(header)
    (py / "modules.txt").write_text("probe\n")
    (py / "probe.pyf").write_text(pyf)
    return py


def generate(tmp_path, pyf):
    py = write(tmp_path, pyf)
    gen = tmp_path / "gen"
    return subprocess.run([sys.executable, DRIVER, str(py), str(gen), str(tmp_path / "src")],
                          capture_output=True, text=True, timeout=SUBPROCESS_SECONDS), gen


def section(c, name):
    m = re.search(r"/\*+ %s \*+/\n.*?/\*+ end of %s \*+/" % (name, name), c, re.S)
    assert m, name
    # without the #line directives, which give each its own place
    return re.sub(r"\n#line [^\n]*", "", m.group(0))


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


# The directives of a callback block placed in one walk: each at its callback
# (one outside the block's only callback is that callback's), refused where
# its callback cannot be told or where it stands outside a callback block.
TWO_CALLBACKS = PYF.replace("""            integer(kind=4) :: ndi
        end subroutine law
""", """            integer(kind=4) :: ndi
        end subroutine law
        subroutine yieldfn(f,stress)
            !zk note: f is the yield function's value
            real(kind=8) :: f
            real(kind=8), dimension(3) :: stress
        end subroutine yieldfn
""")


@pytest.mark.parametrize("pyf, old, new, placed", [
    (PYF, "    interface\n        subroutine law(", "    !zk note: a law of the stress\n"
     "    !zk copy back: stress\n    interface\n        subroutine law(",
     dict(notes={"cb_law_in_drive__user__routines": ["a law of the stress"]},
          owned={"cb_law_in_drive__user__routines": ["stress"]})),
    (TWO_CALLBACKS, "            !zk capsule: probe.umatx\n", "            !zk capsule: probe.umatx\n"
     "            !zk copy back: stress, ndi\n",
     dict(notes={"cb_yieldfn_in_drive__user__routines": ["f is the yield function's value"]},
          owned={"cb_law_in_drive__user__routines": ["stress", "ndi"]})),
], ids=["outside the only callback", "in either of two callbacks"])
def test_callback_directives_placed(tmp_path, pyf, old, new, placed):
    assert pyf.count(old) == 1
    joined = join.join_signatures(str(write(tmp_path, pyf.replace(old, new))))
    assert joined.capsules == {"cb_law_in_drive__user__routines": ["probe.umatx", "probe.umatz"]}
    assert (joined.notes, joined.owned, joined.twins) == (placed["notes"], placed["owned"], {})


@pytest.mark.parametrize("pyf, old, new, words", [
    (TWO_CALLBACKS, "    interface\n        subroutine law(", "    !zk note: whose?\n    interface\n"
     "        subroutine law(", "drive__user__routines: a directive outside a callback's subroutine block"),
    (PYF, "        !zk order: t, n, a, s\n", "        !zk order: t, n, a, s\n        !zk note: stray\n",
     "a capsule or note directive must stand inside a __user__routines block"),
    (PYF, "            !zk capsule: probe.umatx\n", "            !zk capsule: probe.umatx\n"
     "            !zk copy back: stress ndi\n", "drive__user__routines: copy back directive 'stress ndi': expected"
     " argument names"),
    (PYF, "    !zk family umatx: umatz\n", "    !zk square: stress\n    !zk family umatx: umatz\n",
     "a square directive must stand inside a routine block"),
], ids=["outside either of two callbacks", "a callback's in a routine", "copy back of no names",
        "a routine's between blocks"])
def test_misplaced_directives_stop_the_joiner(tmp_path, pyf, old, new, words):
    assert pyf.count(old) == 1
    with pytest.raises(SystemExit) as e:
        join.join_signatures(str(write(tmp_path, pyf.replace(old, new))))
    assert str(e.value) == "%s: %s" % (tmp_path / "python" / "probe.pyf", words)


# the typed functions of the probe module, with what they compute
ENTRY_HEADER = """#pragma once
#include <span>
#include <string_view>
#include "core/fortran.hpp"
namespace zk::probe {
inline double scaled(double x, double factor) { return x * factor; }
inline bool positive(double x) { return x > 0; }
inline int length(std::string_view s) { return static_cast<int>(s.size()); }
inline void shout(std::span<char> out) { for (char& c : out) c = '!'; }
inline double trace3(const SMat<3, 3>& m) { return m(0, 0) + m(1, 1) + m(2, 2); }
inline SVec<2> swapped(const SVec<2>& v) { return {{v[1], v[0]}}; }
inline void fill_rows(Mat m, CVec v) {
    for (std::ptrdiff_t j = 0; j < m.cols; ++j)
        for (std::ptrdiff_t i = 0; i < m.rows; ++i) m(i, j) = v[i] + 10.0 * j;
}
inline void bump(int& k) { k += 1; }
inline void scale6(Mat m, double f) {
    for (std::ptrdiff_t j = 0; j < m.cols; ++j)
        for (int i = 0; i < 6; ++i) m(i, j) *= f;
}
// a composite argument and a value of several members
struct Columns {
    CVec x, y;
    Columns(CVec a, CVec b) : x(a), y(b) {}
};
struct Picked {
    double sum;
    SVec<2> ends;
};
inline Picked picked(const Columns& c, const std::array<int, 2>& k) {
    return {c.x[k[0] - 1] + c.y[k[1] - 1], {{c.x[c.x.size() - 1], c.y[c.y.size() - 1]}}};
}
// an array of three extents as a matrix of its first by the others
inline double last_corner(CMat m) { return 100.0 * static_cast<double>(m.cols) + m(m.rows - 1, m.cols - 1); }
}
"""

ENTRY_PYF = """
module probe
    function scaled(x,factor)
        !zk binding: zk::probe::scaled(x, factor)
        real(kind=8), intent(in) :: x
        real(kind=8), optional, intent(in) :: factor=2.5
        real(kind=8) :: scaled
    end function scaled
    subroutine positive(flag,x)
        !zk binding: flag = zk::probe::positive(x)
        real(kind=8), intent(in) :: x
        logical(kind=1), intent(out) :: flag
    end subroutine positive
    function length(s)
        !zk binding: zk::probe::length(s)
        character*(*), intent(in) :: s
        integer(kind=4) :: length
    end function length
    subroutine shout(out)
        !zk binding: zk::probe::shout(out)
        character*8, intent(out) :: out
    end subroutine shout
    subroutine trace3(t,m)
        !zk binding: t = zk::probe::trace3(m)
        real(kind=8), dimension(3,3), intent(in) :: m
        real(kind=8), intent(out) :: t
    end subroutine trace3
    subroutine swapped(w,v)
        !zk binding: w = zk::probe::swapped(v)
        real(kind=8), dimension(2), intent(in) :: v
        real(kind=8), dimension(2), intent(out) :: w
    end subroutine swapped
    subroutine fill_rows(m,v,n,k)
        !zk binding: zk::probe::fill_rows(m, v)
        real(kind=8), dimension(n), intent(in) :: v
        integer(kind=4), optional, intent(in), check(shape(v, 0) == n), depend(v) :: n=shape(v, 0)
        integer(kind=4), intent(in) :: k
        real(kind=8), dimension(n,k + 1), intent(out), depend(n,k) :: m
    end subroutine fill_rows
    subroutine bump(k,note)
        !zk binding: zk::probe::bump(k)
        integer(kind=4), intent(in,out) :: k
        integer(kind=4), intent(in) :: note
    end subroutine bump
    subroutine scale6(s,f,n)
        !zk binding: zk::probe::scale6(s, f)
        real(kind=8), dimension(6,n), intent(in,out) :: s
        real(kind=8), intent(in) :: f
        integer(kind=4), optional, intent(in), check(shape(s, 1) == n), depend(s) :: n=shape(s, 1)
    end subroutine scale6
    subroutine picked(total,ends,x,y,k,n)
        !zk binding: total, ends = zk::probe::picked(zk::probe::Columns(x, y), k)
        real(kind=8), intent(out) :: total
        real(kind=8), dimension(2), intent(out) :: ends
        real(kind=8), dimension(n), intent(in) :: x
        integer(kind=4), optional, intent(in), check(shape(x, 0) == n), depend(x) :: n=shape(x, 0)
        real(kind=8), dimension(n), intent(in), depend(n) :: y
        integer(kind=4), dimension(2), intent(in) :: k
    end subroutine picked
    function lastcorner(m,n)
        !zk binding: zk::probe::last_corner(m)
        real(kind=8), dimension(2,3,n), intent(in) :: m
        integer(kind=4), optional, intent(in), check(shape(m, 2) == n), depend(m) :: n=shape(m, 2)
        real(kind=8) :: lastcorner
    end function lastcorner
end module probe
"""

# calls of the generated entries through their C declarations
MAIN = r"""
#include <cstdio>
#include <cstring>
#include "zelkor_entries.hpp"
int main() {
    const double x = 4.0, three = 3.0;
    std::printf("scaled %g %g\n", scaled_(&x, &three), scaled_(&x, nullptr));
    zk::lgl flag = 7;
    const double neg = -1.0;
    positive_(&flag, &x);
    std::printf("positive %d", flag);
    positive_(&flag, &neg);
    std::printf(" %d\n", flag);
    std::printf("length %d %d\n", length_("abcde", 5), length_(nullptr, 5));
    char out[9] = "........";
    shout_(out, 3);
    std::printf("shout %s\n", out);
    const double m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    double t = 0;
    trace3_(&t, m);
    const double v[2] = {1.0, 2.0};
    double w[2] = {0, 0};
    swapped_(w, v);
    std::printf("trace %g swapped %g %g\n", t, w[0], w[1]);
    const int n = 2, k = 1;
    double rows[4] = {0, 0, 0, 0};
    fill_rows_(rows, v, &n, &k);
    std::printf("rows %g %g %g %g\n", rows[0], rows[1], rows[2], rows[3]);
    int c = 41;
    bump_(&c, nullptr);
    double s[12];
    for (int i = 0; i < 12; ++i) s[i] = i;
    const double half = 0.5;
    const int cols = 2;
    scale6_(s, &half, &cols);
    std::printf("bump %d scale6 %g %g\n", c, s[1], s[11]);
    const double px[3] = {1, 2, 3}, py[3] = {10, 20, 30};
    const int npx = 3, pk[2] = {3, 1};
    double total = 0, ends[2] = {0, 0};
    picked_(&total, ends, px, py, pk, &npx);
    double m12[12];
    for (int i = 0; i < 12; ++i) m12[i] = i + 1;
    std::printf("picked %g %g %g lastcorner %g\n", total, ends[0], ends[1], lastcorner_(m12, &cols));
    return 0;
}
"""


def generate_entries(tmp_path, pyf=ENTRY_PYF):
    """Only the library's entries, as its build writes them."""
    py = write(tmp_path, pyf, ENTRY_HEADER)
    out = tmp_path / "entries"
    return subprocess.run([sys.executable, DRIVER, "--entries", str(py), str(out), str(tmp_path / "src")],
                          capture_output=True, text=True, timeout=SUBPROCESS_SECONDS), out


@pytest.mark.skipif(CXX is None, reason="needs g++")
def test_entry_without_definition_does_not_link(tmp_path):
    """The program that takes the address of every entry (linked against the
    library before the extension is) fails to link while a block's entry has
    no definition, and the linker names that entry alone."""
    lonely = ("    subroutine lonely(k)\n        integer(kind=4), intent(in) :: k\n"
              "    end subroutine lonely\nend module probe\n")
    r, out = generate_entries(tmp_path, ENTRY_PYF.replace("end module probe\n", lonely))
    assert r.returncode == 0, r.stderr + r.stdout
    c = subprocess.run([CXX, "-std=c++20", "-Wall", "-Wextra", "-Werror", "-I", str(tmp_path / "src"), "-I", str(out),
                        "-I", os.path.join(ROOT, "src"), str(out / "zelkor_entries.cpp"),
                        str(out / "zelkor_entry_check.cpp"), "-o", str(tmp_path / "check")],
                       capture_output=True, text=True, timeout=SUBPROCESS_SECONDS)
    assert c.returncode != 0
    assert set(re.findall(r"undefined reference to `(\w+)'", c.stderr)) == {"lonely_"}, c.stderr


def test_entry_forms(tmp_path):
    r, out = generate_entries(tmp_path)
    assert r.returncode == 0, r.stderr + r.stdout
    cpp = (out / "zelkor_entries.cpp").read_text()
    hpp = (out / "zelkor_entries" / "probe.hpp").read_text()
    for text in [
        "return zk::guarded_value(double{}, [&] { return zk::probe::scaled(*x, (factor ? *factor : 2.5)); });",
        "zk::guarded_entry([&] { *flag = zk::to_lgl(zk::probe::positive(*x)); });",
        "zk::probe::length(zk::text(s, s_len))",
        "zk::probe::shout(zk::text(out, out_len))",
        "*t = zk::probe::trace3(zk::load<zk::SMat<3, 3>>(m));",
        "zk::store(w, zk::probe::swapped(zk::load<zk::SVec<2>>(v)));",
        "zk::probe::fill_rows(zk::mat(m, *n, 1 + std::ptrdiff_t{*k}), zk::vec(v, *n));",
        "zk::probe::bump(*k);",
        "zk::probe::scale6(zk::mat(s, *n), *f);",
        "void scale6_(zk::Fixed<double, 6, zk::adjustable> s, const double* f, const int* n) noexcept {",
        # a parameter the body does not read is not named
        "void bump_(int* k, const int* /*note*/) noexcept {",
        # a composite argument, an integer array of fixed extents, the members of the value
        "const auto [zk_total, zk_ends] = zk::probe::picked(zk::probe::Columns(zk::vec(x, *n), zk::vec(y, *n)), "
        "zk::load<std::array<int, 2>>(k)); *total = zk_total; zk::store(ends, zk_ends);",
        # three extents: a matrix of the first by the product of the others
        "zk::probe::last_corner(zk::mat(m.data(), 2, 3 * zk::extent(*n)))",
    ]:
        assert text in cpp, text
    for text in ["double scaled_(const double* x, const double* factor) noexcept;",
                 "void bump_(int* k, const int* note) noexcept;"]:
        assert text in hpp, text
    assert len(re.findall(r'^extern "C"', cpp, re.M)) == 11


@pytest.mark.skipif(CXX is None, reason="needs g++")
def test_generated_entries_compute(tmp_path):
    r, out = generate_entries(tmp_path)
    assert r.returncode == 0, r.stderr + r.stdout
    (tmp_path / "main.cpp").write_text(MAIN)
    exe = tmp_path / "probe"
    c = subprocess.run([CXX, "-std=c++20", "-Wall", "-Wextra", "-Werror", "-I", str(tmp_path / "src"), "-I", str(out),
                        "-I", os.path.join(ROOT, "src"), str(out / "zelkor_entries.cpp"), str(tmp_path / "main.cpp"),
                        "-o", str(exe)], capture_output=True, text=True, timeout=SUBPROCESS_SECONDS)
    assert c.returncode == 0, c.stderr
    run = subprocess.run([str(exe)], capture_output=True, text=True, timeout=60)
    assert run.returncode == 0
    assert run.stdout.splitlines() == [
        "scaled 12 10",           # 4 * 3, and the declared default 2.5 for a null factor
        "positive 1 0",
        "length 5 0",             # a null text holds nothing
        "shout !!!.....",         # the text's own length, 3
        "trace 15 swapped 2 1",
        "rows 1 2 11 12",         # v[i] + 10 j in a 2 x 2 matrix
        "bump 42 scale6 0.5 5.5",
        "picked 13 3 30 lastcorner 612",  # x(3) + y(1), the last of each; 6 columns, m(2, 6) = 12
    ]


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
    ("<l> = i | f | c", "<l> = i | f", "the rules give different numbers of values"),
    ("<l> = i | f | c", "<l> = i | f | c; <kind> = 4 | 8 | 8", "rule <kind>: its mark is not used"),
    ("    !zk variants end\n", "", "'variants begin' without 'variants end'"),
    ("    subroutine <prefix>_swap(a,b)\n", "\n    subroutine <prefix>_swap(a,b)\n",
     "a variants line must stand right before a routine block"),
    # process endings
    ("        !zk endings: memory\n", "        !zk endings: memory, segfault\n",
     "umatx: endings line names segfault, no process ending of the system"),
    ("    !zk endings: lapack\n", "    !zk endings: lapack\n    !zk endings: memory\n",
     "family member umaty: more than one endings line"),
]


REFUSED_BINDINGS = [
    ("        !zk binding: zk::probe::bump(k)\n", "        !zk binding: zk::probe::bump(j)\n",
     "probe.bump: binding names j, no argument of the block"),
    ("        !zk binding: t = zk::probe::trace3(m)\n", "        !zk binding: m = zk::probe::trace3(m)\n",
     "probe.trace3: binding result m: the entry only reads it"),
    ("        !zk binding: zk::probe::scaled(x, factor)\n", "        !zk binding: x = zk::probe::scaled(x, factor)\n",
     "a function returns the typed function's value: no binding result"),
    ("        !zk binding: zk::probe::bump(k)\n", "        !zk binding: zk::probe::bump(k\n", "expected '[<result> =]"),
    ("        !zk binding: zk::probe::bump(k)\n", "        !zk binding: zk::probe::bump(*k)\n",
     "the typed function takes argument names of the block"),
    ("        !zk binding: zk::probe::fill_rows(m, v)\n", "        !zk binding: m = zk::probe::fill_rows(v)\n",
     "binding result m: a number or a real array of fixed extents takes a result"),
    ("    subroutine bump(k,note)\n        !zk binding: zk::probe::bump(k)\n",
     "    subroutine bump(k,note)\n        !zk binding: zk::probe::bump(k)\n        !zk binding: zk::probe::bump(k)\n",
     "more than one binding line"),
]



@pytest.mark.parametrize("pyf, run, old, new, words",
                         [(PYF, generate) + case for case in REFUSED]
                         + [(ENTRY_PYF, generate_entries) + case for case in REFUSED_BINDINGS],
                         ids=[w for _, _, w in REFUSED + REFUSED_BINDINGS])
def test_faulty_directives_stop_the_generator(tmp_path, pyf, run, old, new, words):
    assert old in pyf
    r, _ = run(tmp_path, pyf.replace(old, new, 1))
    assert r.returncode != 0
    assert words in r.stderr + r.stdout, r.stderr + r.stdout


def line_of(pyf, text):
    """The number of the first line of pyf that starts with text."""
    return next(k for k, line in enumerate(pyf.splitlines(), 1) if line.startswith(text))


# a directive line of another word, another form or in another kind of block:
# (line, its replacement, the block the refusal names, what it says)
STRAY_DIRECTIVES = [
    ("        !zk binding: zk::probe::law(stress, ndi)", "        !zk bindin: zk::probe::law(stress, ndi)",
     "probe.umatx", "unknown directive '!zk bindin'"),
    ("            !zk capsule: probe.umatx", "            !zk capsul: probe.umatx",
     "callback block drive__user__routines (law)", "unknown directive '!zk capsul'"),
    ("    !zk family umatx: umatz", "    !zk familiy umatx: umatz",
     "module probe, between its blocks", "unknown directive '!zk familiy umatx'"),
    ("    !zk variants end", "    !zk variants ends", "module probe, between its blocks",
     "directive '!zk variants': expected '!zk variants: <mark> = <value>"),
    ("        !zk binding: zk::probe::law(stress, ndi)", "        !zk binding zk::probe::law(stress, ndi)",
     "probe.umatx", "directive '!zk binding': expected '!zk binding: [<result> =] <typed function>("),
    ("        !zk endings: memory", "        !zk endings memory", "probe.umatx",
     "directive '!zk endings': expected '!zk endings: <ending>, ...'"),
    ("            !zk capsule: probe.umatx", "            !zk square: stress",
     "callback block drive__user__routines (law)", "a square directive stands in a module block, not in a callback block"),
]


@pytest.mark.parametrize("old, new, block, words", STRAY_DIRECTIVES, ids=[w for _, _, _, w in STRAY_DIRECTIVES])
def test_stray_directive_stops_the_generator(tmp_path, old, new, block, words):
    """f2py reads any "!zk" line as a comment: one that is no directive of the
    generator is refused at its file and line, naming its block."""
    assert PYF.count(old + "\n") == 1
    r, gen = generate(tmp_path, PYF.replace(old + "\n", new + "\n"))
    assert r.returncode != 0
    place = "%s:%d: %s: " % (tmp_path / "python" / "probe.pyf", line_of(PYF, old), block)
    assert place + words in r.stderr, r.stderr + r.stdout
    assert not (gen / "_zelkormodule.c").exists()


def test_every_block_keeps_its_place(tmp_path):
    """The place of each block in its signature file, through families and
    templated blocks: a member at its family line (its own binding line at
    its own), a written-out copy at its template."""
    places = join.join_signatures(str(write(tmp_path, PYF))).places
    path = str(tmp_path / "python" / "probe.pyf")
    at = {name: (path, line_of(PYF, text)) for name, text in [
        ("ordered", "    subroutine ordered("), ("declared", "    subroutine declared("),
        ("umatx", "    subroutine umatx("), ("umaty", "    !zk family umatx: umaty"),
        ("umatz", "    !zk family umatx: umatz"), ("swap", "    subroutine <prefix>_swap("),
        ("fill", "    subroutine <prefix>_fill<what>("), ("last", "    subroutine <prefix>_last("),
        ("drive", "    subroutine drive(")]}
    assert places.modules == {"probe": (path, line_of(PYF, "module probe"))}
    assert places.routines == {("probe", routine): at[block] for routine, block in [
        ("ordered", "ordered"), ("declared", "declared"), ("umatx", "umatx"), ("umaty", "umaty"),
        ("umatz", "umatz"), ("int_swap", "swap"), ("real_swap", "swap"), ("cmplx_swap", "swap"),
        ("int_fillvector", "fill"), ("int_fillmatrix", "fill"), ("int_last", "last"),
        ("real_fillvector", "fill"), ("real_fillmatrix", "fill"), ("real_last", "last"), ("drive", "drive")]}
    assert places.bindings == {("probe", "umatx"): (path, line_of(PYF, "        !zk binding: zk::probe::law(")),
                               ("probe", "umaty"): (path, line_of(PYF, "    !zk binding: zk::probe::law_y("))}


def test_generated_entries_stand_at_their_blocks(tmp_path):
    """Each declaration at the line of its block, each generated entry's body
    at its binding line (#line directives)."""
    r, out = generate_entries(tmp_path)
    assert r.returncode == 0, r.stderr + r.stdout
    path = tmp_path / "python" / "probe.pyf"
    hpp = (out / "zelkor_entries" / "probe.hpp").read_text()
    cpp = (out / "zelkor_entries.cpp").read_text()
    for routine, kind in [("scaled", "function"), ("bump", "subroutine"), ("picked", "subroutine")]:
        block = line_of(ENTRY_PYF, "    %s %s(" % (kind, routine))
        assert re.search(r'#line %d "%s"\n\w+ %s_\(' % (block, re.escape(str(path)), routine), hpp), routine
        assert re.search(r'#line %d "%s"\nextern "C" \w+ %s_\(.*\n#line %d "%s"\n    ' % (
            block, re.escape(str(path)), routine, block + 1, re.escape(str(path))), cpp), routine
    # the generated files' own lines after them
    assert hpp.splitlines()[-2] == '#line %d "%s"' % (len(hpp.splitlines()), out / "zelkor_entries" / "probe.hpp")


@pytest.mark.skipif(CXX is None, reason="needs g++")
def test_broken_binding_is_reported_at_its_line(tmp_path):
    old = "        !zk binding: t = zk::probe::trace3(m)\n"
    pyf = ENTRY_PYF.replace(old, "        !zk binding: t = zk::probe::length(m)\n")
    r, out = generate_entries(tmp_path, pyf)
    assert r.returncode == 0, r.stderr + r.stdout
    c = subprocess.run([CXX, "-std=c++20", "-fsyntax-only", "-I", str(tmp_path / "src"), "-I", str(out),
                        "-I", os.path.join(ROOT, "src"), str(out / "zelkor_entries.cpp")],
                       capture_output=True, text=True, timeout=SUBPROCESS_SECONDS)
    assert c.returncode != 0
    place = "%s:%d:" % (tmp_path / "python" / "probe.pyf", line_of(pyf, "        !zk binding: t = zk::probe::length(m)"))
    assert re.search(re.escape(place) + r"\d+: error: ", c.stderr), c.stderr


def test_wrapper_functions_stand_at_their_blocks(generated):
    """The head of each routine's wrapper function in the module wrapper C
    stands at the line of its block; its body at the file's own lines."""
    heads = dict((name, int(at)) for at, name in re.findall(
        r'#line (\d+) "[^"]*/python/probe\.pyf"\nstatic PyObject \*f2py_rout__zelkor_probe_(\w+)\(', generated))
    assert sorted(heads) == sorted(re.findall(r"static PyObject \*f2py_rout__zelkor_probe_(\w+)\(", generated))
    for routine, text in [("ordered", "    subroutine ordered("), ("umaty", "    !zk family umatx: umaty"),
                          ("cmplx_swap", "    subroutine <prefix>_swap("),
                          ("real_fillmatrix", "    subroutine <prefix>_fill<what>("),
                          ("drive", "    subroutine drive(")]:
        assert heads[routine] == line_of(PYF, text), routine
    body = generated[generated.index("f2py_rout__zelkor_probe_ordered("):]
    own = re.search(r'\{\n#line (\d+) "([^"]+)"\n', body)
    assert own.group(2).endswith("_zelkormodule.c")
    assert generated.split("\n")[int(own.group(1)) - 1].startswith("    PyObject * volatile capi_buildvalue")
