"""What the corrections share: the steps' text replacement (patch), which
keeps what each step writes beside f2py's own texts to tell where a text
comes from, and their reading of a text (read), which tells it as patch
does, replacement of a function of f2py (wrap), the step running,
the walks over rule tables and parsed blocks, the directives of the
signature file f2py runs on, and the routine whose wrapper f2py is building
with the integer expressions compiled for it (checked.py).
"""

import os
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
    steps named in after (its AFTER: those whose texts it may read)."""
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


# ---------------------------------------------------------------- provenance
#
# Where a text that a step reads comes from: f2py's own texts as NumPy ships
# them, kept before any step runs (keep_shipped), or what patch wrote for a
# step: the pieces of its replacements that the texts they replaced did not
# hold, each taken to whole words and marks (#varname#).  A step that reads a
# piece of another step names that step in its AFTER; a text that is missing
# is f2py's changed only when f2py does not ship it and no step writes it.

_shipped = []   # f2py's own texts
_written = {}   # (step, the text it replaced, its replacement): where the piece it wrote stands

_TOKEN = re.compile(r"#\w+#|\w+|.", re.S)
_MARK = re.compile(r"#\w+#")


def keep_shipped(*owners):
    """Keeps the texts of owners (modules, whose tables are read, or texts)
    as f2py's own."""
    seen = set()
    values = [{k: v for k, v in vars(o).items() if not k.startswith("__")} if isinstance(o, types.ModuleType)
              else o for o in owners]
    while values:  # every container once
        value = values.pop()
        if isinstance(value, str):
            _shipped.append(value)
        elif isinstance(value, (dict, list, tuple)) and id(value) not in seen:
            seen.add(id(value))
            values.extend(value.values() if isinstance(value, dict) else value)


def _bounds(text):
    return {m.start() for m in _TOKEN.finditer(text)} | {len(text)}


def _written_piece(old, new):
    """The part of new that old did not hold: what lies between their common
    start and end, taken to whole tokens."""
    old_bounds, new_bounds = _bounds(old), _bounds(new)
    start = len(os.path.commonprefix([old, new]))
    while start and (start not in old_bounds or start not in new_bounds):
        start -= 1
    end = len(os.path.commonprefix([old[start:][::-1], new[start:][::-1]]))
    while end and (len(old) - end not in old_bounds or len(new) - end not in new_bounds):
        end -= 1
    return new[start:len(new) - end]


def _where(piece):
    """(a pattern that finds piece, the longest text it finds), or None for
    nothing written.  Where its text has a word, its marks also stand for the
    names f2py writes in their place (the module wrapper C)."""
    if not piece:
        return None
    marks = len(_MARK.findall(piece))
    if not marks or not re.search(r"\w", _MARK.sub("", piece)):
        return re.compile(re.escape(piece)), len(piece)
    return (re.compile(r"(?:#\w+#|\w+)".join(re.escape(t) for t in _MARK.split(piece))),
            len(piece) + 256 * marks)


def _pattern(old):
    return old if isinstance(old, re.Pattern) else re.compile(re.escape(old))


def _shown(old):
    return repr(old.pattern if isinstance(old, re.Pattern) else old)


def _writers_read(text, old, matches, step):
    """The steps other than step that wrote a piece of text that old reads
    where it matches: a piece the match overlaps (for a regular expression,
    one it would not match without: not one that it spans with .*)."""
    def reads(match, piece):
        start, end = max(match.start(), piece.start()), min(match.end(), piece.end())
        if start >= end:
            return False
        if not isinstance(old, re.Pattern):
            return True
        return old.fullmatch(text[match.start():start] + "\0" * (end - start) + text[end:match.end()]) is None
    found = set()
    for (writer, _, _), where in _written.items():
        if writer == step or writer in found or where is None:
            continue
        pattern, reach = where
        if any(reads(match, piece) for match in matches
               for piece in pattern.finditer(text, max(0, match.start() - reach), match.end() + reach)):
            found.add(writer)
    return found


def _refuse_unnamed_writers(text, old, matches, where):
    """Stops the build when a match of old in text stands where a step other
    than the step running wrote, which the step running does not name in
    AFTER."""
    step, after = running()
    unnamed = sorted(_writers_read(text, old, matches, step) - set(after))
    if unnamed:
        raise SystemExit("step %s reads a text of step %s but does not name it in AFTER: %s in %s (step %s)"
                         % (step, ", ".join(unnamed), _shown(old), where, step))


class Missing(SystemExit):
    """A text that a step does not find where it looks, as often as it
    expects; its message (explained) names the steps whose replacements hold
    the text, when f2py does not ship it, or those that replaced f2py's own
    text there; else it says that f2py's text changed."""

    def __init__(self, step, after, old, where, found):
        self.step, self.after, self.old, self.where, self.found = step, after, old, where, found
        super().__init__(self.explained())

    def explained(self):
        """The message, from what the steps that ran so far wrote."""
        old, shown = _pattern(self.old), _shown(self.old)
        shipped = [text for text in _shipped if old.search(text)]
        writers = sorted({w for w, _, written in _written if w != self.step and old.search(written)})
        unnamed = [w for w in writers if w not in self.after]
        if unnamed and not shipped:
            return ("step %s reads a text of step %s but does not name it in AFTER: %s in %s, %s (step %s)"
                    % (self.step, ", ".join(unnamed), shown, self.where, self.found, self.step))
        if writers and not shipped:
            return "%s: %s, written by step %s, %s (step %s)" % (self.where, shown, ", ".join(writers), self.found,
                                                                 self.step)
        # the steps that replaced a text overlapping it in f2py's own
        changers = sorted({w for w, taken, written in _written if w != self.step and taken and taken != written
                           and any(t.start() < m.end() and m.start() < t.end() for text in shipped
                                   for m in old.finditer(text) for t in re.finditer(re.escape(taken), text))})
        if changers:
            return "%s: %s, changed by step %s, %s (step %s)" % (self.where, shown, ", ".join(changers), self.found,
                                                                 self.step)
        return "%s changed: %s %s (step %s)" % (self.where, shown, self.found, self.step)


# ---------------------------------------------------------------- text replacement

EVERY = "every"  # a count of patch: every occurrence, however many, but one at least


def read(text, old, what="callback rules", source="f2py's"):
    """The matches of old in text (old is a text, or a compiled regular
    expression), in order; none when it does not stand there.  A step reads a
    text of f2py's tables or wrapper through read (or patch): when old stands
    where another step wrote, which the step running does not name in AFTER,
    the build stops, naming old, where it was looked for (source's what) and
    both steps."""
    matches = list(_pattern(old).finditer(text))
    _refuse_unnamed_writers(text, old, matches, "%s %s" % (source, what))
    return matches


def patch(text, old, new, what="callback rules", count=1, source="f2py's"):
    """text with old replaced by new, where old stands exactly count times
    (EVERY: any number of times, once at least); old is a text, or a compiled
    regular expression with new a replacement of re.sub.  What it writes is
    kept as the step's.  Otherwise the build stops (Missing), naming old, the
    times it was found and expected, where it was looked for (source's what)
    and the step running; and when old stands where another step wrote, which
    the step running does not name in AFTER (as for read)."""
    step, after = running()
    matches = list(_pattern(old).finditer(text))
    where = "%s %s" % (source, what)
    if len(matches) != count and not (count is EVERY and matches):
        raise Missing(step, after, old, where, "found %d times, %s expected"
                      % (len(matches), "1 or more" if count is EVERY else count))
    _refuse_unnamed_writers(text, old, matches, where)
    out, at = [], 0
    for m in matches:
        written = new if not isinstance(old, re.Pattern) else m.expand(new) if isinstance(new, str) else new(m)
        if (step, m.group(0), written) not in _written:
            _written[(step, m.group(0), written)] = _where(_written_piece(m.group(0), written))
        out += [text[at:m.start()], written]
        at = m.end()
    return "".join(out + [text[at:]])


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
