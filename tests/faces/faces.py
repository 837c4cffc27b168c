"""The Python face of every routine of _zelkor, derived from the installed
module: its documentation, its conversion order and its check messages.

Per routine (see derive_routine):
  doc     the routine's __doc__, one list item per line;
  base    the outcome of a call with valid arguments ("ok", or the ending
          of the process, when it passed the boundary), and the extents
          chosen for it (sizes): arrays of ones, floats 0.5, integers 1,
          and extents that satisfy the check clauses;
  errors  per parameter, the outcome of a call with that one argument an
          object no conversion accepts and all others valid (required
          parameters by position, optional ones by keyword);
  order   the parameters in the order the wrapper converts them: a call
          with every argument unconvertible fails at the first one
          converted; that one is made valid and the call repeated.  The
          arguments taken by truth value are passed as true objects that
          note when their truth value is taken, and placed in the order by
          that;
  checks  the message templates of the routine's check clauses, in the
          order the wrapper evaluates them, from the generated wrapper
          source of the build tree of the installed module
          (generated/_zelkormodule.c, see tests/build_tree.py).
The check clauses also decide the extents of the valid calls.  Without the
build tree the clauses of the recorded data (data/<module>.json: each
message starts with its clause) stand in for those of the source: the rest
of the face is derived as with the tree, and only the messages themselves
are not compared with the build's.
Every call runs in a forked child of a worker process, so that nothing it
does (tables it writes, an ending of the process) reaches the caller; a call
still running after CALL_TIMEOUT seconds has passed the boundary and counts
as "ok".

Run as a script (as each worker process of Deriver runs it), it prints the
data of the module objects it names as JSON; the checks file is {module:
{routine: [[clause, message template], ...]}}.
"""
import json
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# tests/, for its shared modules (this file also runs as a script, from tests/faces)
if os.path.dirname(HERE) not in sys.path:
    sys.path.insert(0, os.path.dirname(HERE))
if __name__ == "__main__":  # the arguments, before anything is imported
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
    import usage
    _parser = usage.parser(__doc__)
    _parser.add_argument("checks", metavar="<checks file>", help="the check messages of every routine (JSON)")
    _parser.add_argument("modules", nargs="+", metavar="<module>", help="a module object whose routines to derive")
    _args = _parser.parse_args()
import cores  # noqa: E402
from subprocess_bound import SUBPROCESS_SECONDS  # noqa: E402

DATA = os.path.join(HERE, "data")
CALL_TIMEOUT = 60.0
# Values tried for the free extents of a routine (all alike first); at most
# MAX_BASE_CALLS candidates that satisfy the check clauses are called.
SIZES = (3, 6, 2, 1, 4, 9, 12, 5, 7, 8, 10, 13)
MAX_BASE_CALLS = 4


# ---------------------------------------------------------------- routines

def module_entries(zk):
    """[(module, [entry, ...])] of the module documentation, in its order
    (routines with their "()")."""
    return [(m, s.rstrip(".").split(",")) for m, s in re.findall(r"  (\w+) --- ([^ ]*)", zk.__doc__)]


def routines_of(zk, module):
    return [e[:-2] for m, entries in module_entries(zk) if m == module for e in entries if e.endswith("()")]


# ---------------------------------------------------------------- C expressions

class Unknown(Exception):
    """An expression names something the derivation cannot evaluate."""


_TOKEN = re.compile(r"\s*(?:(\d+\.\d*(?:[eE][-+]?\d+)?|\.\d+(?:[eE][-+]?\d+)?|\d+[eE][-+]?\d+)|(\d+)|([A-Za-z_]\w*)"
                    r"|(&&|\|\||==|!=|>=|<=|[-+*/%()<>!?:,]))")


def _tokens(text):
    pos, out = 0, []
    text = text.strip()
    while pos < len(text):
        m = _TOKEN.match(text, pos)
        if not m or m.end() == pos:
            raise Unknown(text)
        real, integer, name, op = m.groups()
        out.append(("num", float(real)) if real else ("num", int(integer)) if integer else
                   ("name", name) if name else ("op", op))
        pos = m.end()
    return out


class _Expr:
    """Evaluates a C expression of the signature files (extents, defaults,
    check clauses) with C's integer division; names come from lookup(name),
    calls from call(name, argument texts)."""

    def __init__(self, text, lookup, call):
        self.toks, self.i, self.lookup, self.call = _tokens(text), 0, lookup, call

    def value(self):
        v = self.ternary()
        if self.i != len(self.toks):
            raise Unknown("trailing tokens")
        return v

    def peek(self):
        return self.toks[self.i] if self.i < len(self.toks) else (None, None)

    def take(self, op=None):
        tok = self.peek()
        if op is not None and tok != ("op", op):
            raise Unknown("expected %s" % op)
        self.i += 1
        return tok

    def ternary(self):
        cond = self.binary(0)
        if self.peek() == ("op", "?"):
            self.take()
            yes = self.ternary()
            self.take(":")
            no = self.ternary()
            return yes if cond else no
        return cond

    LEVELS = (("||",), ("&&",), ("==", "!="), ("<", "<=", ">", ">="), ("+", "-"), ("*", "/", "%"))

    def binary(self, level):
        if level == len(self.LEVELS):
            return self.unary()
        left = self.binary(level + 1)
        while self.peek()[0] == "op" and self.peek()[1] in self.LEVELS[level]:
            op = self.take()[1]
            right = self.binary(level + 1)
            left = _apply(op, left, right)
        return left

    def unary(self):
        tok = self.peek()
        if tok == ("op", "-"):
            self.take()
            return -self.unary()
        if tok == ("op", "+"):
            self.take()
            return self.unary()
        if tok == ("op", "!"):
            self.take()
            return int(not self.unary())
        return self.primary()

    def primary(self):
        kind, val = self.take()
        if kind == "num":
            return val
        if kind == "op" and val == "(":
            v = self.ternary()
            self.take(")")
            return v
        if kind == "name":
            if self.peek() == ("op", "("):
                self.take()
                args, depth, start = [], 0, self.i
                while True:
                    k, v = self.peek()
                    if k is None:
                        raise Unknown("unclosed call")
                    if (k, v) == ("op", "(",):
                        depth += 1
                    elif (k, v) == ("op", ")"):
                        if depth == 0:
                            break
                        depth -= 1
                    elif (k, v) == ("op", ",") and depth == 0:
                        args.append(self.toks[start:self.i])
                        start = self.i + 1
                    self.i += 1
                if self.i > start:
                    args.append(self.toks[start:self.i])
                self.take(")")
                return self.call(val, args)
            return self.lookup(val)
        raise Unknown("unexpected token")


def _apply(op, a, b):
    if op == "||":
        return int(bool(a) or bool(b))
    if op == "&&":
        return int(bool(a) and bool(b))
    if op in ("==", "!=", "<", "<=", ">", ">="):
        return int({"==": a == b, "!=": a != b, "<": a < b, "<=": a <= b, ">": a > b, ">=": a >= b}[op])
    if op == "+":
        return a + b
    if op == "-":
        return a - b
    if op == "*":
        return a * b
    if b == 0:
        raise Unknown("division by zero")
    if isinstance(a, int) and isinstance(b, int):
        q = abs(a) // abs(b) * (1 if (a >= 0) == (b >= 0) else -1)
        return q if op == "/" else a - q * b
    return a / b if op == "/" else a % b


# ---------------------------------------------------------------- parameters

class Param:
    def __init__(self, name, desc, optional, default):
        self.name, self.optional, self.default = name, optional, default
        self.kind, self.rank, self.type, self.bounds = "int", 0, None, []
        m = re.match(r"(input|in/output) rank-(\d+) array\((?:\w+,)?'(\w)'\)(?: with bounds \((.*)\))?", desc)
        if m:
            self.kind, self.rank, self.type = "array", int(m.group(2)), m.group(3)
            self.bounds = _split_top(m.group(4)) if m.group(4) else []
        elif desc.startswith("call-back function"):
            self.kind = "callback"
        elif desc.startswith("input tuple"):
            self.kind = "tuple"
        elif desc.startswith("input string"):
            self.kind = "string"
        elif desc.startswith("input float"):
            self.kind = "float"
        elif desc.startswith("input complex"):
            self.kind = "complex"


def _split_top(text):
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch == "," and depth == 0:
            parts.append(cur.strip())
            cur = ""
            continue
        depth += (ch == "(") - (ch == ")")
        cur += ch
    parts.append(cur.strip())
    return parts


def parse_params(doc):
    """[Param] of a routine in the order of its call line (required first)."""
    head = doc.split("\n", 1)[0]
    call = re.search(r"\w+\((.*)\)$", head).group(1)
    required, _, optional = call.partition("[")
    required_names = [a for a in required.split(",") if a]
    order = required_names + [a for a in optional.rstrip("]").split(",") if a]
    found = {}
    for title in ("Parameters\n----------\n", "Other Parameters\n----------------\n"):
        pos = doc.find(title)
        if pos < 0:
            continue
        lines = doc[pos + len(title):].split("\n")
        for k, line in enumerate(lines):
            if not line.strip():
                break
            if line.startswith(" "):
                continue
            name, _, desc = line.partition(" : ")
            default = None
            if k + 1 < len(lines) and lines[k + 1].startswith("    Default: "):
                default = lines[k + 1][len("    Default: "):]
            found[name] = Param(name, desc, name not in required_names, default)
    return [found[a] for a in order]


def callback_returns(doc, name):
    """The number of values the callback `name` returns (0: None)."""
    m = re.search(r"^    def %s\(.*\): return ?(.*)$" % re.escape(name), doc, re.M)
    names = [x for x in m.group(1).split(",") if x.strip()] if m else []
    return len(names)


# ---------------------------------------------------------------- valid arguments

class Unconvertible:
    """An argument no conversion of the wrapper accepts; one class per
    parameter name, so that a message NumPy words names the parameter."""

    def __repr__(self):
        return "<%s>" % type(self).__name__

    def __str__(self):
        raise TypeError(type(self).__name__)

    def __bool__(self):
        raise TypeError(type(self).__name__)


_UNCONVERTIBLE = {}


def unconvertible(name):
    if name not in _UNCONVERTIBLE:
        _UNCONVERTIBLE[name] = type("unconvertible_" + name, (Unconvertible,), {})()
    return _UNCONVERTIBLE[name]


class Routine:
    """The parameters of a routine, from its documentation, and valid
    arguments for it, from its extents and check clauses."""

    def __init__(self, fn, source_checks):
        self.doc = fn.__doc__
        self.params = parse_params(self.doc)
        self.by_name = {p.name: p for p in self.params}
        self.checks = source_checks  # [(expression, message template)]
        # an assumed-size extent (*) is the extent parameter that defaults
        # to it, else an extent of its own
        for p in self.params:
            for k, b in enumerate(p.bounds):
                if b == "*":
                    own = [q.name for q in self.params if q.kind == "int"
                           and (q.default or "").replace(" ", "") == "shape(%s,%d)" % (p.name, k)]
                    p.bounds[k] = own[0] if own else "%s_extent%d_" % (p.name, k)
        self.free = self._free_symbols()
        self.terms = [t for e, _ in self.checks for t in _conjuncts(e)]

    def _free_symbols(self):
        """The extents the derivation chooses: the integer parameters that
        extents or check clauses name, except optional ones whose default
        names no array (those keep their default), and the assumed-size
        extents of their own."""
        exprs = [b for p in self.params for b in p.bounds] + [e for e, _ in self.checks]
        free = []
        for e in exprs:
            for name in re.findall(r"[A-Za-z_]\w*", e):
                p = self.by_name.get(name)
                if name in free:
                    continue
                if p is None:
                    if re.fullmatch(r"\w+_extent\d+_|f2py_\w+_d\d+", name):
                        free.append(name)
                    continue
                if p.kind != "int":
                    continue
                if not p.optional or re.search(r"\b(shape|len|size)\(", p.default or ""):
                    free.append(name)
        return free

    def depends(self, expr, seen=None):
        """The free extents an expression depends on."""
        seen = set() if seen is None else seen
        out = []
        for name in re.findall(r"[A-Za-z_]\w*", expr):
            if name in seen:
                continue
            seen.add(name)
            if name in self.free:
                out.append(name)
                continue
            p = self.by_name.get(name)
            if p is None:
                continue
            for sub in (p.bounds if p.kind == "array" else [p.default or ""]):
                out += [x for x in self.depends(sub, seen) if x not in out]
        return out

    def evaluator(self, sizes):
        """value(expression) over the parameters with the given free extents."""
        memo, active = {}, set()

        def lookup(name):
            if name in sizes:
                return sizes[name]
            if name in memo:
                return memo[name]
            p = self.by_name.get(name)
            if p is not None and not p.optional and p.kind in ("int", "float"):
                return 1 if p.kind == "int" else 0.5  # the values arguments() passes
            if p is None or p.kind not in ("int", "float") or p.default is None or name in active:
                raise Unknown(name)
            active.add(name)
            try:
                memo[name] = value(p.default)
            finally:
                active.discard(name)
            return memo[name]

        def shape(name):
            p = self.by_name.get(name)
            if p is None or p.kind != "array" or len(p.bounds) != p.rank:
                raise Unknown(name)
            return [value(b) for b in p.bounds]

        def call(fname, args):
            texts = [" ".join(str(v) for _, v in a) for a in args]
            if fname == "shape" and len(args) == 2:
                return shape(texts[0].replace(" ", ""))[value(texts[1])]
            if fname in ("len", "size") and len(args) == 1:
                n = 1
                for d in shape(texts[0].replace(" ", "")):
                    n *= d
                return n
            if fname == "rank" and len(args) == 1:
                return len(shape(texts[0].replace(" ", "")))
            if fname in ("MIN", "MAX") and args:
                vals = [value(t) for t in texts]
                return min(vals) if fname == "MIN" else max(vals)
            if fname == "abs" and len(args) == 1:
                return abs(value(texts[0]))
            if fname in _HELPERS and len(args) == _HELPERS[fname][0]:
                return int(_HELPERS[fname][1](*[value(t) for t in texts[1:]]))
            raise Unknown(fname)

        def value(text):
            return _Expr(text, lookup, call).value()

        return value

    def failing(self, sizes):
        """The index of the first term of the check clauses that fails
        (len(terms) for an extent below 0), or None; terms that cannot be
        evaluated hold."""
        value = self.evaluator(sizes)
        for p in self.params:
            if p.kind == "array":
                try:
                    dims = [value(b) for b in p.bounds]
                except Unknown:
                    continue
                if any(not isinstance(d, int) or d < 0 for d in dims):
                    return len(self.terms)
        for k, expr in enumerate(self.terms):
            try:
                if not value(expr):
                    return k
            except Unknown:
                continue
        return None

    def candidates(self):
        """Free extents that satisfy the check clauses, in the order tried:
        all alike, then repaired clause by clause from all at the first
        size."""
        found = []
        for n in SIZES:
            sizes = {s: n for s in self.free}
            if self.failing(sizes) is None:
                found.append(sizes)
                if len(found) == MAX_BASE_CALLS:
                    return found
        sizes = {s: SIZES[0] for s in self.free}
        for _ in range(4 * len(self.free) + 4):
            k = self.failing(sizes)
            if k is None:
                if sizes not in found:
                    found.append(sizes)
                break
            if k == len(self.terms):
                break
            expr = self.terms[k]
            constants = [int(c) for c in re.findall(r"(?<![\w.])\d+(?![\w.])", expr)]
            repaired = None
            for sym in self.depends(expr):
                others = [v for s, v in sizes.items() if s != sym]
                values = list(SIZES) + [c + d for c in constants for d in (0, 1)] + \
                    [f * v + d for v in others for f in (1, 2) for d in (0, 1)]
                for v in sorted(set(v for v in values if v >= 0), key=values.index):
                    trial = dict(sizes, **{sym: v})
                    after = self.failing(trial)
                    if after is None or after > k:
                        repaired = trial
                        break
                if repaired:
                    break
            if repaired is None:
                break
            sizes = repaired
        return found or [{s: SIZES[0] for s in self.free}]

    def arguments(self, sizes):
        """The positional arguments of a valid call: required parameters by
        position; optional ones are omitted."""
        import numpy as np
        value = self.evaluator(sizes)
        args = []
        for p in self.params:
            if p.optional:
                continue
            if p.kind == "int":
                args.append(sizes.get(p.name, 1))
            elif p.kind == "float":
                args.append(0.5)
            elif p.kind == "complex":
                args.append(0.5 + 0.0j)
            elif p.kind == "string":
                args.append(b"abc")
            elif p.kind == "callback":
                args.append(_callback(callback_returns(self.doc, p.name)))
            elif p.kind == "array":
                dtype = {"d": np.float64, "i": np.int32, "D": np.complex128, "b": np.int8, "f": np.float32,
                         "c": "S1"}.get(p.type, np.float64)
                try:
                    dims = tuple(max(int(value(b)), 0) for b in p.bounds)
                except Unknown:
                    dims = (SIZES[0],) * p.rank
                if len(dims) != p.rank:
                    dims = (SIZES[0],) * p.rank
                if dtype == "S1":
                    args.append(np.full(dims, b"a", dtype="S1", order="F"))
                else:
                    args.append(np.ones(dims, dtype=dtype, order="F"))
            else:
                args.append(None)
        return args

    def with_unconvertible(self, args, names, logged=()):
        """The call of args with the parameters named unconvertible, and
        those logged true, noting when their truth value is taken."""
        args, kwargs, k = list(args), {}, 0
        for p in self.params:
            value = unconvertible(p.name) if p.name in names else TruthLog(p.name) if p.name in logged else None
            if p.optional:
                if value is not None:
                    kwargs[p.name] = value
            else:
                if value is not None:
                    args[k] = value
                k += 1
        return args, kwargs


# The check helpers of the generated wrappers, for an integer array of
# ones (as arguments() passes): (number of arguments, test of the others).
_HELPERS = {
    "zk_indices_within": (3, lambda count, hi: count <= 0 or hi >= 1),
    "zk_counts_cover": (3, lambda n, total: n >= total),
    "zk_ply_range_within": (2, lambda n: n >= 1),
    "zk_heights_fit": (3, lambda n, nzcrd: 1 + max(n, 0) <= nzcrd),
    "zk_element_nodes_fit": (3, lambda nnode, ndim: True),
}


def _conjuncts(expr):
    """The top-level && terms of a C expression."""
    out, depth, start, i = [], 0, 0, 0
    while i < len(expr):
        ch = expr[i]
        depth += (ch == "(") - (ch == ")")
        if depth == 0 and expr.startswith("&&", i):
            out.append(expr[start:i].strip())
            start = i + 2
            i += 1
        i += 1
    out.append(expr[start:].strip())
    if len(out) == 1 and expr.startswith("(") and expr.endswith(")"):
        inner = expr[1:-1]
        if _balanced(inner):
            return _conjuncts(inner)
    return out


def _balanced(text):
    depth = 0
    for ch in text:
        depth += (ch == "(") - (ch == ")")
        if depth < 0:
            return False
    return depth == 0


class TruthLog:
    """A true argument that notes when the wrapper takes its truth value."""
    log = []

    def __init__(self, name):
        self.name = name

    def __bool__(self):
        TruthLog.log.append(self.name)
        return True


def _callback(nreturn):
    if nreturn == 0:
        return lambda *a: None
    if nreturn == 1:
        return lambda *a: 0.5
    return lambda *a: (0.5,) * nreturn


# ---------------------------------------------------------------- calls

def outcome(exc):
    t = type(exc)
    name = t.__qualname__ if t.__module__ == "builtins" else "%s.%s" % (t.__module__, t.__qualname__)
    return "%s: %s" % (name, exc)


def call(fn, args, kwargs):
    """The outcome of fn(*args, **kwargs) in a forked child: "ok", the
    exception as "Type: message", or the ending of the process."""
    return call_logged(fn, args, kwargs)[0]


def call_logged(fn, args, kwargs):
    """(outcome, the names whose truth value the call took, in order)."""
    rfd, wfd = os.pipe()
    sys.stdout.flush()
    sys.stderr.flush()
    pid = os.fork()
    if pid == 0:
        try:
            os.close(rfd)
            null = os.open(os.devnull, os.O_RDWR)
            for fd in (0, 1, 2):
                os.dup2(null, fd)
            TruthLog.log = []
            try:
                fn(*args, **kwargs)
                text = "ok"
            except BaseException as e:  # noqa: B902 - every outcome is data
                text = outcome(e)
            os.write(wfd, json.dumps([text, TruthLog.log]).encode())
        finally:
            os._exit(0)
    os.close(wfd)
    chunks, timed_out = [], False
    deadline = time.monotonic() + CALL_TIMEOUT
    while True:  # every pass reads part of the child's one message, or ends (at its end or the deadline)
        left = deadline - time.monotonic()
        ready = select.select([rfd], [], [], left)[0] if left > 0 else []
        if not ready:
            timed_out = True
            break
        chunk = os.read(rfd, 65536)
        if not chunk:
            break
        chunks.append(chunk)
    os.close(rfd)
    if timed_out:
        os.kill(pid, signal.SIGKILL)
    _, status = os.waitpid(pid, 0)
    if timed_out:
        return "ok", []  # still running: it passed the boundary
    if chunks:
        return tuple(json.loads(b"".join(chunks)))
    if os.WIFSIGNALED(status):
        return "ends the process (signal %d)" % os.WTERMSIG(status), []
    return "ends the process (status %d)" % os.WEXITSTATUS(status), []


# ---------------------------------------------------------------- one routine

def derive_routine(fn, source_checks):
    r = Routine(fn, source_checks)
    tried = r.candidates()
    sizes, base = tried[0], None
    for cand in tried:
        args = r.arguments(cand)
        result = call(fn, args, {})
        if base is None:
            sizes, base = cand, result
        if result == "ok" or not _boundary_error(result):
            sizes, base = cand, result
            break
    args = r.arguments(sizes)
    names = [p.name for p in r.params]
    errors = {}
    for name in names:
        a, kw = r.with_unconvertible(args, {name})
        errors[name] = call(fn, a, kw)
    # the arguments taken by truth value (unconvertible: the object's own
    # error) are logged instead, in the order taken
    truth = [p.name for p in r.params if (p.kind == "int" or p.kind == "array" and p.rank == 0)
             and errors[p.name] == "TypeError: " + type(unconvertible(p.name)).__name__]
    order, bad = [], [n for n in names if n not in truth]
    while True:  # every pass that does not end takes one name out of bad
        a, kw = r.with_unconvertible(args, set(bad), truth)
        result, log = call_logged(fn, a, kw)
        order += [n for n in log if n not in order]
        if not bad or result == base:
            break
        match = [n for n in bad if errors[n] == result]
        if len(match) > 1:
            # the same message for several: the one whose repair changes it
            changed = []
            for n in match:
                a2, kw2 = r.with_unconvertible(args, set(bad) - {n}, truth)
                if call(fn, a2, kw2) != result:
                    changed.append(n)
            match = changed
        if len(match) != 1:
            order.append("? " + result)
            break
        order.append(match[0])
        bad.remove(match[0])
    return {
        "doc": r.doc.split("\n"),
        "base": {"outcome": base, "sizes": sizes},
        "errors": errors,
        "order": order,
        "checks": [msg for _, msg in source_checks],
    }


def _boundary_error(result):
    return result.startswith(("_zelkor.error:", "TypeError:", "ValueError:", "OverflowError:"))


def gaps(module, routine, data):
    """Why the data of a routine does not pin down its whole face."""
    out = []
    if _boundary_error(data["base"]["outcome"]):
        out.append("no valid call found (%s)" % data["base"]["outcome"])
    if data["order"] and data["order"][-1].startswith("? "):
        out.append("conversion order stops after %d of %d" % (len(data["order"]) - 1, len(data["errors"])))
    else:
        missing = [n for n in data["errors"] if n not in data["order"]]
        if missing:
            out.append("not in the conversion order: " + ", ".join(missing))
    return ["%s.%s: %s" % (module, routine, g) for g in out]


# ---------------------------------------------------------------- generated source

def _c_literals(text, pos):
    """The C string literals that follow pos, separated by commas: (list, end)."""
    out = []
    while True:  # every pass takes one literal of two or more characters, or ends
        m = re.compile(r'\s*"((?:[^"\\]|\\.)*)"\s*').match(text, pos)
        if not m:
            return out, pos
        out.append(_c_unescape(m.group(1)))
        pos = m.end()
        if text.startswith(",", pos):
            pos += 1
        else:
            return out, pos


def _c_unescape(s):
    return re.sub(r'\\(["\\nt])', lambda m: {"n": "\n", "t": "\t"}.get(m.group(1), m.group(1)), s)


def source_routines(source):
    """{(module, routine): (documentation, [(expression, message template)])}
    of the generated wrapper source."""
    out = {}
    for m in re.finditer(r"static char doc_f2py_rout__zelkor_(\w+)\[\] = ", source):
        key = m.group(1)
        end = source.index(";\n", m.end())
        doc = "".join(_c_unescape(x) for x in re.findall(r'"((?:[^"\\]|\\.)*)"',
                                                          source[m.end():end].replace("\\\n", "")))
        fstart = source.index("static PyObject *f2py_rout__zelkor_%s(" % key, end)
        routine = re.match(r"(?:.* = )?(\w+)\(", doc).group(1)
        fend = source.index(" end of %s *" % routine, fstart)
        body = source[fstart:fend]
        checks = []
        for c in re.finditer(r"(?<!/\*)CHECK(SCALAR|ARRAY|STRING)\(", body):
            pos, depth = c.end(), 0
            while True:  # one character a pass; the body's end raises IndexError
                ch = body[pos]
                if ch == "(":
                    depth += 1
                elif ch == ")":
                    depth -= 1
                elif ch == "," and depth == 0:
                    break
                pos += 1
            lits, _ = _c_literals(body, pos + 1)
            if c.group(1) == "ARRAY":
                checks.append((lits[0], "(%s) failed for %s" % (lits[0], lits[1])))
            else:
                checks.append((lits[0], "(%s) failed for %s: %s" % (lits[0], lits[1], lits[2])))
        module = key[:-len(routine) - 1]
        out[(module, routine)] = (doc, checks)
    return out


def _build_tree():
    """tests/build_tree.py."""
    import build_tree
    return build_tree


def generated_source():
    """The path of the generated wrapper source of the build tree of the
    installed module (tests/build_tree.py), whose documentation texts are
    checked to be those of the installed module.  Raises
    build_tree.MissingBuildData without that tree."""
    path = _build_tree().generated_source()
    import _zelkor
    with open(path) as f:
        text = f.read()
    if not _matches(_zelkor, source_routines(text)):
        raise RuntimeError("the generated wrapper source %s of the build tree of the installed _zelkor does not "
                           "document its routines as the installed module does" % path)
    return path


def source_checks(path):
    """{(module, routine): [(clause, message template)]} of the generated
    wrapper source at path."""
    with open(path) as f:
        return {key: checks for key, (_, checks) in source_routines(f.read()).items()}


def check_clause(message):
    """The clause of a recorded check message: "(<clause>) failed for ..."."""
    end = message.find(") failed for ")
    if not message.startswith("(") or end < 0:
        raise ValueError("not a check message: %r" % message)
    return message[1:end]


def recorded_checks(modules):
    """{(module, routine): [(clause, message template)]} of the recorded
    data of the modules (data/<module>.json; a module not recorded has
    none)."""
    out = {}
    for module in modules:
        path = os.path.join(DATA, module + ".json")
        if not os.path.exists(path):
            continue
        with open(path) as f:
            recorded = json.load(f)
        for routine, face in recorded.items():
            if routine != PLATFORM:
                out[(module, routine)] = [(check_clause(m), m) for m in face["checks"]]
    return out


def _matches(zk, routines):
    for module, entries in module_entries(zk):
        mod = getattr(zk, module)
        for e in entries:
            if e.endswith("()"):
                doc = routines.get((module, e[:-2]), (None,))[0]
                if doc is None or doc + "\n" != getattr(mod, e[:-2]).__doc__:
                    return False
    return True


# ---------------------------------------------------------------- modules

def derive_module(zk, module, checks):
    """The data of a module object; checks: {routine: [(clause, message
    template)]} (a routine without an entry has no check clauses)."""
    mod = getattr(zk, module)
    return {name: derive_routine(getattr(mod, name), [tuple(c) for c in checks.get(name, [])])
            for name in routines_of(zk, module)}


# The key of a data file that keeps the platform it was recorded on (first:
# routine names start with a letter).
PLATFORM = "_platform"


def with_platform(data, platform):
    """A module's data with the platform they were recorded on."""
    return {PLATFORM: platform, **data}


def dump(data):
    """The text of a module's data file."""
    return json.dumps(data, indent=1, sort_keys=True, ensure_ascii=True) + "\n"


def modules_with_routines():
    import _zelkor
    return [m for m, entries in module_entries(_zelkor) if any(e.endswith("()") for e in entries)]


class Deriver:
    """Derives the data of one module at a time, each in its own worker
    process (run); checks: {(module, routine): [(clause, message
    template)]}, of the generated source (source_checks) or recorded
    (recorded_checks).  Made in the calling thread; run may be called on
    any thread.  A context manager: its scratch folder goes at the end."""

    def __init__(self, modules, checks):
        # What run needs is taken here, in the calling thread, so that the
        # threads that call it read no state of the process that pytest
        # changes while they run (os.environ; tempfile reads TMPDIR and the
        # working directory the first time it looks for its folder).
        self._env = dict(os.environ, OPENBLAS_NUM_THREADS="1", OMP_NUM_THREADS="1")
        self._script, self._scratch_root = os.path.abspath(__file__), tempfile.gettempdir()
        by_module = {}
        for (module, routine), clauses in checks.items():
            if module in modules:
                by_module.setdefault(module, {})[routine] = [list(c) for c in clauses]
        self._tmp = tempfile.TemporaryDirectory(prefix="zk-faces-checks-", dir=self._scratch_root)
        self._checks_file = os.path.join(self._tmp.name, "checks.json")
        with open(self._checks_file, "w") as f:
            json.dump(by_module, f)

    def run(self, module):
        """The data of one module."""
        # the working directory of the calls: files a routine writes stay there
        with tempfile.TemporaryDirectory(prefix="zk-faces-", dir=self._scratch_root) as scratch:
            proc = subprocess.run([sys.executable, self._script, self._checks_file, module], cwd=scratch,
                                  capture_output=True, env=self._env, stdin=subprocess.DEVNULL,
                                  timeout=SUBPROCESS_SECONDS)
        if proc.returncode != 0:
            raise RuntimeError("face worker of %s failed:\n%s" % (module, proc.stderr.decode()[-4000:]))
        return json.loads(proc.stdout)[module]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._tmp.cleanup()


def by_size(modules):
    """The modules, those with the most routines first (so that no long one
    starts last)."""
    import _zelkor
    return sorted(modules, key=lambda m: -len(routines_of(_zelkor, m)))


def derive_all(modules, checks, jobs=None):
    """{module: data} of the modules, each derived by its own worker process
    (Deriver), `jobs` at a time (default: cores.share())."""
    with Deriver(modules, checks) as deriver, \
            ThreadPoolExecutor(max_workers=jobs or cores.share()) as pool:
        start = by_size(modules)
        done = dict(zip(start, pool.map(deriver.run, start)))
    return {m: done[m] for m in modules}


def main(args, refuse):
    """The script: args its arguments, refuse(why) refuses them."""
    import warnings
    warnings.simplefilter("ignore")
    import _zelkor
    unknown = sorted(set(args.modules) - set(modules_with_routines()))
    if unknown:
        refuse("no module object with routines named %s" % ", ".join(unknown))
    with open(args.checks) as f:
        checks = json.load(f)
    out = {m: derive_module(_zelkor, m, checks.get(m, {})) for m in args.modules}
    sys.stdout.write(json.dumps(out))
    return 0


if __name__ == "__main__":
    sys.exit(main(_args, _parser.error))
