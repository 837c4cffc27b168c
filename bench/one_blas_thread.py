"""NumPy for the side-by-side benches: one BLAS thread, as the library's own
routines run on one thread.

Import this module before NumPy (it refuses to run after it): it sets the
thread counts of the BLAS libraries in the environment, imports NumPy and
prints the BLAS configuration that the process got, read from each OpenBLAS
library loaded (version, core, threads), e.g.

    BLAS: libopenblas64_p-r0-15028c96.3.21.so: OpenBLAS 0.3.21 ... Haswell MAX_THREADS=64; threads 1

A BLAS library whose thread count cannot be read is named with "threads
unknown"."""
import ctypes
import os
import sys

if "numpy" in sys.modules:
    raise RuntimeError("one_blas_thread must be imported before numpy: the BLAS thread count is read at its start")

for _name in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS", "BLIS_NUM_THREADS",
              "VECLIB_MAXIMUM_THREADS", "NUMEXPR_NUM_THREADS"):
    os.environ[_name] = "1"

import numpy  # noqa: E402


def _loaded_blas():
    """Paths of the BLAS libraries mapped into the process."""
    paths = []
    with open("/proc/self/maps") as f:
        for line in f:
            path = line.split()[-1]
            name = os.path.basename(path)
            if ("openblas" in name or "libblas" in name or "mkl_rt" in name) and path not in paths:
                paths.append(path)
    return paths


def _describe(path):
    name = os.path.basename(path)
    try:
        lib = ctypes.CDLL(path)
    except OSError:
        lib = None
    for suffix in ("64_", ""):
        config = getattr(lib, "openblas_get_config" + suffix, None)
        threads = getattr(lib, "openblas_get_num_threads" + suffix, None)
        if config is not None and threads is not None:
            config.restype = ctypes.c_char_p
            return "%s: %s; threads %d" % (name, config().decode().strip(), threads())
    return "%s: threads unknown" % name


_shown = []


def show():
    """Prints the configuration of each BLAS library loaded that it has not
    printed yet (call it again after importing SciPy, which brings its own)."""
    for path in _loaded_blas():
        if path not in _shown:
            _shown.append(path)
            print("BLAS: " + _describe(path))


# NumPy loads its BLAS at its import
show()
