"""The build script's choice of LAPACK and BLAS (CMakeLists.txt): the
reference archives are linked, an archive of a BLAS that picks its kernels by
the processor is refused at configure time, a refusal leaves no cached choice
behind, and Debian's reference folders of the multiarch library directory are
taken before the plain names that the alternatives system may hand to
another BLAS.

Each case configures the project alone (no extension, no C++ tests) in a
temporary build directory, on fake static archives: an object that defines
a routine of the reference BLAS, and, for a foreign BLAS, one of its own
routines as well.  The library directories are laid out under a fake root
that the search takes through CMAKE_FIND_ROOT_PATH (libraries from that root
only): no library of the machine is searched, and nothing is written outside
the temporary directories.  The cases configure once per process that runs
the module's tests, on its share of the cores (tests/cores.py: in parallel in
a run of one process, one at a time in each worker of -n auto), each within a
time limit."""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

import cores
from subprocess_bound import SUBPROCESS_SECONDS

SOURCE = Path(__file__).resolve().parents[2]

# What the refusal tells the user to install.
PACKAGES = "apt-get install liblapack-dev libblas-dev"

# A routine of a BLAS that chooses its kernels by the processor, one per
# family the build refuses, and the archive that holds it:
# (family, symbol the archive defines, LAPACK or BLAS).
FOREIGN = [
    ("OpenBLAS", "openblas_get_config", "LAPACK"),
    ("GotoBLAS", "gotoblas_init", "BLAS"),
    ("BLIS", "bli_arch_query_id", "LAPACK"),
    ("MKL", "mkl_serv_cpu_detect", "BLAS"),
    ("ATLAS", "ATL_buildinfo", "LAPACK"),
]


def _find_tool(name):
    """The tool of the project's environment (beside the interpreter), else
    the one on PATH; None when there is none."""
    beside = Path(sys.executable).parent / name
    return str(beside) if beside.exists() else shutil.which(name)


def _caller_environment():
    """The caller's environment less the sanitizer runtime preloaded into
    the test run (and pytest's PYTEST_CURRENT_TEST), with the project's
    tools first on PATH."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("LD_PRELOAD", "ASAN_OPTIONS", "UBSAN_OPTIONS", "PYTEST_CURRENT_TEST")}
    env["PATH"] = os.pathsep.join([str(Path(sys.executable).parent), env.get("PATH", "")])
    return env


# The tools and the environment of every configure, found once, at import, in
# the main thread: the cases run on threads of their own, which read neither
# os.environ nor PATH (pytest sets and removes PYTEST_CURRENT_TEST in
# os.environ at every phase of every test).
_TOOLS = {name: _find_tool(name) for name in ("cc", "ar", "cmake", "ninja")}
_ENVIRONMENT = _caller_environment()


def _tool(name):
    """A tool found at import; without it the test is skipped (an installed
    module's environment need not have the build's tools)."""
    found = _TOOLS[name]
    if not found:
        pytest.skip("needs %s to configure the project (the environment of `bash tools/run-tests` has cmake and "
                    "ninja; cc and ar: apt-get install g++)" % name)
    return found


def _environment():
    return _ENVIRONMENT


def make_archive(path, *symbols):
    """A static archive at path whose object defines the reference routine
    dgemm_ and the functions named in symbols."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    code = "".join("void %s(void) {}\n" % s for s in ("dgemm_",) + symbols)
    obj = path.with_suffix(".o")
    subprocess.run([_tool("cc"), "-c", "-x", "c", "-", "-o", str(obj)], input=code, text=True, check=True,
                   capture_output=True, env=_environment(), timeout=60)
    subprocess.run([_tool("ar"), "rcs", str(path), str(obj)], check=True, capture_output=True, env=_environment(),
                   timeout=60)
    obj.unlink()
    return path


class Configured:
    """The outcome of one configure: exit status, output, and the cache it
    left in the build directory."""

    def __init__(self, build, result):
        self.build = build
        self.returncode = result.returncode
        self.stdout = result.stdout
        self.stderr = result.stderr
        # CMake wraps long messages: compare them with single spaces
        self.message = " ".join(result.stderr.split())
        cache = build / "CMakeCache.txt"
        self.cache = cache.read_text() if cache.exists() else ""

    def cached(self, name):
        """The value of name in the cache this configure left, or None when
        the cache has no entry."""
        m = re.search(r"^%s:[A-Z]+=(.*)$" % re.escape(name), self.cache, re.M)
        return m.group(1) if m else None

    def chosen(self):
        """{kind: archive} of the "-- <kind>: reference <kind>, <archive>" lines."""
        return dict(re.findall(r"^-- (LAPACK|BLAS): reference \1, (.*)$", self.stdout, re.M))


def configure(build, *definitions, root=None):
    """Configures the project in build with -D definitions; with root, the
    libraries are searched under that root only."""
    build = Path(build)
    args = [_tool("cmake"), "-S", str(SOURCE), "-B", str(build), "-G", "Ninja",
            "-DCMAKE_MAKE_PROGRAM=" + _tool("ninja"), "-DPython_EXECUTABLE=" + sys.executable,
            "-DZELKOR_EXTENSION=OFF",
            # the runtime the library links; only its path is used here
            "-DGFORTRAN_RUNTIME=" + str(build.parent / "libgfortran.so.5")]
    if root is not None:
        args += ["-DCMAKE_FIND_ROOT_PATH=%s" % root, "-DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY"]
    args += ["-D%s" % d for d in definitions]
    (build.parent / "libgfortran.so.5").touch()
    result = subprocess.run(args, capture_output=True, text=True, env=_environment(),
                            timeout=SUBPROCESS_SECONDS)
    return Configured(build, result)


def multiarch(configured):
    """The multiarch name of the library directory (x86_64-linux-gnu) that
    the configure found for the compiler."""
    for f in sorted((configured.build / "CMakeFiles").glob("*/CMakeCCompiler.cmake")):
        m = re.search(r'set\(CMAKE_LIBRARY_ARCHITECTURE "([^"]+)"\)', f.read_text())
        if m:
            return m.group(1)
    pytest.fail("the configure found no library architecture")


class Root:
    """A fake root whose library directory <root>/usr/lib/<multiarch> is laid
    out as Debian lays it out: the reference archives in lapack/ and blas/,
    the plain names liblapack.a and libblas.a as the alternatives' links
    to the archives of the chosen BLAS."""

    def __init__(self, path, arch):
        self.path = Path(path)
        self.libdir = self.path / "usr" / "lib" / arch

    def reference(self):
        """Installs the reference archives into their folders; returns
        {kind: archive}."""
        return {"LAPACK": str(make_archive(self.libdir / "lapack" / "liblapack.a")),
                "BLAS": str(make_archive(self.libdir / "blas" / "libblas.a"))}

    def plain(self, folder, *symbols):
        """Installs archives into libdir/folder, with the plain names linked
        to them; returns {kind: (plain name, archive)}."""
        found = {}
        for kind, name in (("LAPACK", "liblapack.a"), ("BLAS", "libblas.a")):
            archive = make_archive(self.libdir / folder / name, *symbols)
            link = self.libdir / name
            link.symlink_to(Path(folder) / name)
            found[kind] = (str(link), str(archive))
        return found


# ---------------------------------------------------------------- the cases
#
# Every case is a function of its own temporary directory and the multiarch
# name, returning what its test checks.  The cases run once per module (in
# each process that runs its tests); each test reads its case's outcome.

def case_named_references(tmp, arch):
    archives = {"LAPACK": str(make_archive(tmp / "ref" / "liblapack.a")),
                "BLAS": str(make_archive(tmp / "ref" / "libblas.a"))}
    return configure(tmp / "build", "LAPACK_STATIC=" + archives["LAPACK"],
                     "BLAS_STATIC=" + archives["BLAS"]), archives


def _case_named_foreign(kind, symbol):
    def case(tmp, arch):
        archives = {"LAPACK": str(make_archive(tmp / "ref" / "liblapack.a")),
                    "BLAS": str(make_archive(tmp / "ref" / "libblas.a"))}
        archives[kind] = str(make_archive(tmp / "foreign" / Path(archives[kind]).name, symbol))
        return configure(tmp / "build", "LAPACK_STATIC=" + archives["LAPACK"],
                         "BLAS_STATIC=" + archives["BLAS"]), archives
    return case


def case_folders_before_plain_names(tmp, arch):
    root = Root(tmp / "root", arch)
    references = root.reference()
    plain = root.plain("openblas-pthread", "openblas_get_config")
    return configure(tmp / "build", root=root.path), references, plain


def case_plain_names_without_folders(tmp, arch):
    root = Root(tmp / "root", arch)
    plain = root.plain("blas-reference")
    return configure(tmp / "build", root=root.path), plain


def case_plain_name_of_openblas(tmp, arch):
    """Only OpenBLAS under the plain names: refused; then the reference
    folders are installed and the same build directory configured again."""
    root = Root(tmp / "root", arch)
    plain = root.plain("openblas-pthread", "openblas_get_config")
    refused = configure(tmp / "build", root=root.path)
    references = root.reference()
    again = configure(tmp / "build", root=root.path)
    return refused, again, plain, references


def case_named_foreign_then_search(tmp, arch):
    """An OpenBLAS archive named on the command line: refused; the next
    configure of the same directory, naming none, searches."""
    root = Root(tmp / "root", arch)
    references = root.reference()
    foreign = make_archive(tmp / "openblas" / "libblas.a", "openblas_get_config")
    refused = configure(tmp / "build", "BLAS_STATIC=%s" % foreign, root=root.path)
    again = configure(tmp / "build", root=root.path)
    return refused, again, references


def case_no_archive(tmp, arch):
    root = Root(tmp / "root", arch)
    root.libdir.mkdir(parents=True)
    return (configure(tmp / "build", root=root.path),)


CASES = {
    "named_references": case_named_references,
    "folders_before_plain_names": case_folders_before_plain_names,
    "plain_names_without_folders": case_plain_names_without_folders,
    "plain_name_of_openblas": case_plain_name_of_openblas,
    "named_foreign_then_search": case_named_foreign_then_search,
    "no_archive": case_no_archive,
}
CASES.update(("foreign_" + family, _case_named_foreign(kind, symbol)) for family, symbol, kind in FOREIGN)


@pytest.fixture(scope="module")
def outcomes(tmp_path_factory):
    """{case: its outcome, or the exception it raised}: the named reference
    archives first (they give the multiarch name), then every other case,
    cores.share() at a time."""
    folders = {name: tmp_path_factory.mktemp(name) for name in CASES}

    def run(name, arch):
        try:
            return CASES[name](folders[name], arch)
        except Exception as e:  # raised by the case's test
            return e

    found = {"named_references": run("named_references", None)}
    if isinstance(found["named_references"], Exception):
        raise found["named_references"]
    arch = multiarch(found["named_references"][0])
    others = [name for name in CASES if name not in found]
    with concurrent.futures.ThreadPoolExecutor(cores.share(len(others))) as pool:
        found.update(zip(others, pool.map(lambda name: run(name, arch), others)))
    return found


def take(outcomes, name):
    """The outcome of case name (its exception raised)."""
    got = outcomes[name]
    if isinstance(got, Exception):
        raise got
    return got


def real(paths):
    """{kind: resolved path} of {kind: path}."""
    return {kind: os.path.realpath(p) for kind, p in paths.items()}


def assert_refused(configured, kind, archive, real_archive, symbol):
    assert configured.returncode != 0
    assert ("%s archive %s (%s) is not the reference %s: it holds '%s', a BLAS that chooses its kernels "
            "by the processor." % (kind, archive, real_archive, kind, symbol)) in configured.message, \
        configured.stderr
    assert PACKAGES in configured.message
    assert "-D%s_STATIC=<path>" % kind in configured.message
    assert configured.cached("%s_STATIC" % kind) is None, "the refused choice stays cached"
    assert kind not in configured.chosen()


# ---------------------------------------------------------------- the tests

def test_named_reference_archives_are_taken(outcomes):
    configured, archives = take(outcomes, "named_references")
    assert configured.returncode == 0, configured.stderr
    assert configured.chosen() == real(archives)
    assert configured.cached("LAPACK_STATIC") == archives["LAPACK"]
    assert configured.cached("BLAS_STATIC") == archives["BLAS"]


@pytest.mark.parametrize("family, symbol, kind", FOREIGN, ids=[f for f, _, _ in FOREIGN])
def test_foreign_archive_is_refused(outcomes, family, symbol, kind):
    """The other archive, a reference one, is checked all the same."""
    configured, archives = take(outcomes, "foreign_" + family)
    assert_refused(configured, kind, archives[kind], os.path.realpath(archives[kind]), symbol)
    other = "BLAS" if kind == "LAPACK" else "LAPACK"
    assert configured.chosen() == real({other: archives[other]})
    assert configured.cached(other + "_STATIC") == archives[other]


def test_reference_folders_come_before_the_plain_names(outcomes):
    configured, references, plain = take(outcomes, "folders_before_plain_names")
    assert configured.returncode == 0, configured.stderr
    assert configured.chosen() == real(references)
    assert all(configured.cached("%s_STATIC" % k) == a for k, a in references.items())


def test_plain_names_are_taken_without_the_folders(outcomes):
    """The archives the plain names link to are named."""
    configured, plain = take(outcomes, "plain_names_without_folders")
    assert configured.returncode == 0, configured.stderr
    assert configured.chosen() == real({k: archive for k, (_, archive) in plain.items()})
    assert configured.cached("LAPACK_STATIC") == plain["LAPACK"][0]


def test_refused_plain_names_are_searched_again(outcomes):
    """Each refusal names the plain name and the archive it links to, and
    drops the cached choice, so the next configure finds the folders."""
    refused, again, plain, references = take(outcomes, "plain_name_of_openblas")
    for kind, (link, archive) in plain.items():
        assert_refused(refused, kind, link, os.path.realpath(archive), "openblas_get_config")
    assert again.returncode == 0, again.stderr
    assert again.chosen() == real(references)


def test_refused_named_archive_is_searched_again(outcomes):
    refused, again, references = take(outcomes, "named_foreign_then_search")
    assert refused.returncode != 0 and "it holds 'openblas_get_config'" in refused.message, refused.stderr
    assert refused.cached("BLAS_STATIC") is None
    assert again.returncode == 0, again.stderr
    assert again.chosen() == real(references)


def test_missing_archive_names_the_packages(outcomes):
    (configured,) = take(outcomes, "no_archive")
    assert configured.returncode != 0
    for kind in ("LAPACK", "BLAS"):
        assert ("No static %s archive found: install Debian's reference LAPACK and BLAS (%s)" % (kind, PACKAGES)
                in configured.message), configured.stderr
