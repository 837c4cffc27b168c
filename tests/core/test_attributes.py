"""Module variables as live attributes of the module objects."""
import re

import numpy as np
import pytest

from conftest import module_tables, run_python

KIND_CONSTANTS = {"cb": 1, "i2": 2, "i4": 4, "i8": 8, "sp": 4, "dp": 8, "qp": 16}

LIST_ATTRIBUTES = r"""
import re


def data_attributes(zk):
    # (module object name, attribute name, kind) of every data attribute, kind
    # being 'table', 'text' or 'scalar', read from the documentation.
    found = []
    for modname in re.findall(r"  (\w+) --- ", zk.__doc__):
        for line in getattr(zk, modname).__doc__.splitlines():
            m = re.match(r"^(\w+) : '(\w)'-(\w+)", line)
            if m:
                kind = "table" if m.group(3) == "array" else ("text" if m.group(2) == "S" else "scalar")
                found.append((modname, m.group(1), kind))
    return found
"""
exec(LIST_ATTRIBUTES)


def test_import_state():
    code = (
        "import _zelkor\n" + LIST_ATTRIBUTES +
        "for mod, name, kind in data_attributes(_zelkor):\n"
        "    v = getattr(getattr(_zelkor, mod), name)\n"
        "    print(mod, name, kind, repr(v) if v is None else repr(v[()]))\n"
    )
    r = run_python(code)
    assert r.returncode == 0, r.stderr
    seen = {}
    for line in r.stdout.splitlines():
        mod, name, kind, value = line.split(" ", 3)
        seen[(mod, name)] = (kind, value)
    assert sorted(seen) == sorted((m, v) for m, t in module_tables().items() for v in t["variables"])
    for (mod, name), (kind, value) in seen.items():
        if mod == "types":
            assert value == str(KIND_CONSTANTS[name])
        elif kind == "table":
            assert value == "None"
        elif kind == "text":
            assert value == "b''"
        else:
            assert value in ("0", "0.0"), (mod, name, value)


def test_every_table_round_trip(zk):
    """Every allocatable table can be allocated, read, replaced and released."""
    for mod, name, kind in data_attributes(zk):
        if kind != "table":
            continue
        obj = getattr(zk, mod)
        saved = getattr(obj, name)
        saved = None if saved is None else saved.copy(order="F")
        rank = len(re.search(r"\b%s : '\w'-array\(([-\d,]+)\)" % name, obj.__doc__).group(1).split(","))
        value = np.arange(1, 2 * 3 ** (rank - 1) + 1).reshape((2,) + (3,) * (rank - 1), order="F")
        setattr(obj, name, value)
        view = getattr(obj, name)
        assert view.shape == value.shape and view.tolist() == value.tolist(), (mod, name)
        assert view.flags.f_contiguous and view.flags.writeable
        setattr(obj, name, value + 1)                # same extents: same allocation
        assert view.tolist() == (value + 1).tolist()
        setattr(obj, name, None)
        assert getattr(obj, name) is None
        setattr(obj, name, saved)


def test_table_lifecycle_with_views(zk):
    jd = zk.jobdata
    jd.stepid = None
    assert jd.stepid is None
    jd.stepid = [1, 0, 2]
    v3 = jd.stepid
    assert v3.dtype == np.int32 and v3.tolist() == [1, 0, 2]
    jd.stepid = [5, 6]                      # other extents: reallocated
    v2 = jd.stepid
    assert v2.tolist() == [5, 6] and v3.tolist() == [1, 0, 2]
    jd.stepid = [7, 8]                      # same extents: same allocation
    assert v2.tolist() == [7, 8]
    v2[0] = 9                               # a view writes the table
    assert jd.stepid.tolist() == [9, 8]
    jd.stepid = None
    assert jd.stepid is None and v2.tolist() == [9, 8]
    jd.stepid = [1, 2]
    jd.stepid = []                          # an empty value releases it
    assert jd.stepid is None
    jd.stepid = []                          # ... and leaves it released
    assert jd.stepid is None


def test_table_assignment_shapes(zk, zerror):
    eh = zk.errorhandling
    eh.errasciim = np.arange(6).reshape(2, 3)
    a = eh.errasciim
    assert a.flags.f_contiguous and a.tolist() == [[0, 1, 2], [3, 4, 5]]
    eh.errasciim = np.zeros((3, 0), dtype=np.int32)   # first extent >= 1: allocated, no elements
    assert eh.errasciim.shape == (3, 0)
    eh.errasciim = None                                 # release of an array of no elements
    assert eh.errasciim is None
    eh.errasciim = np.zeros((0, 4))                     # first extent 0: stays unallocated
    assert eh.errasciim is None
    eh.errrealv = [1, "2.5"]
    assert eh.errrealv.dtype == np.float64 and eh.errrealv.tolist() == [1.0, 2.5]
    for bad, exc in (([[1, 2]], ValueError), (5, ValueError), (["x"], ValueError), ({"a": 1}, TypeError)):
        with pytest.raises(exc):
            eh.errrealv = bad
        assert eh.errrealv.tolist() == [1.0, 2.5], "a refused value changes nothing"
    eh.errrealv = None
    eh.errasciim = None


def test_scalar_conversions(zk):
    jd = zk.jobdata
    view = jd.nsteps
    jd.nsteps = 2.7
    assert view[()] == 2 and jd.nsteps is view
    for bad, exc in (("abc", ValueError), ([1, 2], ValueError), ([], ValueError), (None, TypeError)):
        with pytest.raises(exc):
            jd.nsteps = bad
        assert view[()] == 2
    jd.nsteps = [[7]]
    assert view[()] == 7
    jd.nsteps = "12"
    assert view[()] == 12
    view[()] = 3                            # storing through the view writes the library storage
    assert jd.nsteps[()] == 3
    jd.nsteps = 0


def test_text_assignment_cut_and_padded(zk):
    jd = zk.jobdata
    jd.joboutdir = b"neighbour"
    jd.jobname = b"job1"
    assert jd.jobname[()] == b"job1" + b" " * 252
    jd.jobname = "x" * 300
    assert jd.jobname[()] == b"x" * 256
    assert jd.joboutdir[()] == b"neighbour" + b" " * 247, "no overflow into the next field"
    jd.jobname = 42
    assert jd.jobname[()] == b"42" + b" " * 254
    with pytest.raises(UnicodeEncodeError):
        jd.jobname = "caf\u00e9"
    assert jd.jobname[()].startswith(b"42 ")
    eh = zk.errorhandling
    eh.errstat = 5
    eh.errstring = "m" * 81
    assert eh.errstring[()] == b"m" * 80 and eh.errstat[()] == 5
    eh.errstat = 0


def test_kind_constants_read_only(zk):
    t = zk.types
    for name, value in KIND_CONSTANTS.items():
        with pytest.raises(AttributeError):
            setattr(t, name, 99)
        view = getattr(t, name)
        assert view[()] == value and view is getattr(t, name)
        assert not view.flags.writeable
        with pytest.raises(ValueError):
            view[()] = 99
        with pytest.raises(ValueError):
            view.flags.writeable = True
        assert getattr(t, name)[()] == value


def test_deleting_data_attributes_is_refused(zk):
    for mod, name, kind in data_attributes(zk):
        obj = getattr(zk, mod)
        before = getattr(obj, name)
        before = None if before is None else before.copy()
        with pytest.raises(AttributeError):
            delattr(obj, name)
        after = getattr(obj, name)
        if before is None:
            assert after is None
        else:
            assert after.tobytes() == before.tobytes()


def test_documentation_of_unallocated_tables(zk):
    jd = zk.jobdata
    jd.stepid = None
    doc = jd.__doc__
    assert "\0" not in doc
    r = run_python("import _zelkor\nprint(repr(_zelkor.jobdata.__doc__))\n")
    fresh = eval(r.stdout)
    assert "stepid : 'i'-array(-1), not allocated\n" in fresh and "\0" not in fresh
    assert "jobname : 'S'-scalar\n" in fresh
    jd.stepid = [1, 2]
    assert jd.__doc__ == doc
    jd.stepid = None


MALFORMED = [None, "abc", b"\xff\xfe", "\u00e9" * 300, [], [[1, 2], [3]], object(), float("nan"),
             float("inf"), 2 ** 100, -2 ** 63, np.zeros((2, 2, 2, 2, 2)), {"a": 1}, [1.5, "x"],
             np.array(["a", "b"]), True, 1j, np.zeros((3, 0))]


@pytest.mark.filterwarnings("ignore")
def test_malformed_values_on_every_attribute(zk):
    for mod, name, kind in data_attributes(zk):
        obj = getattr(zk, mod)
        for value in MALFORMED:
            try:
                setattr(obj, name, value)
            except Exception:
                pass
            v = getattr(obj, name)
            if v is not None:
                np.asarray(v).sum() if v.dtype.kind != "S" else bytes(v[()])
        if kind == "table":
            setattr(obj, name, None)
        elif kind == "text":
            setattr(obj, name, b"")
        elif mod != "types":
            setattr(obj, name, 0)
