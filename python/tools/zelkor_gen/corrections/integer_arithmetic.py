"""Integer arithmetic: the checks, argument-dependent extents and computed text
lengths of a wrapper, C expressions over the caller's counts, are computed
in 64 bits, checked where 64 bits might not hold the value (checked.py): an
overflow fails the check, gives an extent no array has and a text length the
text conversion refuses.  A check's message keeps the text as written and is
built at its full length (f2py's fixed buffer would be overrun by a long
text shown in it).  (The extents are written by sizes.py.)
"""

import re

from numpy.f2py import capi_maps, cfuncs, rules

from .. import checked
from .common import compile_expression, current, patch, read, refuse, wrap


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


_CHECK = re.compile(r"\A    CHECK")
_TEXT_LENGTH = "    slen(#varname#) = #elsize#;\n"
_CHECK_MESSAGE = re.compile(r"sprintf\(errstring, (.*)\);\\\n\s*PyErr_SetString\(#modulename#_error, ?errstring\);")


def install():
    wrap(capi_maps, "sign2map", _sign2map)
    checks = [rule for rule in rules.check_rules
              if isinstance(rule.get("frompyobj"), str) and read(rule["frompyobj"], _CHECK, "check rules")]
    if len(checks) != 4:
        refuse("f2py's check rules changed: %d checks found, 4 expected" % len(checks))
    for rule in checks:
        rule["frompyobj"] = patch(rule["frompyobj"], "(#check#,", "(#zkcheck#,", "check rules")
    texts = [fp for rule in rules.arg_rules for fp in [rule.get("frompyobj")]
             if isinstance(fp, list) and fp and isinstance(fp[0], str) and read(fp[0], _TEXT_LENGTH, "text rules")]
    if not texts:
        refuse("f2py's text rules changed: the text length is not set from #elsize#")
    for fp in texts:
        fp[0] = patch(fp[0], _TEXT_LENGTH, "    slen(#varname#) = #zkelsize#;\n", "text rules")
    wrap(rules, "applyrules", _applyrules)
    # fixed message buffers: a check's message is as long as its text and the
    # value shown (a text of any length), so it is formatted to its length
    for name in ("CHECKSCALAR", "CHECKSTRING"):
        text = cfuncs.cppmacros[name]
        text = patch(text, "        char errstring[256];\\\n", "", name)
        text = patch(text, _CHECK_MESSAGE, r"zk_check_failed(#modulename#_error, \1);", name)
        cfuncs.cppmacros[name] = text
        cfuncs.needs[name] = list(cfuncs.needs.get(name) or []) + ["zk_check_failed"]
    cfuncs.cfuncs["zk_check_failed"] = (
        "/* Raises the message of a failed check, formatted to its length (the frame). */\n"
        "extern void zk_check_failed(PyObject *type, const char *format, ...);\n")
