"""Integer arithmetic of checks, extents and computed text lengths is done in
64 bits, checked where 64 bits might not hold it: an overflow fails the
check, gives an extent no array has and a text length the text conversion
refuses (checked.py); a check's message is built at its full length (f2py's
fixed buffer would be overrun by a long text shown in it).

The checks, argument-dependent extents and computed text lengths of a
wrapper are C expressions over the caller's counts; they are written with
their integer arithmetic in 64 bits, checked where 64 bits might not hold
the value (checked.py).  The message of a check keeps the text as written.
(The extents are written by sizes.py.)
"""

import re

from numpy.f2py import capi_maps, cfuncs, rules

from .. import checked
from .common import compile_expression, current, patch, wrap


def _sign2map(sign2map, a, var):
    ret = sign2map(a, var)
    if "elsize" in ret:
        size = str(ret["elsize"])
        named = re.search(r"[A-Za-z_]", size) and "rout" in current
        ret["zkelsize"] = compile_expression(checked.text_length, size) if named else size
    return ret


def _applyrules(applyrules, rules_, d, var={}):
    if rules_ is rules.check_rules and "check" in d:
        d = dict(d, zkcheck=compile_expression(checked.condition, d["check"]))
    return applyrules(rules_, d, var)


def install():
    wrap(capi_maps, "sign2map", _sign2map)
    for rule in rules.check_rules:
        fp = rule.get("frompyobj")
        if isinstance(fp, str) and fp.startswith("    CHECK"):
            rule["frompyobj"] = fp.replace("(#check#,", "(#zkcheck#,", 1)
    if sum(1 for r in rules.check_rules if "#zkcheck#" in str(r.get("frompyobj"))) != 4:
        raise SystemExit("f2py's check rules changed")
    found = False
    for rule in rules.arg_rules:
        fp = rule.get("frompyobj")
        if isinstance(fp, list) and fp and isinstance(fp[0], str) and "    slen(#varname#) = #elsize#;\n" in fp[0]:
            fp[0] = fp[0].replace("    slen(#varname#) = #elsize#;\n", "    slen(#varname#) = #zkelsize#;\n")
            found = True
    if not found:
        raise SystemExit("f2py's text rules changed: the text length is not set from #elsize#")
    wrap(rules, "applyrules", _applyrules)
    # fixed message buffers: a check's message is as long as its text and the
    # value shown (a text of any length), so it is formatted to its length
    for name in ("CHECKSCALAR", "CHECKSTRING"):
        text = cfuncs.cppmacros[name]
        text = patch(text, "        char errstring[256];\\\n", "", name)
        text = re.sub(r"sprintf\(errstring, (.*)\);\\\n\s*PyErr_SetString\(#modulename#_error, ?errstring\);",
                      r"zk_check_failed(#modulename#_error, \1);", text)
        if "zk_check_failed" not in text or "errstring" in text:
            raise SystemExit("f2py's %s changed" % name)
        cfuncs.cppmacros[name] = text
        cfuncs.needs[name] = list(cfuncs.needs.get(name) or []) + ["zk_check_failed"]
    cfuncs.cfuncs["zk_check_failed"] = (
        "/* Raises the message of a failed check, formatted to its length (the frame). */\n"
        "extern void zk_check_failed(PyObject *type, const char *format, ...);\n")
