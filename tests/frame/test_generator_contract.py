"""The contract between a signature file and the library's C++ code is
checked when the library is compiled: every entry is declared from its block
(the generated zelkor_entries/<module>.hpp, each declaration at the line of
its block), and its definition includes that declaration, so a wrong type,
kind, rank or intent of an argument, or a fixed extent the entry does not
take, fails the build of the definition with a message that names the entry
and python/<module>.pyf at the line of the block.  The data attributes are
checked when the generated initialiser is compiled, by messages that name
the variable."""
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
# The environment of the generator and the compiler, taken at import: a
# process started without an environment reads the process's own, which
# pytest changes while the tests run.
ENV = dict(os.environ)

HEADER = """
#pragma once
#include <cstddef>
#include "core/fortran.hpp"
#include "core/table.hpp"
namespace zk::probe {
inline int modelid = 0;
inline zk::Table<double, 2> stiffness;
inline char name[80] = {};
}
"""

# the library's definitions of the entries, written by hand
DEFINITIONS = """
#include "probe/probe.hpp"
#include "zelkor_entries/probe.hpp"
extern "C" {
void scale_(const int*, const double*, double*, zk::lgl*, const char*, std::size_t) noexcept {}
void total_(zk::FArray<const double, 1>, double*) noexcept {}
double norm_(const double*, const int*) noexcept { return 0.0; }
void nye_(zk::Fixed<double, 9>, const double*, const int*) noexcept {}
void rotate_(zk::Fixed<double, 6, 6>, zk::Fixed<const double, 3, 3>, zk::Fixed<const double, 6, zk::adjustable>,
             const int*) noexcept {}
void rows_(zk::Fixed<const double, zk::adjustable, 2>, const int*) noexcept {}
using drive_law = void (*)(zk::Fixed<double, 6> stress, int* n, zk::Fixed<int, 4> jstep);
void drive_(drive_law, zk::Fixed<double, 6>) noexcept {}
}
"""

PYF = """
python module drive__user__routines
    interface
        subroutine dfunc(stress_3d,n,jstep)
            real(kind=8), dimension(6) :: stress_3d
            integer(kind=4) :: n
            integer(kind=4), dimension(4) :: jstep
        end subroutine dfunc
    end interface
end python module drive__user__routines
module probe
    integer(kind=4) :: modelid
    real(kind=8), allocatable, dimension(:,:) :: stiffness
    character(len=80) :: name
    subroutine scale(n,a,b,flag,label)
        real(kind=8), dimension(n), intent(in) :: a
        integer(kind=4), intent(in) :: n
        real(kind=8), dimension(n), intent(out) :: b
        logical(kind=1), intent(out) :: flag
        character*(*), intent(in) :: label
    end subroutine scale
    subroutine total(v,s)
        real(kind=8), dimension(:), intent(in) :: v
        real(kind=8), intent(out) :: s
    end subroutine total
    function norm(x,n)
        real(kind=8), dimension(n), intent(in) :: x
        integer(kind=4), intent(in) :: n
        real(kind=8) :: norm
    end function norm
    subroutine nye(props,elastic,n)
        real(kind=8), dimension(n), intent(in) :: elastic
        integer(kind=4), optional, intent(in), check(shape(elastic, 0) == n), depend(elastic) :: n=shape(elastic, 0)
        real(kind=8), dimension(9), intent(out) :: props
    end subroutine nye
    subroutine rotate(c,t,s,n)
        real(kind=8), dimension(6,6), intent(out) :: c
        real(kind=8), dimension(3,3), intent(in) :: t
        real(kind=8), dimension(6,n), intent(in) :: s
        integer(kind=4), optional, intent(in), check(shape(s, 1) == n), depend(s) :: n=shape(s, 1)
    end subroutine rotate
    subroutine rows(xy,n)
        real(kind=8), dimension(n,2), intent(in) :: xy
        integer(kind=4), optional, intent(in), check(shape(xy, 0) == n), depend(xy) :: n=shape(xy, 0)
    end subroutine rows
    subroutine drive(dfunc,stress)
        use drive__user__routines
        external dfunc
        real(kind=8), dimension(6), intent(in,out) :: stress
    end subroutine drive
end module probe
"""

# (case, replaced line, replacement, entry or variable the message names)
WRONG = [
    ("argument type", "        integer(kind=4), intent(in) :: n\n",
     "        real(kind=8), intent(in) :: n\n", "scale_"),
    ("argument kind", "        real(kind=8), dimension(n), intent(out) :: b",
     "        real(kind=4), dimension(n), intent(out) :: b", "scale_"),
    ("argument logical kind", "        logical(kind=1), intent(out) :: flag",
     "        logical(kind=4), intent(out) :: flag", "scale_"),
    ("argument rank", "        real(kind=8), dimension(:), intent(in) :: v",
     "        real(kind=8), dimension(:,:), intent(in) :: v", "total_"),
    ("argument intent", "        real(kind=8), dimension(n), intent(in) :: a",
     "        real(kind=8), dimension(n), intent(in,out) :: a", "scale_"),
    ("text intent", "        character*(*), intent(in) :: label",
     "        character*(*), intent(inout) :: label", "scale_"),
    ("result type", "        real(kind=8) :: norm\n", "        integer(kind=4) :: norm\n", "norm_"),
    ("variable type", "    integer(kind=4) :: modelid", "    real(kind=8) :: modelid", "probe.modelid"),
    ("variable kind", "    integer(kind=4) :: modelid", "    integer(kind=8) :: modelid", "probe.modelid"),
    ("table rank", "    real(kind=8), allocatable, dimension(:,:) :: stiffness",
     "    real(kind=8), allocatable, dimension(:,:,:) :: stiffness", "probe.stiffness"),
    ("table type", "    real(kind=8), allocatable, dimension(:,:) :: stiffness",
     "    integer(kind=4), allocatable, dimension(:,:) :: stiffness", "probe.stiffness"),
    ("text width", "    character(len=80) :: name", "    character(len=40) :: name", "probe.name"),
]

# A fixed extent that the entry does not take: (case, replaced line,
# replacement, the entry the message names).
WRONG_EXTENTS = [
    ("vector extent", "        real(kind=8), dimension(9), intent(out) :: props",
     "        real(kind=8), dimension(3), intent(out) :: props", "nye_"),
    ("fixed for counted", "        real(kind=8), dimension(n), intent(in) :: elastic",
     "        real(kind=8), dimension(4), intent(in) :: elastic", "nye_"),
    ("counted for fixed", "        real(kind=8), dimension(9), intent(out) :: props",
     "        real(kind=8), dimension(n), intent(out), depend(n) :: props", "nye_"),
    ("matrix extent", "        real(kind=8), dimension(6,6), intent(out) :: c",
     "        real(kind=8), dimension(6,3), intent(out) :: c", "rotate_"),
    ("matrix as vector", "        real(kind=8), dimension(3,3), intent(in) :: t",
     "        real(kind=8), dimension(9), intent(in) :: t", "rotate_"),
    ("matrix transposed", "        real(kind=8), dimension(n,2), intent(in) :: xy",
     "        real(kind=8), dimension(2,n), intent(in) :: xy", "rows_"),
    ("leading fixed extent", "        real(kind=8), dimension(6,n), intent(in) :: s",
     "        real(kind=8), dimension(3,n), intent(in) :: s", "rotate_"),
    ("trailing fixed extent", "        real(kind=8), dimension(n,2), intent(in) :: xy",
     "        real(kind=8), dimension(n,3), intent(in) :: xy", "rows_"),
    ("fixed extent intent", "        real(kind=8), dimension(3,3), intent(in) :: t",
     "        real(kind=8), dimension(3,3), intent(in,out) :: t", "rotate_"),
    ("callback extent", "            real(kind=8), dimension(6) :: stress_3d",
     "            real(kind=8), dimension(3) :: stress_3d", "drive_"),
    ("callback integer extent", "            integer(kind=4), dimension(4) :: jstep",
     "            integer(kind=4), dimension(2) :: jstep", "drive_"),
]


def generate(tmp_path, pyf):
    py, src, gen = tmp_path / "python", tmp_path / "src", tmp_path / "gen"
    (src / "probe").mkdir(parents=True)
    py.mkdir()
    (src / "probe" / "probe.hpp").write_text(HEADER)
    (py / "modules.txt").write_text("probe\n")
    (py / "probe.pyf").write_text(pyf)
    return subprocess.run([sys.executable, DRIVER, str(py), str(gen), str(src)], capture_output=True, text=True,
                          env=ENV, timeout=SUBPROCESS_SECONDS)


def compile_only(source, *include_dirs):
    includes = [x for d in include_dirs for x in ("-I", str(d))]
    return subprocess.run([CXX, "-std=c++20", "-fsyntax-only"] + includes + [str(source)],
                          capture_output=True, text=True, env=ENV, timeout=SUBPROCESS_SECONDS)


def build(tmp_path, pyf):
    """Generates from pyf and compiles the entries' definitions and the
    initialiser; (ok, messages)."""
    src, gen = tmp_path / "src", tmp_path / "gen"
    r = generate(tmp_path, pyf)
    assert r.returncode == 0, r.stderr + r.stdout
    (tmp_path / "definitions.cpp").write_text(DEFINITIONS)
    messages, ok = "", True
    for source in (tmp_path / "definitions.cpp", gen / "_zelkor_init.cpp"):
        c = compile_only(source, src, gen, os.path.join(ROOT, "src"), os.path.join(ROOT, "python", "frame"))
        ok, messages = ok and c.returncode == 0, messages + c.stderr
    return ok, messages


def block_line(pyf, entry):
    """The line of the block of an entry in pyf."""
    routine = entry[:-1]
    return next(k for k, line in enumerate(pyf.splitlines(), 1)
                if re.match(r"\s*(?:\S+\s+)?(?:subroutine|function) %s\(" % routine, line))


def names_the_entry_at_its_block(messages, pyf, entry, tmp_path):
    """A compiler message about the entry's definition, with the declaration
    it contradicts at python/probe.pyf:<line of the block>."""
    place = "%s:%d:" % (tmp_path / "python" / "probe.pyf", block_line(pyf, entry))
    return ("declaration of C function" in messages or "different exception specifier" in messages) \
        and "%s(" % entry in messages and place in messages


pytestmark = pytest.mark.skipif(CXX is None, reason="needs g++")


def test_the_probe_builds(tmp_path):
    ok, messages = build(tmp_path, PYF)
    assert ok, messages


def refused(tmp_path, old, new):
    """Builds the probe with the line old replaced by new, which must fail;
    (that signature file, the messages)."""
    assert old in PYF
    pyf = PYF.replace(old, new, 1)
    ok, messages = build(tmp_path, pyf)
    assert not ok, messages
    return pyf, messages


@pytest.mark.parametrize("case, old, new, name", WRONG, ids=[w[0] for w in WRONG])
def test_contract_violations_fail_the_build_naming_the_culprit(tmp_path, case, old, new, name):
    pyf, messages = refused(tmp_path, old, new)
    if name.endswith("_"):
        assert names_the_entry_at_its_block(messages, pyf, name, tmp_path), messages
    else:
        # at the line of the variable's declaration
        variable = name.split(".")[1]
        at = next(k for k, line in enumerate(pyf.splitlines(), 1) if line.endswith(":: " + variable))
        place = "%s:%d:" % (tmp_path / "python" / "probe.pyf", at)
        assert re.search(re.escape(place) + r"\d+: error: static assertion failed: %s:" % re.escape(name),
                         messages), messages


@pytest.mark.parametrize("case, old, new, entry", WRONG_EXTENTS, ids=[w[0] for w in WRONG_EXTENTS])
def test_fixed_extents_the_entry_does_not_take_fail_the_build_naming_the_entry(tmp_path, case, old, new, entry):
    pyf, messages = refused(tmp_path, old, new)
    assert names_the_entry_at_its_block(messages, pyf, entry, tmp_path), messages


def test_fixed_extent_of_an_array_with_its_own_extents_stops_the_generator(tmp_path):
    old = "        real(kind=8), dimension(:), intent(in) :: v"
    assert old in PYF
    r = generate(tmp_path, PYF.replace(old, "        real(kind=8), dimension(:,3), intent(in) :: v"))
    assert r.returncode != 0
    assert "probe.total: v: an array that carries its own extents has no fixed one" in r.stderr + r.stdout
