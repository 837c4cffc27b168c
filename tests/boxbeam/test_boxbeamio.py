"""The box-beam module object: its two routines, their checks, and the ending
on exhausted memory.  The tables are allocated once per process, so these run
in fresh interpreters."""
import json
import textwrap

import pytest

from conftest import run_python


def run_json(code):
    r = run_python(textwrap.dedent(code))
    assert r.returncode == 0, r.stderr
    return json.loads(r.stdout.strip().splitlines()[-1])


def test_documentation_and_results():
    out = run_json("""
        import json, re, _zelkor
        b = _zelkor.boxbeamio
        line = re.search(r"  boxbeamio --- [^ ]*", _zelkor.__doc__).group(0)
        res = [b.box_getxsection(), b.box_initialize(), b.box_getxsection(),
               b.box_initialize(None, ng=None, nz=3), b.box_initialize(2.9, "12", [7, 8])]
        eh = _zelkor.errorhandling
        print(json.dumps([line, b.box_initialize.__doc__, b.box_getxsection.__doc__,
                          [r is None for r in res], int(eh.errstat[()]), eh.errstring[()].decode().rstrip()]))
    """)
    line, doc_init, doc_get, none, status, message = out
    assert line == "  boxbeamio --- box_initialize(),box_getxsection()"
    assert doc_init.startswith("box_initialize([nw,ng,nz])\n")
    for name in ("nw", "ng", "nz"):
        assert "%s : input int, optional\n    Default: 100\n" % name in doc_init
    assert doc_get.startswith("box_getxsection()\n")
    assert all(none)
    # every later size fits the first allocation; the empty tables have no walls
    assert (status, message) == (-3, "GetEquivalentXSection: no walls, no shear flows")


@pytest.mark.parametrize("call, exc, message", [
    ("b.box_initialize(1, 'x')", "ValueError",
     "_zelkor.boxbeamio.box_initialize() 2nd keyword (ng) can't be converted to int"),
    ("b.box_initialize(nz=object())", "TypeError",
     "_zelkor.boxbeamio.box_initialize() 3rd keyword (nz) can't be converted to int"),
    ("b.box_initialize([])", "IndexError",
     "_zelkor.boxbeamio.box_initialize() 1st keyword (nw) can't be converted to int"),
    ("b.box_initialize(2 ** 40)", "OverflowError", "Python int too large to convert to C int"),
    ("b.box_initialize(1, 2, 3, 4)", "TypeError", None),
    ("b.box_initialize(nq=1)", "TypeError", None),
    ("b.box_initialize(1, nw=2)", "TypeError", None),
    ("b.box_getxsection(1)", "TypeError", None),
])
def test_refused_calls_leave_the_tables_unallocated(call, exc, message):
    out = run_json("""
        import json, _zelkor
        b = _zelkor.boxbeamio
        try:
            %s
            got = None
        except BaseException as e:
            got = [type(e).__name__, str(e)]
        # nothing was allocated: the first call still sets the sizes
        b.box_initialize(5, 5, 5)
        b.box_initialize(6)
        print(json.dumps([got, int(_zelkor.errorhandling.errstat[()])]))
    """ % call)
    got, status = out
    assert got is not None and got[0] == exc
    if message is not None:
        assert got[1] == message
    assert status == -3


def test_larger_second_call_is_recorded():
    status, message = run_json("""
        import json, _zelkor
        b = _zelkor.boxbeamio
        b.box_initialize(10, 20, 3)
        b.box_initialize(10, 21, 3)
        eh = _zelkor.errorhandling
        print(json.dumps([int(eh.errstat[()]), eh.errstring[()].decode().rstrip()]))
    """)
    assert status == -3
    assert message == "Initialize: sizes 10 21 3 exceed the tables' 10 20 3"


@pytest.mark.no_sanitizer
def test_exhausted_memory_ends_the_process():
    r = run_python(textwrap.dedent("""
        import resource, _zelkor
        resource.setrlimit(resource.RLIMIT_AS, (4 << 30, resource.getrlimit(resource.RLIMIT_AS)[1]))
        print("before", flush=True)
        _zelkor.boxbeamio.box_initialize(1 << 30, 1, 1)  # the first wall table, 4-byte integers
        print("after")
    """))
    assert r.returncode == 1
    assert r.stdout == "before\n"
    assert "Error allocating 4294967296 bytes" in r.stderr
