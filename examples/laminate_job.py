"""A laminated plate analysed end to end through the job protocol, with no
finite-element solver: this script plays the solver's part.

It writes the four card files and a small input deck into a workspace, starts
the job with the job-event routine, drives a membrane strain ramp through one
integration point per ply of two material points (the damage framework's
gen_damage, as a USDFLD would call it, then the elastic lamina umat_lamina,
on a state vector of 40 values), prints the load path, the failure indices
per ply and mode, the points the predefined damage marked and the first-ply
failure, ends the job and shows that the job tables are released.

Without an argument the workspace is a new temporary directory (a workspace
whose name starts with - is written ./-name). Everything is written there,
including results.json (the numbers printed here) and, when matplotlib is
importable (bash tools/install-extra plot adds it to .venv), path.png: the
load path beside the failure indices of every ply.
"""
import os
import sys

if __name__ == "__main__":
    # The arguments, looked at before anything else is imported or written.
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
    import usage
    _parser = usage.parser(__doc__)
    _parser.add_argument("workspace", nargs="?", metavar="WORKSPACE", type=usage.makeable,
                         help="the folder the job writes (default: a new temporary directory)")
    _args = _parser.parse_args()

import json
import tempfile

import numpy as np

import _zelkor

tl = _zelkor.toplevel

# ---- the job ---------------------------------------------------------------------------

# one unidirectional material: E1 E2 E3 nu12 nu13 nu23 G12 G13 G23 (MPa) and the
# strengths Xt11 Xt22 Xt33 Xc11 Xc22 Xc33 X12 X13 X23 ILSS (MPa)
ELASTIC = [140000.0, 9000.0, 9000.0, 0.3, 0.3, 0.45, 4600.0, 4600.0, 3100.0]
STRENGTH = [1500.0, 50.0, 50.0, 1200.0, 200.0, 200.0, 80.0, 80.0, 60.0, 90.0]
# initiation criteria per mode (general, fibre, matrix, delamination, core):
# fibre by the maximum stress (1), matrix by Chang-Chang (6), the others off
CODES = [0, 1, 6, 0, 0]
MODES = ["general", "fibre", "matrix", "delamination", "core"]
ANGLES = [0.0, 90.0, 90.0, 0.0]  # [0/90]s, plies counted from the bottom
THICKNESS = 0.125                # mm per ply
SECID = 3

# two material points of the plate (an element each) and one predefined
# damage: a matrix crack zone of radius 5 mm around (10, 10) in ply 1
POINTS = {1: (12.0, 10.0, 0.0), 2: (40.0, 10.0, 0.0)}
DAMAGE_CENTRE, DAMAGE_RADIUS = (10.0, 10.0, 0.0), 5.0

EPS_END, NINC = 0.012, 40        # the membrane strain ramp of the loading step
NSTATV = 40                      # the damage block and nothing else
SHOW = (10, 20, 30, 40)          # increments whose indices are printed
POINT = 2                        # the material point whose load path and indices are shown

CARDS = {
    "StepCard": ("++Begin Step, StepID=2\n"
                 "+Verbose\n0\n"
                 "+Update, TYPE=INC\n1\n"
                 "++End Step\n"),
    "SectionCard": ("++Begin Section, SecID=%d\n"
                    "+Material\n1\n"
                    "+Orientation\n%s\n"
                    "+Thickness\n%g\n"
                    "++End Section\n") % (SECID, " ".join("%g" % a for a in ANGLES), THICKNESS),
    "MaterialCard": ("++Begin Material, MatID=1\n"
                     "+Elastic\n%s\n"
                     "+Strength\n%s\n"
                     "+Failure, TYPE=INITIATION\n%s\n"
                     "++End Material\n") % (" ".join("%g" % v for v in ELASTIC),
                                            " ".join("%g" % v for v in STRENGTH),
                                            " ".join(str(c) for c in CODES)),
    "DamageCard": ("++Begin Damage, DmgID=1\n"
                   "+Position\n%g %g %g 0.0\n"
                   "+Abstraction, TYPE=Matrix\n1 %g %g 0\n"
                   "++End Damage\n") % (DAMAGE_CENTRE + (DAMAGE_RADIUS, DAMAGE_RADIUS)),
}
DECK = ("*Heading\n"
        "[0/90]s plate under a membrane strain ramp\n"
        "*Step, name=Init, ZLK_INITIALIZATION\n*Static\n*End Step\n"
        "*Step, name=Load\n*Static\n*End Step\n")


def ply_strain(eps, angle):
    """Laminate strains (ex, ey, gxy) in the axes of a ply at angle degrees."""
    c, s = np.cos(np.radians(angle)), np.sin(np.radians(angle))
    ex, ey, gxy = eps
    return np.array([c * c * ex + s * s * ey + c * s * gxy,
                     s * s * ex + c * c * ey - c * s * gxy,
                     -2 * c * s * ex + 2 * c * s * ey + (c * c - s * s) * gxy])


def laminate_stress(sig, angle):
    """Ply stresses (s11, s22, s12) in the laminate axes (sx, sy, sxy)."""
    c, s = np.cos(np.radians(angle)), np.sin(np.radians(angle))
    s11, s22, s12 = sig
    return np.array([c * c * s11 + s * s * s22 - 2 * c * s * s12,
                     s * s * s11 + c * c * s22 + 2 * c * s * s12,
                     c * s * (s11 - s22) + (c * c - s * s) * s12])


def event(lop, kstep=0, kinc=0, time=(0.0, 0.0), dtime=0.0):
    tl.uexternaldb_iocontrol(lop, 0, list(time), dtime, kstep, kinc)


def plot_series(results):
    """The curves of path.png, from the numbers of results.json: Nx of the
    point of the load path against ex, and for every mode in use the failure
    index of each ply of that point against the ex of the stress it was
    evaluated on. Plies with the same index at every evaluation (the mirrored
    plies of a symmetric stack) share one curve."""
    point, increments = results["path"]["point"], results["path"]["increments"]
    nx = ([p["ex"] for p in increments], [p["Nx"] for p in increments])
    ex = [rec["ex"] for rec in results["indices"]]
    curves = []
    for m, code in enumerate(results["codes"]):
        if not code:
            continue
        for k, angle in enumerate(results["angles"], start=1):
            values = [rec["r"]["%d,%d" % (point, k)][m] for rec in results["indices"]]
            same = next((c for c in curves if c["mode"] == MODES[m] and c["index"] == values), None)
            if same:
                same["plies"].append(k)
            else:
                curves.append({"mode": MODES[m], "plies": [k], "angle": angle, "ex": ex, "index": values})
    return {"point": point, "nx": nx, "curves": curves, "fpf": results["fpf"]}


def draw(series):
    """One figure of two panels: Nx against ex, and the failure indices
    against ex with the line of index 1; the first-ply failure is marked in
    both. Returns the figure, or None when matplotlib is not importable."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        return None
    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.5), sharex=True)
    left.plot(*series["nx"], color="k", label="Nx")
    # a colour per ply (or plies sharing a curve), a line style per mode
    styles, colours = {"fibre": "-", "matrix": "--"}, {}
    for c in series["curves"]:
        plies = ", ".join(map(str, c["plies"]))
        colour = colours.setdefault(plies, "C%d" % len(colours))
        label = "%s %s (%g deg), %s" % ("ply" if len(c["plies"]) == 1 else "plies", plies, c["angle"], c["mode"])
        right.plot(c["ex"], c["index"], styles.get(c["mode"], ":"), color=colour, label=label)
    right.axhline(1.0, color="k", linewidth=0.8, label="index 1 (failure)")
    fpf = series["fpf"]
    if fpf:
        text = "first-ply failure: point %d, ply %d (%g deg), %s\nex = %.5f, Nx = %.1f N/mm" % (
            fpf["point"], fpf["ply"], fpf["angle"], fpf["mode"], fpf["ex"], fpf["Nx"])
        for ax, y in ((left, fpf["Nx"]), (right, 1.0)):
            ax.axvline(fpf["ex"], color="0.5", linewidth=0.8, linestyle=":")
            ax.plot([fpf["ex"]], [y], "o", color="k", label=text if ax is left else "first-ply failure")
        left.axvspan(fpf["ex"], series["nx"][0][-1], color="0.92", zorder=0,
                     label="beyond: the undamaged laminate\n(the plies are not degraded)")
    left.set_ylabel("membrane force Nx (N/mm)")
    right.set_ylabel("failure index (1 at failure)")
    for ax in (left, right):
        ax.set_xlabel("membrane strain ex (mm/mm)")
        ax.set_xlim(0.0, series["nx"][0][-1])
        ax.set_ylim(bottom=0.0)
        ax.grid(True, linewidth=0.3)
        ax.legend(loc="upper left", fontsize="small")
    left.set_title("load path of point %d" % series["point"])
    right.set_title("failure indices of point %d (on the stress of the increment before)" % series["point"],
                    fontsize="medium")
    fig.tight_layout()
    return fig


def write_plot(results, path):
    """path.png from the numbers of results.json; False when matplotlib is
    not importable."""
    fig = draw(plot_series(results))
    if fig is None:
        return False
    fig.savefig(path, dpi=100)
    import matplotlib.pyplot as plt
    plt.close(fig)
    return True


def main(workspace):
    os.makedirs(workspace, exist_ok=True)
    print("workspace:", workspace)
    for name, text in CARDS.items():
        with open(os.path.join(workspace, name + ".zlk"), "w") as f:
            f.write(text)
    with open(os.path.join(workspace, "plate.inp"), "w") as f:
        f.write(DECK)

    # ---- job start: deck scan and the four cards
    _zelkor.errorhandling.rsxerr(1)
    jd, sd, md = _zelkor.jobdata, _zelkor.sectiondata, _zelkor.materialdata
    jd.jobfilepath = os.path.join(workspace, "plate")
    jd.joboutdir = workspace
    event(0)
    stepid = jd.stepid.tolist()
    nplies, nsec = int(sd.nplies), int(sd.nsec)
    print("steps and their types:", stepid, "  sections:", sd.secidlist.tolist(), "  plies:", nplies)
    angles = sd.plyorientation[:, 0].copy()
    thick = sd.plythickness[:, 0].copy()
    constants = np.asfortranarray(md.peprops[:9, :, 0])
    amat = _zelkor.laminate.getamatrix(constants, angles, thick)
    # uniaxial membrane load: Ny = Nxy = 0 gives ey from the A matrix
    ratio = -amat[0, 1] / amat[1, 1]
    print("A11, A12, A22 (N/mm): %.1f %.1f %.1f   ey/ex = %.5f" % (amat[0, 0], amat[0, 1], amat[1, 1], ratio))

    # ---- the solver's part: one integration point per ply and material point
    state = {(noel, k): np.zeros(NSTATV) for noel in POINTS for k in range(1, nplies + 1)}
    stress = {key: np.zeros(3) for key in state}
    field = {key: np.zeros(5) for key in state}
    eye = np.eye(3)

    def increment(kstep, kinc, eps_old, eps_new, dtime):
        """One increment of every point: field variables, then the material."""
        time = [dtime * kinc, dtime * kinc]
        event(1, kstep, kinc, time, dtime)
        for (noel, k), sv in state.items():
            cmname = "PLY_l@%d@_s@%d@" % (k, SECID)
            tl.gen_damage(field[noel, k], sv, eye, eye, 1.0, time, dtime, cmname, noel, 1, 1, 1, kstep, kinc,
                          list(POINTS[noel]), overwrite_field=1, overwrite_statev=1)
            e0 = ply_strain(eps_old, angles[k - 1])
            de = ply_strain(eps_new, angles[k - 1]) - e0
            out = tl.umat_lamina(stress[noel, k], sv, 0.0, 0.0, 0.0, 0.0, np.zeros(3), np.zeros(3), 0.0, e0, de,
                                 time, dtime, 293.0, 0.0, [0.0], [0.0], cmname, 2, 1, [0.0], list(POINTS[noel]),
                                 eye, 1.0, 1.0, eye, eye, noel, 1, k, 1, [kstep, 0, 0, 0], kinc,
                                 overwrite_stress=1, overwrite_statev=1)
            assert out[0] is stress[noel, k] and out[1] is sv
        event(2, kstep, kinc, time, dtime)

    def resultant(noel):
        """Nx, Ny, Nxy of a material point from its ply stresses."""
        return sum(laminate_stress(stress[noel, k], angles[k - 1]) * thick[k - 1] for k in range(1, nplies + 1))

    def slots(noel, k, first, last):
        return state[noel, k][first - 1:last].tolist()

    # step 1, initialisation: the predefined damage marks the points inside it
    increment(1, 1, np.zeros(3), np.zeros(3), 1.0)
    marked = [(noel, k, MODES[m]) for (noel, k) in state for m in range(5) if state[noel, k][6 + m] >= 1.0]
    print("\nstep 1 (initialisation): ply and section from the material-name tags, slots 21 and 22:",
          sorted({tuple(slots(noel, k, 21, 22)) for noel, k in state}))
    print("predefined damage 1 marked:",
          ", ".join("point %d ply %d (%s)" % m for m in marked) if marked else "nothing")

    # step 2, loading: ex rises, ey follows from the A matrix
    deps = EPS_END / NINC
    path, indices = [], []
    eps_old = np.zeros(3)
    for kinc in range(1, NINC + 1):
        eps_new = np.array([kinc * deps, ratio * kinc * deps, 0.0])
        increment(2, kinc, eps_old, eps_new, 1.0 / NINC)
        # the indices of this increment were evaluated by gen_damage on the
        # ply stress stored at the end of the increment before
        indices.append({"kinc": kinc, "ex": float(eps_old[0]),
                        "r": {"%d,%d" % key: slots(*key, 13, 17) for key in state},
                        "flags": {"%d,%d" % key: slots(*key, 7, 12) for key in state}})
        n = resultant(POINT)
        path.append({"kinc": kinc, "ex": float(eps_new[0]), "ey": float(eps_new[1]), "Nx": float(n[0]),
                     "Ny": float(n[1])})
        eps_old = eps_new

    print("\nload path (point %d):\n  inc        ex         ey       Nx (N/mm)" % POINT)
    for p in path[::5] + [path[-1]]:
        print("  %3d  %9.6f  %9.6f  %10.2f" % (p["kinc"], p["ex"], p["ey"], p["Nx"]))

    print("\nfailure indices (slots 13-17) of point %d, evaluated at the start of an increment on the ply "
          "stress of the increment before (modes %s off):"
          % (POINT, ", ".join(MODES[m] for m in range(5) if not CODES[m])))
    for kinc in SHOW:
        rec = indices[kinc - 1]
        print("  increment %d (stress at ex = %.5f):" % (rec["kinc"], rec["ex"]))
        for k in range(1, nplies + 1):
            r = rec["r"]["%d,%d" % (POINT, k)]
            print("    ply %d (%3g deg)  " % (k, angles[k - 1])
                  + "  ".join("%s %.3f" % (MODES[m], r[m]) for m in range(5) if CODES[m]))

    # first-ply failure of the plate: the first evaluation with an index of 1
    # or more at any point (the largest such index; among equal ones that of
    # the point shown, POINT, so that the printout and the plot are of one
    # point, then the first point and ply); the other points whose ply and
    # mode reach that index in the same evaluation fail alike
    fpf = None
    for i, rec in enumerate(indices):
        hits = [(r[m], key, m) for key, r in rec["r"].items() for m in range(5) if r[m] >= 1.0]
        if not hits:
            continue
        value, key, m = max(hits, key=lambda h: (h[0], int(h[1].split(",")[0]) == POINT))
        noel, k = (int(v) for v in key.split(","))
        alike = sorted(int(other.split(",")[0]) for v, other, mode in hits
                       if v == value and mode == m and other != key and int(other.split(",")[1]) == k)
        ex0, before = (indices[i - 1]["ex"], indices[i - 1]["r"][key][m]) if i else (0.0, 0.0)
        # on this path the indices of these criteria grow linearly with the strain
        ex = ex0 + (1.0 - before) / (value - before) * (rec["ex"] - ex0)
        fpf = {"point": noel, "alike": alike, "ply": k, "angle": float(angles[k - 1]), "mode": MODES[m],
               "index": value, "ex_evaluated": rec["ex"], "ex": ex,
               "Nx": float((amat[0, 0] + amat[0, 1] * ratio) * ex), "increment": rec["kinc"]}
        break
    if fpf:
        alike = fpf["alike"]
        print("\nfirst-ply failure at point %d%s: ply %d (%g deg), %s mode, index %.3f on the stress at ex = %.5f"
              % (fpf["point"], " (point%s %s alike)" % ("s" * (len(alike) > 1), ", ".join(map(str, alike)))
                 if alike else "", fpf["ply"], fpf["angle"], fpf["mode"], fpf["index"], fpf["ex_evaluated"]))
        print("  index 1 reached at ex = %.6f, Nx = %.2f N/mm (linear between the last two evaluations)"
              % (fpf["ex"], fpf["Nx"]))
    else:
        print("\nno ply failed on this path")
    print("  umat_lamina does not degrade the plies in a step of this type: the path beyond is that of the "
          "undamaged laminate, so this is first-ply failure, not the ultimate load.")

    # ---- job end
    event(3)
    eh = _zelkor.errorhandling
    status, message = int(eh.errstat[()]), eh.errstring[()].decode().rstrip()
    print("\nfirst-error record after the job: status %d%s" % (status, (", " + message) if message else ""))
    released = {"jobdata.stepid": jd.stepid is None, "sectiondata.plyorientation": sd.plyorientation is None,
                "materialdata.peprops": md.peprops is None, "materialdata.psprops": md.psprops is None,
                "damagedata.matrixdds": _zelkor.damagedata.matrixdds is None}
    print("job tables released:", "yes" if all(released.values()) else released)

    # the load path of the point it names; the indices of every point and ply,
    # each record of the increment at whose start they were evaluated
    results = {"workspace": workspace, "stepid": stepid, "ratio": ratio, "amatrix": amat.tolist(),
               "path": {"point": POINT, "increments": path}, "indices": indices, "marked": marked, "fpf": fpf,
               "errstat": status, "errstring": message, "released": released, "codes": CODES,
               "angles": angles.tolist()}
    with open(os.path.join(workspace, "results.json"), "w") as f:
        json.dump(results, f, indent=1)
    if not write_plot(results, os.path.join(workspace, "path.png")):
        print("results:", os.path.join(workspace, "results.json"),
              "(no matplotlib: no plot; bash tools/install-extra plot adds it)")
        return status
    print("results:", os.path.join(workspace, "results.json"), "and path.png")
    return status


if __name__ == "__main__":
    ws = tempfile.mkdtemp(prefix="zelkor-job-") if _args.workspace is None else _args.workspace
    sys.exit(1 if main(os.path.abspath(ws)) else 0)
