"""Corrections to NumPy's f2py, applied to f2py's own Python code in this
process before it generates the wrapper.

The corrections are written against f2py's rule tables of NumPy 1.24.4; any
other NumPy is refused, since a changed rule could silently drop one.

Each correction is a module of this package, whose docstring says what it
corrects (and what f2py would do); STEPS below is the one list of them, in
the order they are applied.  A step defines any of:

  install()           changes f2py's rule tables and functions, once, before
                      f2py runs (common.patch for a text, common.wrap for a
                      function);
  fix_blocks(blocks)  changes the signature blocks f2py parsed, before it
                      writes the wrapper;
  finish(cfile)       changes the module wrapper C that f2py wrote.

install() runs the install() of every step in the order of STEPS, run_f2py
the fix_blocks() and finish() of every step in that order; STEPS says in a
line what each step corrects.  What steps share (the text and function
replacements, the directives of the signature file, the routine being
built) is in common.  Adding a correction: a module of this package, and its
entry in STEPS.
"""

import contextlib
import copy
import io
import os

import numpy

NUMPY_VERSION = "1.24.4"

if numpy.__version__ != NUMPY_VERSION:
    raise SystemExit("the wrapper generator needs NumPy %s exactly (its f2py is corrected here), found %s"
                     % (NUMPY_VERSION, numpy.__version__))

from numpy.f2py import f2py2e, rules  # noqa: E402

from . import (  # noqa: E402
    call_parsing, callback_arglists, callback_capsules, callback_failures, callback_notes, callback_returns,
    callback_storage, callback_text_lengths, common, conversion_errors, declared_order, default_fills,
    exhausted_memory, extents, failed_results, helper_checks, inout_scalars, integer_arithmetic, list_defaults,
    module_initialisation, need_messages, nested_conversions, ordinals, owned_arrays, real_twins, sizes, truth_values)

# The corrections in the order they are applied; each module's docstring
# says what it corrects.
STEPS = (
    ordinals,               # 11th, 12th, 13th in the messages that name an argument
    list_defaults,          # list defaults of arrays; the defaults the documentation shows
    sizes,                  # text buffers in size_t, extents in npy_intp
    integer_arithmetic,     # checks, extents and text lengths in checked 64-bit arithmetic
    callback_failures,      # a failing callback abandons the library routine (no longjmp)
    callback_capsules,      # a capsule must hold a routine with the callback's argument list
    callback_arglists,      # every object of an argument list checked; no store outside the checked one
    callback_text_lengths,  # hidden text lengths of callbacks in size_t
    owned_arrays,           # "!zk copy back:": callbacks get arrays of their own
    callback_storage,       # other callbacks: views that hold the caller's arrays, else arrays of their own
    default_fills,          # an omitted array with a zero extent is not filled
    failed_results,         # the result arrays of a failed call are released
    conversion_errors,      # a failed conversion raises with a type that carries its message
    nested_conversions,     # a sequence that holds itself fails with RecursionError
    exhausted_memory,       # a failed allocation in a conversion or a default fill is MemoryError
    callback_returns,       # returned arrays made by the frame, of the declared element count
    truth_values,           # a truth value that cannot be taken ends the conversions; before inout_scalars
    inout_scalars,          # in/out scalars: arrays without an element refused, every store made
    call_parsing,           # the frame's parser; the parsed objects held until the wrapper returns
    module_initialisation,  # every store of the initialiser checked
    need_messages,          # no "unknown need" messages for the C types of callback arguments
    extents,                # extent checks, zero divisors and the routine directives
    declared_order,         # the declared conversion order (order.py); after extents
    helper_checks,          # checks ordered, helpers after extent checks; after declared_order
    callback_notes,         # "!zk note:" lines in the callback's documentation
    real_twins,             # float trampolines of "!zk real twin:" callbacks
)


def _hooks(name):
    return [getattr(step, name) for step in STEPS if hasattr(step, name)]


_parsed = []


def _callcrackfortran(callcrackfortran, files, options):
    postlist = callcrackfortran(files, options)
    for fix_blocks in _hooks("fix_blocks"):
        fix_blocks(postlist)
    _parsed.extend(copy.deepcopy(postlist))
    return postlist


_installed = False


def install():
    """Applies the corrections to f2py (once in a process)."""
    global _installed
    if _installed:
        return
    common.wrap(rules, "buildapi", common.building_routine)
    common.wrap(f2py2e, "callcrackfortran", _callcrackfortran)
    for step_install in _hooks("install"):
        step_install()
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
    for finish in _hooks("finish"):
        finish(os.path.join(outdir, module_name + "module.c"))
    return list(_parsed)
