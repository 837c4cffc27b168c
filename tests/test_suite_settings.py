"""The suite's own settings: one pytest configuration, which pytest finds
whether it starts at the root of the checkout or in tests/, with the time
limit in force; every subprocess a test waits for has a timeout of at most
half that limit, so that the test's own report comes before the limit's."""
import ast
import re
from pathlib import Path

import pytest

TESTS = Path(__file__).resolve().parent
ROOT = TESTS.parent

# The most a test waits for one subprocess (README, "Commands").
SUBPROCESS_SECONDS = 300

# The files pytest takes its configuration from, the first it meets on the
# way up from where it starts.
CONFIG_FILES = ("pytest.ini", ".pytest.ini", "pyproject.toml", "tox.ini", "setup.cfg")

# The functions of subprocess that wait for the process they start.
WAITING = {"run", "call", "check_call", "check_output"}


def test_one_configuration_at_the_root(pytestconfig):
    assert pytestconfig.inipath == ROOT / "pyproject.toml"
    # a file below would be taken instead by a run started there
    assert sorted(str(p.relative_to(ROOT)) for p in TESTS.rglob("*") if p.name in CONFIG_FILES) == []
    assert pytestconfig.getini("testpaths") == ["tests"]
    # tests/build is collected (pytest's default leaves out folders named build)
    assert "build" not in pytestconfig.getini("norecursedirs")
    # conftest.py's watchdog follows the timer of the thread method
    assert pytestconfig.getini("timeout_method") == "thread"
    assert float(pytestconfig.getini("timeout")) >= 2 * SUBPROCESS_SECONDS


def _parents(tree):
    return {child: node for node in ast.walk(tree) for child in ast.iter_child_nodes(node)}


def _seconds(expr, at, parents, constants):
    """The number expr stands for at the node at: a number, a module constant
    or a default of a parameter of an enclosing function; None otherwise."""
    if isinstance(expr, ast.Constant) and isinstance(expr.value, (int, float)):
        return expr.value
    if not isinstance(expr, ast.Name):
        return None
    node = at
    while node in parents:  # every pass goes one node up, to the module
        node = parents[node]
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.Lambda)):
            args = node.args
            named = args.posonlyargs + args.args
            defaults = dict(zip([a.arg for a in named][len(named) - len(args.defaults):], args.defaults))
            defaults.update((a.arg, d) for a, d in zip(args.kwonlyargs, args.kw_defaults) if d is not None)
            if expr.id in defaults:
                return _seconds(defaults[expr.id], node, parents, constants)
            if expr.id in [a.arg for a in named + args.kwonlyargs]:
                return None
    return constants.get(expr.id)


def _timeouts(path):
    """(line, what, seconds) of every call in the file at path that waits
    for a subprocess (seconds: None without a timeout, "?" for one this scan
    cannot read) or passes a timeout keyword."""
    tree = ast.parse(path.read_text(), str(path))
    parents = _parents(tree)
    constants = {t.id: node.value.value for node in tree.body if isinstance(node, ast.Assign)
                 for t in node.targets if isinstance(t, ast.Name)
                 and isinstance(node.value, ast.Constant) and isinstance(node.value.value, (int, float))}

    def made_by_popen(value):
        f = value.func if isinstance(value, ast.Call) else None
        return isinstance(f, ast.Attribute) and f.attr == "Popen" or isinstance(f, ast.Name) and f.id == "Popen"

    popen = {t.id for node in ast.walk(tree) if isinstance(node, ast.Assign) and made_by_popen(node.value)
             for t in node.targets if isinstance(t, ast.Name)}
    popen |= {i.optional_vars.id for node in ast.walk(tree) if isinstance(node, ast.With) for i in node.items
              if made_by_popen(i.context_expr) and isinstance(i.optional_vars, ast.Name)}
    imported = {a.asname or a.name for node in ast.walk(tree)
                if isinstance(node, ast.ImportFrom) and node.module == "subprocess" for a in node.names}

    found = []
    for node in ast.walk(tree):
        if not isinstance(node, ast.Call):
            continue
        f, keyword = node.func, {k.arg: k.value for k in node.keywords}
        if isinstance(f, ast.Attribute) and isinstance(f.value, ast.Name) and f.value.id == "subprocess" \
                and f.attr in WAITING or isinstance(f, ast.Name) and f.id in imported & WAITING:
            what, timeout = ast.unparse(f), keyword.get("timeout")
        elif isinstance(f, ast.Attribute) and isinstance(f.value, ast.Name) and f.value.id in popen \
                and f.attr in ("communicate", "wait"):
            position = 1 if f.attr == "communicate" else 0
            what = ast.unparse(f)
            timeout = keyword.get("timeout", node.args[position] if len(node.args) > position else None)
        elif "timeout" in keyword:
            what, timeout = ast.unparse(f), keyword["timeout"]
            if _seconds(timeout, node, parents, constants) is None:
                continue  # not a subprocess's: a pass-through whose callers are checked
        else:
            continue
        seconds = None if timeout is None else _seconds(timeout, node, parents, constants)
        found.append((node.lineno, what, "?" if timeout is not None and seconds is None else seconds))
    return found


def test_every_subprocess_wait_has_a_timeout():
    calls = [("%s:%d: %s" % (path.relative_to(ROOT), line, what), seconds)
             for path in sorted(TESTS.rglob("*.py")) for line, what, seconds in _timeouts(path)]
    without = [c for c, seconds in calls if seconds is None]
    unread = [c for c, seconds in calls if seconds == "?"]
    beyond = ["%s: %s s" % (c, seconds) for c, seconds in calls
              if seconds not in (None, "?") and seconds > SUBPROCESS_SECONDS]
    assert not without, "waits without a timeout:\n" + "\n".join(without)
    assert not unread, "timeouts that are not a number, a module constant or a parameter default:\n" \
        + "\n".join(unread)
    assert not beyond, "timeouts beyond %d s:\n%s" % (SUBPROCESS_SECONDS, "\n".join(beyond))


@pytest.mark.parametrize("source, expected", [
    ("import subprocess\nsubprocess.run(['x'])", [(2, "subprocess.run", None)]),
    ("import subprocess\nsubprocess.check_output(['x'], timeout=30)", [(2, "subprocess.check_output", 30)]),
    ("from subprocess import run\nrun(['x'], timeout=301)", [(2, "run", 301)]),
    ("import subprocess\nT = 300\np = subprocess.Popen(['x'])\np.communicate()\np.wait(T)",
     [(4, "p.communicate", None), (5, "p.wait", 300)]),
    ("import subprocess\nwith subprocess.Popen(['x']) as p:\n    p.communicate(None, 5)",
     [(3, "p.communicate", 5)]),
    ("import subprocess\ndef f(t=120):\n    return subprocess.run(['x'], timeout=t)\nf(timeout=900)",
     [(3, "subprocess.run", 120), (4, "f", 900)]),
    ("import subprocess\ndef f(t):\n    return subprocess.run(['x'], timeout=t)", [(3, "subprocess.run", "?")]),
    ("import threading\nthreading.Barrier(2).wait()\nf(timeout=t)", []),
])
def test_the_scan(tmp_path, source, expected):
    path = tmp_path / "case.py"
    path.write_text(source)
    assert sorted(_timeouts(path)) == expected
