"""Resin fatigue life: cycles to failure from the equivalent stress range and the
life update of a number of cycles."""
import numpy as np


def life_oracle(eq_min, eq_max, aw, ew, dn, life, rc):
    m = (1 - rc) / (1 + rc)
    eq_m, eq_a = (eq_max + eq_min) / 2, (eq_max - eq_min) / 2
    if eq_m == 0:
        f = m * eq_a / (m + eq_a)
    elif eq_a / eq_m >= 0 or abs(eq_a / eq_m) >= abs(m):
        f = m * eq_a / ((1 - eq_m) * m + eq_a)
    else:
        f = m * abs(rc) * eq_a / ((eq_m + abs(rc)) * m - eq_a)
    nf = (f / aw) ** (1 / ew)
    return nf, min(1.0, max(life, life + float(np.float32(dn)) / nf))
