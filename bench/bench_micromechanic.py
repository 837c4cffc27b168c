"""Time of one micromechanics sequence, side by side with NumPy doing the same
three steps on the same data: the Eshelby tensor of a circular fibre, the
Mori-Tanaka strain concentration tensor of the fibre, and the effective
stiffness from the dual equation.

Run by hand after `bash tools/run-tests`: .venv/bin/python bench/bench_micromechanic.py
"""
import timeit

import numpy as np

import _zelkor

ROUNDS = 7
NUMBER = 20000


def best_times(statements, names):
    """Best time per call of each statement, measured in alternation so that
    all see the same machine load."""
    best = [float("inf")] * len(statements)
    for _ in range(ROUNDS):
        for k, st in enumerate(statements):
            best[k] = min(best[k], timeit.timeit(st, globals=names, number=NUMBER) / NUMBER)
    return best


def numpy_sequence(nu, cf, cm, c, eye=np.eye(6)):
    """The same three steps in NumPy: Eshelby tensor of kind 1 (ratio 1),
    T = (I + S Cm^-1 (Cf - Cm))^-1, A = T ((1 - c) I + c T)^-1, C = Cm + c (Cf - Cm) A."""
    a = 1.0
    f = 1.0 / (2.0 * (1.0 - nu))
    b = 1.0 - 2.0 * nu
    p = 1.0 + a
    s = np.zeros((6, 6))
    s[1, 1] = f * ((1 + 2 * a) / p ** 2 + b / p)
    s[2, 2] = f * ((a * a + 2 * a) / p ** 2 + b * a / p)
    s[1, 2] = f * (1 / p ** 2 - b / p)
    s[2, 1] = f * (a * a / p ** 2 - b * a / p)
    s[1, 0] = 2 * nu * f / p
    s[2, 0] = 2 * nu * f * a / p
    s[3, 3] = 2 * f * ((1 + a * a) / (2 * p ** 2) + b / 2)
    s[4, 4] = a / p
    s[5, 5] = 1 / p
    t = np.linalg.inv(eye + s @ np.linalg.inv(cm) @ (cf - cm))
    amt = t @ np.linalg.inv((1 - c) * eye + c * t)
    return cm + c * (cf - cm) @ amt


def main():
    mm = _zelkor.micromechanic
    nu = 0.35
    cf = np.asfortranarray(np.linalg.inv(mm.getvoigtcompliancematrix([230.0, 15.0, 24.0, 5.5, 0.2])))
    sm = mm.getphasereduction([230.0, 15.0, 24.0, 5.5, 0.2], [3.5, nu], 0.6)[1]
    cm = np.asfortranarray(np.linalg.inv(sm))
    c = 0.6

    def ours(nu, cf, cm, c):
        s = mm.geteshelbytensor(1, 1.0, nu)
        a = mm.getstrainconcentrationtensor(s, cf, cm, c, 3)
        return mm.getaveragescfromdualequation(a, cf, cm, c)

    assert np.allclose(ours(nu, cf, cm, c), numpy_sequence(nu, cf, cm, c), rtol=1e-12)
    names = {"ours": ours, "numpy_sequence": numpy_sequence, "nu": nu, "cf": cf, "cm": cm, "c": c}
    t_ours, t_np = best_times(["ours(nu, cf, cm, c)", "numpy_sequence(nu, cf, cm, c)"], names)
    print("%-44s %12s %12s %8s" % ("sequence", "ours [us]", "numpy [us]", "ratio"))
    print("%-44s %12.2f %12.2f %8.3f" % ("Eshelby, Mori-Tanaka tensor, dual equation", t_ours * 1e6, t_np * 1e6,
                                         t_ours / t_np))
    print("ratio = our time / NumPy's time (goal: <= 0.25)")


if __name__ == "__main__":
    main()
