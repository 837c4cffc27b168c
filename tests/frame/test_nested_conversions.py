"""A scalar argument given as a sequence is converted from its first item;
a sequence that holds itself fails with RecursionError under the
interpreter's recursion limit instead of exhausting the C stack."""
import pytest

from conftest import run_python

# (call of routine f on the value x, the conversion's message)
CASES = [
    ("zk.math.dceil(x)", "_zelkor.math.dceil() 1st argument (a) can't be converted to double"),
    ("zk.utility.int_inc(x, 1)", "_zelkor.utility.int_inc() 1st argument (i) can't be converted to int"),
    ("zk.utility.cmplx_findlocation(x, np.ones(3, complex))",
     "_zelkor.utility.cmplx_findlocation() 1st argument (element) can't be converted to complex_double"),
]


@pytest.mark.parametrize("call, message", CASES, ids=["double", "int", "complex"])
def test_sequence_holding_itself(call, message):
    r = run_python("""
import sys, threading
import numpy as np
import _zelkor as zk

x = []
x.append(x)
def attempt():
    try:
        %s
    except RecursionError as e:
        print(str(e))
attempt()
sys.setrecursionlimit(20000)
attempt()
t = threading.Thread(target=attempt)
t.start()
t.join()
""" % call)
    assert r.returncode == 0, r.stderr[-2000:]
    assert r.stdout.splitlines() == [message] * 3


def test_nested_sequences_give_their_first_item(zk):
    assert zk.math.dceil([[[[2.5]]]]) == 3.0
    assert zk.utility.int_inc([[(4,)]], 1) == 5
    assert zk.utility.cmplx_findlocation([[1j]], [0, 1j, 2]) == 2
