"""Every routine of every module object, and every data attribute, survives
malformed input: no signal, no hang, no process ending other than the ones the
routine is documented to make (listed in ALLOWED_EXITS)."""
import os
import re
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

import _zelkor

HERE = os.path.dirname(os.path.abspath(__file__))
WORKER = os.path.join(HERE, "fuzz_worker.py")
TIMEOUT = 120  # seconds for one routine's whole batch

# Routines that end the process by design, with exit status 1 and a text
# that identifies the ending (searched in standard output + standard error).
_SLATEC = r"\*\*\*MESSAGE FROM ROUTINE DPCH(IM|FE|ID) IN LIBRARY SLATEC\.[\s\S]*STOP 1"
ALLOWED_EXITS = {
    "math.cubichermitianinterpolation": _SLATEC,
    "math.cubichermitianintegration": _SLATEC,
    "math.cubichermitianarclength": _SLATEC,
    "math.linearinterpolation": r"INTERP_LINEAR - Fatal error![\s\S]*STOP 1",
    # a hardening table whose plastic strains do not increase strictly
    "lamina.gethardeningfromtable": r"INTERP_LINEAR - Fatal error![\s\S]*STOP 1",
}
# xerr called with its default: prints the message line and ends the process.
ALLOWED_EXITS["errorhandling.xerr"] = r"^ "
# Exhausted memory while creating a table.
_MEMORY = r"Integer overflow when calculating the amount of memory to allocate|Error allocating \d+ bytes"
for _name in ("allocateelementdata", "allocatenodaldata", "allocatedamagedata"):
    ALLOWED_EXITS["datahandling." + _name] = _MEMORY
ALLOWED_EXITS["utility.processlock"] = _MEMORY
# An illegal argument reaching LAPACK or BLAS (an empty matrix, say).
_LAPACK = r"\*\* On entry to \w+ +parameter number +\d+ had an illegal value"
for _name in ("generalmatrixproduct", "lufactdeterminant", "determinant", "matrixeigenvalues",
              "matrixeigenvectors", "matrixinverse", "singularvaluedecomposition",
              "choleskyfactorization", "polynomialfitting", "spectralnorm", "nuclearnorm",
              "schattennorm", "ispositivedefinite", "getprincipleminor", "getfirstminor"):
    ALLOWED_EXITS["math." + _name] = _LAPACK


def module_objects():
    return [name for name in re.findall(r"  (\w+) --- ", _zelkor.__doc__)
            if hasattr(_zelkor, name)]


def routines_of(modname):
    mod = getattr(_zelkor, modname)
    entries = re.search(r"  %s --- ([^ ]*)" % modname, _zelkor.__doc__).group(1)
    return [e[:-2] for e in entries.rstrip(".").split(",") if e.endswith("()")
            and hasattr(mod, e[:-2])]


def _run_batch(args, tmpdir, tag, allowed):
    """Runs the worker from case 0; restarts it after each allowed ending."""
    progress = os.path.join(tmpdir, tag + ".progress")
    start, endings = 0, 0
    while True:
        cmd = [sys.executable, WORKER] + args[:-1] + [str(start), progress]
        try:
            r = subprocess.run(cmd, capture_output=True, timeout=TIMEOUT, cwd=tmpdir,
                               stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            return "%s: hangs (case %s)" % (tag, _last_case(progress))
        case = _last_case(progress)
        output = (r.stdout + r.stderr).decode("latin-1")
        if "Reference count error" in output:
            return "%s: reference counts corrupted\n%s" % (tag, output[-2000:])
        if r.returncode == 0:
            return None
        if r.returncode < 0:
            return "%s: killed by signal %d at case %s\n%s" % (tag, -r.returncode, case, output[-2000:])
        if allowed is not None and r.returncode == 1 and re.search(allowed, output):
            endings += 1
            if case is None or endings > 500:
                return "%s: ends the process too often" % tag
            start = case + 1
            continue
        return "%s: process ended with status %d at case %s\n%s" % (tag, r.returncode, case, output[-2000:])


def _last_case(progress):
    try:
        with open(progress) as f:
            lines = [l.strip() for l in f if l.strip()]
    except OSError:
        return None
    if not lines or not lines[-1].isdigit():
        return None
    return int(lines[-1])


@pytest.mark.parametrize("modname", module_objects())
def test_module_survives_malformed_input(modname, tmp_path):
    jobs = [(["routine", modname, r, "start"], "%s.%s" % (modname, r),
             ALLOWED_EXITS.get("%s.%s" % (modname, r))) for r in routines_of(modname)]
    jobs.append((["attributes", modname, "start"], "%s.<attributes>" % modname, None))
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        failures = [f for f in pool.map(lambda j: _run_batch(j[0], str(tmp_path), j[1], j[2]), jobs) if f]
    assert not failures, "\n\n".join(failures)
