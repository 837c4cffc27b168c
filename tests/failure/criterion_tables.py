"""The criterion tables of the failure modes as the library holds them:
{mode: {code: Row(name, layout)}} for the modes general, fibre, matrix,
delamination and core, read from the rows the build of the extension under
test wrote into its tree (test-data/criterion_tables.json, see
tests/build_tree.py), which are read through the very lookups the
dispatchers select with.  The dispatcher tests run every row."""
from typing import NamedTuple

import build_tree

MODES = ("general", "fibre", "matrix", "delamination", "core")


class Row(NamedTuple):
    name: str
    layout: str  # the layout of a matrix row's parameter list; "" for the other modes


def _tables():
    tables = {}
    for r in build_tree.data("criterion_tables.json"):
        table = tables.setdefault(r["mode"], {})
        assert r["code"] not in table, "code %d of %s twice" % (r["code"], r["mode"])
        table[r["code"]] = Row(r["name"], r["layout"])
    return tables


TABLES = _tables()


def rows(mode, *, skip=()):
    """pytest parameters of the codes of a mode, named by their criteria."""
    import pytest
    return [pytest.param(code, id="%d %s" % (code, row.name)) for code, row in TABLES[mode].items()
            if code not in skip]


def last(mode):
    return max(TABLES[mode])


assert tuple(TABLES) == MODES and all(sorted(t) == list(range(1, len(t) + 1)) for t in TABLES.values()), \
    "the criterion tables of the build are not the five modes with codes 1, 2, ...: %s" % TABLES
