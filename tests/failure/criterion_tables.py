"""The criterion tables of the failure modes as the library holds them:
{mode: {code: Row(name, layout)}} for the modes general, fibre, matrix,
delamination and core, read from criterion_tables.json beside this file.
That file is test data of the checkout: the C++ test CriterionTables
(tests/cpp/failure/damage/test_criterion_tables.cpp) compares it with the
library's rows, read through the very lookups the dispatchers select with;
the build data program of the build tree writes it again from them (README,
"Adding a criterion").  The dispatcher tests run every row."""
import json
import os
from typing import NamedTuple

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "criterion_tables.json")

MODES = ("general", "fibre", "matrix", "delamination", "core")


class Row(NamedTuple):
    name: str
    layout: str  # the layout of a matrix row's parameter list; "" for the other modes


def _tables():
    tables = {}
    with open(DATA) as f:
        data = json.load(f)
    for r in data:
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
    "the criterion tables of %s are not the five modes with codes 1, 2, ...: %s" % (DATA, TABLES)
