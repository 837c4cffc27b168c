"""The Python packages of the environment the tools make (.venv), read from
pyproject.toml, the one place they are written:

- what the build needs: [build-system] requires, and CMake and ninja in the
  ranges scikit-build-core is told to accept ([tool.scikit-build]
  cmake.version and ninja.version);
- the project's dependencies (NumPy, which the extension is built against);
- the optional dependency group `test` (what the suite runs with).

A requirement named more than once (NumPy) takes every range it is given.

Run with the environment's Python (tools/setup-env, tools/install-extra):

    python tools/requirements.py environment
        installs what of these is missing or installed outside its range,
        saying what and why; says nothing when there is nothing to do
    python tools/requirements.py extra GROUP
        the same for an optional dependency group of pyproject.toml
    python tools/requirements.py extra --check GROUP
        only looks whether pyproject.toml has that group (status 2 and
        the groups it has when it has not); any Python 3.11 runs it, before
        the environment is made (tools/install-extra)

Every installation holds the whole environment's requirements as
constraints, so that installing one package moves no other out of its
range.
"""
import os
import re
import sys
import tempfile

try:
    import tomllib
except ModuleNotFoundError:  # Python before 3.11: the parser pip carries
    from pip._vendor import tomli as tomllib
try:
    from packaging.requirements import Requirement
    from packaging.specifiers import SpecifierSet
    from packaging.utils import canonicalize_name
    from packaging.version import InvalidVersion, Version
except ModuleNotFoundError:  # a new environment: the copy pip carries
    from pip._vendor.packaging.requirements import Requirement
    from pip._vendor.packaging.specifiers import SpecifierSet
    from pip._vendor.packaging.utils import canonicalize_name
    from pip._vendor.packaging.version import InvalidVersion, Version

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYPROJECT = os.path.join(ROOT, "pyproject.toml")
# The optional dependency group the environment holds besides the build's
# requirements and the project's dependencies.
TEST_GROUP = "test"


def load(path=PYPROJECT):
    with open(path, "rb") as f:
        return tomllib.load(f)


class Needed:
    """One package with every range pyproject gives it (the written texts,
    each once, in their order) and every extra."""

    def __init__(self, name):
        self.name, self.ranges, self.extras = name, [], set()

    def add(self, specifier, extras=()):
        if specifier and specifier not in self.ranges:
            self.ranges.append(specifier)
        self.extras.update(extras)

    @property
    def specifier(self):
        return SpecifierSet(",".join(self.ranges))

    @property
    def range(self):
        return ",".join(self.ranges)

    def __str__(self):
        """The requirement as pip takes it."""
        return self.name + ("[%s]" % ",".join(sorted(self.extras)) if self.extras else "") + self.range

    def why(self, version):
        """Why the package is to be installed when version is installed (None:
        not installed), or None when it is not to be."""
        if version is None:
            return "missing"
        try:
            ok = self.specifier.contains(Version(version), prereleases=True)
        except InvalidVersion:
            ok = False
        return None if ok else "%s installed, outside %s" % (version, self.range)


def _range(text):
    """The range of a requirement text as written (">=2.2,<3", where
    packaging writes "<3,>=2.2")."""
    spec = "".join(text.split(";", 1)[0].split())
    return re.sub(r"^[A-Za-z0-9._-]+(\[[^]]*\])?", "", spec).strip("()")


def _collect(texts, needed):
    """Adds the requirements texts to needed ({canonical name: Needed}),
    leaving out those whose environment marker does not hold here."""
    for text in texts:
        r = Requirement(text)
        if r.url:
            raise ValueError("%r: a requirement of pyproject.toml is a version range, not a URL" % text)
        if r.marker is not None and not r.marker.evaluate():
            continue
        needed.setdefault(canonicalize_name(r.name), Needed(r.name)).add(_range(text), r.extras)
    return needed


def environment(pyproject):
    """{canonical name: Needed} of the environment the tools make."""
    build = pyproject.get("build-system", {})
    project = pyproject.get("project", {})
    groups = project.get("optional-dependencies", {})
    skbuild = pyproject.get("tool", {}).get("scikit-build", {})
    tools = ["%s%s" % (name, skbuild.get(name, {}).get("version", "")) for name in ("cmake", "ninja")]
    texts = build.get("requires", []) + tools + project.get("dependencies", []) + groups.get(TEST_GROUP, [])
    return _collect(texts, {})


def group(pyproject, name):
    """{canonical name: Needed} of an optional dependency group; KeyError
    naming the groups there are when there is none of that name."""
    groups = pyproject.get("project", {}).get("optional-dependencies", {})
    if name not in groups:
        raise KeyError("no optional dependency group %r in pyproject.toml (groups: %s)"
                       % (name, ", ".join(sorted(groups))))
    return _collect(groups[name], {})


def to_install(needed, installed):
    """[(Needed, why)] of the packages to install, in order; installed(name)
    is the installed version of a package, or None."""
    found = ((n, n.why(installed(n.name))) for n in needed.values())
    return [(n, why) for n, why in found if why]


def installed_version(name):
    from importlib.metadata import PackageNotFoundError, version
    try:
        return version(name)
    except PackageNotFoundError:
        return None


def install(needed, held, where):
    """Installs what of needed is missing or outside its range, with held
    ({canonical name: Needed}) as constraints; returns the exit status."""
    todo = to_install(needed, installed_version)
    if not todo:
        return 0
    print("%s: installing what pyproject.toml asks for that is missing or outside its range:" % where)
    for n, why in todo:
        print("  %s (%s)" % (n, why))
    import tool_output  # beside this file
    with tempfile.TemporaryDirectory(prefix="zk-requirements-") as tmp:
        constraints = os.path.join(tmp, "constraints.txt")
        with open(constraints, "w") as f:
            f.write("".join("%s\n" % n for n in held.values()))
        status = tool_output.pip_mode([sys.executable, "-m", "pip", "install", "-q", "--disable-pip-version-check",
                                       "-c", constraints] + [str(n) for n, _ in todo])
    if status:
        return status
    import importlib
    importlib.invalidate_caches()
    left = to_install(needed, installed_version)
    for n, why in left:
        print("%s: %s is still not as pyproject.toml asks (%s)" % (where, n, why), file=sys.stderr)
    return 1 if left else 0


def main(argv):
    import usage  # beside this file
    parser = usage.parser(__doc__)
    what = parser.add_subparsers(dest="what", metavar="<what>", required=True)
    what.add_parser("environment", help="the environment's requirements")
    extra = what.add_parser("extra", help="an optional dependency group")
    extra.add_argument("--check", action="store_true", help="only look whether pyproject.toml has the group")
    extra.add_argument("group", metavar="GROUP")
    args = parser.parse_args(argv)
    where = os.path.relpath(sys.prefix, ROOT) if sys.prefix.startswith(ROOT + os.sep) else sys.prefix
    pyproject = load()
    held = environment(pyproject)
    if args.what == "environment":
        return install(held, held, where)
    try:
        needed = group(pyproject, args.group)
    except KeyError as e:
        print(e.args[0], file=sys.stderr)
        return 2
    if args.check:
        return 0
    status = install(needed, held, where)
    if status == 0:
        print("%s: group %s in place: %s (the environment's requirements held: %s)" % (
            where, args.group, ", ".join("%s %s" % (n.name, installed_version(n.name)) for n in needed.values()),
            ", ".join(str(n) for n in held.values() if n.range.startswith("=="))))
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
