"""The attribute table of every module object is the recorded one
(module_tables.json: the 55 module objects in source order, each with its
variables and routines in table order): the module documentation lists
exactly these entries, each module object holds a routine object for every
routine and no other routine, and its documentation joins the entries'
texts in that order."""
import re

import pytest

from conftest import module_tables

TABLES = module_tables()

# The totals of the module: a routine or variable lost from both its signature
# file and the table (or added to both) changes them.  Every other test takes
# its counts from the table.
MODULES, VARIABLES, ROUTINES = 55, 110, 659


def test_recorded_tables():
    assert len(TABLES) == MODULES
    assert sum(len(t["variables"]) for t in TABLES.values()) == VARIABLES
    assert sum(len(t["routines"]) for t in TABLES.values()) == ROUTINES
    names = [n for t in TABLES.values() for n in t["variables"] + t["routines"]]
    assert len(set(n for t in TABLES.values() for n in t["routines"])) == ROUTINES, "a routine name twice"
    assert all(re.fullmatch(r"[a-z][a-z0-9_]*", n) for n in names)


def test_module_documentation_lists_every_table(zk):
    entries = "".join("  %s --- %s" % (m, ",".join(t["variables"] + [r + "()" for r in t["routines"]]))
                      for m, t in TABLES.items())
    head, sep, tail = zk.__doc__.partition("  types --- ")
    assert sep and head.startswith("This module '_zelkor' is auto-generated") and head.endswith(":\n")
    assert sep + tail == entries + "."
    assert [m for m in re.findall(r"  (\w+) --- ", zk.__doc__)] == list(TABLES)


def test_module_objects_in_the_module_dictionary(zk):
    objects = [k for k, v in vars(zk).items() if type(v).__name__ == "fortran"]
    assert objects == list(reversed(TABLES)), "module objects from toplevel to types, nothing else"


@pytest.mark.parametrize("module", list(TABLES))
def test_module_object_holds_its_table(zk, module):
    mod, table = getattr(zk, module), TABLES[module]
    routines = [k for k, v in vars(mod).items() if callable(v)]
    assert routines == table["routines"], "every routine of the table, in table order, and no other"
    public = [k for k in vars(mod) if not k.startswith("__")]
    assert [k for k in public if k not in table["variables"]] == routines, "no attribute outside the table"
    for name in routines:
        f = getattr(mod, name)
        assert f.__name__ == "function " + name
        assert re.match(r"(?:[\w,]+ = )?%s\(.*\)\n" % name, f.__doc__), f.__doc__.split("\n", 1)[0]
    doc = mod.__doc__
    routine_docs = "".join(getattr(mod, n).__doc__ for n in routines)
    assert doc.endswith(routine_docs)
    variables = doc[:len(doc) - len(routine_docs)]
    assert re.findall(r"^(\w+) : '[idS]'-(?:scalar|array\([-\d,]+\))(?:, not allocated)?$", variables, re.M) \
        == table["variables"]
    assert variables.count("\n") == len(table["variables"])
