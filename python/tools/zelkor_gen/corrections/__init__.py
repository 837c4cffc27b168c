"""Corrections to NumPy's f2py, applied to f2py's own Python code in this
process before it generates the wrapper.

The corrections are written against f2py's rule tables of NumPy 1.24.4; any
other NumPy is refused, since a changed rule could silently drop one.

Each correction is a module of this package, a step, whose docstring says
what it corrects (and what f2py would do); STEPS below names them, in the
order they are applied, and is the one place a step is registered: the
package imports the modules it names and refuses a module of its own that it
does not name.  A step defines any of:

  install()           changes f2py's rule tables and functions, once, before
                      f2py runs (common.patch for a text, common.wrap for a
                      function, common.read to find a text);
  check_rules()       checks f2py's rule tables once every step is installed;
  fix_blocks(blocks)  changes the signature blocks f2py parsed, before it
                      writes the wrapper;
  finish(cfile)       changes the module wrapper C that f2py wrote;
  AFTER               the names of the steps it needs before it (a text or
                      change of theirs it reads, a module of theirs it
                      imports); STEPS lists them earlier, or the package
                      refuses it.

install() keeps f2py's own texts, then runs the install() of every step in
the order of STEPS, then the check_rules() of every step; run_f2py the
fix_blocks() and finish() of every step in that order.  Every hook runs as
its step, and common.patch keeps what each step writes through it.  A step
reads the texts of f2py's tables and of the wrapper through common.patch
and common.read, and those reads are checked: a text a step does not find
through patch stops the build naming the step, and the step that writes it
for a text of another step (once every step has run the hook, and then the
failure of a later step, if any); a text of another step that it finds
through either, or misses through patch, without naming that step in AFTER
stops it too.  A read of its own (in, ==, a regular expression) is not
checked.  STEPS says in a line what each step corrects.  What steps share
(the text reading and replacement, the function replacements, the
directives of the signature file, the routine being built) is in common.
Adding a correction: the README's "Adding a correction".
"""

import ast
import contextlib
import copy
import importlib
import inspect
import io
import os
import pkgutil
import traceback

import numpy

NUMPY_VERSION = "1.24.4"

if numpy.__version__ != NUMPY_VERSION:
    raise SystemExit("the wrapper generator needs NumPy %s exactly (its f2py is corrected here), found %s"
                     % (NUMPY_VERSION, numpy.__version__))

from numpy.f2py import capi_maps, cb_rules, cfuncs, f2py2e, f90mod_rules, rules  # noqa: E402

from . import common  # noqa: E402

# The steps in the order they are applied, each a module of this package
# whose docstring says what it corrects and whose AFTER names the steps it
# runs after.
STEPS = (
    "ordinals",                # 11th, 12th, 13th in the messages that name an argument
    "list_defaults",           # list defaults of arrays; the defaults the documentation shows
    "sizes",                   # text buffers in size_t, extents in npy_intp
    "integer_arithmetic",      # checks, extents and text lengths in checked 64-bit arithmetic
    "default_fills",           # an omitted array with a zero extent is not filled
    "failed_results",          # the result arrays of a failed call are released
    "conversion_errors",       # a failed conversion raises with a type that carries its message
    "nested_conversions",      # a sequence that holds itself fails with RecursionError
    "exhausted_memory",        # a failed allocation in a conversion or a default fill is MemoryError
    "truth_values",            # a truth value that cannot be taken ends the conversions
    "inout_scalars",           # in/out scalars: empty arrays refused, every store made
    "call_parsing",            # the frame's parser; the parsed objects held until the wrapper returns
    "module_initialisation",   # every store of the initialiser checked
    "extents",                 # extent checks, zero divisors and the routine directives
    "declared_order",          # the declared conversion order (order.py)
    "helper_checks",           # checks ordered, helpers after extent checks
    # the callbacks: their trampolines, argument lists, records and documentation
    "callback_failures",       # a failing callback abandons the library routine (no longjmp)
    "callback_capsules",       # a capsule must hold a routine with the callback's argument list
    "callback_arglists",       # every object of an argument list checked; no store outside the checked one
    "callback_text_lengths",   # hidden text lengths of callbacks in size_t
    "callback_owned_arrays",   # "!zk copy back:": callbacks get arrays of their own
    "callback_storage",        # views holding the caller's arrays, else copies
    "callback_returns",        # returned arrays made by the frame, of the declared element count
    "callback_need_messages",  # no "unknown need" messages for the C types of callback arguments
    "callback_notes",          # "!zk note:" lines in the callback's documentation
    "callback_real_twins",     # float trampolines of real twins
)


def _steps(names):
    """The modules of the steps named, in that order; the build stops when a
    module of the package is not named, a name is no module or is named
    twice, or a step is named before a step of its AFTER, or imports a step
    that its AFTER does not name."""
    twice = sorted({n for n in names if names.count(n) > 1})
    if twice:
        raise SystemExit("corrections: STEPS names %s more than once" % ", ".join(twice))
    found = {m.name for m in pkgutil.iter_modules(__path__)} - {"common"}
    if found != set(names):
        raise SystemExit("corrections: the modules of the package are not the steps of STEPS: %s"
                         % "; ".join(["%s not in STEPS" % n for n in sorted(found - set(names))]
                                     + ["%s is no module of the package" % n for n in sorted(set(names) - found)]))
    modules = [importlib.import_module("." + name, __name__) for name in names]
    for k, step in enumerate(modules):
        after = getattr(step, "AFTER", ())
        for before in after:
            if before not in names[:k]:
                raise SystemExit("corrections: step %s runs after %s (its AFTER), which STEPS %s"
                                 % (names[k], before, "names after it" if before in names else "does not name"))
        imported = {node.module for node in ast.walk(ast.parse(inspect.getsource(step)))
                    if isinstance(node, ast.ImportFrom) and node.level == 1} & set(names)
        if imported - set(after):
            raise SystemExit("corrections: step %s imports step %s, which its AFTER does not name"
                             % (names[k], ", ".join(sorted(imported - set(after)))))
    return modules


_STEPS = _steps(list(STEPS))


def _hooks(name):
    """(name, AFTER, the hook) of every step that has the hook name."""
    return [(step_name, getattr(step, "AFTER", ()), getattr(step, name))
            for step_name, step in zip(STEPS, _STEPS) if hasattr(step, name)]


def _run_hooks(name, *args):
    """Runs the hook name of every step; a text that one misses is told once
    the others have run theirs (a step that runs later may write it), or
    once a later step fails, which ends the run: then followed by that
    failure (its message, or the traceback of an exception)."""
    missing = None
    for step, after, hook in _hooks(name):
        try:
            common.run_as(step, after, hook, *args)
        except common.Missing as e:
            missing = missing or e
        except (Exception, SystemExit) as e:
            if missing is None:
                raise
            failure = str(e) if isinstance(e, SystemExit) else "".join(traceback.format_exception(e)).rstrip()
            raise SystemExit("%s\nthen step %s failed: %s" % (missing.explained(), step, failure)) from None
    if missing is not None:
        raise SystemExit(missing.explained())


_parsed = []


def _callcrackfortran(callcrackfortran, files, options):
    postlist = callcrackfortran(files, options)
    _run_hooks("fix_blocks", postlist)
    _parsed.extend(copy.deepcopy(postlist))
    return postlist


_installed = False


def install():
    """Applies the corrections to f2py (once in a process)."""
    global _installed
    if _installed:
        return
    common.keep_shipped(rules, cb_rules, cfuncs, capi_maps, f90mod_rules)
    common.wrap(rules, "buildapi", common.building_routine)
    common.wrap(f2py2e, "callcrackfortran", _callcrackfortran)
    _run_hooks("install")
    _run_hooks("check_rules")
    _installed = True


def run_f2py(pyf, outdir, module_name, squares=None, notes=None, shown=None, twins=None, copies=None,
             owned=None, orders=None):
    """Runs the corrected f2py on pyf; returns the parsed signature blocks.
    squares: {(module, routine): [argument, ...]} of the square directives;
    notes: {trampoline: [line, ...]} of the callback notes;
    shown: {(module, routine): {argument: text}} of the shown defaults;
    twins: {trampoline: condition} of the real twins;
    copies: {(module, routine): {result: argument}} of the copy directives;
    owned: {trampoline: [argument, ...]} of the copy-back directives;
    orders: {(module, routine): [argument, ...]} of the order lines."""
    install()
    common.set_directives(dict(squares=squares, notes=notes, shown=shown, twins=twins, copies=copies,
                               owned=owned, orders=orders))
    del _parsed[:]
    log = io.StringIO()
    with contextlib.redirect_stdout(log):
        f2py2e.run_main([pyf, "--build-dir", outdir, "--quiet"])
    wrappers = os.path.join(outdir, module_name + "-f2pywrappers2.f90")
    if os.path.exists(wrappers):
        os.remove(wrappers)  # its C++ counterpart is written by the shims
    _run_hooks("finish", os.path.join(outdir, module_name + "module.c"))
    return list(_parsed)
