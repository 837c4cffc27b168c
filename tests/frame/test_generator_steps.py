"""The generator's corrections as a package of steps: the modules of the
package are the steps STEPS names, a correction added as the README says
runs, an order that breaks a step's AFTER is refused, and a text one step
reads of another (through patch or read) is found where that step wrote
it, or refused with both steps named when the reader does not name the
writer in AFTER, wherever STEPS places it; a text of f2py's that is missing
is told apart from one that a step changed, and a later step's failure is
told after it."""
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


def add_step(tools, name, source, place):
    """The step name (its module's source) added to the package of tools,
    named in STEPS first, last, or nowhere (place None)."""
    package = tools / "zelkor_gen" / "corrections"
    (package / (name + ".py")).write_text(source)
    if place is not None:
        init = (package / "__init__.py").read_text()
        steps = init.index("STEPS = (\n") + len("STEPS = (\n")
        at = init.index("\n)\n", steps) + 1 if place == "last" else steps
        (package / "__init__.py").write_text(init[:at] + '    "%s",\n' % name + init[at:])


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
# names in AFTER), and its name in STEPS after those steps; one that replaces
# the text (patch), one that only reads it (read).
PROBE = '''"""Marks the test of a capsule's routine in the trampolines."""

from numpy.f2py import cb_rules

from .common import patch

AFTER = ("callback_capsules",)


def install():
    cb_rules.cb_routine_rules["body"] = patch(
        cb_rules.cb_routine_rules["body"], "    if (#name#_cptr == NULL) goto capi_fail;",
        "    if (#name#_cptr == NULL) goto capi_fail;  /* probed */")
'''
READER = '''"""Stops the build when the trampolines do not test a capsule's routine."""

from numpy.f2py import cb_rules

from .common import read, refuse

AFTER = ("callback_capsules",)


def install():
    if not read(cb_rules.cb_routine_rules["body"], "    if (#name#_cptr == NULL) goto capi_fail;"):
        refuse("f2py's callback rules changed: no test of a capsule's routine")
'''
WITHOUT_AFTER = ('AFTER = ("callback_capsules",)\n', "")
READS_CAPSULE_TEST = ("step probe reads a text of step callback_capsules but does not name it in AFTER:"
                      " '    if (#name#_cptr == NULL) goto capi_fail;' in f2py's callback rules (step probe)")


# (the probe, its place in STEPS, the times the module wrapper C holds its
# mark or the refusal)
@pytest.mark.parametrize("probe, place, result", [
    # in the trampoline and its real twin, made from it
    (PROBE, "last", 2),
    (PROBE, None, "the modules of the package are not the steps of STEPS: probe not in STEPS"),
    (PROBE, "first", "step probe runs after callback_capsules (its AFTER), which STEPS names after it"),
    (PROBE.replace(*WITHOUT_AFTER), "last", READS_CAPSULE_TEST),
    (READER, "last", 0),
    (READER.replace(*WITHOUT_AFTER), "last", READS_CAPSULE_TEST),
], ids=["as the README says", "left out of STEPS", "before a step of its AFTER", "without AFTER",
        "a reader as the README says", "a reader without AFTER"])
def test_added_correction(tmp_path, probe, place, result):
    tools = copied_tools(tmp_path)
    add_step(tools, "probe", probe, place)
    r, c = run_tools(tmp_path, tools)
    if isinstance(result, int):
        assert r.returncode == 0, r.stderr
        assert c.count("    if (%s_cptr == NULL) goto capi_fail;  /* probed */\n" % TANGENT) == result
    else:
        assert r.returncode == 1 and r.stderr.strip().splitlines()[-1].endswith(result), r.stderr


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
    # f2py's own text around it changed: told as such
    r, _ = run_tools(tmp_path, TOOLS, OTHER_GUARD)
    assert r.returncode == 1, r.stderr
    assert r.stderr.strip().splitlines()[-1] == (
        "f2py's module wrapper C changed: '        if (0) {\\n            f2py_success = 0;' found 0 times,"
        " 1 expected (step callback_real_twins)"), r.stderr


# callback_real_twins' AFTER without one of the steps whose texts or values it
# reads: in the module wrapper C, the capsule look-ups of callback_capsules
# (written with f2py's marks, found with the names in their place); the jump
# buffer condition of callback_failures, which it imports
@pytest.mark.parametrize("after, message", [
    ('("callback_failures",)', "step callback_real_twins reads a text of step callback_capsules but does not name"
     " it in AFTER: 'zk_callback_from_capsule(cb->capi, \"%s\",' in f2py's trampoline of %s"
     " (step callback_real_twins)" % (TANGENT, TANGENT)),
    ('("callback_capsules",)', "corrections: step callback_real_twins imports step callback_failures, which its"
     " AFTER does not name"),
], ids=["a text in the wrapper C", "an imported value"])
def test_step_without_a_writer_in_its_after(tmp_path, after, message):
    tools = copied_tools(tmp_path)
    edit(tools / "zelkor_gen" / "corrections" / "callback_real_twins.py",
         'AFTER = ("callback_failures", "callback_capsules")', "AFTER = " + after)
    r, _ = run_tools(tmp_path, tools)
    assert r.returncode == 1 and r.stderr.strip().splitlines()[-1] == message, r.stderr


# Installs the corrections of the generator in the folder argv[1], after the
# Python code argv[2] (which may change f2py's tables first); prints the texts
# of f2py that the probes below patch, as the steps leave them.
INSTALL = """
import json, sys
sys.path.insert(0, sys.argv[1])
exec(sys.argv[2])
from numpy.f2py import cb_rules, cfuncs
from zelkor_gen import corrections
corrections.install()
print(json.dumps({"create_cb_arglist": cfuncs.cfuncs["create_cb_arglist"],
                  "callback rules": cb_rules.cb_routine_rules["body"]}))
"""

# A step that marks a text of the callbacks' argument lists (in f2py's
# create_cb_arglist or callback rules), after the steps of its AFTER.
MARKER = '''"""Marks a text of the callbacks' argument lists."""

from numpy.f2py import cb_rules, cfuncs

from .common import patch

AFTER = %(after)s


def install():
    table, key = %(table)s
    table[key] = patch(table[key], %(old)r, %(old)r + "/* marked */\\n", %(what)r)
'''
TABLES = {"create_cb_arglist": ('cfuncs.cfuncs, "create_cb_arglist"', "create_cb_arglist"),
          "callback rules": ('cb_rules.cb_routine_rules, "body"', "callback rules")}

# callback_arglists' line of its own, in create_cb_arglist
OWN_LINE = "    int found;  /* of zk_cb_attr */\n"
# f2py's test of an attribute, which callback_arglists replaces
F2PY_TEST = '    if (PyObject_HasAttrString(tmp_fun,"__defaults__")) {\n'
# the end of callback_arglists' test of the returned tuple, and f2py's line after it
TEST_AND_SIZE = "        goto capi_fail;\n    capi_j = PyTuple_Size(capi_return);\n"
# f2py's first line of callback_arglists' own text
F2PY_DECLARATION = "    Py_ssize_t tot, opt, ext, siz, i, di = 0;\n"


def reads(step, writer, old, where, found=""):
    return ("step %s reads a text of step %s but does not name it in AFTER: %r in f2py's %s%s (step %s)"
            % (step, writer, old, where, found, step))


# (the text the marking step reads, where, its AFTER, its place in STEPS, how
# f2py's texts are changed first, the refusal or None)
MARKED = [
    (OWN_LINE, "create_cb_arglist", ("callback_arglists",), "last", "", None),
    (OWN_LINE, "create_cb_arglist", (), "last", "", reads("marker", "callback_arglists", OWN_LINE,
                                                          "create_cb_arglist")),
    (OWN_LINE, "create_cb_arglist", (), "first", "", reads("marker", "callback_arglists", OWN_LINE,
                                                           "create_cb_arglist", ", found 0 times, 1 expected")),
    (OWN_LINE, "create_cb_arglist", ("callback_arglists",), "first", "",
     "corrections: step marker runs after callback_arglists (its AFTER), which STEPS names after it"),
    # in part a text of callback_arglists, in part f2py's
    (TEST_AND_SIZE, "callback rules", (), "last", "", reads("marker", "callback_arglists", TEST_AND_SIZE,
                                                            "callback rules")),
    (TEST_AND_SIZE, "callback rules", ("callback_arglists",), "last", "", None),
    # f2py's own text: read before callback_arglists replaces it, missed after
    (F2PY_TEST, "create_cb_arglist", (), "first", "",
     "f2py's create_cb_arglist: %r, changed by step marker, found 0 times, 1 expected (step callback_arglists)"
     % ("    if (PyObject_HasAttrString(tmp_fun,\"__defaults__\")) {\n"
        "        if (PyTuple_Check(tmp = PyObject_GetAttrString(tmp_fun,\"__defaults__\")))\n"
        "            opt = PyTuple_Size(tmp);\n"
        "        Py_XDECREF(tmp);\n"
        "    }\n")),
    (F2PY_TEST, "create_cb_arglist", (), "last", "",
     "f2py's create_cb_arglist: %r, changed by step callback_arglists, found 0 times, 1 expected (step marker)"
     % F2PY_TEST),
    # f2py's create_cb_arglist otherwise: callback_arglists misses its text
    (None, None, None, None, "from numpy.f2py import cfuncs\n"
     "cfuncs.cfuncs['create_cb_arglist'] = cfuncs.cfuncs['create_cb_arglist'].replace(%r, %r)"
     % (F2PY_DECLARATION, F2PY_DECLARATION.replace(" = 0;", ";")),
     "f2py's create_cb_arglist changed: %r found 0 times, 1 expected (step callback_arglists)" % F2PY_DECLARATION),
]


@pytest.mark.parametrize("old, where, after, place, prelude, message", MARKED,
                         ids=["own text, after it", "own text, no AFTER", "own text, before it",
                              "own text, before its AFTER", "in part its text, no AFTER", "in part its text",
                              "f2py's text, before it", "f2py's text, after it", "f2py changed"])
def test_steps_reading_a_text_of_callback_arglists(tmp_path, old, where, after, place, prelude, message):
    tools = copied_tools(tmp_path)
    if old is not None:
        table, what = TABLES[where]
        add_step(tools, "marker", MARKER % dict(after=repr(tuple(after)), table=table, old=old, what=what), place)
    r = subprocess.run([sys.executable, "-c", INSTALL, str(tools), prelude], capture_output=True, text=True,
                       timeout=SUBPROCESS_SECONDS)
    if message is not None:
        assert r.returncode == 1 and r.stderr.strip().splitlines()[-1] == message, r.stderr
        return
    assert r.returncode == 0, r.stderr
    text = json.loads(r.stdout)[where]
    assert text.count(old + "/* marked */\n") == 1 and text.count("/* marked */") == 1


# A step that misses a text, first in STEPS, and a later step that fails
# (its install() runs the statement failure): both are told, the missing text
# first, then the failure, with its traceback unless it is a refusal.
MISSES = '''"""Marks a text that f2py does not have."""

from numpy.f2py import cb_rules

from .common import patch


def install():
    cb_rules.cb_routine_rules["body"] = patch(cb_rules.cb_routine_rules["body"], "/* nowhere */", "/* marked */")
'''
FAILS = '''"""Fails."""

from numpy.f2py import cfuncs

from .common import refuse


def install():
    %s
'''
MISSED = "f2py's callback rules changed: '/* nowhere */' found 0 times, 1 expected (step misses)"


@pytest.mark.parametrize("failure, told", [
    ('refuse("a rule not as expected")', [MISSED, "then step fails failed: a rule not as expected (step fails)"]),
    ('cfuncs.cfuncs["zk_no_such_function"]',
     [MISSED, "then step fails failed: Traceback (most recent call last):", "    cfuncs.cfuncs[\"zk_no_such_function\"]",
      "KeyError: 'zk_no_such_function'"]),
], ids=["a refusal", "an exception"])
def test_failure_after_a_missing_text(tmp_path, failure, told):
    tools = copied_tools(tmp_path)
    add_step(tools, "misses", MISSES, "first")
    add_step(tools, "fails", FAILS % failure, "last")
    r = subprocess.run([sys.executable, "-c", INSTALL, str(tools), ""], capture_output=True, text=True,
                       timeout=SUBPROCESS_SECONDS)
    assert r.returncode == 1, r.stderr
    lines = r.stderr.strip().splitlines()
    assert [line for line in lines if line in told] == told and lines[-1] == told[-1], r.stderr
