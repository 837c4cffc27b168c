"""Conversion errors: a failed scalar or text conversion raises its message
with a type that can carry it (a str with a non-ASCII character:
UnicodeError chained to the UnicodeEncodeError; f2py's raise would become a
TypeError about the exception's constructor).

A failed scalar or text conversion raises its message with the type of the
exception then pending.  Some types cannot be built from a message alone
(a str with a non-ASCII character leaves a UnicodeEncodeError, whose
constructor takes five arguments), and the raised exception would turn into
a TypeError about that constructor.  The frame raises the message instead
(zelkor_raise_conversion, python/frame/zelkor_frame.cpp).
"""

import re

from numpy.f2py import cfuncs


_CONVERSIONS = ("int_from_pyobj", "long_from_pyobj", "long_long_from_pyobj", "double_from_pyobj",
                "complex_double_from_pyobj", "string_from_pyobj", "character_from_pyobj",
                "try_pyarr_from_character")
_RAISE_PENDING = re.compile(r"PyErr_SetString\(\s*err\s*,\s*(errmess|mess)\s*\);")


def install():
    cfuncs.cfuncs["zelkor_raise_conversion"] = (
        "/* Raises message with the type of the pending exception, or the nearest\n"
        "   class of its hierarchy that takes a message alone (the frame). */\n"
        "extern void zelkor_raise_conversion(PyObject *type, const char *message);\n")
    for name in _CONVERSIONS:
        text, n = _RAISE_PENDING.subn(r"zelkor_raise_conversion(err, \1);", cfuncs.cfuncs[name])
        if n != 1:
            raise SystemExit("f2py's conversion %s changed: its error raise not found" % name)
        cfuncs.cfuncs[name] = text
        cfuncs.needs[name] = list(cfuncs.needs.get(name) or []) + ["zelkor_raise_conversion"]
