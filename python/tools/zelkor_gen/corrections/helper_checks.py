"""Helper checks: a check may call a helper of zelkor_gen_support.h that reads
an array over a count (zk_counts_cover(plysectionpoint, nplies, nzcrd) reads
nplies counts).  The checks of an argument come in the order: relations to
array extents, other relations, helper calls; and every array a helper reads
must be created, and each of its argument-dependent extents checked, before
the helper runs: by its creation (all arguments of the extent processed
before the array) or by a relation "shape(a, k) ..." placed earlier.  A
signature file where that cannot hold is refused.  Runs after extents (whose
checks it orders) and declared_order (whose order it reads).
"""

import re

from numpy.f2py import auxfuncs

from .. import checked
from .common import walk_routines

AFTER = ("extents", "declared_order")  # the checks it orders; the order it reads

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


def fix_blocks(blocks):
    for block in blocks:
        walk_routines(block, order_checks)
