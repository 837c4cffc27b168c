"""The build tree of the extension under test and the data its build wrote
for the tests (tests/build_tree.py): the tree is the one whose extension is
the imported one, its compile flags are those of the commands that compiled
the library, its compiler the one that built the extension (these need the
tree), and a module without its tree or data is a clear error, which skips
a test that needs them, or fails it where the run requires the tree."""
import json
import os
import re
import shlex
import shutil
import subprocess

import pytest

import build_tree


def _extension():
    import _zelkor
    return os.path.realpath(_zelkor.__file__)


def _readelf_build_id(path):
    out = subprocess.run([shutil.which("readelf") or "readelf", "-n", path], capture_output=True, text=True,
                         check=True, timeout=60).stdout
    found = re.findall(r"Build ID: ([0-9a-f]+)", out)
    assert len(found) == 1, out
    return found[0]


def _tree_extension():
    tree = build_tree.for_test(build_tree.tree)
    names = [n for n in os.listdir(tree) if n.startswith("_zelkor.") and n.endswith(".so")]
    assert len(names) == 1, names
    return os.path.join(tree, names[0])


def test_the_tree_is_the_one_of_the_imported_extension():
    tree, extension = build_tree.for_test(build_tree.tree), _extension()
    assert tree in build_tree.candidates()
    assert build_tree.build_id(extension) == _readelf_build_id(extension)
    assert build_tree.build_id(_tree_extension()) == _readelf_build_id(extension)


def _library_flags(command):
    """The flags of a compile command that reach the object, besides the
    source and output, include folders, the language standard, -fPIC and
    warning options."""
    args, flags = shlex.split(command)[1:], []
    skip = False
    for a in args:
        if skip:
            skip = False
        elif a in ("-o", "-c", "-I", "-isystem", "-MT", "-MF"):
            skip = True
        elif a.startswith(("-I", "-std=")) or a in ("-fPIC", "-MD") or re.fullmatch(r"-W[^,]*", a):
            pass
        else:
            flags.append(a)
    return flags


def test_compile_flags_are_those_of_the_library_commands():
    with open(os.path.join(build_tree.for_test(build_tree.tree), "compile_commands.json")) as f:
        commands = [e for e in json.load(f) if "/zelkor_lib.dir/" in e["output"]]
    assert len(commands) > 100
    recorded = build_tree.for_test(build_tree.data, "build.json")["compile flags"]
    assert "-ffp-contract=off" in recorded.split()
    for e in commands:
        assert sorted(_library_flags(e["command"])) == sorted(recorded.split()), e["file"]


def test_compiler_is_the_one_that_built_the_extension():
    compiler, version = build_tree.for_test(build_tree.data, "build.json")["compiler"].split(" ", 1)
    with open(_tree_extension(), "rb") as f:
        comments = set(re.findall(rb"GCC: \([^)]*\) ([\d.]+)|clang version ([\d.]+)", f.read()))
    # (the archives linked in, the C runtime's start files among them, name their own compilers)
    named = {"GNU": {g.decode() for g, _ in comments if g}, "Clang": {c.decode() for _, c in comments if c}}
    assert version in named.get(compiler, ()), (compiler, version, comments)


@pytest.mark.parametrize("content", [None, b"not an ELF file", "other ELF", "the extension"])
def test_a_tree_without_the_extension_is_refused_with_the_command(tmp_path, content):
    """Candidate trees: empty, a file of the extension's name that is no ELF
    file, another shared object (other build ID), the extension itself."""
    tree = tmp_path / "wheel"
    tree.mkdir()
    target = tree / "_zelkor.cpython-311-x86_64-linux-gnu.so"
    if content == "other ELF":
        import numpy.core._multiarray_umath as other
        shutil.copyfile(other.__file__, target)
    elif content == "the extension":
        shutil.copyfile(_extension(), target)
    elif content is not None:
        target.write_bytes(content)
    if content == "the extension":
        assert build_tree.find_tree(_extension(), [str(tree)]) == str(tree)
        return
    with pytest.raises(build_tree.MissingBuildData, match="bash tools/install") as e:
        build_tree.find_tree(_extension(), [str(tree)])
    assert _extension() in str(e.value)


def test_missing_data_are_refused_with_the_command(monkeypatch, tmp_path):
    monkeypatch.setattr(build_tree, "tree", lambda: str(tmp_path))
    with pytest.raises(build_tree.MissingBuildData, match="bash tools/install"):
        build_tree.data("build.json")


@pytest.fixture
def configured():
    """build_tree.configure for one test; the run's configuration again after it."""
    named, required = build_tree._named, build_tree._required
    yield build_tree.configure
    build_tree._named, build_tree._required = named, required
    build_tree.tree.cache_clear()


def test_a_named_tree_of_any_name_is_found_first(tmp_path, configured):
    """A tree named with --build-tree (here outside build/, under another
    name) is searched before build/, its relative name taken from the
    checkout; it is the tree when its extension is the imported one."""
    tree = tmp_path / "elsewhere"
    tree.mkdir()
    shutil.copyfile(_extension(), tree / os.path.basename(_extension()))
    configured([str(tree)])
    assert build_tree.candidates()[0] == str(tree)
    assert build_tree.tree() == str(tree)
    configured(["build/some-tree"])
    assert build_tree._named[0] == os.path.join(build_tree.ROOT, "build", "some-tree")


def test_no_tree_names_where_it_looked(tmp_path, configured):
    empty = tmp_path / "empty"
    empty.mkdir()
    with pytest.raises(build_tree.MissingBuildData, match="bash tools/install") as e:
        build_tree.find_tree(_extension(), [str(empty)])
    assert str(empty) in str(e.value) and "--build-tree" in str(e.value)


@pytest.mark.parametrize("required", [False, True])
def test_a_test_without_the_tree_is_skipped_or_fails_where_it_is_required(configured, required):
    def missing():
        raise build_tree.MissingBuildData("no tree; build it with `bash tools/install`")

    configured(build_tree._named, required)
    outcome = pytest.fail.Exception if required else pytest.skip.Exception
    with pytest.raises(outcome, match="needs the build tree of the imported _zelkor: no tree; build it with "
                                      "`bash tools/install`"):
        build_tree.for_test(missing)
    assert build_tree.for_test(lambda x: x + 1, 1) == 2


@pytest.mark.parametrize("args, status, unknown", [
    (["--help"], 0, None),
    (["-h"], 0, None),
    (["--bogus"], 2, "--bogus"),
    (["-x", "out"], 2, "-x"),
    (["--criterion-tables", "--help"], 2, "--help"),
    ([], 2, None),
    (["--criterion-tables"], 2, None),
    (["out", "more"], 2, None),
])
def test_the_data_writer_takes_no_option_for_a_directory(tmp_path, args, status, unknown):
    """zelkor_build_data prints its usage for -h and --help, refuses what it
    does not know with the usage on standard error, and writes nothing
    then: no option becomes a directory or file of that name."""
    program = os.path.join(build_tree.for_test(build_tree.tree), "zelkor_build_data")
    proc = subprocess.run([program] + args, cwd=tmp_path, capture_output=True, text=True, timeout=60)
    assert proc.returncode == status, proc.stderr
    usage, other = (proc.stdout, proc.stderr) if status == 0 else (proc.stderr, proc.stdout)
    refusal = "%s: unknown option %s\n" % (program, unknown) if unknown else ""
    assert usage.startswith(refusal + "usage: %s <directory>\n" % program), usage
    assert "%s --criterion-tables <file>\n" % program in usage and "unknown" not in usage[len(refusal):]
    assert other == ""
    assert list(tmp_path.iterdir()) == []


def test_the_data_writer_writes_the_build_data_into_a_directory(tmp_path):
    program = os.path.join(build_tree.for_test(build_tree.tree), "zelkor_build_data")
    proc = subprocess.run([program, "out/data"], cwd=tmp_path, capture_output=True, text=True, timeout=60)
    assert proc.returncode == 0 and proc.stdout == proc.stderr == ""
    assert [str(p.relative_to(tmp_path)) for p in tmp_path.rglob("*")] == ["out", "out/data", "out/data/build.json"]
    with open(tmp_path / "out" / "data" / "build.json") as f:
        assert json.load(f) == build_tree.for_test(build_tree.data, "build.json")


@pytest.mark.parametrize("args, blocked, told", [
    # a regular file where a folder of the directory is to be made
    (["file/data"], "file", None),
    # a folder where the file is to be written
    (["out"], "out/build.json", "cannot write out/build.json"),
    (["--criterion-tables", "tables.json"], "tables.json", "cannot write tables.json"),
])
def test_the_data_writer_names_itself_when_it_cannot_write(tmp_path, args, blocked, told):
    program = os.path.join(build_tree.for_test(build_tree.tree), "zelkor_build_data")
    if blocked == "file":
        (tmp_path / blocked).write_text("")
    else:
        (tmp_path / blocked).mkdir(parents=True)
    proc = subprocess.run([program] + args, cwd=tmp_path, capture_output=True, text=True, timeout=60)
    assert proc.returncode == 1 and proc.stdout == ""
    assert proc.stderr.startswith(program + ": ") and proc.stderr.count("\n") == 1, proc.stderr
    if told:
        assert proc.stderr == "%s: %s\n" % (program, told)
    assert "write_build_data" not in proc.stderr
