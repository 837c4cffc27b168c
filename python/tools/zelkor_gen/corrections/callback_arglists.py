"""Callbacks: every object a trampoline makes for the function's argument list
(a number, a text, a view or an array of its own) is checked before it is
stored: CAPI_ARGLIST_SETITEM, through which every store of the callback rules
goes, refuses an object that could not be made or a text that is not UTF-8
(PyTuple_SetItem would store the NULL and report success, and the function
would be called with a hole in its list), and the trampoline then fails as on
any other failure (its line on standard error, the library routine abandoned,
the exception of the attempt raised by the wrapper); the tuple the returned
object is normalised to is checked too.  Reading the argument count of a
callable releases what it read on every path, and an attribute it cannot
read after all fails the call.  A function may keep the list it was called
with (an exception class keeps it as the exception's arguments):
PyTuple_SetItem refuses to change a tuple referenced elsewhere, so the next
call of the same trampoline fills a fresh list and the function's stays as
it was (zk_cb_arglist_own).  A store into the argument list outside
CAPI_ARGLIST_SETITEM in the callback rules, f2py's or a step's, stops the
build (check_rules, once every step is installed).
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


def _patch_list_creation():
    # the code object read for the argument count is released whether it
    # has one or not; an attribute that cannot be read after all, and a list
    # that cannot be made, fail the call
    cfuncs.cfuncs["create_cb_arglist"] = patch(
        cfuncs.cfuncs["create_cb_arglist"],
        "        if (PyObject_HasAttrString(tmp = PyObject_GetAttrString(tmp_fun,\"__code__\"),\"co_argcount\")) {\n"
        "            PyObject *tmp_argcount = PyObject_GetAttrString(tmp,\"co_argcount\");\n"
        "            Py_DECREF(tmp);\n"
        "            if (tmp_argcount == NULL) {\n"
        "                goto capi_fail;\n"
        "            }\n"
        "            tot = PyLong_AsSsize_t(tmp_argcount) - di;\n"
        "            Py_DECREF(tmp_argcount);\n"
        "        }\n",
        "        if ((tmp = PyObject_GetAttrString(tmp_fun,\"__code__\")) == NULL)\n"
        "            goto capi_fail;\n"
        "        if (PyObject_HasAttrString(tmp,\"co_argcount\")) {\n"
        "            PyObject *tmp_argcount = PyObject_GetAttrString(tmp,\"co_argcount\");\n"
        "            Py_DECREF(tmp);\n"
        "            if (tmp_argcount == NULL) {\n"
        "                goto capi_fail;\n"
        "            }\n"
        "            tot = PyLong_AsSsize_t(tmp_argcount) - di;\n"
        "            Py_DECREF(tmp_argcount);\n"
        "            if (PyErr_Occurred())\n"
        "                goto capi_fail;\n"
        "        } else {\n"
        "            Py_DECREF(tmp);\n"
        "        }\n",
        "create_cb_arglist")
    # a __call__ that answers the test for it but not the look-up after it
    # (an attribute hook that fails the second time) fails the call; f2py
    # would read an attribute of the NULL it got
    cfuncs.cfuncs["create_cb_arglist"] = patch(
        cfuncs.cfuncs["create_cb_arglist"],
        "            tmp = PyObject_GetAttrString(fun,\"__call__\");\n",
        "            tmp = PyObject_GetAttrString(fun,\"__call__\");\n"
        "            if (tmp == NULL)\n"
        "                goto capi_fail;\n",
        "create_cb_arglist")
    cfuncs.cfuncs["create_cb_arglist"] = patch(
        cfuncs.cfuncs["create_cb_arglist"],
        "        if (PyTuple_Check(tmp = PyObject_GetAttrString(tmp_fun,\"__defaults__\")))\n",
        "        if ((tmp = PyObject_GetAttrString(tmp_fun,\"__defaults__\")) == NULL)\n"
        "            goto capi_fail;\n"
        "        if (PyTuple_Check(tmp))\n",
        "create_cb_arglist")
    cfuncs.cfuncs["create_cb_arglist"] = patch(
        cfuncs.cfuncs["create_cb_arglist"],
        "    *args = (PyTupleObject *)PyTuple_New(siz);\n    for (i=0;i<*nofargs;i++) {\n",
        "    *args = (PyTupleObject *)PyTuple_New(siz);\n"
        "    if (*args == NULL) goto capi_fail;\n"
        "    for (i=0;i<*nofargs;i++) {\n",
        "create_cb_arglist")


def install():
    _patch_stores()
    _patch_list_creation()


def check_rules():
    """No store into the argument list but through the checked macro, in the
    callback rules as f2py and every step left them."""
    for text in (cb_rules.cb_routine_rules["body"], repr(cb_rules.cb_arg_rules)):
        text = re.sub(r"zk_cb_arglist_store\(Py(?:List|Tuple)_SetItem,", "", text)
        bare = re.search(r"Py(?:Tuple|List)_(?:SetItem|SET_ITEM)\(", text)
        if bare:
            refuse("the callback rules hold an argument list store outside CAPI_ARGLIST_SETITEM: %r"
                   % text[max(0, bare.start() - 40):bare.end() + 40])
