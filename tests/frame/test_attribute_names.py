"""Attribute names of module and routine objects.

A name is taken whole: one that holds a NUL character (or cannot be encoded)
names no entry, so it is read, assigned and deleted only in the object's
dictionary under that very name, else is missing (AttributeError).  A scalar
or text variable is read through the view in the object's dictionary; once
that view is taken out of the dictionary, reading the name finds it missing
(AttributeError, never SystemError) while assigning it still writes the
library's storage."""
import re

import numpy as np
import pytest

# Names of the entries of every kind: routines, a scalar, a text, a kind
# constant, an allocatable table.
ENTRIES = [("math", "dceil"), ("utility", "int_inlist"), ("debugdata", "nupdate"), ("jobdata", "jobname"),
           ("types", "dp"), ("jobdata", "stepid")]
SUFFIXES = ["\0", "\0" + "x" * 40, "\0\0", "\0dceil"]


@pytest.fixture
def restored(zk):
    """Returns the module object of a name; its dictionary is put back as it
    was (contents and order) after the test."""
    saved = []

    def module(name):
        m = getattr(zk, name)
        saved.append((m, dict(vars(m))))
        return m

    yield module
    for m, d in reversed(saved):
        vars(m).clear()
        vars(m).update(d)


@pytest.mark.parametrize("modname, name", ENTRIES)
@pytest.mark.parametrize("suffix", SUFFIXES, ids=repr)
def test_a_planted_name_is_found_whole(restored, modname, name, suffix):
    m = restored(modname)
    own = getattr(m, name)
    planted = object()
    vars(m)[name + suffix] = planted
    assert getattr(m, name + suffix) is planted
    other = name + ("\0y" if suffix != "\0y" else "\0z")
    with pytest.raises(AttributeError):
        getattr(m, other)
    assert not hasattr(m, name + "\0" + "y" * 100)
    if isinstance(own, np.ndarray) and own.ndim:  # a table: a new view at every reading
        assert np.array_equal(getattr(m, name), own)
    elif own is None:
        assert getattr(m, name) is None
    else:
        assert getattr(m, name) is own


@pytest.mark.parametrize("modname, name", ENTRIES)
def test_a_name_with_nul_is_assigned_and_deleted_in_the_dictionary(restored, modname, name):
    m = restored(modname)
    before = getattr(m, name)
    before = before.copy() if isinstance(before, np.ndarray) else before
    key = name + "\0"
    setattr(m, key, 5)  # neither a routine (refused) nor the variable (stored)
    assert vars(m)[key] == 5 and getattr(m, key) == 5
    now = getattr(m, name)
    if isinstance(before, np.ndarray):
        assert np.array_equal(now, before)
    else:
        assert now is before
    delattr(m, key)
    assert key not in vars(m)
    with pytest.raises(AttributeError):
        delattr(m, key)
    with pytest.raises(AttributeError):
        getattr(m, key)


def test_a_name_that_cannot_be_encoded(restored):
    m = restored("math")
    name = "dceil\udc80"
    with pytest.raises(AttributeError):
        getattr(m, name)
    setattr(m, name, 3)
    assert getattr(m, name) == 3
    delattr(m, name)
    with pytest.raises(AttributeError):
        delattr(m, name)


def fixed_variables(zk):
    """(module, name, kind) of every scalar and text variable and kind constant."""
    found = []
    for modname in re.findall(r"  (\w+) --- ", zk.__doc__):
        for line in (getattr(zk, modname).__doc__ or "").splitlines():
            m = re.match(r"(\w+) : '(\w)'-scalar", line)
            if m:
                found.append((modname, m.group(1), m.group(2)))
    return found


def test_fixed_variables_are_counted():
    import _zelkor
    kinds = [k for mod, _, k in fixed_variables(_zelkor) if mod != "types"]
    assert len(kinds) == 33 and kinds.count("S") == 4 and kinds.count("d") == 2
    assert len([1 for mod, _, _ in fixed_variables(_zelkor) if mod == "types"]) == 7


def _fixed_ids():
    import _zelkor
    return ["%s.%s" % (m, n) for m, n, _ in fixed_variables(_zelkor)]


@pytest.mark.parametrize("index", range(40), ids=_fixed_ids())
def test_a_variable_whose_view_left_the_dictionary(zk, restored, index):
    modname, name, kind = fixed_variables(zk)[index]
    m = restored(modname)
    view = getattr(m, name)
    old = view[()]
    del vars(m)[name]
    with pytest.raises(AttributeError):
        getattr(m, name)
    assert not hasattr(m, name)
    try:
        if modname == "types":
            with pytest.raises(AttributeError):
                setattr(m, name, 3)
            assert view[()] == old
            return
        new = {"S": b"job1", "d": 2.5, "i": 7}[kind]
        setattr(m, name, new)  # still written through the storage
        assert view[()] == (new.ljust(view.dtype.itemsize) if kind == "S" else new)
        with pytest.raises(AttributeError):
            getattr(m, name)
        vars(m)[name] = view  # the view put back is read again
        assert getattr(m, name) is view
    finally:
        if view.flags.writeable:
            view[()] = old
