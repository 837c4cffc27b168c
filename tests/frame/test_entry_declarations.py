"""Every library entry of a signature block is declared once, from its block
(the generated zelkor_entries/<module>.hpp): no library header declares one
by hand, and every source file that defines or calls one includes the
declarations of its module, so that a definition of another type than its
block declares does not build."""
import contextlib
import glob
import io
import os
import re
import sys

import pytest

from conftest import module_tables

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "python", "tools"))
from zelkor_gen import join, shims  # noqa: E402

# an entry's name where a declaration or definition names it
_ENTRY = re.compile(r'^[ \t]*(?:extern "C"\s+)?(?:void|double|int|float|zk::lgl|std::complex<double>)\s+'
                    r'([a-z]\w*_)\s*\(', re.M)


def _code(text):
    """text without comments and string literals (lines kept)."""
    text = re.sub(r"//[^\n]*", "", text)
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', text)


@pytest.fixture(scope="module")
def entries(tmp_path_factory):
    """{entry name: module} of every routine of the signature files."""
    from numpy.f2py import crackfortran
    joined = join.join_signatures(os.path.join(ROOT, "python"))
    pyf = tmp_path_factory.mktemp("joined") / "joined.pyf"
    pyf.write_text(joined.text)
    crackfortran.quiet, crackfortran.verbose = 1, 0
    with contextlib.redirect_stdout(io.StringIO()):
        blocks = crackfortran.crackfortran([str(pyf)])
    found, names = {}, []
    for block in blocks:
        for module in shims.find_modules(block):
            for rout in module.get("body", []):
                if rout.get("block") in ("subroutine", "function"):
                    found[shims.libname(rout)] = module["name"]
                    names.append(rout["name"])
    # every routine of the module tables has its entry (the tables' own test
    # keeps the totals)
    routines = [r for t in module_tables().values() for r in t["routines"]]
    assert sorted(names) == sorted(routines) and len(found) == len(names)
    return found


def _sources(pattern):
    return sorted(glob.glob(os.path.join(ROOT, pattern), recursive=True))


# a declaration with the function type of a solver convention
_CONVENTION_ENTRY = re.compile(r"^[ \t]*zk_\w+_entry\s+([a-z]\w*_)\s*;", re.M)


def test_no_header_declares_an_entry_by_hand(entries):
    by_hand = ["%s: %s" % (os.path.relpath(path, ROOT), m.group(1))
               for path in _sources("src/**/*.hpp") for pattern in (_ENTRY, _CONVENTION_ENTRY)
               for m in pattern.finditer(_code(open(path).read())) if m.group(1) in entries]
    assert by_hand == []


def _uses(path, entries):
    """{module: [entry, ...]} of the entries a file defines, calls or takes the address of."""
    code = _code(open(path).read())
    used = {}
    for m in re.finditer(r"(?<![\w.:>])(&\s*)?([a-z]\w*_)\b(\s*\()?", code):
        name = m.group(2)
        if name in entries and (m.group(1) or m.group(3)):
            used.setdefault(entries[name], []).append(name)
    return used


def test_definitions_and_callers_include_the_declarations(entries):
    missing = []
    for path in _sources("src/**/*.cpp") + _sources("src/**/*.hpp") + _sources("tests/cpp/**/*.[ch]pp") \
            + _sources("bench/*.cpp"):
        text = open(path).read()
        included = set(re.findall(r'^#include "zelkor_entries/(\w+)\.hpp"', text, re.M))
        if re.search(r'^#include "zelkor_entries\.hpp"', text, re.M):
            included |= set(entries.values())
        for module, names in sorted(_uses(path, entries).items()):
            if module not in included:
                missing.append("%s: %s (%s)" % (os.path.relpath(path, ROOT), module, ", ".join(sorted(set(names)))))
    assert missing == []
