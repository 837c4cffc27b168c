"""Time of toplevel.vuel_truss on a block of 10^4 bars (the lumped-mass call
and the internal-force call), side by side with a vectorised NumPy computation
of the same masses, log-strain forces, nodal forces, internal energies and
stable increments.

Run by hand: python bench/bench_vuel_truss.py (with _zelkor installed)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np

import _zelkor
from fixtures.elements import A, E, RHO
from side_by_side import report

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)

NB = 10_000


def numpy_truss(coords, u):
    d = coords[:, 1] - coords[:, 0]
    l0 = np.sqrt(np.einsum("ij,ij->i", d, d))
    c = d / l0[:, None]
    amass = np.zeros((len(l0), 6, 6))
    amass[:, range(6), range(6)] = (0.5 * RHO * A * l0)[:, None]
    length = l0 + np.einsum("ij,ij->i", c, u[:, 3:] - u[:, :3])
    area = A * l0 / length
    kc = E * area / length
    dt = 0.99 * np.sqrt(RHO * A * l0 / kc)
    f = np.log(length / l0) * E * area
    rhs = np.concatenate([-f[:, None] * c, f[:, None] * c], axis=1)
    energy = np.zeros((len(l0), 12))
    energy[:, 2] = 0.5 * f * length
    svars = np.column_stack([length, f])
    return amass, rhs, dt, svars, energy


def main():
    rng = np.random.default_rng(1)
    a = rng.normal(size=(NB, 3))
    coords = np.asfortranarray(np.stack([a, a + rng.normal(size=(NB, 3))], axis=1))
    u = np.asfortranarray(rng.normal(scale=1e-3, size=(NB, 6)))
    z = np.zeros((NB, 6), order="F")
    common = dict(nsvars=2, props=np.array([E, RHO, A]), jprops=np.zeros(1, np.int32), coords=coords, u=u, du=z,
                  v=z, a=z, jtype=1, jelem=np.ones(NB, np.int32), time=[0.0, 0.0], period=1.0, dtimecur=1e-6,
                  dtimeprev=1e-6, kstep=1, kinc=1, dmassscalefactor=np.ones(NB), predef=np.zeros((NB, 2, 1, 2), order="F"),
                  jdltyp=0, adlmag=np.zeros(NB))
    mass = dict(common, lflags=np.array([17, 1, 1], np.int32))
    force = dict(common, lflags=np.array([17, 1, 2], np.int32))
    vuel = _zelkor.toplevel.vuel_truss

    amass = vuel(**mass)[1]
    rhs, _, dt, svars, energy = vuel(**force)
    ref = numpy_truss(coords, u)
    for got, want in zip((amass, rhs, dt, svars, energy), ref):
        np.testing.assert_allclose(got, want, rtol=1e-9, atol=1e-12)

    def ours():
        vuel(**mass)
        vuel(**force)

    idle = dict(common, lflags=np.array([16, 1, 2], np.int32))  # no request: the wrapper and its outputs
    names = {"ours": ours, "numpy_truss": numpy_truss, "coords": coords, "u": u, "vuel": vuel, "idle": idle}
    report("two calls without a request (wrapper, hidden outputs)", "NumPy vectorised", "vuel(**idle); vuel(**idle)",
           "numpy_truss(coords, u)", names, number=20, goal=0.5)
    report("vuel_truss (mass + force calls, 1e4 bars)", "NumPy vectorised", "ours()", "numpy_truss(coords, u)",
           names, number=20, goal=0.5)


if __name__ == "__main__":
    main()
