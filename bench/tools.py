"""The checkout's tools/ as `tools`: `from tools.usage import take` reads
tools/usage.py from here, the command line of the scripts (-h, --help and
the refusal of what a script does not take)."""
import pathlib

# A module with a package path: its submodules are the files of tools/.
__path__ = [str(pathlib.Path(__file__).resolve().parent.parent / "tools")]
