"""Every routine of every module object, and every data attribute, survives
malformed input: no signal, no hang, no process ending other than the ones the
routine's signature block declares ("!zk endings:"), also when its texts name
a job directory whose cards make it create tables with its counts; in/out
scalars store NumPy's cast of their value in every element type and byte
order; names with a NUL character and views taken out of an object's
dictionary keep to the look-up rules (fuzz_worker.py).  Each batch runs in a
process forked by a server that has imported NumPy and _zelkor once
(batch_server.py)."""
import os
import re
import sys

import pytest

import _zelkor
import cores
from batch_server import BatchServer
from subprocess_bound import SUBPROCESS_SECONDS

pytestmark = pytest.mark.robustness

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON_DIR = os.path.join(HERE, "..", "..", "python")
sys.path.insert(0, os.path.join(PYTHON_DIR, "tools"))
from zelkor_gen import join  # noqa: E402

# The text that identifies each process ending of the system (searched in
# standard output + standard error of a process that ended with it).
ENDING_TEXTS = {
    "pchip": r"\*\*\*MESSAGE FROM ROUTINE DPCH(IM|FE|ID) IN LIBRARY SLATEC\.[\s\S]*STOP 1",
    "interp": r"INTERP_LINEAR - Fatal error![\s\S]*STOP 1",
    "lapack": r"\*\* On entry to \w+ +parameter number +\d+ had an illegal value",
    "memory": r"Integer overflow when calculating the amount of memory to allocate|Error allocating \d+ bytes",
    "xerr": r"^ ",  # the message line, one blank first
}


def declared_endings():
    """{module.routine: pattern of the process endings its block declares}."""
    endings = join.join_signatures(PYTHON_DIR).endings
    return {"%s.%s" % key: "|".join(ENDING_TEXTS[n] for n in names) for key, names in endings.items()}


ALLOWED_EXITS = declared_endings()


def test_every_ending_has_its_text():
    assert sorted(ENDING_TEXTS) == sorted(join.ENDINGS)


# Exhausted memory: the ending every routine may make when its scratch space
# cannot be had (the batches of grown calls under a small address-space limit).
MEMORY_ENDINGS = ENDING_TEXTS["memory"] + r"|Error allocating memory"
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


def worker_environments(base):
    """{batch kind: environment of its worker processes}, built once from
    base (a copy of os.environ taken in the main thread before the pool
    starts): one BLAS and OpenMP thread, no allowed endings, and for the
    batches of grown calls ("memory") the sanitizer's cap on single
    requests.  Without PYTEST_CURRENT_TEST, which pytest sets and removes at
    every phase of every test: nothing depends on when base was taken."""
    plain = {k: v for k, v in base.items() if k not in ("PYTEST_CURRENT_TEST", "ZK_FUZZ_ALLOWED")}
    plain.update(OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    memory = dict(plain)
    if "ASAN_OPTIONS" in memory:
        memory["ASAN_OPTIONS"] = re.sub(r"max_allocation_size_mb=\d+", _SANITIZED_GROWN_CAP, memory["ASAN_OPTIONS"])
    return {"routine": plain, "attributes": plain, "memory": memory}


def test_grown_calls_have_the_small_cap_under_the_sanitizer():
    """On the sanitizer run the batches of grown calls run with the small cap
    on single requests in place of the cap tools/setup-env sets, every other
    option kept, and the other batches with the script's options: a cap the
    script wrote otherwise would leave the grown calls under its large cap,
    which no other test would see."""
    with open(os.path.join(HERE, "..", "..", "tools", "setup-env")) as f:
        options = re.search(r'export ASAN_OPTIONS="([^"]*)"', f.read()).group(1)
    environments = worker_environments({"ASAN_OPTIONS": options})
    memory = environments["memory"]["ASAN_OPTIONS"].split(":")
    cap = [o for o in memory if o.startswith("max_allocation_size_mb=")]
    assert cap == [_SANITIZED_GROWN_CAP]
    assert [o for o in memory if o not in cap] == \
        [o for o in options.split(":") if not o.startswith("max_allocation_size_mb=")]
    assert environments["routine"]["ASAN_OPTIONS"] == options


def _run_batch(servers, args, tmpdir, tag, allowed):
    """Runs one batch, forked by the server of its kind; the failure's text,
    or None.  Runs on the pool's threads: reads nothing that pytest changes
    (the servers' environments are built in the main thread, every path is
    absolute)."""
    prefix = os.path.join(tmpdir, tag)
    how, what = servers[args[0]].run(args + [prefix], allowed, prefix + ".log", SUBPROCESS_SECONDS)
    if how == "timeout":
        return "%s: hangs (case %s)" % (tag, _progress(prefix + ".progress"))
    if how == "failed":
        return "%s: %s" % (tag, what)
    if what != 0:
        with open(prefix + ".log", "rb") as f:
            return "%s: %s" % (tag, f.read().decode("latin-1")[-6000:])
    return None


def _progress(path):
    """The last case the worker started, as its progress file names it."""
    try:
        with open(path) as f:
            return f.read().split()[-1]
    except (OSError, IndexError):
        return None


# {name: (worker arguments, allowed endings)} of every batch of every module object.
BATCHES = {tag: (args, allowed) for m in module_objects() for args, tag, allowed in jobs_of(m)}
# The tests in the order their batches start in a run of one process: the
# batches of grown calls first, as the longest are among them; so a test
# waits for its own batch, not for those that started before it.
ORDER = sorted(BATCHES, key=lambda tag: BATCHES[tag][0][0] != "memory")


def test_every_routine_has_its_batches():
    """The batches, found from the module's documentation, cover what the
    module holds, found by walking its objects: every module object has its
    batch of attributes, every routine object its batch of calls and of
    grown calls; nothing more."""
    kind = type(_zelkor.utility)  # of the module objects and the routines alike
    held = {m: sorted(r for r in dir(getattr(_zelkor, m)) if type(getattr(getattr(_zelkor, m), r)) is kind)
            for m in dir(_zelkor) if type(getattr(_zelkor, m)) is kind}
    assert sum(map(len, held.values())) > 0
    covered = {}
    for args, _ in BATCHES.values():
        covered.setdefault(args[0], []).append(tuple(args[1:]))
    assert sorted(covered["attributes"]) == [(m,) for m in sorted(held)]
    routines = sorted((m, r) for m, rs in held.items() for r in rs)
    assert sorted(covered["routine"]) == routines
    assert sorted(covered["memory"]) == routines


@pytest.fixture(scope="session")
def batches(request, tmp_path_factory):
    """The batches' runs (cores.Runs): in a run of one process every
    selected batch starts at once, on a pool as wide as the cores; in an
    xdist worker each starts when its test asks for it."""
    tmpdir = str(tmp_path_factory.mktemp("fuzz"))
    # The workers' environments are built here, in the main thread, before
    # the pool starts: pytest sets and removes PYTEST_CURRENT_TEST in
    # os.environ at every phase of every test while the batches run, and a
    # thread that copied os.environ could list a key and find it gone.
    environments = worker_environments(dict(os.environ))
    # one server per environment: under the sanitizer the grown calls need
    # options that its runtime reads when the process starts
    plain = BatchServer(environments["routine"], tmpdir, os.path.join(tmpdir, "server-plain.log"))
    memory = plain if environments["memory"] == environments["routine"] else \
        BatchServer(environments["memory"], tmpdir, os.path.join(tmpdir, "server-memory.log"))
    servers = {"routine": plain, "attributes": plain, "memory": memory}

    def run(tag):
        args, allowed = BATCHES[tag]
        return _run_batch(servers, args, tmpdir, tag, allowed)

    runs = cores.Runs(run, cores.selected(request, "test_batch_survives_malformed_input", "batch"))
    yield runs
    runs.close()
    for server in {plain, memory}:
        server.close()


@pytest.mark.parametrize("batch", ORDER)
def test_batch_survives_malformed_input(batch, batches):
    failure = batches.result(batch)
    assert not failure, failure
