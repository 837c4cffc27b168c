"""The recorded histories of the material points, their bridges and the
failure-mode dispatchers are reproduced exactly: results, arrays changed in
place, what a material function received, the first-error record and the
trace lines of every call (see histories.py; a change on purpose is
recorded again with tests/histories/record.py)."""
import json

import pytest

import cores
import histories
import platform_info

DIGESTS = histories.load("digests.json.gz")
EXAMPLES = histories.load("examples.json.gz")


@pytest.fixture(scope="session")
def derived(request):
    """The histories of the routines (one interpreter each, cores.Runs: in a
    run of one process all at once)."""
    runs = cores.Runs(histories.deriver(), cores.selected(request, "test_history_unchanged", "routine"))
    yield runs
    runs.close()


def test_every_routine_is_recorded():
    assert sorted(DIGESTS) == sorted(histories.CASES)
    assert sorted(EXAMPLES) == sorted(histories.CASES)


def differences(recorded, steps):
    """Readable lines for the steps of one case that differ."""
    now = histories.digest(steps)
    lines = []
    if len(now) != len(recorded):
        lines.append("  %d steps instead of %d" % (len(now), len(recorded)))
    for k, (a, b) in enumerate(zip(recorded, now)):
        if a != b:
            fields = sorted(f for f in set(a) | set(b) if a.get(f) != b.get(f))
            lines.append("  step %d differs in %s; now: %s" % (k, ", ".join(fields), json.dumps(steps[k])[:400]))
    return lines


@pytest.mark.parametrize("routine", sorted(DIGESTS))
def test_history_unchanged(derived, routine):
    recorded, now = DIGESTS[routine]["cases"], derived.result(routine)
    lines = ["case %r is %s" % (c, "new" if c in now else "gone") for c in sorted(set(recorded) ^ set(now))]
    for case in sorted(set(recorded) & set(now)):
        diff = differences(recorded[case], now[case])
        if diff:
            lines += ["case %r:" % case] + diff
    for case, steps in EXAMPLES[routine]["cases"].items():
        if json.dumps(now.get(case), sort_keys=True) != json.dumps(steps, sort_keys=True):
            lines.append("the full values of case %r differ" % case)
    if lines:
        pytest.fail("the histories of %s differ from the recorded ones (record again with "
                    "tests/histories/record.py only for a change on purpose):\n%s\n%s"
                    % (routine, "\n".join(lines[:40]), platform_info.mismatch(DIGESTS[routine].get("platform"))),
                    pytrace=False)
