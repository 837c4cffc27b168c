"""A short job: calls a few routines of _zelkor and prints what they return."""
import numpy as np

import _zelkor

u = _zelkor.utility
err = getattr(_zelkor, "__zelkor_error")

print("_zelkor", _zelkor.__version__)
plies = np.array([0, 45, -45, 90], dtype=np.int32)
print("is 45 among the ply angles?", bool(u.int_inlist(45, plies, plies.size)))
print("position of -45:", u.int_findlocation(-45, plies))
print("position of 30 (not there):", u.int_findlocation(30, plies))
print("strain 0.004 within [0, 0.005]?", bool(u.real_bounded(0.004, 0.0, 0.005)))
print("swap:", u.real_swap(1.5, 2.5))
try:
    u.int_findlocation(-45, plies, 7)
except err as e:
    print("refused before the call:", e)
