"""The face of every routine (documentation, conversion order, the error for
an unconvertible argument at each position, check messages) is the recorded
one, byte for byte.  A face changed on purpose is recorded again with
`.venv/bin/python tests/faces/record.py` (see its docstring)."""
import difflib
import json
import os

import pytest

import faces
import platform_info

RECORDED = sorted(n[:-5] for n in os.listdir(faces.DATA) if n.endswith(".json"))


@pytest.fixture(scope="module")
def derived():
    """The data of every module object with routines, derived from the
    installed module (all modules at once, one worker process each)."""
    return faces.derive_all(faces.modules_with_routines(), faces.generated_source())


def test_every_module_with_routines_is_recorded():
    assert RECORDED == sorted(faces.modules_with_routines())


@pytest.mark.parametrize("module", RECORDED)
def test_face_unchanged(derived, module):
    with open(os.path.join(faces.DATA, module + ".json")) as f:
        recorded = f.read()
    platform = json.loads(recorded).get(faces.PLATFORM)
    now = faces.dump(faces.with_platform(derived[module], platform))
    if now != recorded:
        diff = list(difflib.unified_diff(recorded.splitlines(), now.splitlines(), "recorded/%s.json" % module,
                                         "installed/%s" % module, lineterm="", n=6))
        shown = diff[:400] + (["... %d more diff lines" % (len(diff) - 400)] if len(diff) > 400 else [])
        old, new = json.loads(recorded), derived[module]
        old.pop(faces.PLATFORM, None)
        changed = ["%s (%s)" % (r, ", ".join(k for k in sorted(set(old.get(r, {})) | set(new.get(r, {})))
                                          if old.get(r, {}).get(k) != new.get(r, {}).get(k)))
                   for r in sorted(set(old) | set(new)) if old.get(r) != new.get(r)]
        pytest.fail("the face of module %s differs from the recorded one in %s (re-record with "
                    "tests/faces/record.py only for a change on purpose):\n%s\n%s"
                    % (module, "; ".join(changed), "\n".join(shown), platform_info.mismatch(platform)),
                    pytrace=False)
