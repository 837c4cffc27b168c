"""Callbacks: every object a trampoline makes for the function's argument list
(a number, a text, a view or an array of its own) is checked before it is
stored: CAPI_ARGLIST_SETITEM, through which every store of the callback rules
goes, refuses an object that could not be made or a text that is not UTF-8
(PyTuple_SetItem would store the NULL and report success, and the function
would be called with a hole in its list), and the trampoline then fails as on
any other failure (its line on standard error, the library routine abandoned,
the exception of the attempt raised by the wrapper); the tuple the returned
object is normalised to is checked too.  Reading the argument count of a
callable releases what it read on every path and reads each attribute once:
an attribute is absent only when its look-up raises AttributeError, and any
other failure (a MemoryError) fails the call (f2py's PyObject_HasAttrString
took it for an absent attribute and called the function with no arguments).
A function may keep the list it was called with (an exception class keeps it
as the exception's arguments): PyTuple_SetItem refuses to change a tuple
referenced elsewhere, so the next call of the same trampoline fills a fresh
list and the function's stays as it was (zk_cb_arglist_own).  A store into
the argument list outside CAPI_ARGLIST_SETITEM in the callback rules, f2py's
or a step's, stops the build (check_rules, once every step is installed).
"""

import re

from numpy.f2py import cb_rules, cfuncs

from .common import patch, refuse

_ARGLIST_STORES = {
    "#define CAPI_ARGLIST_SETITEM(idx, value) PyList_SetItem((PyObject *)capi_arglist_list, idx, value)\n":
        "#define CAPI_ARGLIST_SETITEM(idx, value) "
        "zk_cb_arglist_store(PyList_SetItem, (PyObject *)capi_arglist_list, idx, value)\n",
    # (CPython) a list the function kept from the call before is left to it
    "#define CAPI_ARGLIST_SETITEM(idx, value) PyTuple_SetItem((PyObject *)capi_arglist, idx, value)\n":
        "#define CAPI_ARGLIST_SETITEM(idx, value) "
        "zk_cb_arglist_store(PyTuple_SetItem, (PyObject *)capi_arglist, idx, value)\n"
        "    if (cb->nofargs > 0) {\n"
        "        if (zk_cb_arglist_own(&cb->args_capi) < 0)\n"
        "            goto capi_fail;\n"
        "        capi_arglist = cb->args_capi;\n"
        "    }\n",
}


def _patch_stores():
    body = cb_rules.cb_routine_rules["body"]
    for old, new in _ARGLIST_STORES.items():
        body = patch(body, old, new)
    body = patch(body,
                 "        capi_return = Py_BuildValue(\"(N)\",capi_return);\n    }\n"
                 "    capi_j = PyTuple_Size(capi_return);\n",
                 "        capi_return = Py_BuildValue(\"(N)\",capi_return);\n    }\n"
                 "    if (capi_return == NULL)\n        goto capi_fail;\n"
                 "    capi_j = PyTuple_Size(capi_return);\n")
    cb_rules.cb_routine_rules["body"] = body


_ATTRIBUTE_LOOKUP = """\
/* obj.name as *value (a new reference) and 1; 0 with *value NULL when obj has
   no such attribute (its AttributeError cleared); -1 with *value NULL and the
   exception of the look-up set when it failed otherwise (MemoryError). */
static int zk_cb_attr(PyObject *obj, const char *name, PyObject **value)
{
    *value = PyObject_GetAttrString(obj, name);
    if (*value != NULL)
        return 1;
    if (!PyErr_ExceptionMatches(PyExc_AttributeError))
        return -1;
    PyErr_Clear();
    return 0;
}
"""

# The attributes that size the argument list, read with zk_cb_attr: f2py
# tests them with PyObject_HasAttrString, which takes any failure for an
# absent attribute (a MemoryError left the count 0, and the function was
# called with an empty list, or a callable object was refused).
_LIST_CREATION = [
    ("    Py_ssize_t tot, opt, ext, siz, i, di = 0;\n",
     "    Py_ssize_t tot, opt, ext, siz, i, di = 0;\n"
     "    int found;  /* of zk_cb_attr */\n"),
    # a method, else a callable object (a built-in's argument count is the
    # callback's); each attribute is read once (f2py tested it, then read it
    # again and used what it got, a NULL when the second reading failed)
    ("        if (PyObject_HasAttrString(fun,\"im_func\")) {\n"
     "            tmp_fun = PyObject_GetAttrString(fun,\"im_func\");\n"
     "        }\n"
     "        else if (PyObject_HasAttrString(fun,\"__call__\")) {\n"
     "            tmp = PyObject_GetAttrString(fun,\"__call__\");\n"
     "            if (PyObject_HasAttrString(tmp,\"im_func\"))\n"
     "                tmp_fun = PyObject_GetAttrString(tmp,\"im_func\");\n"
     "            else {\n",
     "        if ((found = zk_cb_attr(fun,\"im_func\",&tmp_fun)) != 0) {\n"
     "            if (found < 0)\n"
     "                goto capi_fail;\n"
     "        }\n"
     "        else if ((found = zk_cb_attr(fun,\"__call__\",&tmp)) != 0) {\n"
     "            if (found < 0)\n"
     "                goto capi_fail;\n"
     "            if (zk_cb_attr(tmp,\"im_func\",&tmp_fun) < 0) {\n"
     "                Py_DECREF(tmp);\n"
     "                goto capi_fail;\n"
     "            }\n"
     "            if (tmp_fun == NULL) {\n"),
    # the code object read for the argument count is released whether it
    # has one or not; a count that cannot be read fails the call
    ("    if (PyObject_HasAttrString(tmp_fun,\"__code__\")) {\n"
     "        if (PyObject_HasAttrString(tmp = PyObject_GetAttrString(tmp_fun,\"__code__\"),\"co_argcount\")) {\n"
     "            PyObject *tmp_argcount = PyObject_GetAttrString(tmp,\"co_argcount\");\n"
     "            Py_DECREF(tmp);\n"
     "            if (tmp_argcount == NULL) {\n"
     "                goto capi_fail;\n"
     "            }\n"
     "            tot = PyLong_AsSsize_t(tmp_argcount) - di;\n"
     "            Py_DECREF(tmp_argcount);\n"
     "        }\n"
     "    }\n",
     "    if ((found = zk_cb_attr(tmp_fun,\"__code__\",&tmp)) < 0)\n"
     "        goto capi_fail;\n"
     "    if (found) {\n"
     "        PyObject *tmp_argcount = NULL;\n"
     "        found = zk_cb_attr(tmp,\"co_argcount\",&tmp_argcount);\n"
     "        Py_DECREF(tmp);\n"
     "        if (found < 0)\n"
     "            goto capi_fail;\n"
     "        if (found) {\n"
     "            tot = PyLong_AsSsize_t(tmp_argcount) - di;\n"
     "            Py_DECREF(tmp_argcount);\n"
     "            if (PyErr_Occurred())\n"
     "                goto capi_fail;\n"
     "        }\n"
     "    }\n"),
    ("    if (PyObject_HasAttrString(tmp_fun,\"__defaults__\")) {\n"
     "        if (PyTuple_Check(tmp = PyObject_GetAttrString(tmp_fun,\"__defaults__\")))\n"
     "            opt = PyTuple_Size(tmp);\n"
     "        Py_XDECREF(tmp);\n"
     "    }\n",
     "    if ((found = zk_cb_attr(tmp_fun,\"__defaults__\",&tmp)) < 0)\n"
     "        goto capi_fail;\n"
     "    if (found) {\n"
     "        if (PyTuple_Check(tmp))\n"
     "            opt = PyTuple_Size(tmp);\n"
     "        Py_DECREF(tmp);\n"
     "    }\n"),
    # a list that cannot be made fails the call
    ("    *args = (PyTupleObject *)PyTuple_New(siz);\n    for (i=0;i<*nofargs;i++) {\n",
     "    *args = (PyTupleObject *)PyTuple_New(siz);\n"
     "    if (*args == NULL) goto capi_fail;\n"
     "    for (i=0;i<*nofargs;i++) {\n"),
]


def _patch_list_creation():
    cfuncs.cfuncs["zk_cb_attr"] = _ATTRIBUTE_LOOKUP
    text = cfuncs.cfuncs["create_cb_arglist"]
    for old, new in _LIST_CREATION:
        text = patch(text, old, new, "create_cb_arglist")
    if "HasAttr" in text:
        refuse("f2py's create_cb_arglist changed: an attribute test left unpatched")
    cfuncs.cfuncs["create_cb_arglist"] = text
    cfuncs.needs["create_cb_arglist"] = list(cfuncs.needs.get("create_cb_arglist") or []) + ["zk_cb_attr"]


def install():
    _patch_stores()
    _patch_list_creation()


def check_rules():
    """No store into the argument list but through the checked macro, in the
    callback rules as f2py and every step left them: a store found stops the
    build, whichever step wrote it (a search for what no step may write, not
    a read of a step's text)."""
    for text in (cb_rules.cb_routine_rules["body"], repr(cb_rules.cb_arg_rules)):
        # the checked store names the store it makes without a call,
        # zk_cb_arglist_store(PyList_SetItem, ...): not found here
        bare = re.search(r"Py(?:Tuple|List)_(?:SetItem|SET_ITEM)\(", text)
        if bare:
            refuse("the callback rules hold an argument list store outside CAPI_ARGLIST_SETITEM: %r"
                   % text[max(0, bare.start() - 40):bare.end() + 40])
