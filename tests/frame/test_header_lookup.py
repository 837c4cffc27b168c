"""The generator finds each module's library header below src with its
folders (a subsystem, and a family folder within src/mechanics or
src/failure or a room within src/solver) and refuses a module with no header
or with two."""
import os
import sys

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "python", "tools"))
from zelkor_gen.shims import locate_header  # noqa: E402


def tree(root, paths):
    for rel in paths:
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("#pragma once\n")
    return str(root)


def test_headers_are_written_with_their_folders(tmp_path):
    src = tree(tmp_path, ["core/a.hpp", "mechanics/laws/b.hpp", "mechanics/laws/b_topic.hpp"])
    assert locate_header(src, "a") == "core/a.hpp"
    assert locate_header(src, "b") == "mechanics/laws/b.hpp"


@pytest.mark.parametrize("paths", [[], ["core/c.hpp", "mechanics/laws/c.hpp"]])
def test_no_header_or_two_are_refused(tmp_path, paths):
    with pytest.raises(SystemExit, match="module c: expected exactly one header"):
        locate_header(tree(tmp_path, paths), "c")


def test_every_module_has_one_header_and_mechanics_failure_and_solver_ones_a_folder():
    with open(os.path.join(ROOT, "python", "modules.txt")) as f:
        modules = [line.split()[0] for line in f if line.strip() and not line.startswith("#")]
    found = {m: locate_header(os.path.join(ROOT, "src"), m) for m in modules}
    for subsystem, families in (("mechanics", {"elements", "laminates", "laws", "loads"}),
                                ("failure", {"criteria", "damage", "delamination", "fatigue"})):
        headers = [h for h in found.values() if h.startswith(subsystem + "/")]
        assert all(h.count("/") == 2 for h in headers), headers
        assert {h.split("/")[1] for h in headers} == families, headers
    solver = {m: h for m, h in found.items() if h.startswith("solver/")}
    assert solver == {"toplevel": "solver/points/toplevel.hpp", "iohandling": "solver/cards/iohandling.hpp",
                      "wrapper": "solver/bridges/wrapper.hpp"}
    assert all(h.count("/") == 1 for h in found.values() if not h.startswith(("mechanics/", "failure/", "solver/")))
