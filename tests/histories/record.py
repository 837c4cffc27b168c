"""Records the histories of tests/histories/histories.py as test data:
tests/histories/data/digests.json.gz (every step, its values hashed) and
tests/histories/data/examples.json.gz (the first case of every routine in
full).  tests/histories/test_histories.py derives the same data from the
installed module at every run and compares.

Record again only for a change of a result on purpose, on a fresh build of
the branch:

    bash tools/run-tests -x -q histories   # builds and installs
    .venv/bin/python tests/histories/record.py [routine ...]

and commit the data with the change that made it (to see the old values of
a changed case, run histories.py <routine> on the build before the change).
Every other difference the test shows is a fault.
Options: -j N worker processes (default: one per core).
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import histories  # noqa: E402


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("-j", type=int, default=None, help="worker processes")
    ap.add_argument("routines", nargs="*", help="routines (default: every one)")
    opts = ap.parse_args(argv)
    unknown = sorted(set(opts.routines) - set(histories.CASES))
    if unknown:
        ap.error("no histories of %s" % ", ".join(unknown))
    data = histories.derive_all(opts.routines or None, opts.j)
    digests, examples = {}, {}
    if opts.routines:  # the other routines keep their recorded data
        digests, examples = histories.load("digests.json.gz"), histories.load("examples.json.gz")
    digests.update(histories.digest_all(data))
    examples.update(histories.examples(data))
    os.makedirs(histories.DATA, exist_ok=True)
    histories.save("digests.json.gz", digests)
    histories.save("examples.json.gz", examples)
    print("recorded %d cases of %d routines" % (sum(len(d) for d in data.values()), len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
