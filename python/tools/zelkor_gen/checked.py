"""Integer arithmetic of the generated wrappers, formed without overflow.

The check clauses of the signature files, the checks the generator adds, the
argument-dependent extents of arrays and the lengths of texts sized by other
arguments are C expressions over the caller's counts.  f2py writes them as
they are, in the arithmetic of int, where a sum such as ndi + nshr of two
large counts wraps and a failing relation passes.  Here every sum,
difference, product, quotient, remainder, negation and absolute value of
integer values is formed in 64 bits by a helper that notes an overflow
(zelkor_gen_support.h); an expression in which one occurred counts as out
of range: a check fails, an extent becomes one that no array has, a text
length one that the text conversion refuses.  Arithmetic with a real
operand is left to C (it is done in double), and an expression without
integer arithmetic is written as it was.

An expression the generator cannot type (an unknown name, a cast of a real
to an integer, a construct outside the grammar below) fails the build with
its text: it could hide arithmetic that wraps.

Grammar: literals, names, calls of the size macros, abs, MIN, MAX and the
zk_ helpers, casts (type)expr, unary ! - +,
binary * / % + - < <= > >= == != && ||, and c ? a : b, with C precedence.
"""

import re


class Unsupported(Exception):
    pass


_TOKEN = re.compile(r"\s*(?:(\d+\.\d*(?:[eE][-+]?\d+)?|\.\d+(?:[eE][-+]?\d+)?|\d+[eE][-+]?\d+)"  # real
                    r"|(\d+)[uUlL]*"                                                             # integer
                    r"|([A-Za-z_]\w*)"                                                            # name
                    r"|(\|\||&&|==|!=|<=|>=|[-+*/%<>!(),?:]))")

# the f2py runtime's size macros: npy_intp values of an array or text
SIZE_CALLS = ("shape", "size", "len", "slen", "rank", "old_shape", "old_size", "old_rank")
_INT_TYPES = {"int", "long", "npy_intp", "npy_int64", "npy_int32", "long long", "size_t"}
_REAL_TYPES = {"double", "float"}
_BINARY = [("||",), ("&&",), ("==", "!="), ("<", "<=", ">", ">="), ("+", "-"), ("*", "/", "%")]
_HELPERS = {"+": "zk_ck_add", "-": "zk_ck_sub", "*": "zk_ck_mul", "/": "zk_ck_div", "%": "zk_ck_mod"}


def tokenize(expr):
    pos, out = 0, []
    text = expr.strip()
    while pos < len(text):
        m = _TOKEN.match(text, pos)
        if m is None or m.end() == pos:
            raise Unsupported("unexpected text at %r" % text[pos:])
        real, integer, name, op = m.groups()
        if real is not None:
            out.append(("real", real))
        elif integer is not None:
            out.append(("int", integer))
        elif name is not None:
            out.append(("name", name))
        else:
            out.append(("op", op))
        pos = m.end()
    return out


class _Parser:
    def __init__(self, tokens):
        self.t = tokens
        self.i = 0

    def peek(self, k=0):
        return self.t[self.i + k] if self.i + k < len(self.t) else (None, None)

    def take(self, value=None):
        tok = self.peek()
        if tok[0] is None or (value is not None and tok[1] != value):
            raise Unsupported("expected %r" % (value or "an operand"))
        self.i += 1
        return tok

    def parse(self):
        node = self.conditional()
        if self.i != len(self.t):
            raise Unsupported("unexpected %r" % (self.peek()[1],))
        return node

    def conditional(self):
        cond = self.binary(0)
        if self.peek() == ("op", "?"):
            self.take("?")
            yes = self.conditional()
            self.take(":")
            no = self.conditional()
            return ("cond", cond, yes, no)
        return cond

    def binary(self, level):
        if level == len(_BINARY):
            return self.unary()
        node = self.binary(level + 1)
        while self.peek()[0] == "op" and self.peek()[1] in _BINARY[level]:
            op = self.take()[1]
            node = ("bin", op, node, self.binary(level + 1))
        return node

    def cast_type(self):
        """The type of a cast at this position, or None."""
        if self.peek() != ("op", "("):
            return None
        words, k = [], 1
        while self.peek(k)[0] == "name":
            words.append(self.peek(k)[1])
            k += 1
        if not words or self.peek(k) != ("op", ")"):
            return None
        ctype = " ".join(words)
        if ctype not in _INT_TYPES and ctype not in _REAL_TYPES:
            return None
        self.i += k + 1
        return ctype

    def unary(self):
        tok = self.peek()
        if tok[0] == "op" and tok[1] in ("!", "-", "+"):
            self.take()
            return ("un", tok[1], self.unary())
        ctype = self.cast_type()
        if ctype is not None:
            return ("cast", ctype, self.unary())
        return self.primary()

    def primary(self):
        kind, value = self.take()
        if kind in ("int", "real"):
            return (kind, value)
        if kind == "name":
            if self.peek() == ("op", "("):
                self.take("(")
                args = []
                if self.peek() != ("op", ")"):
                    args.append(self.conditional())
                    while self.peek() == ("op", ","):
                        self.take(",")
                        args.append(self.conditional())
                self.take(")")
                return ("call", value, args)
            return ("name", value)
        if value == "(":
            node = self.conditional()
            self.take(")")
            return ("paren", node)
        raise Unsupported("unexpected %r" % value)


_LO, _HI = -2 ** 63, 2 ** 63 - 1   # long long
_SIZE = (0, _HI)                   # an extent may be any npy_intp of an empty array


class _Value:
    def __init__(self, code, kind, lo=None, hi=None):
        self.code, self.kind, self.lo, self.hi = code, kind, lo, hi


class _Emitter:
    """C text of a node with its integer arithmetic in 64 bits, checked
    where the 64-bit result could overflow.  kinds maps a name to 'real',
    'array', 'text' or ('int', low, high), the range of an integer."""

    def __init__(self, kinds, nonzero=()):
        self.kinds = kinds
        self.nonzero = set(nonzero)   # names checked to be non-zero before
        self.checked = False          # a helper that notes overflow is used
        self.arithmetic = False       # integer arithmetic occurs

    def emit(self, node):
        tag = node[0]
        if tag == "int":
            v = int(node[1])
            return _Value("((long long)%s)" % node[1], "int", v, v)
        if tag == "real":
            return _Value(node[1], "real")
        if tag == "name":
            kind = self.kinds.get(node[1])
            if kind is None:
                raise Unsupported("%s is no argument of the routine" % node[1])
            if isinstance(kind, tuple):
                return _Value("((long long)(%s))" % node[1], "int", kind[1], kind[2])
            return _Value(node[1], kind)
        if tag == "paren":
            v = self.emit(node[1])
            return _Value("(%s)" % v.code, v.kind, v.lo, v.hi)
        if tag == "call":
            return self.call(node[1], node[2])
        if tag == "cast":
            v = self.emit(node[2])
            if node[1] in _REAL_TYPES:
                return _Value("((%s)%s)" % (node[1], v.code), "real")
            if v.kind != "int":
                raise Unsupported("a value that is no integer cast to an integer type")
            return _Value("((long long)%s)" % v.code, "int", v.lo, v.hi)
        if tag == "un":
            op, v = node[1], self.emit(node[2])
            if op == "!":
                return _Value("(!%s)" % v.code, "int", 0, 1)
            if op == "+" or v.kind != "int":
                return _Value("(%s%s)" % (op, v.code), v.kind, v.lo, v.hi)
            return self.arith("-", _Value("0LL", "int", 0, 0), v)
        if tag == "bin":
            op = node[1]
            left, right = self.emit(node[2]), self.emit(node[3])
            if op in _HELPERS:
                for v in (left, right):
                    if v.kind in ("array", "text"):
                        raise Unsupported("arithmetic on an array or a text")
                if left.kind == "int" and right.kind == "int":
                    return self.arith(op, left, right, node[3])
                return _Value("(%s %s %s)" % (left.code, op, right.code), "real")
            return _Value("(%s %s %s)" % (left.code, op, right.code), "int", 0, 1)
        if tag == "cond":
            c, yes, no = self.emit(node[1]), self.emit(node[2]), self.emit(node[3])
            code = "(%s ? %s : %s)" % (c.code, yes.code, no.code)
            if yes.kind == "int" and no.kind == "int":
                return _Value(code, "int", min(yes.lo, no.lo), max(yes.hi, no.hi))
            return _Value(code, "real" if "real" in (yes.kind, no.kind) else yes.kind)
        raise Unsupported(tag)

    def call(self, name, args):
        if name in SIZE_CALLS:
            return _Value("((long long)(%s(%s)))" % (name, ", ".join(_plain(a) for a in args)), "int", *_SIZE)
        if name == "abs":
            if len(args) != 1:
                raise Unsupported("abs() takes one value")
            v = self.emit(args[0])
            if v.kind != "int":
                return _Value("fabs(%s)" % v.code, "real")
            self.arithmetic = True
            hi = max(abs(v.lo), abs(v.hi))
            lo = 0 if v.lo <= 0 <= v.hi else min(abs(v.lo), abs(v.hi))
            if hi > _HI:
                self.checked = True
                return _Value("zk_ck_abs(&zk_ovf, %s)" % v.code, "int", lo, _HI)
            return _Value("zk_abs_intp(%s)" % v.code, "int", lo, hi)
        if name in ("MIN", "MAX") and len(args) == 2:
            a, b = self.emit(args[0]), self.emit(args[1])
            if a.kind != "int" or b.kind != "int":
                return _Value("%s(%s, %s)" % (name, a.code, b.code), "real")
            pick = min if name == "MIN" else max
            return _Value("%s(%s, %s)" % (name, a.code, b.code), "int", pick(a.lo, b.lo), pick(a.hi, b.hi))
        if not name.startswith("zk_"):
            raise Unsupported("call of %s (only the size macros, abs, MIN, MAX and the zk_ helpers)" % name)
        return _Value("%s(%s)" % (name, ", ".join(self.emit(a).code for a in args)), "int", 0, 1)

    def arith(self, op, a, b, divisor=None):
        self.arithmetic = True
        risky = False   # a divisor that may be 0, or the quotient LLONG_MIN / -1
        if op == "+":
            lo, hi = a.lo + b.lo, a.hi + b.hi
        elif op == "-":
            lo, hi = a.lo - b.hi, a.hi - b.lo
        elif op == "*":
            products = [a.lo * b.lo, a.lo * b.hi, a.hi * b.lo, a.hi * b.hi]
            lo, hi = min(products), max(products)
        else:  # / and % truncate toward zero, as C does
            top = max(abs(a.lo), abs(a.hi))
            bound = top if op == "/" else min(top, max(abs(b.lo), abs(b.hi)))
            lo, hi = -bound, bound
            checked_nonzero = divisor is not None and divisor[0] == "name" and divisor[1] in self.nonzero
            risky = (b.lo <= 0 <= b.hi and not checked_nonzero) or (a.lo == _LO and b.lo <= -1 <= b.hi)
        if risky or lo < _LO or hi > _HI:
            self.checked = True
            return _Value("%s(&zk_ovf, %s, %s)" % (_HELPERS[op], a.code, b.code), "int",
                          max(lo, _LO), min(hi, _HI))
        return _Value("(%s %s %s)" % (a.code, op, b.code), "int", lo, hi)


def _plain(node):
    """The C text of a node as written (arguments of the size macros)."""
    tag = node[0]
    if tag in ("int", "real", "name"):
        return node[1]
    if tag == "paren":
        return "(%s)" % _plain(node[1])
    if tag == "call":
        return "%s(%s)" % (node[1], ", ".join(_plain(a) for a in node[2]))
    raise Unsupported("size macro argument")


def _compile(expr, kinds, nonzero=()):
    emitter = _Emitter(kinds, nonzero)
    value = emitter.emit(_Parser(tokenize(expr)).parse())
    return value, emitter


def condition(expr, kinds, nonzero=()):
    """C text of a check: the expression as written when it has no integer
    arithmetic, else the expression in 64 bits, checked (false on overflow)
    where 64 bits might not hold a value."""
    value, emitter = _compile(expr, kinds, nonzero)
    if not emitter.arithmetic:
        return expr
    if not emitter.checked:
        return value.code
    return "({ int zk_ovf = 0; const int zk_ok = (%s) != 0; zk_ok && !zk_ovf; })" % value.code


def extent(expr, kinds, nonzero=()):
    """C text (npy_intp) of an array extent, or None when it needs no check
    beyond npy_intp arithmetic; out of range (no array has it) on overflow."""
    value, emitter = _compile(expr, kinds, nonzero)
    if not emitter.checked:
        return None
    return "({ int zk_ovf = 0; const long long zk_v = %s; zk_ovf ? NPY_MAX_INTP : zk_extent(zk_v); })" % value.code


def text_length(expr, kinds):
    """C text (int) of a text length: -2 (refused by the text conversion)
    when negative, on overflow or beyond the range of int."""
    value, _ = _compile(expr, kinds)
    return "({ int zk_ovf = 0; const long long zk_v = %s; zk_text_length(zk_v, zk_ovf); })" % value.code


def helper_calls(expr):
    """[(helper name, [argument names])] of the zk_ helper calls of a check."""
    found = []

    def walk(node):
        if node[0] == "call":
            if node[1].startswith("zk_"):
                found.append((node[1], [a[1] for a in node[2] if a[0] == "name"]))
            for a in node[2]:
                walk(a)
        elif node[0] in ("paren",):
            walk(node[1])
        elif node[0] in ("un", "cast"):
            walk(node[2])
        elif node[0] == "bin":
            walk(node[2])
            walk(node[3])
        elif node[0] == "cond":
            for n in node[1:]:
                walk(n)

    walk(_Parser(tokenize(expr)).parse())
    return found


def names(expr):
    """The names an expression reads (not those of called macros)."""
    return [v for k, v in tokenize(expr) if k == "name"]
