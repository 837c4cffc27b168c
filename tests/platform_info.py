"""The platform that recorded test data were recorded on, and the one the
tests run on.

Every recorded data file (the histories, the faces, the recorded results,
the message table) keeps describe() of the process that recorded it; a
test that finds a difference prints mismatch(recorded) with its message,
so that a difference a platform causes is seen as such at once.  The
description names what decides the bits of the library's results or of the
inputs the tests compute: the machine, the processor features by which the
C library picks its variants of the mathematical functions (fused
multiply-add, AVX2, AVX-512), the C library, the compiler and the compile
flags of the library (from the build tree of the extension under test,
tests/build_tree.py), NumPy and the kernel its OpenBLAS chose for this
processor.  It also names, without their deciding anything, the processor
model, the shared BLAS or LAPACK of the system in the process (the library
links its own), Python and the configuration of NumPy's OpenBLAS; a
mismatch shows their two values unstarred.

The recorded inputs themselves are built so that none of this changes them
(see tests/histories/histories.py); the description is there to explain a
difference, not to excuse one: recorded bits are compared exactly.

Run as a script, it prints the description of the platform it runs on, a
field a line: .venv/bin/python tests/platform_info.py
"""
import ctypes
import glob
import os
import platform
import sys

if __name__ == "__main__":  # the arguments, before the build tree is looked at
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
    import usage
    usage.parser(__doc__, "ZK_WHEEL_BUILD").parse_args()

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import build_tree  # noqa: E402

# Processor features by which the C library selects its variants of the
# mathematical functions.
CPU_FEATURES = ("fma", "avx2", "avx512f")


def _cpu():
    model, flags = "unknown", set()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                key, _, value = line.partition(":")
                key = key.strip()
                if key == "model name" and model == "unknown":
                    model = " ".join(value.split())
                elif key == "flags" and not flags:
                    flags = set(value.split())
                if model != "unknown" and flags:
                    break
    except OSError:
        pass
    return model, " ".join(f for f in CPU_FEATURES if f in flags) or "none of " + ", ".join(CPU_FEATURES)


def _c_library():
    try:
        return os.confstr("CS_GNU_LIBC_VERSION")
    except (ValueError, OSError):
        name, version = platform.libc_ver()
        return ("%s %s" % (name, version)).strip() or "unknown"


def _numpy_blas():
    """(configuration, kernel) of NumPy's BLAS: what its bundled OpenBLAS
    reports, else NumPy's build configuration."""
    import numpy
    for path in sorted(glob.glob(os.path.join(os.path.dirname(numpy.__file__) + ".libs", "libopenblas*"))):
        try:
            lib = ctypes.CDLL(path)
        except OSError:
            continue
        for suffix in ("64_", ""):
            config = getattr(lib, "openblas_get_config" + suffix, None)
            core = getattr(lib, "openblas_get_corename" + suffix, None)
            if config is not None and core is not None:
                config.restype = core.restype = ctypes.c_char_p
                return " ".join(config().decode().split()), core().decode()
    try:
        info = numpy.__config__.get_info("blas_opt_info") or numpy.__config__.get_info("blas_ilp64_opt_info")
        return "libraries %s" % ",".join(info.get("libraries", [])) or "unknown", "unknown"
    except Exception:  # other NumPy versions keep their configuration elsewhere
        return "unknown", "unknown"


def _shared_blas():
    """The shared BLAS and LAPACK libraries of the system in this process,
    outside the Python packages (NumPy's and SciPy's own come with them)."""
    loaded = set()
    try:
        with open("/proc/self/maps") as f:
            for line in f:
                fields = line.split(None, 5)
                name = fields[5].strip() if len(fields) == 6 else ""
                base = os.path.basename(name)
                if ("blas" in base or "lapack" in base) and "-packages" not in name:
                    loaded.add(os.path.realpath(name))
    except OSError:
        pass
    return " ".join(sorted(loaded)) or "none (linked in or not used)"


# The fields that decide bits; a mismatch stars a difference in them alone.
DECIDING = ("machine", "processor features", "C library", "compiler", "compile flags", "NumPy",
            "NumPy BLAS kernel")


def describe(build=None):
    """The running platform: {field: text}, in a fixed order, with the
    compiler and compile flags of build ({"compiler", "compile flags"}; by
    default the build data of the extension's tree, tests/build_tree.py).
    Raises build_tree.MissingBuildData without that tree or its data."""
    import numpy
    model, features = _cpu()
    blas, core = _numpy_blas()
    build = build_tree.data("build.json") if build is None else build
    return {
        "machine": platform.machine(),
        "processor": model,
        "processor features": features,
        "C library": _c_library(),
        "compiler": build["compiler"],
        "compile flags": build["compile flags"],
        "shared BLAS/LAPACK": _shared_blas(),
        "Python": platform.python_version(),
        "NumPy": numpy.__version__,
        "NumPy BLAS": blas,
        "NumPy BLAS kernel": core,
    }


_RUNNING = None


def running():
    """describe() of this process, computed once."""
    global _RUNNING
    if _RUNNING is None:
        _RUNNING = describe()
    return _RUNNING


def mismatch(recorded, now=None):
    """Lines that set the platform of a recording beside the running one
    (or now, a description): both values of a field where they differ,
    marked with '*' where the field decides bits."""
    try:
        now = running() if now is None else now
    except build_tree.MissingBuildData as e:
        return "recorded on: %s\nrunning on:  not known (%s)" % (
            "; ".join("%s %s" % kv for kv in (recorded or {}).items()) or "(no platform kept with the data)", e)
    if not recorded:
        return "recorded on: (no platform kept with the data)\nrunning on:  " + "; ".join(
            "%s %s" % kv for kv in now.items())
    lines = ["platform (* where the recording's differs from this one in what decides bits):"]
    width = max(len(k) for k in list(now) + list(recorded))
    for key in list(now) + [k for k in recorded if k not in now]:
        was, is_ = recorded.get(key, "(not kept)"), now.get(key, "(not known)")
        if was == is_:
            lines.append("    %-*s  %s" % (width, key, is_))
        else:
            lines.append("%s%-*s  recorded on: %s" % ("  * " if key in DECIDING else "    ", width, key, was))
            lines.append("    %-*s  running on:  %s" % (width, "", is_))
    return "\n".join(lines)


if __name__ == "__main__":
    try:
        described = describe()
    except build_tree.MissingBuildData as e:
        sys.exit("tests/platform_info.py: %s" % e)
    for k, v in described.items():
        sys.stdout.write("%s: %s\n" % (k, v))
