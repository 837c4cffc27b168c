"""Callbacks: a failing Python callback makes the library routine abandon its
work and return: the trampoline asks the library to abandon
(zk_callback_abandon) and returns, zk::Callback in the library unwinds its
own C++ frames, the entry returns, and the wrapper raises the pending
exception (f2py's trampoline would longjmp back into the wrapper across the
library's frames, and its wrapper set the jump buffer before the call).
"""

import re

from numpy.f2py import cb_rules, rules

from .common import patch, read, refuse

# The wrapper's jump buffer condition (f2py: "(setjmp(<callback>_cb.jmpbuf))"),
# false: nothing jumps back; callback_real_twins finds the wrapper's guard by it.
NO_JUMP = "0"
_JUMP = re.compile(r"\A%s\Z" % re.escape("(setjmp(#varname#_cb.jmpbuf))"))


def install():
    cb_rules.cb_routine_rules["body"] = patch(cb_rules.cb_routine_rules["body"],
                                              "        longjmp(cb->jmpbuf,-1);",
                                              "        zk_callback_abandon();")
    jumps = [rule for rule in rules.arg_rules
             if isinstance(rule.get("setjmpbuf"), str) and read(rule["setjmpbuf"], _JUMP, "argument rules")]
    if len(jumps) != 1:
        refuse("f2py's argument rules changed: %d jump buffers of callbacks found, 1 expected" % len(jumps))
    jumps[0]["setjmpbuf"] = NO_JUMP
