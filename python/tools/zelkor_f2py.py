"""Build-time driver of the extension's wrapper generation (python/tools/zelkor_gen).

Usage: zelkor_f2py.py <python dir> <output dir> [<src dir>]
Writes <output dir>/_zelkor.pyf, _zelkormodule.c and _zelkor_init.cpp (and the
generated entries, zelkor_entries.hpp and .cpp, whose declarations it includes).  The
library headers are found as <src dir>/<folder>/<module>.hpp (default: the
src folder beside the python dir).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from zelkor_gen import corrections, entries, join, shims  # noqa: E402


def main(argv):
    if len(argv) not in (3, 4):
        raise SystemExit(__doc__)
    pydir, outdir = argv[1], argv[2]
    srcdir = argv[3] if len(argv) == 4 else os.path.join(os.path.dirname(os.path.abspath(pydir)), "src")
    os.makedirs(outdir, exist_ok=True)
    joined = join.join_signatures(pydir)
    pyf = os.path.join(outdir, join.MODULE_NAME + ".pyf")
    with open(pyf, "w") as f:
        f.write(joined.text)
    blocks = corrections.run_f2py(pyf, outdir, join.MODULE_NAME, joined.squares, joined.notes,
                                   joined.shown, joined.twins, joined.copies, joined.owned, joined.orders)
    shims.write_init(os.path.join(outdir, join.MODULE_NAME + "_init.cpp"), blocks, joined.present,
                     joined.capsules, srcdir)
    # the declarations of the generated entries, which the initialiser checks
    # (the library compiles its own copy, python/tools/zelkor_entries.py)
    entries.write(outdir, blocks, joined.bindings, joined.present, joined.capsules, srcdir)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
