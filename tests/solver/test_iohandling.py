"""The card-file primitives from Python.  Python connects no unit, so the
unit-based routines are seen here on units nobody connected; what they do on
connected units is tested in tests/cpp/solver/cards/test_iohandling.cpp and through
the card readers."""
import numpy as np
import pytest

UNIT = 17  # never connected from Python


@pytest.fixture
def io(zk):
    return zk.iohandling


@pytest.mark.parametrize("s, ls, xind, kw, expected", [
    ("CFRP_l@3@_s@12@", 15, "l", {}, 3),
    ("CFRP_l@3@_s@12@", 15, "S", {}, 12),
    ("PLY_L@3@", 8, "l", {}, 3),
    ("PLY_L@3@", 8, "x", {}, -1),
    ("PLY_L@3@", 8, "x", {"notfound": 0}, 0),
    ("_l@2@_l@5@", 10, "l", {}, 5),          # the last occurrence counts
    ("_l@3", 4, "l", {}, -1),                # no closing "@"
    ("_l@x@", 5, "l", {"notfound": -9}, -9),  # not an integer
    ("_l@2@_l@5@", 5, "l", {}, 2),           # only ls characters are read
    ("_l@2@", 0, "l", {}, -1),
    ("_l@2@", -4, "l", {}, -1),
    ("_m@ 41 @_d@1@", 13, "M", {}, 41),
])
def test_material_name_tags(io, s, ls, xind, kw, expected):
    assert io.getxidfromstring(s, ls, xind, **kw) == expected


def test_text_longer_than_given_is_refused(io, zerror):
    with pytest.raises(zerror, match=r"\(ls <= slen\(s\)\) failed for 1st argument s"):
        io.getxidfromstring("abc", 4, "l")


@pytest.mark.parametrize("call, message", [
    # ls before s
    (lambda io: io.getxidfromstring(object(), "bad", "l"), r"2nd argument \(ls\)"),
    # ndata and nrows before fileid
    (lambda io: io.getxydatapoints("bad", "bad", 2), r"2nd argument \(ndata\)"),
    (lambda io: io.getxydatapoints("bad", 2, "bad"), r"3rd argument \(nrows\)"),
    # nplies before fileid
    (lambda io: io.getddsfromfile("bad", "bad"), r"2nd argument \(nplies\)"),
    # lkey before keyword, ls before skeys
    (lambda io: io.getnumberofkeywords(UNIT, object(), "bad"), r"3rd argument \(lkey\)"),
    (lambda io: io.get2nextkey(UNIT, 1, object(), "bad", 3), r"4th argument \(lkey\)"),
    (lambda io: io.getsizeofdata(UNIT, object(), "bad"), r"3rd argument \(ls\)"),
])
def test_conversion_order(io, call, message):
    with pytest.raises((TypeError, ValueError), match=message):
        call(io)


def test_extent_check_of_data_points(io, zerror):
    with pytest.raises(zerror) as e:
        io.int_getdatapoints(UNIT, np.zeros(5, np.int32), 4)
    assert str(e.value) == "(shape(outdata, 0) == n) failed for 1st keyword n: int_getdatapoints:n=4"
    with pytest.raises(zerror, match=r"real_getdatapoints:n=6"):
        io.real_getdatapoints(UNIT, np.zeros(5), 6)


def test_point_tables_need_a_point(io, zerror):
    with pytest.raises(zerror, match=r"\(ndata >= 1\) failed"):
        io.getxydatapoints(UNIT, 0, 2)


class NoTruth:
    def __bool__(self):
        raise RuntimeError("no truth value")


def test_rwd_is_taken_by_truth_value(io, record):
    for rwd in (None, 0, 1, [], [0], "x"):
        assert io.getfilelength(UNIT, rwd) == 0
    with pytest.raises(RuntimeError, match="no truth value"):
        io.getfilelength(UNIT, NoTruth())
    with pytest.raises(RuntimeError, match="no truth value"):
        io.getnumberofkeywords(UNIT, "+", 1, rwd=NoTruth())


def test_logical_result_comes_back_as_int(io, record):
    r = io.get2nextkey(UNIT, -1, "CYCLE", 5, 10, returnkey=1)
    assert type(r) is int and r == 0


@pytest.mark.parametrize("call, result, message", [
    (lambda io: io.getfilelength(UNIT), 0, "Error: Error in GetFileLengthRead operation exited with an error."),
    (lambda io: io.getfilelength(UNIT, 0), 0, "Error: Error in GetFileLengthRead operation exited with an error."),
    (lambda io: io.getnumberofkeywords(UNIT, "++BEGIN DAMAGE", 14), 0,
     "Error: Error in GetNumberOfKeywordsRead operation exited with an error."),
    (lambda io: io.get2nextkey(UNIT, 1, "+", 1, 2 ** 31 - 1), 0,
     "Error: Error in Get2NextKeyRead operation exited with an error."),
    (lambda io: io.getsizeofdata(UNIT, "*+", 2), 0, ""),
    (lambda io: io.rewindfile(UNIT, 2 ** 31 - 1), None, ""),
    (lambda io: io.getfreeunitnumber(1, 120), 1, ""),
    (lambda io: io.getfreeunitnumber(121, 2 ** 31 - 1), -1, ""),
    (lambda io: io.getunitnumber("no such file"), -1, ""),
])
def test_unconnected_units(io, record, call, result, message):
    assert call(io) == result
    status, text = record()
    assert (status, text) == ((-2, message) if message else (0, text))


@pytest.mark.parametrize("make", [
    lambda io: io.int_getdatapoints(UNIT, np.arange(4, dtype=np.int32)),
    lambda io: io.real_getdatapoints(UNIT, np.arange(4.0)),
])
def test_unconnected_data_points_store_nothing(io, record, make):
    out = make(io)
    assert list(out) == [0, 1, 2, 3]
    assert record() == (-2, "Error: Error in GetDataPointsRead operation exited with an error.")


def test_unconnected_tables_stay_zero(zk, io, record):
    assert np.array_equal(io.getxydatapoints(UNIT, 3, 2), np.zeros((3, 2)))
    assert record() == (-2, "Error: Error in GetXYDataPointsRead operation exited with an error.")
    zk.errorhandling.rsxerr(1)
    xdds = io.getddsfromfile(UNIT, 4)
    assert xdds.shape == (3, 4) and not xdds.any()
    assert record() == (-2, "Error: Error in GetDataPointsRead operation exited with an error.")
