"""Inputs of the tests of Python callbacks that several suites share: the
material names whose bytes are not UTF-8, and a function that keeps the
argument list of each call."""
import collections

import numpy as np


def not_utf8_names():
    """{description: name} of material names whose bytes are not UTF-8: a
    byte that opens no character, a Latin-1 name (as a deck written in a
    Western code page holds it), a name whose 80th byte opens a character,
    a bytes array.  Fresh objects on every call."""
    return {
        "byte 0xff": b"\xff",
        "Latin-1": "Mat\u00e9riau".encode("latin-1"),
        "UTF-8 cut at 80 bytes": b"M" * 79 + "\u00e9".encode(),
        "bytes array": np.array([b"\xffPLY"]),
    }


def keeps_its_arguments(last=None):
    """A new exception class that stands for a function keeping the argument
    list it is called with: calling the class makes an exception whose .args
    is that list, and the class keeps the exceptions of its calls in `kept`
    (those of the last `last` calls only, when given)."""

    class KeepsItsArguments(Exception):
        kept = collections.deque(maxlen=last)

        def __init__(self, *a):  # self.args stays the list the call was made with
            KeepsItsArguments.kept.append(self)

    return KeepsItsArguments
