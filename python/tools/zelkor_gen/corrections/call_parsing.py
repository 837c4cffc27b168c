"""Call parsing: the wrappers parse their arguments with the frame's
zelkor_parse_call (python/frame/zelkor_fastpaths.cpp), which takes the
format and keyword list of PyArg_ParseTupleAndKeywords and a form it
prepares at the first call: a well-formed call is taken apart there, any
other goes to the standard parser, which raises its own errors.  The parsed
objects are borrowed from the call's tuple and keyword dictionary, which a
conversion running Python code may empty, so the parser also holds a
reference to each of them (in capi_held, room for one per parameter and an
end mark), which the wrapper releases when it returns, whatever the outcome.
"""

import re

from numpy.f2py import cfuncs, rules

from .common import patch, refuse


def install():
    cfuncs.cfuncs["zelkor_parse_call"] = (
        "/* PyArg_ParseTupleAndKeywords with a fast path for well-formed calls, holding\n"
        "   the parsed objects until zelkor_release_call (the frame). */\n"
        "struct zelkor_call_form;\n"
        "extern int zelkor_parse_call(PyObject *args, PyObject *kwds, struct zelkor_call_form **form,\n"
        "                             PyObject **held, const char *format, char **kwlist, ...);\n"
        "extern void zelkor_release_call(PyObject **held);\n")
    body = rules.routine_rules["body"]
    body = patch(body, "    static char *capi_kwlist[] = {#kwlist##kwlistopt##kwlistxa#NULL};\n",
                 "    static char *capi_kwlist[] = {#kwlist##kwlistopt##kwlistxa#NULL};\n"
                 "    static struct zelkor_call_form *capi_call_form = NULL;\n"
                 "    PyObject *capi_held[sizeof(capi_kwlist) / sizeof(capi_kwlist[0])];\n", "routine rules")
    body = patch(body, "    if (!PyArg_ParseTupleAndKeywords(capi_args,capi_keywds,\\\n",
                 "    if (!zelkor_parse_call(capi_args,capi_keywds,&capi_call_form,capi_held,\\\n", "routine rules")
    body = patch(body, "    return capi_buildvalue;\n}",
                 "    zelkor_release_call(capi_held);\n"
                 "    return capi_buildvalue;\n}", "routine rules")
    if re.findall(r"\breturn [a-z_A-Z]+;", body) != ["return NULL;", "return capi_buildvalue;"]:
        refuse("f2py's routine rules changed: a wrapper returns other than after parsing or at its end")
    rules.routine_rules["body"] = body
    rules.routine_rules["need"] = list(rules.routine_rules["need"]) + ["zelkor_parse_call"]
