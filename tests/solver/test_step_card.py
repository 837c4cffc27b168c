import numpy as np
import pytest

from fixtures.cards import tables, ws  # noqa: F401 (fixtures)


def read(zk, ws, nsteps):
    zk.iohandling.getstepdatafromfile(str(ws.deck), ws.dir, nsteps)


def switches(zk):
    d = zk.debugdata
    return {k: int(getattr(d, k)) for k in ("edebug", "ndebug", "fdebug", "verbose", "unitid", "nupdate")}


TEN = " ".join(str(v) for v in range(1, 11))


def test_example_of_two_steps(tables, ws, record):
    zk = tables
    ws.card("StepCard", "++Begin Step, StepID=1\n"
                        "+Debug, TYPE=ELEMENT\n1234\n"
                        "+Verbose\n2 6\n"
                        "+Cycle, TYPE=GENERAL\n" + TEN + "\n" + TEN.replace("1", "9") + "\n"
                        "++End Step\n")
    read(zk, ws, 2)
    assert switches(zk) == dict(edebug=1234, ndebug=0, fdebug=0, verbose=2, unitid=6, nupdate=1)
    values = np.array([float(v) for v in (TEN + " " + TEN.replace("1", "9")).split()])
    np.testing.assert_array_equal(zk.shokriehdata.cycleprops, values.reshape(2, 10).T)
    assert zk.shokriehdata.cycles is None
    assert record()[0] == 0


def test_individual_cycles_fill_later_steps(tables, ws, record):
    zk = tables
    props = np.zeros((10, 3), order="F")
    props[2] = (1, 3, 4)  # cycle-jump algorithm
    props[5] = (0, 2, 3)  # largest cycle numbers: 3 rows
    zk.shokriehdata.cycleprops = props
    ws.card("StepCard", "++Begin Step\n+Cycle, TYPE=INDIVIDUAL\n10 20 30\n40 50 60\n++End Step\n")
    read(zk, ws, 3)
    np.testing.assert_array_equal(zk.shokriehdata.cycles, [[0, 10, 40], [0, 20, 50], [0, 30, 60]])
    assert record()[0] == 0


@pytest.mark.parametrize("verbose, unitid", [("2", -3), ("2 6", 6)])
def test_verbose_unit(tables, ws, verbose, unitid):
    ws.card("StepCard", "++Begin Step\n+Verbose\n%s\n++End Step\n" % verbose)
    read(tables, ws, 1)
    assert int(tables.debugdata.unitid) == unitid


def test_defaults_only_after_an_open(tables, ws, record):
    zk = tables
    zk.debugdata.edebug = 99
    zk.debugdata.nupdate = 7
    zk.debugdata.unitid = 5
    read(zk, ws, 1)  # neither card nor deck
    assert switches(zk)["edebug"] == 99 and switches(zk)["nupdate"] == 7
    assert zk.shokriehdata.cycleprops is None
    assert record()[0] == 0
    ws.write_deck("*Heading\n")
    read(zk, ws, 1)  # the deck opens: defaults
    assert switches(zk) == dict(edebug=0, ndebug=0, fdebug=0, verbose=0, unitid=-3, nupdate=1)


def test_outside_a_block_only_blank_update_and_cycle_count(tables, ws):
    zk = tables
    ws.card("StepCard", "+Update\n5\n+Cycle\n1 2 3 4\n+Debug, TYPE=ELEMENT\n77\n+Cycle, TYPE=GENERAL\n9 9\n"
                        "++End Step\n")
    read(zk, ws, 2)
    assert switches(zk)["nupdate"] == 5 and switches(zk)["edebug"] == 0
    np.testing.assert_array_equal(zk.shokriehdata.cycleprops, [[1, 3], [2, 4]])


def test_last_block_that_sets_a_switch_wins(tables, ws):
    ws.card("StepCard", "++Begin Step\n+Debug, TYPE=ELEMENT\n11\n+Update, TYPE=INC\n3\n++End Step\n"
                        "++Begin Step\n+Update, type=inc\n4\n+Debug, TYPE=NODAL\n8\n+Debug, TYPE=FILE\n9\n"
                        "++End Step\n")
    read(tables, ws, 1)
    assert switches(tables) == dict(edebug=11, ndebug=8, fdebug=9, verbose=0, unitid=-3, nupdate=4)


def test_unclosed_block_keeps_defaults_but_sets_cycles(tables, ws):
    ws.card("StepCard", "++Begin Step\n+Debug, TYPE=ELEMENT\n11\n+Cycle, TYPE=GENERAL\n1 2\n")
    read(tables, ws, 1)
    assert switches(tables)["edebug"] == 0
    np.testing.assert_array_equal(tables.shokriehdata.cycleprops, [[1], [2]])


@pytest.mark.parametrize("options, general", [
    ("type=general, more", True), ("Fatigue TYPE=General", True), ("TYPE=DIRECT, more", False),
    ("TYPE=OTHER", False),
])
def test_cycle_option_forms(tables, ws, options, general):
    ws.card("StepCard", "++Begin Step\n+Cycle, %s\n1 2\n++End Step\n" % options)
    read(tables, ws, 1)
    assert (tables.shokriehdata.cycleprops is not None) == general


def test_general_blocks_drop_their_surplus_and_replace(tables, ws, record):
    zk = tables
    values = " ".join(str(v) for v in range(1, 22))
    ws.card("StepCard", "++Begin Step\n+Cycle, TYPE=GENERAL\n%s\n++End Step\n" % values)
    read(zk, ws, 2)
    np.testing.assert_array_equal(zk.shokriehdata.cycleprops, np.arange(1, 21).reshape(2, 10).T)
    assert record()[0] == 0
    ws.card("StepCard", "+Cycle, TYPE=GENERAL\n1 2 3 4 5 6\n+Cycle\n7 8 9 10\n")
    read(zk, ws, 2)
    np.testing.assert_array_equal(zk.shokriehdata.cycleprops, [[7, 9], [8, 10]])


def test_direct_after_individual_keeps_cycles(tables, ws):
    zk = tables
    props = np.zeros((6, 2), order="F")
    props[2] = 3
    props[5] = 2
    zk.shokriehdata.cycleprops = props
    ws.card("StepCard", "++Begin Step\n+Cycle, TYPE=INDIVIDUAL\n5 6 7 8\n"
                        "+Cycle, TYPE=DIRECT\n1 2 3 4 5 6 7 8 9 10 11 12\n++End Step\n")
    read(zk, ws, 2)
    np.testing.assert_array_equal(zk.shokriehdata.cycles, [[5, 7], [6, 8]])
    assert zk.shokriehdata.cycleprops.shape == (6, 2)
    zk.shokriehdata.cycles = None
    ws.card("StepCard", "++Begin Step\n+Cycle, TYPE=DIRECT\n1 2\n")
    read(zk, ws, 2)
    np.testing.assert_array_equal(zk.shokriehdata.cycles, [[1, 1]])  # created with ones


def test_clipping_and_missing_steps_are_recorded(tables, ws, record):
    zk = tables
    ws.card("StepCard", "++Begin Step\n+Debug, TYPE=ELEMENT\n5 6\n++End Step\n")
    read(zk, ws, 1)
    assert switches(zk)["edebug"] == 5
    assert record() == (-2, "Note: GetDataPoints kept 1 of a block of 2 values")
    zk.errorhandling.rsxerr(1)
    ws.card("StepCard", "++Begin Step\n+Verbose\n1\n+Verbose\n3 4\n++End Step\n")
    read(zk, ws, 1)
    assert switches(zk)["verbose"] == 3 and switches(zk)["unitid"] == -3  # the list keeps one value
    assert record()[0] == -2
    zk.errorhandling.rsxerr(1)
    ws.card("StepCard", "+Cycle\n1 2 3\n")
    read(zk, ws, 0)
    assert zk.shokriehdata.cycleprops is None
    assert record() == (-2, "Error: GetStepDataFromFile: +Cycle block with nsteps = 0 skipped")


def test_individual_cycles_within_the_tables(tables, ws, record):
    zk = tables
    ws.card("StepCard", "++Begin Step\n+Cycle, TYPE=INDIVIDUAL\n1 2\n++End Step\n")
    read(zk, ws, 2)  # no cycleprops
    assert zk.shokriehdata.cycles is None
    assert record()[0] == -2
    zk.errorhandling.rsxerr(1)
    props = np.zeros((6, 2), order="F")
    props[2] = 3
    props[5] = 4
    zk.shokriehdata.cycleprops = props
    zk.shokriehdata.cycles = np.zeros((2, 2), order="F")  # an existing table keeps its rows
    ws.card("StepCard", "++Begin Step\n+Cycle, TYPE=INDIVIDUAL\n1 2 3 4 5 6\n++End Step\n")
    read(zk, ws, 2)
    np.testing.assert_array_equal(zk.shokriehdata.cycles, [[1, 3], [2, 4]])
    assert record() == (-2, "Note: GetDataPoints kept 4 of a block of 6 values")
