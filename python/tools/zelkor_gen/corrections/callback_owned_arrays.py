"""Callbacks: a callback with a "!zk copy back:" directive hands the Python
function arrays of their own (f2py hands views of the library's storage,
much of it local to the library routine's call, which a function that keeps
them would reach after the library released it): each array and in/out
scalar is filled from the library's values, and after the call (returned or
raised) those of the named arguments are copied back into the library's
storage before the values it returns are taken back, so the function's
writes arrive as view writes would; the arguments not named are only read by
the routines of the callback's convention, and what a function writes into
them stays in its copy.  An array the function kept nothing of is filled
again and handed at the next evaluation of the same call instead of a new
one (the frame's zk_cb_own, as for callback_storage's arrays).
"""

from numpy.f2py import auxfuncs, cb_rules

from .common import directives, patch, read, refuse


def is_owned(var):
    """An argument of a callback with a copy-back directive (callback_storage asks too)."""
    return bool(var.get("zk_owned"))


def _is_copied_back(var):
    return bool(var.get("zk_copy_back"))


def _mark_owned(block, marked):
    owned = directives.owned
    if block.get("block") == "python module" and block["name"].lower().endswith("__user__routines"):
        for iface in block.get("body", []):
            for r in iface.get("body", []):
                cb = "cb_%s_in_%s" % (r["name"], block["name"])
                if cb not in owned:
                    continue
                unknown = sorted(set(owned[cb]) - set(r.get("args", [])))
                if unknown:
                    raise SystemExit("%s: copy back directive names %s, no argument of the callback"
                                     % (cb, ", ".join(unknown)))
                for a in r.get("args", []):
                    var = r["vars"][a]
                    if auxfuncs.isintent_c(var):
                        raise SystemExit("%s: arrays of their own are column-major (%s is intent(c))" % (cb, a))
                    var["zk_owned"] = True
                    if a in owned[cb]:
                        var["zk_copy_back"] = True
                marked.add(cb)
        return
    for b in block.get("body", []):
        _mark_owned(b, marked)


def fix_blocks(blocks):
    marked = set()
    for block in blocks:
        _mark_owned(block, marked)
    missing = sorted(set(directives.owned) - marked)
    if missing:
        raise SystemExit("copy back directive for %s: no such callback" % ", ".join(missing))


_OWNED_ARRAY = """\
    if (cb->nofargs>capi_i) {
        /* an array of its own, filled from the library's values */
        PyArrayObject *tmp_arr = zk_cb_own(&zk_own_#varname_i#,(PyObject *)capi_arglist,capi_i,
          #rank#,#varname_i#_Dims,#atype#,0,#varname_i#);
"""

_OWNED_SCALAR = """\
    if (cb->nofargs>capi_i) {
        /* a zero-dimensional array of its own holding the library's value */
        PyArrayObject *tmp_arr = zk_cb_own(&zk_own_#varname_i#,(PyObject *)capi_arglist,capi_i,
          0,NULL,#atype#,0,#varname_i#_cb_capi);
        if (tmp_arr==NULL)
            goto capi_fail;
        if (CAPI_ARGLIST_SETITEM(capi_i++,(PyObject *)tmp_arr))
            goto capi_fail;
    }"""


def install():
    body = cb_rules.cb_routine_rules["body"]
    call = ("    capi_return = PyObject_CallObject(cb->capi,(PyObject *)capi_arglist);\n#endif\n")
    body = patch(body, call, call + "#zkcopyback#\n#zkrelease#\n")
    body = patch(body, '    fprintf(stderr,\"Call-back #name# failed.\\n\");\n',
                 '    fprintf(stderr,\"Call-back #name# failed.\\n\");\n#zkrelease#\n')
    cb_rules.cb_routine_rules["body"] = body
    init = cb_rules.cb_rout_rules[0]
    init["separatorsfor"].update({"zkcopyback": "\n", "zkrelease": "\n"})
    init.update({"zkcopyback": "/*zkcopyback*/", "zkrelease": "/*zkrelease*/"})

    done = set()
    for rule in cb_rules.cb_arg_rules:
        fp = rule.get("pyobjfrom")
        if not isinstance(fp, list):
            continue
        for k, item in enumerate(fp):
            if not isinstance(item, dict):
                continue
            for check, text in list(item.items()):
                if not isinstance(text, str):
                    continue
                if read(text, "NPY_ARRAY_FARRAY"):
                    # arrays: the view, or an array of its own (the rule's
                    # closing text sets it into the argument list)
                    del item[check]
                    item[auxfuncs.l_and(check, auxfuncs.l_not(is_owned))] = text
                    item[auxfuncs.l_and(check, is_owned)] = _OWNED_ARRAY
                    done.add("array")
                elif read(text, "pyarr_from_p_#ctype#1(#varname_i#_cb_capi)"):
                    del item[check]
                    item[auxfuncs.l_and(check, auxfuncs.l_not(is_owned))] = text
                    item[auxfuncs.l_and(check, is_owned)] = _OWNED_SCALAR
                    done.add("scalar")
    if done != {"array", "scalar"}:
        refuse("f2py's callback rules changed: views of arrays and scalars not found")
    cb_rules.cb_arg_rules.append(own_rule(
        auxfuncs.l_and(is_owned, auxfuncs.l_or(auxfuncs.isarray,
                                               auxfuncs.l_and(auxfuncs.isscalar, auxfuncs.isintent_inout))),
        _is_copied_back))


def own_rule(applies, copied_back):
    """The trampoline's rule for the arrays of their own of the arguments
    that applies accepts: each kept in zk_own_<argument> (zk_cb_own), copied
    back after the call where copied_back accepts the argument, released."""
    return {
        "decl": "    zk_cb_owned zk_own_#varname_i# = {NULL, NULL, 0};",
        "zkcopyback": {auxfuncs.l_and(copied_back, auxfuncs.isarray):
                       "    zk_cb_copy_back(&zk_own_#varname_i#, #varname_i#);",
                       auxfuncs.l_and(copied_back, auxfuncs.isscalar):
                       "    zk_cb_copy_back(&zk_own_#varname_i#, #varname_i#_cb_capi);"},
        "zkrelease": "    Py_CLEAR(zk_own_#varname_i#.arr);",
        "_check": applies,
    }
