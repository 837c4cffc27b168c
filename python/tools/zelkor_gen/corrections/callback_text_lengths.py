"""Callbacks: the hidden lengths of text arguments of a callback are
std::size_t, as everywhere in the library."""

import re

from numpy.f2py import auxfuncs, cb_rules

from .common import read, refuse


def install():
    lens = {"strarglens": ",size_t #varname_i#_cb_len", "strarglens_td": ",size_t"}
    for rule in cb_rules.cb_arg_rules:
        for key, value in lens.items():
            if key in rule:
                old = rule[key][auxfuncs.isstring]
                if not read(old, re.compile(r"\A,int")):
                    refuse("f2py's callback rules changed: %s is %r" % (key, old))
                rule[key][auxfuncs.isstring] = value
    if ",int #varname_i#_cb_len" in repr(cb_rules.cb_arg_rules):
        refuse("f2py's callback rules changed: text lengths left as int")
