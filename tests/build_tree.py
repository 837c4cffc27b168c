"""The build tree of the extension under test and the data its build wrote
for the tests.

A build tree with the C++ tests (build/wheel of tools/run-tests and
tools/install, build/wheel-san of the sanitizer run) also builds the program
tests/build_data/write_build_data.cpp and writes, with it, test-data/ in the
tree:

    criterion_tables.json  the rows of the failure-mode criterion tables
    build.json             the compiler and compile flags of the library

The tree of the imported _zelkor is the tree among build/*/ of this checkout
whose extension has the build ID of the imported one (the installed module
is a copy, stripped or not, of the tree's).  Without one, or without its
data, data() raises MissingBuildData naming the command that makes them.
"""
import functools
import json
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
DATA = "test-data"

COMMAND = ("`bash tools/install` (build/wheel; `bash tools/run-tests` builds it too), or with "
           "`ZK_SANITIZE=1 bash tools/run-tests` for the sanitizer build (build/wheel-san)")


class MissingBuildData(RuntimeError):
    """The build tree of the imported extension, or its test data, is not there."""


def build_id(path):
    """The GNU build ID of the ELF file at path (hex), or None: the
    NT_GNU_BUILD_ID note of a PT_NOTE segment of a 64-bit little-endian
    file."""
    with open(path, "rb") as f:
        head = f.read(64)
        if len(head) < 64 or head[:4] != b"\x7fELF" or head[4] != 2 or head[5] != 1:
            return None
        phoff, = struct.unpack_from("<Q", head, 0x20)
        phentsize, phnum = struct.unpack_from("<HH", head, 0x36)
        for k in range(phnum):
            f.seek(phoff + k * phentsize)
            p_type, _, offset, _, _, filesz = struct.unpack("<IIQQQQ", f.read(40))
            if p_type != 4:  # PT_NOTE
                continue
            f.seek(offset)
            notes, at = f.read(filesz), 0
            while at + 12 <= len(notes):  # each note advances at by 12 bytes or more
                namesz, descsz, kind = struct.unpack_from("<III", notes, at)
                name_at = at + 12
                desc_at = name_at + (namesz + 3) // 4 * 4
                if kind == 3 and notes[name_at:name_at + namesz] == b"GNU\0":  # NT_GNU_BUILD_ID
                    return notes[desc_at:desc_at + descsz].hex()
                at = desc_at + (descsz + 3) // 4 * 4
    return None


def find_tree(extension, candidates):
    """The first of the directories candidates that holds an extension
    module (_zelkor.*.so) with the build ID of the file extension."""
    wanted = build_id(extension)
    if wanted is None:
        raise MissingBuildData("the extension %s has no build ID to find its build tree by; build and install "
                               "it with %s"
                               % (extension, COMMAND))
    for tree in candidates:
        for name in sorted(os.listdir(tree)):
            if name.startswith("_zelkor.") and name.endswith(".so") and \
                    build_id(os.path.join(tree, name)) == wanted:
                return tree
    raise MissingBuildData("the imported _zelkor (%s) is not the extension of a build tree of this checkout (%s); "
                           "build and install it with %s" % (extension, os.path.join(BUILD, "*"), COMMAND))


def _candidates():
    if not os.path.isdir(BUILD):
        return []
    return [p for p in (os.path.join(BUILD, n) for n in sorted(os.listdir(BUILD))) if os.path.isdir(p)]


@functools.lru_cache(maxsize=None)
def tree():
    """The build tree of the imported _zelkor."""
    import _zelkor
    return find_tree(os.path.realpath(_zelkor.__file__), _candidates())


def data(name):
    """The JSON file test-data/<name> of the build tree of the imported
    _zelkor, loaded."""
    path = os.path.join(tree(), DATA, name)
    try:
        with open(path) as f:
            return json.load(f)
    except FileNotFoundError:
        raise MissingBuildData("%s is missing: the tree %s was built without the tests' data; build and install "
                               "the extension with %s" % (path, tree(), COMMAND)) from None
