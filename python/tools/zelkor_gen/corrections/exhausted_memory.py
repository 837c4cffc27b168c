"""Exhausted memory in the scalar conversions and the default fills is
MemoryError: a scalar conversion that cannot convert a value tries the real
part of a complex number or the first item of a sequence after clearing what
the first attempt raised, and here a MemoryError is raised as it is instead
(the fallback turned it into another error, or into the value of a
sequence's first item); the default fill of an omitted array takes its two
index buffers from Python's raw allocator and sets MemoryError when it cannot
have them, releasing the first (f2py's malloc failed into the module's error
"Initialization of ... failed" and kept the first buffer)."""

from numpy.f2py import cfuncs

from .common import patch

_CONVERSIONS = ("int_from_pyobj", "long_from_pyobj", "long_long_from_pyobj", "double_from_pyobj")

_FALLBACK = ("    if (PyComplex_Check(obj)) {\n"
             "        PyErr_Clear();\n")
_NO_FALLBACK_AFTER_MEMORY_ERROR = ("    if (PyErr_ExceptionMatches(PyExc_MemoryError)) {\n"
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
    for name in _CONVERSIONS:
        cfuncs.cfuncs[name] = patch(cfuncs.cfuncs[name], _FALLBACK, _NO_FALLBACK_AFTER_MEMORY_ERROR, name)
    text = cfuncs.cfuncs["forcomb"]
    for old, new in _FILL_BUFFERS:
        text = patch(text, old, new, "forcomb")
    cfuncs.cfuncs["forcomb"] = text
