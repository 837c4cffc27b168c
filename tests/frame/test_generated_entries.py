"""Entries generated from binding lines: each argument reaches the typed
function in the form its declaration gives, the value lands where the
binding says, an optional number left out by a C caller takes its default,
and a binding that cannot be an adapter stops the generator."""
import os
import re
import shutil
import subprocess
import sys

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DRIVER = os.path.join(ROOT, "python", "tools", "zelkor_entries.py")
CXX = shutil.which("g++")

# the typed functions of the probe module, with what they compute
HEADER = """#pragma once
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
inline void scale6(Mat m, double f) { for (std::ptrdiff_t j = 0; j < m.cols; ++j) for (int i = 0; i < 6; ++i) m(i, j) *= f; }
}
"""

PYF = """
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
    return 0;
}
"""


def generate(tmp_path, pyf=PYF):
    py, src, out = tmp_path / "python", tmp_path / "src", tmp_path / "entries"
    (src / "probe").mkdir(parents=True, exist_ok=True)
    py.mkdir(exist_ok=True)
    (src / "probe" / "probe.hpp").write_text(HEADER)
    (py / "modules.txt").write_text("probe\n")
    (py / "probe.pyf").write_text(pyf)
    r = subprocess.run([sys.executable, DRIVER, str(py), str(out), str(src)], capture_output=True, text=True)
    return r, out


def test_entry_forms(tmp_path):
    r, out = generate(tmp_path)
    assert r.returncode == 0, r.stderr + r.stdout
    cpp = (out / "zelkor_entries.cpp").read_text()
    hpp = (out / "zelkor_entries.hpp").read_text()
    for text in [
        "return zk::guarded_value(double{}, [&] { return zk::probe::scaled(*x, (factor ? *factor : 2.5)); });",
        "zk::guarded_entry([&] { *flag = zk::to_lgl(zk::probe::positive(*x)); });",
        "zk::probe::length(zk::text(s, s_len))",
        "zk::probe::shout(zk::text(out, out_len))",
        "*t = zk::probe::trace3(zk::load<zk::SMat<3, 3>>(m));",
        "zk::store(w, zk::probe::swapped(zk::load<zk::SVec<2>>(v)));",
        "zk::probe::fill_rows(zk::mat(m, *n, 1 + *k), zk::vec(v, *n));",
        "zk::probe::bump(*k);",
        "zk::probe::scale6(zk::mat(s, *n), *f);",
        "void scale6_(zk::Fixed<double, 6, zk::adjustable> s, const double* f, const int* n) noexcept {",
        # a parameter the body does not read is not named
        "void bump_(int* k, const int* /*note*/) noexcept {",
    ]:
        assert text in cpp, text
    for text in ["double scaled_(const double* x, const double* factor) noexcept;",
                 "void bump_(int* k, const int* note) noexcept;"]:
        assert text in hpp, text
    assert len(re.findall(r'^extern "C"', cpp, re.M)) == 9


@pytest.mark.skipif(CXX is None, reason="needs g++")
def test_generated_entries_compute(tmp_path):
    r, out = generate(tmp_path)
    assert r.returncode == 0, r.stderr + r.stdout
    (tmp_path / "main.cpp").write_text(MAIN)
    exe = tmp_path / "probe"
    c = subprocess.run([CXX, "-std=c++20", "-Wall", "-Wextra", "-Werror", "-I", str(tmp_path / "src"), "-I", str(out),
                        "-I", os.path.join(ROOT, "src"), str(out / "zelkor_entries.cpp"), str(tmp_path / "main.cpp"),
                        "-o", str(exe)], capture_output=True, text=True)
    assert c.returncode == 0, c.stderr
    run = subprocess.run([str(exe)], capture_output=True, text=True)
    assert run.returncode == 0
    assert run.stdout.splitlines() == [
        "scaled 12 10",           # 4 * 3, and the declared default 2.5 for a null factor
        "positive 1 0",
        "length 5 0",             # a null text holds nothing
        "shout !!!.....",         # the text's own length, 3
        "trace 15 swapped 2 1",
        "rows 1 2 11 12",         # v[i] + 10 j in a 2 x 2 matrix
        "bump 42 scale6 0.5 5.5",
    ]


REFUSED = [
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


@pytest.mark.parametrize("old, new, words", REFUSED, ids=[w for _, _, w in REFUSED])
def test_bindings_that_cannot_be_adapters_stop_the_generator(tmp_path, old, new, words):
    assert old in PYF
    r, _ = generate(tmp_path, PYF.replace(old, new, 1))
    assert r.returncode != 0
    assert words in r.stderr + r.stdout, r.stderr + r.stdout
