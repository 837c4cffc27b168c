"""The C++ side of the wrapper: _zelkor_init.cpp.

Writes what f2py would otherwise take from its generated Fortran file: the
per-module ``f2pyinit<module>`` routines that hand over storage addresses,
shape handlers and routine entries in table order, and the result adapters.
The entries are declared from their blocks (entries.py: the generated
zelkor_entries.hpp, which the initialiser includes), with the types this
module derives from the blocks (Generator.entry_params):

  * ``const T*`` for intent(in) arguments (arrays and scalars), ``T*`` for
    every other one, zk::lgl for logicals, the callback's pointer type for a
    callback, the hidden text lengths as trailing std::size_t, noexcept;
  * zk::Fixed<T, E...> for every array argument with a fixed extent (an
    integer constant), with the declared extents (zk::adjustable where a
    count argument gives one; const T for intent(in)), in the entries and in
    the argument lists of the callbacks.

The initialiser states the rest of the contract between the signature files
and the library's C++ declarations as compile-time checks, each naming the
routine or variable it is about and standing at its line in
python/<module>.pyf (#line):

  * every data attribute has the C++ type its declaration gives: the element
    type and kind of a variable, the width of a text, the element type and
    rank of an allocatable table (zk::Table<T, R>);
  * a routine allowed as capsule for a callback has the callback's argument
    list (up to const; where the callback fixes an extent, the routine fixes
    the same one or takes the extent from its counts).

Result adapters: a function's adapter takes the result slot first, then the
arguments, then the extents of the arrays that carry their own extents
(passed on as zk::FArray).  An array-valued function (a result declared
with a dimension, e.g. dimension(size(p))) has a library entry returning
void that takes the caller's result array first, as a zk::FArray with the
declared extents; the adapter hands the wrapper's result array over
directly, so no temporary is needed.
"""

import glob
import io
import os
import re

from numpy.f2py import auxfuncs, capi_maps

CTYPES = {"int": "int", "double": "double", "float": "float",
          "char": "zk::lgl", "character": "char", "signed_char": "signed char",
          "complex_double": "std::complex<double>",
          "string": "char", "long_long": "long long", "short": "short"}

# Fortran spelling of a C++ element type, for the messages.
FORTRAN = {"int": "integer(kind=4)", "double": "real(kind=8)", "float": "real(kind=4)",
           "zk::lgl": "logical(kind=1)", "char": "character", "signed char": "integer(kind=1)",
           "std::complex<double>": "complex(kind=8)", "long long": "integer(kind=8)",
           "short": "integer(kind=2)"}


def ctype_of(var):
    if auxfuncs.isstring(var) or auxfuncs.isstringarray(var):
        return "char"
    ct = capi_maps.getctype(var)
    if ct not in CTYPES:
        raise SystemExit("unsupported element type %s" % ct)
    return CTYPES[ct]


_WRITTEN = ("out", "inout", "inplace", "outin", "cache")


def is_read_only(var):
    """intent(in) (also with hide, c, optional, ...): the entry only reads it."""
    intents = var.get("intent", []) or []
    if any(i in intents for i in _WRITTEN):
        return False
    return "in" in intents or "hide" not in intents


def libname(rout):
    return (auxfuncs.getfortranname(rout) or rout["name"]).strip().lower() + "_"


def is_assumed_shape(var):
    return auxfuncs.isarray(var) and any(d.strip() == ":" for d in var.get("dimension", []))


def fixed_extents(var):
    """The extents of an array argument with at least one fixed extent: each
    an int where fixed (an integer constant), None where a count argument
    gives it; None for an argument without a fixed extent."""
    dims = var.get("dimension") or []
    if not auxfuncs.isarray(var) or not dims:
        return None
    ext = []
    for d in dims:
        d = d.strip()
        # an integer constant: literals with + - * ( ); else a count's (or *)
        ext.append(int(eval(d, {"__builtins__": {}})) if re.fullmatch(r"[\d\s()]*\d[\d\s+*()-]*", d) else None)
    if all(e is None for e in ext):
        return None
    return ext


def fixed_type(t, ext):
    return "zk::Fixed<%s, %s>" % (t, ", ".join("zk::adjustable" if e is None else str(e) for e in ext))


def array_or_pointer(var, elem, what):
    """Parameter type of a number, text or array argument whose elements have
    the C++ type elem (const-qualified when the entry only reads them):
    zk::FArray for an array that carries its own extents, zk::Fixed for one
    with a fixed extent, else a pointer."""
    ext = fixed_extents(var)
    if is_assumed_shape(var):
        if ext is not None:
            raise SystemExit("%s: an array that carries its own extents has no fixed one" % what)
        return "zk::FArray<%s, %d>" % (elem, len(var["dimension"]))
    if ext is not None:
        if is_text(var):
            raise SystemExit("%s: an array of texts has no fixed extent" % what)
        return fixed_type(elem, ext)
    return elem + "*"


_FIXED = re.compile(r"zk::Fixed<(.*?), ((?:zk::adjustable|\d+)(?:, (?:zk::adjustable|\d+))*)>$")


def capsule_fits(entry_param, callback_param):
    """Whether an entry parameter takes what the callback's parameter hands
    over: the same type up to const, and where the entry fixes an extent the
    callback fixes the same one (an entry whose counts give its extents takes
    arrays of any)."""
    entry_param = entry_param.replace("const ", "")
    if entry_param == callback_param:
        return True
    e, c = _FIXED.match(entry_param), _FIXED.match(callback_param)
    if c is None or (e is None and entry_param != c.group(1) + "*"):
        return False
    if e is None:
        return True
    ee, ce = e.group(2).split(", "), c.group(2).split(", ")
    return (e.group(1) == c.group(1) and len(ee) == len(ce)
            and all(x == "zk::adjustable" or x == y for x, y in zip(ee, ce)))


def is_text(var):
    return auxfuncs.isstring(var) or auxfuncs.isstringarray(var)


def locate_header(srcdir, modname):
    """The library header of a module, written with its folders below src
    (a subsystem, and a family within it where the subsystem has families)."""
    found = sorted(glob.glob(os.path.join(srcdir, "**", modname + ".hpp"), recursive=True))
    if len(found) != 1:
        raise SystemExit("module %s: expected exactly one header %s/**/%s.hpp, found %d"
                         % (modname, srcdir, modname, len(found)))
    return os.path.relpath(found[0], srcdir).replace(os.sep, "/")


class Shim:
    """The lines of a generated file; restore() marks the place of a #line
    directive that gives the following lines their own numbers again."""

    _RESTORE = "\0restore"

    def __init__(self):
        self.out = io.StringIO()
        self.path = None

    def w(self, s=""):
        self.out.write(s + "\n")

    def restore(self):
        self.w(self._RESTORE)

    def text(self):
        lines = self.out.getvalue().split("\n")
        return "\n".join(line_directive((self.path, k + 2)) if line == self._RESTORE else line
                         for k, line in enumerate(lines))


def line_directive(place):
    """The #line directive that gives the next line the place (path, line)
    of a signature file: compiler messages and debuggers name it."""
    path, line = place
    return '#line %d "%s"' % (line, os.path.abspath(path).replace("\\", "\\\\").replace('"', '\\"'))


class Generator:
    def __init__(self, blocks, capsules, places=None):
        self.user_routines = {}
        self.capsules = capsules
        self.places = places or _no_places()
        self._collect_user_routines(blocks)

    # ------------------------------------------------------------ callbacks

    def _collect_user_routines(self, blocks):
        for block in blocks:
            if block.get("block") == "python module" and block["name"].lower().endswith("__user__routines"):
                routines = {}
                for iface in block.get("body", []):
                    for r in iface.get("body", []):
                        routines[r["name"]] = r
                self.user_routines[block["name"]] = routines
            else:
                self._collect_user_routines(block.get("body", []))

    def callback_of(self, modname, rout, a):
        """Name of the trampoline of callback argument a of rout."""
        for um in rout.get("use", {}) or {}:
            r = self.user_routines.get(um, {}).get(a)
            if r is not None:
                if auxfuncs.isfunction(r):
                    raise SystemExit("%s.%s: callback %s: only subroutine callbacks are supported"
                                     % (modname, rout["name"], a))
                return "cb_%s_in_%s" % (a, um)
        raise SystemExit("%s.%s: callback %s has no argument list (use <routine>__user__routines)"
                         % (modname, rout["name"], a))

    def callback_routine(self, cbname):
        a, um = re.match(r"cb_(\w+?)_in_(\w+__user__routines)$", cbname).groups()
        return self.user_routines[um][a]

    def callback_signature(self, cbname):
        r = self.callback_routine(cbname)
        return [r["vars"][x] for x in r["args"]]

    def callback_params(self, cb):
        """The trampoline's parameters: every argument by pointer, then the
        lengths of the texts."""
        sig = self.callback_signature(cb)
        for var in sig:
            if auxfuncs.isexternal(var) or auxfuncs.isintent_c(var) or auxfuncs.isstringarray(var):
                raise SystemExit("%s: callback arguments are numbers, texts and arrays by reference" % cb)
        return ([array_or_pointer(v, ctype_of(v), cb) for v in sig]
                + ["std::size_t"] * sum(1 for v in sig if is_text(v)))

    def callback_typedef(self, cb):
        """The declaration of the pointer type of the functions a trampoline
        calls back (the parameter type of the entries that take it)."""
        return "using %s_typedef = void (*)(%s);" % (cb, ", ".join(self.callback_params(cb)))

    def callback_routines(self, shim, cbnames, byname):
        """zk_callback_routine_known: the entries a capsule may hold, per trampoline."""
        unknown = sorted(set(k[:-5] if k.endswith(".real") else k for k in self.capsules) - set(cbnames))
        if unknown:
            raise SystemExit("capsule directive for %s: no routine takes that callback" % ", ".join(unknown))
        known = {}
        keys = [(cb, cb) for cb in cbnames] + [(cb + ".real", cb) for cb in cbnames if cb + ".real" in self.capsules]
        for key, cb in keys:
            want = self.callback_params(cb)
            if key != cb:  # the real twin: complex arrays become double ones
                want = [p.replace("std::complex<double>", "double") for p in want]
            for full in self.capsules.get(key, []):
                modname, pyname = full.split(".")
                rout = next((r for r in byname.get(modname, {}).get("body", [])
                             if auxfuncs.isroutine(r) and r["name"] == pyname), None)
                if rout is None:
                    continue  # module or routine not (yet) in the build
                vars_ = rout["vars"]
                args = rout.get("args", [])
                same = (not auxfuncs.isfunction(rout)
                        and not any(auxfuncs.isexternal(vars_[x]) or is_assumed_shape(vars_[x]) for x in args)
                        and len(params := self.entry_params(modname, rout, {})) == len(want)
                        and all(map(capsule_fits, params, want))
                        and [auxfuncs.isarray(vars_[x]) for x in args]
                        == [auxfuncs.isarray(v) for v in self.callback_signature(cb)])
                if not same:
                    raise SystemExit("%s: %s does not have the argument list of the callback" % (cb, full))
                known.setdefault(key, []).append(libname(rout))
        for cb in cbnames:  # a callback with a real twin: either mode while converting
            if cb + ".real" in self.capsules:
                known[cb + ".any"] = known.get(cb, []) + known.get(cb + ".real", [])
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

    # ------------------------------------------------------------ entries

    def param_type(self, var, callbacks, a, what):
        if a in callbacks:
            return "%s_typedef" % callbacks[a]
        return array_or_pointer(var, ("const " if is_read_only(var) else "") + ctype_of(var), "%s: %s" % (what, a))

    def entry_params(self, modname, rout, callbacks):
        """Parameters of the library entry, as the signature block declares them."""
        vars_ = rout["vars"]
        args = list(rout.get("args", []))
        what = "%s.%s" % (modname, rout["name"])
        params = [self.param_type(vars_[a], callbacks, a, what) for a in args]
        lens = ["std::size_t"] * sum(1 for a in args if is_text(vars_[a]))
        if auxfuncs.isfunction(rout):
            rvar = vars_[rout.get("result", rout["name"])]
            if auxfuncs.isstring(rvar):
                return ["char*"] + params + ["std::size_t"] + lens
            if rvar.get("dimension"):
                return ["zk::FArray<%s, %d>" % (ctype_of(rvar), len(rvar["dimension"]))] + params + lens
        return params + lens

    def entry_return(self, rout):
        if not auxfuncs.isfunction(rout):
            return "void"
        rvar = rout["vars"][rout.get("result", rout["name"])]
        if auxfuncs.isstring(rvar) or rvar.get("dimension"):
            return "void"
        return ctype_of(rvar)

    def routine_entry(self, shim, modname, rout):
        """Returns the expression handed to the setup routine for this routine
        (its entry, declared in the generated zelkor_entries/<module>.hpp
        with the exact type its block declares, or the result adapter written
        here at the line of the block)."""
        vars_ = rout["vars"]
        args = list(rout.get("args", []))
        callbacks = {a: self.callback_of(modname, rout, a) for a in args
                     if auxfuncs.isexternal(vars_.get(a, {}))}
        lib = libname(rout)
        what = "%s.%s" % (modname, rout["name"])
        # f2py passes a length for every text and array of texts (not for the
        # single characters of a character array), after all other arguments
        strings = [a for a in args if is_text(vars_[a])]
        shaped = [a for a in args if is_assumed_shape(vars_[a])]
        isfunc = auxfuncs.isfunction(rout)
        if not isfunc and not shaped:
            return "&%s" % lib

        def wrapper_type(a):
            if a in callbacks:
                return "%s_typedef" % callbacks[a]
            return "%s*" % ctype_of(vars_[a])

        adapter = "f2pywrap_%s_%s" % (modname, rout["name"])
        params, callargs = [], []
        result_extents = None
        text_result = False
        if isfunc:
            rvar = vars_[rout.get("result", rout["name"])]
            # a text result is a buffer the library fills; its length leads the
            # lengths: entry(result, args..., result length, text lengths...)
            text_result = auxfuncs.isstring(rvar)
            params.append("%s* zk_result" % ctype_of(rvar))
            if rvar.get("dimension"):
                result_extents = [extent_expr(modname, rout, e, shaped) for e in rvar["dimension"]]
            if text_result:
                callargs.append("zk_result")
        for a in args:
            params.append("%s %s" % (wrapper_type(a), a))
        for a in shaped:
            for k in range(len(vars_[a]["dimension"])):
                params.append("int* f2py_%s_d%d" % (a, k))
        if text_result:
            params.append("std::size_t zk_len_result")
        for a in strings:
            params.append("std::size_t zk_len_%s" % a)
        for a in args:
            if a in shaped:
                rank = len(vars_[a]["dimension"])
                ext = ", ".join("*f2py_%s_d%d" % (a, k) for k in range(rank))
                callargs.append("%s(%s, {%s})" % (self.param_type(vars_[a], callbacks, a, what), a, ext))
            else:
                callargs.append(a)
        if text_result:
            callargs.append("zk_len_result")
        callargs += ["zk_len_%s" % a for a in strings]
        place = self.places.routines.get((modname, rout["name"]))
        if place:
            shim.w(line_directive(place))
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
        if place:
            shim.restore()
        return "&%s" % adapter

    # ------------------------------------------------------------ data attributes

    def data_check(self, shim, modname, v, var):
        what = "%s.%s" % (modname, v)
        cpp = "zk::%s::%s" % (modname, v)
        t = ctype_of(var)
        if auxfuncs.isallocatable(var):
            dims = var.get("dimension", []) or []
            if not dims or any(d.strip() != ":" for d in dims) or is_text(var):
                raise SystemExit("%s: an allocatable table has numeric elements and extents (:, ...)" % what)
            want = "zk::Table<%s, %d>" % (t, len(dims))
            decl = "%s, allocatable, dimension(%s)" % (FORTRAN[t], ",".join(":" * len(dims)))
        elif auxfuncs.isstring(var):
            n = capi_maps.getstrlength(var)
            if not re.match(r"^\d+$", str(n)):
                raise SystemExit("%s: a text variable has a fixed length" % what)
            want = "char[%s]" % n
            decl = "character(len=%s)" % n
        elif var.get("dimension"):
            raise SystemExit("%s: data arrays are allocatable tables" % what)
        else:
            want = t
            decl = FORTRAN[t]
        place = self.places.variables.get((modname, v))
        if place:
            shim.w(line_directive(place))
        shim.w("static_assert(std::is_same_v<std::remove_cv_t<decltype(%s)>, %s>,\n"
               "              \"%s: declared %s, so %s must be a %s\");"
               % (cpp, want, what, decl, cpp, want))
        if place:
            shim.restore()

    def module_shim(self, shim, mod):
        """f2pyinit<mod>: every entry of the module's table, in f2py's table order."""
        name = mod["name"]
        routines = [b for b in mod.get("body", []) if auxfuncs.isroutine(b)]
        notvars = {name} | {b["name"] for b in mod.get("body", [])}
        entries = []
        for v, var in mod.get("vars", {}).items():
            if v in notvars or auxfuncs.l_or(auxfuncs.isintent_hide, auxfuncs.isprivate)(var):
                continue
            self.data_check(shim, name, v, var)
            if auxfuncs.isallocatable(var):
                entries.append("ZK_SHAPE_HANDLER(%s, %s)" % (name, v))
            else:
                entries.append("ZK_VARIABLE(%s, %s)" % (name, v))
        for rout in routines:
            entries.append(self.routine_entry(shim, name, rout))
        fn = "f2pyinit%s" % name + ("__" if "_" in name else "_")
        place = self.places.modules.get(name)
        if place:
            shim.w(line_directive(place))
        shim.w('extern "C" void %s(void* setup) noexcept {' % fn)
        shim.w("    using setup_t = void (*)(%s);" % ", ".join(["void*"] * len(entries)))
        shim.w("    reinterpret_cast<setup_t>(setup)(")
        shim.w("        " + ",\n        ".join("zk::entry_address(%s)" % e for e in entries) + ");")
        shim.w("}")
        if place:
            shim.restore()
        shim.w()

    def write(self, path, modules, headers):
        shim = Shim()
        shim.w("// Generated by python/tools/zelkor_f2py.py from the module signature files.")
        shim.w("#include <complex>")
        shim.w("#include <cstddef>")
        shim.w("#include <cstring>")
        shim.w("#include <type_traits>")
        shim.w('#include "core/fortran.hpp"')
        shim.w('#include "frame_shims.hpp"')
        # the entries (and the types of the callbacks they take), declared from the blocks
        shim.w('#include "zelkor_entries.hpp"')
        # the data attributes
        for mod in modules:
            shim.w('#include "%s"' % headers[mod["name"]])
        shim.w()
        cbnames = sorted({self.callback_of(mod["name"], r, a)
                          for mod in modules for r in mod.get("body", []) if auxfuncs.isroutine(r)
                          for a in r.get("args", []) if auxfuncs.isexternal(r["vars"].get(a, {}))})
        for mod in modules:
            self.module_shim(shim, mod)
        self.callback_routines(shim, cbnames, {m["name"]: m for m in modules})
        shim.path = os.path.abspath(path)
        with open(path, "w") as f:
            f.write(shim.text())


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


def find_modules(block):
    if block.get("block") == "module":
        return [block]
    found = []
    for b in block.get("body", []):
        found += find_modules(b)
    return found


def _no_places():
    from . import join
    return join.Places()


def write_init(path, blocks, present, capsules, srcdir, places=None):
    modules = []
    for block in blocks:
        modules += find_modules(block)
    byname = {m["name"]: m for m in modules}
    mods = [byname[n] for n in present if n in byname]
    headers = {m["name"]: locate_header(srcdir, m["name"]) for m in mods}
    Generator(blocks, capsules, places).write(path, mods, headers)
