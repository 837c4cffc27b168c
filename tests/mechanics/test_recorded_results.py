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
    where = platform_info.mismatch(RECORDED.get(PLATFORM))
    if isinstance(want, dict):
        assert sorted(got) == sorted(want)
        for name in want:
            changed = [(g, w) for g, w in zip(got[name], want[name]) if g != w]
            assert not changed and len(got[name]) == len(want[name]), (name, changed[:3], where)
    else:
        changed = [(g, w) for g, w in zip(got, want) if g != w]
        assert not changed and len(got) == len(want), (changed[:3], where)
