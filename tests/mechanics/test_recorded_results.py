"""The shape functions and the transverse-stress recovery give the recorded
results bit for bit, with the same first-error records (recorded_results.py)."""
import json

import pytest

import platform_info
from recorded_results import DATA, PLATFORM, results

RECORDED = json.loads(DATA.read_text())
PARTS = sorted(k for k in RECORDED if k != PLATFORM)


@pytest.fixture(scope="module")
def now():
    import _zelkor
    return results(_zelkor)


def test_every_part_is_recorded(now):
    assert sorted(now) == PARTS


@pytest.mark.parametrize("part", PARTS)
def test_results_are_the_recorded_ones(now, part):
    got, want = now[part], RECORDED[part]
    tables = want if isinstance(want, dict) else {part: want}
    found = got if isinstance(want, dict) else {part: got}
    lines = ["tables %s instead of %s" % (sorted(found), sorted(tables))] if sorted(found) != sorted(tables) else []
    for name in tables:
        rows, recorded = found.get(name, []), tables[name]
        changed = [(g, w) for g, w in zip(rows, recorded) if g != w]
        if len(rows) != len(recorded):
            lines.append("%s: %d rows instead of %d" % (name, len(rows), len(recorded)))
        if changed:
            lines.append("%s: %d rows differ, the first:" % (name, len(changed)))
            lines += ["  now %s\n  was %s" % (json.dumps(g)[:600], json.dumps(w)[:600]) for g, w in changed[:3]]
    if lines:
        pytest.fail("the results of %s differ from the recorded ones:\n%s\n%s"
                    % (part, "\n".join(lines), platform_info.mismatch(RECORDED.get(PLATFORM))), pytrace=False)
