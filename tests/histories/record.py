"""Records the histories of tests/histories/histories.py as test data:
tests/histories/data/digests.json.gz (every step, its values hashed) and
tests/histories/data/examples.json.gz (the first case of every routine in
full).  tests/histories/test_histories.py derives the same data from the
installed module at every run and compares.

Record again only for a change of a result on purpose, on a fresh build of
the branch:

    bash tools/install                     # builds and installs the extension
    .venv/bin/python tests/histories/record.py [routine ...] [-j N]

and commit the data with the change that made it (to see the old values of
a changed case, run histories.py <routine> on the build before the change).
Every other difference the test shows is a fault.  The script lists the
cases whose data changed and the platform it recorded on, which the data
keep with every routine (its compiler and compile flags from the build tree
of the installed module, tests/build_tree.py: without that tree nothing is
recorded).
Options: -j N worker processes (default: one per core the process may run on).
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
    ap.add_argument("routines", nargs="*", help="routines (default: every one)")
    opts = ap.parse_args(argv)
    import build_tree
    import histories
    import platform_info
    unknown = sorted(set(opts.routines) - set(histories.CASES))
    if unknown:
        ap.error("no histories of %s" % ", ".join(unknown))
    try:  # the platform stamp needs the build tree's data: before the work
        platform = platform_info.running()
    except build_tree.MissingBuildData as e:
        sys.exit("record.py: nothing recorded: %s" % e)
    data = histories.derive_all(opts.routines or None, opts.j)
    try:
        old = histories.load("digests.json.gz"), histories.load("examples.json.gz")
    except FileNotFoundError:
        old = {}, {}
    digests, examples = (dict(o) for o in old) if opts.routines else ({}, {})  # the others keep theirs
    digests.update(histories.digest_all(data, platform))
    examples.update(histories.examples(data, platform))
    os.makedirs(histories.DATA, exist_ok=True)
    histories.save("digests.json.gz", digests)
    histories.save("examples.json.gz", examples)
    print("recorded %d cases of %d routines on" % (sum(len(d) for d in data.values()), len(data)))
    for key, value in platform.items():
        print("  %s: %s" % (key, value))
    changes = changed_cases(old, (digests, examples))
    print("cases whose data changed: %s" % ("none" if not changes else ""))
    for line in changes:
        print("  " + line)
    return 0


def changed_cases(old, new):
    """Lines naming, per routine, the cases whose recorded data differ
    between old and new ((digests, examples) each)."""
    lines = []
    for routine in sorted(set(old[0]) | set(new[0])):
        was, now = (d.get(routine, {}).get("cases", {}) for d in (old[0], new[0]))
        shown = (old[1].get(routine, {}).get("cases", {}), new[1].get(routine, {}).get("cases", {}))
        changed = [c for c in sorted(set(was) | set(now)) if was.get(c) != now.get(c)
                   or shown[0].get(c) != shown[1].get(c)]
        if changed:
            lines.append("%s: %s" % (routine, "; ".join(
                c + ("" if c in was and c in now else " (new)" if c in now else " (gone)") for c in changed)))
    return lines


if __name__ == "__main__":
    sys.exit(main())
