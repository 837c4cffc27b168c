"""Times of micromechanics routines side by side with NumPy doing the same
formulas on the same data:

  * one sequence of three calls: the Eshelby tensor of a circular fibre, the
    Mori-Tanaka strain concentration tensor of the fibre, and the effective
    stiffness from the dual equation;
  * the Mori-Tanaka scheme (phases, tensors, engineering constants);
  * the self-consistent scheme CSCS iterated to convergence.

Run by hand after `bash tools/run-tests`: .venv/bin/python bench/bench_micromechanic.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import timeit

import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np

import _zelkor
from fixtures.micromechanics import CARBON_FIBRE, CARBON_MATRIX
from oracles.micromechanics import dilute, mori_tanaka

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

ROUNDS = 7
NUMBER = 2000


def best_times(statements, names):
    """Best time per call of each statement, measured in alternation so that
    all see the same machine load."""
    best = [float("inf")] * len(statements)
    for _ in range(ROUNDS):
        for k, st in enumerate(statements):
            best[k] = min(best[k], timeit.timeit(st, globals=names, number=NUMBER) / NUMBER)
    return best


def cylinder_eshelby(nu, a=1.0):
    """Eshelby tensor of an elliptic cylinder along axis 1 (Voigt order)."""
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
    return s


def host_cylinder_eshelby(cm, r=1.0):
    """Eshelby tensor of a circular cylinder along 1 in a transversely isotropic host."""
    c12, c22, c23 = cm[0, 1], cm[1, 1], cm[1, 2]
    s = np.zeros((6, 6))
    s[1, 0] = s[2, 0] = c12 / (2 * c22)
    s[1, 1] = s[2, 2] = (5 * c22 + c23) / (8 * c22)
    s[1, 2] = s[2, 1] = (3 * c23 - c22) / (8 * c22)
    s[3, 3] = (3 * c22 - c23) / (4 * c22)
    s[4, 4] = r / (1 + r)
    s[5, 5] = 1 / (1 + r)
    return s


def numpy_sequence(nu, cf, cm, c):
    """The same three steps in NumPy: Eshelby tensor of kind 1 (ratio 1),
    T = (I + S Cm^-1 (Cf - Cm))^-1, A = T ((1 - c) I + c T)^-1, C = Cm + c (Cf - Cm) A."""
    amt = mori_tanaka(dilute(cylinder_eshelby(nu), cf, cm), c)
    return cm + c * (cf - cm) @ amt


def numpy_phases(fibre, matrix):
    """Compliances of the transversely isotropic fibre and the isotropic matrix."""
    e1, e2, g12, g23, nu12 = fibre
    sf = np.diag([1 / e1, 1 / e2, 1 / e2, 1 / g23, 1 / g12, 1 / g12])
    sf[0, 1] = sf[1, 0] = sf[0, 2] = sf[2, 0] = -nu12 / e1
    sf[1, 2] = sf[2, 1] = -(e2 / (2 * g23) - 1) / e2
    em, num = matrix
    sm = np.full((3, 3), -num / em)
    np.fill_diagonal(sm, 1 / em)
    sm = np.block([[sm, np.zeros((3, 3))], [np.zeros((3, 3)), np.eye(3) * 2 * (1 + num) / em]])
    return sf, sm


def numpy_constants(s):
    e1, e2 = 1 / s[0, 0], 1 / s[1, 1]
    return np.array([e1, e2, 1 / s[2, 2], 1 / s[3, 3], 1 / s[4, 4], 1 / s[5, 5],
                     -e2 * s[1, 2], -e1 * s[0, 2], -e1 * s[0, 1]])


def numpy_moritanaka(fibre, matrix, vf):
    sf, sm = numpy_phases(fibre, matrix)
    cf, cm = np.linalg.inv(sf), np.linalg.inv(sm)
    nu = -sm[0, 1] / sm[0, 0]
    a = mori_tanaka(dilute(cylinder_eshelby(nu), cf, cm), vf)
    return numpy_constants(np.linalg.inv(cm + vf * (cf - cm) @ a))


def numpy_cscs(fibre, matrix, vf, maxit=200, threshold=1e-8):
    sf, sm = numpy_phases(fibre, matrix)
    cf, cm = np.linalg.inv(sf), np.linalg.inv(sm)
    ceff, aprev = cm, np.zeros((6, 6))
    for _ in range(maxit):
        s = host_cylinder_eshelby(ceff)
        a = dilute(s, cf, ceff)
        if not (np.abs(a - aprev) > threshold).any():
            break
        ceff = cm + vf * (cf - cm) @ a
        aprev = a
    return numpy_constants(np.linalg.inv(cm + vf * (cf - cm) @ a))


def main():
    mm = _zelkor.micromechanic
    nu = float(CARBON_MATRIX[1])
    cf = np.asfortranarray(np.linalg.inv(mm.getvoigtcompliancematrix(CARBON_FIBRE)))
    sm = mm.getphasereduction(CARBON_FIBRE, CARBON_MATRIX, 0.6)[1]
    cm = np.asfortranarray(np.linalg.inv(sm))
    c = 0.6

    def ours(nu, cf, cm, c):
        s = mm.geteshelbytensor(1, 1.0, nu)
        a = mm.getstrainconcentrationtensor(s, cf, cm, c, 3)
        return mm.getaveragescfromdualequation(a, cf, cm, c)

    fibre, matrix, vf = CARBON_FIBRE.tolist(), CARBON_MATRIX.tolist(), 0.6
    assert np.allclose(ours(nu, cf, cm, c), numpy_sequence(nu, cf, cm, c), rtol=1e-12)
    assert np.allclose(mm.moritanaka(fibre, matrix, vf), numpy_moritanaka(fibre, matrix, vf), rtol=1e-12)
    assert np.allclose(mm.cscs(fibre, matrix, vf), numpy_cscs(fibre, matrix, vf), rtol=1e-10)
    assert _zelkor.errorhandling.errstat == 0  # the iteration converged
    names = {"ours": ours, "numpy_sequence": numpy_sequence, "nu": nu, "cf": cf, "cm": cm, "c": c,
             "mm": mm, "numpy_moritanaka": numpy_moritanaka, "numpy_cscs": numpy_cscs,
             "fibre": fibre, "matrix": matrix, "vf": vf}
    rows = [("Eshelby, Mori-Tanaka tensor, dual equation", "ours(nu, cf, cm, c)", "numpy_sequence(nu, cf, cm, c)"),
            ("moritanaka", "mm.moritanaka(fibre, matrix, vf)", "numpy_moritanaka(fibre, matrix, vf)"),
            ("cscs (converged)", "mm.cscs(fibre, matrix, vf)", "numpy_cscs(fibre, matrix, vf)")]
    times = best_times([st for row in rows for st in row[1:]], names)
    print("%-44s %12s %12s %8s" % ("routine", "ours [us]", "numpy [us]", "ratio"))
    for k, (name, _, _) in enumerate(rows):
        t_ours, t_np = times[2 * k], times[2 * k + 1]
        print("%-44s %12.2f %12.2f %8.3f" % (name, t_ours * 1e6, t_np * 1e6, t_ours / t_np))
    print("ratio = our time / NumPy's time (goal: <= 0.25)")


if __name__ == "__main__":
    main()
