"""The contract between a signature file and the library's C++ declarations
is checked when the generated initialiser is compiled: a wrong type, kind,
rank or intent of an argument or of a data attribute fails the build with a
message that names the routine or variable."""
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
}
"""

PYF = """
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


def build(tmp_path, pyf):
    """Generates from pyf and compiles the initialiser; (ok, messages)."""
    py, src, gen = tmp_path / "python", tmp_path / "src", tmp_path / "gen"
    (src / "probe").mkdir(parents=True)
    py.mkdir()
    (src / "probe" / "probe.hpp").write_text(HEADER)
    (py / "modules.txt").write_text("probe\n")
    (py / "probe.pyf").write_text(pyf)
    r = subprocess.run([sys.executable, DRIVER, str(py), str(gen), str(src)], capture_output=True, text=True)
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
