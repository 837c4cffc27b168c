"""Every routine of every module object, and every data attribute, survives
malformed input: no signal, no hang, no process ending other than the ones the
routine is documented to make (listed in ALLOWED_EXITS)."""
import os
import re
import signal
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import pytest

import _zelkor

pytestmark = pytest.mark.robustness

HERE = os.path.dirname(os.path.abspath(__file__))
WORKER = os.path.join(HERE, "fuzz_worker.py")
TIMEOUT = 300  # seconds for one routine's whole batch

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
    "toplevel.umat_hail": r"INTERP_LINEAR - Fatal error![\s\S]*STOP 1",
    # a contact-law stiffness table of fewer than two points or not increasing
    "interaction.contactlaw": _SLATEC,
    "sldcollection.camplitude": _SLATEC,
    "sldcollection.chysteresis": _SLATEC,
    # an impactor compliance table whose time increments do not rise
    "toplevel.uel_impact": _SLATEC,
}
# Curve tables of the resin routines that the interpolation packages refuse.
_CURVES = _SLATEC + r"|INTERP_LINEAR - Fatal error![\s\S]*STOP 1"
for _name in ("getexternaldata", "getmodulusfromtable", "getflowparameters", "getresinplasticproperties",
              "getresinorthotropicproperties"):
    ALLOWED_EXITS["resin." + _name] = _CURVES
# The cubic law reads its coefficient curves through the same interpolation.
ALLOWED_EXITS["elasticity.getstressfromcubicelasticity"] = _CURVES
# xerr called with its default: prints the message line and ends the process.
ALLOWED_EXITS["errorhandling.xerr"] = r"^ "
# Exhausted memory while creating a table.
_MEMORY = r"Integer overflow when calculating the amount of memory to allocate|Error allocating \d+ bytes"
for _name in ("allocateelementdata", "allocatenodaldata", "allocatedamagedata"):
    ALLOWED_EXITS["datahandling." + _name] = _MEMORY
ALLOWED_EXITS["utility.processlock"] = _MEMORY
for _name in ("box_initialize", "box_getxsection"):
    ALLOWED_EXITS["boxbeamio." + _name] = _MEMORY
# An illegal argument reaching LAPACK or BLAS (an empty matrix, say).
_LAPACK = r"\*\* On entry to \w+ +parameter number +\d+ had an illegal value"
# (matrixmodalassurancecriterion through its eigenvector step, for an empty xs)
for _name in ("generalmatrixproduct", "lufactdeterminant", "determinant", "matrixeigenvalues",
              "matrixeigenvectors", "matrixmodalassurancecriterion", "matrixinverse",
              "singularvaluedecomposition", "choleskyfactorization", "polynomialfitting", "spectralnorm", "nuclearnorm",
              "schattennorm", "ispositivedefinite", "getprincipleminor", "getfirstminor"):
    ALLOWED_EXITS["math." + _name] = _LAPACK


# Exhausted memory: the ending every routine may make when its scratch space
# cannot be had (the batches of grown calls under a small address-space limit).
MEMORY_ENDINGS = _MEMORY + r"|Error allocating memory"
# Under AddressSanitizer (which needs the whole address space) those batches
# run with this cap on single requests instead of the limit.
_SANITIZED_GROWN_CAP = "max_allocation_size_mb=16"


def module_objects():
    return [name for name in re.findall(r"  (\w+) --- ", _zelkor.__doc__)
            if hasattr(_zelkor, name)]


def routines_of(modname):
    mod = getattr(_zelkor, modname)
    entries = re.search(r"  %s --- ([^ ]*)" % modname, _zelkor.__doc__).group(1)
    return [e[:-2] for e in entries.rstrip(".").split(",") if e.endswith("()")
            and hasattr(mod, e[:-2])]


def jobs_of(modname):
    """(worker arguments, name, allowed endings) of every batch of a module object."""
    jobs = [(["routine", modname, r], "%s.%s" % (modname, r), ALLOWED_EXITS.get("%s.%s" % (modname, r)))
            for r in routines_of(modname)]
    jobs += [(["memory", modname, r], "%s.%s.memory" % (modname, r),
              "|".join(filter(None, (ALLOWED_EXITS.get("%s.%s" % (modname, r)), MEMORY_ENDINGS))))
             for r in routines_of(modname)]
    jobs.append((["attributes", modname], "%s.<attributes>" % modname, None))
    return jobs


def _run_batch(args, tmpdir, tag, allowed):
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    env.pop("ZK_FUZZ_ALLOWED", None)
    if args[0] == "memory" and "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] = re.sub(r"max_allocation_size_mb=\d+", _SANITIZED_GROWN_CAP, env["ASAN_OPTIONS"])
    if allowed:
        env["ZK_FUZZ_ALLOWED"] = allowed
    cmd = [sys.executable, WORKER] + args + [os.path.join(tmpdir, tag)]
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=tmpdir,
                            stdin=subprocess.DEVNULL, env=env, start_new_session=True)
    try:
        output, _ = proc.communicate(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate()
        return "%s: hangs (case %s)" % (tag, _progress(os.path.join(tmpdir, tag + ".progress")))
    if proc.returncode != 0:
        return "%s: %s" % (tag, output.decode("latin-1")[-6000:])
    return None


def _progress(path):
    """The last case the worker started, as its progress file names it."""
    try:
        with open(path) as f:
            return f.read().split()[-1]
    except (OSError, IndexError):
        return None


@pytest.fixture(scope="session")
def batches(request, tmp_path_factory):
    """Starts the batches of every selected module object at once, on one
    pool of workers as wide as the machine; each module's test waits for its own."""
    selected = [item.callspec.params["modname"] for item in request.session.items
                if item.originalname == "test_module_survives_malformed_input"]
    tmpdir = str(tmp_path_factory.mktemp("fuzz"))
    pool = ThreadPoolExecutor(max_workers=os.cpu_count() or 2)
    futures = {m: [pool.submit(_run_batch, args, tmpdir, tag, allowed) for args, tag, allowed in jobs_of(m)]
               for m in selected}
    yield futures
    pool.shutdown(wait=True, cancel_futures=True)


@pytest.mark.parametrize("modname", module_objects())
def test_module_survives_malformed_input(modname, batches):
    failures = [f for f in (future.result() for future in batches[modname]) if f]
    assert not failures, "\n\n".join(failures)
