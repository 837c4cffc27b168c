"""Real twins: a callback with a real twin ("!zk real twin:") gets a second
trampoline that hands float views where the first hands complex ones (same
record, texts and fallbacks); the wrapper chooses it by the twin's condition
and checks a capsule against the list of its mode.

The twin is the generated trampoline itself with its complex pointers and
views made double; its messages keep the trampoline's name.  Capsules are
looked up under "<trampoline>.any" (both modes) while the arguments are
converted, then under "<trampoline>" (complex) or "<trampoline>.real"
before the call; the complex trampoline's own fallback keeps "<trampoline>".
Written into the module wrapper C after f2py wrote it.
"""

import re

from .common import directives, patch


def _function_text(text, start):
    """The text of the trampoline whose header begins at start (up to its
    final "return;" and closing brace)."""
    end = text.index("\nreturn;\n}\n", start) + 11
    return text[start:end]


def _add_real_twins(cfile, twins):
    with open(cfile) as f:
        text = f.read()
    for cb, condition in twins.items():
        head = "static void %s (" % cb
        if text.count(head) != 1:
            raise SystemExit("real twin of %s: trampoline not found" % cb)
        start = text.index(head)
        body = _function_text(text, start)
        twin = patch(body, head, "static void %s_real (" % cb, "trampoline of " + cb)
        twin = patch(twin, "%s_typedef %s_cptr;" % (cb, cb), "%s_real_typedef %s_cptr;" % (cb, cb),
                     "trampoline of " + cb)
        twin = patch(twin, 'zk_callback_from_capsule(cb->capi, "%s",' % cb,
                     'zk_callback_from_capsule(cb->capi, "%s.real",' % cb, "trampoline of " + cb)
        twin = twin.replace("complex_double *", "double *").replace("NPY_CDOUBLE", "NPY_DOUBLE")
        typedef = re.search(r"typedef void\(\*%s_typedef\)\(([^)]*)\);" % cb, text)
        if typedef is None or "complex_double" in twin:
            raise SystemExit("real twin of %s: unexpected trampoline text" % cb)
        decl = "typedef void(*%s_real_typedef)(%s);\n" % (cb, typedef.group(1).replace("complex_double", "double"))
        text = text[:start + len(body)] + "\n" + decl + twin + text[start + len(body):]
        # the wrappers of the routines that take this callback
        arg = cb.split("_in_")[0][3:]
        pos = 0
        found = False
        while True:
            at = text.find('zk_callback_from_capsule(%s_cb.capi, "%s", ' % (arg, cb), pos)
            if at < 0:
                break
            found = True
            text = text[:at] + 'zk_callback_from_capsule(%s_cb.capi, "%s.any", ' % (arg, cb) + \
                text[at + len('zk_callback_from_capsule(%s_cb.capi, "%s", ' % (arg, cb)):]
            call = text.index("/*callfortranroutine*/", at)
            pick = ("/*callfortranroutine*/\n"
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
                    "        }\n" % {"cond": condition, "a": arg, "cb": cb})
            text = text[:call] + pick + text[call + len("/*callfortranroutine*/"):]
            guard = text.index("        if (0) {\n            f2py_success = 0;", call)
            # a pending exception also keeps the library from running
            text = text[:guard] + "        if (!f2py_success || PyErr_Occurred()) {\n            f2py_success = 0;" + \
                text[guard + len("        if (0) {\n            f2py_success = 0;"):]
            pos = call
        if not found:
            raise SystemExit("real twin of %s: no wrapper takes it" % cb)
    with open(cfile, "w") as f:
        f.write(text)


def finish(cfile):
    if directives.twins:
        _add_real_twins(cfile, directives.twins)
