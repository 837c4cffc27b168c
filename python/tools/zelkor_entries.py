"""Build-time writer of the library entries that only adapt (python/tools/zelkor_gen/entries.py).

Usage: zelkor_entries.py <python dir> <output dir> [<src dir>]
Writes <output dir>/zelkor_entries.hpp and zelkor_entries.cpp from the
binding lines of the module signature files.  The library headers are found
as <src dir>/<folder>/<module>.hpp (default: the src folder beside the
python dir).
"""

import contextlib
import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from numpy.f2py import crackfortran  # noqa: E402

from zelkor_gen import entries, join  # noqa: E402


def main(argv):
    if len(argv) not in (3, 4):
        raise SystemExit(__doc__)
    pydir, outdir = argv[1], argv[2]
    srcdir = argv[3] if len(argv) == 4 else os.path.join(os.path.dirname(os.path.abspath(pydir)), "src")
    os.makedirs(outdir, exist_ok=True)
    joined = join.join_signatures(pydir)
    pyf = os.path.join(outdir, "zelkor_entries.pyf")
    with open(pyf, "w") as f:
        f.write(joined.text)
    crackfortran.quiet, crackfortran.verbose = 1, 0
    with contextlib.redirect_stdout(io.StringIO()):
        blocks = crackfortran.crackfortran([pyf])
    entries.write(outdir, blocks, joined.bindings, joined.present, joined.capsules, srcdir)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
