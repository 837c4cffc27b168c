"""The criterion tables of the failure modes as the library declares them
(src/failure/damage_criteria.cpp): {mode: {code: name}} for the modes general,
fibre, matrix, delamination and core.  The dispatcher tests run every row."""
import os
import re

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "failure", "damage_criteria.cpp")


def _tables():
    with open(SOURCE) as f:
        text = f.read()
    tables = {}
    for mode, body in re.findall(r"constexpr \w+ (\w+)_table\[\] = \{(.*?)\n\};", text, re.S):
        tables[mode] = {int(code): name for code, name in re.findall(r'^    \{(\d+), "([^"]+)"', body, re.M)}
    return tables


TABLES = _tables()


def rows(mode, *, skip=()):
    """pytest parameters of the codes of a mode, named by their criteria."""
    import pytest
    return [pytest.param(code, id="%d %s" % (code, name)) for code, name in TABLES[mode].items() if code not in skip]


def last(mode):
    return max(TABLES[mode])


assert sorted(TABLES) == ["core", "delamination", "fibre", "general", "matrix"] and all(TABLES.values()), \
    "the criterion tables of %s were not read" % SOURCE
