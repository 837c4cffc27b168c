"""Corrections to NumPy's f2py, applied to f2py's own Python code in this
process before it generates the wrapper.

The corrections are written against f2py's rule tables of NumPy 1.24.4; any
other NumPy is refused, since a changed rule could silently drop one.

  * ordinals: 11th, 12th, 13th, 111th (f2py writes 11st, 12nd, 13rd);
  * every argument-dependent extent of an array is checked, also the second
    extent of a square matrix whose order is taken from the first one; a
    square matrix marked "!zk square:" needs a second extent of at least
    the order (the routine uses the leading block);
  * integer divisions in extents refuse a zero divisor before the call;
  * a result array (an input-and-result copy included) of a call that
    fails after it was made (a later conversion or check, a failing
    callback) is released (f2py would keep it);
  * the default fill of an omitted optional array with a zero extent
    writes nothing (f2py's index walk would run past the empty array);
  * an omitted optional array whose default lists several values gets the
    k-th value in element k (f2py would write the list expression verbatim);
    the values may name other arguments, which a depend() converts first;
  * a "!zk shown default:" directive replaces the default that the routine
    documentation shows (the argument still receives its declared default);
  * a "!zk copy of: r = a" directive fills the hidden result array r with
    a copy of the input array a (same declared extents) before the call;
  * callbacks: a failing Python callback makes the library routine abandon
    its work and return (f2py would longjmp across the library's frames),
    and a capsule given as callback must hold a routine of the system with
    the callback's argument list; the hidden lengths of text arguments of a
    callback are std::size_t, as everywhere in the library; reading the
    argument count of a callable releases what it read on every path, and
    an attribute it cannot read after all fails the call; every object a
    trampoline makes for the function's argument list is checked before it
    is stored (one that cannot be made, a text that is not UTF-8, fails the
    trampoline with the exception of that attempt; f2py would store the
    NULL and call the function with it), and a list the function kept from
    an earlier call is left to it (the trampoline fills a fresh one);
  * documented default expressions keep one blank around every binary
    operator (f2py drops them);
  * a text whose length is an expression of other arguments is processed
    after them (f2py would size it before they are converted);
  * a callback with a real twin ("!zk real twin:") gets a second
    trampoline that hands float views where the first hands complex ones
    (same record, texts and fallbacks); the wrapper chooses it by the
    twin's condition and checks a capsule against the list of its mode;
  * the "!zk note:" lines of a callback block are added to the callback's
    entry in the routine documentation ("Call-back functions");
  * a failed scalar or text conversion raises its message with a type that
    can carry it (a str with a non-ASCII character: UnicodeError chained to
    the UnicodeEncodeError; f2py's raise would become a TypeError about the
    exception's constructor);
  * a callback with a "!zk copy back:" directive hands the Python function
    arrays of their own (f2py hands views of the library's storage, which
    a function that keeps them would reach after the library released it):
    each is filled from the library's values, and those of the named
    arguments are copied back when the function returns or fails, before
    the values it returns are taken back;
  * sizes: a text buffer of length len takes len + 1 bytes counted in size_t
    (f2py adds in int), and array extents given by expressions of integer
    arguments are computed in npy_intp (f2py computes in int); an extent
    beyond 2**31 - 1, the range of the library's integer sizes, becomes the
    largest npy_intp, which NumPy refuses to create ("array is too big")
    and no given array matches;
  * integer arithmetic of checks, extents and computed text lengths is done
    in 64 bits, checked where 64 bits might not hold it: an overflow fails
    the check, gives an extent no array has and a text length the text
    conversion refuses (checked.py); a check's message is built at its full
    length (f2py's fixed buffer would be overrun by a long text shown in it);
  * the checks of an argument come in the order: relations to array
    extents, other relations, helper calls; a helper that reads an array
    runs only after every argument-dependent extent of that array is checked,
    and a signature file where it would not is refused;
  * arrays returned by a callback are made by the frame's array creation
    and copied into the library's storage only with their declared number
    of elements;
  * an in/out scalar given as an array without an element is refused (a
    logical too, which f2py takes by its truth value), and the new value of
    an in/out scalar is stored only into an array that has a first element
    that may be written there.
  * a scalar conversion of a sequence that holds itself fails with
    RecursionError (f2py converts the first item by calling itself, until
    the C stack overflows);
  * a logical whose truth value cannot be taken (its __bool__ raises) ends
    the conversions there with that exception (f2py goes on with the
    exception pending and calls the library with the flag byte 0xFF);
  * the wrappers parse their arguments with the frame's zelkor_parse_call:
    well-formed calls directly, every other call by the standard parser
    (PyArg_ParseTupleAndKeywords), which raises its own errors; the wrapper
    holds a reference to every parsed object until it returns (parsing
    borrows them from a keyword dictionary that a conversion may empty).
"""

import contextlib
import copy
import io
import os
import re

import numpy

NUMPY_VERSION = "1.24.4"

if numpy.__version__ != NUMPY_VERSION:
    raise SystemExit("the wrapper generator needs NumPy %s exactly (its f2py is corrected here), found %s"
                     % (NUMPY_VERSION, numpy.__version__))

from numpy.f2py import auxfuncs, capi_maps, cb_rules, cfuncs, f2py2e, f90mod_rules, rules, symbolic  # noqa: E402

from . import checked, order  # noqa: E402


def _patch(text, old, new, what="callback rules"):
    if old not in text:
        raise SystemExit("f2py's %s changed: %r not found" % (what, old))
    return text.replace(old, new)


# ---------------------------------------------------------------- ordinals

def ordinal(n):
    if n % 100 in (11, 12, 13):
        return "%dth" % n
    return "%d%s" % (n, {1: "st", 2: "nd", 3: "rd"}.get(n % 10, "th"))


_NTH = re.compile(r"^(\d+)(?:st|nd|rd|th) (argument|keyword)$")


class _OrdinalMap(dict):
    """sign2map result whose 'nth' entry is written with correct ordinals."""

    def __setitem__(self, key, value):
        if key == "nth" and isinstance(value, str):
            m = _NTH.match(value)
            if m:
                value = "%s %s" % (ordinal(int(m.group(1))), m.group(2))
        super().__setitem__(key, value)


_orig_sign2map = capi_maps.sign2map


def _sign2map(a, var):
    ret = _OrdinalMap(_orig_sign2map(a, var))
    if "elsize" in ret:
        size = str(ret["elsize"])
        named = re.search(r"[A-Za-z_]", size) and "rout" in _current
        ret["zkelsize"] = _compile(checked.text_length, size) if named else size
    return ret


# ---------------------------------------------------------------- list defaults

# (/a, b/), [a, b] or, as the documentation writes it, (a, b)
_LIST_DEFAULT = re.compile(r"^\s*(?:\(/(.*)/\)|\[(.*)\]|\(([^()/]*,[^()/]*)\))\s*$", re.S)
_CTYPE_OF_LIST = {"double": "double", "int": "int", "float": "float",
                  "signed_char": "signed char", "complex_double": None}

_orig_getinit = capi_maps.getinit


def _getinit(a, var):
    init, showinit = _orig_getinit(a, var)
    if auxfuncs.isarray(var) and not auxfuncs.isstringarray(var) and isinstance(init, str):
        m = _LIST_DEFAULT.match(init)
        if m:
            values = [v.strip() for v in (m.group(1) or m.group(2) or m.group(3)).split(",")]
            ctype = _CTYPE_OF_LIST.get(capi_maps.getctype(var))
            if ctype is None:
                raise SystemExit("list default of %s: unsupported element type" % a)
            # element k (column-major position of the generated fill loop's
            # index _i) takes the k-th value; beyond the list, the last one
            init = "ZK_LIST_DEFAULT(%s, capi_%s_as_array, %s)" % (ctype, a, ",".join(values))
            # documented as written, one blank after each comma (crackfortran
            # drops it before a sign)
            showinit = "(%s)" % ", ".join(values)
    if isinstance(showinit, str) and _SIZE_EXPRESSION.search(showinit):
        # a size computed from an extent, documented with f2py's blanks:
        # "(-1 + shape(props, 0)) / 2"
        showinit = symbolic.Expr.parse(showinit, language=symbolic.Language.C).tostring(
            language=symbolic.Language.C)
    if "zk_shown_default" in var:
        showinit = var["zk_shown_default"]
    return init, showinit


_SIZE_EXPRESSION = re.compile(r"shape\(.*[-+*/]|[-+*/].*shape\(")


# ---------------------------------------------------------------- sizes

def _patch_sizes():
    old = cfuncs.cppmacros["STRINGMALLOC"]
    cfuncs.cppmacros["STRINGMALLOC"] = _patch(old, "malloc(len+1)", "malloc((size_t)(len) + 1)", "STRINGMALLOC")


# Identifiers of a dimension expression that stay as they are: the runtime's
# size macros and their arguments (array names), C keywords of casts.
_SIZE_MACROS = ("shape", "len", "slen", "size", "rank", "old_shape", "old_size", "old_rank")
_SETDIMS = re.compile(r"(#varname#_Dims\[\d+\])=(.*)", re.S)


def _wide_expr(expr):
    """expr with every integer variable read as npy_intp and abs() in npy_intp."""
    out = []
    depth = 0
    skip_at = []
    tokens = re.findall(r"[A-Za-z_]\w*|\d+|\S", expr)
    for i, t in enumerate(tokens):
        nxt = tokens[i + 1] if i + 1 < len(tokens) else ""
        if t == "(":
            depth += 1
            out.append(t)
            continue
        if t == ")":
            if skip_at and skip_at[-1] == depth:
                skip_at.pop()
            depth -= 1
            out.append(t)
            continue
        if re.match(r"[A-Za-z_]", t):
            if nxt == "(":
                if t in _SIZE_MACROS:
                    skip_at.append(depth + 1)
                    out.append(t)
                elif t == "abs":
                    out.append("zk_abs_intp")
                else:
                    out.append(t)
            elif skip_at:
                out.append(t)
            else:
                out.append("((npy_intp)(%s))" % t)
            continue
        out.append(t)
    return "".join(out)


_orig_getarrdims = capi_maps.getarrdims


def _getarrdims(a, var, verbose=0):
    ret = _orig_getarrdims(a, var, verbose)
    setdims = ret.get("setdims")
    if isinstance(setdims, str) and setdims and not auxfuncs.isstring(var):
        parts = []
        # setdims is "#varname#_Dims[0]=e0,#varname#_Dims[1]=e1"
        pieces = re.split(r",(?=#varname#_Dims\[\d+\]=)", setdims)
        for piece in pieces:
            m = _SETDIMS.match(piece.strip())
            if m is None:
                parts.append(piece)
                continue
            target, expr = m.groups()
            if re.fullmatch(r"\s*-?\d+\s*", expr):
                parts.append(piece)
            else:
                safe = _checked_extent(expr)
                parts.append("%s=%s" % (target, safe if safe is not None else "zk_extent(%s)" % _wide_expr(expr)))
        ret["setdims"] = ",".join(parts)
    return ret


# ---------------------------------------------------------------- integer arithmetic
#
# The checks, argument-dependent extents and computed text lengths of a
# wrapper are C expressions over the caller's counts; they are written with
# their integer arithmetic in 64 bits, checked where 64 bits might not hold
# the value (checked.py).  The message of a check keeps the text as written.

_current = {}   # the routine whose wrapper f2py is building


_INT_RANGES = {"int": (-2 ** 31, 2 ** 31 - 1), "long_long": (-2 ** 63, 2 ** 63 - 1),
               "short": (-2 ** 15, 2 ** 15 - 1), "signed_char": (-128, 127), "char": (-128, 127),
               "unsigned_char": (0, 255)}


def value_kinds(rout):
    """{name: kind} of a routine's variables for checked.py."""
    kinds = {}
    for name, var in rout.get("vars", {}).items():
        if auxfuncs.isarray(var) or auxfuncs.isexternal(var):
            kinds[name] = "array"
        elif auxfuncs.isstring(var):
            kinds[name] = "text"
        else:
            ctype = capi_maps.getctype(var)
            kinds[name] = ("int",) + _INT_RANGES[ctype] if ctype in _INT_RANGES else "real"
    return kinds


def _what(rout):
    return "%s.%s" % (rout.get("modulename", "?"), rout.get("name", "?"))


def _compile(fn, expr, *more):
    rout = _current.get("rout")
    if rout is None:
        raise SystemExit("integer expression %r outside a routine wrapper" % expr)
    try:
        return fn(expr, value_kinds(rout), *more)
    except checked.Unsupported as e:
        raise SystemExit("%s: expression %r: %s" % (_what(rout), expr, e))


def _nonzero(rout):
    """Names that a check "<name> != 0" keeps non-zero before an extent that
    divides by them is computed (they come first: the array depends on them)."""
    found = set()
    for name, var in rout.get("vars", {}).items():
        if "%s != 0" % name in (var.get("check") or []):
            found.add(name)
    return found


def _checked_extent(expr):
    if "rout" not in _current:
        return None  # a callback's view: extents are the library's values
    return _compile(checked.extent, expr, _nonzero(_current["rout"]))


_orig_buildapi = rules.buildapi
_orig_applyrules = rules.applyrules


def _buildapi(rout):
    _current["rout"] = rout
    try:
        return _orig_buildapi(rout)
    finally:
        _current.pop("rout", None)


def _applyrules(rules_, d, var={}):
    if rules_ is rules.check_rules and "check" in d:
        d = dict(d, zkcheck=_compile(checked.condition, d["check"]))
    return _orig_applyrules(rules_, d, var)


def _patch_integer_arithmetic():
    for rule in rules.check_rules:
        fp = rule.get("frompyobj")
        if isinstance(fp, str) and fp.startswith("    CHECK"):
            rule["frompyobj"] = fp.replace("(#check#,", "(#zkcheck#,", 1)
    if sum(1 for r in rules.check_rules if "#zkcheck#" in str(r.get("frompyobj"))) != 4:
        raise SystemExit("f2py's check rules changed")
    found = False
    for rule in rules.arg_rules:
        fp = rule.get("frompyobj")
        if isinstance(fp, list) and fp and isinstance(fp[0], str) and "    slen(#varname#) = #elsize#;\n" in fp[0]:
            fp[0] = fp[0].replace("    slen(#varname#) = #elsize#;\n", "    slen(#varname#) = #zkelsize#;\n")
            found = True
    if not found:
        raise SystemExit("f2py's text rules changed: the text length is not set from #elsize#")
    rules.buildapi = _buildapi
    rules.applyrules = _applyrules
    # fixed message buffers: a check's message is as long as its text and the
    # value shown (a text of any length), so it is formatted to its length
    for name in ("CHECKSCALAR", "CHECKSTRING"):
        text = cfuncs.cppmacros[name]
        text = _patch(text, "        char errstring[256];\\\n", "", name)
        text = re.sub(r"sprintf\(errstring, (.*)\);\\\n\s*PyErr_SetString\(#modulename#_error, ?errstring\);",
                      r"zk_check_failed(#modulename#_error, \1);", text)
        if "zk_check_failed" not in text or "errstring" in text:
            raise SystemExit("f2py's %s changed" % name)
        cfuncs.cppmacros[name] = text
        cfuncs.needs[name] = list(cfuncs.needs.get(name) or []) + ["zk_check_failed"]
    cfuncs.cfuncs["zk_check_failed"] = (
        "/* Raises the message of a failed check, formatted to its length (the frame). */\n"
        "extern void zk_check_failed(PyObject *type, const char *format, ...);\n")


# ---------------------------------------------------------------- callbacks
#
# A failing Python callback must stop the library routine that called it.
# f2py's trampoline would longjmp back into the wrapper across the library's
# C++ frames; ours asks the library to abandon instead (zk_callback_abandon):
# the trampoline returns, zk::Callback in the library unwinds its own frames,
# the entry returns, and the wrapper raises the pending exception.  A capsule
# reaches the library only when it holds the entry of a routine of the system
# that has the callback's argument list (zk_callback_from_capsule).
#
# Every object a trampoline makes for the function's argument list (a number,
# a text, a view or an array of its own) is checked before it is stored:
# CAPI_ARGLIST_SETITEM, through which every store of f2py's argument rules
# goes, refuses an object that could not be made (PyTuple_SetItem would store
# the NULL and report success, and the function would be called with a hole
# in its list).  The trampoline then fails as on any other failure: its line
# on standard error, the library routine abandoned, the exception of the
# attempt (a UnicodeDecodeError for a text that is not UTF-8) raised by the
# wrapper.  The tuple the returned object is normalised to is checked too.
# A function may keep the list it was called with (an exception class keeps
# it as the exception's arguments); PyTuple_SetItem refuses to change a tuple
# referenced elsewhere, so the next call of the same trampoline fills a fresh
# list and the function's stays as it was (zk_cb_arglist_own).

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


def _patch_callback_objects():
    body = cb_rules.cb_routine_rules["body"]
    for old, new in _ARGLIST_STORES.items():
        body = _patch(body, old, new)
    body = _patch(body,
                  "        capi_return = Py_BuildValue(\"(N)\",capi_return);\n    }\n"
                  "    capi_j = PyTuple_Size(capi_return);\n",
                  "        capi_return = Py_BuildValue(\"(N)\",capi_return);\n    }\n"
                  "    if (capi_return == NULL)\n        goto capi_fail;\n"
                  "    capi_j = PyTuple_Size(capi_return);\n")
    cb_rules.cb_routine_rules["body"] = body
    # no store into the argument list but through the checked macro
    for text in (body, repr(cb_rules.cb_arg_rules)):
        text = re.sub(r"zk_cb_arglist_store\(Py(?:List|Tuple)_SetItem,", "", text)
        if re.search(r"Py(?:Tuple|List)_(?:SetItem|SET_ITEM)\(", text):
            raise SystemExit("f2py's callback rules changed: an argument list store outside CAPI_ARGLIST_SETITEM")


def _patch_callbacks():
    cb_rules.cb_routine_rules["body"] = _patch(
        _patch(cb_rules.cb_routine_rules["body"],
               "        longjmp(cb->jmpbuf,-1);",
               "        zk_callback_abandon();"),
        "    #name#_cptr = F2PyCapsule_AsVoidPtr(cb->capi);",
        "    #name#_cptr = zk_callback_from_capsule(cb->capi, \"#name#\", \"#argname#\", #modulename#_error);\n"
        "    if (#name#_cptr == NULL) goto capi_fail;")

    _patch_callback_objects()

    for rule in rules.arg_rules:
        if rule.get("setjmpbuf") == "(setjmp(#varname#_cb.jmpbuf))":
            rule["setjmpbuf"] = "0"
        fp = rule.get("frompyobj")
        if isinstance(fp, list) and any(isinstance(x, str) and "create_cb_arglist(" in x for x in fp):
            for k, x in enumerate(fp):
                if isinstance(x, dict):
                    for c, t in list(x.items()):
                        if "F2PyCapsule_AsVoidPtr(#varname#_cb.capi)" in t:
                            x[c] = _patch(t, "F2PyCapsule_AsVoidPtr(#varname#_cb.capi)",
                                          "zk_callback_from_capsule(#varname#_cb.capi, \"#cbname#\", "
                                          "\"#varname#\", #modulename#_error)")
                elif "if (create_cb_arglist(" in x:
                    fp[k] = _patch(x, "if (create_cb_arglist(", "if (#varname#_cptr != NULL && create_cb_arglist(")
    if "#varname#_cptr = F2PyCapsule_AsVoidPtr" in repr(rules.arg_rules):
        raise SystemExit("f2py's callback rules changed: capsule conversion left unpatched")

    # A capsule has no attributes to inspect: its argument list is sized at
    # once (as f2py would size it after four failed attribute look-ups, each
    # raising and clearing an AttributeError), so a compiled routine given as
    # callback costs no more per call than the routine itself.
    cfuncs.cfuncs["create_cb_arglist"] = _patch(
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
    # the code object read for the argument count is released whether it
    # has one or not; an attribute that cannot be read after all, and a list
    # that cannot be made, fail the call
    cfuncs.cfuncs["create_cb_arglist"] = _patch(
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
    cfuncs.cfuncs["create_cb_arglist"] = _patch(
        cfuncs.cfuncs["create_cb_arglist"],
        "            tmp = PyObject_GetAttrString(fun,\"__call__\");\n",
        "            tmp = PyObject_GetAttrString(fun,\"__call__\");\n"
        "            if (tmp == NULL)\n"
        "                goto capi_fail;\n",
        "create_cb_arglist")
    cfuncs.cfuncs["create_cb_arglist"] = _patch(
        cfuncs.cfuncs["create_cb_arglist"],
        "        if (PyTuple_Check(tmp = PyObject_GetAttrString(tmp_fun,\"__defaults__\")))\n",
        "        if ((tmp = PyObject_GetAttrString(tmp_fun,\"__defaults__\")) == NULL)\n"
        "            goto capi_fail;\n"
        "        if (PyTuple_Check(tmp))\n",
        "create_cb_arglist")
    cfuncs.cfuncs["create_cb_arglist"] = _patch(
        cfuncs.cfuncs["create_cb_arglist"],
        "    *args = (PyTupleObject *)PyTuple_New(siz);\n    for (i=0;i<*nofargs;i++) {\n",
        "    *args = (PyTupleObject *)PyTuple_New(siz);\n"
        "    if (*args == NULL) goto capi_fail;\n"
        "    for (i=0;i<*nofargs;i++) {\n",
        "create_cb_arglist")

    # hidden text lengths of callback arguments: std::size_t, not int
    lens = {"strarglens": ",size_t #varname_i#_cb_len", "strarglens_td": ",size_t"}
    for rule in cb_rules.cb_arg_rules:
        for key, value in lens.items():
            if key in rule:
                old = rule[key][auxfuncs.isstring]
                if not old.startswith(",int"):
                    raise SystemExit("f2py's callback rules changed: %s is %r" % (key, old))
                rule[key][auxfuncs.isstring] = value
    if ",int #varname_i#_cb_len" in repr(cb_rules.cb_arg_rules):
        raise SystemExit("f2py's callback rules changed: text lengths left as int")


# ---------------------------------------------------------------- module initialisation
#
# The initialiser stores what it makes (the version texts, the
# documentation, the module's error, the module objects) into the module's
# dictionary without looking whether it could be made: a NULL from exhausted
# memory would be stored and released.  Every store is checked
# (zk_init_set, which also takes the reference a module object's store
# kept for ever), and a failure ends the import with its exception.

_INIT_STORE = re.compile(r"PyDict_SetItemString\(d, (\"[\w#]+\"|f2py_routine_defs\[i\]\.name), ([\w#]+)\);\n"
                         r"(\s*)Py_DECREF\(\2\);\n")
_F90_STORE = re.compile(r"^\tPyDict_SetItemString\(d, (\"\w+\"), (PyFortranObject_New\(\w+,\w+\))\);$")
_orig_f90_buildhooks = f90mod_rules.buildhooks


def _f90_buildhooks(m):
    ret, wrap = _orig_f90_buildhooks(m)
    hooks = ret.get("initf90modhooks") or []
    for k, line in enumerate(hooks):
        if _F90_STORE.match(line) is None:
            raise SystemExit("f2py's module hooks changed: %r" % line)
        hooks[k] = _F90_STORE.sub(r"\tif (zk_init_set(d, \1, \2) < 0) goto zk_init_failed;", line)
    return ret, wrap


def _patch_module_init():
    body = rules.module_rules["modulebody"]
    body = _patch(body, "    m = #modulename#_module = PyModule_Create(&moduledef);\n",
                  "    m = #modulename#_module = PyModule_Create(&moduledef);\n"
                  "    if (m == NULL)\n        return NULL;\n", "module rules")
    body, n = _INIT_STORE.subn(r"if (zk_init_set(d, \1, \2) < 0)\n\3    goto zk_init_failed;\n", body)
    if n != 5 or re.search(r"\bPyDict_SetItemString\(", body):
        raise SystemExit("f2py's module rules changed: %d stores of the initialiser found, 5 expected" % n)
    body = _patch(body, "    return m;\n}\n",
                  "    return m;\n"
                  "zk_init_failed:\n"
                  "    #modulename#_module = NULL;\n"
                  "    Py_DECREF(m);\n"
                  "    return NULL;\n}\n", "module rules")
    rules.module_rules["modulebody"] = body
    f90mod_rules.buildhooks = _f90_buildhooks


# f2py asks for the C type names of callback arguments as if they were
# support code; the lookup finds nothing and says so.  Nothing is missing.
_orig_errmess = cfuncs.errmess


def _errmess(text):
    if re.match(r"append_needs: unknown need '(double|int|float|signed_char|char|complex_double|string)'\n$",
                text):
        return
    _orig_errmess(text)


# ---------------------------------------------------------------- extents

def _ident_args(expr, names):
    return [t for t in re.findall(r"[A-Za-z_]\w*", expr) if t in names]


def _add_check(var, check):
    checks = var.setdefault("check", [])
    if check not in checks:
        checks.append(check)


def _text_length_expr(var):
    sel = var.get("charselector") or {}
    return sel.get("len", sel.get("*", ""))


_squares = {}
_shown = {}
_copies = {}


# A binary operator between two operands (not the sign of an exponent).
_BINARY_OP = re.compile(r"(?<![0-9][eE])(?<=[\w)])\s*([-+*/])\s*(?=[\w(])")


def fix_routine(rout, modname=None):
    """Extent checks and dependencies that f2py leaves out."""
    vars_ = rout["vars"]
    args = rout.get("args", [])
    # f2py drops the blanks of a default expression: documented defaults are
    # written out with one blank around every binary operator.
    for aname in args:
        avar = vars_.get(aname)
        if avar is not None and isinstance(avar.get("="), str) and not auxfuncs.isstring(avar):
            avar["="] = _BINARY_OP.sub(r" \1 ", avar["="])
    for a, text in _shown.get((modname, rout["name"].lower()), {}).items():
        if a not in args or not auxfuncs.isoptional(vars_.get(a, {})) or "=" not in vars_[a]:
            raise SystemExit("%s.%s: shown default: %s is not an optional argument with a default"
                             % (modname, rout["name"], a))
        vars_[a]["zk_shown_default"] = text
    for r, a in _copies.get((modname, rout["name"].lower()), {}).items():
        rvar, avar = vars_.get(r), vars_.get(a)
        if (r not in args or a not in args or rvar is None or avar is None
                or not auxfuncs.isarray(rvar) or not auxfuncs.isarray(avar)
                or not auxfuncs.isintent_out(rvar) or not auxfuncs.isintent_hide(rvar) or "=" in rvar
                or not auxfuncs.isintent_in(avar) or auxfuncs.isintent_out(avar) or auxfuncs.isintent_hide(avar)
                or capi_maps.getctype(rvar) != capi_maps.getctype(avar)
                or [d.replace(" ", "") for d in rvar.get("dimension", [])]
                != [d.replace(" ", "") for d in avar.get("dimension", [])]):
            raise SystemExit("%s.%s: copy directive: %s is not a hidden result array of the type and declared"
                             " extents of the input array %s" % (modname, rout["name"], r, a))
        # element k of the copy is element k of the argument (same extents)
        rvar["="] = "ZK_COPY_OF(%s, capi_%s_as_array)" % (a, r)
        if a not in rvar.setdefault("depend", []):
            rvar["depend"].append(a)
    square = _squares.get((modname, rout["name"].lower()), [])
    for a in square:
        dims = [d.replace(" ", "") for d in (vars_.get(a, {}).get("dimension") or [])]
        order = vars_.get(dims[0], {}) if len(dims) == 2 else {}
        if (a not in args or len(dims) != 2 or dims[0] != dims[1] or a not in order.get("depend", [])
                or not re.match(r"^shape\(%s,0\)$" % a, order.get("=", "").replace(" ", ""))):
            raise SystemExit("%s.%s: square directive: %s is not an argument of extents (n,n) whose order"
                             " n is taken from it (n = shape(%s, 0))" % (modname, rout["name"], a, a))
    # texts sized by other arguments depend on them
    for aname in args:
        avar = vars_.get(aname)
        if avar is None or not auxfuncs.isstring(avar):
            continue
        for x in _ident_args(_text_length_expr(avar), args):
            if x != aname and x not in avar.setdefault("depend", []):
                avar["depend"].append(x)
    for aname in args:
        avar = vars_.get(aname)
        if avar is None or "dimension" not in avar:
            continue
        for k, expr in enumerate(avar.get("dimension", []) or []):
            # zero divisors
            for div in re.findall(r"/\s*([A-Za-z_]\w*)", expr):
                if div in vars_ and div in args:
                    _add_check(vars_[div], "%s != 0" % div)
            # extents of an array whose extent argument is derived from it
            for x in _ident_args(expr, args):
                xvar = vars_[x]
                init = xvar.get("=", "")
                if aname not in xvar.get("depend", []) or "shape(%s" % aname not in init.replace(" ", ""):
                    continue
                src = re.search(r"shape\(\s*%s\s*,\s*(\d+)\s*\)" % aname, init)
                if src and int(src.group(1)) == k:
                    continue
                relation = ">=" if aname in square and k == 1 else "=="
                _add_check(xvar, "shape(%s, %d) %s %s" % (aname, k, relation, expr.strip()))


# ---------------------------------------------------------------- helper checks
#
# A check may call a helper of zelkor_gen_support.h that reads an array over
# a count (zk_counts_cover(plysectionpoint, nplies, nzcrd) reads nplies
# counts).  Its checks are ordered so that the relations to array extents
# come first, then the other relations, then the helper calls; and every
# array a helper reads must be created, and each of its argument-dependent
# extents checked, before the helper runs: by its creation (all arguments of
# the extent processed before the array) or by a relation "shape(a, k) ..."
# placed earlier.  A signature file where that cannot hold is refused.

_SIZE_CALL = re.compile(r"\b(?:shape|size|len|slen|rank)\(")


def _check_group(text):
    if re.search(r"\bzk_\w+\(", text):
        return 2
    return 0 if _SIZE_CALL.search(text) else 1


def order_checks(rout, modname=None):
    """Orders every argument's checks and refuses a helper check that would
    read an array before its extents are checked."""
    vars_ = rout["vars"]
    for var in vars_.values():
        if var.get("check"):
            var["check"] = sorted(var["check"], key=_check_group)
    order = auxfuncs.getargs2(rout)[1]
    pos = {a: i for i, a in enumerate(order)}
    args = set(rout.get("args", []))
    what = "%s.%s" % (modname, rout["name"])
    for v in order:
        checks = vars_[v].get("check") or []
        for c, text in enumerate(checks):
            if _check_group(text) != 2:
                continue
            try:
                calls = checked.helper_calls(text)
            except checked.Unsupported as e:
                raise SystemExit("%s: check %r: %s" % (what, text, e))
            for helper, names in calls:
                for a in names:
                    avar = vars_.get(a)
                    if avar is None or not auxfuncs.isarray(avar):
                        continue
                    if a not in pos or pos[a] > pos[v]:
                        raise SystemExit("%s: the check %r of %s calls %s on the array %s before %s is"
                                         " converted" % (what, text, v, helper, a, a))
                    for k, dim in enumerate(avar.get("dimension") or []):
                        used = [x for x in checked.names(dim) if x in args]
                        if not used or all(pos.get(x, len(order)) < pos[a] for x in used):
                            continue  # fixed, or checked by the array's creation
                        relation = re.compile(r"^\s*shape\(\s*%s\s*,\s*%d\s*\)" % (a, k))
                        earlier = [t for w in order[:pos[v]] for t in (vars_[w].get("check") or [])]
                        earlier += checks[:c]
                        if not any(relation.match(t) for t in earlier):
                            raise SystemExit(
                                "%s: the check %r of %s calls %s on the array %s before its extent %d (%s)"
                                " is checked: a check shape(%s, %d) ... must come first"
                                % (what, text, v, helper, a, k, dim, a, k))


def _walk(block, fn, modname=None):
    if block.get("block") == "module":
        modname = block["name"]
    if block.get("block") in ("function", "subroutine"):
        fn(block, modname)
    for b in block.get("body", []):
        _walk(b, fn, modname)


_orders = {}


def _declared_order(rout, modname):
    if modname is not None:  # a routine of a module (callbacks keep f2py's order)
        order.apply(rout, modname, _orders)


_parsed = []
_orig_callcrackfortran = f2py2e.callcrackfortran


def _callcrackfortran(files, options):
    postlist = _orig_callcrackfortran(files, options)
    for block in postlist:
        _walk(block, fix_routine)
        _walk(block, _declared_order)
        _walk(block, order_checks)
        _mark_owned(block)
    missing = sorted(set(_owned) - _marked)
    if missing:
        raise SystemExit("copy back directive for %s: no such callback" % ", ".join(missing))
    _parsed.extend(copy.deepcopy(postlist))
    return postlist


_installed = False


def install():
    global _installed
    if _installed:
        return
    capi_maps.sign2map = _sign2map
    capi_maps.getinit = _getinit
    capi_maps.getarrdims = _getarrdims
    _patch_sizes()
    _patch_integer_arithmetic()
    _patch_callbacks()
    _patch_owned_arrays()
    _patch_forcomb()
    _patch_failed_results()
    _patch_conversion_errors()
    _patch_conversion_depth()
    _patch_callback_returns()
    _patch_truth_values()
    _patch_inout_scalars()
    _patch_call_parsing()
    _patch_module_init()
    cfuncs.errmess = _errmess
    f2py2e.callcrackfortran = _callcrackfortran
    cb_rules.buildcallback = _buildcallback
    _installed = True


_notes = {}
_orig_buildcallback = cb_rules.buildcallback


def _c_text(line):
    return line.replace("\\", "\\\\").replace('"', '\\"')


def _buildcallback(rout, um):
    _orig_buildcallback(rout, um)
    name = "cb_%s_in_%s" % (rout["name"], um)
    lines = _notes.get(name)
    if lines:
        entry = capi_maps.lcb2_map[name]
        entry["docstr"] = entry["docstr"] + "".join('\\n"\n"        %s' % _c_text(x) for x in lines)


# ---------------------------------------------------------------- owned arrays
#
# f2py hands a callback's arrays (and its zero-dimensional in/output scalars)
# as views of the library's storage, much of it local to the library
# routine's call.  With a "!zk copy back:" directive the trampoline makes
# arrays of their own instead, filled from the library's values; after the
# call (returned or raised) those of the named arguments are copied back into
# the library's storage, so the function's writes arrive as view writes
# would, and an array it keeps is harmless.  The arguments not named are only
# read by the routines of the callback's convention: what a function writes
# into them stays in its copy.

_owned = {}    # trampoline: [argument copied back, ...]
_marked = set()


def _is_owned(var):
    return bool(var.get("zk_owned"))


def _is_copied_back(var):
    return bool(var.get("zk_copy_back"))


def _mark_owned(block):
    if block.get("block") == "python module" and block["name"].lower().endswith("__user__routines"):
        for iface in block.get("body", []):
            for r in iface.get("body", []):
                cb = "cb_%s_in_%s" % (r["name"], block["name"])
                if cb not in _owned:
                    continue
                unknown = sorted(set(_owned[cb]) - set(r.get("args", [])))
                if unknown:
                    raise SystemExit("%s: copy back directive names %s, no argument of the callback"
                                     % (cb, ", ".join(unknown)))
                for a in r.get("args", []):
                    var = r["vars"][a]
                    if auxfuncs.isintent_c(var):
                        raise SystemExit("%s: arrays of their own are column-major (%s is intent(c))" % (cb, a))
                    var["zk_owned"] = True
                    if a in _owned[cb]:
                        var["zk_copy_back"] = True
                _marked.add(cb)
        return
    for b in block.get("body", []):
        _mark_owned(b)


_OWNED_ARRAY = """\
    if (cb->nofargs>capi_i) {
        /* an array of its own, filled from the library's values */
        PyArrayObject *tmp_arr = (PyArrayObject *)PyArray_New(&PyArray_Type,
          #rank#,#varname_i#_Dims,#atype#,NULL,NULL,#elsize#,
          NPY_ARRAY_FARRAY,NULL);
        if (tmp_arr!=NULL)
            zk_cb_own(&zk_own_#varname_i#, tmp_arr, #varname_i#);
"""

_OWNED_SCALAR = """\
    if (cb->nofargs>capi_i) {
        /* a zero-dimensional array of its own holding the library's value */
        PyArrayObject *tmp_arr = (PyArrayObject *)PyArray_SimpleNew(0,NULL,#atype#);
        if (tmp_arr==NULL)
            goto capi_fail;
        zk_cb_own(&zk_own_#varname_i#, tmp_arr, #varname_i#_cb_capi);
        if (CAPI_ARGLIST_SETITEM(capi_i++,(PyObject *)tmp_arr))
            goto capi_fail;
    }"""


def _patch_owned_arrays():
    body = cb_rules.cb_routine_rules["body"]
    call = ("    capi_return = PyObject_CallObject(cb->capi,(PyObject *)capi_arglist);\n#endif\n")
    body = _patch(body, call, call + "#zkcopyback#\n#zkrelease#\n")
    body = _patch(body, '    fprintf(stderr,\"Call-back #name# failed.\\n\");\n',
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
                if "NPY_ARRAY_FARRAY" in text:
                    # arrays: the view, or an array of its own (the rule's
                    # closing text sets it into the argument list)
                    del item[check]
                    item[auxfuncs.l_and(check, auxfuncs.l_not(_is_owned))] = text
                    item[auxfuncs.l_and(check, _is_owned)] = _OWNED_ARRAY
                    done.add("array")
                elif "pyarr_from_p_#ctype#1(#varname_i#_cb_capi)" in text:
                    del item[check]
                    item[auxfuncs.l_and(check, auxfuncs.l_not(_is_owned))] = text
                    item[auxfuncs.l_and(check, _is_owned)] = _OWNED_SCALAR
                    done.add("scalar")
    if done != {"array", "scalar"}:
        raise SystemExit("f2py's callback rules changed: views of arrays and scalars not found")
    cb_rules.cb_arg_rules.append({
        "decl": "    zk_cb_owned zk_own_#varname_i# = {NULL, NULL, 0};",
        "zkcopyback": {auxfuncs.l_and(_is_copied_back, auxfuncs.isarray):
                       "    zk_cb_copy_back(&zk_own_#varname_i#, #varname_i#);",
                       auxfuncs.l_and(_is_copied_back, auxfuncs.isscalar):
                       "    zk_cb_copy_back(&zk_own_#varname_i#, #varname_i#_cb_capi);"},
        "zkrelease": "    Py_CLEAR(zk_own_#varname_i#.arr);",
        "_check": auxfuncs.l_and(_is_owned, auxfuncs.l_or(auxfuncs.isarray,
                                                          auxfuncs.l_and(auxfuncs.isscalar,
                                                                         auxfuncs.isintent_inout))),
    })


# ---------------------------------------------------------------- results
#
# A result array (intent(out), an input-and-result copy included) belongs to
# the wrapper until Py_BuildValue takes it into the return value.  f2py
# releases it nowhere else, and a call that fails after it was made (a later
# conversion, a check, a failing callback) would leave the array behind:
# every result not handed over is released when the wrapper cleans up.

def _patch_failed_results():
    body = rules.routine_rules["body"]
    body = _patch(body, "    volatile int f2py_success = 1;\n",
                  "    volatile int f2py_success = 1;\n"
                  "    int capi_results_taken = 0;  /* Py_BuildValue took the results */\n", "routine rules")
    body = _patch(body, "        capi_buildvalue = Py_BuildValue(",
                  "        capi_results_taken = 1;\n"
                  "        capi_buildvalue = Py_BuildValue(", "routine rules")
    rules.routine_rules["body"] = body
    for rule in rules.arg_rules:
        clean = rule.get("cleanupfrompyobj")
        if isinstance(clean, list) and clean and isinstance(clean[0], str) \
                and "/* if (capi_#varname#_as_array == NULL) ... else of #varname# */" in clean[0]:
            clean.insert(1, {auxfuncs.isintent_out: "    if (!capi_results_taken) {\n"
                                                    "        Py_XDECREF(capi_#varname#_as_array); }"})
            return
    raise SystemExit("f2py's array rules changed: result arrays of failed calls left unreleased")


# ---------------------------------------------------------------- default fills
#
# f2py fills an omitted optional array element by element; over an array
# with a zero extent its index walk would not stop at once but step through
# the other extents and write outside the (empty) array.  Nothing to fill:
# the walk ends before its first element.

def _patch_forcomb():
    cfuncs.cfuncs["forcomb"] = _patch(
        cfuncs.cfuncs["forcomb"],
        "  forcombcache.tr = tr;\n",
        "  forcombcache.tr = tr;\n"
        "  for (k=0;k<nd;k++)\n"
        "    if (dims[k]<1) { forcombcache.i = forcombcache.i_tr = NULL; return 1; }\n",
        "default fill")


# ---------------------------------------------------------------- conversion errors
#
# A failed scalar or text conversion raises its message with the type of the
# exception then pending.  Some types cannot be built from a message alone
# (a str with a non-ASCII character leaves a UnicodeEncodeError, whose
# constructor takes five arguments), and the raised exception would turn into
# a TypeError about that constructor.  The frame raises the message instead
# (zelkor_raise_conversion, python/frame/zelkor_frame.cpp).

_CONVERSIONS = ("int_from_pyobj", "long_from_pyobj", "long_long_from_pyobj", "double_from_pyobj",
                "complex_double_from_pyobj", "string_from_pyobj", "character_from_pyobj",
                "try_pyarr_from_character")
_RAISE_PENDING = re.compile(r"PyErr_SetString\(\s*err\s*,\s*(errmess|mess)\s*\);")


def _patch_conversion_errors():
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


# ---------------------------------------------------------------- nested conversions
#
# A scalar conversion that fails on a sequence converts its first item in
# its place, by calling itself: a sequence that holds itself (x = [];
# x.append(x)) would recurse until the C stack overflows.  Every nested call
# counts against Python's recursion limit and fails with RecursionError
# beyond it (then raised with the conversion's message).

_NESTED_CONVERSION_MACRO = """\
/* A nested call of a conversion, counted against the recursion limit. */
static inline int zk_nested_conversion_done(int ok) {
    Py_LeaveRecursiveCall();
    return ok;
}
#define ZK_NESTED_CONVERSION(call) \\
    (Py_EnterRecursiveCall(" while converting the first item of a sequence") ? 0 : zk_nested_conversion_done(call))
"""
_SELF_CALLS = ("int_from_pyobj", "long_from_pyobj", "long_long_from_pyobj", "double_from_pyobj",
               "complex_double_from_pyobj", "character_from_pyobj")


def _patch_conversion_depth():
    cfuncs.cppmacros["ZK_NESTED_CONVERSION"] = _NESTED_CONVERSION_MACRO
    for name in _SELF_CALLS:
        text, n = re.subn(r"\b(%s\(v, ?tmp, ?errmess\))" % name, r"ZK_NESTED_CONVERSION(\1)", cfuncs.cfuncs[name])
        if n < 1 or re.search(r"(?<!ZK_NESTED_CONVERSION\()\b%s\((?!\w+\* v)" % name, text):
            raise SystemExit("f2py's conversion %s changed: its nested calls not found" % name)
        cfuncs.cfuncs[name] = text
        cfuncs.needs[name] = list(cfuncs.needs.get(name) or []) + ["ZK_NESTED_CONVERSION"]


# ---------------------------------------------------------------- callback returns
#
# The arrays a Python callback returns are converted by the frame's array
# creation like every argument (the runtime's own conversion, which f2py
# calls here, builds its message on an uninitialised buffer and releases the
# element description twice when NumPy fails), and copied into the library's
# storage only when they have exactly the declared number of elements: the
# runtime accepts one element for a declared extent of 0.

def _frompyobj_items(rule_list):
    """(rule, its frompyobj list, position, item) of every item of the
    frompyobj lists of a rule table."""
    for rule in rule_list:
        fp = rule.get("frompyobj")
        if isinstance(fp, list):
            for k, item in enumerate(fp):
                yield rule, fp, k, item


def _patch_callback_returns():
    done = False
    for rule, fp, k, item in _frompyobj_items(cb_rules.cb_arg_rules):
        if isinstance(item, str) and "rv_cb_arr =  array_from_pyobj(" in item:
            fp[k] = item.replace("rv_cb_arr =  array_from_pyobj(", "rv_cb_arr =  zelkor_array_from_pyobj(")
            rule.setdefault("need", []).append("zelkor_array_from_pyobj")
            done = True
    if not done:
        raise SystemExit("f2py's callback rules changed: the conversion of returned arrays not found")
    cfuncs.cfuncs["zelkor_array_from_pyobj"] = (
        "/* A returned array of the declared element count, made by the frame's\n"
        "   array creation; else NULL with the conversion's exception set. */\n"
        "extern PyArrayObject *zelkor_array_from_pyobj(const int type_num, npy_intp *dims, const int rank,\n"
        "                                              const int intent, PyObject *obj);\n")


# ---------------------------------------------------------------- in/out scalars
#
# An in/out scalar is converted like an input and its new value is stored
# into the first element of the object when that is a NumPy array.  An array
# without an element has no place for it: it is refused on entry with the
# conversion's error (the numeric conversions refuse it already: the empty
# array has no first item; a logical would take its truth value).  The store
# is the frame's zk_inout_store: NumPy's conversion of the library's value to
# the array's element type, in the array's byte order, wherever the element
# lies (f2py's stores write the native bytes of the library's type for the
# element types they know, leave the imaginary part of a complex element and
# nothing for the others).  A read-only array receives nothing.
#
# Every in/out scalar of a call is stored, whatever became of the stores
# before it: a store that NumPy refuses (a floating-point error raised under
# numpy.errstate, for one) keeps no later in/out scalar from the value the
# library computed.  The first refusal is raised when all are stored (a later
# one is dropped), and the call returns no results.  (f2py nests each store
# in the success of the one before, so that a refusal left the in/out
# scalars after it as they were.)

# NumPy type of the library value behind each store f2py may call (its
# logical and integer*1 are C `char`, documented as 'b').
_INOUT_STORE_TYPES = {
    "char": "NPY_BYTE", "signed_char": "NPY_BYTE", "unsigned_char": "NPY_UBYTE", "short": "NPY_SHORT",
    "int": "NPY_INT", "long": "NPY_LONG", "long_long": "NPY_LONGLONG", "float": "NPY_FLOAT",
    "double": "NPY_DOUBLE", "complex_float": "NPY_CFLOAT", "complex_double": "NPY_CDOUBLE",
}
# The stores of texts, which write characters of their own kind.
_INOUT_TEXT_STORES = ("try_pyarr_from_character", "try_pyarr_from_string")


_INOUT_STORE_MACRO = """\
/* Runs the store of an in/out scalar after the library call with the
   refusal of an earlier store, if any, held aside: the store runs all the
   same, a refusal of its own gives way to the earlier one, and f2py_success
   is 0 after any refusal. */
#define ZK_INOUT_STORE(store) do { \\
    PyObject *zk_type, *zk_value, *zk_traceback; \\
    PyErr_Fetch(&zk_type, &zk_value, &zk_traceback); \\
    if (!(store)) f2py_success = 0; \\
    if (zk_type != NULL) { \\
        f2py_success = 0; \\
        PyErr_Restore(zk_type, zk_value, zk_traceback); \\
    } \\
} while (0)
"""
_NESTED_STORE = re.compile(r"^(\s*)f2py_success = (try_pyarr_from_#ctype#\(.*?\));\n\s*if \(f2py_success\) \{$",
                           re.S)
_NESTED_STORE_END = "} /*if (f2py_success) of #varname# pyobjfrom*/"


def _patch_inout_stores():
    """Every store of an in/out scalar (numbers, complex numbers, texts) runs
    through ZK_INOUT_STORE one after the other; the return value is built
    when none was refused."""
    patched = 0
    for rule in rules.arg_rules:
        close = rule.get("closepyobjfrom")
        if not (isinstance(close, dict) and list(close) == [auxfuncs.isintent_inout]
                and close[auxfuncs.isintent_inout].strip() == _NESTED_STORE_END):
            continue
        fp = rule["pyobjfrom"]
        items = fp if isinstance(fp, list) else [fp]
        stores = [item for item in items if isinstance(item, dict)
                  and _NESTED_STORE.match(item.get(auxfuncs.isintent_inout, ""))]
        if len(stores) != 1:
            raise SystemExit("f2py's in/out stores changed: the nested store of a rule not found")
        stores[0][auxfuncs.isintent_inout] = _NESTED_STORE.sub(r"\1ZK_INOUT_STORE(\2);",
                                                               stores[0][auxfuncs.isintent_inout])
        del rule["closepyobjfrom"]
        need = rule["need"]
        need[auxfuncs.isintent_inout] = [need[auxfuncs.isintent_inout], "ZK_INOUT_STORE"]
        patched += 1
    if patched != 3:
        raise SystemExit("f2py's in/out stores changed: %d store rules found, 3 expected" % patched)
    cfuncs.cppmacros["ZK_INOUT_STORE"] = _INOUT_STORE_MACRO
    body = rules.routine_rules["body"]
    body = _patch(body, "/*end of pyobjfrom*/\n        CFUNCSMESS(\"Building return value.\\n\");\n",
                  "/*end of pyobjfrom*/\n"
                  "        if (f2py_success) {  /* no in/out scalar refused */\n"
                  "        CFUNCSMESS(\"Building return value.\\n\");\n", "routine rules")
    body = _patch(body, "/*closepyobjfrom*/\n",
                  "        } /*if (f2py_success) after the in/out stores*/\n"
                  "/*closepyobjfrom*/\n", "routine rules")
    rules.routine_rules["body"] = body


def _patch_inout_scalars():
    _patch_inout_stores()
    found = False
    for rule, _, _, item in _frompyobj_items(rules.arg_rules):
        if isinstance(item, dict) and auxfuncs.islogical in item \
                and "PyObject_IsTrue(#varname#_capi)" in item[auxfuncs.islogical]:
            text = item.pop(auxfuncs.islogical)
            inout = auxfuncs.l_and(auxfuncs.islogical, auxfuncs.isintent_inout)
            item[auxfuncs.l_and(auxfuncs.islogical, auxfuncs.l_not(auxfuncs.isintent_inout))] = text
            item[inout] = ("        f2py_success = zk_inout_logical_from_pyobj(&#varname#,#varname#_capi,"
                           "\"#pyname#() #nth# (#varname#) can\'t be converted to int\");\n"
                           "    if (f2py_success) {")
            need = rule.get("need")
            if isinstance(need, dict):
                need[inout] = "zk_inout_logical_from_pyobj"
            found = True
    if not found:
        raise SystemExit("f2py's scalar rules changed: the truth value of a logical not found")
    cfuncs.cfuncs["zk_inout_logical_from_pyobj"] = (
        "/* The truth value of an in/out logical; an array without an element is\n"
        "   refused with the message, a failing truth value with its own\n"
        "   exception (the frame). */\n"
        "extern int zk_inout_logical_from_pyobj(char *v, PyObject *obj, const char *errmess);\n")
    cfuncs.cfuncs["zk_inout_store"] = (
        "/* Stores an in/out scalar's new value into the first element of obj when\n"
        "   that is an array, converted by NumPy to its element type (the frame). */\n"
        "extern int zk_inout_store(PyObject *obj, int type_num, const void *value);\n")
    stores = [name for name in cfuncs.cfuncs
              if name.startswith("try_pyarr_from_") and name not in _INOUT_TEXT_STORES]
    unknown = sorted(set(stores) - {"try_pyarr_from_" + t for t in _INOUT_STORE_TYPES})
    if unknown:
        raise SystemExit("f2py's in/out stores changed: no element type known for %s" % ", ".join(unknown))
    for ctype, type_num in _INOUT_STORE_TYPES.items():
        name = "try_pyarr_from_" + ctype
        if name not in cfuncs.cfuncs:
            raise SystemExit("f2py's in/out stores changed: %s not found" % name)
        cfuncs.cfuncs[name] = ("static int %s(PyObject* obj,%s* v) {\n"
                               "    return zk_inout_store(obj, %s, v);\n}\n" % (name, ctype, type_num))
        needs = [n for n in cfuncs.needs.get(name) or [] if not n.startswith("TRY")]
        if ctype in cfuncs.typedefs and ctype not in needs:
            needs.append(ctype)
        cfuncs.needs[name] = needs + ["zk_inout_store"]


# ---------------------------------------------------------------- truth values
#
# A logical argument is taken by the truth value of any object.  When that
# cannot be taken (its __bool__ raises, an array of several elements) the
# conversion fails with the exception standing: nothing after it is
# converted and the library is not called.  (f2py sets success regardless,
# converts the rest with the exception pending and calls the library with
# the flag byte 0xFF.)  Runs before the in/out split, which keeps this text
# for the logicals that are plain inputs.

def _patch_truth_values():
    found = False
    for _, _, _, item in _frompyobj_items(rules.arg_rules):
        if isinstance(item, dict) and auxfuncs.islogical in item:
            item[auxfuncs.islogical] = _patch(
                item[auxfuncs.islogical],
                "        #varname# = (#ctype#)PyObject_IsTrue(#varname#_capi);\n"
                "        f2py_success = 1;\n",
                "        {   int zk_truth = PyObject_IsTrue(#varname#_capi);\n"
                "            #varname# = (#ctype#)(zk_truth > 0);\n"
                "            f2py_success = zk_truth >= 0; }\n",
                "scalar rules")
            found = True
    if not found:
        raise SystemExit("f2py's scalar rules changed: the truth value of a logical not found")


# ---------------------------------------------------------------- call parsing
#
# The wrappers parse their arguments with the frame's zelkor_parse_call
# (python/frame/zelkor_fastpaths.cpp), which takes the format and keyword list
# of PyArg_ParseTupleAndKeywords and a form that it prepares at the first
# call: a well-formed call is taken apart there, any other goes to the
# standard parser with its errors.  The parsed objects are borrowed from the
# call's tuple and keyword dictionary, which a conversion running Python code
# may empty; so the parser also holds a reference to each of them (in
# capi_held, room for one per parameter and an end mark), which the wrapper
# releases when it returns, whatever the outcome.

def _patch_call_parsing():
    cfuncs.cfuncs["zelkor_parse_call"] = (
        "/* PyArg_ParseTupleAndKeywords with a fast path for well-formed calls, holding\n"
        "   the parsed objects until zelkor_release_call (the frame). */\n"
        "struct zelkor_call_form;\n"
        "extern int zelkor_parse_call(PyObject *args, PyObject *kwds, struct zelkor_call_form **form,\n"
        "                             PyObject **held, const char *format, char **kwlist, ...);\n"
        "extern void zelkor_release_call(PyObject **held);\n")
    body = rules.routine_rules["body"]
    body = _patch(body, "    static char *capi_kwlist[] = {#kwlist##kwlistopt##kwlistxa#NULL};\n",
                  "    static char *capi_kwlist[] = {#kwlist##kwlistopt##kwlistxa#NULL};\n"
                  "    static struct zelkor_call_form *capi_call_form = NULL;\n"
                  "    PyObject *capi_held[sizeof(capi_kwlist) / sizeof(capi_kwlist[0])];\n", "routine rules")
    body = _patch(body, "    if (!PyArg_ParseTupleAndKeywords(capi_args,capi_keywds,\\\n",
                  "    if (!zelkor_parse_call(capi_args,capi_keywds,&capi_call_form,capi_held,\\\n", "routine rules")
    body = _patch(body, "    return capi_buildvalue;\n}",
                  "    zelkor_release_call(capi_held);\n"
                  "    return capi_buildvalue;\n}", "routine rules")
    if re.findall(r"\breturn [a-z_A-Z]+;", body) != ["return NULL;", "return capi_buildvalue;"]:
        raise SystemExit("f2py's routine rules changed: a wrapper returns other than after parsing or at its end")
    rules.routine_rules["body"] = body
    rules.routine_rules["need"] = list(rules.routine_rules["need"]) + ["zelkor_parse_call"]


# ---------------------------------------------------------------- real twins
#
# The twin is the generated trampoline itself with its complex pointers and
# views made double; its messages keep the trampoline's name.  Capsules are
# looked up under "<trampoline>.any" (both modes) while the arguments are
# converted, then under "<trampoline>" (complex) or "<trampoline>.real"
# before the call; the complex trampoline's own fallback keeps "<trampoline>".

def _function_text(text, start):
    """The text of the trampoline whose header begins at start (up to its
    final "return;" and closing brace)."""
    end = text.index("\nreturn;\n}\n", start) + 11
    return text[start:end]


def _add_real_twins(cfile, twins):
    with open(cfile) as f:
        text = f.read()
    for cb, condition in twins.items():
        head = "static void %s (" % cb
        if text.count(head) != 1:
            raise SystemExit("real twin of %s: trampoline not found" % cb)
        start = text.index(head)
        body = _function_text(text, start)
        twin = _patch(body, head, "static void %s_real (" % cb, "trampoline of " + cb)
        twin = _patch(twin, "%s_typedef %s_cptr;" % (cb, cb), "%s_real_typedef %s_cptr;" % (cb, cb),
                      "trampoline of " + cb)
        twin = _patch(twin, 'zk_callback_from_capsule(cb->capi, "%s",' % cb,
                      'zk_callback_from_capsule(cb->capi, "%s.real",' % cb, "trampoline of " + cb)
        twin = twin.replace("complex_double *", "double *").replace("NPY_CDOUBLE", "NPY_DOUBLE")
        typedef = re.search(r"typedef void\(\*%s_typedef\)\(([^)]*)\);" % cb, text)
        if typedef is None or "complex_double" in twin:
            raise SystemExit("real twin of %s: unexpected trampoline text" % cb)
        decl = "typedef void(*%s_real_typedef)(%s);\n" % (cb, typedef.group(1).replace("complex_double", "double"))
        text = text[:start + len(body)] + "\n" + decl + twin + text[start + len(body):]
        # the wrappers of the routines that take this callback
        arg = cb.split("_in_")[0][3:]
        pos = 0
        found = False
        while True:
            at = text.find('zk_callback_from_capsule(%s_cb.capi, "%s", ' % (arg, cb), pos)
            if at < 0:
                break
            found = True
            text = text[:at] + 'zk_callback_from_capsule(%s_cb.capi, "%s.any", ' % (arg, cb) + \
                text[at + len('zk_callback_from_capsule(%s_cb.capi, "%s", ' % (arg, cb)):]
            call = text.index("/*callfortranroutine*/", at)
            pick = ("/*callfortranroutine*/\n"
                    "        if (%(cond)s) {\n"
                    "            if (!F2PyCapsule_Check(%(a)s_cb.capi))\n"
                    "                %(a)s_cptr = (%(cb)s_typedef)%(cb)s_real;\n"
                    "            else if (!zk_callback_routine_known(\"%(cb)s.real\", (void *)%(a)s_cptr)) {\n"
                    "                PyErr_SetString(_zelkor_error, \"capsule given for call-back %(a)s does not hold"
                    " a routine for this mode.\");\n"
                    "                f2py_success = 0;\n"
                    "            }\n"
                    "        } else if (F2PyCapsule_Check(%(a)s_cb.capi)\n"
                    "                   && !zk_callback_routine_known(\"%(cb)s\", (void *)%(a)s_cptr)) {\n"
                    "            PyErr_SetString(_zelkor_error, \"capsule given for call-back %(a)s does not hold"
                    " a routine for this mode.\");\n"
                    "            f2py_success = 0;\n"
                    "        }\n" % {"cond": condition, "a": arg, "cb": cb})
            text = text[:call] + pick + text[call + len("/*callfortranroutine*/"):]
            guard = text.index("        if (0) {\n            f2py_success = 0;", call)
            # a pending exception also keeps the library from running
            text = text[:guard] + "        if (!f2py_success || PyErr_Occurred()) {\n            f2py_success = 0;" + \
                text[guard + len("        if (0) {\n            f2py_success = 0;"):]
            pos = call
        if not found:
            raise SystemExit("real twin of %s: no wrapper takes it" % cb)
    with open(cfile, "w") as f:
        f.write(text)


def run_f2py(pyf, outdir, module_name, squares=None, notes=None, shown=None, twins=None, copies=None,
             owned=None, orders=None):
    """Runs the corrected f2py on pyf; returns the parsed signature blocks.
    squares: {(module, routine): [argument, ...]} of the square directives;
    notes: {trampoline: [line, ...]} of the callback notes;
    shown: {(module, routine): {argument: text}} of the shown defaults;
    twins: {trampoline: condition} of the real twins;
    copies: {(module, routine): {result: argument}} of the copy directives;
    owned: {trampoline: [argument, ...]} of the copy-back directives;
    orders: {(module, routine): [argument, ...]} of the order lines."""
    install()
    _orders.clear()
    _orders.update(orders or {})
    _owned.clear()
    _owned.update(owned or {})
    _marked.clear()
    _squares.clear()
    _squares.update(squares or {})
    _shown.clear()
    _shown.update(shown or {})
    _copies.clear()
    _copies.update(copies or {})
    _notes.clear()
    _notes.update(notes or {})
    del _parsed[:]
    log = io.StringIO()
    with contextlib.redirect_stdout(log):
        f2py2e.run_main([pyf, "--build-dir", outdir, "--quiet"])
    wrappers = os.path.join(outdir, module_name + "-f2pywrappers2.f90")
    if os.path.exists(wrappers):
        os.remove(wrappers)  # its C++ counterpart is written by the shims
    if twins:
        _add_real_twins(os.path.join(outdir, module_name + "module.c"), twins)
    return list(_parsed)
