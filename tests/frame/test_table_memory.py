"""Views of allocatable tables never reach released storage.

The stress script keeps views of tables across releases and reallocations
made by Python and by the library (rsxerr frees the error context, deallocall
the job tables), writes
and reads through them, and runs under valgrind's memory checker when it is
installed."""
import os
import shutil
import subprocess
import sys

import pytest

from subprocess_bound import SUBPROCESS_SECONDS

STRESS = r'''
import _zelkor as z, numpy as np
jd, eh = z.jobdata, z.errorhandling
kept = []
total = 0
for i in range(300):
    jd.stepid = np.arange(i % 7 + 1)
    a = jd.stepid
    jd.stepid = np.arange(i % 5 + 3)          # reallocation (mostly other extents)
    b = jd.stepid
    jd.stepid = None                           # released by Python
    eh.xerr(-2, "m", list(range(i % 4)), [1.0] * (i % 3), np.ones((9, 2), np.int32), pyerr=1)
    c = eh.errintv
    d = eh.errasciim
    eh.rsxerr(1)                               # released by the library
    z.datahandling.allocateelementdata(3, i % 4 + 1)
    z.datahandling.allocatedamagedata(i % 3 + 1, 2, 1)
    e = z.elementdata.elemnodes
    f = z.bukdata.bukrealdatalist
    z.datahandling.deallocall()                # job tables released by the library
    a[:] += 1; b[:] += 2; c[:] = 3; d[:] = 4   # writes through views of released tables
    e[:] = 5; f[:] = 6
    total += int(a.sum() + b.sum() + c.sum() + d.sum() + e.sum() + f.sum())
    kept.append(a[:2])                        # views of views keep the storage too
    if len(kept) > 20:
        kept.pop(0)
print("total", total, sum(int(k.sum()) for k in kept))
'''


def _run(prefix):
    env = dict(os.environ, PYTHONMALLOC="malloc")
    return subprocess.run(prefix + [sys.executable, "-c", STRESS], capture_output=True, text=True,
                          timeout=SUBPROCESS_SECONDS, env=env)


def test_views_across_release_and_reallocation():
    r = _run([])
    assert r.returncode == 0, r.stderr
    assert r.stdout.startswith("total ")


@pytest.mark.no_sanitizer
@pytest.mark.skipif(shutil.which("valgrind") is None, reason="valgrind not installed")
def test_views_under_memory_checker():
    plain = _run([])
    r = _run(["valgrind", "--error-limit=no"])
    assert r.returncode == 0, r.stderr[-3000:]
    assert r.stdout == plain.stdout
    bad = [l for l in r.stderr.splitlines()
           if "Invalid read" in l or "Invalid write" in l or "Invalid free" in l or "Mismatched free" in l]
    assert not bad, "\n".join(bad[:20])
