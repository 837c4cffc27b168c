"""Recorded histories of the material points, their bridges and the
failure-mode dispatchers: for every case of the tables below, the outputs
of each call of a short loading history (stress, state variables, tangent,
energies and every other result, the arrays the routine changed in place,
what a Python material function received from a bridge), the first-error
record after the call (reset before it) and the trace lines it wrote.

tests/histories/test_histories.py derives the same data from the installed
module at every run and compares it with tests/histories/data:
digests.json.gz keeps every step's call, first-error record, trace lines and
refusal as text and one hash over its values; examples.json.gz keeps the
first case of every routine in full; both keep with every routine the
platform it was recorded on (tests/platform_info.py), which a difference
prints beside the running one.  A restructuring of the material points
must leave them unchanged.  A change of a result on purpose is recorded
again with `.venv/bin/python tests/histories/record.py [routine ...]`,
which lists the cases whose data changed (review that they are the cases
the change meant).

Every routine runs in its own interpreter, every case in its own forked
child of it (so that the shared tables a case sets, a process-wide switch
or an ending of the process stay with that case); a case that ends the
process is recorded with its status after the steps it completed.

The recorded bits are the library's alone: no input of a case, and no value
a Python material function of the bridges returns, depends on the processor,
on the kernel NumPy's OpenBLAS picks for it or on the C library's variants
of the mathematical functions.  They are literals, integers and short binary
fractions, elementwise +, -, *, / of them, uniform draws, normal draws
taken on the generator's table path (exact_inputs.normal), inverses in
exact rational arithmetic rounded once (exact_inputs.inverse) and products
summed exactly (exact_inputs.matmul) - never np.linalg, @, np.dot,
np.matmul, np.einsum or NumPy's transcendental functions (np.sin, np.exp,
np.power, ...).  The inputs the cases share with the tests (ply constants,
property and state vectors of the material points) come from
tests/fixtures.

Run as a script (as derive_all runs it for each routine), it prints the data
of the routines it names as JSON.
"""
import gzip
import hashlib
import json
import os
import subprocess
import sys
import tempfile
import traceback
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
if __name__ == "__main__":  # the arguments, before anything is imported
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
    import usage
    _parser = usage.parser(__doc__)
    _parser.add_argument("routines", nargs="+", metavar="<routine>", help="a routine whose histories to derive")
    _args = _parser.parse_args()
import numpy as np  # noqa: E402
import cores  # noqa: E402
from exact_inputs import inverse, matmul, normal  # noqa: E402
from fixtures import curing, laminae, resin, shokrieh  # noqa: E402
from fixtures.conventions import CYCLIC, NDIRECT, SPLIT  # noqa: E402
from fixtures.damage import ply_tables  # noqa: E402
from fixtures.plasticity import E, LINEAR, NU, SY  # noqa: E402
from fixtures.plies import CFRP_FIBRE as P11, CFRP_ORTHOTROPIC as PROPS, FIVE  # noqa: E402
import platform_info  # noqa: E402
from subprocess_bound import SUBPROCESS_SECONDS  # noqa: E402
DATA = os.path.join(HERE, "data")

CASES = {}  # routine -> {case name: function(run)}


def case(routine, name):
    def register(fn):
        CASES.setdefault(routine, {})[name] = fn
        return fn
    return register


def cases(routine, table):
    """Registers fn(run, **params) once per (name, params) of table."""
    def register(fn):
        for name, params in table:
            CASES.setdefault(routine, {})[name] = (lambda p: lambda run: fn(run, **p))(params)
        return fn
    return register


# ---------------------------------------------------------------- the recorder

def plain(v):
    """A JSON value of an argument or result (arrays as nested lists)."""
    if isinstance(v, np.ndarray):
        if v.dtype.kind == "S":
            return [plain(x) for x in v.tolist()] if v.ndim else v.tobytes().decode("latin-1")
        return v.tolist()
    if isinstance(v, (bytes, np.bytes_)):
        return bytes(v).decode("latin-1")
    if isinstance(v, (bool, np.bool_)):
        return bool(v)
    if isinstance(v, (int, np.integer)):
        return int(v)
    if isinstance(v, (float, np.floating)):
        return float(v)
    if isinstance(v, (list, tuple)):
        return [plain(x) for x in v]
    if v is None or isinstance(v, str):
        return v
    return repr(type(v).__name__)


def signature(fn):
    """(results, required parameters) of a routine's documentation."""
    first = fn.__doc__.split("\n")[0]
    results, _, call = first.rpartition(" = ")
    params = call[call.index("(") + 1:call.rindex(")")]
    required = params.split(",[")[0].split("[")[0]
    return ([r for r in results.split(",") if r],
            [p for p in required.split(",") if p])


def same(a, b):
    return a.shape == b.shape and a.dtype == b.dtype and a.tobytes() == b.tobytes()


class Run:
    """The calls of one case; each call appends one step to the stream."""

    def __init__(self, zk, stream, trace):
        self.zk, self.stream, self.trace = zk, stream, trace
        self.notes = []

    def note(self, *values):
        """Records values with the current call (what a material function
        receives from a bridge)."""
        self.notes.append(plain(list(values)))

    def call(self, module, routine, *args, **kw):
        """Calls module.routine; returns its results by name (a dict), None
        when the call raised."""
        fn = getattr(getattr(self.zk, module), routine)
        results, required = signature(fn)
        named = dict(zip(required, args))
        named.update(kw)
        before = {k: v.copy() for k, v in named.items() if isinstance(v, np.ndarray)}
        eh = self.zk.errorhandling
        eh.rsxerr(1)
        self.notes = []
        start = os.lseek(self.trace, 0, os.SEEK_END)
        step = {"call": routine}
        try:
            out = fn(*args, **kw)
        except Exception as e:  # a refused call or a raising material function
            out = None
            step["raised"] = "%s: %s" % (type(e).__name__, e)
        end = os.lseek(self.trace, 0, os.SEEK_END)
        text = os.pread(self.trace, end - start, start).decode("latin-1") if end > start else ""
        outs = {}
        if out is not None:
            outs = dict(zip(results, out if len(results) > 1 else (out,)))
        step["out"] = {k: plain(v) for k, v in outs.items()}
        step["inplace"] = {k: plain(named[k]) for k, v in before.items() if not same(v, named[k])}
        step["error"] = [int(eh.errstat[()]), eh.errstring[()].decode("latin-1").rstrip()]
        if text:
            step["trace"] = text.split("\n")
        if self.notes:
            step["received"] = self.notes
        self.stream.write(json.dumps(step, sort_keys=True) + "\n")
        self.stream.flush()
        return None if "raised" in step else outs


def run_case(zk, fn):
    """The steps of one case, run in a forked child."""
    r, w = os.pipe()
    pid = os.fork()
    if pid == 0:  # pragma: no cover - the child
        os.close(r)
        status = 0
        try:
            with os.fdopen(w, "w") as stream, tempfile.TemporaryFile() as trace:
                sys.stdout.flush()
                os.dup2(trace.fileno(), 1)
                try:
                    fn(Run(zk, stream, trace.fileno()))
                except Exception:
                    stream.write(json.dumps({"case failed": traceback.format_exc()}) + "\n")
                    status = 3
        finally:
            os._exit(status)
    os.close(w)
    with os.fdopen(r) as stream:
        lines = stream.read().splitlines()
    _, status = os.waitpid(pid, 0)
    steps = [json.loads(line) for line in lines]
    for s in steps:
        if "case failed" in s:
            raise RuntimeError("case failed:\n" + s["case failed"])
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        steps.append({"ended": code})
    return steps


def derive_routine(zk, routine):
    return {name: run_case(zk, fn) for name, fn in CASES[routine].items()}


def deriver():
    """run(routine): {case: steps} of one routine, derived by its own
    interpreter.  Made in the calling thread; run may be called on any
    thread."""
    # What run needs is taken here, in the calling thread, so that the
    # threads that call it read no state of the process that pytest changes
    # while they run (os.environ; tempfile reads TMPDIR and the working
    # directory the first time it looks for its folder).
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    script, scratch_root = os.path.abspath(__file__), tempfile.gettempdir()

    def run(routine):
        with tempfile.TemporaryDirectory(prefix="zk-histories-", dir=scratch_root) as scratch:
            proc = subprocess.run([sys.executable, script, routine], cwd=scratch,
                                  capture_output=True, env=env, stdin=subprocess.DEVNULL, timeout=SUBPROCESS_SECONDS)
        if proc.returncode != 0:
            raise RuntimeError("history worker of %s failed:\n%s" % (routine, proc.stderr.decode()[-4000:]))
        return json.loads(proc.stdout)[routine]

    return run


def derive_all(routines=None, jobs=None):
    """{routine: {case: steps}}, each routine derived by its own interpreter,
    `jobs` at a time (default: cores.share())."""
    routines = list(routines or CASES)
    run = deriver()
    with ThreadPoolExecutor(max_workers=jobs or cores.share()) as pool:
        return dict(zip(routines, pool.map(run, routines)))


VALUES = ("out", "inplace", "received")  # hashed per step; the rest is kept as text


def digest(steps):
    """The recorded form of one case: per step its call, first-error record,
    trace lines, refusal or ending in full and one hash over its values
    (results, arrays changed in place, what a material function received)."""
    out = []
    for s in steps:
        d = {k: v for k, v in s.items() if k not in VALUES}
        if "call" in s:
            values = json.dumps({k: s.get(k) for k in VALUES}, sort_keys=True)
            d["values"] = hashlib.sha256(values.encode()).hexdigest()[:16]
        out.append(d)
    return out


def digest_all(data, platform=None):
    """{routine: {"platform": the platform recorded on, "cases": {case:
    digest}}} of derived data (the running platform unless given)."""
    platform = platform_info.running() if platform is None else platform
    return {r: {"platform": platform, "cases": {c: digest(steps) for c, steps in cases.items()}}
            for r, cases in data.items()}


def examples(data, platform=None):
    """The first case of every routine in full (its values readable), in
    the form of digest_all."""
    platform = platform_info.running() if platform is None else platform
    return {r: {"platform": platform, "cases": dict(list(cases.items())[:1])} for r, cases in data.items()}


def save(name, value):
    """Writes value as gzip-compressed JSON (reproducible bytes)."""
    text = json.dumps(value, sort_keys=True, indent=0).encode()
    with open(os.path.join(DATA, name), "wb") as f:
        f.write(gzip.compress(text, 9, mtime=0))


def load(name):
    with gzip.open(os.path.join(DATA, name), "rt") as f:
        return json.load(f)


# ---------------------------------------------------------------- inputs

EYE = np.eye(3)
BIG = np.finfo(float).max


def fortran(shape, value=0.0, dtype=float):
    return np.full(shape, value, dtype, order="F")


def path(ntens, scale, signs=(1, 1, 1, -1, -1), seed=0):
    """Strain increments of a history: one direction, loading then unloading."""
    d = normal(np.random.default_rng(seed), scale=scale, size=ntens)
    return [s * d for s in signs]


def umat_history(run, routine, props, statev, increments, ntens=None, stress=None, stran=None, materl="PLY",
                 jstep=(1, 0, 0, 0), noel=1, time=0.0, dtime=0.1, temp=293.0, dtemp=0.0, kinc=1, module="toplevel",
                 layout="umat", before=(), after=(), scalar_arrays=False, ndi=None, nshr=None, **kw):
    """A history of UMAT calls: the stress, the state variables and the
    total strain of each call are those the call before left."""
    ntens = len(increments[0]) if ntens is None else ntens
    n = len(increments[0])
    split = SPLIT.get(ntens, (3, ntens - 3))
    ndi = split[0] if ndi is None else ndi
    nshr = split[1] if nshr is None else nshr
    stress = np.zeros(n) if stress is None else np.asarray(stress, float)
    stran = np.zeros(n) if stran is None else np.asarray(stran, float)
    statev = np.asarray(statev, float)
    props = np.asarray(props, float)
    sensor = list(kw.pop("sensor", ()))
    outs = []
    for k, dstran in enumerate(increments):
        t = time + k * dtime
        sse, spd, scd, pnewdt = 0.25, 0.5, 0.75, 0.5
        if scalar_arrays:
            sse, spd, scd, pnewdt = (np.array([x]) for x in (sse, spd, scd, pnewdt))
        args = [stress, statev, sse, spd, scd, 0.0, np.zeros(n), np.zeros(n), 0.0, stran, np.asarray(dstran, float),
                [t, t + 1.0], dtime, temp + k * dtemp, dtemp, 0.0, 0.0, materl, ndi, nshr, props, [1.0, 2.0, 3.0],
                EYE, pnewdt, 1.0, EYE, EYE, noel, 2, 1, 4]
        if layout == "umat":
            args += [list(jstep), kinc + k]
        elif layout == "porosity":
            args += [kinc + k]
        elif layout == "sensor":
            args += [kinc + k] + sensor
        out = run.call(module, routine, *before, *args, *after, **kw)
        if out is None:
            break
        stress = np.array(out.get("stress", stress), float) if "stress" in out else stress.copy()
        statev = np.array(out.get(signature_second(run, module, routine, len(before)), statev), float)
        stran = stran + dstran
        outs.append(out)
    return outs


def signature_second(run, module, routine, skip):
    """The name of the state variables of a UMAT routine (its second array)."""
    return signature(getattr(getattr(run.zk, module), routine))[1][skip + 1]


VUMAT_TAIL = ("stepid", "cprops", "dprops")


def vumat_history(run, routine, props, nstatev, increments, ndir=3, nshr=3, stateold=None, stressold=None,
                  totaltime=0.5, dt=1e-3, length=1.0, density=1.5e-9, extra=(), module="toplevel"):
    """A history of VUMAT calls on a block: old values are the new ones of
    the call before."""
    inc0 = np.atleast_2d(np.asarray(increments[0], float))
    nb, nt = inc0.shape
    z = lambda *s: np.zeros(s)
    stateold = z(nb, nstatev) if stateold is None else np.asarray(stateold, float)
    stressold = z(nb, nt) if stressold is None else np.asarray(stressold, float)
    eint, einel = np.full(nb, 2.0), np.full(nb, 0.5)
    for k, inc in enumerate(increments):
        inc = np.asfortranarray(np.atleast_2d(np.asarray(inc, float)))
        out = run.call(module, routine, ndir, nshr, 0, totaltime + k * dt, totaltime + k * dt, dt, "PLY",
                       z(nb, 3), np.full((nb, 3), length), np.asarray(props, float), np.full(nb, density), inc,
                       z(nb, nshr), z(nb), z(nb, nt), z(nb, ndir + 2 * nshr), z(nb, 1), stressold, stateold, eint,
                       einel, z(nb), z(nb, nt), z(nb, ndir + 2 * nshr), z(nb, 1), *extra)
        if out is None:
            break
        stressold, stateold = out["stressnew"], out["statenew"]
        eint, einel = out["enerinternnew"], out["enerinelasnew"]


def usermat_args(ncomp, props, nstatev, ndirect=None, ldstep=1, strain=None):
    ndirect = NDIRECT.get(ncomp, 3) if ndirect is None else ndirect
    return [3, 11, 2, 1, 4, ldstep, 1, ndirect, ncomp - ndirect, 0.5, 0.1, 293.0, 1.0, np.full(ncomp, 9.0),
            np.zeros(nstatev), np.zeros(1), np.full(1, 7.0), np.full(1, 7.0),
            np.zeros(ncomp) if strain is None else np.asarray(strain, float), None, np.zeros(ncomp),
            np.asarray(props, float), np.array([1.0, 2.0, 3.0]), np.full(1, 7.0), EYE, EYE,
            np.zeros(2)] + [np.full(1, 7.0) for _ in range(8)]


def usermat_history(run, routine, props, nstatev, increments, ndirect=None, ldstep=1, module="toplevel",
                    before=(), ustatev=None, temp=293.0):
    """A history of USERMAT calls: stress, state variables and energies
    change in place; the strain grows by each increment."""
    ncomp = len(increments[0])
    args = usermat_args(ncomp, props, nstatev, ndirect, ldstep)
    args[11] = temp
    if ustatev is not None:
        args[14] = np.asarray(ustatev, float)
    for k, dstrain in enumerate(increments):
        args[6] = 1 + k
        args[9] = 0.5 + 0.1 * k
        args[19] = np.asarray(dstrain, float)
        if run.call(module, routine, *before, *args) is None:
            break
        args[18] = args[18] + args[19]


def upermat_history(run, routine, props, npoint, ndir, nshr, nstatev, increments, module="toplevel", before=(),
                    seed=0):
    rng = np.random.default_rng(seed)
    nc = ndir + nshr
    stressold = normal(rng, size=(npoint, nc))
    stateold = rng.uniform(-2.0, 2.0, size=(npoint, nstatev))  # normal draws this long leave the table path
    for k, inc in enumerate(increments):
        out = run.call(module, routine, *before, stressold, stateold, np.asarray(inc, float),
                       np.asarray(props, float), 0.5 + 0.1 * k, 1.5 + 0.1 * k, 0.1, 7, ndir, nshr)
        if out is None:
            break
        stressold, stateold = out["stressnew"], out["statenew"]


def block_path(nb, nc, scale, signs=(1, 1, 1, -1, -1), seed=0):
    d = normal(np.random.default_rng(seed), scale=scale, size=(nb, nc))
    return [s * d for s in signs]


# ---------------------------------------------------------------- umat_lamina and its conventions

def elastic_table(zk):
    pe = fortran((9, 2, 2))
    for ply in range(2):
        for sec in range(2):
            pe[:, ply, sec] = PROPS * (1.0 + 0.1 * ply + 0.05 * sec)
    zk.materialdata.peprops = pe


def dic_state(n=22):
    sv = np.zeros(n)
    sv[20], sv[21] = 2.0, 1.0
    sv[7], sv[9], sv[11], sv[17] = 1.0, 1.0, 1.0, 0.8
    return sv


@cases("umat_lamina", [("ntens %d" % n, dict(ntens=n)) for n in (3, 4, 6)] + [
    ("elastic table", dict(ntens=6, table=True)),
    ("DIC step", dict(ntens=6, dic=True)),
    ("DIC step with the elastic table", dict(ntens=4, table=True, dic=True)),
    ("five state variables", dict(ntens=6, nstatv=5)),
    ("unsupported property count", dict(ntens=6, props=PROPS[:5])),
    ("ndi + nshr beyond ntens", dict(ntens=4, ndi=3, nshr=3)),
    ("table without state variables for it", dict(ntens=6, table=True, nstatv=8)),
])
def _umat_lamina(run, ntens, table=False, dic=False, nstatv=22, props=PROPS, ndi=None, nshr=None):
    zk = run.zk
    statev = dic_state(nstatv) if nstatv >= 22 else np.zeros(nstatv)
    if table:
        elastic_table(zk)
        props = [123.0]
    if dic:
        zk.jobdata.stepid = np.array([1, 5], np.int32)
    umat_history(run, "umat_lamina", props, statev, path(ntens, 1e-3), ndi=ndi, nshr=nshr,
                 jstep=(2 if dic else 1, 0, 0, 0), stress=np.full(ntens, 99.0))


@cases("vumat_lamina", [("ndir %d nshr %d" % s, dict(split=s)) for s in ((3, 3), (3, 1), (2, 1))] + [
    ("five constants", dict(split=(3, 3), props=PROPS[FIVE])),
    ("unsupported split", dict(split=(3, 2))),
])
def _vumat_lamina(run, split, props=PROPS):
    nc = sum(split)
    vumat_history(run, "vumat_lamina", props, 4, block_path(3, nc, 1e-3), ndir=split[0], nshr=split[1],
                  stressold=normal(np.random.default_rng(1), size=(3, nc)))


@cases("hypela_lamina", [("ngens %d" % n, dict(ngens=n)) for n in (4, 6)])
def _hypela_lamina(run, ngens):
    z = np.zeros
    d = z((3, 8))
    run.call("toplevel", "hypela_lamina", z(ngens), z(ngens), z(2), z(2), [1, 1], 8, [1, 1], [1, 1], 3, ngens - 3,
             d, d, d, z((3, 3)), z((3, 3)), z(3), z((3, 3)), z((3, 3)), z((3, 3)), z(3), z((3, 3)), 3, 3, 2,
             [1, 1], 0, 0, 1, np.zeros(1, np.int32), z(1), "X" * 8, 1)


@cases("usermat_lamina", [("ncomp %d" % n, dict(ncomp=n)) for n in (3, 4, 6)] + [
    ("plane stress with three direct", dict(ncomp=3, ndirect=3)),
    ("unsupported count", dict(ncomp=5)),
    ("DIC load step", dict(ncomp=6, dic=True)),
])
def _usermat_lamina(run, ncomp, ndirect=None, dic=False):
    if dic:
        run.zk.jobdata.stepid = np.array([1, 5], np.int32)
    usermat_history(run, "usermat_lamina", PROPS, 22, path(ncomp, 1e-3), ndirect=ndirect, ldstep=2 if dic else 1,
                    ustatev=dic_state())


@cases("upermat_lamina", [("ndir %d nshr %d" % s, dict(split=s)) for s in ((3, 3), (2, 1), (3, 1), (2, 3))] + [
    ("one state variable", dict(split=(3, 3), nstatev=1)),
    ("elastic table", dict(split=(3, 3), table=True)),
])
def _upermat_lamina(run, split, nstatev=22, table=False):
    props = PROPS
    if table:
        elastic_table(run.zk)
        props = [1.0]
    upermat_history(run, "upermat_lamina", props, 3, split[0], split[1], nstatev, block_path(3, sum(split), 1e-3))


# ---------------------------------------------------------------- fibre, plasticity, hyperelastic, porosity, endochronic

def two_sets(first, second, t1, t2):
    return np.r_[first, t1, second, t2]


@cases("umat_fiber", [
    ("eleven properties", dict(props=P11)),
    ("knock-down factor", dict(props=np.r_[P11, 0.1])),
    ("two temperature sets", dict(props=np.r_[two_sets(P11, P11 * 1.5, 280.0, 320.0), 0.1, 0.0], dtemp=5.0)),
    ("plane stress", dict(props=P11, ntens=3)),
    ("fresh state marker", dict(props=P11, nstatv=14, marker=True)),
    ("too few state variables", dict(props=P11, nstatv=11)),
    ("traced element", dict(props=np.r_[P11, 0.1], debug=True)),
])
def _umat_fiber(run, props, ntens=6, dtemp=0.0, nstatv=12, marker=False, debug=False):
    statev = np.zeros(nstatv)
    if marker:
        statev[-1] = BIG
    if debug:
        run.zk.debugdata.edebug = 1
    umat_history(run, "umat_fiber", props, statev, path(ntens, 4e-3, (1, 1, 1, 1, -1, 2)), dtemp=dtemp, temp=280.0)


@cases("usermat_fiber", [("ncomp %d" % n, dict(ncomp=n)) for n in (3, 4, 6)] + [("unsupported count", dict(ncomp=5))])
def _usermat_fiber(run, ncomp):
    usermat_history(run, "usermat_fiber", P11, 12, path(ncomp, 1e-3))


@cases("umat_hail", [
    ("linear hardening", dict(props=LINEAR)),
    ("plane strain", dict(props=LINEAR, ntens=4)),
    ("perfectly plastic", dict(props=[E, NU, 1.0, SY, 0.0])),
    ("no plasticity flag", dict(props=[E, NU])),
    ("not converging", dict(props=[E, NU, 1.0, 1000.0, 0.0, 700.0, 0.0013, 700.0, 1.0], scale=1e-2)),
    ("hydrostatic cut-off", dict(props=[E, NU, 1.0, SY, 0.0], hydro=True)),
    ("no hardening row", dict(props=[E, NU, 1.0, 100.0])),
])
def _umat_hail(run, props, ntens=6, scale=2e-3, hydro=False):
    increments = path(ntens, scale, (1, 1, 1, -1, -1, 1))
    if hydro:
        increments = [np.r_[np.full(3, 2e-4 * s), np.zeros(ntens - 3)] for s in (1, 1, 2, -1)]
    umat_history(run, "umat_hail", props, np.zeros(2 * ntens + 1), increments)


def packed_upper(c):
    return np.concatenate([c[:j + 1, j] for j in range(6)])


@cases("umat_hyper", [
    ("nine constants", dict(props=PROPS)),
    ("five constants", dict(props=PROPS[FIVE], ntens=4)),
    ("packed triangle", dict(props=packed_upper(inverse(np.diag([1e-4, 2e-4, 2e-4, 3e-4, 3e-4, 4e-4]) + 1e-5)))),
    ("elastic table", dict(props=[1.0], table=True)),
    ("unsupported property count", dict(props=np.ones(20))),
])
def _umat_hyper(run, props, ntens=6, table=False):
    statev = np.zeros(22)
    if table:
        elastic_table(run.zk)
        statev[20], statev[21] = 2.0, 2.0
    umat_history(run, "umat_hyper", props, statev, path(ntens, 1e-3))


@cases("umat_porosity", [("marker %g" % m, dict(marker=m)) for m in (0.0, 1.0)] + [
    ("plane stress", dict(marker=0.0, ntens=3)), ("no state variables", dict(marker=None))])
def _umat_porosity(run, marker, ntens=6):
    statev = np.zeros(0) if marker is None else [marker, 5.0]
    umat_history(run, "umat_porosity", PROPS, statev, path(ntens, 1e-3), layout="porosity")


@cases("umat_krause", [("solid", dict()), ("short properties", dict(props=resin.KRAUSE[:10])),
                       ("four components", dict(ntens=4))])
def _umat_krause(run, props=resin.KRAUSE, ntens=6):
    umat_history(run, "umat_krause", props, np.zeros(42), path(ntens, 2e-3), dtime=0.2)


# ---------------------------------------------------------------- the resin

def resin_curve(zk, name, count, x, *columns):
    md = zk.materialdata
    md.temperatures = np.array([273.15, 373.15])
    t = np.column_stack([x, *columns])
    setattr(md, name, np.asfortranarray(np.stack([t, t])))
    setattr(md, count, len(x))


def resin_model(zk, model):
    zk.materialdata.modelid = model
    if model in (0, 4):
        resin_curve(zk, "flowprops", "nflowdata", [0.0, 0.01, 1.0], [40.0, 60.0, 90.0], [10.0, 12.0, 20.0])
        resin_curve(zk, "secantprops", "nsecantdata", [-1.0, 0.0, 1.0], [2600.0, 2500.0, 2000.0])
    if model == 6:
        for k, v in ((1, 5000.0), (2, 7000.0), (3, 11000.0)):
            resin_curve(zk, "alpha%dprops" % k, "nalpha%ddata" % k, [-1.0, 0.0, 1.0], [v] * 3)
    if model == 7:
        resin_curve(zk, "normalprops", "nnormaldata", [-1.0, 1.0], [40.0, 40.0])
        resin_curve(zk, "shearprops", "nsheardata", [-1.0, 1.0], [25.0, 25.0])
        zk.materialdata.regularization = np.array([0.5, 5.0])


RESIN_CASES = [("model %d" % m, dict(model=m)) for m in range(8)] + [
    ("model %d criterion %s" % (m, tag), dict(model=m, tag=tag))
    for m, tag in ((1, "_GPHASTRAIN"), (1, "_GPHA"), (2, "_GPRA"), (3, "_GPBA"), (1, "_GPDP"), (4, "_GPHA"),
                   (7, "_GPRA"))] + [
    ("plane strain", dict(model=1, ntens=4)),
    ("fatigue step", dict(model=1, fatigue="step")),
    ("fatigue name", dict(model=1, fatigue="name", tag="_GPRA")),
    ("fatigue jump algorithm 4", dict(model=1, fatigue="step", jumpalgo=4)),
    ("traced element", dict(model=7, tag="_GPRA", debug=True)),
    ("traced fatigue", dict(model=1, fatigue="step", tag="_GPHA", debug=True)),
    ("fresh point", dict(model=1, fresh=True)),
    ("too few state variables", dict(model=1, nstatv=21)),
    ("unknown model", dict(model=9)),
]


@cases("umat_resin", RESIN_CASES)
def _umat_resin(run, model, tag="", ntens=6, fatigue=None, jumpalgo=1, debug=False, fresh=False, nstatv=22):
    zk = run.zk
    resin_model(zk, model)
    props = resin.PLASTIC if model in (0, 4) else resin.ISO
    if fatigue:
        zk.materialdata.r_crit = np.array([0.1])
        zk.jobdata.nsteps = 1
        zk.shokriehdata.dnf = 10.0
        flag = 1.0 if fatigue == "step" else 0.0
        zk.shokriehdata.cycleprops = np.array([[0.0, flag, jumpalgo, 0.25, 10.0, 1e6, 5.0, 100.0, 10.0, 1e6]]).T
    if debug:
        zk.debugdata.edebug = 1
    statev = np.zeros(nstatv) if fresh or nstatv < 22 else resin.state()
    umat_history(run, "umat_resin", props, statev, path(ntens, 1.5e-2, (1, 1, 1, 1, -1, 2, 2)),
                 materl=resin.name(tag, fatigue=fatigue == "name"), time=0.0, dtime=0.1, temp=resin.TEMP,
                 stran=normal(np.random.default_rng(5), scale=1e-3, size=ntens))


@cases("usermat_resin", [("model %d" % m, dict(model=m)) for m in (1, 4, 7)] + [("plane stress", dict(model=1,
                                                                                                       ncomp=3))])
def _usermat_resin(run, model, ncomp=6):
    resin_model(run.zk, model)
    usermat_history(run, "usermat_resin", resin.PLASTIC if model in (0, 4) else resin.ISO, 22, path(ncomp, 1e-2),
                    ustatev=resin.state(), temp=resin.TEMP)


# ---------------------------------------------------------------- the curing resin

PRONY = curing.prony_props()
# the curing groups and the master curve of the glass transition (group 8)
CURE = {**curing.CURE, 8: (17.4, 51.6, 8000.0, 10.0, 15.0, 45.0, 7000.0, 12.0)}


@cases("umat_prony", [
    ("below the cure range", dict(temp=200.0)),
    ("relaxing", dict(temp=400.0, cure=True)),
    ("relaxing without curing data", dict(temp=400.0)),
    ("above the cure range", dict(temp=700.0)),
    ("tagged ply and section", dict(temp=420.0, cure=True, name="RESIN_s@7@_l@2@")),
    ("unusable properties", dict(temp=400.0, props=PRONY[:12])),
])
def _umat_prony(run, temp, cure=False, name="RESIN", props=PRONY):
    zk = run.zk
    if cure:
        curing.cure_table(zk, CURE, 2, 2)
        zk.sectiondata.secidlist = np.array([3, 7], np.int32)
        zk.sectiondata.nsec = 2
    svar = np.zeros(510)
    svar[2] = 380.0
    umat_history(run, "umat_prony", props, svar, path(6, 1e-3), materl=name, temp=temp, dtime=0.5)


@cases("usermat_prony", [("ncomp %d" % n, dict(ncomp=n)) for n in (3, 6)])
def _usermat_prony(run, ncomp):
    usermat_history(run, "usermat_prony", PRONY, 510, path(ncomp, 1e-3), temp=400.0)


@cases("uexpan_prony", [("cure history", dict()), ("tagged", dict(name="RESIN_l@2@")),
                        ("no curing data", dict(cure=False)), ("short state", dict(nstatv=100))])
def _uexpan_prony(run, name="RESIN", cure=True, nstatv=508):
    if cure:
        curing.cure_table(run.zk, CURE, 2, 1)
    svar = np.zeros(nstatv)
    for k, (t, dt) in enumerate(((390.0, 5.0), (400.0, 10.0), (430.0, 15.0), (460.0, -20.0), (420.0, 5.0))):
        out = run.call("toplevel", "uexpan_prony", [t, dt], [0.0, 30.0 * k], 30.0, [0.0], [0.0], svar, name, 1)
        if out is None:
            break
        svar = np.array(out["svar"], float)


@cases("hetval_prony", [("cure history", dict()), ("no curing data", dict(cure=False))])
def _hetval_prony(run, cure=True):
    if cure:
        curing.cure_table(run.zk, CURE)
    svar = np.zeros(4)
    for t in curing.HEAT_HISTORY:
        out = run.call("toplevel", "hetval_prony", "RESIN", [t, 0.0], [0.0, 1.0], 5.0, svar, [0.0], [0.0])
        if out is None:
            break
        svar = np.array(out["svar"], float)


# ---------------------------------------------------------------- the woven-ply fatigue material

@cases("umat_shokrieh", [
    ("unidirectional", dict()),
    ("woven", dict(angle=30.0)),
    ("plane stress", dict(ntens=3)),
    ("axisymmetric woven", dict(ntens=4, angle=45.0)),
    ("temperature laws", dict(laws=True)),
    ("cyclic procedure", dict(jstep=(1, 6, 0, 0))),
    ("fatigue cycles", dict(cycles=True, angle=20.0)),
    ("traced element", dict(debug=True, angle=30.0, cycles=True)),
    ("too few state variables", dict(nstatv=300)),
])
def _umat_shokrieh(run, angle=0.0, ntens=6, laws=False, jstep=(1, 0, 0, 0), cycles=False, debug=False, nstatv=312):
    zk = run.zk
    if cycles:
        zk.jobdata.nsteps = 1
        zk.shokriehdata.dnf = 10.0
        zk.shokriehdata.cycleprops = np.array([[0.0, 1.0, 1.0, 0.2, 10.0, 1e6, 5.0, 100.0, 10.0, 1e6]]).T
    if debug:
        zk.debugdata.edebug = 1
    umat_history(run, "umat_shokrieh", shokrieh.props(angle, laws), np.zeros(nstatv),
                 path(ntens, 2e-3, (1, 1, 1, 1, -1, 2)), jstep=jstep, time=0.1)


@cases("usermat_shokrieh", [("ncomp %d" % n, dict(ncomp=n)) for n in (3, 6)])
def _usermat_shokrieh(run, ncomp):
    usermat_history(run, "usermat_shokrieh", shokrieh.props(25.0), 312, path(ncomp, 2e-3))


# ---------------------------------------------------------------- the explicit damage laminae

def damage_path(nb, nc, scale, seed=0, steps=8):
    """Growing strain increments towards damage, then a reversal."""
    d = normal(np.random.default_rng(seed), scale=scale, size=(nb, nc))
    d[:, 0] = np.abs(d[:, 0])
    return [d * (1.0 + 0.5 * k) for k in range(steps - 2)] + [-2.0 * d, -2.0 * d]


CARTESIAN_CASES = [("criterion %d es %d" % (c, es), dict(criterion=c, es=es))
                   for c in (1, 2, 3, 4, 5, 6, 0) for es in (1, 2)] + [
    ("permanent strains", dict(criterion=1, es=2, perm=1.0, comp=1.0)),
    ("compression plateaus", dict(criterion=3, es=2, comp=2.0, sign=-1.0)),
    ("maximum accumulation", dict(criterion=2, es=2, dmgacc=0.0, nls=2.0)),
    ("rate terms", dict(criterion=1, es=1, damp2=1e-12, damp3=1e-15)),
    ("nine constants", dict(props=PROPS)),
    ("packed stiffness", dict(props=packed_upper(inverse(np.diag([1e-4, 2e-4, 2e-4, 3e-4, 3e-4, 4e-4]))))),
    ("shell point", dict(props=PROPS, split=(3, 1))),
    ("unusable split", dict(criterion=1, es=1, split=(2, 1))),
]


@cases("vumat_cartesian", CARTESIAN_CASES)
def _vumat_cartesian(run, props=None, split=(3, 3), sign=1.0, **kw):
    p = laminae.cartesian_props(**kw) if props is None else np.asarray(props, float)
    nc = sum(split)
    vumat_history(run, "vumat_cartesian", p, 82, [sign * d for d in damage_path(2, nc, 4e-3)], ndir=split[0],
                  nshr=split[1], stateold=laminae.state(2, 82), length=0.5)


@cases("vumat_bogenfeld", [
    ("tension", dict(sign=1.0)), ("compression", dict(sign=-1.0)), ("transverse", dict(sign=1.0, seed=3)),
    ("shell point", dict(split=(3, 1))), ("plane stress", dict(split=(2, 1))),
    ("elastic at the start", dict(totaltime=0.0)), ("nine constants", dict(props=PROPS)),
    ("zero properties", dict(props=np.zeros(29))),
])
def _vumat_bogenfeld(run, sign=1.0, seed=0, split=(3, 3), totaltime=0.5, props=laminae.BOGENFELD):
    nc = sum(split)
    vumat_history(run, "vumat_bogenfeld", props, 47, [sign * d for d in damage_path(2, nc, 5e-3, seed)],
                  ndir=split[0], nshr=split[1], stateold=laminae.state(2, 47), totaltime=totaltime, length=0.5)


# ---------------------------------------------------------------- sensor materials

CPROPS = np.arange(1.0, 21.0)


@cases("umat_sensor", [("ntens %d stepid %d" % (n, s), dict(ntens=n, stepid=s)) for n in (3, 6) for s in (1, 3)] + [
    ("two properties", dict(ntens=6, stepid=3, props=(3.0, 4.0))), ("three state variables", dict(nstatv=3))])
def _umat_sensor(run, ntens=6, stepid=1, props=(3.0, 4.0, 5.0), nstatv=8):
    dprops = np.arange(1.0, 13.0)
    umat_history(run, "umat_sensor", props, np.full(nstatv, 9.0), path(ntens, 1e-3), layout="sensor",
                 sensor=(stepid, CPROPS, dprops))


@cases("vumat_sensor", [("stepid %d" % s, dict(stepid=s)) for s in (1, 3)] + [
    ("two properties", dict(stepid=3, props=(3.0, 4.0))), ("shell point", dict(split=(3, 1)))])
def _vumat_sensor(run, stepid=1, props=(3.0, 4.0, 5.0), split=(3, 3)):
    vumat_history(run, "vumat_sensor", props, 8, block_path(2, sum(split), 1e-3), ndir=split[0], nshr=split[1],
                  extra=(stepid, CPROPS, np.arange(1.0, 13.0)))


# ---------------------------------------------------------------- the damage framework

NOEL = 11
POINT = (3.0, 2.0, 0.0)


def damage_job(zk, types=(1, 1), codes=(0, 0, 0, 0, 0), evolution=(1, 1, 1, 1, 1), params=None, damage=False,
               element=False):
    sd, md = zk.sectiondata, zk.materialdata
    sd.nplies, sd.nsec = 2, 2
    sd.secidlist = np.array([3, 7], np.int32)
    sd.plyorientation = np.asfortranarray([[0.0, 45.0], [90.0, -45.0]])
    sd.plythickness = fortran((2, 2), 0.25)
    zk.jobdata.stepid = np.array(types, np.int32)
    md.pfflags = np.asfortranarray(np.tile(np.array(codes, np.int32)[:, None, None], (1, 2, 2)))
    md.peflags = np.asfortranarray(np.tile(np.array(evolution, np.int32)[:, None, None], (1, 2, 2)))
    md.pelimits = fortran((12, 2, 2), -1.0)
    md.peprops, md.psprops = ply_tables(2, 2)
    pd = fortran((6, 2, 2), BIG)
    if params is not None:
        pd[:len(params)] = np.asarray(params, float)[:, None, None]
    md.pdprops = pd
    md.pfprops = fortran((5, 2, 2), 0.3)
    if damage:
        zk.datahandling.allocatedamagedata(2, 2, 1)
        g = zk.damagedata.generaldds
        g[:2, :, 0] = 10.0
        zk.damagedata.generaldds = g
        zk.bukdata.bukrealdatalist = fortran((12, 1, 1, 2), 0.5)
        zk.bukdata.bukintdatalist = fortran((4, 1, 1, 2), -1, np.int32)
    if element:
        zk.elementdata.nelem = 1
        zk.elementdata.elemlist = np.array([NOEL], np.int32)
        zk.elementdata.elemkind = np.array([1], np.int32)
        sd.nsectionpoints = np.zeros(1, np.int32)
        zk.loaddata.nimp = 1
        zk.loaddata.dprops = fortran((12, 1))


STRESS_PATH = [np.array(s) for s in ([300.0, 20.0, 5.0, 20.0, 10.0, 8.0], [900.0, 45.0, 12.0, 50.0, 25.0, 15.0],
                                     [-1300.0, -150.0, 60.0, 70.0, -50.0, 40.0],
                                     [1700.0, 70.0, -30.0, 95.0, 40.0, 30.0], [100.0, 10.0, -5.0, 5.0, 1.0, 2.0])]

GEN_DAMAGE_CASES = (
    # the codes of the tables and one beyond them, -1 (so a code added to a
    # table leaves these histories as they are)
    [("general %d" % c, dict(codes=(c, 0, 0, 0, 0))) for c in [*range(0, 9), -1]] +
    [("fibre %d" % c, dict(codes=(0, c, 0, 0, 0))) for c in [*range(1, 14), -1]] +
    [("matrix %d" % c, dict(codes=(0, 0, c, 0, 0))) for c in [*range(1, 16), -1]] +
    [("matrix %d with %s" % (c, name), dict(codes=(0, 0, c, 0, 0), params=p))
     for c, name, p in ((9, "inclinations", (0.3, 0.25, 0.2, 0.2)), (9, "sweep", (4.0, 0)),
                        (10, "a0", (50.0,)), (11, "sweep", (3.0, 0)), (12, "strengths", (70.0, 65.0, 55.0, 0.2, -0.2)),
                        (13, "weakening", (0.3, 0.3, 0.25, 0.25, 0.4, 0.6)), (15, "angle", (45.0,)),
                        (6, "angle", (30.0,)), (9, "minus one", (0.3, -1.0)))] +
    [("delamination %d" % c, dict(codes=(0, 0, 0, c, 0), layer=1)) for c in [*range(1, 8), -1]] +
    [("core %d" % c, dict(codes=(0, 0, 0, 0, c))) for c in [*range(1, 3), -1]] +
    [("all modes", dict(codes=(4, 12, 9, 3, 1), layer=1)),
     ("all modes in the upper ply", dict(codes=(5, 13, 14, 5, 0), layer=2, cmname="PLY_s@7@")),
     ("step types", dict(codes=(1, 1, 6, 0, 0), types=(0, 2, 4, 5, 7), damage=True)),
     ("fracture-plane degradation", dict(codes=(0, 1, 6, 0, 0), evolution=(1, 1, 2, 1, 1), nfield=7, table=True))])


@cases("gen_damage", GEN_DAMAGE_CASES)
def _gen_damage(run, codes, params=None, layer=2, cmname="PLY", types=(1, 1, 1, 1, 1), damage=False, evolution=None,
                nfield=5, table=False):
    zk = run.zk
    damage_job(zk, types, codes, evolution or (1, 1, 1, 1, 1), params, damage, element=damage)
    statev = np.zeros(40)
    field = np.zeros(nfield)
    kinds = [dict(kstep=1, kinc=1)] + [dict(kstep=min(k + 2, len(types)), kinc=2 + k) for k in range(5)]
    for k, step in enumerate(kinds):
        statev[:6] = STRESS_PATH[k % len(STRESS_PATH)]
        kw = {}
        if table:
            kw["table"] = np.r_[293.0, STRESS_PATH[k % 5] * 0.1, np.full(6, 1e-3 * (k + 1)), 2.0, 2.0, 2.0]
        out = run.call("toplevel", "gen_damage", field, statev, EYE, EYE, 2.0, [0.1 * k, 0.1 * k], 0.1, cmname,
                       NOEL, 1, layer, 1, step["kstep"], step["kinc"], list(POINT), **kw)
        if out is None:
            break
        field, statev = np.array(out["field"]), np.array(out["statev"])


@cases("usdfld_dmg", [("matrix 9", dict(codes=(1, 2, 9, 0, 0))), ("all modes", dict(codes=(4, 12, 9, 3, 1)))])
def _usdfld_dmg(run, codes):
    damage_job(run.zk, (1, 1), codes)
    statev = np.zeros(46)
    field = np.zeros(5)
    for k in range(5):
        statev[6:12] = STRESS_PATH[k]
        out = run.call("toplevel", "usdfld_dmg", field, statev, 0.75, EYE, EYE, 2.0, [0.1, 0.1], 0.1, "PLY", "OR",
                       NOEL, 1, 1, 1, 1 if k == 0 else 2, 1 + k, 3, 3, list(POINT), [0], [0], 0, 0)
        if out is None:
            break
        field, statev = np.array(out["field"]), np.array(out["statev"])


@cases("vusdfld_dmg", [("matrix 11", dict(codes=(0, 1, 11, 0, 0))), ("all modes", dict(codes=(4, 12, 9, 3, 1)))])
def _vusdfld_dmg(run, codes):
    damage_job(run.zk, (1, 1), codes)
    nb = 2
    stateold = np.zeros((nb, 40))
    field = np.zeros((nb, 5))
    tdirect = np.tile(EYE, (nb, 1, 1))
    for k in range(5):
        stress = np.asfortranarray(np.vstack([STRESS_PATH[k][CYCLIC], 0.5 * STRESS_PATH[k][CYCLIC]]))
        strain = np.asfortranarray(stress * 1e-5)
        out = run.call("toplevel", "vusdfld_dmg", 3, 3, np.full(nb, NOEL, np.int32), 1, 1, 1, 1 if k == 0 else 2,
                       np.full(nb, 293.0), 0.1 * k, 0.1 * k, 0.1, "PLY", np.tile(POINT, (nb, 1)), tdirect, tdirect,
                       np.full((nb, 3), 2.0), [0.0], stateold, stress, strain, field)
        if out is None:
            break
        stateold, field = np.array(out["statenew"]), np.array(out["field"])


@cases("gen_sdvini", [("fresh", dict(n=40)), ("short", dict(n=5))])
def _gen_sdvini(run, n):
    run.call("toplevel", "gen_sdvini", np.zeros(n), [1.0, 2.0, 3.0], NOEL, 1, 1, 1)


# ---------------------------------------------------------------- the failure-mode dispatchers
# (the codes of the criterion tables and -1: a code added to a table leaves
# these histories as they are; the codes beyond a table are tested in
# tests/failure/test_damage.py)

def dispatcher_tables(nprops=8):
    pe, ps = ply_tables(3, 2)
    return pe, ps, fortran((nprops, 3, 2), BIG), np.asfortranarray([[0.0, 30.0], [45.0, 90.0], [-45.0, 0.0]])


DISPATCH_STRESSES = STRESS_PATH + [np.array([0.0, -120.0, 0.0, 40.0, 0.0, 0.0]), np.array([0.0, 60.0, 0.0, 0.0, 0.0,
                                                                                          0.0])]


@case("generalfailure", "codes -1 to 8")
def _generalfailure(run):
    pe, ps, pd, po = dispatcher_tables()
    for code in range(-1, 9):
        for s in DISPATCH_STRESSES:
            run.call("damage", "generalfailure", s, ps, po, 2, 2, code)


@case("fiberbreakage", "codes -1 to 13")
def _fiberbreakage(run):
    pe, ps, pd, po = dispatcher_tables()
    for code in range(-1, 14):
        for s in DISPATCH_STRESSES:
            run.call("damage", "fiberbreakage", s, pe, ps, po, 2, 2, code)


MATRIX_LISTS = [(), (-1.0,), (30.0,), (50.0,), (4.0, 0), (3.0, 0.0, 1.0), (0.3, 0.25, 0.2, 0.2),
                (70.0, 65.0, 55.0, 0.2, -0.2), (0.3, 0.3, 0.25, 0.25, 0.4, 0.6), (1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0),
                (0.3, 0.3, 0.25, 0.25, 0.4, 0.6, 2.0, 0), (0.3, -1.0), (np.nan, 0.0), (1e30, 1e300)]


@cases("matrixcracking", [("list %d" % k, dict(values=v)) for k, v in enumerate(MATRIX_LISTS)])
def _matrixcracking(run, values):
    pe, ps, pd, po = dispatcher_tables()
    pd[:len(values), 1, 1] = values
    for code in range(-1, 16):
        for s in DISPATCH_STRESSES:
            run.call("damage", "matrixcracking", s, pe, ps, pd, po, 2, 2, code)
    run.call("damage", "matrixcracking", DISPATCH_STRESSES[3], pe, ps, pd, po, 2, 2, 9, outtheta=0.5)
    run.call("damage", "matrixcracking", DISPATCH_STRESSES[3], pe, ps, pd, po, 2, 2, 15, defreal=30.0)


@cases("delamination", [("upper %s" % u, dict(upper=u)) for u in ("full", "zero", "no ilss")])
def _delamination(run, upper):
    pe, ps, pd, po = dispatcher_tables()
    if upper == "zero":
        ps[:, 2, 1] = 0.0
    elif upper == "no ilss":
        ps[9, 2, 1] = 0.0
    thickness = np.asfortranarray(np.full((3, 2), 0.25))
    for code in range(-1, 8):
        for k, s in enumerate(DISPATCH_STRESSES):
            run.call("damage", "delamination", s[2], s, DISPATCH_STRESSES[(k + 2) % 7], pe, ps, po, thickness, 2, 2,
                     code)
    run.call("damage", "delamination", 10.0, DISPATCH_STRESSES[1], DISPATCH_STRESSES[2], pe, ps, po, thickness, 3,
             2, 1)


@case("corecrushing", "codes -1 to 2")
def _corecrushing(run):
    pe, ps, pd, po = dispatcher_tables()
    for code in range(-1, 3):
        run.call("damage", "corecrushing", DISPATCH_STRESSES[1], ps, po, 2, 2, code)
    run.call("damage", "corecrushing", DISPATCH_STRESSES[1], ps, po, 4, 2, 1)


# ---------------------------------------------------------------- the bridges

class UmatFunction:
    """A UMAT material function for the bridges: it notes what it receives
    and writes a linear law of its strains (3-D, Nye order)."""

    def __init__(self, run):
        self.run = run
        a = np.random.default_rng(7).integers(-9, 10, size=(6, 6)).astype(float)
        self.c = matmul(a, a.T) + 6 * np.eye(6)  # integers: exact

    def __call__(self, *a):
        self.run.note(*a)
        stress, statev, ddsdde = a[0], a[1], a[2]
        stress[:] = stress + matmul(self.c, a[11]) + 0.5 * matmul(self.c, a[10])
        ddsdde[:] = self.c
        statev[:] = statev + 1.0
        a[7][:] = 0.125
        a[8][:] = -0.25


class UsermatFunction:
    """A USERMAT material function for the bridge to the UMAT list (cyclic
    order; the counts come last)."""

    def __init__(self, run):
        self.run = run
        self.c = np.diag([1000.0, 900.0, 800.0, 300.0, 200.0, 100.0]) + 50.0

    def __call__(self, *a):
        self.run.note(*a)
        stress, statev, dsdepl, sse = a[12], a[13], a[14], a[15]
        stress[:] = stress + matmul(self.c, a[19])
        dsdepl[:] = self.c
        statev[:] = statev * 2.0
        sse[()] = 3.5
        a[20][:] = 0.01
        a[26][:] = (11.0, 22.0)


class MuesliFunction:
    """A MUESLI material function: a material id, then the UMAT list; it
    returns its new state variables and energies."""

    def __init__(self, run):
        self.run = run
        self.c = np.diag([1000.0, 900.0, 800.0, 300.0, 200.0, 100.0])

    def __call__(self, *a):
        self.run.note(*a)
        a[1][:] = a[1] + matmul(self.c, a[12])
        a[3][:] = self.c
        return (a[2] + 1.0, 0.5, 0.25, 0.125, 0.75)


BRIDGE_LAWS = ["umat_lamina", "umat_resin", "umat_shokrieh", "umat_hail", "umat_fiber", "python"]


def umat_law(run, law):
    if law == "python":
        return UmatFunction(run), PROPS, 4
    if law == "umat_resin":
        resin_model(run.zk, 1)
        return run.zk.toplevel.umat_resin._cpointer, resin.ISO, 22
    if law == "umat_shokrieh":
        return run.zk.toplevel.umat_shokrieh._cpointer, shokrieh.props(30.0), 312
    if law == "umat_hail":
        return run.zk.toplevel.umat_hail._cpointer, LINEAR, 13
    if law == "umat_fiber":
        return run.zk.toplevel.umat_fiber._cpointer, np.r_[P11, 0.1], 12
    return getattr(run.zk.toplevel, law)._cpointer, PROPS, 22


@cases("abq_umat_to_ansys_usermat", [("%s ncomp %d" % (law, n), dict(law=law, ncomp=n))
                                     for law in BRIDGE_LAWS for n in (3, 4, 6)] + [
    ("umat_lamina ncomp 5", dict(law="umat_lamina", ncomp=5))])
def _abq_umat_to_ansys_usermat(run, law, ncomp):
    dfunc, props, nstatev = umat_law(run, law)
    usermat_history(run, "abq_umat_to_ansys_usermat", props, nstatev, path(ncomp, 2e-3), module="wrapper",
                    before=(dfunc,), ustatev=resin.state() if law == "umat_resin" else None)


@cases("abq_umat_to_peridigm_upermat", [("%s ndir %d nshr %d" % (law, *s), dict(law=law, split=s))
                                        for law in BRIDGE_LAWS for s in ((3, 3), (2, 1), (3, 1))] + [
    ("umat_lamina ndir 2 nshr 3", dict(law="umat_lamina", split=(2, 3)))])
def _abq_umat_to_peridigm_upermat(run, law, split):
    dfunc, props, nstatev = umat_law(run, law)
    upermat_history(run, "abq_umat_to_peridigm_upermat", props, 2, split[0], split[1], nstatev,
                    block_path(2, sum(split), 2e-3), module="wrapper", before=(dfunc,))


@cases("ansys_usermat_to_abq_umat", [("%s ntens %d" % (law, n), dict(law=law, ntens=n))
                                     for law in ("usermat_lamina", "usermat_shokrieh", "python") for n in (3, 4, 6)] + [
    ("material id from the name", dict(law="python", ntens=6, materl="PLY_m@7@"))])
def _ansys_usermat_to_abq_umat(run, law, ntens, materl="PLY"):
    zk = run.zk
    dfunc = UsermatFunction(run) if law == "python" else getattr(zk.toplevel, law)._cpointer
    props = shokrieh.props(20.0) if law == "usermat_shokrieh" else PROPS
    umat_history(run, "ansys_usermat_to_abq_umat", props, np.zeros(312 if law == "usermat_shokrieh" else 8),
                 path(ntens, 1e-3), module="wrapper", before=(dfunc,), scalar_arrays=True, materl=materl)


@cases("muesli_to_abq_umat", [("ntens %d" % n, dict(ntens=n)) for n in (3, 4, 6)] + [
    ("long name", dict(ntens=6, materl="M" * 90))])
def _muesli_to_abq_umat(run, ntens, materl="PLY"):
    umat_history(run, "muesli_to_abq_umat", PROPS, np.arange(1.0, 5.0), path(ntens, 1e-3), module="wrapper",
                 before=(MuesliFunction(run),), after=(5,), materl=materl)


# ---------------------------------------------------------------- worker

def main(args, refuse):
    """The script: args its arguments, refuse(why) refuses them."""
    import warnings
    warnings.simplefilter("ignore")
    unknown = sorted(set(args.routines) - set(CASES))
    if unknown:
        refuse("no histories of %s" % ", ".join(unknown))
    import _zelkor
    out = {r: derive_routine(_zelkor, r) for r in args.routines}
    sys.stdout.write(json.dumps(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(_args, _parser.error))
