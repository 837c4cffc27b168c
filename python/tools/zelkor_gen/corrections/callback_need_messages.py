"""Callbacks: f2py asks for the C type names of callback arguments as if they
were support code; the lookup finds nothing and says so.  Nothing is
missing: those messages are not written (every other message of the lookup
is)."""

import re

from numpy.f2py import cfuncs

from .common import wrap


def _errmess(errmess, text):
    if re.match(r"append_needs: unknown need '(double|int|float|signed_char|char|complex_double|string)'\n$",
                text):
        return
    errmess(text)


def install():
    wrap(cfuncs, "errmess", _errmess)
