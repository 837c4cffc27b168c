"""Time of a keyword call of toplevel.umat_lamina (its 33 arguments by name)
side by side with the positional call of the same arguments, written out and
through a prepared dictionary and tuple, and of a small routine
(utility.int_inlist) called both ways.

Goal: the keyword call of umat_lamina <= 1.5 x the positional call.

Note: a call of more than 30 arguments is made by the interpreter from a
dictionary that it builds key by key (for umat_lamina about 0.55 us on a
machine where the positional call takes 1.5 us; measured side by side below
with str.format, which takes such a dictionary as it is); that share is the
interpreter's, not the module's.

Run by hand: .venv/bin/python bench/bench_keyword_calls.py"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import numpy as np

import _zelkor
from fixtures.conventions import UMAT_NAMES as NAMES, umat_lamina_call
from side_by_side import best_times


def line(what, fn, ref, names, number):
    t_fn, t_ref = best_times(fn, ref, names, number, rounds=15)
    print("%s: %.3f us/call; positional: %.3f us/call; time ratio %.3f (goal: <= 1.5)"
          % (what, 1e6 * t_fn, 1e6 * t_ref, t_fn / t_ref))
    return t_fn - t_ref


def main():
    kw = umat_lamina_call()
    umat = _zelkor.toplevel.umat_lamina
    positional = umat(*kw.values())
    for got, want in zip(umat(**kw), positional):
        np.testing.assert_array_equal(got, want)
    names = dict(kw, umat=umat, kw=kw, args=tuple(kw.values()), u=_zelkor.utility, a=np.arange(3, dtype=np.int32))
    by_name = "umat(%s)" % ", ".join("%s=%s" % (n, n) for n in NAMES)
    by_position = "umat(%s)" % ", ".join(NAMES)
    line("umat_lamina, 33 keywords written out", by_name, by_position, names, 20000)
    line("umat_lamina, umat(**kw) against umat(*args)", "umat(**kw)", "umat(*args)", names, 20000)
    line("utility.int_inlist(scalar=3, list=a, n=3)", "u.int_inlist(scalar=3, list=a, n=3)",
         "u.int_inlist(3, a, 3)", names, 200000)
    fmt = dict(kw, f="".format)
    t_kw, t_pos = best_times("f(%s)" % ", ".join("%s=%s" % (n, n) for n in NAMES), "f(%s)" % ", ".join(NAMES),
                             fmt, 20000, rounds=15)
    print("the interpreter's share: 33 keywords written out cost %.3f us more than 33 positional arguments "
          "(str.format, which takes the dictionary as it is)" % (1e6 * (t_kw - t_pos)))


if __name__ == "__main__":
    main()
