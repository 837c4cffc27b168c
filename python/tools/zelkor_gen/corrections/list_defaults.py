"""List defaults and the defaults the documentation shows: an omitted optional
array whose default lists several values gets the k-th value in element k
(f2py would write the list expression verbatim), and the values may name
other arguments, which a depend() converts first; a default computed from an
extent is documented with f2py's blanks ("(-1 + shape(props, 0)) / 2"), and
the default of a "!zk shown default:" directive (extents.py reads it) is the
one documented.
"""

import re

from numpy.f2py import auxfuncs, capi_maps, symbolic

from .common import wrap

# (/a, b/), [a, b] or, as the documentation writes it, (a, b)
_LIST_DEFAULT = re.compile(r"^\s*(?:\(/(.*)/\)|\[(.*)\]|\(([^()/]*,[^()/]*)\))\s*$", re.S)
_CTYPE_OF_LIST = {"double": "double", "int": "int", "float": "float",
                  "signed_char": "signed char", "complex_double": None}


def _getinit(getinit, a, var):
    init, showinit = getinit(a, var)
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


def install():
    wrap(capi_maps, "getinit", _getinit)
