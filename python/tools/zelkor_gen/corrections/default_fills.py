"""Default fills: the default fill of an omitted optional array with a zero
extent writes nothing (f2py fills it element by element, and its index walk
would not stop at once but step through the other extents and write outside
the empty array): the walk ends before its first element.
"""

from numpy.f2py import cfuncs

from .common import patch


def install():
    cfuncs.cfuncs["forcomb"] = patch(
        cfuncs.cfuncs["forcomb"],
        "  forcombcache.tr = tr;\n",
        "  forcombcache.tr = tr;\n"
        "  for (k=0;k<nd;k++)\n"
        "    if (dims[k]<1) { forcombcache.i = forcombcache.i_tr = NULL; return 1; }\n",
        "default fill")
