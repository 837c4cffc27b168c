"""Shared pieces of the card-reader tests: the test modules import the
fixtures `tables` and `ws` from here."""
import numpy as np
import pytest

MAX = np.finfo(np.float64).max
NO_MATERIAL = 2147483647

_TABLES = {
    "shokriehdata": ("cycles", "cycleprops"),
    "sectiondata": ("secidlist", "seflags", "xcstrength", "plythickness", "plyorientation", "plyzcoord",
                    "sehmatrix", "sefmatrix"),
    "materialdata": ("matidlist", "pfflags", "peflags", "pelimits", "peprops", "psprops", "phprops", "pfprops",
                     "pdprops", "cuprops", "temperatures", "regularization", "r_crit", "i10", "equivalentstress",
                     "flowprops", "secantprops", "normalprops", "shearprops", "alpha1props", "alpha2props",
                     "alpha3props"),
    "damagedata": ("dmgplane", "generaldds", "fiberdds", "matrixdds", "coredds", "userdds", "delamdds",
                   "dmgpoints"),
    "bukdata": ("bukintdatalist", "bukrealdatalist"),
}


def reset_tables(zk):
    """The tables the card readers fill, as the job start leaves them."""
    for name in ("edebug", "ndebug", "fdebug", "verbose", "unitid", "nupdate"):
        setattr(zk.debugdata, name, 0)
    for mod, tables in _TABLES.items():
        for t in tables:
            setattr(getattr(zk, mod), t, None)
    zk.sectiondata.nsec = 1
    zk.sectiondata.nplies = 1
    zk.damagedata.ndmg = 0
    for name in ("modelid", "ntempdata", "nflowdata", "nsecantdata", "nnormaldata", "nsheardata", "nalpha1data",
                 "nalpha2data", "nalpha3data"):
        setattr(zk.materialdata, name, 0)


class Workspace:
    """A job directory: card files and an input deck written by the test."""

    def __init__(self, path):
        self.path = path
        self.deck = path / "job.inp"

    def card(self, name, text, newline="\n"):
        (self.path / (name + ".zlk")).write_bytes(text.replace("\n", newline).encode("latin-1"))

    def write_deck(self, text):
        self.deck.write_text(text)

    @property
    def dir(self):
        return str(self.path)


@pytest.fixture
def tables(zk, record):
    """The tables the card readers fill, reset before and after each test."""
    reset_tables(zk)
    yield zk
    reset_tables(zk)


@pytest.fixture
def ws(tmp_path):
    return Workspace(tmp_path)
