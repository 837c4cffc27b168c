"""Independent oracles that the tests check the library against and that the
benches time as their references: closed forms and NumPy transcriptions of
the textbook formulas, written without the library.  Tests import them as
`oracles.<name>` (tests/ is on the path); the benches through
bench/oracles.py."""
