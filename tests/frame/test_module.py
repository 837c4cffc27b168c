"""The extension module, its module objects and routine objects."""
import re

import pytest

from conftest import run_python


def test_module_attributes(zk, zerror):
    assert zk.__version__ == "1.24.4"
    assert zk.__f2py_numpy_version__ == "1.24.4"
    from importlib.metadata import version
    assert version("zelkor") != zk.__version__, "the package has its own version"
    assert issubclass(zerror, Exception)
    assert zerror.__name__ == "error" and zerror.__module__ == "_zelkor"
    assert not hasattr(zk, "error")


def test_module_dictionary_order(zk):
    keys = list(vars(zk))
    mine = keys[keys.index("__version__"):]
    assert mine[:3] == ["__version__", "__f2py_numpy_version__", "__zelkor_error"]
    modules = [k for k in mine[3:] if not k.startswith("__")]
    order = [m for m in _source_order() if m in modules]
    assert modules == order[::-1], "module objects are created in reverse source order"


def _source_order():
    import os
    here = os.path.dirname(__file__)
    path = os.path.join(here, "..", "..", "python", "modules.txt")
    with open(path) as f:
        return [l.split("#")[0].strip() for l in f if l.split("#")[0].strip()]


def test_module_documentation(zk):
    doc = zk.__doc__
    lines = doc.split("\n")
    assert "_zelkor" in lines[0] and "1.24.4" in lines[0]
    assert lines[1] == "Functions:"
    assert "\0" not in doc and "\t" not in doc
    body = "\n".join(lines[3:])
    assert body.startswith("  ") and body.endswith(".")
    assert "  utility --- " in body
    entries = re.findall(r"  (\w+) --- ", body)
    assert entries == [m for m in _source_order() if m in entries]


def test_routine_object(zk):
    f = zk.utility.int_inlist
    assert f.__name__ == "function int_inlist"
    assert f.__doc__.endswith("\n") and f.__doc__.startswith("int_inlist = int_inlist(scalar,list,n)\n")
    assert f._cpointer is f._cpointer
    assert type(f._cpointer).__name__ == "PyCapsule"
    assert "\0" not in f.__doc__


def test_module_object_attributes(zk):
    u = zk.utility
    with pytest.raises(AttributeError):
        u.int_inlist = 0
    assert u.int_inlist(3, [1, 2, 3], 3) == 1
    u.zk_test_value = 1
    assert u.zk_test_value == 1
    del u.zk_test_value
    with pytest.raises(AttributeError):
        del u.zk_test_value
    with pytest.raises(AttributeError):
        u.no_such_attribute


def test_module_object_doc_lists_routines(zk):
    doc = zk.utility.__doc__
    assert doc.startswith("processlock = processlock(procid,maxid,[wflag])\n")
    assert "\0" not in doc


def test_only_exported_symbols():
    """The module's init function alone (python/frame/exports.map); nothing
    of the library besides."""
    import _zelkor
    import shutil
    import subprocess
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm not available")
    out = subprocess.run([nm, "-D", "--defined-only", _zelkor.__file__],
                         capture_output=True, text=True, check=True, timeout=60).stdout
    names = [l.split()[-1] for l in out.splitlines() if l.strip()]
    assert names == ["PyInit__zelkor"]


def test_import_without_numpy_fails():
    code = (
        "import sys\n"
        "class Block:\n"
        "    def find_spec(self, name, path=None, target=None):\n"
        "        if name == 'numpy' or name.startswith('numpy.'):\n"
        "            raise ImportError('blocked')\n"
        "sys.meta_path.insert(0, Block())\n"
        "try:\n"
        "    import _zelkor\n"
        "except ImportError as e:\n"
        "    print('IMPORTERROR', e)\n"
    )
    r = run_python(code)
    assert "IMPORTERROR numpy.core.multiarray failed to import" in r.stdout
