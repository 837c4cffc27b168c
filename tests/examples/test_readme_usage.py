"""The examples of README.md, run as a user would: its first screen gives the
first steps; each snippet pasted into an interactive interpreter prints the
text the README shows, and its numbers are those of classical lamination
theory, the quadratic interaction criterion and the square root computed
here; the class example runs as a unittest file; each example of the table
of errors raises the error its row names, and only that one, or ends the
process as its row says."""
import contextlib
import io
import math
import re
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

from oracles.clt import clt
from subprocess_bound import SUBPROCESS_SECONDS

README = Path(__file__).resolve().parents[2] / "README.md"
USAGE = "## Usage"
ROOTS = "### A root finder and its function"
CLASS = "### The module's error in a class"
FACE = "### The Python face"
ERROR = 'getattr(_zelkor, "__zelkor_error")'
# the errors a call raises, as the table of the Python face names them
RAISED = [ERROR, "ValueError", "TypeError", "RecursionError", "MemoryError"]


def sections():
    """{heading line: text up to the next heading} of README.md; lines in
    fenced blocks (comments of the code) are no headings."""
    out, heading, fenced = {}, None, False
    for line in README.read_text().splitlines(keepends=True):
        if line.startswith("```"):
            fenced = not fenced
        elif not fenced and line.startswith("#"):
            heading = line.rstrip("\n")
            out[heading] = ""
            continue
        if heading is not None:
            out[heading] += line
    return out


def example(heading):
    """(code, printed text or None) of the example under a heading."""
    body = sections()[heading]
    code = re.search(r"```python\n(.*?)```", body, re.S).group(1)
    shown = re.search(r"It prints\n\n```text\n(.*?)```", body, re.S)
    return code, shown and shown.group(1)


def error_table():
    """{error: example} of the table of errors under the Python face: the
    error is the first code span of a row's first cell (None where it names
    none: the process ends), the example the code span of its last cell."""
    rows = [line.strip().strip("|").split("|") for line in sections()[FACE].splitlines()
            if line.startswith("| ")][1:]
    spans = [(re.findall(r"`([^`]*)`", row[0]), re.fullmatch(r"\s*`([^`]*)`\s*", row[-1])) for row in rows]
    return {error[0] if error else None: example.group(1) for error, example in spans}


def run_here(code):
    """(names, printed text) of code run in this interpreter."""
    names, out = {}, io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(compile(code, str(README), "exec"), names)
    return names, out.getvalue()


def test_first_screen_gives_the_first_steps():
    first = "".join(README.read_text().splitlines(keepends=True)[:40])
    for text in ("bash tools/run-example", "bash tools/run-tests", ".venv/bin/python"):
        assert text in first


@pytest.mark.parametrize("heading", [USAGE, ROOTS])
def test_pasted_into_the_interpreter_prints_what_the_readme_shows(heading):
    code, shown = example(heading)
    # the interactive interpreter reads its input line by line as typed or
    # pasted: a block not closed by a blank line, or a bare expression
    # whose value it would echo, shows here
    r = subprocess.run([sys.executable, "-q", "-i"], input=code + "\n", capture_output=True, text=True,
                       timeout=SUBPROCESS_SECONDS)
    assert "Error" not in r.stderr and "Traceback" not in r.stderr, r.stderr
    assert r.stdout == shown


@pytest.fixture(scope="module")
def usage():
    return run_here(example(USAGE)[0])


def test_laminate_matrices_are_those_of_lamination_theory(usage):
    names, _ = usage
    a, b, d = clt(names["plyelastic"], names["angles"], names["thickness"])
    np.testing.assert_allclose(names["a"], a, rtol=1e-12, atol=1e-9)
    np.testing.assert_allclose(names["b"], b, atol=1e-9)
    np.testing.assert_allclose(names["d"], d, rtol=1e-12, atol=1e-9)


def test_failure_index_and_the_refused_call(usage):
    names, printed = usage
    # sqrt((s11/Xt)^2 + (s22/Yt)^2 + (s12/S)^2) for tensile s11 and s22
    assert names["r"] == pytest.approx(np.sqrt((1200 / 2000) ** 2 + (30 / 50) ** 2 + (40 / 80) ** 2), rel=1e-15)
    # the example ran to its end: its except clause caught the refusal; the
    # name the error prints is no attribute of the module
    import _zelkor
    assert printed.splitlines()[-1].startswith("refused: ") and not hasattr(_zelkor, "error")


def test_root_finders_find_the_square_root(record):
    names, _ = run_here(example(ROOTS)[0])
    xacc = names["xacc"]
    # both searches end within their tolerance of sqrt(2), the root of x^2 - 2
    for root, istat in [(names["root"], names["istat"]), (names["root_b"], names["istat_b"])]:
        assert istat == 0 and abs(root - math.sqrt(2.0)) <= xacc
    # every call got the zero places, a point of the bracket, and args and
    # nfun as the example gave them
    calls = names["calls"]
    assert calls and all(c[:2] == (0.0, 0.0) and 1.0 <= c[2] <= 2.0 and c[3:] == ([2.0], 7) for c in calls)
    # the function of one parameter found nothing, as the record tells
    assert abs(names["wrong"] - math.sqrt(2.0)) > 0.5
    assert record() == (-2, "Error in BISECTION: Root must be bracketed.")


@pytest.mark.parametrize("spelling,passes", [
    (ERROR, True),                      # as the README writes it
    ("_zelkor.__zelkor_error", False),  # read as _zelkor._RefusedCalls__zelkor_error in the class
])
def test_class_example_runs_as_a_unittest_file(tmp_path, spelling, passes):
    code, _ = example(CLASS)
    assert ERROR in code
    path = tmp_path / "test_refusals.py"
    path.write_text(code.replace(ERROR, spelling))
    r = subprocess.run([sys.executable, str(path)], cwd=tmp_path, capture_output=True, text=True,
                       timeout=SUBPROCESS_SECONDS)
    if passes:
        assert r.returncode == 0 and "Ran 1 test" in r.stderr and r.stderr.rstrip().endswith("OK"), r.stderr
    else:
        assert r.returncode == 1, r.stderr
        assert "AttributeError: module '_zelkor' has no attribute '_RefusedCalls__zelkor_error'" in r.stderr


def test_error_table_names_every_error_a_call_raises():
    assert sorted(error_table(), key=str) == sorted(RAISED + [None], key=str)


@pytest.mark.parametrize("error", RAISED)
def test_error_table_examples_raise_the_error_of_their_row(error, request):
    import _zelkor
    if error == "MemoryError":
        # the one request refused on purpose: the sanitizer's line about it
        # goes to the capture; any other row's report reaches the terminal
        request.getfixturevalue("sanitizer_reports_captured")
    table = error_table()
    classes = {name: eval(name, {"_zelkor": _zelkor}) for name in RAISED}
    with pytest.raises(BaseException) as info:
        exec(table[error], {"np": np, "_zelkor": _zelkor})
    # an except clause of any other row would miss it
    assert [name for name, cls in classes.items() if isinstance(info.value, cls)] == [error], info.value


def test_error_table_example_of_an_ending_ends_the_process():
    code = "import numpy as np\nimport _zelkor\nprint('before', flush=True)\n%s\nprint('after')\n"
    r = subprocess.run([sys.executable, "-c", code % error_table()[None]], capture_output=True, text=True,
                       timeout=SUBPROCESS_SECONDS)
    # status 1 after the library's own message, not after a Python exception;
    # the example gives LAPACK an illegal argument, which LAPACK reports
    assert r.returncode == 1 and "Traceback" not in r.stderr, r.stderr
    before, message = r.stdout.split("\n", 1)
    assert before == "before" and "illegal value" in message and "after" not in message
