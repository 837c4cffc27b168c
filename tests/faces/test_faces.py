"""The face of every routine (documentation, conversion order, the error for
an unconvertible argument at each position, check messages) is the recorded
one, byte for byte.  A face changed on purpose is recorded again with
`.venv/bin/python tests/faces/record.py` (see its docstring).

The check messages are those of the generated wrapper source in the build
tree of the installed module (tests/build_tree.py); without that tree the
recorded check clauses stand in for the derivation, and only the comparison
of the messages with the build's is skipped."""
import difflib
import functools
import json
import os

import pytest

import build_tree
import cores
import faces
import platform_info

RECORDED = sorted(n[:-5] for n in os.listdir(faces.DATA) if n.endswith(".json"))


@functools.lru_cache(maxsize=None)
def _source_checks():
    return faces.source_checks(faces.generated_source())


@pytest.fixture(scope="session")
def derived(request):
    """The data of the module objects with routines, derived from the
    installed module (one worker process each, cores.Runs: in a run of one
    process all at once) with the check clauses of the build tree's
    generated source, or the recorded ones without that tree."""
    modules = faces.modules_with_routines()
    try:
        checks = _source_checks()
    except build_tree.MissingBuildData:
        checks = faces.recorded_checks(modules)
    with faces.Deriver(modules, checks) as deriver:
        runs = cores.Runs(deriver.run, cores.selected(request, "test_face_unchanged", "module"))
        yield runs
        runs.close()


def test_every_module_with_routines_is_recorded():
    assert RECORDED == sorted(faces.modules_with_routines())


# In the order their data start in a run of one process (the largest
# modules first): a test waits for its own module's.
@pytest.mark.parametrize("module", faces.by_size(RECORDED))
def test_face_unchanged(derived, module):
    with open(os.path.join(faces.DATA, module + ".json")) as f:
        recorded = f.read()
    platform = json.loads(recorded).get(faces.PLATFORM)
    now = faces.dump(faces.with_platform(derived.result(module), platform))
    if now != recorded:
        diff = list(difflib.unified_diff(recorded.splitlines(), now.splitlines(), "recorded/%s.json" % module,
                                         "installed/%s" % module, lineterm="", n=6))
        shown = diff[:400] + (["... %d more diff lines" % (len(diff) - 400)] if len(diff) > 400 else [])
        old, new = json.loads(recorded), derived.result(module)
        old.pop(faces.PLATFORM, None)
        changed = ["%s (%s)" % (r, ", ".join(k for k in sorted(set(old.get(r, {})) | set(new.get(r, {})))
                                          if old.get(r, {}).get(k) != new.get(r, {}).get(k)))
                   for r in sorted(set(old) | set(new)) if old.get(r) != new.get(r)]
        pytest.fail("the face of module %s differs from the recorded one in %s (re-record with "
                    "tests/faces/record.py only for a change on purpose):\n%s\n%s"
                    % (module, "; ".join(changed), "\n".join(shown), platform_info.mismatch(platform)),
                    pytrace=False)


@pytest.mark.parametrize("module", RECORDED)
def test_check_messages_are_the_builds(module):
    """The recorded check messages of every routine, in order, are the
    message templates of the generated wrapper source that built the
    installed module; the clause each message starts with is the clause of
    the source (the stand-in for the derivation without the tree)."""
    source = build_tree.for_test(_source_checks)
    recorded = faces.recorded_checks([module])
    built = {key: checks for key, checks in source.items() if key[0] == module}
    differ = ["%s: recorded %s, built %s" % (routine, recorded.get((module, routine)), built.get((module, routine)))
              for routine in sorted({r for _, r in recorded} | {r for _, r in built})
              if recorded.get((module, routine)) != built.get((module, routine))]
    assert not differ, "the check messages of module %s differ from the build's:\n%s" % (module, "\n".join(differ))
