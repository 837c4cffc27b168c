"""The shared inputs of the tests (tests/fixtures) as the benches' inputs:
`from fixtures.plies import CFRP` reads tests/fixtures/plies.py from here as
it does in the tests, so that a bench times what the tests check."""
import pathlib

# A module with a package path: its submodules are the files of tests/fixtures.
__path__ = [str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "fixtures")]
