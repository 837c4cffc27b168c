"""The toolkit demonstration (examples/example.py) run as a user runs it: it
names the package's version and, labelled as such, that of the f2py that
generated the module's Python face, and the numbers it prints are those of
the searches and of the ply's compliance computed here."""
import subprocess
import sys
from importlib.metadata import version
from pathlib import Path

import numpy as np
import pytest

SCRIPT = Path(__file__).resolve().parents[2] / "examples" / "example.py"


def test_prints_the_versions_and_the_numbers_of_its_calls(tmp_path):
    proc = subprocess.run([sys.executable, str(SCRIPT)], capture_output=True, text=True, timeout=120, cwd=tmp_path)
    assert proc.returncode == 0, proc.stderr
    lines = proc.stdout.splitlines()
    # the module's own __version__ is f2py's, NumPy's
    assert lines[0] == "zelkor %s (Python face by f2py %s)" % (version("zelkor"), np.__version__)
    printed = dict(line.split(": ", 1) for line in lines[1:] if ": " in line)
    plies = [0, 45, -45, 90]
    assert printed["position of -45 (counted from 1)"] == str(plies.index(-45) + 1)
    assert printed["position of 30 (not there)"] == "-1"
    assert printed["refused before the call"].startswith("(shape(array, 0) == ndim) failed")
    # the inverse of the plane-stress stiffness: 1/E1, 1/E2, 1/G12
    compliance = [float(v) for v in printed["compliance S11, S22, S66"].split()]
    assert compliance == pytest.approx([1 / 140e3, 1 / 10e3, 1 / 5e3], rel=1e-12)
    assert list(tmp_path.iterdir()) == []
