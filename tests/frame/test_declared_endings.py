"""Routines that create shared tables with extents from a caller's count
(an argument, or a counter of the data modules) reach the exhausted-memory
ending when the count asks for more than can be had, and their signature
blocks declare that ending ("!zk endings: memory"), so that the robustness
harness allows it."""
import os
import sys
import textwrap

import pytest

from conftest import SANITIZED, run_python

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "python", "tools"))
from zelkor_gen import join  # noqa: E402

CARDS = {
    "MaterialCard": "++Begin Material, MatID=1\n+Elastic\n70000 0.3\n++End Material\n",
    "StepCard": "++Begin Step\n+Cycle, TYPE=DIRECT\n1 2 3\n++End Step\n",
    "DamageCard": "++Begin Damage, DmgID=1\n+Abstraction, TYPE=Delamination\n1 4.0 2.0 0\n"
                  "+Table, TYPE=Matrix, LayID=2\n0 0 0\n1 0 0\n++End Damage\n",
}

# (module, routine, Python statements; `d` names the job directory)
CASES = [
    ("iohandling", "getmaterialdatafromfile", "zk.iohandling.getmaterialdatafromfile(d, d, 2**31 - 1, 3)"),
    ("iohandling", "getmaterialdatafromfile", "zk.iohandling.getmaterialdatafromfile(d, d, 3, 2**31 - 1)"),
    ("iohandling", "getmaterialdatafromfile", "zk.iohandling.getmaterialdatafromfile(d, d, 2**31 - 1, 2**31 - 1)"),
    ("iohandling", "getstepdatafromfile", "zk.iohandling.getstepdatafromfile(d, d, 2**31 - 1)"),
    ("iohandling", "getdamagedatafromfile", "zk.iohandling.getdamagedatafromfile(d, d, 2**31 - 1, 3)"),
    ("iohandling", "getdamagedatafromfile", "zk.iohandling.getdamagedatafromfile(d, d, 3, 2**31 - 1)"),
    ("damage", "updatedds", """
        zk.sectiondata.plyorientation = np.zeros((3, 1), order="F")
        zk.sectiondata.nplies, zk.sectiondata.nsec, zk.damagedata.ndmg = 2**31 - 1, 1, 1
        zk.damage.updatedds(np.zeros(5), np.zeros(3), np.zeros(3), np.eye(3), 1, 1, 1)
    """),
]

MEMORY_ENDING = ("Error allocating ", "Integer overflow when calculating the amount of memory to allocate")


@pytest.mark.parametrize("modname, routine, statements", CASES, ids=lambda v: v if "(" not in v else None)
def test_count_sized_tables_end_with_the_declared_memory_ending(tmp_path, modname, routine, statements):
    assert "memory" in join.join_signatures(os.path.join(HERE, "..", "..", "python")).endings.get((modname, routine),
                                                                                                   [])
    for name, text in CARDS.items():
        (tmp_path / (name + ".zlk")).write_text(text)
    limit = "" if SANITIZED else (  # under AddressSanitizer its cap on single requests holds
        "import resource\nresource.setrlimit(resource.RLIMIT_AS, (1 << 30, resource.RLIM_INFINITY))\n")
    code = limit + "import numpy as np\nimport _zelkor as zk\nd = %r\n" % str(tmp_path) + \
        textwrap.dedent(statements).strip() + "\nprint('returned')\n"
    proc = run_python(code)
    assert proc.returncode == 1, (proc.stdout, proc.stderr)
    assert "returned" not in proc.stdout
    assert any(text in proc.stderr for text in MEMORY_ENDING), proc.stderr


@pytest.fixture
def job_state(zk):
    """The data modules the readers write, put back as they were after the test."""
    import re
    saved = []
    for modname in ("debugdata", "materialdata", "damagedata", "shokriehdata", "bukdata"):
        m = getattr(zk, modname)
        for name in re.findall(r"^(\w+) : ", m.__doc__, re.M):
            v = getattr(m, name)
            saved.append((m, name, None if v is None else v.copy()))
    yield zk
    for m, name, v in saved:
        setattr(m, name, v)


def test_small_counts_create_the_tables(tmp_path, job_state):
    """The same calls with small counts return with the tables made."""
    zk = job_state
    for name, text in CARDS.items():
        (tmp_path / (name + ".zlk")).write_text(text)
    d = str(tmp_path)
    zk.datahandling.deallocall()
    zk.iohandling.getmaterialdatafromfile(d, d, 2, 3)
    zk.iohandling.getstepdatafromfile(d, d, 4)
    zk.iohandling.getdamagedatafromfile(d, d, 2, 3)
    assert zk.materialdata.pfflags.shape == (5, 2, 3)
    assert zk.shokriehdata.cycles.shape == (1, 4)
    assert zk.damagedata.dmgpoints.shape[1] == 2 and zk.bukdata.bukintdatalist.shape[3] == 3
