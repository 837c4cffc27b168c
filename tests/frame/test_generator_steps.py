"""The generator's corrections as a package of steps: the modules of the
package are the steps STEPS names, a correction added as the README says
runs, an order that breaks a step's AFTER is refused, and a text one step
needs from another is found, or missed with both steps named."""
import json
import os
import shutil
import subprocess
import sys

import pytest

from subprocess_bound import SUBPROCESS_SECONDS
from test_generator_callbacks import ELASTICITY, ROOT, TANGENT, run_driver

TOOLS = os.path.join(ROOT, "python", "tools")
CORRECTIONS = os.path.join(TOOLS, "zelkor_gen", "corrections")


def run_tools(tmp_path, tools, prelude=""):
    """Runs the driver of tools on elasticity.pyf; (result, the module wrapper C or None)."""
    r, out = run_driver(tmp_path, {"elasticity": ELASTICITY}, tools, prelude)
    return r, (out / "_zelkormodule.c").read_text() if r.returncode == 0 else None


def copied_tools(tmp_path):
    tools = tmp_path / "tools"
    shutil.copytree(TOOLS, tools, ignore=shutil.ignore_patterns("__pycache__"))
    return tools


def edit(path, old, new):
    text = path.read_text()
    assert text.count(old) == 1, old
    path.write_text(text.replace(old, new))


def test_package_modules_are_the_steps():
    r = subprocess.run([sys.executable, "-c", "import json, sys; sys.path.insert(0, sys.argv[1]); "
                        "from zelkor_gen import corrections; print(json.dumps(corrections.STEPS))", TOOLS],
                       capture_output=True, text=True, timeout=SUBPROCESS_SECONDS)
    assert r.returncode == 0, r.stderr
    steps = json.loads(r.stdout)
    modules = {f[:-3] for f in os.listdir(CORRECTIONS) if f.endswith(".py")} - {"__init__", "common"}
    assert sorted(steps) == sorted(modules)


# A correction added as the README says: a module of the package with the
# hooks it needs (here install(), on a text of callback_capsules, which it
# names in AFTER), and its name in STEPS after those steps.
PROBE = '''"""Marks the test of a capsule's routine in the trampolines."""

from numpy.f2py import cb_rules

from .common import patch

AFTER = ("callback_capsules",)


def install():
    cb_rules.cb_routine_rules["body"] = patch(
        cb_rules.cb_routine_rules["body"], "    if (#name#_cptr == NULL) goto capi_fail;",
        "    if (#name#_cptr == NULL) goto capi_fail;  /* probed */", writer="callback_capsules")
'''
STEP = '    "probe",  # marks the capsule tests\n'


@pytest.mark.parametrize("probe, line, message", [
    (PROBE, "after", None),
    (PROBE, None, "the modules of the package are not the steps of STEPS: probe not in STEPS"),
    (PROBE, "first", "step probe runs after callback_capsules (its AFTER), which STEPS names after it"),
    (PROBE.replace('AFTER = ("callback_capsules",)\n', ""), "after",
     "step probe reads a text of step callback_capsules but does not run after it (AFTER)"),
], ids=["as the README says", "left out of STEPS", "before a step of its AFTER", "without AFTER"])
def test_added_correction(tmp_path, probe, line, message):
    tools = copied_tools(tmp_path)
    package = tools / "zelkor_gen" / "corrections"
    (package / "probe.py").write_text(probe)
    if line is not None:
        init = (package / "__init__.py").read_text()
        steps = init.index("STEPS = (\n") + len("STEPS = (\n")
        at = init.index("\n)\n", steps) + 1 if line == "after" else steps
        (package / "__init__.py").write_text(init[:at] + STEP + init[at:])
    r, c = run_tools(tmp_path, tools)
    if message is None:
        assert r.returncode == 0, r.stderr
        # in the trampoline and its real twin, made from it
        assert c.count("    if (%s_cptr == NULL) goto capi_fail;  /* probed */\n" % TANGENT) == 2
    else:
        assert r.returncode == 1 and r.stderr.strip().splitlines()[-1].endswith(message), r.stderr


# The wrapper's guard before the library call, as callback_real_twins makes it
# from callback_failures' jump buffer condition.
CHECKED_GUARD = "        if (!f2py_success || PyErr_Occurred()) {\n            f2py_success = 0;\n        } else {\n"

# f2py writing the guard otherwise: callback_real_twins misses it
OTHER_GUARD = """
from numpy.f2py import rules
for rule in rules.rout_rules:
    for item in rule.get("callfortranroutine") or []:
        for key, text in (item.items() if isinstance(item, dict) else ()):
            if isinstance(text, str):
                item[key] = text.replace("if (#setjmpbuf#) {", "if ((#setjmpbuf#) != 0) {")
"""


def test_text_of_another_step(tmp_path):
    # callback_failures' condition written otherwise, the same C: found all the same
    tools = copied_tools(tmp_path / "changed")
    edit(tools / "zelkor_gen" / "corrections" / "callback_failures.py", 'NO_JUMP = "0"\n', 'NO_JUMP = "(0)"\n')
    r, c = run_tools(tmp_path / "changed", tools)
    assert r.returncode == 0, r.stderr
    assert c.count(CHECKED_GUARD) == 1 and "if ((0))" not in c
    # missed: both steps named
    r, _ = run_tools(tmp_path, TOOLS, OTHER_GUARD)
    assert r.returncode == 1, r.stderr
    assert r.stderr.strip().splitlines()[-1] == (
        "f2py's module wrapper C: '        if (0) {\\n            f2py_success = 0;', written by step"
        " callback_failures, found 0 times, 1 expected (step callback_real_twins)"), r.stderr
