"""The Python call of toplevel.umat_lamina (float64 contiguous arrays, ntens
6, nine constants) against the floor of any f2py routine of its signature:
the same signature block of python/toplevel.pyf turned by NumPy's own f2py,
at run time, into a module whose routine has an empty C body, called with the
same arguments.  The ratio is what our module and the law add to f2py's own
argument handling.  Goal: time ratio <= 1.25.

Run by hand: .venv/bin/python bench/bench_umat_lamina.py (needs a C compiler)"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__, "CC").parse_args()  # first: -h and --help print the text above, an argument is refused

import importlib.util
import pathlib
import re
import subprocess
import sysconfig
import tempfile

import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np
import numpy.f2py

import _zelkor
from fixtures.conventions import umat_lamina_call
from side_by_side import report

one_blas_thread.show()  # the BLAS libraries loaded since (the library's)

PYF = pathlib.Path(__file__).resolve().parent.parent / "python" / "toplevel.pyf"


def signature_block(routine):
    text = PYF.read_text()
    start = text.index("    subroutine %s(" % routine)
    end = text.index("end subroutine %s" % routine, start) + len("end subroutine %s" % routine)
    return text[start:end]


def build_floor(routine, workdir):
    """Builds and imports the module zk_floor with `routine` of an empty
    body: f2py writes the wrapper from the signature block, and the routine
    is defined, empty, after it in the same C file, with the prototype that
    the wrapper declares."""
    work = pathlib.Path(workdir)
    (work / "floor.pyf").write_text("python module zk_floor\n    interface\n%s\n    end interface\n"
                                    "end python module zk_floor\n" % signature_block(routine))
    subprocess.run([sys.executable, "-m", "numpy.f2py", "floor.pyf"], cwd=work, check=True,
                   capture_output=True)
    wrapper = (work / "zk_floormodule.c").read_text()
    declared = re.search(r"extern void (F_FUNC(?:_US)?\(%s,%s\))\(([^)]*)\);" % (routine, routine.upper()),
                         wrapper)
    params = ", ".join("%s p%d" % (t.strip(), k) for k, t in enumerate(declared.group(2).split(",")))
    (work / "zk_floormodule.c").write_text(wrapper + "\nvoid %s(%s) {}\n" % (declared.group(1), params))
    f2py_src = os.path.join(os.path.dirname(numpy.f2py.__file__), "src")
    target = work / ("zk_floor" + sysconfig.get_config_var("EXT_SUFFIX"))
    subprocess.run([os.environ.get("CC", "cc"), "-O2", "-shared", "-fPIC", "-w",
                    "-I" + sysconfig.get_paths()["include"], "-I" + np.get_include(), "-I" + f2py_src,
                    "zk_floormodule.c", os.path.join(f2py_src, "fortranobject.c"), "-o", str(target)],
                   cwd=work, check=True)
    spec = importlib.util.spec_from_file_location("zk_floor", target)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return getattr(module, routine)


# the arrays of the call (the numbers and the text stand in ARGS)
call = umat_lamina_call()
props, stress, statev, stran, dstran = (call[k] for k in ("props", "stress", "statev", "stran", "dstran"))
z6, t2, one, c3, eye, jstep = (call[k] for k in ("ddsddt", "time", "predef", "coords", "drot", "jstep"))
umat = _zelkor.toplevel.umat_lamina

ARGS = ("(stress, statev, 0.0, 0.0, 0.0, 0.0, z6, z6, 0.0, stran, dstran, t2, 0.1, 293.0, 0.0, one, one, "
        "'PLY', 3, 3, props, c3, eye, 1.0, 1.0, eye, eye, 1, 1, 1, 1, jstep, 1)")

with tempfile.TemporaryDirectory() as tmp:
    floor = build_floor("umat_lamina", tmp)
    names = dict(globals())
    ours, bare = eval("umat" + ARGS, names), eval("floor" + ARGS, names)
    assert len(ours) == len(bare) and ours[0].shape == bare[0].shape == (6,)
    report("umat_lamina", "f2py floor (empty body)", "umat" + ARGS, "floor" + ARGS, names, goal=1.25)
