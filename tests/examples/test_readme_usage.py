"""The usage example of README.md, run as a user would: in a fresh interpreter
its output is the text the README shows, and its numbers are those of
classical lamination theory and the quadratic interaction criterion computed
here."""
import contextlib
import io
import re
from pathlib import Path

import numpy as np
import pytest

from conftest import run_python
from oracles.clt import clt

README = Path(__file__).resolve().parents[2] / "README.md"


def usage():
    """(code, printed text) of the README's usage section."""
    text = README.read_text()
    section = text[text.index("## Usage\n"):text.index("\n## ", text.index("## Usage\n") + 1)]
    code = re.search(r"```python\n(.*?)```", section, re.S).group(1)
    shown = re.search(r"It prints\n\n```text\n(.*?)```", section, re.S).group(1)
    return code, shown


@pytest.fixture(scope="module")
def example():
    code, _ = usage()
    names, out = {}, io.StringIO()
    with contextlib.redirect_stdout(out):
        exec(compile(code, str(README), "exec"), names)
    return names, out.getvalue()


def test_prints_what_the_readme_shows():
    code, shown = usage()
    r = run_python(code)
    assert r.returncode == 0, r.stderr
    assert r.stdout == shown


def test_laminate_matrices_are_those_of_lamination_theory(example):
    names, _ = example
    a, b, d = clt(names["plyelastic"], names["angles"], names["thickness"])
    np.testing.assert_allclose(names["a"], a, rtol=1e-12, atol=1e-9)
    np.testing.assert_allclose(names["b"], b, atol=1e-9)
    np.testing.assert_allclose(names["d"], d, rtol=1e-12, atol=1e-9)


def test_failure_index_and_the_refused_call(example):
    names, printed = example
    # sqrt((s11/Xt)^2 + (s22/Yt)^2 + (s12/S)^2) for tensile s11 and s22
    assert names["r"] == pytest.approx(np.sqrt((1200 / 2000) ** 2 + (30 / 50) ** 2 + (40 / 80) ** 2), rel=1e-15)
    # the example ran to its end: its except clause caught the refusal; the
    # name the error prints is no attribute of the module
    import _zelkor
    assert printed.splitlines()[-1].startswith("refused: ") and not hasattr(_zelkor, "error")
