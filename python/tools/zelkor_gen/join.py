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
callbacks the directive stands inside the callback's subroutine block.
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
_CAPSULE = re.compile(r"^\s*!\s*zk\s+capsule\s*:\s*(.*?)\s*$", re.I)
_SUB_START = re.compile(r"^\s*subroutine\s+(\w+)", re.I)
_SUB_END = re.compile(r"^\s*end\s+subroutine\b", re.I)
_QUALIFIED = re.compile(r"^\w+\.\w+$")


def capsule_directives(path, umname, block):
    """{trampoline: [module.routine, ...]} of one user-routines block."""
    subs = [m.group(1) for line in block.splitlines() for m in [_SUB_START.match(line)] if m]
    found = {}
    current = None
    for line in block.splitlines():
        if _SUB_START.match(line):
            current = _SUB_START.match(line).group(1)
        elif _SUB_END.match(line):
            current = None
        m = _CAPSULE.match(line)
        if not m:
            continue
        cbname = current
        if cbname is None:
            if len(subs) != 1:
                raise SystemExit("%s: %s: a capsule directive outside a callback's subroutine block"
                                 % (path, umname))
            cbname = subs[0]
        for full in (x.strip() for x in m.group(1).split(",")):
            if not _QUALIFIED.match(full):
                raise SystemExit("%s: %s: capsule directive %r: expected <module>.<routine>"
                                 % (path, umname, full))
            found.setdefault("cb_%s_in_%s" % (cbname, umname), []).append(full)
    return found


def split_user_routines(path, text):
    blocks = []
    capsules = {}
    for m in _USER_ROUTINES.finditer(text):
        if not m.group(1).lower().endswith("__user__routines"):
            raise SystemExit("%s: python module %s: only <routine>__user__routines blocks may stand"
                             " beside the module block" % (path, m.group(1)))
        blocks.append(m.group(0))
        for cb, routines in capsule_directives(path, m.group(1), m.group(0)).items():
            capsules.setdefault(cb, []).extend(routines)
    rest = _USER_ROUTINES.sub("", text)
    for line in rest.splitlines():
        if _CAPSULE.match(line):
            raise SystemExit("%s: a capsule directive must stand inside a __user__routines block" % path)
    return rest, blocks, capsules


def join_signatures(pydir):
    """(joined text, modules present in order, capsule allow-lists)."""
    parts, present, callbacks, capsules = [], [], [], {}
    order = module_order(pydir)
    for name in order:
        path = os.path.join(pydir, name + ".pyf")
        if not os.path.exists(path):
            continue
        with open(path) as f:
            text = f.read()
        text, blocks, caps = split_user_routines(path, text)
        if not re.search(r"^\s*module\s+%s\b" % name, text, re.M | re.I):
            raise SystemExit("%s: expected a 'module %s' block" % (path, name))
        parts.append(text)
        callbacks += blocks
        for cb, routines in caps.items():
            capsules.setdefault(cb, []).extend(routines)
        present.append(name)
    extra = sorted(set(f[:-4] for f in os.listdir(pydir) if f.endswith(".pyf")) - set(order))
    if extra:
        raise SystemExit("signature files of unknown modules: %s" % ", ".join(extra))
    text = ("".join(callbacks) +
            "python module %s\n"
            "    usercode '''\n#include \"zelkor_gen_support.h\"\n#include \"zelkor_callbacks.h\"\n'''\n"
            "interface\n%s\nend interface\nend python module %s\n"
            % (MODULE_NAME, "\n".join(parts), MODULE_NAME))
    return text, present, capsules
