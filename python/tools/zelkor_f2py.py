"""Build-time driver of the extension's wrapper generation.

Joins python/<module>.pyf in library source order into one signature file,
runs NumPy's f2py on it once (in this process, with the corrections listed
below applied to f2py's own Python code), and writes the C++ side that f2py
would otherwise take from its generated Fortran file: the per-module
``f2pyinit<module>`` routines that hand over storage addresses, shape handlers
and routine entries in table order, and the result adapters.

Result adapters: a function's adapter takes the result slot first, then the
arguments, then the extents of the arrays that carry their own extents
(passed on as zk::FArray).  An array-valued function (a result declared
with a dimension, e.g. dimension(size(p))) has a library entry returning
void that takes the caller's result array first, as a zk::FArray with the
declared extents; the adapter hands the wrapper's result array over
directly, so no temporary is needed.

Corrections made here:
  * ordinals: 11th, 12th, 13th, 111th (f2py writes 11st, 12nd, 13rd);
  * every argument-dependent extent of an array is checked, also the second
    extent of a square matrix whose order is taken from the first one;
  * integer divisions in extents refuse a zero divisor before the call;
  * an omitted optional array whose default lists several values gets the
    k-th value in element k (f2py would write the list expression verbatim);
  * callbacks: a failing Python callback makes the library routine abandon
    its work and return (f2py would longjmp across the library's frames),
    and a capsule given as callback must hold a routine of the system with
    the callback's argument list (CALLBACK_ROUTINES);
  * a text whose length is an expression of other arguments is processed
    after them (f2py would size it before they are converted).

Callback argument lists are "python module <routine>__user__routines" blocks
beside the module block of a .pyf; they are moved in front of the extension's
own block when the files are joined.

Usage: zelkor_f2py.py <python dir> <output dir>
Writes <output dir>/_zelkor.pyf, _zelkormodule.c and _zelkor_init.cpp.
"""

import copy
import io
import os
import re
import sys
import contextlib

from numpy.f2py import auxfuncs, capi_maps, cb_rules, cfuncs, crackfortran, f2py2e, rules

MODULE_NAME = "_zelkor"


# ---------------------------------------------------------------- joining

def module_order(pydir):
    names = []
    with open(os.path.join(pydir, "modules.txt")) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                names.append(line)
    return names


# Argument list of a callback: a "python module <routine>__user__routines"
# block beside the module block; it stands outside the extension's own block.
_USER_ROUTINES = re.compile(
    r"^[ \t]*python[ \t]+module[ \t]+(\w+)\b.*?^[ \t]*end[ \t]+python[ \t]+module\b[^\n]*\n?",
    re.M | re.I | re.S)


def split_user_routines(path, text):
    blocks = []
    for m in _USER_ROUTINES.finditer(text):
        if not m.group(1).lower().endswith("__user__routines"):
            raise SystemExit("%s: python module %s: only <routine>__user__routines blocks may stand"
                             " beside the module block" % (path, m.group(1)))
        blocks.append(m.group(0))
    return _USER_ROUTINES.sub("", text), blocks


def join_signatures(pydir):
    parts = []
    present = []
    callbacks = []
    for name in module_order(pydir):
        path = os.path.join(pydir, name + ".pyf")
        if os.path.exists(path):
            with open(path) as f:
                text = f.read()
            text, blocks = split_user_routines(path, text)
            if not re.search(r"^\s*module\s+%s\b" % name, text, re.M | re.I):
                raise SystemExit("%s: expected a 'module %s' block" % (path, name))
            parts.append(text)
            callbacks += blocks
            present.append(name)
    extra = sorted(set(f[:-4] for f in os.listdir(pydir) if f.endswith(".pyf"))
                   - set(module_order(pydir)))
    if extra:
        raise SystemExit("signature files of unknown modules: %s" % ", ".join(extra))
    body = "\n".join(parts)
    text = ("".join(callbacks) +
            "python module %s\n"
            "    usercode '''\n#include \"zelkor_gen_support.h\"\n#include \"zelkor_callbacks.h\"\n'''\n"
            "interface\n%s\nend interface\nend python module %s\n"
            % (MODULE_NAME, body, MODULE_NAME))
    return text, present


# ---------------------------------------------------------------- f2py corrections

def ordinal(n):
    if n % 100 in (11, 12, 13):
        return "%dth" % n
    return "%d%s" % (n, {1: "st", 2: "nd", 3: "rd"}.get(n % 10, "th"))


_NTH = re.compile(r"^(\d+)(?:st|nd|rd|th) (argument|keyword)$")


class _OrdinalMap(dict):
    """sign2map result whose 'nth' entry is written with correct ordinals."""

    def __setitem__(self, key, value):
        if key == "nth" and isinstance(value, str):
            m = _NTH.match(value)
            if m:
                value = "%s %s" % (ordinal(int(m.group(1))), m.group(2))
        super().__setitem__(key, value)


_orig_sign2map = capi_maps.sign2map


def _sign2map(a, var):
    return _OrdinalMap(_orig_sign2map(a, var))


# (/a, b/), [a, b] or, as the documentation writes it, (a, b)
_LIST_DEFAULT = re.compile(r"^\s*(?:\(/(.*)/\)|\[(.*)\]|\(([^()/]*,[^()/]*)\))\s*$", re.S)
_CTYPE_OF_LIST = {"double": "double", "int": "int", "float": "float",
                  "signed_char": "signed char", "complex_double": None}

_orig_getinit = capi_maps.getinit


def _getinit(a, var):
    init, showinit = _orig_getinit(a, var)
    if auxfuncs.isarray(var) and not auxfuncs.isstringarray(var) and isinstance(init, str):
        m = _LIST_DEFAULT.match(init)
        if m:
            values = [v.strip() for v in (m.group(1) or m.group(2) or m.group(3)).split(",")]
            ctype = _CTYPE_OF_LIST.get(capi_maps.getctype(var))
            if ctype is None:
                raise SystemExit("list default of %s: unsupported element type" % a)
            # element k (column-major position of the generated fill loop's
            # index _i) takes the k-th value; beyond the list, the last one
            init = "ZK_LIST_DEFAULT(%s, capi_%s_as_array, %s)" % (ctype, a, ",".join(values))
    return init, showinit


capi_maps.sign2map = _sign2map
capi_maps.getinit = _getinit


# Callbacks.  A failing Python callback must stop the library routine that
# called it.  f2py's trampoline would longjmp back into the wrapper across the
# library's C++ frames; ours asks the library to abandon instead
# (zk_callback_abandon): the trampoline returns, the library unwinds its own
# frames and its entry returns, and the wrapper raises the pending exception.
# A capsule reaches the library only when it holds the entry of a routine of
# the system that has the callback's argument list (zk_callback_from_capsule).

def _patch(text, old, new):
    if old not in text:
        raise SystemExit("f2py's callback rules changed: %r not found" % old)
    return text.replace(old, new)


cb_rules.cb_routine_rules["body"] = _patch(
    _patch(cb_rules.cb_routine_rules["body"],
           "        longjmp(cb->jmpbuf,-1);",
           "        zk_callback_abandon();"),
    "    #name#_cptr = F2PyCapsule_AsVoidPtr(cb->capi);",
    "    #name#_cptr = zk_callback_from_capsule(cb->capi, \"#name#\", \"#argname#\", #modulename#_error);\n"
    "    if (#name#_cptr == NULL) goto capi_fail;")

for _rule in rules.arg_rules:
    if _rule.get("setjmpbuf") == "(setjmp(#varname#_cb.jmpbuf))":
        _rule["setjmpbuf"] = "0"
    _fp = _rule.get("frompyobj")
    if isinstance(_fp, list) and any(isinstance(x, str) and "create_cb_arglist(" in x for x in _fp):
        for _k, _x in enumerate(_fp):
            if isinstance(_x, dict):
                for _c, _t in list(_x.items()):
                    if "F2PyCapsule_AsVoidPtr(#varname#_cb.capi)" in _t:
                        _x[_c] = _patch(_t, "F2PyCapsule_AsVoidPtr(#varname#_cb.capi)",
                                        "zk_callback_from_capsule(#varname#_cb.capi, \"#cbname#\", "
                                        "\"#varname#\", #modulename#_error)")
            elif "if (create_cb_arglist(" in _x:
                _fp[_k] = _patch(_x, "if (create_cb_arglist(", "if (#varname#_cptr != NULL && create_cb_arglist(")
if "#varname#_cptr = F2PyCapsule_AsVoidPtr" in repr(rules.arg_rules):
    raise SystemExit("f2py's callback rules changed: capsule conversion left unpatched")

# f2py asks for the C type names of callback arguments as if they were
# support code; the lookup finds nothing and says so.  Nothing is missing.
_orig_errmess = cfuncs.errmess


def _errmess(text):
    if re.match(r"append_needs: unknown need '(double|int|float|signed_char|char|complex_double)'\n$", text):
        return
    _orig_errmess(text)


cfuncs.errmess = _errmess


def _ident_args(expr, names):
    return [t for t in re.findall(r"[A-Za-z_]\w*", expr) if t in names]


def _dims(var):
    for extent in var.get("dimension", []) or []:
        yield extent


def _add_check(var, check):
    checks = var.setdefault("check", [])
    if check not in checks:
        checks.append(check)


def _text_length_expr(var):
    sel = var.get("charselector") or {}
    return sel.get("len", sel.get("*", ""))


def _fix_routine(rout):
    """Extent checks and dependencies that f2py leaves out."""
    vars_ = rout["vars"]
    args = rout.get("args", [])
    # texts sized by other arguments depend on them
    resort = False
    for aname in args:
        avar = vars_.get(aname)
        if avar is None or not auxfuncs.isstring(avar):
            continue
        for x in _ident_args(_text_length_expr(avar), args):
            if x != aname and x not in avar.setdefault("depend", []):
                avar["depend"].append(x)
                resort = True
    if resort:
        rout["sortvars"] = crackfortran.sortvarnames(vars_)
    for aname in args:
        avar = vars_.get(aname)
        if avar is None or "dimension" not in avar:
            continue
        dims = list(_dims(avar))
        for k, expr in enumerate(dims):
            # zero divisors
            for div in re.findall(r"/\s*([A-Za-z_]\w*)", expr):
                if div in vars_ and div in args:
                    _add_check(vars_[div], "%s != 0" % div)
            # extents of an array whose extent argument is derived from it
            for x in _ident_args(expr, args):
                xvar = vars_[x]
                init = xvar.get("=", "")
                if aname not in xvar.get("depend", []) or "shape(%s" % aname not in init.replace(" ", ""):
                    continue
                src = re.search(r"shape\(\s*%s\s*,\s*(\d+)\s*\)" % aname, init)
                if src and int(src.group(1)) == k:
                    continue
                _add_check(xvar, "shape(%s, %d) == %s" % (aname, k, expr.strip()))


def _walk(block, fn):
    if block.get("block") in ("function", "subroutine"):
        fn(block)
    for b in block.get("body", []):
        _walk(b, fn)


_parsed = []
_orig_callcrackfortran = f2py2e.callcrackfortran


def _callcrackfortran(files, options):
    postlist = _orig_callcrackfortran(files, options)
    for block in postlist:
        _walk(block, _fix_routine)
    _parsed.extend(copy.deepcopy(postlist))
    return postlist


f2py2e.callcrackfortran = _callcrackfortran


# ---------------------------------------------------------------- C++ side

# Routines of the system that a caller may pass, as the capsule of their
# routine object (`_cpointer`), to a callback-taking routine in place of a
# Python function: per trampoline, "module.routine" by Python names.  The
# library then calls the routine directly with the callback's arguments, so
# only routines whose argument list is exactly the callback's qualify (checked
# here and by the compiler), and they must not read beyond the `na` entries of
# the argument array they are given.  Entries of modules or routines that are
# not (yet) in the build are skipped.
CALLBACK_ROUTINES = {
    "cb_dfunc_in_fpsafe__user__routines": ["nlcollection.recu_nlhahntsai"],
    "cb_dfunc_in_nrsafe__user__routines": ["interaction.contactlaw"],
    "cb_dfunc_in_bdsafe__user__routines": ["interaction.contactlaw"],
}

CTYPES = {"int": "int", "double": "double", "float": "float",
          "char": "zk::lgl", "character": "char", "signed_char": "signed char", "complex_double": "std::complex<double>",
          "string": "char", "long_long": "long long", "short": "short"}


def ctype_of(var):
    if auxfuncs.isstring(var) or auxfuncs.isstringarray(var):
        return "char"
    ct = capi_maps.getctype(var)
    if ct not in CTYPES:
        raise SystemExit("unsupported element type %s" % ct)
    return CTYPES[ct]


def libname(rout):
    return (auxfuncs.getfortranname(rout) or rout["name"]).strip().lower() + "_"


def is_assumed_shape(var):
    return auxfuncs.isarray(var) and any(d.strip() == ":" for d in var.get("dimension", []))


def header_for(modname):
    return "%s.hpp" % modname


class Shim:
    def __init__(self):
        self.out = io.StringIO()

    def w(self, s=""):
        self.out.write(s + "\n")


# The argument lists of the callbacks: user-routine blocks by name.
_user_routines = {}


def collect_user_routines(blocks):
    for block in blocks:
        if block.get("block") == "python module" and block["name"].lower().endswith("__user__routines"):
            routines = {}
            for iface in block.get("body", []):
                for r in iface.get("body", []):
                    routines[r["name"]] = r
            _user_routines[block["name"]] = routines
        else:
            collect_user_routines(block.get("body", []))


def callback_of(modname, rout, a):
    """Name of the trampoline of callback argument a of rout."""
    for um in rout.get("use", {}) or {}:
        r = _user_routines.get(um, {}).get(a)
        if r is not None:
            if auxfuncs.isfunction(r):
                raise SystemExit("%s.%s: callback %s: only subroutine callbacks are supported"
                                 % (modname, rout["name"], a))
            return "cb_%s_in_%s" % (a, um)
    raise SystemExit("%s.%s: callback %s has no argument list (use <routine>__user__routines)"
                     % (modname, rout["name"], a))


def callback_signature(cbname):
    a, um = re.match(r"cb_(\w+?)_in_(\w+__user__routines)$", cbname).groups()
    r = _user_routines[um][a]
    return [r["vars"][x] for x in r["args"]]


def callback_typedefs(shim, cbnames):
    for cb in cbnames:
        for var in callback_signature(cb):
            if auxfuncs.isstring(var) or auxfuncs.isexternal(var) or auxfuncs.isintent_c(var):
                raise SystemExit("%s: callback arguments are numbers and arrays by reference" % cb)
        shim.w("using %s_typedef = void (*)(%s);"
               % (cb, ", ".join("%s*" % ctype_of(v) for v in callback_signature(cb))))
    shim.w()


def callback_routines(shim, cbnames, byname):
    """zk_callback_routine_known: the entries a capsule may hold, per trampoline."""
    known = {}
    for cb in cbnames:
        sig = callback_signature(cb)
        for full in CALLBACK_ROUTINES.get(cb, []):
            modname, pyname = full.split(".")
            rout = next((r for r in byname.get(modname, {}).get("body", [])
                         if auxfuncs.isroutine(r) and r["name"] == pyname), None)
            if rout is None:
                continue
            vars_ = rout["vars"]
            args = rout.get("args", [])
            same = (not auxfuncs.isfunction(rout) and len(args) == len(sig) and all(
                not auxfuncs.isexternal(vars_[x]) and not is_assumed_shape(vars_[x])
                and not auxfuncs.isstring(vars_[x]) and not auxfuncs.isstringarray(vars_[x])
                and ctype_of(vars_[x]) == ctype_of(v)
                and auxfuncs.isarray(vars_[x]) == auxfuncs.isarray(v)
                for x, v in zip(args, sig)))
            if not same:
                raise SystemExit("%s: %s does not have the argument list of the callback" % (cb, full))
            lib = libname(rout)
            shim.w("static_assert(std::is_invocable_v<decltype(&%s)%s>, \"%s: %s does not take the callback's arguments\");"
                   % (lib, "".join(", %s*" % ctype_of(v) for v in sig), cb, full))
            known.setdefault(cb, []).append(lib)
    shim.w('extern "C" int zk_callback_routine_known(const char* trampoline, const void* address) noexcept {')
    for cb, libs in known.items():
        shim.w('    if (std::strcmp(trampoline, "%s") == 0)' % cb)
        shim.w("        for (const void* p : {%s})" % ", ".join(
            "static_cast<const void*>(zk::entry_address(&%s))" % lib for lib in libs))
        shim.w("            if (p == address) return 1;")
    shim.w("    static_cast<void>(trampoline);")
    shim.w("    static_cast<void>(address);")
    shim.w("    return 0;")
    shim.w("}")


def extent_expr(modname, rout, expr, shaped):
    """C++ expression of a result extent given in terms of the arguments:
    size(a) and shape(a, k) of arrays that carry their own extents, scalar
    integer arguments, integer literals and + - * / ( )."""
    vars_ = rout["vars"]
    args = rout.get("args", [])

    def shaped_extent(a, k):
        return "static_cast<std::ptrdiff_t>(*f2py_%s_d%d)" % (a, k)

    def size_of(m):
        a = m.group(1)
        if a not in shaped:
            raise SystemExit("%s.%s: result extent %r: size() of an array without its own extents"
                             % (modname, rout["name"], expr))
        return "(" + " * ".join(shaped_extent(a, k) for k in range(len(vars_[a]["dimension"]))) + ")"

    def shape_of(m):
        a = m.group(1)
        if a not in shaped:
            raise SystemExit("%s.%s: result extent %r: shape() of an array without its own extents"
                             % (modname, rout["name"], expr))
        return shaped_extent(a, int(m.group(2)))

    out = re.sub(r"\bsize\(\s*(\w+)\s*\)", size_of, expr)
    out = re.sub(r"\bshape\(\s*(\w+)\s*,\s*(\d+)\s*\)", shape_of, out)

    def scalar(m):
        name = m.group(0)
        if name in ("static_cast", "std", "ptrdiff_t") or name.startswith("f2py_"):
            return name
        var = vars_.get(name)
        if name not in args or var is None or auxfuncs.isarray(var) or not auxfuncs.isinteger(var):
            raise SystemExit("%s.%s: result extent %r: %s is not an integer argument"
                             % (modname, rout["name"], expr, name))
        return "static_cast<std::ptrdiff_t>(*%s)" % name

    out = re.sub(r"(?<![\w:])[A-Za-z_]\w*", scalar, out)
    if "**" in expr or re.search(r"[^\w\s()+\-*/<>:,]", out):
        raise SystemExit("%s.%s: result extent %r not supported" % (modname, rout["name"], expr))
    return out


def routine_entry(shim, modname, rout):
    """Returns the expression handed to the setup routine for this routine."""
    vars_ = rout["vars"]
    args = list(rout.get("args", []))
    callbacks = {a: callback_of(modname, rout, a) for a in args
                 if auxfuncs.isexternal(vars_.get(a, {}))}
    lib = libname(rout)
    # f2py passes a length for every text and array of texts (not for the
    # single characters of a character array), after all other arguments
    strings = [a for a in args if auxfuncs.isstring(vars_[a]) or auxfuncs.isstringarray(vars_[a])]
    shaped = [a for a in args if is_assumed_shape(vars_[a])]
    isfunc = auxfuncs.isfunction(rout)

    def ptype(a):
        if a in callbacks:
            return "%s_typedef" % callbacks[a]
        return "%s*" % ctype_of(vars_[a])

    if not isfunc and not shaped:
        sig = [ptype(a) for a in args] + ["std::size_t"] * len(strings)
        shim.w("static_assert(std::is_invocable_v<decltype(&%s)%s>, \"%s.%s: entry does not take its declared arguments\");"
               % (lib, "".join(", " + s for s in sig), modname, rout["name"]))
        return "&%s" % lib

    adapter = "f2pywrap_%s_%s" % (modname, rout["name"])
    params, callargs = [], []
    result_extents = None
    text_result = False
    if isfunc:
        rname = rout.get("result", rout["name"])
        rvar = vars_[rname]
        # a text result is a buffer the library fills; its length leads the
        # lengths: entry(result, args..., result length, text lengths...)
        text_result = auxfuncs.isstring(rvar)
        params.append("%s* zk_result" % ctype_of(rvar))
        if rvar.get("dimension"):
            result_extents = [extent_expr(modname, rout, e, shaped) for e in rvar["dimension"]]
        if text_result:
            callargs.append("zk_result")
    for a in args:
        params.append("%s %s" % (ptype(a), a))
    for a in shaped:
        rank = len(vars_[a]["dimension"])
        for k in range(rank):
            params.append("int* f2py_%s_d%d" % (a, k))
    if text_result:
        params.append("std::size_t zk_len_result")
    for a in strings:
        params.append("std::size_t zk_len_%s" % a)
    for a in args:
        if a in shaped:
            rank = len(vars_[a]["dimension"])
            ext = ", ".join("*f2py_%s_d%d" % (a, k) for k in range(rank))
            callargs.append("zk::FArray<%s, %d>(%s, {%s})" % (ctype_of(vars_[a]), rank, a, ext))
        else:
            callargs.append(a)
    if text_result:
        callargs.append("zk_len_result")
    callargs += ["zk_len_%s" % a for a in strings]
    shim.w('extern "C" void %s(%s) noexcept {' % (adapter, ", ".join(params)))
    if result_extents is not None:
        # array-valued function: the library entry fills the wrapper's result
        # array, handed over first with its extents (negative ones as 0)
        for k, e in enumerate(result_extents):
            shim.w("    const std::ptrdiff_t zk_result_d%d = %s;" % (k, e))
        ext = ", ".join("zk_result_d%d > 0 ? zk_result_d%d : 0" % (k, k) for k in range(len(result_extents)))
        shim.w("    %s(zk::FArray<%s, %d>(zk_result, {%s})%s);"
               % (lib, ctype_of(rvar), len(result_extents), ext, "".join(", " + c for c in callargs)))
    elif isfunc and not text_result:
        shim.w("    *zk_result = %s(%s);" % (lib, ", ".join(callargs)))
    else:
        shim.w("    %s(%s);" % (lib, ", ".join(callargs)))
    shim.w("}")
    return "&%s" % adapter


def module_shim(shim, mod):
    """f2pyinit<mod>: every entry of the module's table, in f2py's table order."""
    name = mod["name"]
    routines = [b for b in mod.get("body", []) if auxfuncs.isroutine(b)]
    notvars = {name} | {b["name"] for b in mod.get("body", [])}
    entries = []
    for v, var in mod.get("vars", {}).items():
        if v in notvars or auxfuncs.l_or(auxfuncs.isintent_hide, auxfuncs.isprivate)(var):
            continue
        if auxfuncs.isallocatable(var):
            entries.append("ZK_SHAPE_HANDLER(%s, %s)" % (name, v))
        else:
            entries.append("ZK_VARIABLE(%s, %s)" % (name, v))
    for rout in routines:
        entries.append(routine_entry(shim, name, rout))
    fn = "f2pyinit%s" % name + ("__" if "_" in name else "_")
    shim.w('extern "C" void %s(void* setup) noexcept {' % fn)
    shim.w("    using setup_t = void (*)(%s);" % ", ".join(["void*"] * len(entries)))
    shim.w("    reinterpret_cast<setup_t>(setup)(")
    shim.w("        " + ",\n        ".join("zk::entry_address(%s)" % e for e in entries) + ");")
    shim.w("}")
    shim.w()


def write_shims(path, modules):
    shim = Shim()
    shim.w("// Generated by python/tools/zelkor_f2py.py from the module signature files.")
    shim.w("#include <complex>")
    shim.w("#include <cstddef>")
    shim.w("#include <type_traits>")
    shim.w("#include <cstring>")
    shim.w('#include "fortran.hpp"')
    shim.w('#include "frame_shims.hpp"')
    for mod in modules:
        shim.w('#include "%s"' % header_for(mod["name"]))
    shim.w()
    cbnames = sorted({callback_of(mod["name"], r, a)
                      for mod in modules for r in mod.get("body", []) if auxfuncs.isroutine(r)
                      for a in r.get("args", []) if auxfuncs.isexternal(r["vars"].get(a, {}))})
    callback_typedefs(shim, cbnames)
    for mod in modules:
        module_shim(shim, mod)
    callback_routines(shim, cbnames, {m["name"]: m for m in modules})
    with open(path, "w") as f:
        f.write(shim.out.getvalue())


def find_modules(block):
    if block.get("block") == "module":
        return [block]
    found = []
    for b in block.get("body", []):
        found += find_modules(b)
    return found


def main(argv):
    pydir, outdir = argv[1], argv[2]
    os.makedirs(outdir, exist_ok=True)
    text, present = join_signatures(pydir)
    pyf = os.path.join(outdir, MODULE_NAME + ".pyf")
    with open(pyf, "w") as f:
        f.write(text)
    log = io.StringIO()
    with contextlib.redirect_stdout(log):
        f2py2e.run_main([pyf, "--build-dir", outdir, "--quiet"])
    wrappers = os.path.join(outdir, MODULE_NAME + "-f2pywrappers2.f90")
    if os.path.exists(wrappers):
        os.remove(wrappers)  # its C++ counterpart is written below
    collect_user_routines(_parsed)
    modules = []
    for block in _parsed:
        modules += find_modules(block)
    byname = {m["name"]: m for m in modules}
    write_shims(os.path.join(outdir, MODULE_NAME + "_init.cpp"),
                [byname[n] for n in present if n in byname])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
