"""Build-time driver of the wrapper generation (python/tools/zelkor_gen).

Usage: zelkor_f2py.py [--entries] <python dir> <output dir> [<src dir>]
       zelkor_f2py.py --runtime <NumPy's fortranobject.c> <output file>
Writes <output dir>/_zelkor.pyf, _zelkormodule.c and _zelkor_init.cpp, and
the declarations of the library entries (zelkor_entries/<module>.hpp, all of
them in zelkor_entries.hpp, which the initialiser includes) with the
generated entries (zelkor_entries.cpp); with --entries only the entries and
their declarations (the library's build, which needs no wrapper).  The library headers are found as
<src dir>/<subsystem>[/<family>]/<module>.hpp (default: the src folder
beside the python dir).  With --runtime it writes the corrected copy of f2py's
runtime that the extension compiles (zelkor_gen/runtime_source.py).
"""

import contextlib
import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from numpy.f2py import crackfortran  # noqa: E402

from zelkor_gen import corrections, entries, join, lines, runtime_source, shims  # noqa: E402


def main(argv):
    if len(argv) > 1 and argv[1] == "--runtime":
        if len(argv) != 4:
            raise SystemExit(__doc__)
        runtime_source.write(argv[2], argv[3])
        return 0
    only_entries = len(argv) > 1 and argv[1] == "--entries"
    args = argv[2:] if only_entries else argv[1:]
    if len(args) not in (2, 3):
        raise SystemExit(__doc__)
    pydir, outdir = args[0], args[1]
    srcdir = args[2] if len(args) == 3 else os.path.join(os.path.dirname(os.path.abspath(pydir)), "src")
    os.makedirs(outdir, exist_ok=True)
    joined = join.join_signatures(pydir)
    pyf = os.path.join(outdir, (entries.NAME if only_entries else join.MODULE_NAME) + ".pyf")
    with open(pyf, "w") as f:
        f.write(joined.text)
    if only_entries:
        crackfortran.quiet, crackfortran.verbose = 1, 0
        with contextlib.redirect_stdout(io.StringIO()):
            blocks = crackfortran.crackfortran([pyf])
    else:
        blocks = corrections.run_f2py(pyf, outdir, join.MODULE_NAME, joined.squares, joined.notes,
                                       joined.shown, joined.twins, joined.copies, joined.owned, joined.orders)
        lines.mark_wrapper(os.path.join(outdir, join.MODULE_NAME + "module.c"), join.MODULE_NAME, joined.places)
        shims.write_init(os.path.join(outdir, join.MODULE_NAME + "_init.cpp"), blocks, joined.present,
                         joined.capsules, srcdir, joined.places)
    entries.write(outdir, blocks, joined.bindings, joined.present, joined.capsules, srcdir, joined.places)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
