"""Time per call of the routines that hand a Python function arrays, before
and after a change, side by side: math.nrsafe with the caller's array and
math.fpsafe (whose function gets the library's work copy of args) at
na = 1, 10, 1000 and 100000, elasticity.getnumericaltangent with a Python
law (central differences and complex step), and the compiled laws' capsules
(math.nrsafe with interaction.contactlaw, the tangent with the anisotropic
laws).

Two extension modules named _zelkor cannot share one process: every round
runs each build in a fresh interpreter, the two in alternating order, and
the best of the rounds is kept.  "before" is the folder of the other build's
_zelkor*.so (--before DIR); "after" the installed _zelkor (or --after DIR).
Goals: nrsafe with the caller's array costs the same at na = 100000 as at
na = 1 (the function gets a view of the array, nothing is copied), and the
capsule lines are no slower than before.

Run by hand: python bench/bench_callback_arrays.py --before DIR [--rounds N]
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import usage

SIZES = (1, 10, 1000, 100000)

# Seconds per call of each case, best of `repeat` timings, printed as JSON.
CHILD = r"""
import json, sys, timeit
if {folder!r}:
    sys.path.insert(0, {folder!r})
import numpy as np
import _zelkor
m, el = _zelkor.math, _zelkor.elasticity

def bracket(fl, df, x, args, nfun):
    return x * x - 2.0, 2.0 * x

def heron(xnew, fargs, nfun):
    return 0.5 * (fargs[0] + 2.0 / fargs[0])

def law(s, d, p, ndi):
    s[:] = d * p[0]

contact = np.array({contact!r})
props = np.eye(6).flatten(order="F") * 100.0
strain = np.full(6, 1e-3)
names = dict(m=m, el=el, np=np, bracket=bracket, heron=heron, law=law, contact=contact, props=props,
             strain=strain, z6=np.zeros(6), lawprops=np.array([100.0, 0.3]),
             real=el.real_getstressfromanisotropichyperelasticity._cpointer,
             cmplx=el.cmplx_getstressfromanisotropichyperelasticity._cpointer,
             contactlaw=_zelkor.interaction.contactlaw._cpointer)
for n in {sizes!r}:
    names["args%d" % n] = np.full(n, 7.0)
cases = {cases!r}
times = {{}}
for name, (stmt, number) in cases.items():
    exec(stmt, names)  # once before timing
    times[name] = min(timeit.repeat(stmt, globals=names, number=number, repeat=3)) / number
print(json.dumps(times))
"""


def cases(hi):
    c = {}
    for n in SIZES:
        c["nrsafe, Python function, caller's array, na = %d" % n] = (
            "m.nrsafe(bracket, 0.0, 2.0, args%d, 1e-12, 50, 0)" % n, 2000)
    for n in SIZES:
        c["fpsafe, Python function, na = %d" % n] = ("m.fpsafe(heron, 1.0, args%d, 1e-12, 50, 0)" % n,
                                                     2000 if n < 100000 else 50)
    for nmflag in (0, 1):
        c["tangent, Python law, nmflag %d" % nmflag] = (
            "el.getnumericaltangent(law, lawprops, z6, z6, strain, 3, 1, nmflag=%d)" % nmflag, 1000)
    c["nrsafe, capsule contactlaw"] = ("m.nrsafe(contactlaw, 0.0, %r, contact, 1e-10, 200, 0)" % hi, 20000)
    c["tangent, capsule, nmflag 0"] = ("el.getnumericaltangent(real, props, z6, z6, strain, 3, 1, nmflag=0)",
                                       20000)
    c["tangent, capsule, nmflag 1"] = ("el.getnumericaltangent(cmplx, props, z6, z6, strain, 3, 1, nmflag=1)",
                                       20000)
    return c


def run_round(folder, contact, hi):
    code = CHILD.format(folder=folder, contact=list(contact), sizes=SIZES, cases=cases(hi))
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=600, env=env)
    if r.returncode != 0:
        raise SystemExit("the build in %s failed:\n%s" % (folder or "the environment", r.stderr[-3000:]))
    return json.loads(r.stdout)


def main():
    parser = usage.parser(__doc__)
    parser.add_argument("--before", required=True, metavar="DIR",
                        help="folder of the _zelkor extension before the change")
    parser.add_argument("--after", default="", metavar="DIR", help="folder of the _zelkor extension after the change"
                                                                   " (default: the installed one)")
    parser.add_argument("--rounds", type=usage.positive, default=7, metavar="N", help="rounds (default: 7)")
    opts = parser.parse_args()
    import fixtures  # noqa: F401 - tests/fixtures as `fixtures`
    from fixtures.contact import LAWS
    contact = LAWS[1]
    k, q, wiun, wpn, wpun, pwr, a0 = contact
    hi = 2 * (q - wpn - a0) / abs(wiun + wpun)
    best = {"before": {}, "after": {}}
    for k in range(opts.rounds):
        order = [("before", opts.before), ("after", opts.after)]
        for build, folder in order if k % 2 == 0 else order[::-1]:
            for name, t in run_round(folder, contact, hi).items():
                best[build][name] = min(t, best[build].get(name, float("inf")))
    print("best of %d rounds, before and after alternating" % opts.rounds)
    for name in cases(hi):
        b, a = best["before"][name], best["after"][name]
        print("%-52s before %10.2f us/call; after %10.2f us/call; time ratio %.3f" % (name, 1e6 * b, 1e6 * a, a / b))
    base = "nrsafe, Python function, caller's array, na = %d"
    print("nrsafe with the caller's array after the change, na = 100000 against na = 1: time ratio %.3f"
          " (goal: <= 1 within noise)" % (best["after"][base % 100000] / best["after"][base % 1]))


if __name__ == "__main__":
    main()
