"""The commands of tools/ and bench/, the examples and the scripts of the
tests and of the build answer -h and --help with their usage before they do
anything, and refuse an option they do not know, a wrong number of arguments,
an environment switch of another value and a directory they cannot make with
status 2, before they do anything: each run in a copy of the checkout's
tracked files, which stays as it was (no .venv, no build tree, no log, no
workspace, no recorded data) and is put back after each case.  A Python
script does so with argparse, before it imports NumPy or the extension: it
runs where both fail to import."""
import ast
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[1]
# The most a command may take to answer: it does nothing but read its arguments.
COMMAND_SECONDS = 60
# The environment of the commands, from a copy taken at import: without the
# tools' switches (each case sets its own) and without the sanitizer's
# runtime that the sanitizer run preloads into pytest.
ENV = {k: v for k, v in os.environ.items() if not k.startswith("ZK_") and k != "LD_PRELOAD"}

# the switches of every command that builds the extension
BUILDING = {"ZK_VENV", "ZK_WHEEL_BUILD", "ZK_WERROR", "CC", "CXX", "CFLAGS", "CXXFLAGS", "ZK_SANITIZE", "ZK_SAN_VENV"}
# command: the environment switches its usage describes
COMMANDS = {
    "tools/run-tests": BUILDING,
    "tools/dev": BUILDING,
    "tools/install": BUILDING,
    "tools/run-example": BUILDING,
    "tools/install-extra": {"ZK_VENV"},
    "tools/run-analysis": {"ZK_VENV"},
    "tools/check-fused-ops": {"ZK_VENV", "ZK_FUSED_MARCH", "ZK_FUSED_BUILD", "CC", "CXX"},
    "tools/lint-vocabulary": set(),
    "tools/setup-env": {"ZK_VENV", "ZK_WHEEL_BUILD", "ZK_WERROR", "ZK_SANITIZE", "ZK_SAN_VENV"},
    ".ci/run": set(),
    "bench/run-cxx": {"ZK_VENV"},
    "examples/laminate_job.py": set(),
    "examples/example.py": set(),
    **{"bench/" + p.name: set() for p in sorted((ROOT / "bench").glob("bench_*.py"))},
    "bench/bench_umat_lamina.py": {"CC"},
    "tests/mechanics/recorded_results.py": {"ZK_WHEEL_BUILD"},
    "tests/faces/record.py": {"ZK_WHEEL_BUILD"},
    "tests/histories/record.py": {"ZK_WHEEL_BUILD"},
    "tests/core/test_message_table.py": {"ZK_WHEEL_BUILD"},
    "tests/platform_info.py": {"ZK_WHEEL_BUILD"},
    "tests/faces/faces.py": set(),
    "tests/histories/histories.py": set(),
    "tests/frame/test_generator_callbacks.py": set(),
    "tests/robustness/fuzz_worker.py": {"ZK_FUZZ_ALLOWED"},
    "tests/robustness/batch_server.py": set(),
    "python/tools/zelkor_f2py.py": set(),
    # every Python file of tools/ that runs as a script
    **{"tools/" + p.name: set() for p in sorted((ROOT / "tools").glob("*.py"))
       if 'if __name__ == "__main__":' in p.read_text()},
}
# Python script: arguments it takes (without them it refuses their absence)
TAKES = {"bench/bench_callback_arrays.py": ["--before", "old"], "python/tools/zelkor_f2py.py": ["python", "out"],
         "tests/faces/faces.py": ["checks.json", "math"], "tests/histories/histories.py": ["umat_lamina"],
         "tests/robustness/fuzz_worker.py": ["attributes", "math", "prefix"],
         "tests/robustness/batch_server.py": ["name"], "tools/requirements.py": ["extra", "none"],
         "tools/tool_output.py": ["pip", "--", "true"]}


@pytest.fixture(scope="module")
def copy_of_checkout(tmp_path_factory):
    """Two copies of the files git tracks in the checkout, as they are in the
    working tree: one the cases run in, one kept as it was; and its tree()."""
    try:
        listed = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, env=ENV, capture_output=True,
                                timeout=COMMAND_SECONDS)
    except FileNotFoundError:
        pytest.skip("needs git, to list the checkout's files")
    if listed.returncode != 0:
        pytest.skip("needs a git checkout: " + listed.stderr.decode(errors="replace").strip())
    kept = tmp_path_factory.mktemp("tracked")
    for name in listed.stdout.decode().split("\0"):
        source = ROOT / name
        if name and os.path.lexists(source):
            (kept / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copy2(source, kept / name, follow_symlinks=False)
    copy = shutil.copytree(kept, tmp_path_factory.mktemp("checkout"), symlinks=True, dirs_exist_ok=True)
    return Path(copy), kept, tree(copy)


@pytest.fixture
def checkout(copy_of_checkout):
    """The copy of the checkout, as it was made, for each case: a copy that
    a case changed (one that failed or ran out of time too) is made again
    after it, so that no case sees what another left."""
    copy, kept, made = copy_of_checkout
    yield copy
    if tree(copy) != made:
        shutil.rmtree(copy)
        shutil.copytree(kept, copy, symlinks=True)
        assert tree(copy) == made, "the copy of the checkout could not be made again as it was"


@pytest.fixture(scope="module")
def unimportable(tmp_path_factory):
    """The environment of a Python script: NumPy and _zelkor fail to
    import (a folder of PYTHONPATH holds both, raising), and the interpreter
    writes no cache of compiled modules into the checkout."""
    folder = tmp_path_factory.mktemp("unimportable")
    for name in ("numpy/__init__.py", "_zelkor.py"):
        (folder / name).parent.mkdir(exist_ok=True)
        (folder / name).write_text("raise ImportError('imported before the arguments were looked at')\n")
    return {"PYTHONPATH": str(folder), "PYTHONDONTWRITEBYTECODE": "1"}


def tree(root):
    """{path: (mode, size, modification time)} of every file and directory
    below root (a directory's size: 0, since it does not shrink again)."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            status = os.lstat(os.path.join(folder, name))
            size = 0 if stat.S_ISDIR(status.st_mode) else status.st_size
            found[os.path.relpath(os.path.join(folder, name), root)] = (status.st_mode, size, status.st_mtime_ns)
    return found


def end_session(session):
    """Kills every process of the session: the command and all it started,
    ninja's jobs included, which ninja puts in process groups of their own."""
    for entry in os.listdir("/proc"):
        try:
            if entry.isdigit() and os.getsid(int(entry)) == session:
                os.kill(int(entry), signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass


def run(root, command, args, **switches):
    """(status, stdout, stderr) of the command run in root, which must answer
    within COMMAND_SECONDS and leave root as it was. A command still running
    then is ended with every process it started."""
    argv = ([sys.executable] if command.endswith(".py") else ["bash"]) + [command] + list(args)
    before = tree(root)
    proc = subprocess.Popen(argv, cwd=root, env=dict(ENV, **switches), stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        out, err = proc.communicate(timeout=COMMAND_SECONDS)
    except subprocess.TimeoutExpired:
        end_session(proc.pid)
        proc.communicate(timeout=COMMAND_SECONDS)
        pytest.fail("%s %s did not answer within %d s" % (command, " ".join(args), COMMAND_SECONDS))
    after = tree(root)
    changed = sorted(set(before.items()) ^ set(after.items()))
    assert not changed, "%s %s changed the checkout: %s" % (command, " ".join(args), changed[:10])
    return proc.returncode, out, err


def synopsis(command):
    how = "python" if command.endswith(".py") else "source" if command == "tools/setup-env" else "bash"
    return "usage: %s %s" % (how, command)


def python_switches(command, unimportable):
    return unimportable if command.endswith(".py") else {}


@pytest.mark.parametrize("command, args", [(c, [h]) for c in COMMANDS for h in ("-h", "--help")] + [
    # the commands that pass their arguments on answer their own --help among them
    ("tools/run-tests", ["-m", "not robustness", "--help"]),
    ("tools/install", ["-Ccmake.define.X=Y", "-h"]),
    # and so do the others, whatever else they are given
    ("tools/install-extra", ["plot", "test", "--help"]),
    ("examples/laminate_job.py", ["--unknown", "-h"]),
    ("tests/robustness/fuzz_worker.py", ["-h", "routine"]),
    ("bench/bench_callback_arrays.py", ["--unknown", "--help"]),
])
def test_help_is_the_usage(checkout, unimportable, command, args):
    """The usage on the standard output, with each environment switch the
    command reads described on a line of its own (a Python script's usage
    holds its docstring); status 0."""
    status, out, err = run(checkout, command, args, **python_switches(command, unimportable))
    assert (status, err) == (0, "")
    assert out.startswith(synopsis(command))
    for switch in COMMANDS[command]:
        assert re.search(r"^  %s +\S" % switch, out, re.M), switch
    if command.endswith(".py"):
        doc = ast.get_docstring(ast.parse((ROOT / command).read_text()))
        assert doc.split("\n")[0] in out


def switches(commands):
    """{switch: the first of commands whose usage describes it}."""
    found = {}
    for command in commands:
        for switch in COMMANDS[command]:
            found.setdefault(switch, command)
    return found


SHELL = switches(c for c in COMMANDS if not c.endswith(".py"))
PYTHON = switches(c for c in COMMANDS if c.endswith(".py"))


@pytest.mark.parametrize("switch", sorted(set(SHELL) & set(PYTHON)))
def test_commands_and_scripts_describe_a_switch_alike(checkout, unimportable, switch):
    """A switch that both a bash command and a Python script read is
    described by the same lines in their usages: the line naming it and the
    indented lines after it."""
    described = []
    for command in (SHELL[switch], PYTHON[switch]):
        status, out, err = run(checkout, command, ["--help"], **python_switches(command, unimportable))
        assert (status, err) == (0, "")
        found = re.search(r"^  %s\b.*\n(   .*\n)*" % switch, out, re.M)
        assert found, "%s --help does not describe %s:\n%s" % (command, switch, out)
        described.append(found.group(0))
    assert described[0] == described[1], (SHELL[switch], PYTHON[switch])


@pytest.mark.parametrize("command, args, why", [
    ("tools/install-extra", [], "takes 1 argument, not 0"),
    ("tools/install-extra", ["plot", "test"], "takes 1 argument, not 2"),
    ("tools/install-extra", ["--group=plot"], "unknown option '--group=plot'"),
    # before .venv is made
    ("tools/install-extra", ["nosuch"], "no optional dependency group 'nosuch' in pyproject.toml (groups: "),
    ("tools/run-example", ["one", "two"], "takes at most 1 argument, not 2"),
    ("tools/run-example", ["-help"], "unknown option '-help'"),
    ("tools/install", ["foo"], "'foo' is not an option of pip install (it would install a package of that name)"),
    ("tools/install", ["-v", "foo"], "'foo' is not an option of pip install"),
    ("tools/install", ["-C", "x=y", "foo"], "'foo' is not an option of pip install"),
    ("tools/install", ["-v", "-C"], "'-C' takes a value"),
    ("tools/check-fused-ops", ["--bogus"], "'--bogus' is not an option of CMake's configure that this command takes"),
    # a word would be CMake's source or build directory
    ("tools/check-fused-ops", ["-D", "X=Y", "build"], "'build' is not an option of CMake's configure"),
    ("tools/check-fused-ops", ["-G", "Ninja"], "'-G' is not an option of CMake's configure"),
    ("tools/check-fused-ops", ["-DX=Y", "-D"], "'-D' takes a value"),
    (".ci/run", ["--bogus"], "unknown option '--bogus'"),
    (".ci/run", ["all"], "takes no argument, not 1"),
    ("tools/run-analysis", ["src"], "takes no argument, not 1"),
    ("tools/run-analysis", ["--fix"], "unknown option '--fix'"),
    ("tools/lint-vocabulary", [".", "src"], "takes at most 1 argument, not 2"),
    ("tools/lint-vocabulary", ["--root"], "unknown option '--root'"),
    ("tools/setup-env", [], "is sourced by the commands of tools/, not run"),
    ("bench/run-cxx", [], "takes 1 argument, not 0"),
    ("bench/run-cxx", ["bench_shell", "bench_tangent"], "takes 1 argument, not 2"),
    ("bench/run-cxx", ["--list"], "unknown option '--list'"),
    ("bench/run-cxx", ["bench_nothing"], "no C++ benchmark 'bench_nothing' (bench/bench_nothing.cpp)"),
    # the Python scripts: argparse's reasons
    ("examples/laminate_job.py", ["-h/"], "argument -h/--help: ignored explicit argument '/'"),
    ("examples/laminate_job.py", ["one", "two"], "unrecognized arguments: two"),
    *[("examples/laminate_job.py", [w], "argument WORKSPACE: '%s' cannot be made: %s" % (w, why))
      for w, why in [("README.md/job", "Not a directory"), ("/proc/zz", "No such file or directory")]],
    # every Python script refuses an option it does not know, beside the arguments it takes
    *[(c, ["--unknown"] + TAKES.get(c, []), "unrecognized arguments: --unknown") for c in COMMANDS
      if c.endswith(".py")],
    ("bench/bench_calls.py", ["1"], "unrecognized arguments: 1"),
    ("bench/bench_callback_arrays.py", [], "the following arguments are required: --before"),
    ("bench/bench_callback_arrays.py", ["--before", "old", "--rounds", "0"],
     "argument --rounds: a whole number of 1 or more, not '0'"),
    ("examples/example.py", ["workspace"], "unrecognized arguments: workspace"),
    ("tests/mechanics/recorded_results.py", ["all"], "unrecognized arguments: all"),
    ("tests/histories/record.py", ["-j", "-2"], "argument -j: a whole number of 1 or more, not '-2'"),
    ("tests/faces/record.py", ["-j", "many"], "argument -j: a whole number of 1 or more, not 'many'"),
    ("tests/core/test_message_table.py", ["--record", "all"], "unrecognized arguments: all"),
    ("tests/robustness/fuzz_worker.py", [], "the following arguments are required: <batch>"),
    ("tests/robustness/fuzz_worker.py", ["routine", "math", "prefix"],
     "the following arguments are required: <scratch prefix>"),
    ("tests/robustness/fuzz_worker.py", ["attributes", "math", "nrsafe", "prefix"], "unrecognized arguments: prefix"),
    ("tests/robustness/fuzz_worker.py", ["routines", "math", "nrsafe", "prefix"],
     "argument <batch>: invalid choice: 'routines' (choose from 'routine', 'memory', 'attributes')"),
    ("tests/robustness/batch_server.py", [], "the following arguments are required: <name>"),
    ("tests/robustness/batch_server.py", ["name", "worker.py", "more"], "unrecognized arguments: more"),
    ("tests/faces/faces.py", ["checks.json"], "the following arguments are required: <module>"),
    ("tests/histories/histories.py", [], "the following arguments are required: <routine>"),
    ("python/tools/zelkor_f2py.py", ["python"], "takes 2 or 3 paths, not 1"),
    ("python/tools/zelkor_f2py.py", ["--runtime", "fortranobject.c", "out", "more"],
     "takes 2 paths with --runtime, not 3"),
    ("python/tools/zelkor_f2py.py", ["--runtime", "--entries", "python", "out"],
     "argument --entries: not allowed with argument --runtime"),
    ("tools/requirements.py", [], "the following arguments are required: <what>"),
    ("tools/requirements.py", ["extra"], "the following arguments are required: GROUP"),
    ("tools/requirements.py", ["extra", "plot", "test"], "unrecognized arguments: test"),
    ("tools/tool_output.py", ["build", "--log", "build.log", "--", "true"],
     "the following arguments are required: --title"),
    ("tools/tool_output.py", ["pip", "--"], "the following arguments are required: COMMAND"),
    ("tools/lint_vocabulary.py", [".", "src"], "unrecognized arguments: src"),
])
def test_what_a_command_does_not_take_is_refused(checkout, unimportable, command, args, why):
    """Status 2, the reason and the synopsis on the standard error (a
    Python script's as argparse writes them: the synopsis first, the reason
    last), nothing on the standard output."""
    status, out, err = run(checkout, command, args, **python_switches(command, unimportable))
    assert (status, out) == (2, "")
    if command.endswith(".py"):
        assert err.startswith(synopsis(command)) and err.endswith(": error: %s\n" % why), err
    else:
        assert err.startswith("%s: %s" % (command, why))
        assert synopsis(command) in err


SANITIZE_VALUES = ("ZK_SANITIZE is 1 (AddressSanitizer and UndefinedBehaviorSanitizer), thread (ThreadSanitizer), "
                   "or 0, empty or unset (neither), not '%s'")


# Switches a command that does not list them does not read: were it to check
# them, it would refuse ZK_WERROR, and ZK_SANITIZE=1 would make its environment
# the sanitizer build's, ZK_SAN_VENV.
UNREAD = {"ZK_SANITIZE": "1", "ZK_SAN_VENV": "/proc/zz", "ZK_WERROR": "bogus", "ZK_WHEEL_BUILD": "README.md"}
WERROR_VALUES = "ZK_WERROR is 1 (warnings are errors) or 0 (they are not), not '%s'"
NO_DIRECTORY = "it exists and is not a directory"


@pytest.mark.parametrize("command, args, switches, refusal, with_usage", [
    *[(c, [], {"ZK_SANITIZE": v}, c + ": " + SANITIZE_VALUES % v, True)
      for c, v in [("tools/run-tests", "address"), ("tools/install", "foo"), ("tools/dev", "foo"),
                   ("tools/run-example", "yes")]],
    # the commands that list the switches of UNREAD read them
    *[(c, [], dict(UNREAD, ZK_WERROR=v), c + ": " + WERROR_VALUES % v, True)
      for c, v in [("tools/run-tests", "on"), ("tools/install", "yes"), ("tools/dev", "bogus"),
                   ("tools/run-example", "bogus")]],
    # the C++ tests alone: no pytest argument, and no extension built
    ("tools/run-tests", ["-k", "inlist"], {"ZK_SANITIZE": "thread"},
     "tools/run-tests: ZK_SANITIZE=thread runs the C++ tests alone: no pytest argument", True),
    *[(c, args, {"ZK_SANITIZE": "thread"}, c + ": ZK_SANITIZE=thread builds the C++ tests alone (ZK_SANITIZE=thread "
       "bash tools/run-tests), not the extension this command builds", True)
      for c, args in [("tools/install", []), ("tools/dev", ["-k", "inlist"]), ("tools/run-example", [])]],
    # a command whose usage does not list a switch does not read it: it goes
    # on to refuse its environment
    *[(c, args, dict(UNREAD, ZK_SANITIZE=v, ZK_VENV="README.md"),
       c + ": the Python environment 'README.md' cannot be made: " + NO_DIRECTORY, True)
      for c, args, v in [("tools/check-fused-ops", [], "1"), ("tools/install-extra", ["plot"], "1"),
                         ("tools/run-analysis", [], "thread"), ("bench/run-cxx", ["bench_shell"], "1")]],
    # a directory a command would make, and cannot (README.md is a file)
    ("tools/install", [], {"ZK_WHEEL_BUILD": "README.md"},
     "tools/install: the build tree 'README.md' cannot be made: " + NO_DIRECTORY, True),
    ("tools/run-tests", [], {"ZK_WHEEL_BUILD": "README.md/tree"},
     "tools/run-tests: the build tree 'README.md/tree' cannot be made: Not a directory", True),
    ("tools/dev", [], {"ZK_VENV": "README.md"},
     "tools/dev: the Python environment 'README.md' cannot be made: " + NO_DIRECTORY, True),
    ("tools/run-example", [], {"ZK_SANITIZE": "1", "ZK_SAN_VENV": "/proc/zz"},
     "tools/run-example: the Python environment '/proc/zz' cannot be made: No such file or directory", True),
    ("tools/check-fused-ops", [], {"ZK_FUSED_BUILD": "README.md"},
     "tools/check-fused-ops: the build tree 'README.md' cannot be made: " + NO_DIRECTORY, True),
    # a WORKSPACE the example job cannot make: one line
    *[("tools/run-example", [w], {}, "tools/run-example: the workspace '%s' cannot be made: %s" % (w, why), False)
      for w, why in [("README.md", NO_DIRECTORY), ("README.md/job", "Not a directory"), ("", "an empty name"),
                     ("/proc/zz", "No such file or directory")]],
])
def test_a_value_it_cannot_use_is_refused(checkout, command, args, switches, refusal, with_usage):
    """Status 2, the refusal on the standard error: one line, or the reason
    and the synopsis; nothing on the standard output."""
    status, out, err = run(checkout, command, args, **switches)
    assert (status, out) == (2, "")
    first, *rest = err.splitlines()
    assert first == refusal
    if with_usage:
        assert synopsis(command) in err and rest[-1] == "(bash %s --help tells more)" % command
    else:
        assert rest == []


@pytest.mark.parametrize("command", ["tools/dev", "tools/run-tests"])
def test_a_relative_environment_is_taken_from_the_checkout(checkout, command):
    """ZK_VENV relative to the checkout, here the environment of this run:
    the command runs pytest in it from tests/ (its own help, with the
    suite's options: nothing built)."""
    venv = os.path.relpath(sys.prefix, checkout)
    status, out, err = run(checkout, command, ["--", "--help"], ZK_VENV=venv, PYTHONDONTWRITEBYTECODE="1")
    assert (status, err) == (0, ""), err
    assert "--require-build-tree" in out, out[-3000:]


@pytest.mark.skipif(not (shutil.which("cc") and shutil.which("c++")), reason="needs cc and c++, to ask them")
def test_a_target_the_compiler_does_not_take_is_refused(checkout):
    """ZK_FUSED_MARCH, asked of the compiler before anything is made."""
    status, out, err = run(checkout, "tools/check-fused-ops", [], ZK_FUSED_MARCH="bogus", CC="cc", CXX="c++")
    assert (status, out) == (2, "")
    first = err.splitlines()[0]
    refusal = "tools/check-fused-ops: ZK_FUSED_MARCH is a target of -march= that cc takes, not 'bogus': "
    assert first.startswith(refusal) and len(first) > len(refusal)  # then the compiler's reason
    assert synopsis("tools/check-fused-ops") in err
