"""Family members declared by '!zk family <routine>: <member>': the member's
wrapper is the routine's wrapper under the member's name, and its library
entry is declared with the same exact type (at the member's family line)."""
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

PYF = """
module probe
    subroutine umatx(stress,ddsdde,materl,ndi,ntens,jstep)
        !zk shown default: ntens = len(stress)
        real(kind=8), dimension(ntens), intent(in,out,copy) :: stress
        character*80, intent(in) :: materl
        integer(kind=4), intent(in) :: ndi
        integer(kind=4), dimension(4), intent(in) :: jstep
        integer(kind=4), optional, intent(in), check(shape(stress, 0) == ntens), depend(stress) :: ntens=shape(stress, 0)
        real(kind=8), dimension(ntens,ntens), intent(out), depend(ntens,ndi), check(ndi <= ntens) :: ddsdde
    end subroutine umatx
    !zk family umatx: umaty
    subroutine other(n)
        integer(kind=4), intent(in) :: n
    end subroutine other
    !zk family umatx: umatz
end module probe
"""

ENTRY = ("(double* stress, double* ddsdde, const char* materl, const int* ndi, const int* ntens, "
         "zk::Fixed<const int, 4> jstep, std::size_t materl_len) noexcept")
HEADER = '#pragma once\n#include <cstddef>\n#include "core/fortran.hpp"\n'
# the library's definitions of the entries
DEFINITIONS = ('#include "zelkor_entries/probe.hpp"\nextern "C" {\nvoid other_(const int*) noexcept {}\n'
               + "".join("void %s_%s {}\n" % (name, ENTRY) for name in ("umatx", "umaty", "umatz")) + "}\n")


def generate(tmp_path, pyf, header=HEADER):
    py, src, gen = tmp_path / "python", tmp_path / "src", tmp_path / "gen"
    (src / "probe").mkdir(parents=True)
    py.mkdir()
    (src / "probe" / "probe.hpp").write_text(header)
    (py / "modules.txt").write_text("probe\n")
    (py / "probe.pyf").write_text(pyf)
    r = subprocess.run([sys.executable, DRIVER, str(py), str(gen), str(src)], capture_output=True, text=True,
                       timeout=SUBPROCESS_SECONDS)
    return r, gen, src


def section(c, name):
    """The generated wrapper of routine name: documentation, function, table text
    (without the #line directives, which give each its own place)."""
    m = re.search(r"/\*+ %s \*+/\n.*?/\*+ end of %s \*+/" % (name, name), c, re.S)
    assert m, name
    return re.sub(r"\n#line [^\n]*", "", m.group(0))


@pytest.fixture(scope="module")
def generated(tmp_path_factory):
    tmp = tmp_path_factory.mktemp("family")
    r, gen, src = generate(tmp, PYF)
    assert r.returncode == 0, r.stderr + r.stdout
    return (gen / "_zelkormodule.c").read_text(), (gen / "_zelkor_init.cpp").read_text(), src, gen


@pytest.mark.parametrize("member", ["umaty", "umatz"])
def test_member_is_the_routine_under_its_own_name(generated, member):
    c, _, _, _ = generated
    model = section(c, "umatx")
    assert section(c, member) == model.replace("umatx", member)
    clone = section(c, member)
    for text in ("Wrapper for ``%s``." % member, ":_zelkor.probe.%s\"" % member,
                 "string_from_pyobj failed in converting 2nd argument`materl' of _zelkor.probe.%s" % member,
                 "Default: len(stress)", "CHECKARRAY(ndi <= ntens,"):
        assert text in clone, text
    assert "umatx" not in clone


def test_members_stand_at_their_directives(generated):
    c, cpp, _, _ = generated
    table = c[c.index("static FortranDataDef f2py_probe_def[]"):]
    assert table.index('"umatx"') < table.index('"umaty"') < table.index('"other"') < table.index('"umatz"')
    body = cpp[cpp.index("f2pyinitprobe_"):]
    assert body.index("&umatx_") < body.index("&umaty_") < body.index("&other_") < body.index("&umatz_")


def test_member_entry_has_the_routine_type(generated):
    _, _, _, gen = generated
    hpp = (gen / "zelkor_entries" / "probe.hpp").read_text()
    types = {name: re.search(r"void %s_(\(.*?noexcept);" % name, hpp).group(1) for name in ("umatx", "umaty", "umatz")}
    assert types["umaty"] == types["umatz"] == types["umatx"]
    assert "const char* materl" in types["umatx"] and types["umatx"].endswith("std::size_t materl_len) noexcept")
    # each stands at its own place: the routine's block, the members' family lines
    lines = PYF.splitlines()
    for name, text in (("umatx", "    subroutine umatx("), ("umaty", "    !zk family umatx: umaty"),
                       ("umatz", "    !zk family umatx: umatz")):
        at = next(k for k, line in enumerate(lines, 1) if line.startswith(text))
        assert re.search(r'#line %d "[^"]*/python/probe\.pyf"\nvoid %s_\(' % (at, name), hpp), name


@pytest.mark.skipif(CXX is None, reason="needs g++")
@pytest.mark.parametrize("entry,ok", [
    (ENTRY, True),
    (ENTRY.replace(", std::size_t materl_len", ""), False),
    (ENTRY.replace("const int, 4> jstep", "int, 4> jstep"), False),
    (ENTRY.replace("const int, 4> jstep", "const int, 3> jstep"), False),
])
def test_member_entry_type_is_checked_at_build(tmp_path, entry, ok):
    r, gen, src = generate(tmp_path, PYF)
    assert r.returncode == 0, r.stderr + r.stdout
    definitions = tmp_path / "definitions.cpp"
    definitions.write_text(DEFINITIONS.replace("void umaty_" + ENTRY, "void umaty_" + entry))
    c = subprocess.run([CXX, "-std=c++20", "-fsyntax-only", "-I", str(gen), "-I", os.path.join(ROOT, "src"),
                        str(definitions)], capture_output=True, text=True, timeout=SUBPROCESS_SECONDS)
    assert (c.returncode == 0) == ok, c.stderr
    if not ok:
        # the member's declaration stands at its family line
        at = PYF.splitlines().index("    !zk family umatx: umaty") + 1
        assert "conflicting declaration of C function" in c.stderr and "umaty_(" in c.stderr
        assert "%s:%d:" % (tmp_path / "python" / "probe.pyf", at) in c.stderr, c.stderr


@pytest.mark.parametrize("old,new,words", [
    ("    !zk family umatx: umatz\n", "    !zk family nothing: umatz\n", "nothing is no routine block"),
    ("    !zk family umatx: umatz\n", "    !zk family umatx: other\n", "other is already declared"),
    ("    !zk family umatx: umatz\n", "    !zk family umatx: umaty\n", "umaty is already declared"),
    ("    !zk family umatx: umatz\n", "    !zk family umatx umatz\n", "expected '!zk family <routine>: <member>'"),
    ("        integer(kind=4), intent(in) :: n\n",
     "        integer(kind=4), intent(in) :: n\n        !zk family umatx: umatz\n", "between routine blocks"),
    ("        !zk shown default: ntens = len(stress)\n", "        fortranname elsewhere\n",
     "calls the library routine elsewhere"),
])
def test_faulty_family_directives_stop_the_generator(tmp_path, old, new, words):
    assert old in PYF
    r, _, _ = generate(tmp_path, PYF.replace(old, new, 1))
    assert r.returncode != 0
    assert words in r.stderr + r.stdout
