"""Joining the module signature files into the extension's one signature file.

python/<module>.pyf are joined in library source order (python/modules.txt).
Callback argument lists are "python module <routine>__user__routines" blocks
beside the module block of a .pyf; they are moved in front of the extension's
own block.  Inside such a block, a comment directive

    !zk capsule: <module>.<routine>

names a routine of the system whose capsule (the `_cpointer` of its routine
object) a caller may pass in place of a Python function for that callback.
f2py reads it as a comment; the joiner collects it per trampoline
(cb_<callback>_in_<routine>__user__routines).  Inside a block with several
callbacks the directive stands inside the callback's subroutine block.  A
directive "!zk note: <text>" there adds a line of text to the callback's
entry in the "Call-back functions" section of the routine's documentation.

A directive "!zk copy back: <argument>, ..." there makes the trampoline hand
the Python function arrays of their own in place of views of the library's
storage: each array (and each zero-dimensional in/output scalar) is filled
from the library's values, and those of the named arguments are copied back
when the function returns or fails (the others the routine only reads), so
that an array the function keeps never points into released storage.

A callback whose arrays are complex may have a real twin:

    !zk real twin: <C condition on the wrapper's variables>

gives a second trampoline cb_<callback>_in_<routine>__user__routines_real
with the same record, texts and fallbacks that hands float views instead of
complex ones; the wrapper hands it to the library when the condition holds
(e.g. "nmflag != 1").  "!zk capsule real: <module>.<routine>" names a
compiled routine allowed in that mode; the plain capsule lines name those
allowed in the other (complex) mode.  A capsule is checked against the
list of its mode once the condition's variables are converted.

Inside a routine block of a module, the comment directive

    !zk square: <argument>

marks a square-matrix argument declared dimension(n,n) of which the routine
uses the leading n by n block: only its first extent is compared with n, and
its second extent must be at least n (wider arrays are accepted); and

    !zk shown default: <argument> = <text>

makes the routine documentation show <text> as the default of an optional
argument whose declared default (the value an omitted argument receives)
differs from what its documentation says; and

    !zk copy of: <result> = <argument>

creates the hidden result array <result> (intent(out), not a Python
parameter) as an element-by-element copy of the input array <argument> of
the same declared extents before the library is called; the library then
replaces what it computes and the rest comes back as the argument gave it;
and

    !zk order: <argument>, <argument>, ...

gives the order in which the wrapper converts the arguments, when it is not
the order of the declarations (order.py); and

    !zk endings: <ending>, ...

names the process endings the routine may reach (ENDINGS below); the
robustness harness allows the routine those and no other; and

    !zk binding: [<result> =] <typed function>(<argument>, ...)

generates the routine's library entry (entries.py).

Between the routine blocks of a module, the comment directive

    !zk family <routine>: <member>

declares the subroutine <member> with the block of <routine> (a subroutine
block of the same module, written out in full): its arguments, attributes,
check clauses and directives, its calling sequence and the type of its
library entry (<member>_) are those of <routine>; only the routine name in
the parse format, messages and documentation differs.  The member stands at
the place of the directive.  Lines right after the family line change it:

    !zk with <argument>: check(<condition>), check(<condition>) ...

gives the member's <argument> these check clauses in place of the
routine's (the argument's other attributes stay), and an endings or a
binding line there gives the member's own (a routine's binding line is
never copied: the member's entry is its own).  A member that
differs in anything else is written out as a block of its own.  A member
without with lines may stand in as capsule for a callback wherever a capsule
line names the routine it copies; one with its own checks stands in only
where a capsule line names it.

A routine written for several element types is one templated block:

    !zk variants: <type> = integer(kind=4) | real(kind=8); <prefix> = int | real

right before a routine block writes the block out once per value, in the
order given, the k-th copy with the k-th value of every rule in place of its
mark (<type>, <prefix>); every rule has as many values and every mark is
used.  "!zk variants begin: ..." up to "!zk variants end" writes out all
lines between them the same way (the blocks of the first value, then those
of the second, ...), after the variants lines inside the span.  Templates
are written out before families and the other directives are read.

The joiner keeps the place of every block (Places: the file and line of its
routine line, a family member's at its family line, each written-out copy of
a templated block at its template) and of every binding line and data
attribute declaration, for the #line directives of the generated code.

Every other "!zk" line is refused before anything is joined (f2py would read
it as a comment, and the directive it was meant to be would be left out): a
word that is none of the above, one of them in another form, or in another
kind of block.  read_directives reads every "!zk" line of a file in one walk,
which names the file and line, the block and the word of a refused one, and
places the directives of the callback blocks; those of routine blocks are
placed once families and templated blocks are written out
(routine_directives).  Both walks know the blocks by _blocks.
"""

import os
import re

MODULE_NAME = "_zelkor"


def module_order(pydir):
    names = []
    with open(os.path.join(pydir, "modules.txt")) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                names.append(line)
    return names


_USER_ROUTINES = re.compile(
    r"^[ \t]*python[ \t]+module[ \t]+(\w+)\b.*?^[ \t]*end[ \t]+python[ \t]+module\b[^\n]*\n?",
    re.M | re.I | re.S)
_CAPSULE = re.compile(r"^\s*!\s*zk\s+capsule(\s+real)?\s*:\s*(.*?)\s*$", re.I)
_TWIN = re.compile(r"^\s*!\s*zk\s+real\s+twin\s*:\s*(.*?)\s*$", re.I)
_NOTE = re.compile(r"^\s*!\s*zk\s+note\s*:\s?(.*?)\s*$", re.I)
_COPY_BACK = re.compile(r"^\s*!\s*zk\s+copy\s+back\s*:\s*(.*?)\s*$", re.I)
_SUB_START = re.compile(r"^\s*subroutine\s+(\w+)", re.I)
_SUB_END = re.compile(r"^\s*end\s+subroutine\b", re.I)
_QUALIFIED = re.compile(r"^\w+\.\w+$")
_SQUARE = re.compile(r"^\s*!\s*zk\s+square\s*:\s*(.*?)\s*$", re.I)
_SHOWN = re.compile(r"^\s*!\s*zk\s+shown\s+default\s*:\s*(\w+)\s*=\s*(.*?)\s*$", re.I)
_COPY = re.compile(r"^\s*!\s*zk\s+copy\s+of\s*:\s*(\w+)\s*=\s*(\w+)\s*$", re.I)
_ORDER = re.compile(r"^\s*!\s*zk\s+order\s*:\s*(.*?)\s*$", re.I)
_ENDINGS = re.compile(r"^\s*!\s*zk\s+endings\s*:\s*(.*?)\s*$", re.I)
_BINDING = re.compile(r"^\s*!\s*zk\s+binding\s*:\s*(.*?)\s*$", re.I)

# The process endings of the system: a routine whose block names one in its
# "!zk endings:" line may end the process that way.
ENDINGS = {
    "pchip": "the cubic Hermite package refuses its data (SLATEC message block, STOP 1)",
    "interp": "the linear interpolation package refuses its data (INTERP_LINEAR - Fatal error!, STOP 1)",
    "lapack": "an illegal argument reaches LAPACK or BLAS (its error handler's message)",
    "memory": "exhausted memory for a table or scratch space (Error allocating <n> bytes)",
    "xerr": "xerr called with its default: the message line, then the end",
}
_ROUTINE_START = re.compile(r"^\s*(?:[\w()=*]+\s+)*?(?:subroutine|function)\s+(\w+)", re.I)
_ROUTINE_END = re.compile(r"^\s*end\s+(?:subroutine|function)\b", re.I)
_FAMILY = re.compile(r"^\s*!\s*zk\s+family\b\s*(.*?)\s*$", re.I)
_WITH = re.compile(r"^\s*!\s*zk\s+with\s+(\w+)\s*:\s*(.*?)\s*$", re.I)
_VARIANTS = re.compile(r"^\s*!\s*zk\s+variants(\s+begin)?\s*:\s*(.*?)\s*$", re.I)
_VARIANTS_END = re.compile(r"^\s*!\s*zk\s+variants\s+end\s*$", re.I)
_TEMPLATE_START = re.compile(r"^\s*(?:[\w()=*]+\s+)*?(?:subroutine|function)\s+[\w<]", re.I)
_RULE = re.compile(r"^<(\w+)>\s*=\s*(.*)$")
_DECLARES = re.compile(r"::\s*(\w+)\s*(?:=.*)?$")
_FAMILY_FORM = re.compile(r"^(\w+)\s*:\s*(\w+)$")
_SUBROUTINE_LINE = re.compile(r"^(\s*subroutine\s+)(\w+)", re.I)
_END_SUBROUTINE_LINE = re.compile(r"^(\s*end\s+subroutine\s+)(\w+)", re.I)
_FORTRANNAME_LINE = re.compile(r"^(\s*fortranname\s+)(\w+)", re.I)
_USE_LINE = re.compile(r"^\s*use\s+\w+", re.I)

# Every "!zk" line is one of these directives, in the form given; those of a
# callback block stand there only, the others never there (their other
# places are checked where they are read): (word, pattern, form, whether it
# is a callback block's).  A line of another word, of a known word in another
# form, or of a module's directive in a callback block is refused: f2py reads
# it as a comment, and the generator would leave it out.
_DIRECTIVES = [
    ("order", _ORDER, "!zk order: <argument>, ...", False),
    ("square", _SQUARE, "!zk square: <argument>", False),
    ("shown default", _SHOWN, "!zk shown default: <argument> = <text>", False),
    ("copy of", _COPY, "!zk copy of: <result> = <argument>", False),
    ("binding", _BINDING, "!zk binding: [<result> =] <typed function>(<argument>, ...)", False),
    ("endings", _ENDINGS, "!zk endings: <ending>, ...", False),
    ("family", _FAMILY, "!zk family <routine>: <member>", False),
    ("with", _WITH, "!zk with <argument>: check(...), ...", False),
    ("variants", _VARIANTS, "!zk variants: <mark> = <value> | ...; ...", False),
    ("variants begin", _VARIANTS, "!zk variants begin: <mark> = <value> | ...; ...", False),
    ("variants end", _VARIANTS_END, "!zk variants end", False),
    ("capsule", _CAPSULE, "!zk capsule: <module>.<routine>", True),
    ("capsule real", _CAPSULE, "!zk capsule real: <module>.<routine>", True),
    ("real twin", _TWIN, "!zk real twin: <C condition>", True),
    ("copy back", _COPY_BACK, "!zk copy back: <argument>, ...", True),
    ("note", _NOTE, "!zk note: <text>", True),
]
_DIRECTIVE_LINE = re.compile(r"^\s*!\s*zk\b(?!\s*::)\s*(.*?)\s*$", re.I)
_PYTHON_MODULE = re.compile(r"^\s*python\s+module\s+(\w+)", re.I)
_END_PYTHON_MODULE = re.compile(r"^\s*end\s+python\s+module\b", re.I)
_MODULE_LINE = re.compile(r"^\s*module\s+(\w+)", re.I)
_ANY_ROUTINE_START = re.compile(r"^\s*(?:[\w()=*]+\s+)*?(?:subroutine|function)\s+([\w<>]+)", re.I)


def directive_word(text, words):
    """The directive word of a directive line's text after "!zk": the
    longest of words that its words before the colon (all of them, without
    a colon) start with ("copy back" of "copy back: a", "family" of "family
    r: m", "variants end"); else, unknown, the words before its colon, or
    its first word when it has no colon."""
    head, colon, _ = text.partition(":")
    given = (head if colon else text).lower().split()
    found = [w for w in words if given[:len(w.split())] == w.split()]
    if found:
        return max(found, key=len), True
    return " ".join(given if colon else given[:1]), False


def _blocks(numbered_lines):
    """(line, number, callbacks, callback, module, routine) of every line of
    a signature file's numbered lines, with the block it stands in: the
    python module block of callbacks and the callback's subroutine there
    (None outside one), else the module named last and its routine block
    (None between blocks)."""
    callbacks = callback = module = routine = None
    for line, at in numbered_lines:
        if not line.lstrip().startswith("!"):
            if callbacks is None and _PYTHON_MODULE.match(line):
                callbacks, callback = _PYTHON_MODULE.match(line).group(1), None
            elif callbacks is not None and _END_PYTHON_MODULE.match(line):
                callbacks = None
            elif callbacks is not None and _SUB_START.match(line):
                callback = _SUB_START.match(line).group(1)
            elif callbacks is not None and _SUB_END.match(line):
                callback = None
            elif callbacks is None and routine is None and _ANY_ROUTINE_START.match(line):
                routine = _ANY_ROUTINE_START.match(line).group(1).lower()
            elif callbacks is None and _ROUTINE_END.match(line):
                routine = None
            elif callbacks is None and routine is None and _MODULE_LINE.match(line):
                module = _MODULE_LINE.match(line).group(1).lower()
        yield line, at, callbacks, callback, module, routine


def read_directives(path, numbered_lines, joined):
    """Reads the "!zk" lines of a signature file (its numbered lines) and
    places the directives of its callback blocks into joined (capsules,
    notes, twins, owned).  Stops the generation at the first line that is no
    directive of _DIRECTIVES in its form, a module's directive in a callback
    block (naming the file and line, the block: <module>.<routine>, the
    module between its blocks, or the callback block, and the word) or a
    callback block's directive outside one."""
    known = {word: (pattern, form, of_callbacks) for word, pattern, form, of_callbacks in _DIRECTIVES}
    placed, current = [], None  # [(python module, [callback, ...], [(callback or None, word, match), ...])]
    for line, at, callbacks, callback, module, routine in _blocks(numbered_lines):
        if callbacks is None:
            current = None
        elif current is None:
            current = (callbacks, [], [])
            placed.append(current)
        if callback is not None and callback not in current[1]:
            current[1].append(callback)
        d = _DIRECTIVE_LINE.match(line)
        if not d:
            continue
        if callbacks is not None:
            block = "callback block %s%s" % (callbacks, " (%s)" % callback if callback else "")
        elif routine is not None:
            block = "%s.%s" % (module, routine)
        else:
            block = "module %s, between its blocks" % module
        word, is_known = directive_word(d.group(1), known)
        where = "%s:%d: %s" % (path, at, block)
        if not is_known:
            raise SystemExit("%s: unknown directive '!zk %s' (the directives: %s)"
                             % (where, word, ", ".join(w for w, _, _, _ in _DIRECTIVES)))
        pattern, form, of_callbacks = known[word]
        if not pattern.match(line):
            raise SystemExit("%s: directive '!zk %s': expected '%s'" % (where, word, form))
        if callbacks is not None and not of_callbacks:
            raise SystemExit("%s: a %s directive stands in a module block, not in a callback block" % (where, word))
        if of_callbacks and callbacks is None:
            raise SystemExit("%s: a capsule or note directive must stand inside a __user__routines block" % path)
        if of_callbacks:
            current[2].append((callback, word, pattern.match(line)))
    for umname, subs, found in placed:
        _place_callback_directives(path, umname, subs, found, joined)


def _place_callback_directives(path, umname, subs, found, joined):
    """Places the directives found [(callback or None, word, match)] of the
    callback block umname, whose callbacks are subs, into joined: the
    capsules per trampoline (cb_<callback>_in_<umname>; those of a real twin
    under "<trampoline>.real"), its note lines, the condition of its real
    twin, the arguments it copies back."""
    capsules = {}
    for callback, word, m in found:
        if callback is None:
            if len(subs) != 1:
                raise SystemExit("%s: %s: a directive outside a callback's subroutine block" % (path, umname))
            callback = subs[0]
        trampoline = "cb_%s_in_%s" % (callback, umname)
        if word == "note":
            joined.notes.setdefault(trampoline, []).append(m.group(1))
        elif word == "real twin":
            joined.twins[trampoline] = m.group(1)
        elif word == "copy back":
            names = [x.strip().lower() for x in m.group(1).split(",") if x.strip()]
            if not all(re.match(r"^\w+$", x) for x in names):
                raise SystemExit("%s: %s: copy back directive %r: expected argument names" % (path, umname, m.group(1)))
            joined.owned.setdefault(trampoline, []).extend(names)
        else:
            for full in (x.strip() for x in m.group(2).split(",")):
                if not _QUALIFIED.match(full):
                    raise SystemExit("%s: %s: capsule directive %r: expected <module>.<routine>" % (path, umname, full))
                capsules.setdefault(trampoline + (".real" if m.group(1) else ""), []).append(full)
    for key, routines in capsules.items():
        if key.endswith(".real") and key[:-5] not in joined.twins:
            raise SystemExit("%s: %s: real capsules need a '!zk real twin:' directive" % (path, umname))
        joined.capsules.setdefault(key, []).extend(routines)


def expand_family_lines(path, numbered_lines, copies=None):
    """The numbered lines [(line, number in the file)] with every family
    directive replaced by its member's block; copies[routine] lists the
    members declared with the block of routine whose checks are the
    routine's (no "with" line).  A member's routine line has the number of
    its family line, the lines it has of its own (with, endings, binding)
    theirs, the lines copied from its routine the routine's."""
    blocks, declared = {}, set()
    routine = None
    for line, at in numbered_lines:
        if routine is None and _ROUTINE_START.match(line) and not line.lstrip().startswith("!"):
            routine = _ROUTINE_START.match(line).group(1).lower()
            if routine in blocks:
                raise SystemExit("%s: routine %s is declared twice" % (path, routine))
            blocks[routine] = []
        if routine is not None:
            blocks[routine].append((line, at))
            if _ROUTINE_END.match(line):
                routine = None
    declared.update(blocks)
    out = []
    inside = False
    # [model, member, [(argument, check clauses, number)], {directive: (line, number)}, number of the
    # family line] up to its last line
    family = None
    for line, at in list(numbered_lines) + [("", None)]:
        own = [p for p in _OWN_LINES if p.match(line)]
        if family is not None and own:
            if own[0] in family[3]:
                raise SystemExit("%s: family member %s: more than one %s line" % (path, family[1], _OWN_LINES[own[0]]))
            family[3][own[0]] = (line, at)
            continue
        if family is not None and not _WITH.match(line):
            model, member, overrides, lines_of, where = family
            out.extend(_family_member(path, model, member, blocks.get(model), overrides, lines_of, where))
            if copies is not None and not overrides:
                copies.setdefault(model, []).append(member)
            family = None
        if not inside and _ROUTINE_START.match(line) and not line.lstrip().startswith("!"):
            inside = True
        elif inside and _ROUTINE_END.match(line):
            inside = False
            out.append((line, at))
            continue
        w = _WITH.match(line)
        if w:
            if family is None:
                raise SystemExit("%s: a with line must follow a family line (or its other lines)" % path)
            family[2].append((w.group(1).lower(), _check_clauses(path, family[1], w.group(2)), at))
            continue
        m = _FAMILY.match(line)
        if not m:
            if line:
                out.append((line, at))
            continue
        if inside:
            raise SystemExit("%s: a family directive must stand between routine blocks" % path)
        form = _FAMILY_FORM.match(m.group(1))
        if not form:
            raise SystemExit("%s: family directive %r: expected '!zk family <routine>: <member>'"
                             % (path, m.group(1)))
        model, member = form.group(1).lower(), form.group(2).lower()
        if member in declared:
            raise SystemExit("%s: family member %s is already declared" % (path, member))
        declared.add(member)
        family = [model, member, [], {}, at]
    return out


def _check_clauses(path, member, text):
    """The check(...) clauses of a with line, as written: check(a), check(b)."""
    clauses, rest = [], text.strip()
    while rest:
        m = re.match(r"check\s*\(", rest)
        if not m:
            break
        depth, end = 0, None
        for i in range(m.end() - 1, len(rest)):
            depth += {"(": 1, ")": -1}.get(rest[i], 0)
            if depth == 0:
                end = i + 1
                break
        if end is None:
            break
        clauses.append(rest[:end])
        rest = rest[end:].lstrip()
        if rest.startswith(","):
            rest = rest[1:].lstrip()
        elif rest:
            break
    if rest or not clauses:
        raise SystemExit("%s: family member %s: with line %r: expected check(...) clauses separated by commas"
                         % (path, member, text))
    return clauses


def split_top_level(text):
    """The comma-separated parts of text outside parentheses, stripped (a
    declaration's type and attributes, a binding's arguments)."""
    parts, depth, cur = [], 0, ""
    for ch in text:
        depth += {"(": 1, ")": -1}.get(ch, 0)
        if ch == "," and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    return [p.strip() for p in parts + [cur]]


def _with_checks(line, clauses):
    """The declaration line with its check clauses replaced by clauses."""
    decl, _, name = line.rstrip("\n").partition("::")
    indent = decl[:len(decl) - len(decl.lstrip())]
    parts = split_top_level(decl)
    at = [k for k, p in enumerate(parts) if re.match(r"check\s*\(", p, re.I)]
    place = at[0] if at else next((k for k, p in enumerate(parts) if re.match(r"depend\s*\(", p, re.I)),
                                  len(parts))
    kept = [p for k, p in enumerate(parts) if k not in at]
    kept[place:place] = clauses
    return "%s%s :: %s\n" % (indent, ", ".join(kept), name.strip())


# Lines of a routine block that a family member has of its own: the ones
# after its family line (the routine's are not copied).
_OWN_LINES = {_ENDINGS: "endings", _BINDING: "binding"}


def _family_member(path, model, member, block, overrides=(), own=None, where=None):
    """The numbered lines of member's block, cloned from model's numbered
    block; overrides: [(argument, check clauses, number of the with line)]
    that replace the checks of an argument; own: {directive: (line,
    number)} of the member's endings and binding lines, in place of the
    routine's (a routine's binding line is never copied); where: the number
    of the family line, the member's routine line."""
    own = own or {}
    if block is None:
        raise SystemExit("%s: family member %s: %s is no routine block of this module"
                         % (path, member, model))
    if not _SUBROUTINE_LINE.match(block[0][0]):
        raise SystemExit("%s: family member %s: %s is no subroutine" % (path, member, model))
    checks = {}
    for argument, clauses, at in overrides:
        if argument in checks:
            raise SystemExit("%s: family member %s: two with lines for %s" % (path, member, argument))
        checks[argument] = (clauses, at)
    lines = []
    for line, at in block:
        for pattern in (_SUBROUTINE_LINE, _END_SUBROUTINE_LINE, _FORTRANNAME_LINE):
            m = pattern.match(line)
            if m:
                if m.group(2).lower() != model:
                    raise SystemExit("%s: family member %s: %s calls the library routine %s"
                                     % (path, member, model, m.group(2)))
                line = m.group(1) + member + line[m.end():]
                if pattern is _SUBROUTINE_LINE:
                    at = where
                break
        if _USE_LINE.match(line):
            raise SystemExit("%s: family member %s: %s takes a callback; write the member out"
                             % (path, member, model))
        d = _DECLARES.search(line)
        if d and not line.lstrip().startswith("!") and d.group(1).lower() in checks:
            clauses, at = checks.pop(d.group(1).lower())
            line = _with_checks(line, clauses)
        if _BINDING.match(line) or (_ENDINGS in own and _ENDINGS.match(line)):
            continue
        lines.append((line, at))
        if len(lines) == 1:
            lines.extend(own.values())
    if checks:
        raise SystemExit("%s: family member %s: with line for %s, no argument declared by %s"
                         % (path, member, ", ".join(sorted(checks)), model))
    return lines


def expand_variants(path, text):
    """text with every templated block written out once per variant.

    "!zk variants: <a> = x | y; <b> = u | v" before a routine block writes
    the block once per value, in order, the k-th copy with the k-th value of
    every rule in place of its mark <a>, <b>; "!zk variants begin: ..." up to
    "!zk variants end" does so with every line between them (blocks with
    their own variants inside are written out first)."""
    return _text(expand_variant_lines(path, numbered(text)))


def expand_variant_lines(path, numbered_lines):
    """expand_variants on numbered lines [(line, number in the file)]: every
    copy of a line has the line's number."""
    out, at = _expand_lines(path, list(numbered_lines), 0, False)
    return out


def numbered(text):
    """The lines of text with their numbers (from 1): [(line, number)]."""
    return [(line, k) for k, line in enumerate(text.splitlines(keepends=True), 1)]


def _text(numbered_lines):
    return "".join(line for line, _ in numbered_lines)


def _expand_lines(path, lines, at, span):
    """(expanded lines, position after them) from the numbered lines[at:] up
    to the end, or up to the closing "variants end" of a span."""
    out = []
    while at < len(lines):
        line = lines[at][0]
        if _VARIANTS_END.match(line):
            if not span:
                raise SystemExit("%s: 'variants end' without 'variants begin'" % path)
            return out, at + 1
        m = _VARIANTS.match(line)
        if not m:
            out.append(lines[at])
            at += 1
            continue
        rules = _variant_rules(path, m.group(2))
        if m.group(1):
            body, at = _expand_lines(path, lines, at + 1, True)
        else:
            start = at + 1
            if start >= len(lines) or not _TEMPLATE_START.match(lines[start][0]):
                raise SystemExit("%s: a variants line must stand right before a routine block"
                                 " (or open a span with 'variants begin')" % path)
            end = start
            while end < len(lines) and not _ROUTINE_END.match(lines[end][0]):
                end += 1
            if end == len(lines):
                raise SystemExit("%s: routine block without its end after a variants line" % path)
            body, at = lines[start:end + 1], end + 1
        out.extend(_written_out(path, rules, body))
    if span:
        raise SystemExit("%s: 'variants begin' without 'variants end'" % path)
    return out, at


def _variant_rules(path, text):
    """[(mark, [value, ...])] of a variants line; every rule has as many values."""
    rules = []
    for part in text.split(";"):
        m = _RULE.match(part.strip())
        if not m:
            raise SystemExit("%s: variants rule %r: expected '<name> = value | value ...'" % (path, part.strip()))
        values = [v.strip() for v in m.group(2).split("|")]
        if any(not v for v in values):
            raise SystemExit("%s: variants rule <%s>: an empty value" % (path, m.group(1)))
        rules.append(("<%s>" % m.group(1), values))
    if len({len(v) for _, v in rules}) != 1:
        raise SystemExit("%s: variants %s: the rules give different numbers of values"
                         % (path, ", ".join(r for r, _ in rules)))
    if len({r for r, _ in rules}) != len(rules):
        raise SystemExit("%s: variants: a rule is given twice" % path)
    return rules


def _written_out(path, rules, body):
    """The numbered lines of body once per value of the rules."""
    text = _text(body)
    unused = [r for r, _ in rules if r not in text]
    if unused:
        raise SystemExit("%s: variants rule %s: its mark is not used" % (path, ", ".join(unused)))
    copies = []
    for k in range(len(rules[0][1])):
        for line, at in body:
            for mark, values in rules:
                line = line.replace(mark, values[k])
            copies.append((line, at))
    return copies


# The directives of routine blocks, each placed in its routine after families
# and templated blocks are written out: (pattern, the word a refusal names).
_ROUTINE_DIRECTIVES = ((_SQUARE, "square"), (_SHOWN, "shown default"), (_COPY, "copy"), (_ORDER, "order"),
                       (_BINDING, "binding"), (_ENDINGS, "endings"))


def routine_directives(path, numbered_lines):
    """{pattern: [(routine, match)]} of the directive lines of
    _ROUTINE_DIRECTIVES in a module block's numbered lines, each of which
    must stand inside a routine block."""
    found = {pattern: [] for pattern, _ in _ROUTINE_DIRECTIVES}
    for line, _, _, _, _, routine in _blocks(numbered_lines):
        for pattern, what in _ROUTINE_DIRECTIVES:
            m = pattern.match(line)
            if m and routine is None:
                raise SystemExit("%s: a %s directive must stand inside a routine block" % (path, what))
            if m:
                found[pattern].append((routine, m))
    return found


def square_directives(path, modname, placed):
    """{(module, routine): [argument, ...]} of the square directives of a module block."""
    found = {}
    for routine, m in placed:
        for a in (x.strip().lower() for x in m.group(1).split(",")):
            if not re.match(r"^\w+$", a):
                raise SystemExit("%s: %s: square directive %r: expected an argument name" % (path, routine, a))
            found.setdefault((modname, routine), []).append(a)
    return found


def shown_defaults(path, modname, placed):
    """{(module, routine): {argument: text}} of the shown-default directives of a module block."""
    found = {}
    for routine, m in placed:
        found.setdefault((modname, routine), {})[m.group(1).lower()] = m.group(2)
    return found


def copy_directives(path, modname, placed):
    """{(module, routine): {result: argument}} of the copy directives of a module block."""
    found = {}
    for routine, m in placed:
        found.setdefault((modname, routine), {})[m.group(1).lower()] = m.group(2).lower()
    return found


def order_directives(path, modname, placed):
    """{(module, routine): [argument, ...]} of the order lines of a module block."""
    found = {}
    for routine, m in placed:
        names = [x.strip().lower() for x in m.group(1).split(",")]
        if not all(re.match(r"^\w+$", x) for x in names):
            raise SystemExit("%s: %s: order line %r: expected argument names separated by commas"
                             % (path, routine, m.group(1)))
        if (modname, routine) in found:
            raise SystemExit("%s: %s: more than one order line" % (path, routine))
        found[(modname, routine)] = names
    return found


def binding_directives(path, modname, placed):
    """{(module, routine): binding text} of the binding lines of a module block."""
    found = {}
    for routine, m in placed:
        if (modname, routine) in found:
            raise SystemExit("%s: %s: more than one binding line" % (path, routine))
        found[(modname, routine)] = m.group(1)
    return found


def endings_directives(path, modname, placed):
    """{(module, routine): [ending, ...]} of the endings lines of a module block."""
    found = {}
    for routine, m in placed:
        names = [x.strip().lower() for x in m.group(1).split(",")]
        unknown = [x for x in names if x not in ENDINGS]
        if unknown:
            raise SystemExit("%s: %s: endings line names %s, no process ending of the system (%s)"
                             % (path, routine, ", ".join(unknown), ", ".join(sorted(ENDINGS))))
        if (modname, routine) in found:
            raise SystemExit("%s: %s: more than one endings line" % (path, routine))
        found[(modname, routine)] = names
    return found


def split_user_routine_lines(path, numbered_lines):
    """(the numbered lines outside the user-routines blocks, [block text, ...])."""
    text = _text(numbered_lines)
    blocks = []
    left_out = set()
    for m in _USER_ROUTINES.finditer(text):
        # a block is whole lines: from its first line to the end of its last
        left_out.update(range(text.count("\n", 0, m.start()), text.count("\n", 0, m.end() - 1) + 1))
        if not m.group(1).lower().endswith("__user__routines"):
            raise SystemExit("%s: python module %s: only <routine>__user__routines blocks may stand"
                             " beside the module block" % (path, m.group(1)))
        blocks.append(m.group(0))
    rest = [numbered_lines[k] for k in range(len(numbered_lines)) if k not in left_out]
    assert _text(rest) == _USER_ROUTINES.sub("", text)
    return rest, blocks


class Joined:
    """The joined signature file and what its directives say."""

    def __init__(self):
        self.text = ""
        self.present = []    # modules with a signature file, in order
        self.capsules = {}   # trampoline: [module.routine, ...]
        self.squares = {}    # (module, routine): [argument, ...]
        self.shown = {}      # (module, routine): {argument: documented default}
        self.copies = {}     # (module, routine): {hidden result: argument it copies}
        self.notes = {}      # trampoline: [documentation line, ...]
        self.twins = {}      # trampoline: C condition of its real twin
        self.owned = {}      # trampoline: [argument copied back, ...] (arrays of their own)
        self.orders = {}     # (module, routine): [argument, ...] in conversion order
        self.endings = {}    # (module, routine): [process ending, ...] it may reach
        self.bindings = {}   # (module, routine): binding of its generated entry
        self.places = Places()  # where the blocks, binding lines and data attributes stand


class Places:
    """Where each piece of the joined signature file stands in its
    python/<module>.pyf: (path, line) of every module line, routine block
    (its routine line; a family member's is its family line, a written-out
    copy's the template's), binding line and data attribute declaration."""

    def __init__(self):
        self.modules = {}    # module: (path, line)
        self.routines = {}   # (module, routine): (path, line)
        self.bindings = {}   # (module, routine): (path, line)
        self.variables = {}  # (module, variable): (path, line)

    def collect(self, path, modname, numbered_lines):
        routine = None
        for line, at in numbered_lines:
            if line.lstrip().startswith("!"):
                if routine is not None and _BINDING.match(line):
                    self.bindings[(modname, routine)] = (path, at)
                continue
            if _ROUTINE_END.match(line):
                routine = None
            elif routine is None and _ROUTINE_START.match(line):
                routine = _ROUTINE_START.match(line).group(1).lower()
                self.routines[(modname, routine)] = (path, at)
            elif routine is None and re.match(r"^\s*module\s+%s\b" % modname, line, re.I):
                self.modules[modname] = (path, at)
            elif routine is None and "::" in line:
                for name in _declared_names(line):
                    self.variables[(modname, name)] = (path, at)


def _declared_names(line):
    """The names a declaration line declares (defaults left out)."""
    names = split_top_level(line.split("::", 1)[1])
    return [m.group(0).lower() for m in (re.match(r"\w+", n) for n in names) if m]


def join_signatures(pydir):
    """The joined signature file (a Joined)."""
    joined = Joined()
    parts, present, callbacks, capsules, squares = [], joined.present, [], joined.capsules, joined.squares
    order = module_order(pydir)
    likes = {}  # module.routine: [module.copy, ...]
    for name in order:
        path = os.path.join(pydir, name + ".pyf")
        if not os.path.exists(path):
            continue
        with open(path) as f:
            lines = numbered(f.read())
        read_directives(path, lines, joined)
        lines, blocks = split_user_routine_lines(path, lines)
        lines = expand_variant_lines(path, lines)
        copies = {}
        lines = expand_family_lines(path, lines, copies)
        text = _text(lines)
        for model, names in copies.items():
            likes.setdefault("%s.%s" % (name, model), []).extend("%s.%s" % (name, n) for n in names)
        if not re.search(r"^\s*module\s+%s\b" % name, text, re.M | re.I):
            raise SystemExit("%s: expected a 'module %s' block" % (path, name))
        placed = routine_directives(path, lines)
        squares.update(square_directives(path, name, placed[_SQUARE]))
        joined.shown.update(shown_defaults(path, name, placed[_SHOWN]))
        joined.copies.update(copy_directives(path, name, placed[_COPY]))
        joined.orders.update(order_directives(path, name, placed[_ORDER]))
        joined.endings.update(endings_directives(path, name, placed[_ENDINGS]))
        joined.bindings.update(binding_directives(path, name, placed[_BINDING]))
        joined.places.collect(path, name, lines)
        parts.append(text)
        callbacks += blocks
        present.append(name)
    for routines in capsules.values():  # a copy stands in wherever its model may
        routines.extend(c for r in list(routines) for c in likes.get(r, []) if c not in routines)
    extra = sorted(set(f[:-4] for f in os.listdir(pydir) if f.endswith(".pyf")) - set(order))
    if extra:
        raise SystemExit("signature files of unknown modules: %s" % ", ".join(extra))
    joined.text = ("".join(callbacks) +
            "python module %s\n"
            "    usercode '''\n#include \"zelkor_gen_support.h\"\n#include \"zelkor_callbacks.h\"\n'''\n"
            "interface\n%s\nend interface\nend python module %s\n"
            % (MODULE_NAME, "\n".join(parts), MODULE_NAME))
    return joined
