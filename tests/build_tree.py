"""The build tree of the extension under test and what the tests read from
it.

The Python tests run against any installed _zelkor; a few need the CMake
tree that built it as well:

    generated/_zelkormodule.c  the generated wrapper source, whose check
                               message templates tests/faces compares with
                               the recorded ones (and whose callback
                               trampolines tests/frame looks through)
    test-data/build.json       the compiler and compile flags of the library
                               (the platform stamps of recorded data,
                               tests/platform_info.py; tests/build_data),
                               written by tests/build_data/write_build_data.cpp
                               in a tree with the C++ tests and the extension
    compile_commands.json      the library's compile commands (tests/build_data)

The tree of the imported _zelkor is the one whose extension (_zelkor.*.so at
its top) has the build ID of the imported one, which is a copy of it,
stripped or not.  It is looked for, in this order, in the trees named to
pytest with --build-tree (tools/run-tests names its tree), in the tree named
by ZK_WHEEL_BUILD (read once, at import; a relative name is taken from the
checkout, as tools/run-tests takes it), and in every directory of build/ of
this checkout: a tree of any name, in or outside build/.  Without it, or
without its data, tree(), data() and generated_source() raise
MissingBuildData naming the command that makes them; a test that needs them
gets them through for_test(), which skips the test with that reason, or
fails it where the run requires the tree (--require-build-tree, as
tools/run-tests and CI run the tests).
"""
import functools
import json
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build")
DATA = "test-data"

COMMAND = ("`bash tools/install` (tree build/wheel; `bash tools/run-tests` builds it too, "
           "`ZK_SANITIZE=1 bash tools/run-tests` the sanitizer build's, build/wheel-san)")


class MissingBuildData(RuntimeError):
    """The build tree of the imported extension, or its test data, is not there."""


def _from_checkout(path):
    return os.path.normpath(os.path.join(ROOT, path))


# The trees named for this process: --build-tree (configure()), then
# ZK_WHEEL_BUILD.
_ENVIRONMENT = [_from_checkout(os.environ["ZK_WHEEL_BUILD"])] if os.environ.get("ZK_WHEEL_BUILD") else []
_named = list(_ENVIRONMENT)
# Whether a test that needs the tree fails without it (else it is skipped).
_required = False


def configure(named=(), required=False):
    """Called once by the tests' configuration (conftest.py, main thread):
    the trees named with --build-tree and whether the run requires the
    tree."""
    global _named, _required
    _named = [_from_checkout(p) for p in named] + _ENVIRONMENT
    _required = bool(required)
    tree.cache_clear()


def required():
    """Whether this run requires the tree (--require-build-tree)."""
    return _required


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


def candidates():
    """The directories searched for the tree, in order: the named trees, then
    the directories of build/ (each once; those that exist)."""
    found = list(_named)
    if os.path.isdir(BUILD):
        found += [os.path.join(BUILD, n) for n in sorted(os.listdir(BUILD))]
    out = []
    for path in found:
        if os.path.isdir(path) and os.path.realpath(path) not in (os.path.realpath(p) for p in out):
            out.append(path)
    return out


def find_tree(extension, candidates):
    """The first of the directories candidates that holds an extension
    module (_zelkor.*.so) with the build ID of the file extension."""
    wanted = build_id(extension)
    if wanted is None:
        raise MissingBuildData("the extension %s has no build ID to find its build tree by; build and install "
                               "it with %s" % (extension, COMMAND))
    for tree in candidates:
        for name in sorted(os.listdir(tree)):
            if name.startswith("_zelkor.") and name.endswith(".so") and \
                    build_id(os.path.join(tree, name)) == wanted:
                return tree
    raise MissingBuildData("the imported _zelkor (%s) is not the extension of a build tree here (looked in %s); "
                           "build and install it with %s, or name its tree with --build-tree or ZK_WHEEL_BUILD"
                           % (extension, ", ".join(candidates) or "no tree: %s is empty or absent" % BUILD,
                              COMMAND))


@functools.lru_cache(maxsize=None)
def tree():
    """The build tree of the imported _zelkor."""
    import _zelkor
    return find_tree(os.path.realpath(_zelkor.__file__), candidates())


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


def generated_source():
    """The path of the generated wrapper source of the build tree of the
    imported _zelkor."""
    path = os.path.join(tree(), "generated", "_zelkormodule.c")
    if not os.path.isfile(path):
        raise MissingBuildData("%s is missing: the tree %s holds no generated wrapper source; build and install "
                               "the extension with %s" % (path, tree(), COMMAND))
    return path


# The start of the reason of a test skipped for want of the tree.
NEEDS = "needs the build tree of the imported _zelkor"


def for_test(get, *args):
    """get(*args) for a test that needs the build tree (tree, data,
    generated_source or a function that calls them): without the tree the
    test is skipped with the reason and the command that makes it, or fails
    with them where the run requires the tree."""
    import pytest
    try:
        return get(*args)
    except MissingBuildData as e:
        reason = "%s: %s" % (NEEDS, e)
    if _required:
        pytest.fail(reason + " (this run requires it: --require-build-tree)", pytrace=False)
    pytest.skip(reason)
