"""Conversion errors: a failed scalar or text conversion raises its message
with a type that can carry it.  f2py raises it with the type of the
exception then pending, and some types cannot be built from a message alone
(a str with a non-ASCII character leaves a UnicodeEncodeError, whose
constructor takes five arguments), so the raised exception would turn into a
TypeError about that constructor; the frame raises the message instead
(zelkor_raise_conversion, python/frame/zelkor_frame.cpp), as UnicodeError
chained to the UnicodeEncodeError for that str.
"""

import re

from numpy.f2py import cfuncs

from .common import patch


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
        cfuncs.cfuncs[name] = patch(cfuncs.cfuncs[name], _RAISE_PENDING, r"zelkor_raise_conversion(err, \1);", name)
        cfuncs.needs[name] = list(cfuncs.needs.get(name) or []) + ["zelkor_raise_conversion"]
