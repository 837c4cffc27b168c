"""The example job (examples/laminate_job.py) run in a fresh interpreter and
checked against classical lamination theory computed here from the card
files it wrote; its plot against the numbers it printed."""
import json
import re
import runpy
import subprocess
import sys
import types
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "examples" / "laminate_job.py"
MODES = ["general", "fibre", "matrix", "delamination", "core"]


def card_values(path, keyword):
    """The numbers of the record after the first record that begins with keyword."""
    lines = path.read_text().splitlines()
    k = next(i for i, line in enumerate(lines) if line.split(",")[0].strip().lower() == keyword.lower())
    return [float(v) for v in lines[k + 1].split()]


class Oracle:
    """Ply stresses and failure indices of a symmetric laminate under a
    uniaxial membrane load (Ny = Nxy = 0), per unit strain ex."""

    def __init__(self, ws):
        e = card_values(ws / "MaterialCard.zlk", "+Elastic")
        self.x = card_values(ws / "MaterialCard.zlk", "+Strength")
        self.codes = [int(c) for c in card_values(ws / "MaterialCard.zlk", "+Failure")]
        self.angles = card_values(ws / "SectionCard.zlk", "+Orientation")
        t = card_values(ws / "SectionCard.zlk", "+Thickness")[0]
        e1, e2, nu12, g12 = e[0], e[1], e[3], e[6]
        nu21 = nu12 * e2 / e1
        f = 1.0 - nu12 * nu21
        self.q = np.array([[e1 / f, nu12 * e2 / f, 0], [nu12 * e2 / f, e2 / f, 0], [0, 0, g12]])
        self.a = sum(self.qbar(th) * t for th in self.angles)
        self.ratio = -self.a[0, 1] / self.a[1, 1]

    def rotation(self, theta):
        """Strain transformation (ex, ey, gxy) -> (e1, e2, g12) of a ply at theta degrees."""
        c, s = np.cos(np.radians(theta)), np.sin(np.radians(theta))
        return np.array([[c * c, s * s, c * s], [s * s, c * c, -c * s], [-2 * c * s, 2 * c * s, c * c - s * s]])

    def qbar(self, theta):
        r = self.rotation(theta)
        return r.T @ self.q @ r

    def ply_stress(self, ex, k):
        return self.q @ self.rotation(self.angles[k - 1]) @ np.array([ex, self.ratio * ex, 0.0])

    def indices(self, ex, k):
        """Fibre by the maximum stress (code 1), matrix by Chang-Chang (code 6)."""
        assert self.codes == [0, 1, 6, 0, 0]
        s11, s22, s12 = self.ply_stress(ex, k)
        xt11, xt22, xc11, xc22, x12 = self.x[0], self.x[1], self.x[3], self.x[4], self.x[6]
        fibre = abs(s11 / (xt11 if s11 > 0 else xc11))
        matrix = np.hypot(s22 / (xt22 if s22 > 0 else xc22), s12 / x12)
        return [0.0, fibre, matrix, 0.0, 0.0]

    def first_ply_failure(self):
        """(ex, ply, mode) where the first index reaches 1: the indices are linear in ex."""
        return min((1.0 / self.indices(1.0, k)[m], k, MODES[m]) for k in range(1, len(self.angles) + 1)
                   for m in (1, 2))


@pytest.fixture(scope="module")
def run(tmp_path_factory):
    ws = tmp_path_factory.mktemp("job")
    cwd = tmp_path_factory.mktemp("cwd")
    proc = subprocess.run([sys.executable, str(SCRIPT), str(ws)], capture_output=True, text=True, timeout=120,
                          cwd=cwd)
    results = json.loads((ws / "results.json").read_text()) if (ws / "results.json").exists() else None
    return proc, ws, cwd, results


def test_runs_cleanly_and_releases_the_job(run):
    proc, ws, cwd, results = run
    assert proc.returncode == 0, proc.stdout[-2000:] + proc.stderr[-2000:]
    assert str(ws) in proc.stdout and "first-ply failure" in proc.stdout
    assert results["errstat"] == 0
    assert results["released"] and all(results["released"].values())
    assert results["stepid"] == [0, 1]
    assert not any(cwd.iterdir())  # everything went into the workspace


def test_path_follows_the_a_matrix(run, job):
    proc, ws, _, results = run
    oracle = Oracle(ws)
    assert results["ratio"] == pytest.approx(oracle.ratio, rel=1e-12)
    np.testing.assert_allclose(results["amatrix"], oracle.a, rtol=1e-12, atol=1e-9)
    # the load path names its point: the one the job prints
    assert results["path"]["point"] == job.POINT
    assert "\nload path (point %d):\n" % job.POINT in proc.stdout
    path = results["path"]["increments"]
    assert [p["kinc"] for p in path] == list(range(1, job.NINC + 1))
    ex = np.array([p["ex"] for p in path])
    np.testing.assert_allclose(ex, job.EPS_END * np.arange(1, job.NINC + 1) / job.NINC, rtol=1e-12)
    np.testing.assert_allclose([p["ey"] for p in path], oracle.ratio * ex, rtol=1e-12)
    # the resultants from the ply stresses of umat_lamina
    np.testing.assert_allclose([p["Nx"] for p in path], oracle.a[0, 0] * ex + oracle.a[0, 1] * oracle.ratio * ex,
                               rtol=1e-10)
    np.testing.assert_allclose([p["Ny"] for p in path], 0.0, atol=1e-9 * path[-1]["Nx"])


def test_indices_per_ply_and_mode(run, job):
    _, ws, _, results = run
    oracle = Oracle(ws)
    history = results["indices"]
    # each record names its increment, evaluated on the stress at the end of
    # the increment before (no strain before the first)
    assert [rec["kinc"] for rec in history] == list(range(1, job.NINC + 1))
    np.testing.assert_allclose([rec["ex"] for rec in history],
                               job.EPS_END * np.arange(job.NINC) / job.NINC, rtol=1e-12, atol=0)
    keys = history[0]["r"].keys()
    for key in keys:
        ply = int(key.split(",")[1])
        r = np.array([rec["r"][key] for rec in history])
        # never falling along the monotone path
        assert (np.diff(r, axis=0) >= -1e-12).all(), key
        expected = np.array([oracle.indices(rec["ex"], ply) for rec in history])
        np.testing.assert_allclose(r, expected, rtol=1e-10, atol=1e-12, err_msg=key)


def test_first_ply_failure_within_one_increment(run, job):
    proc, ws, _, results = run
    ex, ply, mode = Oracle(ws).first_ply_failure()
    fpf = results["fpf"]
    step = job.EPS_END / job.NINC
    assert fpf["mode"] == mode == "matrix"
    assert Oracle(ws).angles[fpf["ply"] - 1] == Oracle(ws).angles[ply - 1] == 90.0
    assert ex <= fpf["ex_evaluated"] <= ex + step
    assert fpf["ex"] == pytest.approx(ex, rel=1e-9)
    oracle = Oracle(ws)
    assert fpf["Nx"] == pytest.approx((oracle.a[0, 0] + oracle.a[0, 1] * oracle.ratio) * ex, rel=1e-9)
    # every point is strained alike: the failure is named at the point the
    # job prints and plots, the others fail alike
    assert fpf["point"] == job.POINT and fpf["alike"] == sorted(set(job.POINTS) - {job.POINT})
    others = ", ".join(map(str, fpf["alike"]))
    assert "\nfirst-ply failure at point %d (point %s alike): ply %d (90 deg), matrix mode" % (
        job.POINT, others, fpf["ply"]) in proc.stdout


def test_predefined_damage_marks_its_point(run):
    _, _, _, results = run
    # the matrix damage lies around point 1, in ply 1 only
    assert results["marked"] == [[1, 1, "matrix"]]
    history = results["indices"]
    for key, flags in history[0]["flags"].items():
        assert flags[2] == (1.0 if key == "1,1" else 0.0), key
    # no failure flag comes from the loading before first-ply failure
    (before,) = [rec for rec in history if rec["kinc"] == results["fpf"]["increment"] - 1]
    assert sum(sum(f) for f in before["flags"].values()) == 1.0


@pytest.fixture(scope="module")
def job():
    """The example's module, for the functions that draw its plot."""
    return types.SimpleNamespace(**runpy.run_path(str(SCRIPT), run_name="laminate_job"))


def printed_indices(stdout):
    """{increment: (ex, {ply: {mode: index}})} of the failure indices the job printed."""
    shown, current = {}, None
    for line in stdout.splitlines():
        m = re.fullmatch(r"  increment (\d+) \(stress at ex = (\S+)\):", line)
        if m:
            current = shown[int(m[1])] = (float(m[2]), {})
            continue
        m = re.fullmatch(r"    ply (\d+) \( *(\S+) deg\)  (.*)", line)
        if m and current:
            pairs = m[3].split()
            current[1][int(m[1])] = {pairs[i]: float(pairs[i + 1]) for i in range(0, len(pairs), 2)}
    return shown


def test_plot_data_are_the_printed_numbers(run, job):
    proc, _, _, results = run
    series = job.plot_series(results)
    path = results["path"]["increments"]
    assert series["point"] == results["path"]["point"] == job.POINT
    assert series["nx"] == ([p["ex"] for p in path], [p["Nx"] for p in path])
    assert series["fpf"] == results["fpf"]
    # every ply once per mode in use, and a curve shared only by plies whose indices are equal
    in_use = [m for m, code in zip(MODES, results["codes"]) if code]
    assert sorted({c["mode"] for c in series["curves"]}) == sorted(in_use) == ["fibre", "matrix"]
    nplies = len(results["angles"])
    for mode in in_use:
        plies = sorted(k for c in series["curves"] if c["mode"] == mode for k in c["plies"])
        assert plies == list(range(1, nplies + 1)), mode
    history = results["indices"]
    for c in series["curves"]:
        m = MODES.index(c["mode"])
        assert c["ex"] == [rec["ex"] for rec in history]
        for k in c["plies"]:
            assert c["angle"] == results["angles"][k - 1]
            assert c["index"] == [rec["r"]["%d,%d" % (job.POINT, k)][m] for rec in history], (k, c["mode"])
    # the numbers printed at the shown increments lie on the curves (to their three decimals)
    shown = printed_indices(proc.stdout)
    assert sorted(shown) == list(job.SHOW)
    at = {rec["kinc"]: i for i, rec in enumerate(history)}  # the record of an increment
    for kinc, (ex, plies) in shown.items():
        assert sorted(plies) == list(range(1, nplies + 1))
        for c in series["curves"]:
            assert c["ex"][at[kinc]] == pytest.approx(ex, abs=5e-6)
            for k in c["plies"]:
                assert abs(c["index"][at[kinc]] - plies[k][c["mode"]]) <= 5e-4, (kinc, k, c["mode"])
    # the first-ply failure lies where the curve of its ply and mode crosses 1
    fpf = series["fpf"]
    curve = next(c for c in series["curves"] if c["mode"] == fpf["mode"] and fpf["ply"] in c["plies"])
    i = at[fpf["increment"]]
    assert curve["index"][i - 1] < 1.0 <= curve["index"][i] == fpf["index"]
    assert curve["ex"][i - 1] < fpf["ex"] <= curve["ex"][i]


def test_plot_is_written_when_matplotlib_is_importable(run, job):
    proc, ws, _, results = run
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        assert not (ws / "path.png").exists()
        assert "no matplotlib: no plot; bash tools/install-extra plot adds it" in proc.stdout
        return
    png = (ws / "path.png").read_bytes()
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    assert "and path.png" in proc.stdout
    # what is drawn: Nx beside the indices, index 1 and the first-ply failure in both panels
    series = job.plot_series(results)
    fig = job.draw(series)
    try:
        left, right = fig.axes
        for ax in (left, right):
            assert ax.get_xlabel() == "membrane strain ex (mm/mm)"
        assert left.get_ylabel() == "membrane force Nx (N/mm)"
        assert right.get_ylabel().startswith("failure index")
        fpf = series["fpf"]
        lines = {ax: [line.get_xydata().tolist() for line in ax.get_lines()] for ax in (left, right)}
        assert np.column_stack(series["nx"]).tolist() in lines[left]
        assert [[fpf["ex"], fpf["Nx"]]] in lines[left]
        for c in series["curves"]:
            assert np.column_stack([c["ex"], c["index"]]).tolist() in lines[right]
        assert [[fpf["ex"], 1.0]] in lines[right]
        # the panels are of the point shown, and so is the first-ply failure marked in them
        assert left.get_title() == "load path of point %d" % job.POINT == "load path of point %d" % fpf["point"]
        assert "first-ply failure: point %d, ply %d (90 deg), matrix\n" % (fpf["point"], fpf["ply"]) in \
            left.get_legend_handles_labels()[1][1]
        (one,) = [line for line in right.get_lines() if line.get_label() == "index 1 (failure)"]
        assert list(one.get_ydata()) == [1.0, 1.0]
        labels = right.get_legend_handles_labels()[1]
        assert len(labels) == len(series["curves"]) + 2 and labels[-2] == "index 1 (failure)"
    finally:
        import matplotlib.pyplot as plt
        plt.close(fig)

