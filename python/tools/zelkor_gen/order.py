"""The conversion order of a routine's arguments, as its block declares it.

A wrapper converts (and checks) the arguments of a routine one at a time;
the order decides which of two bad arguments is reported.  It is the order
in which the routine block declares its arguments (an `external` line
declares a callback), or, where a block states it, the order of its line

    !zk order: <argument>, <argument>, ...

which names every argument of the routine once; the declarations may then
stand in any order (the parameter order is the routine's argument list).

The order must respect every dependency of the block: an argument comes
after every argument that its default, its checks or its text length use,
and after those its depend() names (its extents may name an argument that
is taken from it, as an extent argument is).  A block whose order puts
an argument before one it depends on does not build; nothing is moved
silently.  The order is handed to f2py as the routine's sorted variables,
so a depend() is written only where it says something real.
"""

import re

from numpy.f2py import auxfuncs


def _result(rout):
    """The result variable of a function (not an argument), else None."""
    if not auxfuncs.isfunction(rout):
        return None
    name = rout.get("result", rout["name"])
    return name if name in rout["vars"] and name not in rout.get("args", []) else None


def _uses(var):
    """[(name, what uses it)] of the names an argument needs converted before
    it: those in its default, its checks and its text length, and its
    depend() list (its extents may name an argument taken from it: f2py's
    extent argument)."""
    sel = var.get("charselector") or {}
    found = []
    for what, texts in (("its default", [str(var.get("=", ""))]), ("a check", var.get("check") or []),
                        ("its length", [str(sel.get("len", sel.get("*", "")))]),
                        ("its depend()", var.get("depend") or [])):
        for text in texts:
            found += [(name, what) for name in re.findall(r"[A-Za-z_]\w*", text)]
    return found


def declared(rout, what, line=None):
    """The arguments of rout (and a function's result) in their declared
    conversion order; line: the names of the block's order line, if it has
    one (a result it does not name comes last)."""
    args = list(rout.get("args", []))
    result = _result(rout)
    names = args + ([result] if result else [])
    if line is None:
        return [v for v in rout["vars"] if v in names] + [a for a in args if a not in rout["vars"]]
    unknown = [a for a in line if a not in names]
    if unknown:
        raise SystemExit("%s: the order line names %s, no argument of the routine" % (what, ", ".join(unknown)))
    twice = sorted({a for a in line if line.count(a) > 1})
    if twice:
        raise SystemExit("%s: the order line names %s more than once" % (what, ", ".join(twice)))
    missing = [a for a in args if a not in line]
    if missing:
        raise SystemExit("%s: the order line leaves out %s (it names every argument)" % (what, ", ".join(missing)))
    return list(line) + ([result] if result and result not in line else [])


def apply(rout, modname, lines):
    """Sets the conversion order of a routine of a module block; lines:
    {(module, routine): [argument, ...]} of the order lines."""
    what = "%s.%s" % (modname, rout["name"])
    order = declared(rout, what, lines.get((modname, rout["name"].lower())))
    vars_ = rout["vars"]
    pos = {a: i for i, a in enumerate(order)}
    for a in order:
        for d, why in _uses(vars_.get(a, {})):
            if d in pos and pos[d] > pos[a]:
                raise SystemExit("%s: %s depends on %s (%s) but comes before it in the conversion order:"
                                 " declare %s first, or name it first in the order line" % (what, a, d, why, d))
    aux = [v for v in vars_ if auxfuncs.isintent_aux(vars_[v]) and v not in pos]
    if aux:
        raise SystemExit("%s: auxiliary variables (%s) have no place in a declared order" % (what, ", ".join(aux)))
    rout["sortvars"] = order + [v for v in rout.get("sortvars", vars_) if v not in pos]
