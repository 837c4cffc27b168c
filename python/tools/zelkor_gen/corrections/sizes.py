"""Sizes: a text buffer of length len takes len + 1 bytes counted in size_t
(f2py adds in int), and array extents given by expressions of integer
arguments are computed in npy_intp (f2py computes in int): an extent of a
routine's argument in checked arithmetic (common.checked_extent,
integer_arithmetic.py), where one beyond 2**31 - 1, the range of the
library's integer sizes, becomes the largest npy_intp, which NumPy refuses
to create ("array is too big") and no given array matches; the extents of a
callback's views, which are the library's values, read in npy_intp.
"""

import re

from numpy.f2py import auxfuncs, capi_maps, cfuncs

from .common import checked_extent, patch, wrap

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


def _getarrdims(getarrdims, a, var, verbose=0):
    ret = getarrdims(a, var, verbose)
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
                safe = checked_extent(expr)
                parts.append("%s=%s" % (target, safe if safe is not None else "zk_extent(%s)" % _wide_expr(expr)))
        ret["setdims"] = ",".join(parts)
    return ret


def install():
    wrap(capi_maps, "getarrdims", _getarrdims)
    old = cfuncs.cppmacros["STRINGMALLOC"]
    cfuncs.cppmacros["STRINGMALLOC"] = patch(old, "malloc(len+1)", "malloc((size_t)(len) + 1)", "STRINGMALLOC")
