"""The oracles of the tests (tests/oracles) as the benches' references:
`from oracles.clt import clt` reads tests/oracles/clt.py from here as it does
in the tests, so that a bench times the same NumPy formulas the tests trust."""
import pathlib

# A module with a package path: its submodules are the files of tests/oracles.
__path__ = [str(pathlib.Path(__file__).resolve().parent.parent / "tests" / "oracles")]
