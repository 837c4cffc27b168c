"""In/out scalars: an in/out scalar is converted like an input and its new
value stored into the first element of the object when that is a NumPy
array.  An array without an element has no place for it and is refused on
entry with the conversion's error (the numeric conversions refuse it
already: the empty array has no first item; a logical, which f2py takes by
its truth value, is refused here).  The store is the frame's
zk_inout_store: NumPy's conversion of the library's value to the array's
element type, in the array's byte order, wherever the element lies (f2py's
stores write the native bytes of the library's type for the element types
they know, leave the imaginary part of a complex element and nothing for
the others); a read-only array receives nothing.  Every in/out scalar of a
call is stored, whatever became of the stores before it: a store that NumPy
refuses (a floating-point error raised under numpy.errstate, for one) keeps
no later in/out scalar from the value the library computed; the first
refusal is raised when all are stored (a later one is dropped, unless it
is exhausted memory or an exception that is no Exception, which the frame's
zelkor_may_fall_back does not let give way), and the call returns no
results (f2py nests each store in the success of the one before, so that a
refusal left the in/out scalars after it as they were).  Runs after
truth_values, whose text it keeps for the logicals that are plain inputs.
"""

import re

from numpy.f2py import auxfuncs, cfuncs, rules

from .common import frompyobj_items, patch, read, refuse

AFTER = ("truth_values",)  # the logicals' text it splits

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
   same, a refusal of its own gives way to the earlier one (but exhausted
   memory, MemoryError, and an exception that is no Exception, such as
   KeyboardInterrupt, are raised), and f2py_success is 0 after any
   refusal. */
#define ZK_INOUT_STORE(store) do { \\
    PyObject *zk_type, *zk_value, *zk_traceback; \\
    PyErr_Fetch(&zk_type, &zk_value, &zk_traceback); \\
    if (!(store)) f2py_success = 0; \\
    if (zk_type != NULL) { \\
        f2py_success = 0; \\
        if (PyErr_Occurred() && !zelkor_may_fall_back()) { \\
            Py_DECREF(zk_type); \\
            Py_XDECREF(zk_value); \\
            Py_XDECREF(zk_traceback); \\
        } else { \\
            PyErr_Restore(zk_type, zk_value, zk_traceback); \\
        } \\
    } \\
} while (0)
"""
_NESTED_STORE = re.compile(r"^(\s*)f2py_success = (try_pyarr_from_#ctype#\(.*?\));\n\s*if \(f2py_success\) \{$",
                           re.S)
_NESTED_STORE_END = re.compile(r"\A\s*%s\s*\Z" % re.escape("} /*if (f2py_success) of #varname# pyobjfrom*/"))


def _patch_inout_stores():
    """Every store of an in/out scalar (numbers, complex numbers, texts) runs
    through ZK_INOUT_STORE one after the other; the return value is built
    when none was refused."""
    patched = 0
    for rule in rules.arg_rules:
        close = rule.get("closepyobjfrom")
        if not (isinstance(close, dict) and list(close) == [auxfuncs.isintent_inout]
                and read(close[auxfuncs.isintent_inout], _NESTED_STORE_END, "in/out store rules")):
            continue
        fp = rule["pyobjfrom"]
        items = fp if isinstance(fp, list) else [fp]
        stores = [item for item in items if isinstance(item, dict)
                  and read(item.get(auxfuncs.isintent_inout, ""), _NESTED_STORE, "in/out store rules")]
        if len(stores) != 1:
            refuse("f2py's in/out stores changed: the nested store of a rule not found")
        stores[0][auxfuncs.isintent_inout] = patch(stores[0][auxfuncs.isintent_inout], _NESTED_STORE,
                                                   r"\1ZK_INOUT_STORE(\2);", "in/out store rules")
        del rule["closepyobjfrom"]
        need = rule["need"]
        need[auxfuncs.isintent_inout] = [need[auxfuncs.isintent_inout], "ZK_INOUT_STORE"]
        patched += 1
    if patched != 3:
        refuse("f2py's in/out stores changed: %d store rules found, 3 expected" % patched)
    cfuncs.cppmacros["ZK_INOUT_STORE"] = _INOUT_STORE_MACRO
    cfuncs.needs["ZK_INOUT_STORE"] = ["zelkor_may_fall_back"]
    body = rules.routine_rules["body"]
    body = patch(body, "/*end of pyobjfrom*/\n        CFUNCSMESS(\"Building return value.\\n\");\n",
                 "/*end of pyobjfrom*/\n"
                 "        if (f2py_success) {  /* no in/out scalar refused */\n"
                 "        CFUNCSMESS(\"Building return value.\\n\");\n", "routine rules")
    body = patch(body, "/*closepyobjfrom*/\n",
                 "        } /*if (f2py_success) after the in/out stores*/\n"
                 "/*closepyobjfrom*/\n", "routine rules")
    rules.routine_rules["body"] = body


def install():
    _patch_inout_stores()
    found = False
    for rule, _, _, item in frompyobj_items(rules.arg_rules):
        if isinstance(item, dict) and auxfuncs.islogical in item \
                and read(item[auxfuncs.islogical], "PyObject_IsTrue(#varname#_capi)", "scalar rules"):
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
        refuse("f2py's scalar rules changed: the truth value of a logical, as truth_values leaves it, not found")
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
        refuse("f2py's in/out stores changed: no element type known for %s" % ", ".join(unknown))
    for ctype, type_num in _INOUT_STORE_TYPES.items():
        name = "try_pyarr_from_" + ctype
        if name not in cfuncs.cfuncs:
            refuse("f2py's in/out stores changed: %s not found" % name)
        cfuncs.cfuncs[name] = ("static int %s(PyObject* obj,%s* v) {\n"
                               "    return zk_inout_store(obj, %s, v);\n}\n" % (name, ctype, type_num))
        needs = [n for n in cfuncs.needs.get(name) or [] if not n.startswith("TRY")]
        if ctype in cfuncs.typedefs and ctype not in needs:
            needs.append(ctype)
        cfuncs.needs[name] = needs + ["zk_inout_store"]
