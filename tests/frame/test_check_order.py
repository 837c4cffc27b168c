"""Checks of an argument come in the order: relations to array extents,
other relations, helpers; a helper that reads an array runs only after
that array's extents are checked, and a signature file that would run it
earlier does not build.  A failed check raises its whole message."""
import os
import subprocess
import sys

import numpy as np
import pytest

from subprocess_bound import SUBPROCESS_SECONDS

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
DRIVER = os.path.join(ROOT, "python", "tools", "zelkor_f2py.py")

# zk_indices_within(idx, n, hi) reads idx(1..n)
BLOCKS = {
    "after the extent check": """
    subroutine probe(idx,n,hi)
        integer(kind=4), dimension(n), intent(in) :: idx
        integer(kind=4), intent(in) :: hi
        integer(kind=4), optional, intent(in), check(zk_indices_within(idx, n, hi), shape(idx, 0) == n), depend(idx) :: n=shape(idx, 0)
    end subroutine probe""",
    "with no extent check": """
    subroutine probe(idx,n,hi)
        integer(kind=4), dimension(n), intent(in) :: idx
        integer(kind=4), intent(in) :: hi
        integer(kind=4), optional, intent(in), check(zk_indices_within(idx, n, hi)), depend(idx) :: n=shape(idx, 0)
    end subroutine probe""",
    "on an argument settled before the extent": """
    subroutine probe(idx,n,hi)
        integer(kind=4), dimension(n), intent(in) :: idx
        integer(kind=4), intent(in), check(zk_indices_within(idx, n, hi)), depend(idx) :: hi
        integer(kind=4), optional, intent(in), check(shape(idx, 0) == n), depend(idx,hi) :: n=shape(idx, 0)
    end subroutine probe""",
    "before the array": """
    subroutine probe(idx,n,hi)
        integer(kind=4), intent(in) :: hi
        integer(kind=4), intent(in), check(zk_indices_within(idx, n, hi)), depend(hi) :: n
        integer(kind=4), dimension(n), intent(in), depend(n) :: idx
    end subroutine probe""",
}


def generate(tmp_path, block):
    src, out, headers = tmp_path / "python", tmp_path / "gen", tmp_path / "src"
    for d in (src, out, headers / "core"):
        d.mkdir(parents=True)
    (src / "modules.txt").write_text("utility\n")
    (src / "utility.pyf").write_text("module utility\n%s\nend module utility\n" % block)
    (headers / "core" / "utility.hpp").write_text("")
    return subprocess.run([sys.executable, DRIVER, str(src), str(out), str(headers)], capture_output=True, text=True,
                          timeout=SUBPROCESS_SECONDS)


@pytest.mark.parametrize("case, refusal", [
    ("after the extent check", None),
    ("with no extent check", "the check 'zk_indices_within(idx, n, hi)' of n calls zk_indices_within on the"
                             " array idx before its extent 0"),
    # the check reads n, converted after hi
    ("on an argument settled before the extent", "hi depends on n (a check) but comes before it in the conversion order"),
    # the check reads idx, whose extent is n
    ("before the array", "n depends on idx (a check) but comes before it in the conversion order"),
])
def test_helper_checks_follow_the_extent_checks_of_their_arrays(tmp_path, case, refusal):
    r = generate(tmp_path, BLOCKS[case])
    if refusal is None:
        assert r.returncode == 0, r.stderr + r.stdout
        c = (tmp_path / "gen" / "_zelkormodule.c").read_text()
        # written in the other order, placed after the relation it relies on
        assert c.index("CHECKSCALAR(shape(idx, 0) == n,") < c.index("CHECKSCALAR(zk_indices_within(idx, n, hi),")
        return
    assert r.returncode != 0
    assert "utility.probe: " + refusal in r.stderr, r.stderr


@pytest.mark.parametrize("call, message", [
    # the count helper would read two counts of a one-element array
    (lambda zk: zk.laminate.getplybottomtopstress(np.ones((6, 3)), np.ones(1, np.int32), nplies=2),
     "(shape(plysectionpoint, 0) == nplies) failed for 2nd keyword nplies: getplybottomtopstress:nplies=2"),
    (lambda zk: zk.laminate.getplybottomtopstress(np.ones((6, 3)), np.ones(2, np.int32), nzcrd=0),
     "(shape(sestress, 1) == nzcrd) failed for 1st keyword nzcrd: getplybottomtopstress:nzcrd=0"),
    (lambda zk: zk.laminate.getplybottomtopstress(np.ones((6, 3)), np.array([1, 1], np.int32)),
     "(zk_counts_cover(plysectionpoint, nplies, nzcrd)) failed for 2nd keyword nplies: "
     "getplybottomtopstress:nplies=2"),
    # a text of any length shown in the message
    (lambda zk: zk.iohandling.getxidfromstring("x" * 3000, 4000, "a"),
     "(ls <= slen(s)) failed for 1st argument s: getxidfromstring:slen(s)=3000 s=\"%s\"" % ("x" * 3000)),
])
def test_failed_checks_raise_in_order_and_in_full(zk, zerror, call, message):
    with pytest.raises(zerror) as info:
        call(zk)
    assert str(info.value) == message
