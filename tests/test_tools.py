"""The Python helpers of the tools: the environment's requirements, read from
pyproject.toml (tools/requirements.py), and the condensed output of the
commands that install and build (tools/tool_output.py)."""
import importlib.util
import sys
import types
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[1]


def _tool(name):
    where = importlib.util.spec_from_file_location("zk_tools_" + name, ROOT / "tools" / (name + ".py"))
    module = importlib.util.module_from_spec(where)
    where.loader.exec_module(module)
    return module


requirements = _tool("requirements")
tool_output = _tool("tool_output")

PYPROJECT = """
[build-system]
requires = ["scikit-build-core>=0.8", "numpy==1.24.4"]

[project]
name = "x"
dependencies = ["numpy==1.24.4", "never-here>=1; python_version < '3'"]

[project.optional-dependencies]
test = ["pytest>=7,<9", "pytest-timeout>=2.2,<3", "scipy==1.11.4"]
plot = ["matplotlib>=3.7,<3.11"]

[tool.scikit-build]
cmake.version = ">=3.20"
ninja.version = ">=1.5"
"""

CURRENT = {"scikit-build-core": "1.2.0", "numpy": "1.24.4", "cmake": "4.5.1", "ninja": "1.13.2",
           "pytest": "8.4.2", "pytest-timeout": "2.4.0", "scipy": "1.11.4"}


@pytest.fixture(scope="module")
def pyproject(tmp_path_factory):
    path = tmp_path_factory.mktemp("project") / "pyproject.toml"
    path.write_text(PYPROJECT)
    return requirements.load(path)


@pytest.mark.parametrize("changed, expected", [
    ({}, []),
    ({"pytest-timeout": "2.1.0"}, [("pytest-timeout>=2.2,<3", "2.1.0 installed, outside >=2.2,<3")]),
    ({"pytest": "9.0.1"}, [("pytest>=7,<9", "9.0.1 installed, outside >=7,<9")]),
    ({"pytest": "7.0"}, []),
    ({"pytest-timeout": "2.5.0rc1"}, []),  # a pre-release in the range, as pip takes it
    # named by the build and by the project: one requirement
    ({"numpy": None}, [("numpy==1.24.4", "missing")]),
    ({"numpy": "1.26.4"}, [("numpy==1.24.4", "1.26.4 installed, outside ==1.24.4")]),
    ({"cmake": "3.18.4", "ninja": None}, [("cmake>=3.20", "3.18.4 installed, outside >=3.20"),
                                          ("ninja>=1.5", "missing")]),
    ({"scipy": "not a version"}, [("scipy==1.11.4", "not a version installed, outside ==1.11.4")]),
    (dict.fromkeys(CURRENT), [(n + r, "missing") for n, r in [
        ("scikit-build-core", ">=0.8"), ("numpy", "==1.24.4"), ("cmake", ">=3.20"), ("ninja", ">=1.5"),
        ("pytest", ">=7,<9"), ("pytest-timeout", ">=2.2,<3"), ("scipy", "==1.11.4")]]),
])
def test_what_the_environment_installs(pyproject, changed, expected):
    """The requirements of the build, the project and the test group, with
    CMake and ninja in the ranges scikit-build-core accepts, against the
    installed versions: what is missing or outside its range, and why (a
    requirement whose marker does not hold here is none)."""
    installed = dict(CURRENT, **changed)
    needed = requirements.environment(pyproject)
    got = requirements.to_install(needed, lambda name: installed.get(name))
    assert [(str(n), why) for n, why in got] == expected


def test_a_group_is_its_requirements_alone(pyproject):
    plot = requirements.group(pyproject, "plot")
    assert [str(n) for n in plot.values()] == ["matplotlib>=3.7,<3.11"]
    assert [(str(n), why) for n, why in requirements.to_install(plot, {"matplotlib": "3.11.0"}.get)] == [
        ("matplotlib>=3.7,<3.11", "3.11.0 installed, outside >=3.7,<3.11")]
    with pytest.raises(KeyError, match=r"no optional dependency group 'docs' in pyproject.toml "
                                       r"\(groups: plot, test\)"):
        requirements.group(pyproject, "docs")


def test_an_extra_group_installs_with_the_environment_held(monkeypatch, capsys):
    """tools/install-extra plot: pip (a stand-in here) is asked for the
    group's requirement alone, with every requirement of the environment as
    a constraint, NumPy's pin among them, so that matplotlib cannot move
    NumPy; the group is then checked again."""
    installed = {"matplotlib": None}
    calls = []

    def pip_mode(command, **kwargs):
        constraints = command[command.index("-c") + 1]
        with open(constraints) as f:
            calls.append((command, f.read().splitlines()))
        installed["matplotlib"] = "3.10.0"
        return 0

    monkeypatch.setitem(sys.modules, "tool_output", types.SimpleNamespace(pip_mode=pip_mode))
    monkeypatch.setattr(requirements, "installed_version", lambda name: installed.get(name, "0"))
    pyproject = requirements.load()
    status = requirements.install(requirements.group(pyproject, "plot"), requirements.environment(pyproject),
                                  ".venv")
    assert status == 0
    [(command, constraints)] = calls
    assert command[:4] == [sys.executable, "-m", "pip", "install"]
    assert command[-1] == "matplotlib>=3.7,<3.11" and command.count("-c") == 1
    assert "numpy==1.24.4" in constraints
    assert "  matplotlib>=3.7,<3.11 (missing)\n" in capsys.readouterr().out


def test_pytest_starts_with_the_environment_the_tools_make(pytestconfig):
    """Every plugin pytest's configuration requires is in the environment
    (the test group) with the range pytest asks for."""
    needed = requirements.environment(requirements.load())
    required = pytestconfig.getini("required_plugins")
    assert required
    for text in required:
        r = requirements.Requirement(text)
        assert needed[requirements.canonicalize_name(r.name)].specifier == r.specifier, text


# ---------------------------------------------------------------- output

MISSING = "WARNING: Location 'file:///opt/index/simple/%s/' is ignored: it is neither a file nor a directory."


def view(lines, status=0, tty=False):
    written = []
    v = tool_output.BuildView("zelkor: building it in tree", written.append, tty, width=60,
                              clock=iter([0.0, 75.0]).__next__, log="tree/build-output.log")
    for line in lines:
        v.line(line + "\n")
    v.finish(status, "tree/build-output.log")
    return "".join(written)


PIP_ACCOUNT = ["Processing /src", "  Running command Building wheel for x (pyproject.toml)",
               "  *** Configuring CMake...", "  -- Configuring done (0.6s)", "  *** Building project with Ninja..."]
PIP_END = ["  *** Installing project into wheel...", "  -- Installing: /tmp/x.so", "Successfully installed x-0.2.0"]


def steps(n):
    return ["  [%d/%d] Building CXX object src/f%d.cpp.o" % (k, n, k) for k in range(1, n + 1)]


# A step of many outputs: ninja's FAILED: line names them all.
OUTPUTS = " ".join("entries/zelkor_entries/module%03d.hpp" % k for k in range(200))
# A line of more than LONG_LINE characters, as it is shown: cut, with where it is whole.
LONG = "x" * 1000


def cut(text):
    return text[:tool_output.LONG_LINE] + " ... [cut: %d characters; the whole line is in tree/build-output.log]" % len(
        text)



@pytest.mark.parametrize("lines, status, expected", [
    # nothing to build, nothing shown
    (PIP_ACCOUNT + ["  [0/2] Re-checking globbed directories...", "  ninja: no work to do."] + PIP_END, 0, ""),
    # a build of 30 steps: a line at every tenth, and the time taken
    (PIP_ACCOUNT + steps(30) + PIP_END, 0,
     "zelkor: building it in tree\n"
     + "".join("  [%2d/30] Building CXX object src/f%d.cpp.o\n" % (k, k) for k in (1, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30))
     + "  done: 30 build steps in 1 min 15 s\n"),
    # what a step prints is shown whole (CMake's status lines end it)
    (steps(2)[:1] + ["  src/f1.cpp:3:5: warning: unused [-Wunused]", "      3 | int x;"] + steps(2)[1:] + PIP_END, 0,
     "zelkor: building it in tree\n  [1/2] Building CXX object src/f1.cpp.o\nsrc/f1.cpp:3:5: warning: unused "
     "[-Wunused]\n    3 | int x;\n  [2/2] Building CXX object src/f2.cpp.o\n  done: 2 build steps in 1 min 15 s\n"),
    # a step not shown is shown before what it prints; the build ends with the
    # count of the steps built
    (steps(30)[:2] + ["  f2.cpp:1:1: warning: w"] + steps(30)[2:3] + PIP_END, 0,
     "zelkor: building it in tree\n  [ 1/30] Building CXX object src/f1.cpp.o\n"
     "  [ 2/30] Building CXX object src/f2.cpp.o\nf2.cpp:1:1: warning: w\n"
     "  [3/3] Building CXX object src/f3.cpp.o\n"
     "  done: 3 build steps in 1 min 15 s\n"),
    # ninja counted a step that an unchanged output made needless: the last
    # line says N/N all the same
    (steps(21)[:20] + PIP_END, 0,
     "zelkor: building it in tree\n"
     + "".join("  [%2d/21] Building CXX object src/f%d.cpp.o\n" % (k, k) for k in (1, 3, 5, 7, 9, 11, 13, 15, 17, 19))
     + "  [20/20] Building CXX object src/f20.cpp.o\n  done: 20 build steps in 1 min 15 s\n"),
    # CMake's diagnostics, to its next status line; pip's missing index locations, one line per index
    (PIP_ACCOUNT[:3] + [MISSING % "a", "  CMake Warning at CMakeLists.txt:2 (message):", "    text", "",
                        "  -- Configuring done", MISSING % "b"] + PIP_END, 0,
     "zelkor: building it in tree\nCMake Warning at CMakeLists.txt:2 (message):\n  text\n\n"
     "pip: the index file:///opt/index/simple of the pip configuration does not exist "
     "(2 warnings about it left out)\n"),
    # a failure: what the step printed, then the rest of the account with the log's name
    (steps(4)[:1] + ["FAILED: src/f1.cpp.o", "src/f1.cpp:1:1: error: no", "ninja: build stopped."]
     + ["  *** CMake build failed", "ERROR: Could not build wheels for x"], 1,
     "zelkor: building it in tree\n  [1/4] Building CXX object src/f1.cpp.o\nFAILED: src/f1.cpp.o\n"
     "src/f1.cpp:1:1: error: no\nninja: build stopped.\nthe build failed (status 1); its whole output is in "
     "tree/build-output.log, which ends:\n  *** CMake build failed\nERROR: Could not build wheels for x\n"),
    # ninja's failed step: its FAILED: line cut, its command, and what it
    # printed last, after the account of the failure (whose long lines are cut too)
    (PIP_ACCOUNT + ["  [0/2] Re-checking globbed directories...", "  [1/40] Writing the generated library entries",
                    "  FAILED: [code=1] entries/zelkor_entries.cpp " + OUTPUTS,
                    "  cd /b && python zelkor_f2py.py --entries /p /b/entries /s",
                    "  /p/degradation.pyf:10: degradation.getaccumulateddamage: unknown directive '!zk bindin'",
                    "  ninja: build stopped: subcommand failed.", "  *** CMake build failed",
                    "  full command: " + LONG, "ERROR: Could not build wheels for x"], 1,
     "zelkor: building it in tree\n  [ 1/40] Writing the generated library entries\n"
     + cut("FAILED: [code=1] entries/zelkor_entries.cpp " + OUTPUTS) + "\n"
     "cd /b && python zelkor_f2py.py --entries /p /b/entries /s\nninja: build stopped: subcommand failed.\n"
     "the build failed (status 1); its whole output is in tree/build-output.log, which ends:\n"
     "  *** CMake build failed\n" + cut("  full command: " + LONG) + "\nERROR: Could not build wheels for x\n"
     "what the failed step (Writing the generated library entries) printed:\n"
     "/p/degradation.pyf:10: degradation.getaccumulateddamage: unknown directive '!zk bindin'\n"),
    # cmake --build: two steps failed, each held to the end; one that printed
    # nothing (killed) adds nothing there
    (["[1/9] Building CXX object a.o", "FAILED: a.o", "c++ -c a.cpp", "a.cpp:1:1: error: one", "    1 | a",
      "[2/9] Building CXX object b.o", "FAILED: b.o", "c++ -c b.cpp",
      "[3/9] Building CXX object c.o", "FAILED: c.o", "c++ -c c.cpp", "c.cpp:2:2: error: two",
      "ninja: build stopped: subcommand failed."], 1,
     "zelkor: building it in tree\n  [1/9] Building CXX object a.o\nFAILED: a.o\nc++ -c a.cpp\n"
     "  [2/9] Building CXX object b.o\nFAILED: b.o\nc++ -c b.cpp\n"
     "  [3/9] Building CXX object c.o\nFAILED: c.o\nc++ -c c.cpp\nninja: build stopped: subcommand failed.\n"
     "the build failed (status 1); its whole output is in tree/build-output.log\n"
     "what the failed step (Building CXX object a.o) printed:\na.cpp:1:1: error: one\n  1 | a\n"
     "what the failed step (Building CXX object c.o) printed:\nc.cpp:2:2: error: two\n"),
    # a failed configure: CMake's warnings as they come, its errors last,
    # after the account of the failure
    (PIP_ACCOUNT[:3] + ["  CMake Warning at CMakeLists.txt:9 (message):", "    old policy", "",
                        "  CMake Error at /m/CMakeDetermineCCompiler.cmake:48 (message):",
                        "    Could not find the compiler specified in the environment variable CC:", "",
                        "    nosuchcc.", "  Call Stack (most recent call first):", "    CMakeLists.txt:2 (project)",
                        "", "", "  CMake Error: CMAKE_C_COMPILER not set, after EnableLanguage",
                        "  -- Configuring incomplete, errors occurred!", "", "  *** CMake configuration failed",
                        "ERROR: Could not build wheels for x"], 1,
     "zelkor: building it in tree\nCMake Warning at CMakeLists.txt:9 (message):\n  old policy\n\n"
     "the build failed (status 1); its whole output is in tree/build-output.log, which ends:\n"
     "  -- Configuring incomplete, errors occurred!\n\n  *** CMake configuration failed\n"
     "ERROR: Could not build wheels for x\n"
     "the errors of CMake's configure:\nCMake Error at /m/CMakeDetermineCCompiler.cmake:48 (message):\n"
     "  Could not find the compiler specified in the environment variable CC:\n\n  nosuchcc.\n"
     "Call Stack (most recent call first):\n  CMakeLists.txt:2 (project)\n\n\n"
     "CMake Error: CMAKE_C_COMPILER not set, after EnableLanguage\n"),
    # a long line a step printed in a build that succeeded: cut
    (steps(1) + ["  " + LONG] + PIP_END, 0,
     "zelkor: building it in tree\n  [1/1] Building CXX object src/f1.cpp.o\n" + cut(LONG) + "\n"
     "  done: 1 build step in 1 min 15 s\n"),
])
def test_what_a_build_shows(lines, status, expected):
    assert view(lines, status) == expected


def test_a_terminal_sees_one_progress_line():
    """The line of a step that prints something stays, with what it printed;
    the last step's line stays, with the count of the steps built (ninja
    counted one more), before the time taken."""
    shown = view(steps(4)[:2] + ["  w"] + steps(4)[2:3] + PIP_END, tty=True)
    step = "  [%d/%d] Building CXX object src/f%d.cpp.o"
    clear = "\r\033[K"
    assert shown == ("zelkor: building it in tree\n" + clear + step % (1, 4, 1) + clear + step % (2, 4, 2)
                     + clear + step % (2, 4, 2) + "\nw\n" + clear + step % (3, 4, 3)
                     + clear + step % (3, 3, 3) + "\n  done: 3 build steps in 1 min 15 s\n")


CTEST_PASSED = ["Test project /src/build/wheel", "    Start 1: A.Good", "    Start 2: A.Other",
                "1/2 Test #1: A.Good ...........................   Passed    0.00 sec",
                "2/2 Test #2: A.Other ..........................   Passed    0.01 sec", "",
                "100% tests passed out of 2", "", "Total Test time (real) =   0.02 sec"]
GTEST_FAILURE = ["Running main() from ./googletest/src/gtest_main.cc", "[ RUN      ] A.Bad",
                 "/src/tests/cpp/a.cpp:3: Failure", "Expected equality of these values:", "  1", "  2",
                 "one is not two", "[  FAILED  ] A.Bad (0 ms)", "", " 1 FAILED TEST"]


@pytest.mark.parametrize("lines, status, expected", [
    # every test passed: one line
    (CTEST_PASSED, 0, "zelkor: C++ tests of tree: 100% tests passed out of 2 in 0.02 s\n"),
    # a failure: the failing test's output whole, ctest's list, the log's name
    (CTEST_PASSED[:4] + ["    Start 3: A.Bad", "3/3 Test #3: A.Bad ............................***Failed    0.00 sec"]
     + GTEST_FAILURE + ["", "67% tests passed, 1 tests failed out of 3", "", "Total Test time (real) =   0.01 sec",
                        "", "The following tests FAILED:", "\t  3 - A.Bad (Failed)", "Errors while running CTest"], 8,
     "3/3 Test #3: A.Bad ............................***Failed    0.00 sec\n"
     + "".join(line + "\n" for line in GTEST_FAILURE if line)
     + "The following tests FAILED:\n\t  3 - A.Bad (Failed)\n"
     "zelkor: C++ tests of tree: 67% tests passed, 1 tests failed out of 3 in 0.01 s (status 8); the output of "
     "every test is in tree/Testing/Temporary/LastTest.log\n"),
    # no result: what ctest said
    (["Test project /src/build/wheel", "No tests were found!!!"], 8,
     "No tests were found!!!\nzelkor: C++ tests of tree (status 8); the output of every test is in "
     "tree/Testing/Temporary/LastTest.log\n"),
])
def test_what_the_cxx_tests_show(lines, status, expected):
    written = []
    v = tool_output.CtestView("zelkor: C++ tests of tree", written.append)
    for line in lines:
        v.line(line + "\n")
    v.finish(status, "tree/Testing/Temporary/LastTest.log")
    assert "".join(written) == expected


def test_pip_mode_leaves_out_the_missing_index_locations(capsys):
    lines = [MISSING % "numpy", "ERROR: no such version", MISSING % "scipy", "WARNING: something else"]
    status = tool_output.pip_mode([sys.executable, "-c", "import sys; print(%r); sys.exit(3)" % "\n".join(lines)],
                                  timeout=60)
    assert status == 3
    assert capsys.readouterr().out == (
        "ERROR: no such version\nWARNING: something else\n"
        "pip: the index file:///opt/index/simple of the pip configuration does not exist (2 warnings about it "
        "left out)\n")
