"""Scatter of one node block (every node of a 100 x 100 mesh of 8-node shells)
into the element columns with getnodesmotion, beside a vectorised NumPy gather
into the same layout (searchsorted for the node slots, einsum for the frame
turns).  Target: at most 0.5x the NumPy time.
Run by hand: python bench/bench_nodesmotion.py"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

usage.parser(__doc__).parse_args()  # first: -h and --help print the text above, an argument is refused

import timeit

import one_blas_thread  # before NumPy: one BLAS thread, its configuration printed
import numpy as np

import _zelkor

one_blas_thread.show()  # the BLAS libraries loaded since (the library's, SciPy's)


def mesh8(n):
    """Node numbers (8, n*n) of an n x n mesh of 8-node elements."""
    grid = (2 * n + 1)
    nodes = []
    for j in range(n):
        for i in range(n):
            c = lambda x, y: 1 + x + grid * y  # noqa: E731
            x, y = 2 * i, 2 * j
            nodes.append([c(x, y), c(x + 2, y), c(x + 2, y + 2), c(x, y + 2),
                          c(x + 1, y), c(x + 2, y + 1), c(x + 1, y + 2), c(x, y + 1)])
    return np.asfortranarray(np.array(nodes, np.int32).T)


def frames(rng, count):
    q, _ = np.linalg.qr(rng.standard_normal((count, 3, 3)))
    return np.asfortranarray(np.transpose(q, (1, 2, 0)))


def main():
    rng = np.random.default_rng(7)
    elemnodes = mesh8(100)
    nelem = elemnodes.shape[1]
    nodeid = np.unique(elemnodes).astype(np.int32)
    rng.shuffle(nodeid)
    ntraction = np.asfortranarray(rng.standard_normal((3, nodeid.size)))
    nrotation = np.asfortranarray(rng.standard_normal((3, nodeid.size)))
    tcurv = frames(rng, nelem)
    ti = np.asfortranarray(frames(rng, 8 * nelem).reshape(3, 3, 8, nelem, order="F"))

    ed, nd = _zelkor.elementdata, _zelkor.nodaldata
    ed.elemindices = None
    ed.elemnodes = elemnodes
    ed.nelem = nelem
    nd.ndof = 6
    nd.nodesmotion = np.zeros((6, 8, nelem), order="F")
    nd.tcurvmatrices = tcurv
    nd.tnodalmatrices = ti
    eh = _zelkor.elementhandling

    def numpy_gather():
        order = np.argsort(nodeid)
        pos = order[np.searchsorted(nodeid, elemnodes, sorter=order)]
        t = ntraction[:, pos]
        r = nrotation[:, pos]
        out = np.empty((6, 8, nelem), order="F")
        out[:3] = np.einsum("ije,jne->ine", tcurv, t, optimize=True)
        s = np.einsum("ijne,jne->ine", ti, r, optimize=True)
        s = np.einsum("jine,jne->ine", ti, s, optimize=True)
        out[3:] = np.einsum("ije,jne->ine", tcurv, s, optimize=True)
        return out

    eh.getnodesmotion(ntraction, nrotation, nodeid)
    expected = numpy_gather()
    assert np.allclose(nd.nodesmotion, expected, atol=1e-12), "the two gathers differ"

    ns = {"eh": eh, "a": ntraction, "b": nrotation, "ids": nodeid, "f": numpy_gather}
    ours = min(timeit.repeat("eh.getnodesmotion(a, b, ids)", globals=ns, number=20, repeat=5)) / 20
    theirs = min(timeit.repeat("f()", globals=ns, number=20, repeat=5)) / 20
    print("getnodesmotion, %d elements, %d nodes: %.3f ms" % (nelem, nodeid.size, ours * 1e3))
    print("NumPy searchsorted + einsum gather:       %.3f ms" % (theirs * 1e3))
    print("time ratio ours / NumPy = %.2f (target <= 0.5)" % (ours / theirs))
    ed.elemnodes = None
    nd.nodesmotion = nd.tcurvmatrices = nd.tnodalmatrices = None
    ed.nelem = nd.ndof = 0


if __name__ == "__main__":
    main()
