"""Callbacks: a failing Python callback makes the library routine abandon its
work and return (f2py would longjmp across the library's frames).

A failing Python callback must stop the library routine that called it.
f2py's trampoline would longjmp back into the wrapper across the library's
C++ frames; ours asks the library to abandon instead (zk_callback_abandon):
the trampoline returns, zk::Callback in the library unwinds its own frames,
the entry returns, and the wrapper raises the pending exception.
"""

from numpy.f2py import cb_rules, rules

from .common import patch


def install():
    cb_rules.cb_routine_rules["body"] = patch(cb_rules.cb_routine_rules["body"],
                                              "        longjmp(cb->jmpbuf,-1);",
                                              "        zk_callback_abandon();")
    for rule in rules.arg_rules:
        if rule.get("setjmpbuf") == "(setjmp(#varname#_cb.jmpbuf))":
            rule["setjmpbuf"] = "0"
