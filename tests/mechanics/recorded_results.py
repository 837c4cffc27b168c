"""Results recorded bit for bit: the shape functions of the five element
modules (every node and ordinal, in and out of range, with the first-error
record they leave), the shape-function matrices of elementhandling and the
transverse stresses of layered shells over flat and curved, quadrilateral and
triangular elements, stacks of one to four plies, both normal-stress modes
and every integration point.  A rewrite of their code must give the same
numbers; test_recorded_results.py compares.  The inputs are literals and
uniform draws (see draw), so that no processor or BLAS kernel changes
them; the data keep the platform they were recorded on, which a
difference prints beside the running one.

Run as a script, it records them anew into data/recorded_results.json, with
the platform stamp of the installed extension's build tree: do so only after
a change of one of these results on purpose, from a fresh build
(bash tools/install):
.venv/bin/python tests/mechanics/recorded_results.py"""
import json
import os
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent))  # tests/, when run as a script
if __name__ == "__main__":
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
    import usage
    usage.parser(__doc__, "ZK_WHEEL_BUILD").parse_args()  # before anything is imported or written

import numpy as np  # noqa: E402
from fixtures.plies import CFRP_SHELL, GFRP  # noqa: E402

DATA = pathlib.Path(__file__).resolve().parent / "data" / "recorded_results.json"
PLATFORM = "_platform"  # the key of the platform the data were recorded on (tests/platform_info.py)

# Points inside, on the edge of and outside the reference elements.
POINTS = [(-1.0, 0.0, 1.0), (0.0, 0.0, 0.0), (0.25, -0.6, 0.7), (0.1, 0.2, -0.3), (1.0, 1.0, 1.0),
          (-0.9, 0.45, 0.05), (1.5, -2.0, 0.3), (1.0 / 3.0, 1.0 / 7.0, -1.0 / 11.0)]
# element module: (coordinates, nodes, derivative orders)
ELEMENTS = {"truss3": (1, 3, 1), "tria6": (2, 6, 2), "quad4": (2, 4, 1), "quad8": (2, 8, 2), "hex8": (3, 8, 2)}


def _bits(values):
    return [float(v).hex() for v in np.ravel(np.asarray(values, float), order="F")]


def _record_state(zk):
    """(status, message) of the first-error record, then cleared."""
    eh = zk.errorhandling
    status = int(eh.errstat[()])
    state = [status, eh.errstring[()].decode().rstrip() if status else ""]
    eh.rsxerr(1)
    return state


def _calls(name, dims, nodes, orders):
    """(routine, node, ordinals...) of every value and derivative: nodes and
    ordinals 0 to one beyond their range (truss3's first derivative takes no
    ordinal)."""
    ordinals = [()] if name == "truss3" else [(d,) for d in range(dims + 2)]
    for inode in range(nodes + 2):
        yield ("sf", inode)
        for o in ordinals:
            yield ("firstderivsf", inode, *o)
        if orders == 2:
            for d in range(dims + 2):
                for dd in range(dims + 2):
                    yield ("secondderivsf", inode, d, dd)


def shape_functions(zk):
    """Every call in range at every point; those out of range, which give 0
    and a record whatever the point, at the first point."""
    out = {}
    zk.errorhandling.rsxerr(1)
    for name, (dims, nodes, orders) in ELEMENTS.items():
        module = getattr(zk, name)
        rows = []
        for k, point in enumerate(POINTS):
            for routine, inode, *o in _calls(name, dims, nodes, orders):
                inside = 1 <= inode <= nodes and all(1 <= d <= dims for d in o)
                if inside or k == 0:
                    r = getattr(module, name + routine)(*point[:dims], inode, *o)
                    rows.append([k, routine, inode, *o, r.hex(), _record_state(zk)])
        out[name] = rows
    eh = zk.elementhandling
    for name, dims in (("tria6", 2), ("quad4", 2), ("quad8", 2), ("hex8", 3)):
        out[name + "shapefunmatrix"] = [_bits(getattr(eh, name + "shapefunmatrix")(*p[:dims])) for p in POINTS]
    return out


PLIES = [CFRP_SHELL, GFRP]
QUAD = np.array([[-1, -1], [1, -1], [1, 1], [-1, 1], [0, -1], [1, 0], [0, 1], [-1, 0]], float)
TRIA = np.array([[0, 0], [1, 0], [0, 1], [0.5, 0], [0.5, 0.5], [0, 0.5]], float)


def draw(rng, scale, size):
    """Random values in [-2 scale, 2 scale): uniform draws, an integer
    times 2**-53 put on the interval by one product and one sum (normal
    draws may take the C library's exp or log1p, whose bits the processor
    may change)."""
    return rng.uniform(-2.0 * scale, 2.0 * scale, size)


def _transverse_tables(rng, kind, nplies, curvatures, spt=3, nelem=2):
    """One section of nplies plies, element 1 of the given kind (a distorted
    reference element in space) with random motion and section stresses."""
    nodes = TRIA if kind == 8 else QUAD
    nn, ns = 8, 1
    coords = np.zeros((3, nn, nelem), order="F")
    motion = np.zeros((6, nn, nelem), order="F")
    coords[:2, :len(nodes), 0] = (nodes * [2.0, 1.5] + [1.0, -0.5] + draw(rng, 0.05, nodes.shape)).T
    coords[2, :len(nodes), 0] = draw(rng, 0.02, len(nodes))
    motion[:5, :len(nodes), 0] = draw(rng, 1e-3, (5, len(nodes)))
    t = rng.uniform(0.05, 0.2, nplies)
    zf = np.concatenate([[0.0], np.cumsum(t)]) - t.sum() / 2
    z = np.sort(np.concatenate([zf, (zf[1:] + zf[:-1]) / 2]))
    nz, ni = 2 * nplies + 1, spt * nplies
    kinds = np.zeros(nelem, np.int32)
    kinds[0] = kind
    curv = np.zeros((2, nelem), order="F")
    curv[:, 0] = curvatures
    h = rng.uniform(1.0, 5.0, (2, 2))
    mats = [PLIES[k % 2] for k in range(nplies)]
    return dict(tnormalstress=np.zeros((nz, nelem), order="F"), tshearstress=np.zeros((ni, 2, 4, nelem), order="F"),
                nodalcoords=coords, nodesmotion=motion,
                sestress=np.asfortranarray(draw(rng, 30.0, (6, ni, 4, nelem))),
                sehmatrix=np.asfortranarray((h + h.T)[:, :, None]),
                sefmatrix=np.asfortranarray(draw(rng, 1.0, (nz, 4, ns))),
                plyorientation=rng.choice([0.0, 90.0, 45.0, -30.0], size=(nplies, 1)),
                plythickness=t[:, None].copy(), plyzcoord=z[:, None].copy(),
                plyelastic=np.asfortranarray(np.array(mats, float).T[:, :, None]),
                elemsectionpoints=np.full(nelem, spt, np.int32), elemcurvatures=curv, elemkind=kinds,
                sectionlist=np.ones((nplies, 1), np.int32))


def transverse_stresses(zk):
    rng = np.random.default_rng(20261214)
    out = []
    zk.errorhandling.rsxerr(1)
    for kind in (5, 8):
        for nplies in (1, 2, 4):
            for curvatures in ((0.0, 0.0), (0.02, -0.01), (1e-5, 0.0)):
                tables = _transverse_tables(rng, kind, nplies, curvatures)
                for itnsflag in (1, 2):
                    for gpid in (1, 2, 3, 4):
                        s33, tau = zk.elementhandling.getshelltransversestresses(
                            elemid=1, gpid=gpid, secid=1, itnsflag=itnsflag, itshrflag=1, **tables)
                        # the second element column stays empty
                        assert not s33[:, 1:].any() and not tau[:, :, :, 1:].any()
                        out.append([kind, nplies, list(curvatures), itnsflag, gpid, _bits(s33[:, 0]),
                                    _bits(tau[:, :, :, 0]), _record_state(zk)])
    return out


def _dump(value, indent=""):
    """JSON of the results with one table row a line."""
    if isinstance(value, str):
        return json.dumps(value)
    if isinstance(value, dict):
        items = ["%s %s: %s" % (indent, json.dumps(k), _dump(v, indent + " ")) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + indent + "}"
    return "[\n" + ",\n".join(indent + " " + json.dumps(r) for r in value) + "\n" + indent + "]"


def results(zk):
    return {"shape_functions": shape_functions(zk), "transverse_stresses": transverse_stresses(zk)}


if __name__ == "__main__":
    import _zelkor
    import build_tree
    import platform_info
    try:  # the platform stamp needs the build tree's data: before the work
        platform = platform_info.running()
    except build_tree.MissingBuildData as e:
        sys.exit("tests/mechanics/recorded_results.py: nothing recorded: %s" % e)
    DATA.parent.mkdir(exist_ok=True)
    DATA.write_text(_dump({PLATFORM: platform, **results(_zelkor)}) + "\n")
    print("recorded", DATA)
