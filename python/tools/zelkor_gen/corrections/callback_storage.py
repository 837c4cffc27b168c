"""Callbacks: f2py hands a callback's arrays (and its zero-dimensional in/out
scalars) as views made over the bare data pointer of the storage the library
passes, with no base: the caller's arrays, or the library routine's own
storage (a work copy, the vectors of a numerical tangent), released when the
routine returns; a function that keeps such a view (a record of its
evaluations) reads whatever lives there later, a write through it changes
other objects, and even a view of the caller's array outlives that array
when the caller drops it.  Here every array argument of a callback without
a "!zk copy back:" directive, and every in/out scalar, is made by the
frame's zk_cb_array (python/frame/zelkor_callbacks.h).  The wrapper of a
routine that takes a callback hands the callback's record the array objects
of its call, NULL-ended, for the library call only (zk_storage; the record
is f2py's active record of its thread for that call, so nested calls and
threads each see their own).  Storage inside one of those arrays is the
caller's: the function gets a view of it whose NumPy base is that array
(nothing copied; the view keeps it alive, and is writeable only when it
is).  Any other storage is the library's: the function gets an array of its
own filled from the library's values, copied back when the function returns
or raises (before the values it returns are taken back), so that its writes
reach the library as writes through a view did; the array of the previous
evaluation of the same call, which the argument list still holds, is filled
again and handed instead of a new one when the function kept nothing of it
(zk_cb_own): no reference to it or its buffer anywhere else, nothing changed
in it.  A callback with a copy-back directive keeps its arrays of their own
(callback_owned_arrays, which runs first and leaves the views of the other
callbacks to this step).  A text array or an in/out text of a callback,
which f2py would also hand as a view of the library's storage, is refused.
"""

import re

from numpy.f2py import auxfuncs, cb_rules, rules

from .callback_owned_arrays import is_owned, own_rule
from .common import patch, read, refuse

AFTER = ("callback_owned_arrays",)  # the views it leaves to this step

_VIEW = """\
    if (cb->nofargs>capi_i) {
        /* tmp_arr will be inserted to capi_arglist_list that will be
           destroyed when leaving callback function wrapper together
           with tmp_arr. */
        PyArrayObject *tmp_arr = (PyArrayObject *)PyArray_New(&PyArray_Type,
          #rank#,#varname_i#_Dims,#atype#,NULL,(char*)#varname_i#,#elsize#,
          NPY_ARRAY_%sARRAY,NULL);
"""

_STORAGE_ARRAY = """\
    if (cb->nofargs>capi_i) {
        /* a view of the caller's array, or an array of its own copied back */
        PyArrayObject *tmp_arr = zk_cb_array(cb->zk_storage, &zk_own_#varname_i#,(PyObject *)capi_arglist,capi_i,
          #rank#,#varname_i#_Dims,#atype#,%d,(void *)#varname_i#);
"""

_SCALAR_VIEW = """\
    if (cb->nofargs>capi_i)
        if (CAPI_ARGLIST_SETITEM(capi_i++,pyarr_from_p_#ctype#1(#varname_i#_cb_capi)))
            goto capi_fail;"""

_STORAGE_SCALAR = """\
    if (cb->nofargs>capi_i) {
        /* a view of the caller's array, or a zero-dimensional array of its own copied back */
        PyArrayObject *tmp_arr = zk_cb_array(cb->zk_storage, &zk_own_#varname_i#,(PyObject *)capi_arglist,capi_i,
          0,NULL,#atype#,0,(void *)#varname_i#_cb_capi);
        if (tmp_arr==NULL)
            goto capi_fail;
        if (CAPI_ARGLIST_SETITEM(capi_i++,(PyObject *)tmp_arr))
            goto capi_fail;
    }"""

# f2py's views, each the whole text of a rule
_WHOLE_VIEW = {order: re.compile(r"\A%s\Z" % re.escape(_VIEW % order)) for order in "FC"}
_WHOLE_SCALAR_VIEW = re.compile(r"\A%s\Z" % re.escape(_SCALAR_VIEW))

_RECORD = "    jmp_buf jmpbuf;\n} #name#_t;"
_RECORD_STORAGE = ("    jmp_buf jmpbuf;\n"
                   "    PyArrayObject **zk_storage;  /* the arrays of the call, NULL-ended (zk_cb_array) */\n"
                   "} #name#_t;")

# the wrapper: the call's arrays for the callbacks' records around the library call
_CALL = "#callfortranroutine#\nif (PyErr_Occurred())"
_CALL_STORAGE = "#zkstorageset##callfortranroutine#\n#zkstorageclear#if (PyErr_Occurred())"


def _passed_array(var):
    """An array the trampoline hands the function (f2py's view rule)."""
    return auxfuncs.l_and(auxfuncs.isarray, auxfuncs.isintent_nothide,
                          auxfuncs.l_or(auxfuncs.isintent_in, auxfuncs.isintent_inout))(var)


def _passed_scalar(var):
    """An in/out scalar the trampoline hands the function as an array."""
    return auxfuncs.l_and(auxfuncs.isscalar, auxfuncs.isintent_nothide, auxfuncs.isintent_inout)(var)


def _every_argument(var):
    return True


def _refuse_shared_texts(rout):
    for a in rout.get("args", []):
        var = rout["vars"][a]
        if auxfuncs.isstringarray(var) or (auxfuncs.isstring(var) and auxfuncs.isintent_inout(var)):
            raise SystemExit("callback %s: %s is a text array or an in/out text, which the function would receive"
                             " as a view of the library's storage; not supported" % (rout["name"], a))
    return False


def _patch_trampolines():
    body = cb_rules.cb_routine_rules["body"]
    cb_rules.cb_routine_rules["body"] = patch(body, _RECORD, _RECORD_STORAGE, "callback record")
    done = []
    for rule in cb_rules.cb_arg_rules:
        fp = rule.get("pyobjfrom")
        if not isinstance(fp, list):
            continue
        for item in fp:
            if not isinstance(item, dict):
                continue
            for check, text in list(item.items()):
                if not isinstance(text, str):
                    continue
                for c_order, order in ((0, "F"), (1, "C")):
                    if read(text, _WHOLE_VIEW[order]):
                        item[check] = _STORAGE_ARRAY % c_order
                        done.append(order)
                if read(text, _WHOLE_SCALAR_VIEW):
                    item[check] = _STORAGE_SCALAR
                    done.append("scalar")
    if sorted(done) != ["C", "F", "scalar"]:
        refuse("f2py's callback rules changed: the views of arrays and scalars that step callback_owned_arrays"
               " leaves to the other callbacks not found once each (found %s)" % (done,))
    # every array of its own is copied back (a view of the caller's array
    # holds none: zk_cb_copy_back copies nothing for it)
    cb_rules.cb_arg_rules.append(own_rule(
        auxfuncs.l_and(auxfuncs.l_not(is_owned), auxfuncs.l_or(_passed_array, _passed_scalar)),
        _every_argument))
    cb_rules.cb_rout_rules.append({"_check": _refuse_shared_texts})


def _patch_wrappers():
    rules.routine_rules["body"] = patch(rules.routine_rules["body"], _CALL, _CALL_STORAGE, "routine rules")
    rules.rout_rules[0].update({"zkstorageset": "", "zkstorageclear": "", "zkstoragearrays": ""})
    rules.rout_rules.append({
        "zkstorageset": "    /* the arrays of this call, for the callbacks' arrays (zk_cb_array) */\n"
                        "    PyArrayObject *zk_cb_storage[] = {#zkstoragearrays#NULL};\n",
        "_check": auxfuncs.hasexternals,
    })
    rules.arg_rules.append({"zkstoragearrays": "capi_#varname#_as_array, ", "_check": auxfuncs.isarray})
    rules.arg_rules.append({
        "zkstorageset": "    #varname#_cb.zk_storage = zk_cb_storage;\n",
        "zkstorageclear": "    #varname#_cb.zk_storage = NULL;\n",
        "_check": auxfuncs.isexternal,
    })


def install():
    _patch_trampolines()
    _patch_wrappers()
