"""Texts of the first-error record for a table of calls, recorded as test
data (data/message_table.json) and compared character for character: the
message builders may change, the texts they build may not.

Record again only for a message changed on purpose, from a fresh build:

    .venv/bin/python tests/core/test_message_table.py --record

The data keep the platform they were recorded on (key "_platform", see
tests/platform_info.py); a difference prints it beside the running one.
Run as a script without --record, the module runs its tests under pytest.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
if __name__ == "__main__":  # the arguments, before anything is imported or written
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
    import usage
    _parser = usage.parser(__doc__, "ZK_WHEEL_BUILD")
    _parser.add_argument("--record", action="store_true", help="record data/message_table.json anew")
    if not _parser.parse_args().record:
        import pytest
        sys.exit(pytest.main([__file__]))

import numpy as np  # noqa: E402
import pytest  # noqa: E402

import platform_info  # noqa: E402

DATA = os.path.join(HERE, "data", "message_table.json")
PLATFORM = "_platform"

DOWN = "np.array([0, 0, 0, 0, -1.0, 0, 0, 0])"
# gradualdegradation: stresses, law, state, step (then dmgflag, isshear, noel, cjump_nf, lim)
GRADUAL = ("zk.degradation.gradualdegradation(np.array(0.5), np.array(0.1), np.array(-0.2), np.array(-0.1), 1.0, "
           "1.0, -0.1, 1.0, 1.0, np.array(0.0), 10.0, 5.0, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0, np.array(1.0), "
           "np.array(1.0), np.array(1.0), 0.1, {flag}, False, -7, np.array(0.0), 0.1)")



def lamina(zk, sv21, sv22, nstatv=22, peprops=True):
    """umat_lamina at a point that takes its constants from the elastic table."""
    md = zk.materialdata
    md.peprops = np.ones((9, 2, 1), order="F") if peprops else None
    sv = np.zeros(nstatv)
    sv[20:22] = (sv21, sv22)[:nstatv - 20]
    eye = np.eye(3)
    try:
        zk.toplevel.umat_lamina(np.zeros(6), sv, 0.0, 0.0, 0.0, 0.0, np.zeros(6), np.zeros(6), 0.0, np.zeros(6),
                                np.zeros(6), [0.0, 0.0], 0.1, 293.0, 0.0, 0.0, 0.0, "PLY", 3, 3, np.array([1.0]),
                                [0.0, 0.0, 0.0], eye, 0.5, 1.0, eye, eye, 1, 1, 1, 1, [1, 0, 0, 0], 1)
    finally:
        md.peprops = None


# Each call as Python source over zk (the module), np, math and lamina; each
# leaves one report.
CALLS = [
    # printf-built texts
    f"zk.dg8.getareaofoverlap8({DOWN}, -1.0, 1.0, 4)",
    f"zk.dg8.getareaofoverlap8({DOWN}, math.nan, 1.0, 4)",
    # a text and an integer value
    f"zk.dg8.getareaofoverlap8({DOWN}, 1.0, 1.0, 2 ** 31 - 1)",
    # a message of two pieces, the small context
    GRADUAL.format(flag=3),
    # texts with an integer or a real value
    "lamina(zk, 1.0, 1.0, peprops=False)",
    "lamina(zk, 1.0, 1.0, nstatv=21)",
    "lamina(zk, 3.0, 1.0)",
    "lamina(zk, math.nan, 1.0)",
    "lamina(zk, 1.0, 1e300)",
]


def message(zk, call):
    """(status, message) that the call leaves in the record."""
    eh = zk.errorhandling
    eh.rsxerr(1)
    try:
        eval(call, {"zk": zk, "np": np, "math": math, "lamina": lamina})
        return [int(eh.errstat[()]), eh.errstring[()].decode()]
    finally:
        eh.rsxerr(1)


def load():
    with open(DATA) as f:
        return json.load(f)


def test_every_call_is_recorded():
    assert sorted(k for k in load() if k != PLATFORM) == sorted(CALLS)


@pytest.mark.parametrize("call", CALLS)
def test_message_texts_unchanged(zk, call):
    recorded = load()
    assert message(zk, call) == recorded[call], platform_info.mismatch(recorded.get(PLATFORM))


if __name__ == "__main__":  # --record
    import _zelkor
    import build_tree
    try:  # the platform stamp needs the build tree's data: before the work
        platform = platform_info.running()
    except build_tree.MissingBuildData as e:
        sys.exit("tests/core/test_message_table.py: nothing recorded: %s" % e)
    table = {call: message(_zelkor, call) for call in CALLS}
    for call, (status, text) in table.items():
        assert status != 0, "no report: " + call
    table = {PLATFORM: platform, **table}
    with open(DATA, "w") as f:
        json.dump(table, f, indent=1)
        f.write("\n")
