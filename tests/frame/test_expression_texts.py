"""Check clauses and documented defaults read as f2py writes an expression out:
one blank around every binary operator, one after every comma, none inside
parentheses or after a unary sign ("(shape(args, 0) == na)")."""
import glob
import os
import re
import sys

import numpy as np
import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
PYF = sorted(glob.glob(os.path.join(HERE, "..", "..", "python", "*.pyf")))
sys.path.insert(0, os.path.join(HERE, "..", "..", "python", "tools"))
from zelkor_gen import join  # noqa: E402


def _lines(path):
    """(line number, line) of a signature file with its templated blocks
    written out once per variant (the numbers count the written-out text)."""
    with open(path) as f:
        return enumerate(join.expand_variants(path, f.read()).splitlines(True), 1)


_TOKEN = re.compile(r"\s*(\d+\.?\d*(?:[eE][-+]?\d+)?|\.\d+(?:[eE][-+]?\d+)?|\w+"
                    r"|==|!=|<=|>=|&&|\|\||[-+*/<>?:!(),])")
_BINARY = {"==", "!=", "<=", ">=", "&&", "||", "<", ">", "+", "-", "*", "/", "?", ":"}


def written_out(text):
    """text with the blanks of an expression that f2py writes out."""
    tokens, pos, text = [], 0, text.strip()
    while pos < len(text):  # every token takes at least one character
        m = _TOKEN.match(text, pos)
        assert m, "unreadable expression %r" % text
        tokens.append(m.group(1))
        pos = m.end()
    out, prev = "", None
    for tok in tokens:
        unary = tok in ("-", "+", "!") and (prev is None or prev in _BINARY or prev in ("(", ",", "!"))
        if tok in _BINARY and not unary:
            out += " " + tok + " "
        elif tok == ",":
            out += ", "
        else:
            out += tok
        prev = "!" if unary else tok
    return out


@pytest.mark.parametrize("text,expected", [
    ("shape(args,0)==na", "shape(args, 0) == na"),
    ("(-1+shape(zcoord,0))/2", "(-1 + shape(zcoord, 0)) / 2"),
    ("pdflag == -1 || n<=22", "pdflag == -1 || n <= 22"),
    ("(npy_int64)m*n <= 2147483647", "(npy_int64)m * n <= 2147483647"),
    ("1e-05", "1e-05"),
    ("(1.7976931348623157e+308,1.7976931348623157e+308)",
     "(1.7976931348623157e+308, 1.7976931348623157e+308)"),
])
def test_written_out_form(text, expected):
    assert written_out(text) == expected


def _check_clauses(path):
    """(line number, text) of every check(...) clause of a signature file."""
    for number, line in _lines(path):
        attrs = line.partition("::")[0]
        start = attrs.find("check(")
        while start >= 0:  # each clause is searched for after the last one's end
            depth, end = 0, start + 5
            for end in range(start + 5, len(attrs)):
                depth += {"(": 1, ")": -1}.get(attrs[end], 0)
                if depth == 0:
                    break
            yield number, attrs[start + 6:end]
            start = attrs.find("check(", end)


def _defaults(path):
    for number, line in _lines(path):
        decl, sep, rest = line.partition("::")
        if sep and "=" in rest and not line.lstrip().startswith("!"):
            yield number, rest.partition("=")[2].strip()


@pytest.mark.parametrize("path", PYF, ids=os.path.basename)
def test_signature_file_texts(path):
    wrong = ["%s:%d: %r should read %r" % (os.path.basename(path), n, t, written_out(t))
             for n, t in list(_check_clauses(path)) + list(_defaults(path)) if written_out(t) != t]
    assert not wrong, "\n".join(wrong)


def _routines(zk):
    for modname in re.findall(r"  (\w+) --- ", zk.__doc__):
        mod = getattr(zk, modname, None)
        for name in dir(mod) if mod is not None else ():
            doc = getattr(getattr(mod, name), "__doc__", None) or ""
            if "Wrapper for ``" in doc:
                yield "%s.%s" % (modname, name), doc


def test_documented_defaults(zk):
    routines = dict(_routines(zk))
    assert "math.fpsafe" in routines and "math.gssafe" in routines
    wrong = ["%s: %r" % (name, text) for name, doc in routines.items()
             for text in re.findall(r"\n +Default: (.*)", doc) if written_out(text) != text]
    assert not wrong, "\n".join(wrong)
    assert "na : input int, optional\n    Default: shape(args, 0)\n" in routines["math.fpsafe"]
    for name in ("getnextfromgoldensearch", "getmaximumfromgoldensearch", "gssafe"):
        assert re.search(r"npoints : input int, optional\n    Default: shape\(\w+, 0\)\n",
                         routines["math." + name])


@pytest.mark.parametrize("call,text", [
    (lambda m: m.fpsafe(lambda a, b, c: None, 1.0, np.zeros(2), 1e-10, 10, 3, na=3),
     "(shape(args, 0) == na) failed for 1st keyword na: fpsafe:na=3"),
    (lambda m: m.nrsafe(lambda a, b, c: None, 0.0, 1.0, np.zeros(2), 1e-10, 10, 3, na=1),
     "(shape(args, 0) == na) failed for 1st keyword na: nrsafe:na=1"),
    (lambda m: m.getnextfromgoldensearch(np.arange(5.0), np.zeros(5), np.zeros(4), np.zeros(4), 1, 1,
                                           npoints=4),
     "(shape(x, 0) == npoints) failed for 1st keyword npoints: getnextfromgoldensearch:npoints=4"),
])
def test_check_messages(zk, zerror, call, text):
    with pytest.raises(zerror) as info:
        call(zk.math)
    assert str(info.value) == text
