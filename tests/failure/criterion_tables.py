"""The criterion tables of the failure modes as the library holds them:
{mode: {code: Row(name, layout)}} for the modes general, fibre, matrix,
delamination and core, read from the rows the extension exports
(zk_criterion_tables, src/failure/damage/damage.hpp), which are built from the
very tables the dispatchers select from.  The dispatcher tests run every row."""
import ctypes
from typing import NamedTuple

import _zelkor

MODES = ("general", "fibre", "matrix", "delamination", "core")


class Row(NamedTuple):
    name: str
    layout: str  # the layout of a matrix row's parameter list; "" for the other modes


class _ExportedRow(ctypes.Structure):
    _fields_ = [("mode", ctypes.c_char_p), ("code", ctypes.c_int), ("name", ctypes.c_char_p),
                ("layout", ctypes.c_char_p)]


class _ExportedRows(ctypes.Structure):
    _fields_ = [("row_size", ctypes.c_size_t), ("count", ctypes.c_size_t), ("rows", ctypes.POINTER(_ExportedRow))]


def _tables():
    exported = _ExportedRows.in_dll(ctypes.CDLL(_zelkor.__file__), "zk_criterion_tables")
    assert exported.row_size == ctypes.sizeof(_ExportedRow), \
        "a row of zk_criterion_tables is %d bytes, read as %d" % (exported.row_size, ctypes.sizeof(_ExportedRow))
    tables = {}
    for k in range(exported.count):
        r = exported.rows[k]
        table = tables.setdefault(r.mode.decode(), {})
        assert r.code not in table, "code %d of %s twice" % (r.code, r.mode)
        table[r.code] = Row(r.name.decode(), r.layout.decode())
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
    "the exported criterion tables are not the five modes with codes 1, 2, ...: %s" % TABLES
