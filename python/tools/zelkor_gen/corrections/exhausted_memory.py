"""Exhausted memory and interrupts in the scalar conversions, exhausted
memory in the default fills.  A scalar conversion that cannot convert a
value tries the real part of a complex number or the first item of a
sequence after clearing what the first attempt raised; here it does so only
after an ordinary failure, an Exception other than MemoryError (the frame's
zelkor_may_fall_back), and a MemoryError, KeyboardInterrupt, SystemExit or
any other exception that is no Exception is raised as it is (the fallback
turned it into another error, or into the value of a sequence's first
item).  The default fill of an omitted array takes its two index buffers
from Python's raw allocator and sets MemoryError when it cannot have them,
releasing the first (f2py's malloc failed into the module's error
"Initialization of ... failed" and kept the first buffer)."""

from numpy.f2py import cfuncs

from .common import patch

_CONVERSIONS = ("int_from_pyobj", "long_from_pyobj", "long_long_from_pyobj", "double_from_pyobj")

_FALLBACK = ("    if (PyComplex_Check(obj)) {\n"
             "        PyErr_Clear();\n")
_FALLBACK_AFTER_ORDINARY_FAILURE = ("    if (!zelkor_may_fall_back()) {\n"
                                    "        /* raised as it is */;\n"
                                    "    }\n"
                                    "    else if (PyComplex_Check(obj)) {\n"
                                    "        PyErr_Clear();\n")

_FILL_BUFFERS = [
    ("  if ((forcombcache.i = (int *)malloc(sizeof(int)*nd))==NULL) return 0;\n"
     "  if ((forcombcache.i_tr = (int *)malloc(sizeof(int)*nd))==NULL) return 0;\n",
     "  if ((forcombcache.i = (int *)PyMem_RawMalloc(sizeof(int)*nd))==NULL) {\n"
     "    PyErr_NoMemory();\n"
     "    return 0;\n"
     "  }\n"
     "  if ((forcombcache.i_tr = (int *)PyMem_RawMalloc(sizeof(int)*nd))==NULL) {\n"
     "    PyMem_RawFree(forcombcache.i);\n"
     "    forcombcache.i = NULL;\n"
     "    PyErr_NoMemory();\n"
     "    return 0;\n"
     "  }\n"),
    ("      free(i);\n      free(i_tr);\n",
     "      PyMem_RawFree(i);\n      PyMem_RawFree(i_tr);\n"),
]


def install():
    cfuncs.cfuncs["zelkor_may_fall_back"] = (
        "/* 1 when the failure pending is an ordinary one, an Exception other\n"
        "   than MemoryError, which may be put aside (the frame). */\n"
        "extern int zelkor_may_fall_back(void);\n")
    for name in _CONVERSIONS:
        cfuncs.cfuncs[name] = patch(cfuncs.cfuncs[name], _FALLBACK, _FALLBACK_AFTER_ORDINARY_FAILURE, name)
        cfuncs.needs[name] = list(cfuncs.needs.get(name) or []) + ["zelkor_may_fall_back"]
    text = cfuncs.cfuncs["forcomb"]
    for old, new in _FILL_BUFFERS:
        text = patch(text, old, new, "forcomb")
    cfuncs.cfuncs["forcomb"] = text
