"""Callbacks: a callback with a real twin ("!zk real twin:") gets a second
trampoline, the generated trampoline itself with its complex pointers and
views made double (same record, texts and fallbacks; its messages keep the
trampoline's name), and the wrapper chooses it by the twin's condition and
checks a capsule against the list of its mode: capsules are looked up under
"<trampoline>.any" (both modes) while the arguments are converted, then
under "<trampoline>" (complex) or "<trampoline>.real" before the call; the
complex trampoline's own fallback keeps "<trampoline>".  Written into the
module wrapper C after f2py wrote it, on the texts of callback_capsules (the
capsule look-ups) and callback_failures (the wrapper's guard before the
call, which no longer sets a jump buffer).
"""

import re

from .callback_failures import NO_JUMP
from .common import EVERY, directives, patch, read, refuse

AFTER = ("callback_failures", "callback_capsules")  # the texts of theirs it finds

# The wrapper's guard before the library call, as f2py writes it with the
# jump buffer condition of callback_failures; a pending exception also keeps
# the library from running.
_GUARD = "        if (%s) {\n            f2py_success = 0;" % NO_JUMP
_CHECKED_GUARD = "        if (!f2py_success || PyErr_Occurred()) {\n            f2py_success = 0;"

# Where the wrapper chooses the trampoline, and where its library call ends.
_CALL = "/*callfortranroutine*/"
_CALL_END = "/*end of callfortranroutine*/"

_PICK = ("/*callfortranroutine*/\n"
         "        if (%(cond)s) {\n"
         "            if (!F2PyCapsule_Check(%(a)s_cb.capi))\n"
         "                %(a)s_cptr = (%(cb)s_typedef)%(cb)s_real;\n"
         "            else if (!zk_callback_routine_known(\"%(cb)s.real\", (void *)%(a)s_cptr)) {\n"
         "                PyErr_SetString(_zelkor_error, \"capsule given for call-back %(a)s does not hold"
         " a routine for this mode.\");\n"
         "                f2py_success = 0;\n"
         "            }\n"
         "        } else if (F2PyCapsule_Check(%(a)s_cb.capi)\n"
         "                   && !zk_callback_routine_known(\"%(cb)s\", (void *)%(a)s_cptr)) {\n"
         "            PyErr_SetString(_zelkor_error, \"capsule given for call-back %(a)s does not hold"
         " a routine for this mode.\");\n"
         "            f2py_success = 0;\n"
         "        }\n")


def _twin(cb, trampoline, text):
    """The real twin of the trampoline cb (its text), preceded by the type of
    its routine pointer (the trampoline's with double for complex_double)."""
    twin = patch(trampoline, "static void %s (" % cb, "static void %s_real (" % cb, "trampoline of " + cb)
    twin = patch(twin, "%s_typedef %s_cptr;" % (cb, cb), "%s_real_typedef %s_cptr;" % (cb, cb), "trampoline of " + cb)
    twin = patch(twin, 'zk_callback_from_capsule(cb->capi, "%s",' % cb,
                 'zk_callback_from_capsule(cb->capi, "%s.real",' % cb, "trampoline of " + cb)
    twin = patch(twin, "complex_double *", "double *", "trampoline of " + cb, count=EVERY)
    twin = patch(twin, "NPY_CDOUBLE", "NPY_DOUBLE", "trampoline of " + cb, count=EVERY)
    typedefs = read(text, re.compile(r"typedef void\(\*%s_typedef\)\(([^)]*)\);" % cb), "module wrapper C")
    if not typedefs or "complex_double" in twin:
        refuse("real twin of %s: unexpected trampoline text" % cb)
    arguments = patch(typedefs[0].group(1), "complex_double", "double", "routine type of " + cb, count=EVERY)
    return "typedef void(*%s_real_typedef)(%s);\n" % (cb, arguments) + twin


def _add_real_twins(cfile, twins):
    with open(cfile) as f:
        text = f.read()
    for cb, condition in twins.items():
        # the twin after the trampoline (its text up to its final "return;"
        # and closing brace)
        trampoline = re.compile(re.escape("static void %s (" % cb) + r".*?\nreturn;\n}\n", re.S)
        text = patch(text, trampoline, lambda m: m.group(0) + "\n" + _twin(cb, m.group(0), text),
                     "module wrapper C")
        # the wrappers of the routines that take this callback: capsules of
        # either mode taken, then the trampoline chosen before the call
        arg = cb.split("_in_")[0][3:]
        lookup = 'zk_callback_from_capsule(%s_cb.capi, "%s", ' % (arg, cb)
        pick = _PICK % {"cond": condition, "a": arg, "cb": cb}

        def chosen(m):
            call = patch(m.group(1), _CALL, pick, "module wrapper C")
            call = patch(call, _GUARD, _CHECKED_GUARD, "module wrapper C")
            return 'zk_callback_from_capsule(%s_cb.capi, "%s.any", ' % (arg, cb) + call + _CALL_END

        wrappers = re.compile(re.escape(lookup) + "(.*?)" + re.escape(_CALL_END), re.S)
        text = patch(text, wrappers, chosen, "module wrapper C", count=EVERY)
    with open(cfile, "w") as f:
        f.write(text)


def finish(cfile):
    if directives.twins:
        _add_real_twins(cfile, directives.twins)
