"""The declarations of the library entries, and the entries that only
adapt the Fortran convention to a typed call, written from the signature
blocks.

Every routine's entry (<fortranname or routine>_) is declared with the
exact type its block declares (shims.Generator.entry_params: const T* for
intent(in), zk::Fixed<T, E...> for fixed extents, zk::FArray for arrays
that carry their own extents, the callback's pointer type, text lengths
last, noexcept) in the module's header zelkor_entries/<module>.hpp; all of
them are in zelkor_entries.hpp.  A hand-written entry's definition includes
its module's header, so that a definition of another type does not compile;
C++ callers include it for the declaration.  Each declaration stands at the
line of its block in python/<module>.pyf (#line; join.Places), so the
compiler's note on a conflicting definition names the block.

A routine block with the line

    !zk binding: [<result>, ... =] <typed function>(<argument>, ...)

gets its entry generated into zelkor_entries.cpp, compiled into the library
like the hand-written entries: its body runs through the entry firewall
(zk::guarded_entry, or zk::guarded_value for a function) and calls the
typed function with the arguments of the binding, each an argument of the
block handed over by its declaration:

  * a number: its value (*x), which also binds to a reference the function
    writes (an out or in/out scalar); an optional one whose default is a
    number takes that default when a C caller leaves it out (a null
    pointer);
  * a text: its characters, zk::text(x, length) (a std::string_view, or a
    std::span<char> where the entry writes it);
  * an array of fixed extents: the fixed-size value when the entry only
    reads it (by zk::load: zk::SVec<N>, zk::SMat<R, C>, zk::Tensor4 for
    3 x 3 x 3 x 3 reals, std::array<int, N> of all the integers), a view
    (zk::vec, zk::mat) when the entry writes it, else the argument itself
    (zk::Fixed);
  * an array of one or two extents given by counts: a view over them
    (zk::vec(x, n), zk::mat(x, m, n); a fixed extent stays: zk::mat(x, n)
    for dimension(6, n));
  * an array of more extents, at most one of them after the first given by
    a count: the column-major matrix of its first extent by the product of
    the others (dimension(6, 6, n): zk::mat(x.data(), 6, 6 * zk::extent(*n)),
    a 6 x 6n matrix);
  * any other array (an open extent, one that carries its own extents):
    the argument itself;

or a composite, <type>(<argument>, ...): the value of type <type> built
from its arguments, each handed over the same way (the ply stack of a
laminate: zk::laminate::Stack(plyelastic, plyorientation, plythickness) is
zk::laminate::Stack(zk::mat(plyelastic, *nplies), zk::vec(plyorientation,
*nplies), zk::vec(plythickness, *nplies))).  Counts computed from count
arguments (nplies-1) are formed in 64 bits.

The typed function's value goes to <result>: a number argument (a logical
as 0 or 1), or a real array of fixed extents (zk::store); with several
results, the members of the value it returns go to them in order (a
structured binding: a struct or tuple of as many members); a function block
returns it as its result.  The definition's head stands at the line of the
block, its body at the line of the binding (#line), so that the compiler's
message on a binding that does not fit its typed function names it.  An
entry that does anything else (checks, other defaults for absent arguments,
loops, several calls, callbacks) is written by hand beside its typed
function.
"""

import os
import re

from numpy.f2py import auxfuncs

from . import join, shims

NAME = "zelkor_entries"
CHECK = "zelkor_entry_check"  # the program that links every entry (check_program)

_FUNCTION = r"(?:[A-Za-z_]\w*::)*[A-Za-z_]\w*(?:<[\w:, ]+>)?"
_BINDING = re.compile(r"^(?:(\w+(?:\s*,\s*\w+)*)\s*=\s*)?(%s)\s*\((.*)\)$" % _FUNCTION)
_COMPOSITE = re.compile(r"^(%s)\s*\((.*)\)$" % _FUNCTION)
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


# parameter names a declaration leaves in a comment: C++ keywords, the
# namespaces its types name, and names the compilers or C headers define as
# macros
_UNNAMED = _KEYWORDS | {"zk", "std", "linux", "unix", "errno", "assert", "stdin", "stdout", "stderr", "EOF", "NULL"}


def parse_binding(text, what):
    """([result, ...], typed function, [argument, ...]) of a binding line; an
    argument is an argument name of the block or a composite, (type,
    [argument, ...])."""
    m = _BINDING.match(text.strip())
    if not m:
        raise SystemExit("%s: binding %r: expected '[<result> =] <typed function>(<argument>, ...)'" % (what, text))
    results = [r.strip().lower() for r in m.group(1).split(",")] if m.group(1) else []
    return results, m.group(2), _arguments(m.group(3), text, what)


def _arguments(text, binding, what):
    """The arguments of a binding's comma-separated list (names and composites)."""
    items = join.split_top_level(text)
    if items == [""]:
        return []
    out = []
    for item in items:
        c = _COMPOSITE.match(item)
        if c:
            out.append((c.group(1), _arguments(c.group(2), binding, what)))
        elif re.fullmatch(r"\w+", item):
            out.append(item.lower())
        else:
            raise SystemExit("%s: binding %r: the typed function takes argument names of the block and composites "
                             "<type>(<argument>, ...)" % (what, binding))
    return out


def binding_names(arguments):
    """The argument names of the block that the arguments of a binding use."""
    names = []
    for a in arguments:
        names += binding_names(a[1]) if isinstance(a, tuple) else [a]
    return names


def _count(expr, rout, what):
    """A C++ count of a declared extent: its arguments' values, in 64 bits
    where the extent computes with them (nplies-1 of any nplies)."""
    if not _EXTENT.match(expr):
        raise SystemExit("%s: extent %r: a binding takes extents of counts, numbers and + - * ( )" % (what, expr))
    expr = expr.strip()
    alone = re.fullmatch(r"[A-Za-z_]\w*", expr) is not None

    def value(m):
        name = m.group(0)
        if name not in rout.get("args", []) or auxfuncs.isarray(rout["vars"][name]):
            raise SystemExit("%s: extent %r: %s is no count argument" % (what, expr, name))
        return "*" + name if alone else "std::ptrdiff_t{*%s}" % name

    return re.sub(r"[A-Za-z_]\w*", value, expr)


def argument(rout, a, what):
    """The C++ expression handing argument a of a binding (a name, or a
    composite (type, [argument, ...]) built from its arguments) to the
    typed function."""
    if isinstance(a, tuple):
        return "%s(%s)" % (a[0], ", ".join(argument(rout, x, what) for x in a[1]))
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
    ext = shims.fixed_extents(var)
    if ext == [3, 3, 3, 3] and shims.is_read_only(var) and shims.ctype_of(var) == "double":
        return "zk::load<zk::Tensor4>(%s)" % a
    if shims.is_assumed_shape(var) or "*" in dims:
        return a
    if len(dims) > 2:
        # column-major: a matrix of the first extent by the product of the others
        counted = [d for d, e in zip(dims[1:], (ext or [None] * len(dims))[1:]) if e is None]
        if len(counted) > 1:
            return a
        fixed = 1
        for e in (ext or [])[1:]:
            fixed *= e if e is not None else 1
        cols = " * ".join(([str(fixed)] if fixed != 1 or not counted else [])
                          + ["zk::extent(%s)" % _count(d, rout, what) for d in counted])
        rows = str(ext[0]) if ext and ext[0] is not None else _count(dims[0], rout, what)
        return "zk::mat(%s, %s, %s)" % (a + ".data()" if ext else a, rows, cols)
    if ext is not None and None not in ext:
        if not shims.is_read_only(var):
            return "zk::%s(%s)" % ("vec" if len(ext) == 1 else "mat", a)
        if shims.ctype_of(var) == "int":
            return "zk::load<std::array<int, %d>>(%s)" % (eval("*".join(map(str, ext))), a)
        if shims.ctype_of(var) != "double":
            return a
        return "zk::load<zk::%s>(%s)" % ("SVec<%d>" % ext[0] if len(ext) == 1 else "SMat<%d, %d>" % tuple(ext), a)
    if ext is not None:
        return "zk::mat(%s, %s)" % (a, _count(dims[ext.index(None)], rout, what))
    counts = ", ".join(_count(d, rout, what) for d in dims)
    return "zk::%s(%s, %s)" % ("vec" if len(dims) == 1 else "mat", a, counts)


def result_statement(rout, targets, call, what):
    """The statement that stores the typed function's value into the
    result, or the members of the value it returns, in order, into the
    results (a structured binding: a struct or tuple of as many members)."""
    for target in targets:
        var = rout["vars"].get(target)
        if var is None or target not in rout.get("args", []):
            raise SystemExit("%s: binding result %s: no argument of the block" % (what, target))
        if shims.is_read_only(var):
            raise SystemExit("%s: binding result %s: the entry only reads it" % (what, target))
        if auxfuncs.isarray(var) or shims.is_text(var):
            ext = shims.fixed_extents(var)
            if not (auxfuncs.isarray(var) and ext is not None and None not in ext
                    and shims.ctype_of(var) == "double" and len(ext) <= 2):
                raise SystemExit("%s: binding result %s: a number or a real array of fixed extents takes a result"
                                 % (what, target))
    if len(set(targets)) != len(targets):
        raise SystemExit("%s: binding results: each result once" % what)

    def store(target, value):
        var = rout["vars"][target]
        if auxfuncs.isarray(var):
            return "zk::store(%s, %s);" % (target, value)
        if shims.ctype_of(var) == "zk::lgl":
            value = "zk::to_lgl(%s)" % value
        return "*%s = %s;" % (target, value)

    if len(targets) == 1:
        return store(targets[0], call)
    members = ["zk_%s" % t for t in targets]
    return "const auto [%s] = %s; %s" % (", ".join(members), call,
                                        " ".join(store(t, m) for t, m in zip(targets, members)))


class Entries:
    def __init__(self, blocks, capsules):
        self.gen = shims.Generator(blocks, capsules)

    def callbacks(self, modname, rout):
        """{argument: trampoline} of the callbacks a routine takes."""
        vars_ = rout["vars"]
        return {a: self.gen.callback_of(modname, rout, a) for a in rout.get("args", [])
                if auxfuncs.isexternal(vars_.get(a, {}))}

    def declaration(self, modname, rout):
        """The declaration of a routine's entry, of the exact type its block
        declares (shims.Generator.entry_params), its parameters named."""
        vars_ = rout["vars"]
        args = list(rout.get("args", []))
        types = self.gen.entry_params(modname, rout, self.callbacks(modname, rout))
        lens = [a + "_len" for a in args if shims.is_text(vars_[a])]
        names = args + lens
        if len(types) != len(names):  # a function's result leads: a buffer (with its length) or an array
            rvar = vars_[rout.get("result", rout["name"])]
            names = (["zk_result"] + args + ["zk_result_len"] + lens if auxfuncs.isstring(rvar)
                     else ["zk_result"] + names)
        params = ["%s %s" % (t, n if n not in _UNNAMED else "/*%s*/" % n) for t, n in zip(types, names)]
        return "%s %s(%s) noexcept;" % (self.gen.entry_return(rout), shims.libname(rout), ", ".join(params))

    def entry(self, modname, rout, binding, place=None, binding_place=None):
        """The lines of the definition of the entry of a routine with a
        binding: its head at the routine's block, its body at the binding
        line (#line, where the places are known)."""
        what = "%s.%s" % (modname, rout["name"])
        targets, function, arguments = parse_binding(binding, what)
        names = binding_names(arguments)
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
            if targets:
                raise SystemExit("%s: a function returns the typed function's value: no binding result" % what)
        handed = [argument(rout, a, what) for a in arguments]
        call = "%s(%s)" % (function, ", ".join(handed))
        # the parameters the body reads are named, the others only commented
        used = set(re.findall(r"\w+", " ".join(handed))) | set(targets)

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
            statement = result_statement(rout, targets, call, what) if targets else call + ";"
            body = "    zk::guarded_entry([&] { %s });" % statement
        at_block = [shims.line_directive(place)] if place else []
        at_binding = [shims.line_directive(binding_place)] if binding_place else []
        return at_block + ['extern "C" %s {' % head] + at_binding + [body] + at_block + ["}"]


def module_header(name):
    """The generated header of module name's entries, as it is included."""
    return "%s/%s.hpp" % (NAME, name)


def module_headers(pydir):
    """The generated headers of the modules with a signature file."""
    return [module_header(name) for name in join.module_order(pydir)
            if os.path.exists(os.path.join(pydir, name + ".pyf"))]


def _with_lines(lines, path):
    """The text of lines, each RESTORE in it a #line directive that gives
    the following lines their own numbers in path again."""
    out = []
    for line in lines:
        out.append(shims.line_directive((path, len(out) + 2)) if line is RESTORE else line)
    return "\n".join(out) + "\n"


RESTORE = object()


def _write_if_changed(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if not os.path.exists(path) or open(path).read() != text:  # unchanged files keep their time
        with open(path, "w") as f:
            f.write(text)


def write(outdir, blocks, bindings, present, capsules, srcdir, places=None):
    """Writes into outdir the declarations of every entry, one header per
    module (zelkor_entries/<module>.hpp, all of them included by
    zelkor_entries.hpp), and the entries of the binding lines
    (zelkor_entries.cpp); bindings: {(module, routine): binding text};
    present: the modules in order; places: where the blocks stand
    (join.Places), for the #line directives."""
    places = places or join.Places()
    modules = {}
    for block in blocks:
        for m in shims.find_modules(block):
            modules[m["name"]] = m
    entries = Entries(blocks, capsules)
    defs, used, addresses = [], [], []
    done = set()
    for name in present:
        mod = modules.get(name, {"name": name})
        routines = [r for r in mod.get("body", []) if auxfuncs.isroutine(r)]
        decls, typedefs = [], []
        for rout in routines:
            key = (name, rout["name"].lower())
            place = places.routines.get(key)
            for cb in entries.callbacks(name, rout).values():
                typedef = entries.gen.callback_typedef(cb)
                if typedef not in typedefs:
                    typedefs.append(typedef)
            decls += ([shims.line_directive(place)] if place else []) + [entries.declaration(name, rout)]
            addresses += ([shims.line_directive(place)] if place else []) + [
                "    reinterpret_cast<zk_entry_address>(&%s)," % shims.libname(rout)]
            if key not in bindings:
                continue
            defs.append(entries.entry(name, rout, bindings[key], place, places.bindings.get(key)))
            done.add(key)
            if name not in used:
                used.append(name)
        path = os.path.join(outdir, module_header(name))
        header = ["// Generated by python/tools/zelkor_f2py.py from python/%s.pyf: the library entries of" % name,
                  "// module %s as its signature blocks declare them.  Every definition of one of them" % name,
                  "// includes this header, so that an entry defined with another type does not compile;",
                  "// each declaration stands at the line of its block (#line).",
                  "#pragma once", "", "#include <complex>", "#include <cstddef>", "",
                  '#include "core/fortran.hpp"', ""]
        if typedefs:
            header += ["// The functions the entries call back, as the callback blocks declare them."] + typedefs + [""]
        header += ['extern "C" {'] + decls + ([RESTORE] if any(d.startswith("#line") for d in decls) else [])
        header += ["}"]
        _write_if_changed(path, _with_lines(header, os.path.abspath(path)))
    missing = sorted("%s.%s" % k for k in set(bindings) - done)
    if missing:
        raise SystemExit("binding lines of %s: no such routine" % ", ".join(missing))
    every = ["// Generated by python/tools/zelkor_f2py.py: the declarations of every library entry of the",
             "// module signature files, one header per module.", "#pragma once", ""]
    every += ['#include "%s"' % module_header(name) for name in present]
    _write_if_changed(os.path.join(outdir, NAME + ".hpp"), "\n".join(every) + "\n")
    source = ["// Generated by python/tools/zelkor_f2py.py from the binding lines of the module",
              "// signature files: the library entries that only adapt to a typed call; each",
              "// stands at the lines of its block (#line)."]
    source += ['#include "%s"' % module_header(m) for m in used]
    source += ['#include "core/entry.hpp"']
    source += ['#include "%s"' % shims.locate_header(srcdir, m) for m in used]
    source += [""]
    for d in defs:
        source += d + [""]
    if defs:
        source += [RESTORE]
    path = os.path.join(outdir, NAME + ".cpp")
    _write_if_changed(path, _with_lines(source, os.path.abspath(path)))
    path = os.path.join(outdir, CHECK + ".cpp")
    _write_if_changed(path, _with_lines(check_program(addresses), os.path.abspath(path)))


def check_program(addresses):
    """The lines of the program that takes the address of every entry
    (addresses: the initialisers of its table, each at its block); linked
    against the library, it does not link while an entry that a block
    declares has no definition, and the linker names the entry."""
    lines = ["// Generated by python/tools/zelkor_f2py.py: the address of every library entry that a",
             "// signature block declares, each at the line of its block (#line), in a program linked",
             "// against the library alone (CMakeLists.txt, target %s) before the extension:" % CHECK,
             "// an entry that nothing defines fails that link, which names it.",
             "#include <cstddef>", "", '#include "%s.hpp"' % NAME, "",
             "using zk_entry_address = void (*)();",
             "extern const zk_entry_address zelkor_entry_addresses[];",
             "const zk_entry_address zelkor_entry_addresses[] = {"]
    lines += addresses + ([RESTORE] if any(a.startswith("#line") for a in addresses) else [])
    lines += ["    nullptr,", "};", "",
              "// Reads an entry the arguments choose: the table is the program's, none of it left out.",
              "int main(int argc, char**) {",
              "    constexpr std::size_t count = sizeof zelkor_entry_addresses / sizeof zelkor_entry_addresses[0];",
              "    return zelkor_entry_addresses[static_cast<std::size_t>(argc) % count] == nullptr ? 1 : 0;",
              "}"]
    return lines
