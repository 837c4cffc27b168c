"""Extent checks and dependencies that f2py leaves out, and the directives
that change a routine's arguments: every argument-dependent extent of an
array is checked, also the second extent of a square matrix whose order is
taken from the first one, and a square matrix marked "!zk square:" needs a
second extent of at least the order (the routine uses the leading block);
integer divisions in extents refuse a zero divisor before the call; a "!zk
shown default:" directive replaces the default that the routine
documentation shows (the argument still receives its declared default); a
"!zk copy of: r = a" directive fills the hidden result array r with a copy
of the input array a (same declared extents) before the call; documented
default expressions keep one blank around every binary operator (f2py drops
them); a text whose length is an expression of other arguments is processed
after them (f2py would size it before they are converted).
"""

import re

from numpy.f2py import auxfuncs, capi_maps

from .common import directives, walk_routines


def _ident_args(expr, names):
    return [t for t in re.findall(r"[A-Za-z_]\w*", expr) if t in names]


def _add_check(var, check):
    checks = var.setdefault("check", [])
    if check not in checks:
        checks.append(check)


def _text_length_expr(var):
    sel = var.get("charselector") or {}
    return sel.get("len", sel.get("*", ""))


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
    for a, text in directives.shown.get((modname, rout["name"].lower()), {}).items():
        if a not in args or not auxfuncs.isoptional(vars_.get(a, {})) or "=" not in vars_[a]:
            raise SystemExit("%s.%s: shown default: %s is not an optional argument with a default"
                             % (modname, rout["name"], a))
        vars_[a]["zk_shown_default"] = text
    for r, a in directives.copies.get((modname, rout["name"].lower()), {}).items():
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
    square = directives.squares.get((modname, rout["name"].lower()), [])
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


def fix_blocks(blocks):
    for block in blocks:
        walk_routines(block, fix_routine)
