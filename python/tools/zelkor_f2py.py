"""Build-time driver of the wrapper generation (python/tools/zelkor_gen).

Writes <output dir>/_zelkor.pyf, _zelkormodule.c and _zelkor_init.cpp, and
the declarations of the library entries (zelkor_entries/<module>.hpp, all of
them in zelkor_entries.hpp, which the initialiser includes) with the
generated entries (zelkor_entries.cpp) and the program that takes the
address of every declared entry (zelkor_entry_check.cpp); with --entries
only the entries, their declarations and that program (the library's build,
which needs no wrapper).  The library headers are found as
<src dir>/<subsystem>[/<family>]/<module>.hpp (default: the src folder
beside the python dir).  With --runtime it writes the corrected copy of f2py's
runtime that the extension compiles (zelkor_gen/runtime_source.py).
"""

import argparse
import contextlib
import io
import os
import sys

NAME = "python/tools/zelkor_f2py.py"
USAGE = ("%(prog)s [--entries] <python dir> <output dir> [<src dir>]\n"
         "       %(prog)s --runtime <NumPy's fortranobject.c> <output file>")


def arguments(argv):
    """The options and paths of the command line argv (without the program):
    -h or --help prints the usage and exits 0; what the driver does not take
    is refused with status 2."""
    parser = argparse.ArgumentParser(prog="python " + NAME, usage=USAGE, description=__doc__.strip(),
                                     allow_abbrev=False, formatter_class=argparse.RawDescriptionHelpFormatter)
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--entries", action="store_true", help="only the library entries and their declarations")
    mode.add_argument("--runtime", action="store_true", help="the corrected copy of f2py's runtime")
    parser.add_argument("paths", nargs="*", help=argparse.SUPPRESS)
    opts = parser.parse_args(argv)
    takes = (2,) if opts.runtime else (2, 3)
    if len(opts.paths) not in takes:
        parser.error("takes %s paths%s, not %d" % (" or ".join(map(str, takes)), " with --runtime" if opts.runtime
                                                    else "", len(opts.paths)))
    return opts


def main(argv):
    opts = arguments(argv[1:])
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from numpy.f2py import crackfortran
    from zelkor_gen import corrections, entries, join, lines, runtime_source, shims
    if opts.runtime:
        runtime_source.write(*opts.paths)
        return 0
    only_entries = opts.entries
    pydir, outdir = opts.paths[:2]
    srcdir = opts.paths[2] if len(opts.paths) == 3 else os.path.join(os.path.dirname(os.path.abspath(pydir)), "src")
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
