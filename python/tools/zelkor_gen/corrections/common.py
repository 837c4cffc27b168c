"""What the corrections share: the steps' text replacement (patch) and
replacement of a function of f2py (wrap), the step running, the walks over
rule tables and parsed blocks, the directives of the signature file f2py runs
on, and the routine whose wrapper f2py is building with the integer
expressions compiled for it (checked.py).
"""

import re
import types

from numpy.f2py import auxfuncs, capi_maps

from .. import checked

# ---------------------------------------------------------------- the step running
#
# The package runs every hook of a step (and every function a step wraps,
# whenever f2py calls it) with the step named here, so that a text it does not
# find names the step; runtime_source names its corrections the same way.

_running = []   # (name, the steps it runs after) of the step running, innermost last


def run_as(step, after, fn, *args, **kwargs):
    """fn(*args, **kwargs) run as the step named step, which runs after the
    steps named in after (those whose text it may read: patch's writer)."""
    _running.append((step, tuple(after)))
    try:
        return fn(*args, **kwargs)
    finally:
        _running.pop()


def running():
    """(name, after) of the step running."""
    if not _running:
        raise SystemExit("a correction of f2py's text ran outside a step")
    return _running[-1]


def refuse(message):
    """Stops the build with message (a text or rule of f2py not as the step
    expects it), naming the step running."""
    raise SystemExit("%s (step %s)" % (message, running()[0]))


# ---------------------------------------------------------------- text replacement

EVERY = "every"  # a count of patch: every occurrence, however many, but one at least


def patch(text, old, new, what="callback rules", count=1, writer=None, source="f2py's"):
    """text with old replaced by new, where old stands exactly count times
    (EVERY: any number of times, once at least); old is a text, or a compiled
    regular expression with new a replacement of re.sub.  Otherwise the build
    stops, naming old, the times it was found and expected, where it was
    looked for (source's what) and the step running; writer names the step
    that wrote old, one that the step running runs after."""
    step, after = running()
    if writer is not None and writer not in after:
        raise SystemExit("step %s reads a text of step %s but does not run after it (AFTER)" % (step, writer))
    if isinstance(old, re.Pattern):
        found = len(old.findall(text))
    else:
        found = text.count(old)
    if found != count and not (count is EVERY and found > 0):
        shown = repr(old.pattern if isinstance(old, re.Pattern) else old)
        expected = "1 or more" if count is EVERY else "%d" % count
        if writer is None:
            raise SystemExit("%s %s changed: %s found %d times, %s expected (step %s)"
                             % (source, what, shown, found, expected, step))
        raise SystemExit("%s %s: %s, written by step %s, found %d times, %s expected (step %s)"
                         % (source, what, shown, writer, found, expected, step))
    if isinstance(old, re.Pattern):
        return old.sub(new, text)
    return text.replace(old, new)


def wrap(owner, name, replacement):
    """Replaces the function owner.name by replacement(original, *args), where
    original is the function it replaces (f2py's, or a correction installed
    before: corrections of one function apply in the order of the steps); a
    step's replacement runs as that step."""
    original = getattr(owner, name)
    step = _running[-1] if _running else None

    def call(*args, **kwargs):
        if step is None:
            return replacement(original, *args, **kwargs)
        return run_as(step[0], step[1], replacement, original, *args, **kwargs)

    setattr(owner, name, call)


def frompyobj_items(rule_list):
    """(rule, its frompyobj list, position, item) of every item of the
    frompyobj lists of a rule table."""
    for rule in rule_list:
        fp = rule.get("frompyobj")
        if isinstance(fp, list):
            for k, item in enumerate(fp):
                yield rule, fp, k, item


def walk_routines(block, fn, modname=None):
    """fn(routine, module name) for every routine of a parsed block (the
    module name is None for the routines of a callback's argument list)."""
    if block.get("block") == "module":
        modname = block["name"]
    if block.get("block") in ("function", "subroutine"):
        fn(block, modname)
    for b in block.get("body", []):
        walk_routines(b, fn, modname)


# ---------------------------------------------------------------- directives
#
# The directives of the signature file f2py runs on, as run_f2py receives
# them from the joined signature files (its docstring says what each holds),
# each a dict, empty when none.

DIRECTIVES = ("squares", "notes", "shown", "twins", "copies", "owned", "orders")
directives = types.SimpleNamespace(**{name: {} for name in DIRECTIVES})


def set_directives(given):
    """Takes the directives of a run ({name: dict or None})."""
    for name in DIRECTIVES:
        setattr(directives, name, dict(given.get(name) or {}))


# ---------------------------------------------------------------- routines
#
# The routine whose wrapper f2py is building, and its integer expressions in
# checked arithmetic (integer_arithmetic, sizes).

current = {}   # the routine whose wrapper f2py is building


def building_routine(buildapi, rout):
    """f2py's buildapi with current["rout"] set to the routine it builds."""
    current["rout"] = rout
    try:
        return buildapi(rout)
    finally:
        current.pop("rout", None)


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


def compile_expression(fn, expr, *more):
    """fn (of checked.py) applied to expr of the routine being built."""
    rout = current.get("rout")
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


def checked_extent(expr):
    """The extent expr computed in checked arithmetic, or None for a
    callback's view (its extents are the library's values)."""
    if "rout" not in current:
        return None  # a callback's view: extents are the library's values
    return compile_expression(checked.extent, expr, _nonzero(current["rout"]))
