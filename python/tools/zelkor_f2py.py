"""Build-time driver of the extension's wrapper generation.

Joins python/<module>.pyf in library source order into one signature file,
runs NumPy's f2py on it once (in this process, with the corrections listed
below applied to f2py's own Python code), and writes the C++ side that f2py
would otherwise take from its generated Fortran file: the per-module
``f2pyinit<module>`` routines that hand over storage addresses, shape handlers
and routine entries in table order, and the result adapters.

Corrections made here:
  * ordinals: 11th, 12th, 13th, 111th (f2py writes 11st, 12nd, 13rd);
  * every argument-dependent extent of an array is checked, also the second
    extent of a square matrix whose order is taken from the first one;
  * integer divisions in extents refuse a zero divisor before the call;
  * an omitted optional array whose default lists several values gets the
    k-th value in element k (f2py would write the list expression verbatim);
  * a text whose length is an expression of other arguments is processed
    after them (f2py would size it before they are converted).

Usage: zelkor_f2py.py <python dir> <output dir>
Writes <output dir>/_zelkor.pyf, _zelkormodule.c and _zelkor_init.cpp.
"""

import copy
import io
import os
import re
import sys
import contextlib

from numpy.f2py import auxfuncs, capi_maps, crackfortran, f2py2e, rules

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


def join_signatures(pydir):
    parts = []
    present = []
    for name in module_order(pydir):
        path = os.path.join(pydir, name + ".pyf")
        if os.path.exists(path):
            with open(path) as f:
                text = f.read()
            if not re.search(r"^\s*module\s+%s\b" % name, text, re.M | re.I):
                raise SystemExit("%s: expected a 'module %s' block" % (path, name))
            parts.append(text)
            present.append(name)
    extra = sorted(set(f[:-4] for f in os.listdir(pydir) if f.endswith(".pyf"))
                   - set(module_order(pydir)))
    if extra:
        raise SystemExit("signature files of unknown modules: %s" % ", ".join(extra))
    body = "\n".join(parts)
    text = ("python module %s\n"
            "    usercode '''\n#include \"zelkor_gen_support.h\"\n'''\n"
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


_LIST_DEFAULT = re.compile(r"^\s*(?:\(/(.*)/\)|\[(.*)\])\s*$", re.S)
_CTYPE_OF_LIST = {"double": "double", "int": "int", "float": "float",
                  "signed_char": "signed char", "complex_double": None}

_orig_getinit = capi_maps.getinit


def _getinit(a, var):
    init, showinit = _orig_getinit(a, var)
    if auxfuncs.isarray(var) and not auxfuncs.isstringarray(var) and isinstance(init, str):
        m = _LIST_DEFAULT.match(init)
        if m:
            values = [v.strip() for v in (m.group(1) or m.group(2)).split(",")]
            ctype = _CTYPE_OF_LIST.get(capi_maps.getctype(var))
            if ctype is None:
                raise SystemExit("list default of %s: unsupported element type" % a)
            # element k (column-major position of the generated fill loop's
            # index _i) takes the k-th value; beyond the list, the last one
            init = "ZK_LIST_DEFAULT(%s, capi_%s_as_array, %s)" % (ctype, a, ",".join(values))
    return init, showinit


capi_maps.sign2map = _sign2map
capi_maps.getinit = _getinit


def _ident_args(expr, names):
    return [t for t in re.findall(r"[A-Za-z_]\w*", expr) if t in names]


def _dims(var):
    for spec in var.get("dimension", []) or []:
        yield spec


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


def routine_entry(shim, modname, rout):
    """Returns the expression handed to the setup routine for this routine."""
    vars_ = rout["vars"]
    args = list(rout.get("args", []))
    for a in args:
        if auxfuncs.isexternal(vars_.get(a, {})):
            raise SystemExit("%s.%s: callback arguments are made by their own trampolines"
                             % (modname, rout["name"]))
    lib = libname(rout)
    # f2py passes a length for every text and array of texts (not for the
    # single characters of a character array), after all other arguments
    strings = [a for a in args if auxfuncs.isstring(vars_[a]) or auxfuncs.isstringarray(vars_[a])]
    shaped = [a for a in args if is_assumed_shape(vars_[a])]
    isfunc = auxfuncs.isfunction(rout)

    def ptype(a):
        return "%s*" % ctype_of(vars_[a])

    if not isfunc and not shaped:
        sig = [ptype(a) for a in args] + ["std::size_t"] * len(strings)
        shim.w("static_assert(std::is_invocable_v<decltype(&%s)%s>, \"%s.%s: entry does not take its declared arguments\");"
               % (lib, "".join(", " + s for s in sig), modname, rout["name"]))
        return "&%s" % lib

    adapter = "f2pywrap_%s_%s" % (modname, rout["name"])
    params, callargs = [], []
    text_result = False
    if isfunc:
        rname = rout.get("result", rout["name"])
        rvar = vars_[rname]
        # a text result is a buffer the library fills; its length leads the
        # lengths: entry(result, args..., result length, text lengths...)
        text_result = auxfuncs.isstring(rvar)
        params.append("%s* zk_result" % ctype_of(rvar))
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
    if isfunc and not text_result:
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
    shim.w('#include "fortran.hpp"')
    shim.w('#include "frame_shims.hpp"')
    for mod in modules:
        shim.w('#include "%s"' % header_for(mod["name"]))
    shim.w()
    for mod in modules:
        module_shim(shim, mod)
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
    modules = []
    for block in _parsed:
        modules += find_modules(block)
    byname = {m["name"]: m for m in modules}
    write_shims(os.path.join(outdir, MODULE_NAME + "_init.cpp"),
                [byname[n] for n in present if n in byname])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
