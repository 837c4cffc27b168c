"""The generated adapter of arrays that carry their own extents: the wrapper
passes the data and then each extent; the adapter hands the library a
zk::FArray over them.  The routines of utility's fill family run through it."""
import os
import subprocess
import sys

import numpy as np
import pytest

from subprocess_bound import SUBPROCESS_SECONDS

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
DRIVER = os.path.join(ROOT, "python", "tools", "zelkor_f2py.py")

FIXTURE = """
module utility
    subroutine shaped(a,s,b)
        real(kind=8), dimension(:,:), intent(in,out,copy) :: a
        real(kind=8), intent(in) :: s
        integer(kind=4), dimension(:), intent(in) :: b
    end subroutine shaped
end module utility
"""


def test_adapter_text(tmp_path):
    src, out = tmp_path / "python", tmp_path / "gen"
    src.mkdir()
    (src / "modules.txt").write_text("utility\n")
    (src / "utility.pyf").write_text(FIXTURE)
    (tmp_path / "src" / "core").mkdir(parents=True)
    (tmp_path / "src" / "core" / "utility.hpp").write_text("")
    r = subprocess.run([sys.executable, DRIVER, str(src), str(out), str(tmp_path / "src")],
                       capture_output=True, text=True, timeout=SUBPROCESS_SECONDS)
    assert r.returncode == 0, r.stderr + r.stdout
    c = (out / "_zelkormodule.c").read_text()
    cpp = (out / "_zelkor_init.cpp").read_text()
    assert "(*f2py_func)(a,&s,b,&f2py_a_d0,&f2py_a_d1,&f2py_b_d0);" in c
    assert ('extern "C" void f2pywrap_utility_shaped(double* a, double* s, int* b, '
            'int* f2py_a_d0, int* f2py_a_d1, int* f2py_b_d0) noexcept {') in cpp
    assert ("shaped_(zk::FArray<double, 2>(a, {*f2py_a_d0, *f2py_a_d1}), s, "
            "zk::FArray<const int, 1>(b, {*f2py_b_d0}));") in cpp
    assert "&f2pywrap_utility_shaped" in cpp


@pytest.mark.parametrize("shape", [(4, 1), (1, 5), (3, 2), (0, 2)])
def test_extents_reach_the_library(zk, shape):
    # every element of the array the wrapper made is filled, nothing else
    a = np.full(shape, -1.0, order="F")
    r = zk.utility.real_fillmatrixwithscalar(a, 3.0)
    assert r.shape == shape and (r == 3.0).all()
    big = np.zeros((2 * shape[0], shape[1]), order="F")
    view = big[::2]  # every second row
    r = zk.utility.real_fillmatrixwithscalar(view, 3.0, overwrite_a=1)
    assert r.shape == shape and (r == 3.0).all()
    if view.flags.f_contiguous:
        assert r is view
    else:  # the routine worked on a copy
        assert r is not view and not big.any()
