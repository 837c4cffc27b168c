"""The contract between a signature file and the library's C++ declarations
is checked when the generated initialiser is compiled: a wrong type, kind,
rank or intent of an argument or of a data attribute, or a fixed extent the
entry does not take, fails the build with a message that names the routine
or variable (and the argument)."""
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DRIVER = os.path.join(ROOT, "python", "tools", "zelkor_f2py.py")
CXX = shutil.which("g++")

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
extern "C" {
void scale_(const int* n, const double* a, double* b, zk::lgl* flag, const char* label,
            std::size_t label_len) noexcept;
void total_(zk::FArray<const double, 1> v, double* s) noexcept;
double norm_(const double* x, const int* n) noexcept;
void nye_(zk::Fixed<double, 9> props, const double* elastic, const int* n) noexcept;
void rotate_(zk::Fixed<double, 6, 6> c, zk::Fixed<const double, 3, 3> t, zk::Fixed<const double, 6, zk::adjustable> s,
             const int* n) noexcept;
void rows_(zk::Fixed<const double, zk::adjustable, 2> xy, const int* n) noexcept;
using drive_law = void (*)(zk::Fixed<double, 6> stress, int* n, zk::Fixed<int, 4> jstep);
void drive_(drive_law dfunc, zk::Fixed<double, 6> stress) noexcept;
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

# (case, replaced line, replacement, name in the message)
WRONG = [
    ("argument type", "        integer(kind=4), intent(in) :: n\n",
     "        real(kind=8), intent(in) :: n\n", "probe.scale"),
    ("argument kind", "        real(kind=8), dimension(n), intent(out) :: b",
     "        real(kind=4), dimension(n), intent(out) :: b", "probe.scale"),
    ("argument logical kind", "        logical(kind=1), intent(out) :: flag",
     "        logical(kind=4), intent(out) :: flag", "probe.scale"),
    ("argument rank", "        real(kind=8), dimension(:), intent(in) :: v",
     "        real(kind=8), dimension(:,:), intent(in) :: v", "probe.total"),
    ("argument intent", "        real(kind=8), dimension(n), intent(in) :: a",
     "        real(kind=8), dimension(n), intent(in,out) :: a", "probe.scale"),
    ("text intent", "        character*(*), intent(in) :: label",
     "        character*(*), intent(inout) :: label", "probe.scale"),
    ("result type", "        real(kind=8) :: norm\n", "        integer(kind=4) :: norm\n", "probe.norm"),
    ("variable type", "    integer(kind=4) :: modelid", "    real(kind=8) :: modelid", "probe.modelid"),
    ("variable kind", "    integer(kind=4) :: modelid", "    integer(kind=8) :: modelid", "probe.modelid"),
    ("table rank", "    real(kind=8), allocatable, dimension(:,:) :: stiffness",
     "    real(kind=8), allocatable, dimension(:,:,:) :: stiffness", "probe.stiffness"),
    ("table type", "    real(kind=8), allocatable, dimension(:,:) :: stiffness",
     "    integer(kind=4), allocatable, dimension(:,:) :: stiffness", "probe.stiffness"),
    ("text width", "    character(len=80) :: name", "    character(len=40) :: name", "probe.name"),
]

# A fixed extent that the entry does not take: (case, replaced line,
# replacement, what the message names).
WRONG_EXTENTS = [
    ("vector extent", "        real(kind=8), dimension(9), intent(out) :: props",
     "        real(kind=8), dimension(3), intent(out) :: props", "probe.nye: argument props, dimension(3)"),
    ("fixed for counted", "        real(kind=8), dimension(n), intent(in) :: elastic",
     "        real(kind=8), dimension(4), intent(in) :: elastic", "probe.nye: argument elastic, dimension(4)"),
    ("counted for fixed", "        real(kind=8), dimension(9), intent(out) :: props",
     "        real(kind=8), dimension(n), intent(out), depend(n) :: props", "probe.nye: argument props, dimension(n)"),
    ("matrix extent", "        real(kind=8), dimension(6,6), intent(out) :: c",
     "        real(kind=8), dimension(6,3), intent(out) :: c", "probe.rotate: argument c, dimension(6,3)"),
    ("matrix as vector", "        real(kind=8), dimension(3,3), intent(in) :: t",
     "        real(kind=8), dimension(9), intent(in) :: t", "probe.rotate: argument t, dimension(9)"),
    ("matrix transposed", "        real(kind=8), dimension(n,2), intent(in) :: xy",
     "        real(kind=8), dimension(2,n), intent(in) :: xy", "probe.rows: argument xy, dimension(2,n)"),
    ("leading fixed extent", "        real(kind=8), dimension(6,n), intent(in) :: s",
     "        real(kind=8), dimension(3,n), intent(in) :: s", "probe.rotate: argument s, dimension(3,n)"),
    ("trailing fixed extent", "        real(kind=8), dimension(n,2), intent(in) :: xy",
     "        real(kind=8), dimension(n,3), intent(in) :: xy", "probe.rows: argument xy, dimension(n,3)"),
    ("fixed extent intent", "        real(kind=8), dimension(3,3), intent(in) :: t",
     "        real(kind=8), dimension(3,3), intent(in,out) :: t", "probe.rotate: argument t, dimension(3,3)"),
    ("callback extent", "            real(kind=8), dimension(6) :: stress_3d",
     "            real(kind=8), dimension(3) :: stress_3d", "probe.drive: callback dfunc, argument stress_3d"),
    ("callback integer extent", "            integer(kind=4), dimension(4) :: jstep",
     "            integer(kind=4), dimension(2) :: jstep", "probe.drive: callback dfunc, argument jstep"),
]


def generate(tmp_path, pyf):
    py, src, gen = tmp_path / "python", tmp_path / "src", tmp_path / "gen"
    (src / "probe").mkdir(parents=True)
    py.mkdir()
    (src / "probe" / "probe.hpp").write_text(HEADER)
    (py / "modules.txt").write_text("probe\n")
    (py / "probe.pyf").write_text(pyf)
    return subprocess.run([sys.executable, DRIVER, str(py), str(gen), str(src)], capture_output=True, text=True)


def build(tmp_path, pyf):
    """Generates from pyf and compiles the initialiser; (ok, messages)."""
    src, gen = tmp_path / "src", tmp_path / "gen"
    r = generate(tmp_path, pyf)
    assert r.returncode == 0, r.stderr + r.stdout
    c = subprocess.run([CXX, "-std=c++20", "-fsyntax-only", "-I", str(src), "-I", os.path.join(ROOT, "src"),
                        "-I", os.path.join(ROOT, "python", "frame"), str(gen / "_zelkor_init.cpp")],
                       capture_output=True, text=True)
    return c.returncode == 0, c.stderr


pytestmark = pytest.mark.skipif(CXX is None, reason="needs g++")


def test_contract_violations_fail_the_build_naming_the_culprit(tmp_path):
    for case, old, _, _ in WRONG:
        assert old in PYF, case
    jobs = [("right", PYF)] + [(case, PYF.replace(old, new, 1)) for case, old, new, _ in WRONG]
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = dict(zip([j[0] for j in jobs],
                           pool.map(lambda j: build(tmp_path / j[0].replace(" ", "_"), j[1]), jobs)))
    ok, messages = results["right"]
    assert ok, messages
    for case, _, _, name in WRONG:
        ok, messages = results[case]
        assert not ok, case
        assert "static assertion failed: %s:" % name in messages, (case, messages)


def test_fixed_extents_the_entry_does_not_take_fail_the_build_naming_the_argument(tmp_path):
    for case, old, _, _ in WRONG_EXTENTS:
        assert old in PYF, case
    jobs = [(case, PYF.replace(old, new, 1)) for case, old, new, _ in WRONG_EXTENTS]
    with ThreadPoolExecutor(max_workers=4) as pool:
        results = dict(zip([j[0] for j in jobs],
                           pool.map(lambda j: build(tmp_path / j[0].replace(" ", "_"), j[1]), jobs)))
    for case, _, _, named in WRONG_EXTENTS:
        ok, messages = results[case]
        assert not ok, case
        assert "static assertion failed: %s" % named in messages, (case, messages)


def test_fixed_extent_of_an_array_with_its_own_extents_stops_the_generator(tmp_path):
    old = "        real(kind=8), dimension(:), intent(in) :: v"
    assert old in PYF
    r = generate(tmp_path, PYF.replace(old, "        real(kind=8), dimension(:,3), intent(in) :: v"))
    assert r.returncode != 0
    assert "probe.total: v: an array that carries its own extents has no fixed one" in r.stderr + r.stdout
