import pytest

from cards import Workspace, reset_tables


@pytest.fixture
def tables(zk, record):
    """The tables the card readers fill, reset before and after each test."""
    reset_tables(zk)
    yield zk
    reset_tables(zk)


@pytest.fixture
def ws(tmp_path):
    return Workspace(tmp_path)
