"""Records the Python face of every routine of the installed _zelkor as test
data: tests/faces/data/<module>.json, one file per module object with
routines (documentation, conversion order, the error for an unconvertible
argument at each position, check messages; see faces.py).  The test
tests/faces/test_faces.py derives the same data from the installed module at
every run and compares it byte for byte with these files.  Each file keeps
the platform it was recorded on (key "_platform", tests/platform_info.py);
a difference prints it beside the running one.

Regenerate after a change of a face on purpose (a new or changed routine, a
changed check or conversion order), on a fresh build of the branch:

    bash tools/install                                # builds and installs the extension
    .venv/bin/python tests/faces/record.py <module> -j 4   # or no module: all of them

then review `git diff tests/faces/data` and commit the data with the change
that made it.  Every other difference the test shows is a fault.

The check messages come from the generated wrapper source of the build tree
of the installed module, and the platform stamp from that tree's build data
(tests/build_tree.py: a tree under build/, or the one ZK_WHEEL_BUILD names):
without that tree nothing is recorded.

The script lists the routines whose face the data does not pin down whole
(no valid call found, a parameter missing from the conversion order); it
exits 0.  Options: -j N worker processes (default: one per core the process may run on);
module names to record only those.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import usage  # noqa: E402


def main(argv=None):
    ap = usage.parser(__doc__, "ZK_WHEEL_BUILD")
    ap.add_argument("-j", type=usage.positive, default=None, metavar="N", help="worker processes")
    ap.add_argument("modules", nargs="*", help="module objects (default: every one with routines)")
    opts = ap.parse_args(argv)
    import build_tree
    import faces
    import platform_info
    every = faces.modules_with_routines()
    unknown = sorted(set(opts.modules) - set(every))
    if unknown:
        ap.error("no module object with routines named %s" % ", ".join(unknown))
    modules = opts.modules or every
    try:
        source = faces.generated_source()
        platform = platform_info.running()
    except build_tree.MissingBuildData as e:
        sys.exit("record.py: nothing recorded: %s" % e)
    data = faces.derive_all(modules, faces.source_checks(source), opts.j)
    os.makedirs(faces.DATA, exist_ok=True)
    if not opts.modules:
        for name in os.listdir(faces.DATA):
            if name.endswith(".json") and name[:-5] not in data:
                os.remove(os.path.join(faces.DATA, name))
    gaps = []
    for module in modules:
        with open(os.path.join(faces.DATA, module + ".json"), "w") as f:
            f.write(faces.dump(faces.with_platform(data[module], platform)))
        gaps += [g for routine, d in data[module].items() for g in faces.gaps(module, routine, d)]
    print("recorded %d routines of %d module objects from %s" % (
        sum(len(d) for d in data.values()), len(data), os.path.relpath(source, faces.ROOT)))
    print("gaps: %d" % len(gaps))
    for g in gaps:
        print("  " + g)
    return 0


if __name__ == "__main__":
    sys.exit(main())
