"""Callbacks with the argument list of a solver's user material: 38
arguments and an 80-character material name (a text with its hidden length),
arrays shared with the library in both directions, scalars and a state
array taken back from what the callable returns, failures, nested calls.

The routine that calls back exists only for this test: a small extension is
generated from tests/frame/callback_probe/umatprobe.pyf and built here, and
every check runs in a fresh interpreter that imports that extension."""
import os
import shutil
import subprocess
import sys
import sysconfig
import textwrap
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest

import cores
from subprocess_bound import SUBPROCESS_SECONDS

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", ".."))
PROBE = os.path.join(HERE, "callback_probe")
CC, CXX = shutil.which("gcc"), shutil.which("g++")

pytestmark = pytest.mark.skipif(CC is None or CXX is None, reason="needs gcc and g++")


@pytest.fixture(scope="module")
def probe(tmp_path_factory):
    """Directory holding the test's _zelkor extension."""
    import numpy.f2py
    tmp = tmp_path_factory.mktemp("umat")
    py, gen, obj, ext = tmp / "python", tmp / "gen", tmp / "obj", tmp / "ext"
    for d in (py, obj, ext):
        d.mkdir()
    (py / "modules.txt").write_text("umatprobe\n")
    shutil.copy(os.path.join(PROBE, "umatprobe.pyf"), py)
    driver = os.path.join(ROOT, "python", "tools", "zelkor_f2py.py")
    f2py_src = os.path.join(os.path.dirname(numpy.f2py.__file__), "src")
    # the wrappers and, as the extension's build makes it, the corrected runtime
    for args in ([str(py), str(gen), os.path.join(PROBE, "src")],
                 ["--runtime", os.path.join(f2py_src, "fortranobject.c"), str(gen / "fortranobject.c")]):
        r = subprocess.run([sys.executable, driver] + args, capture_output=True, text=True,
                           timeout=SUBPROCESS_SECONDS)
        assert r.returncode == 0, r.stderr + r.stdout
    inc = ["-I" + sysconfig.get_paths()["include"], "-I" + np.get_include(), "-I" + f2py_src,
           "-I" + os.path.join(ROOT, "python", "frame"), "-I" + os.path.join(PROBE, "src"),
           "-I" + os.path.join(ROOT, "src")]
    common = ["-fPIC", "-O1", "-fvisibility=hidden"]
    c_flags = [CC, "-w", "-DPyInit__zelkor=zelkor_generated_init",
               "-Dndarray_from_pyobj=zelkor_ndarray_from_pyobj"] + common
    cxx_flags = [CXX, "-std=c++20", "-Wall", "-Wextra", "-Werror"] + common
    jobs = [(c_flags, str(gen / "_zelkormodule.c")),
            ([CC, "-w"] + common, str(gen / "fortranobject.c")),
            (cxx_flags, str(gen / "_zelkor_init.cpp")),
            (cxx_flags, os.path.join(ROOT, "python", "frame", "zelkor_frame.cpp")),
            (cxx_flags, os.path.join(ROOT, "python", "frame", "zelkor_fastpaths.cpp")),
            (cxx_flags, os.path.join(PROBE, "src", "probe", "umatprobe.cpp")),
            (cxx_flags, os.path.join(ROOT, "src", "core", "callback.cpp")),
            (cxx_flags, os.path.join(ROOT, "src", "core", "table.cpp"))]

    # The compilers' environment, taken here in the main thread: a process
    # started without one on the pool's threads would read the process's own
    # while pytest changes it.
    env = dict(os.environ)

    def compile_one(job):
        flags, source = job
        target = obj / (os.path.basename(source) + ".o")
        return subprocess.run(flags + inc + ["-c", source, "-o", str(target)], capture_output=True, text=True,
                              env=env, timeout=SUBPROCESS_SECONDS)

    with ThreadPoolExecutor(max_workers=cores.share(4)) as pool:
        for c in pool.map(compile_one, jobs):
            assert c.returncode == 0, c.stderr
    target = ext / ("_zelkor" + sysconfig.get_config_var("EXT_SUFFIX"))
    link = subprocess.run([CXX, "-shared", "-o", str(target)] + sorted(str(p) for p in obj.iterdir())
                          + ["-Wl,--version-script=" + os.path.join(ROOT, "python", "frame", "exports.map")],
                          capture_output=True, text=True, timeout=SUBPROCESS_SECONDS)
    assert link.returncode == 0, link.stderr
    return str(ext)


PRELUDE = r"""
import sys
sys.path.insert(0, {ext!r})
import numpy as np
import _zelkor
assert _zelkor.__file__.startswith({ext!r})
drive = _zelkor.umatprobe.umatdrive
# the callable's argument order: the library's, with the five counts last
ARGS = ("matid, stress, statev, ddsdde, sse, spd, scd, rpl, ddsddt, drplde, drpldt, strain, dstrain, time, "
        "dtime, temp, dtemp, predef, dpred, materl, props, coords, drot, pnewdt, celent, dfgrd0, dfgrd1, "
        "noel, npt, kslay, kspt, jstep, kinc, ndir, nshr, ntens, nstatv, nprops")

def material(body):
    # a callable taking the 38 arguments by name (f2py passes as many
    # arguments as the callable declares) that runs body(arguments)
    ns = dict(body=body, Args=__import__("types").SimpleNamespace)
    names = [a.strip() for a in ARGS.split(",")]
    exec("def umat(%s):\n    return body(Args(%s))" % (ARGS, ", ".join("%s=%s" % (a, a) for a in names)), ns)
    return ns["umat"]
"""


def run(probe, code, timeout=SUBPROCESS_SECONDS):
    r = subprocess.run([sys.executable, "-c", PRELUDE.format(ext=probe) + textwrap.dedent(code)],
                       capture_output=True, text=True, timeout=timeout)
    return r


def test_arguments_reach_the_callable_and_results_come_back(probe):
    r = run(probe, """
        seen = []
        @material
        def umat(a):
            seen.append(a)
            assert a.materl == "STEEL-" + "x" * 60 + " " * 14 and len(a.materl) == 80
            assert ((a.matid, a.ndir, a.nshr, a.ntens, a.nstatv, a.nprops, a.noel, a.npt, a.kslay, a.kspt)
                    == (42, 3, 3, 6, 5, 3, 7, 3, 1, 2))
            assert a.jstep.dtype == np.int32 and a.jstep.tolist() == [1, 2147483647, 1, 0]
            assert a.ddsdde.shape == (6, 6) and a.drot.shape == (3, 3) and a.statev.shape == (5,)
            assert a.props.tolist() == [210e3, 0.3, 1.5] and a.time.tolist() == [0.5, 1.0]
            assert isinstance(a.sse, float) and isinstance(a.kinc, int)
            assert (a.dtime, a.celent, a.dstrain[0]) == (0.1, 0.25, 0.001 * a.kinc)
            a.stress += 100.0 * a.kinc             # in place: reaches the library
            a.ddsdde[0, 1] = 7.0
            new_statev = a.statev + a.kinc         # taken back from the return value
            return new_statev, a.sse + 1.0, a.spd + 2.0, a.scd + 3.0, 0.5 * a.pnewdt
        stress, statev, sse, spd, scd, pnewdt = drive(umat, "STEEL-" + "x" * 60, np.zeros(6), np.arange(5.0),
                                                      [210e3, 0.3, 1.5], 1.0, 3)
        assert [a.kinc for a in seen] == [1, 2, 3] and len(vars(seen[0])) == 38
        assert stress.tolist() == [600.0] * 6
        assert statev.tolist() == [6.0, 7.0, 8.0, 9.0, 10.0]
        assert (sse, spd, scd, pnewdt) == (3.0, 6.0, 9.0, 0.125)
        print("ok")
    """)
    assert r.returncode == 0 and r.stdout.strip() == "ok", r.stderr


@pytest.mark.parametrize("returned,expected", [
    ("None", "[0.0, 1.0], 0.0, 0.0, 0.0, 1.0"),
    ("np.array([5.0, 6.0])", "[5.0, 6.0], 0.0, 0.0, 0.0, 1.0"),
    ("(np.array([5.0, 6.0]), 4.0)", "[5.0, 6.0], 4.0, 0.0, 0.0, 1.0"),
    ("([5, 6], 1.0, 2.0, 3.0, 0.5, 'ignored')", "[5.0, 6.0], 1.0, 2.0, 3.0, 0.5"),
])
def test_partial_return_values(probe, returned, expected):
    r = run(probe, """
        stress, statev, sse, spd, scd, pnewdt = drive(material(lambda a: {returned}), "M", np.zeros(6), [0.0, 1.0], [1.0],
                                                      1.0, 1)
        print(statev.tolist(), sse, spd, scd, pnewdt, sep=", ")
    """.format(returned=returned))
    assert r.returncode == 0, r.stderr
    assert r.stdout.strip() == expected


@pytest.mark.parametrize("returned,error,text", [
    ("np.zeros(3)", "ValueError", "rv_cb_arr is NULL"),
    ("(np.zeros(2), 'abc')", "ValueError",
     "double_from_pyobj failed in converting argument sse of call-back function "
     "cb_dfunc_in_umatdrive__user__routines to C double"),
])
def test_unconvertible_return_values_raise(probe, returned, error, text):
    r = run(probe, """
        try:
            drive(material(lambda a: {returned}), "M", np.zeros(6), [0.0, 1.0], [1.0], 1.0, 2)
        except {error} as e:
            print("raised", e)
    """.format(returned=returned, error=error))
    assert r.returncode == 0, r.stderr
    assert r.stdout.startswith("raised")
    assert text in r.stdout + r.stderr
    assert "Call-back cb_dfunc_in_umatdrive__user__routines failed." in r.stderr


@pytest.mark.no_sanitizer
def test_raising_callable_stops_the_routine_without_leaking(probe):
    r = run(probe, """
        import resource
        calls = []
        @material
        def failing(a):
            calls.append(a.kinc)
            if a.kinc == 2:
                raise KeyError("at increment 2")
        try:
            drive(failing, "M" * 80, np.zeros(6), np.zeros(4), [1.0], 1.0, 5)
        except KeyError as e:
            assert "at increment 2" in str(e)
        assert calls == [1, 2], calls   # abandoned at the failing call

        def rss():
            with open("/proc/self/statm") as f:
                return int(f.read().split()[1]) * resource.getpagesize()

        @material
        def boom(a):
            raise RuntimeError("x")
        stress, statev, props = np.zeros(6), np.zeros(4), np.ones(3)
        def fail_many(n):
            for _ in range(n):
                try:
                    drive(boom, "MATERIAL", stress, statev, props, 1.0, 1)
                except RuntimeError:
                    pass
        fail_many(20000)
        before = rss()
        fail_many(100000)
        grown = rss() - before
        assert grown < 1 << 20, grown
        print("ok", grown)
    """)
    assert r.returncode == 0 and r.stdout.startswith("ok"), r.stderr[-2000:]


def test_nested_calls_use_their_own_callable(probe):
    r = run(probe, """
        @material
        def inner(a):
            assert a.materl.startswith("INNER")
            return a.statev, a.sse + 10.0
        @material
        def inner_failing(a):
            raise ZeroDivisionError("inner")
        @material
        def outer(a):
            assert a.materl.startswith("OUTER")
            got = drive(inner, "INNER", np.zeros(6), np.zeros(1), [1.0], 1.0, 2)
            try:
                drive(inner_failing, "INNER", np.zeros(6), np.zeros(1), [1.0], 1.0, 1)
            except ZeroDivisionError:
                pass
            assert got[2] == 20.0
            return a.statev + 1.0, got[2] + 1.0
        stress, statev, sse, spd, scd, pnewdt = drive(outer, "OUTER", np.zeros(6), np.zeros(2), [1.0], 1.0, 3)
        assert statev.tolist() == [3.0, 3.0] and sse == 21.0
        print("ok")
    """)
    assert r.returncode == 0 and r.stdout.strip() == "ok", r.stderr


def test_material_name_not_utf8_fails_the_callback(probe):
    # the name reaches the callable as its 80 bytes decoded as UTF-8; bytes
    # that do not decode abandon the routine with the decoding's error
    r = run(probe, """
        sys.path.insert(0, {tests!r})
        from callback_inputs import not_utf8_names
        names = list(not_utf8_names().values())
        calls = []
        umat = material(lambda a: calls.append(a.materl))
        for name in names:
            raw = (name.tobytes() if isinstance(name, np.ndarray) else name) + b" " * 80
            try:
                raw[:80].decode()
            except UnicodeDecodeError as e:
                expected = str(e)
            try:
                drive(umat, name, np.zeros(6), np.zeros(2), [1.0], 1.0, 3)
            except UnicodeDecodeError as e:
                assert str(e) == expected, (str(e), expected)
            else:
                raise AssertionError("no error for %r" % (name,))
        assert calls == []
        drive(umat, "Mat\\u00e9riau".encode(), np.zeros(6), np.zeros(2), [1.0], 1.0, 2)
        assert calls == ["Mat\\u00e9riau" + " " * 71] * 2, calls
        print("ok")
    """.format(tests=os.path.dirname(HERE)))
    assert r.returncode == 0 and r.stdout.strip() == "ok", r.stderr[-2000:]
    assert r.stderr == "Call-back cb_dfunc_in_umatdrive__user__routines failed.\n" * 4
