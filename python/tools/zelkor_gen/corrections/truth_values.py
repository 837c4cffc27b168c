"""Truth values: a logical argument is taken by the truth value of any object;
when that cannot be taken (its __bool__ raises, an array of several
elements) the conversion fails with the exception standing, nothing after it
is converted and the library is not called (f2py sets success regardless,
converts the rest with the exception pending and calls the library with the
flag byte 0xFF).  The in/out split of inout_scalars, which runs after this
step, keeps this text for the logicals that are plain inputs.
"""

from numpy.f2py import auxfuncs, rules

from .common import frompyobj_items, patch, refuse


def install():
    found = False
    for _, _, _, item in frompyobj_items(rules.arg_rules):
        if isinstance(item, dict) and auxfuncs.islogical in item:
            item[auxfuncs.islogical] = patch(
                item[auxfuncs.islogical],
                "        #varname# = (#ctype#)PyObject_IsTrue(#varname#_capi);\n"
                "        f2py_success = 1;\n",
                "        {   int zk_truth = PyObject_IsTrue(#varname#_capi);\n"
                "            #varname# = (#ctype#)(zk_truth > 0);\n"
                "            f2py_success = zk_truth >= 0; }\n",
                "scalar rules")
            found = True
    if not found:
        refuse("f2py's scalar rules changed: the truth value of a logical not found")
