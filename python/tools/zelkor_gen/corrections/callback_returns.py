"""Callback returns: the arrays a Python callback returns are converted by the
frame's array creation like every argument, and copied into the library's
storage only when they have exactly the declared number of elements (the
runtime's own conversion, which f2py calls here, builds its message on an
uninitialised buffer, releases the element description twice when NumPy
fails, and accepts one element for a declared extent of 0).
"""

from numpy.f2py import cb_rules, cfuncs

from .common import frompyobj_items, patch, read, refuse


def install():
    done = False
    for rule, fp, k, item in frompyobj_items(cb_rules.cb_arg_rules):
        if isinstance(item, str) and read(item, "rv_cb_arr =  array_from_pyobj("):
            fp[k] = patch(item, "rv_cb_arr =  array_from_pyobj(", "rv_cb_arr =  zelkor_array_from_pyobj(")
            rule.setdefault("need", []).append("zelkor_array_from_pyobj")
            done = True
    if not done:
        refuse("f2py's callback rules changed: the conversion of returned arrays not found")
    cfuncs.cfuncs["zelkor_array_from_pyobj"] = (
        "/* A returned array of the declared element count, made by the frame's\n"
        "   array creation; else NULL with the conversion's exception set. */\n"
        "extern PyArrayObject *zelkor_array_from_pyobj(const int type_num, npy_intp *dims, const int rank,\n"
        "                                              const int intent, PyObject *obj);\n")
