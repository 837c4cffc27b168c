"""Nested conversions: a scalar conversion that fails on a sequence converts
its first item in its place by calling itself, so a sequence that holds
itself (x = []; x.append(x)) would recurse until the C stack overflows; every
nested call counts against Python's recursion limit and fails with
RecursionError beyond it (then raised with the conversion's message).
"""

import re

from numpy.f2py import cfuncs

from .common import EVERY, patch, refuse


_NESTED_CONVERSION_MACRO = """\
/* A nested call of a conversion, counted against the recursion limit. */
static inline int zk_nested_conversion_done(int ok) {
    Py_LeaveRecursiveCall();
    return ok;
}
#define ZK_NESTED_CONVERSION(call) \\
    (Py_EnterRecursiveCall(" while converting the first item of a sequence") ? 0 : zk_nested_conversion_done(call))
"""
_SELF_CALLS = ("int_from_pyobj", "long_from_pyobj", "long_long_from_pyobj", "double_from_pyobj",
               "complex_double_from_pyobj", "character_from_pyobj")


def install():
    cfuncs.cppmacros["ZK_NESTED_CONVERSION"] = _NESTED_CONVERSION_MACRO
    for name in _SELF_CALLS:
        text = patch(cfuncs.cfuncs[name], re.compile(r"\b(%s\(v, ?tmp, ?errmess\))" % name),
                     r"ZK_NESTED_CONVERSION(\1)", name, count=EVERY)
        if re.search(r"(?<!ZK_NESTED_CONVERSION\()\b%s\((?!\w+\* v)" % name, text):
            refuse("f2py's conversion %s changed: a nested call of another form" % name)
        cfuncs.cfuncs[name] = text
        cfuncs.needs[name] = list(cfuncs.needs.get(name) or []) + ["ZK_NESTED_CONVERSION"]
