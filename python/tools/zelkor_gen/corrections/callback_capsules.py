"""Callbacks: a capsule given as callback reaches the library only when it
holds the entry of a routine of the system with the callback's argument list
(zk_callback_from_capsule), checked in the wrapper that takes the callback
and in the trampoline's own capsule branch (the module-attribute fallback);
a capsule has no attributes to inspect, so its argument list is sized at
once.
"""

from numpy.f2py import cb_rules, cfuncs, rules

from .common import patch, read, refuse


def install():
    cb_rules.cb_routine_rules["body"] = patch(
        cb_rules.cb_routine_rules["body"],
        "    #name#_cptr = F2PyCapsule_AsVoidPtr(cb->capi);",
        "    #name#_cptr = zk_callback_from_capsule(cb->capi, \"#name#\", \"#argname#\", #modulename#_error);\n"
        "    if (#name#_cptr == NULL) goto capi_fail;")

    for rule in rules.arg_rules:
        fp = rule.get("frompyobj")
        if isinstance(fp, list) and any(isinstance(x, str) and read(x, "create_cb_arglist(") for x in fp):
            for k, x in enumerate(fp):
                if isinstance(x, dict):
                    for c, t in list(x.items()):
                        if isinstance(t, str) and read(t, "F2PyCapsule_AsVoidPtr(#varname#_cb.capi)"):
                            x[c] = patch(t, "F2PyCapsule_AsVoidPtr(#varname#_cb.capi)",
                                         "zk_callback_from_capsule(#varname#_cb.capi, \"#cbname#\", "
                                         "\"#varname#\", #modulename#_error)")
                elif read(x, "if (create_cb_arglist("):
                    fp[k] = patch(x, "if (create_cb_arglist(", "if (#varname#_cptr != NULL && create_cb_arglist(")
    if "#varname#_cptr = F2PyCapsule_AsVoidPtr" in repr(rules.arg_rules):
        refuse("f2py's callback rules changed: capsule conversion left unpatched")

    # A capsule has no attributes to inspect: its argument list is sized at
    # once (as f2py would size it after four failed attribute look-ups, each
    # raising and clearing an AttributeError), so a compiled routine given as
    # callback costs no more per call than the routine itself.
    cfuncs.cfuncs["create_cb_arglist"] = patch(
        cfuncs.cfuncs["create_cb_arglist"],
        "    tot=opt=ext=siz=0;\n",
        "    tot=opt=ext=siz=0;\n"
        "    if (F2PyCapsule_Check(fun)) {\n"
        "        if (xa != NULL && PyTuple_Size((PyObject *)xa) > 0) {\n"
        "            fprintf(stderr,\"extra arguments tuple cannot be used with PyCapsule call-back\\n\");\n"
        "            goto capi_fail;\n"
        "        }\n"
        "        *nofargs = maxnofargs;\n"
        "        *args = (PyTupleObject *)PyTuple_New(maxnofargs);\n"
        "        if (*args == NULL) goto capi_fail;\n"
        "        for (i=0;i<maxnofargs;i++) {\n"
        "            Py_INCREF(Py_None);\n"
        "            PyTuple_SET_ITEM((PyObject *)(*args),i,Py_None);\n"
        "        }\n"
        "        return 1;\n"
        "    }\n",
        "create_cb_arglist")
