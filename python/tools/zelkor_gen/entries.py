"""The library entries that only adapt the Fortran convention to a typed
call, written from the signature blocks: zelkor_entries.cpp and its header
zelkor_entries.hpp, compiled into the library like the hand-written entries.

A routine block with the line

    !zk binding: [<result> =] <typed function>(<argument>, ...)

gets its entry (<fortranname or routine>_, the exact type its block
declares, as every entry) generated: its body runs through the entry
firewall (zk::guarded_entry, or zk::guarded_value for a function) and calls
the typed function with the named arguments of the block, each handed over
by its declaration:

  * a number: its value (*x), which also binds to a reference the function
    writes (an out or in/out scalar); an optional one whose default is a
    number takes that default when a C caller leaves it out (a null
    pointer);
  * a text: its characters, zk::text(x, length) (a std::string_view, or a
    std::span<char> where the entry writes it);
  * an array of fixed extents: the fixed-size value (zk::SVec<N>,
    zk::SMat<R, C>, zk::Tensor4 for 3 x 3 x 3 x 3, by zk::load) when the
    entry only reads it and its elements are reals, else the argument itself
    for reading (zk::Fixed);
    a view (zk::vec, zk::mat) when the entry writes it;
  * an array of one or two extents given by counts: a view over them
    (zk::vec(x, n), zk::mat(x, m, n); a fixed extent stays: zk::mat(x, n)
    for dimension(6, n));
  * any other array (more extents, an open extent, one that carries its
    own extents): the argument itself.

The typed function's value goes to <result>: a number argument (a logical
as 0 or 1), or a real array of fixed extents (zk::store); a function block
returns it as its result.  An entry that does anything else (checks, other
defaults for absent arguments, loops, several calls, callbacks) is written
by hand beside its typed function.
"""

import os
import re

from numpy.f2py import auxfuncs

from . import shims

NAME = "zelkor_entries"

_BINDING = re.compile(r"^(?:(\w+)\s*=\s*)?((?:[A-Za-z_]\w*::)*[A-Za-z_]\w*(?:<[\w:, ]+>)?)\s*\((.*)\)$")
_EXTENT = re.compile(r"^[\w\s+\-*()]+$")
_NUMBER = re.compile(r"^[-+]?(?:\d+\.?\d*|\.\d+)(?:[eEdD][-+]?\d+)?$")

# names an argument cannot have in C++
_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
char32_t class compl concept const consteval constexpr constinit const_cast continue co_await co_return co_yield
decltype default delete do double dynamic_cast else enum explicit export extern false float for friend goto if
inline int long mutable namespace new noexcept not not_eq nullptr operator or or_eq private protected public
register reinterpret_cast requires return short signed sizeof static static_assert static_cast struct switch
template this thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
wchar_t while xor xor_eq""".split())


def parse_binding(text, what):
    """(result or None, typed function, [argument, ...]) of a binding line."""
    m = _BINDING.match(text.strip())
    if not m:
        raise SystemExit("%s: binding %r: expected '[<result> =] <typed function>(<argument>, ...)'" % (what, text))
    args = [a.strip().lower() for a in m.group(3).split(",")] if m.group(3).strip() else []
    if not all(re.fullmatch(r"\w+", a) for a in args):
        raise SystemExit("%s: binding %r: the typed function takes argument names of the block" % (what, text))
    return (m.group(1).lower() if m.group(1) else None), m.group(2), args


def _count(expr, rout, what):
    """A C++ count of a declared extent: its arguments' values."""
    if not _EXTENT.match(expr):
        raise SystemExit("%s: extent %r: a binding takes extents of counts, numbers and + - * ( )" % (what, expr))

    def value(m):
        name = m.group(0)
        if name not in rout.get("args", []) or auxfuncs.isarray(rout["vars"][name]):
            raise SystemExit("%s: extent %r: %s is no count argument" % (what, expr, name))
        return "*" + name

    return re.sub(r"[A-Za-z_]\w*", value, expr.strip())


def argument(rout, a, what):
    """The C++ expression handing argument a to the typed function."""
    var = rout["vars"][a]
    if auxfuncs.isexternal(var):
        raise SystemExit("%s: %s is a callback; an entry that takes one is written by hand" % (what, a))
    if auxfuncs.isstringarray(var):
        raise SystemExit("%s: %s is an array of texts; its entry is written by hand" % (what, a))
    if auxfuncs.isstring(var):
        return "zk::text(%s, %s_len)" % (a, a)
    if not auxfuncs.isarray(var):
        default = str(var.get("=", "")).strip()
        if auxfuncs.isoptional(var) and _NUMBER.match(default):
            # a C caller leaves an optional argument out with a null pointer
            return "(%s ? *%s : %s)" % (a, a, default)
        return "*" + a
    dims = [d.strip() for d in var.get("dimension", [])]
    if (shims.fixed_extents(var) == [3, 3, 3, 3] and shims.is_read_only(var)
            and shims.ctype_of(var) == "double"):
        return "zk::load<zk::Tensor4>(%s)" % a
    if shims.is_assumed_shape(var) or len(dims) > 2 or "*" in dims:
        return a
    ext = shims.fixed_extents(var)
    if ext is not None and None not in ext:
        if not shims.is_read_only(var):
            return "zk::%s(%s)" % ("vec" if len(ext) == 1 else "mat", a)
        if shims.ctype_of(var) != "double":
            return a
        return "zk::load<zk::%s>(%s)" % ("SVec<%d>" % ext[0] if len(ext) == 1 else "SMat<%d, %d>" % tuple(ext), a)
    if ext is not None:
        return "zk::mat(%s, %s)" % (a, _count(dims[ext.index(None)], rout, what))
    counts = ", ".join(_count(d, rout, what) for d in dims)
    return "zk::%s(%s, %s)" % ("vec" if len(dims) == 1 else "mat", a, counts)


def result_statement(rout, target, call, what):
    """The statement that stores the typed function's value into target."""
    var = rout["vars"].get(target)
    if var is None or target not in rout.get("args", []):
        raise SystemExit("%s: binding result %s: no argument of the block" % (what, target))
    if shims.is_read_only(var):
        raise SystemExit("%s: binding result %s: the entry only reads it" % (what, target))
    if not auxfuncs.isarray(var) and not shims.is_text(var):
        if shims.ctype_of(var) == "zk::lgl":
            call = "zk::to_lgl(%s)" % call
        return "*%s = %s;" % (target, call)
    ext = shims.fixed_extents(var)
    if auxfuncs.isarray(var) and ext is not None and None not in ext and shims.ctype_of(var) == "double" \
            and len(ext) <= 2:
        return "zk::store(%s, %s);" % (target, call)
    raise SystemExit("%s: binding result %s: a number or a real array of fixed extents takes a result" % (what, target))


class Entries:
    def __init__(self, blocks, capsules):
        self.gen = shims.Generator(blocks, capsules)

    def entry(self, modname, rout, binding):
        """(declaration, definition) of the entry of a routine with a binding."""
        what = "%s.%s" % (modname, rout["name"])
        target, function, names = parse_binding(binding, what)
        vars_ = rout["vars"]
        args = list(rout.get("args", []))
        if any(auxfuncs.isexternal(vars_[a]) for a in args):
            raise SystemExit("%s: an entry that takes a callback is written by hand" % what)
        for a in args:
            if a in _KEYWORDS:
                raise SystemExit("%s: argument %s is a C++ keyword; its entry is written by hand" % (what, a))
        unknown = [a for a in names if a not in args]
        if unknown:
            raise SystemExit("%s: binding names %s, no argument of the block" % (what, ", ".join(unknown)))
        isfunc = auxfuncs.isfunction(rout)
        if isfunc:
            rvar = vars_[rout.get("result", rout["name"])]
            if auxfuncs.isstring(rvar) or rvar.get("dimension"):
                raise SystemExit("%s: a function with a text or array result keeps its hand-written entry" % what)
            if target is not None:
                raise SystemExit("%s: a function returns the typed function's value: no binding result" % what)
        handed = [argument(rout, a, what) for a in names]
        call = "%s(%s)" % (function, ", ".join(handed))
        # the parameters the body reads are named, the others only commented
        used = set(re.findall(r"\w+", " ".join(handed))) | {target}

        def param(t, name):
            return "%s %s" % (t, name) if name in used else "%s /*%s*/" % (t, name)

        types = self.gen.entry_params(modname, rout, {})
        params = [param(t, a) for t, a in zip(types, args)]
        params += [param("std::size_t", a + "_len") for a in args if shims.is_text(vars_[a])]
        head = "%s %s(%s) noexcept" % (self.gen.entry_return(rout), shims.libname(rout), ", ".join(params))
        if isfunc:
            ret = self.gen.entry_return(rout)
            value = "zk::to_lgl(%s)" % call if ret == "zk::lgl" else call
            body = "    return zk::guarded_value(%s{}, [&] { return %s; });" % (ret, value)
        else:
            statement = result_statement(rout, target, call, what) if target else call + ";"
            body = "    zk::guarded_entry([&] { %s });" % statement
        return re.sub(r"/\*(\w+)\*/", r"\1", head) + ";", "extern \"C\" %s {\n%s\n}" % (head, body)


def write(outdir, blocks, bindings, present, capsules, srcdir):
    """Writes zelkor_entries.hpp and zelkor_entries.cpp into outdir; bindings:
    {(module, routine): binding text}; present: the modules in order."""
    modules = {}
    for block in blocks:
        for m in shims.find_modules(block):
            modules[m["name"]] = m
    entries = Entries(blocks, capsules)
    decls, defs, used = [], [], []
    done = set()
    for name in present:
        mod = modules.get(name)
        if mod is None:
            continue
        for rout in mod.get("body", []):
            key = (name, rout.get("name", "").lower())
            if not auxfuncs.isroutine(rout) or key not in bindings:
                continue
            decl, definition = entries.entry(name, rout, bindings[key])
            decls.append(decl)
            defs.append(definition)
            done.add(key)
            if name not in used:
                used.append(name)
    missing = sorted("%s.%s" % k for k in set(bindings) - done)
    if missing:
        raise SystemExit("binding lines of %s: no such routine" % ", ".join(missing))
    header = ["// Generated by python/tools/zelkor_f2py.py from the binding lines of the module",
              "// signature files: the library entries that only adapt to a typed call.",
              "#pragma once", "", "#include <complex>", "#include <cstddef>", "",
              '#include "core/fortran.hpp"', "", 'extern "C" {'] + decls + ["}", ""]
    source = ["// Generated by python/tools/zelkor_f2py.py from the binding lines of the module",
              "// signature files.", '#include "zelkor_entries.hpp"',
              '#include "core/entry.hpp"']
    source += ['#include "%s"' % shims.locate_header(srcdir, m) for m in used]
    source += [""] + [d + "\n" for d in defs]
    os.makedirs(outdir, exist_ok=True)
    for path, lines in ((os.path.join(outdir, NAME + ".hpp"), header), (os.path.join(outdir, NAME + ".cpp"), source)):
        text = "\n".join(lines)
        if not os.path.exists(path) or open(path).read() != text:  # unchanged files keep their time
            with open(path, "w") as f:
                f.write(text)
